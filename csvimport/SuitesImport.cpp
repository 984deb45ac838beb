#include "csvimport/SuitesImport.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>
#include <QSet>

#include "csvimport/CoefficientsImport.h"
#include "csvimport/Csv.h"
#include "storage/Db.h"
#include "storage/Parsers.h"
#include "storage/Steps.h"

namespace csvimport {

namespace {

struct AcceptedLine {
    QString Name;
    QString Key;   // lower-cased name
    int64_t Order = 0;
    QString Label;
    int64_t DurationSec = 0;
    storage::AgitationPlan Plan;
};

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
    std::vector<AcceptedLine> lines;
    QStringList suiteNames;
    QSet<QString> listedKeys;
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
        line.Name = name;
        line.Key = name.toLower();
        line.Order = acceptedCount;
        if (colOrder >= 0) {
            const QString orderField = FieldAt(fields, colOrder).trimmed();
            if (!orderField.isEmpty()) {
                line.Order = LeadingInteger(orderField);
            }
        }
        line.Label = label;
        line.DurationSec = duration;
        line.Plan = plan;
        if (!listedKeys.contains(line.Key)) {
            listedKeys.insert(line.Key);
            suiteNames.append(name);
        }
        lines.push_back(std::move(line));
    }

    for (const QString& name : suiteNames) {
        const QString key = name.toLower();
        std::vector<const AcceptedLine*> ofSuite;
        for (const AcceptedLine& line : lines) {
            if (line.Key == key) {
                ofSuite.push_back(&line);
            }
        }
        std::stable_sort(ofSuite.begin(), ofSuite.end(),
                         [](const AcceptedLine* a, const AcceptedLine* b) { return a->Order < b->Order; });
        std::vector<storage::StepDef> steps;
        steps.reserve(ofSuite.size());
        for (const AcceptedLine* line : ofSuite) {
            storage::StepDef step;
            step.Label = line->Label;
            step.DurationSec = line->DurationSec;
            step.Kind = 0;
            storage::CopyAgitationPlan(step.Agit, line->Plan);
            steps.push_back(step);
        }

        const int64_t id = storage::FindSequenceByName(name);
        if (id <= 0) {
            if (storage::CreateSequence(name, steps, 0) > 0) {
                ++counters.SuitesAdded;
            } else {
                AddReportLine(counters, QStringLiteral("Suite « ") + name + QStringLiteral(" » : création impossible."));
            }
            continue;
        }
        if (storage::SequenceStepsEqual(id, steps)) {
            ++counters.SuitesUnchanged;
            continue;
        }
        if (protectUserEdits == 1 && storage::SequenceIsUserModified(id) != 0) {
            ++counters.SuitesKept;
            AddReportLine(counters, QStringLiteral("Suite « ") + name
                                        + QStringLiteral(" » conservée : modifiée dans l'application."));
            continue;
        }
        if (storage::ReplaceSequenceSteps(id, steps, 0) == 1) {
            ++counters.SuitesUpdated;
        } else {
            AddReportLine(counters, QStringLiteral("Suite « ") + name + QStringLiteral(" » : mise à jour impossible."));
        }
    }
    return 0;
}

} // namespace csvimport
