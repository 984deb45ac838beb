#include "csvimport/SuitesImport.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>
#include <QHash>

#include "csvimport/CoefficientsImport.h"
#include "csvimport/Csv.h"
#include "csvimport/ImportReport.h"
#include "storage/Collation.h"
#include "storage/Db.h"
#include "storage/Parsers.h"
#include "storage/Steps.h"

namespace csvimport {

namespace {

struct AcceptedLine {
    int64_t Order = 0;
    storage::StepDef Step;
};

// One suite of the file: its name as first written and its accepted lines in file order.
struct SuiteLines {
    QString Name;
    std::vector<AcceptedLine> Lines;
};

// The stored suites by NOCASE name, read in one query: looking each suite of a large file up
// by a NOCASE comparison would scan the table once per suite (the name index is not NOCASE).
// The first suite in id order wins, as a look-up would find it; an id beyond 32 bits reads as 0.
QHash<QString, int64_t> StoredSuiteIds()
{
    QHash<QString, int64_t> ids;
    if (storage::StartQuery(QStringLiteral("SELECT id, name FROM sequences ORDER BY id"))) {
        while (storage::NextRow()) {
            const QString key = storage::NoCaseKey(storage::ColumnText(1));
            if (!ids.contains(key)) {
                ids.insert(key, storage::ColumnId(0));
            }
        }
    }
    storage::FinishQuery();
    return ids;
}

} // namespace

bool ParseAgitationColumns(const QString& wordField, const QString& start, const QString& every,
                           const QString& during, const QString& middle, storage::AgitationPlan& plan)
{
    const QString word = NormaliseHeader(wordField);
    if (word == u"continue" || word == u"continu" || word == u"continuous") {
        storage::InitAgitationPlan(plan, 1, 0, 0, 0, 0);
        return true;
    }
    if (word == u"programmee" || word == u"programme" || word == u"planifiee" || word == u"scheduled") {
        const int64_t initSec = LeadingInteger(start);
        const int64_t everySec = LeadingInteger(every);
        const int64_t durSec = LeadingInteger(during);
        const int64_t midSec = LeadingInteger(middle);
        if (!storage::FitsInt32(initSec) || !storage::FitsInt32(everySec) || !storage::FitsInt32(durSec)
            || !storage::FitsInt32(midSec)) {
            storage::InitAgitationPlan(plan, 0, 0, 0, 0, 0);
            return false;
        }
        if (initSec <= 0 && !(everySec > 0 && durSec > 0) && midSec <= 0) {
            storage::InitAgitationPlan(plan, 0, 0, 0, 0, 0);
        } else {
            storage::InitAgitationPlan(plan, 2, initSec, everySec, durSec, midSec);
        }
        return true;
    }
    storage::InitAgitationPlan(plan, 0, 0, 0, 0, 0);
    return true;
}

int ImportSuitesCsv(const QString& text, int protectUserEdits, ImportCounters& counters)
{
    CsvCursor cursor;
    CsvFields header;
    if (!StartCsvText(text, cursor, header)) {
        return 0;
    }
    const int64_t colSuite = FindColumnByAliases(header, QStringLiteral("suite"));
    const int64_t colOrder = FindColumnByAliases(header, QStringLiteral("ordre|order|n"));
    const int64_t colStep = FindColumnByAliases(header, QStringLiteral("etape|libelle|step|label"));
    const int64_t colDuration = FindColumnByAliases(header, QStringLiteral("duree|temps|duration"));
    const int64_t colAgitation = FindColumnByAliases(header, QStringLiteral("agitation"));
    const int64_t colStart = FindColumnByAliases(header, QStringLiteral("debut|initial|init"));
    const int64_t colEvery = FindColumnByAliases(header, QStringLiteral("toutes|chaque|every"));
    const int64_t colDuring = FindColumnByAliases(header, QStringLiteral("pendant|duree_agitation|for"));
    const int64_t colMiddle = FindColumnByAliases(header, QStringLiteral("milieu|mi-parcours|mid"));
    if (colSuite < 0 || colStep < 0 || colDuration < 0) {
        AddReportLine(counters, QStringLiteral("Suites : colonnes Suite, Étape et Durée obligatoires."));
        ++counters.FilesFailed;
        return 0;
    }

    int64_t recordNumber = 1;   // the header is record 1
    int64_t acceptedCount = 0;
    // The accepted lines grouped by suite (name without regard to case) in one pass, suites in
    // the order of their first line.
    std::vector<SuiteLines> suites;
    QHash<QString, size_t> suiteOfKey;
    CsvFields fields;
    while (ReadCsvRecord(cursor, fields)) {
        ++recordNumber;
        if (IsBlankRow(fields)) {
            continue;
        }
        const QString name = FieldAt(fields, colSuite).trimmed();
        const QString label = FieldAt(fields, colStep).trimmed();
        const int64_t duration = storage::ParseDuration(FieldAt(fields, colDuration), 60);
        storage::AgitationPlan plan;
        // A missing column gives an empty field (FieldAt of -1).
        const bool timesFit = ParseAgitationColumns(FieldAt(fields, colAgitation), FieldAt(fields, colStart),
                                                    FieldAt(fields, colEvery), FieldAt(fields, colDuring),
                                                    FieldAt(fields, colMiddle), plan);
        // The database holds 32-bit seconds: ParseDuration refuses (-1) a longer duration, and an
        // agitation time beyond that range refuses the line as well, never wrapped.
        if (name.isEmpty() || label.isEmpty() || duration < 1 || !timesFit) {
            AddReportLine(counters, QStringLiteral("Suites : ligne ") + QString::number(recordNumber)
                                        + QStringLiteral(" ignorée (nom, étape ou durée illisible)."));
            continue;
        }
        ++acceptedCount;
        AcceptedLine line;
        line.Order = acceptedCount;
        if (colOrder >= 0) {
            const QString orderField = FieldAt(fields, colOrder).trimmed();
            if (!orderField.isEmpty()) {
                line.Order = LeadingInteger(orderField);
            }
        }
        line.Step.Label = label;
        line.Step.DurationSec = duration;
        line.Step.Kind = 0;
        storage::CopyAgitationPlan(line.Step.Agit, plan);
        // Grouped as the stored suite is then looked up: only ASCII letters without their case.
        const QString key = storage::NoCaseKey(name);
        const auto found = suiteOfKey.constFind(key);
        size_t index = 0;
        if (found == suiteOfKey.constEnd()) {
            index = suites.size();
            suiteOfKey.insert(key, index);
            suites.push_back(SuiteLines{name, {}});
        } else {
            index = found.value();
        }
        suites[index].Lines.push_back(std::move(line));
    }

    // One transaction for the file, a savepoint per suite: a suite that cannot be written is
    // refused alone, and the file costs one commit instead of one per suite.
    const int64_t addedBefore = counters.SuitesAdded;
    const int64_t updatedBefore = counters.SuitesUpdated;
    const int64_t unchangedBefore = counters.SuitesUnchanged;
    const int64_t keptBefore = counters.SuitesKept;
    // The database refused the file (a full disk, another program's lock, a damaged file, a
    // failed commit): nothing of it is kept and it is tried again at the next start.
    const auto refuse = [&] {
        if (storage::TransactionIsOpen()) {
            storage::RollbackTransaction();
        }
        NoteDatabaseRefusal();
        counters.SuitesAdded = addedBefore;
        counters.SuitesUpdated = updatedBefore;
        counters.SuitesUnchanged = unchangedBefore;
        counters.SuitesKept = keptBefore;
        ++counters.FilesFailed;
        return 0;
    };
    if (suites.empty()) {
        return 0;
    }
    if (!storage::BeginTransaction()) {
        return refuse();
    }
    QHash<QString, int64_t> storedIds = StoredSuiteIds();
    if (storage::LastErrorEndsWork()) {
        return refuse();
    }
    int nextSortOrder = 0;   // read when the first suite is created
    for (SuiteLines& suite : suites) {
        std::stable_sort(suite.Lines.begin(), suite.Lines.end(),
                         [](const AcceptedLine& a, const AcceptedLine& b) { return a.Order < b.Order; });
        std::vector<storage::StepDef> steps;
        steps.reserve(suite.Lines.size());
        for (const AcceptedLine& line : suite.Lines) {
            steps.push_back(line.Step);
        }
        const QString& name = suite.Name;

        const int64_t id = storedIds.value(storage::NoCaseKey(name), 0);
        if (id <= 0) {
            if (nextSortOrder == 0) {
                nextSortOrder = storage::NextSequenceSortOrder();
            }
            const int64_t created = storage::CreateSequenceInTransaction(name, steps, 0, nextSortOrder);
            if (created > 0) {
                ++counters.SuitesAdded;
                ++nextSortOrder;
                storedIds.insert(storage::NoCaseKey(name), created);
            } else if (storage::LastErrorEndsWork()) {
                return refuse();
            } else {
                AddReportLine(counters, QStringLiteral("Suite « ") + name + QStringLiteral(" » : création impossible."));
            }
            continue;
        }
        const bool equal = storage::SequenceStepsEqual(id, steps);
        if (storage::LastErrorEndsWork()) {
            return refuse();
        }
        if (equal) {
            ++counters.SuitesUnchanged;
            continue;
        }
        if (protectUserEdits == 1 && storage::SequenceIsUserModified(id) != 0) {
            ++counters.SuitesKept;
            AddReportLine(counters, QStringLiteral("Suite « ") + name
                                        + QStringLiteral(" » conservée : modifiée dans l'application."));
            continue;
        }
        if (storage::ReplaceSequenceStepsInTransaction(id, steps, 0) == 1) {
            ++counters.SuitesUpdated;
        } else if (storage::LastErrorEndsWork()) {
            return refuse();
        } else {
            AddReportLine(counters, QStringLiteral("Suite « ") + name + QStringLiteral(" » : mise à jour impossible."));
        }
    }
    if (!storage::CommitTransaction()) {
        return refuse();
    }
    return 0;
}

} // namespace csvimport
