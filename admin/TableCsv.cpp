// What an import reports: the deletions of a replace counted as they happen, here and through
// ON DELETE actions, and the report's text.
#include "admin/TableCsv.h"

#include <algorithm>
#include <vector>
#include <QStringList>

#include "admin/AdminPageData.h"
#include "admin/TableCsvRecords.h"
#include "storage/Db.h"

namespace admin {

namespace {

// Counts line feeds only; since AddImportError ends every stored line with one, this is the number
// of error lines already kept in Errors.
int CountLines(const QString& text)
{
    return static_cast<int>(text.count(QLatin1Char('\n')));
}

// "… et N autre(s)." after a list that was cut.
QString OthersText(int64_t others)
{
    return QStringLiteral("… et ") + QString::number(others) + QStringLiteral(" autre(s).");
}

// The tally table holds one row per counter: its id is the counter's 1-based position in
// counters_, and n is how many times its trigger fired. The link table keeps one (counter id,
// rowid) pair per changed row, and its primary key makes a second change of the same row a no-op.
const QString kTallyTable = QStringLiteral("velorane_deletion_counts");
const QString kLinkRows = QStringLiteral("velorane_deletion_links");

} // namespace

// "Lignes supprimées : 6. Par suite : sequence_steps 26 supprimée(s), developments 4 lien(s) vidé(s)."
QString DeletionReport(const TableImportResult& result)
{
    // The total includes every table in Deleted, but only tables with rows above zero are named,
    // and only for a folder. Example: Deleted {a 4, b 0, c 2} with DeletedPerTable gives "Lignes
    // supprimées : 6 (a 4, c 2).".
    int64_t total = 0;
    QStringList perTable;
    for (const auto& [table, rows] : result.Deleted) {
        total += rows;
        if (rows > 0)
            perTable << table + QLatin1Char(' ') + QString::number(rows);
    }
    QString text = QStringLiteral("Lignes supprimées : ") + QString::number(total);
    if (result.DeletedPerTable && !perTable.isEmpty())
        text += QStringLiteral(" (") + perTable.join(QStringLiteral(", ")) + QLatin1Char(')');
    text += QLatin1Char('.');
    if (!result.Consequences.isEmpty())
        text += QStringLiteral(" Par suite : ") + result.Consequences.join(QStringLiteral(", ")) + QLatin1Char('.');
    return text;
}

DeletionTally::~DeletionTally()
{
    DropAll();
}

void DeletionTally::DropAll()
{
    // Finish calls this, and so does the destructor; the started_ flag makes the second call do
    // nothing.
    if (!started_)
        return;
    started_ = false;
    // After a failure the caller still reports the error that made it roll back.
    const int code = storage::LastDbErrorCode();
    const QString error = storage::LastDbErrorText();
    // Trigger names velorane_tally_1..N match the ids addCounter gave. IF EXISTS covers a Start
    // that failed after pushing a counter but before creating its trigger.
    for (size_t i = 0; i < counters_.size(); ++i)
        storage::ExecSql(QStringLiteral("DROP TRIGGER IF EXISTS temp.velorane_tally_") + QString::number(i + 1));
    storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kTallyTable);
    storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kLinkRows);
    if (!error.isEmpty())
        storage::RecordOutsideFailure(code, error);
}

bool DeletionTally::Start()
{
    // Clearing both lists lets a tally be started again without old counters or direct counts.
    counters_.clear();
    direct_.clear();
    // Every table whose rows an ON DELETE action deletes, or whose links it changes.
    struct Action {
        QString Table;
        int64_t Id = 0;          // the foreign key's number in its table
        Effect What = Effect::Deleted;
        QStringList Columns;     // its columns in the child table
    };
    std::vector<Action> actions;
    std::vector<storage::NamedId> tables;
    if (ListTables(tables) < 0)
        return false;
    for (const storage::NamedId& table : tables) {
        storage::BindText(1, table.Name);
        if (!storage::StartQuery(QStringLiteral("SELECT id, \"from\", upper(on_delete) FROM pragma_foreign_key_list(?) "
                                                "ORDER BY id, seq")))
            return false;
        while (storage::NextRow()) {
            const QString onDelete = storage::ColumnText(2);
            Effect what = Effect::Deleted;
            if (onDelete == u"SET NULL")
                what = Effect::Emptied;
            else if (onDelete == u"SET DEFAULT")
                what = Effect::Defaulted;
            else if (onDelete != u"CASCADE")
                continue;
            const int64_t id = storage::ColumnInt64(0);
            if (actions.empty() || actions.back().Table != table.Name || actions.back().Id != id)
                actions.push_back({table.Name, id, what, {}});
            actions.back().Columns << storage::ColumnText(1);
        }
        storage::FinishQuery();
        // A failure here returns with started_ still false, so DropAll has nothing to remove.
        if (!storage::LastDbErrorText().isEmpty())
            return false;
    }
    // This is set before any temp object is created, so that a failure partway still lets DropAll
    // remove whatever was made.
    started_ = true;
    if (storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kTallyTable) != 1
        || storage::ExecSql(QStringLiteral("CREATE TEMP TABLE ") + kTallyTable
                            + QStringLiteral(" (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)"))
            != 1
        || storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kLinkRows) != 1
        || storage::ExecSql(QStringLiteral("CREATE TEMP TABLE ") + kLinkRows
                            + QStringLiteral(" (id INTEGER NOT NULL, rid INTEGER NOT NULL, PRIMARY KEY (id, rid))"))
            != 1)
        return false;
    // The tally row is inserted with n = 0 before its trigger exists. A deletion counter's trigger
    // adds 1 to n. A link counter's trigger only notes NEW's rowid in the link table, so its n
    // stays 0 and Finish replaces it.
    const auto addCounter = [this](const Counter& counter, const QString& trigger) {
        counters_.push_back(counter);
        const QString id = QString::number(counters_.size());
        // A changed link notes its row (once), so that Finish counts only the rows still there.
        const QString body = counter.Rowid.isEmpty()
            ? QStringLiteral("UPDATE ") + kTallyTable + QStringLiteral(" SET n = n + 1 WHERE id = ") + id
            : QStringLiteral("INSERT OR IGNORE INTO ") + kLinkRows + QStringLiteral(" VALUES (") + id
                + QStringLiteral(", NEW.") + counter.Rowid + QLatin1Char(')');
        return storage::ExecSql(QStringLiteral("INSERT INTO temp.") + kTallyTable + QStringLiteral(" VALUES (") + id
                                + QStringLiteral(", 0)"))
                == 1
            && storage::ExecSql(QStringLiteral("CREATE TEMP TRIGGER velorane_tally_") + id + trigger
                                + QStringLiteral(" BEGIN ") + body + QStringLiteral("; END"))
            == 1;
    };
    // Several cascading keys can lead to the same table. Two AFTER DELETE triggers on that table
    // would both fire for each deleted row, so each table gets one deletion counter.
    QStringList deleteCounted;
    for (const Action& action : actions) {
        const QString target = QStringLiteral(" ON main.") + QuoteIdentifier(action.Table);
        if (action.What == Effect::Deleted) {
            if (deleteCounted.contains(action.Table))
                continue;
            deleteCounted << action.Table;
            if (!addCounter({action.Table, Effect::Deleted, QString()}, QStringLiteral(" AFTER DELETE") + target))
                return false;
            continue;
        }
        // A link counter exists per foreign key. Its trigger fires only when one of the key's
        // columns really changed; IS NOT also compares NULLs. Example for key (a, b): AFTER UPDATE
        // OF "a", "b" ... WHEN OLD."a" IS NOT NEW."a" OR OLD."b" IS NOT NEW."b".
        QStringList quoted;
        QStringList changed;
        for (const QString& column : action.Columns) {
            quoted << QuoteIdentifier(column);
            changed << QStringLiteral("OLD.") + QuoteIdentifier(column) + QStringLiteral(" IS NOT NEW.")
                    + QuoteIdentifier(column);
        }
        // A table without rowid cannot name the row: its links are counted as they change.
        if (!addCounter({action.Table, action.What, RowidNameOf(action.Table)},
                        QStringLiteral(" AFTER UPDATE OF ") + quoted.join(QStringLiteral(", ")) + target
                            + QStringLiteral(" WHEN ") + changed.join(QStringLiteral(" OR "))))
            return false;
    }
    return true;
}

void DeletionTally::Direct(const QString& table, int64_t rows)
{
    direct_.emplace_back(table, rows);
}

bool DeletionTally::Finish(TableImportResult& result)
{
    // Counts are indexed by id - 1; a tally row whose id is out of range is ignored.
    std::vector<int64_t> counts(counters_.size(), 0);
    if (!storage::StartQuery(QStringLiteral("SELECT id, n FROM temp.") + kTallyTable))
        return false;
    while (storage::NextRow()) {
        const int64_t id = storage::ColumnInt64(0);
        if (id >= 1 && id <= static_cast<int64_t>(counts.size()))
            counts[static_cast<size_t>(id - 1)] = storage::ColumnInt64(1);
    }
    storage::FinishQuery();
    if (!storage::LastDbErrorText().isEmpty())
        return false;
    // The rows whose link changed and that are still there.
    for (size_t i = 0; i < counters_.size(); ++i) {
        if (counters_[i].Rowid.isEmpty())
            continue;
        // For a link counter, this count of noted rows that still exist replaces n. A row whose
        // link was emptied and that a later cascade deleted drops out here and is counted as
        // deleted only.
        storage::BindInt64(1, static_cast<int64_t>(i) + 1);
        // One look-up per changed link, however large the table.
        if (!storage::StartQuery(QStringLiteral("SELECT count(*) FROM temp.") + kLinkRows
                                 + QStringLiteral(" AS l WHERE l.id = ? AND EXISTS (SELECT 1 FROM main.")
                                 + QuoteIdentifier(counters_[i].Table) + QStringLiteral(" AS c WHERE c.")
                                 + counters_[i].Rowid + QStringLiteral(" = l.rid)")))
            return false;
        if (storage::NextRow())
            counts[i] = storage::ColumnInt64(0);
        storage::FinishQuery();
        if (!storage::LastDbErrorText().isEmpty())
            return false;
    }
    // The triggers go before the result is filled, as required before the load runs its updates
    // and inserts, which would otherwise fire the link triggers.
    DropAll();
    for (const auto& entry : direct_)
        result.Deleted.push_back(entry);
    // Rows deleted in a table beyond those the replace deleted there itself, then links emptied,
    // then links set to their default; each table once per kind, in the order of the table list.
    for (Effect what : {Effect::Deleted, Effect::Emptied, Effect::Defaulted}) {
        // Counters of one kind are summed per table, in the order their tables first appear in
        // counters_.
        std::vector<std::pair<QString, int64_t>> totals;
        for (size_t i = 0; i < counters_.size(); ++i) {
            if (counters_[i].What != what)
                continue;
            auto it = std::find_if(totals.begin(), totals.end(),
                                   [&](const auto& total) { return total.first == counters_[i].Table; });
            if (it == totals.end())
                it = totals.insert(totals.end(), {counters_[i].Table, 0});
            it->second += counts[i];
        }
        for (auto& [table, rows] : totals) {
            // The AFTER DELETE trigger also fires on the replace's own deletions, so those are
            // subtracted. Example: the replace deletes 6 rows of sequence_steps and the trigger
            // counted 32; 26 are reported as cascaded.
            if (what == Effect::Deleted) {
                for (const auto& [replaced, own] : direct_)
                    rows -= replaced == table ? own : 0;
            }
            // A table left with nothing to report for this kind is not named.
            if (rows <= 0)
                continue;
            const QString effect = what == Effect::Deleted  ? QStringLiteral(" supprimée(s)")
                : what == Effect::Emptied                    ? QStringLiteral(" lien(s) vidé(s)")
                                                             : QStringLiteral(" lien(s) remis à leur valeur par défaut");
            result.Consequences << table + QLatin1Char(' ') + QString::number(rows) + effect;
        }
    }
    return true;
}

QString TableImportReport(const TableImportResult& result)
{
    QString text;
    // A refused record means the whole import was cancelled. Only the refusal heading and the
    // error lines are shown, with no count and no deletion report.
    if (result.Refused > 0) {
        text = QStringLiteral("IMPORT ANNULÉ : ") + QString::number(result.Refused)
            + QStringLiteral(" ligne(s) refusée(s), aucune donnée n'a été modifiée.\n\n") + result.Errors;
    } else {
        text = QString::number(result.Imported) + QStringLiteral(" ligne(s) importée(s).");
        if (result.ReplaceDone)
            text += QLatin1Char('\n') + DeletionReport(result);
        if (!result.Errors.isEmpty())
            text += QLatin1Char('\n') + result.Errors;
    }
    // Errors ends with a line feed, so the "… et N autre(s)." note starts on its own line.
    if (result.ErrorsNotListed > 0)
        text += OthersText(result.ErrorsNotListed) + QLatin1Char('\n');
    if (!result.IgnoredColumns.isEmpty()) {
        text += QStringLiteral("\nColonnes ignorées (absentes de la table) : ") + result.IgnoredColumns;
        if (result.IgnoredNotListed > 0)
            text += QLatin1Char(' ') + OthersText(result.IgnoredNotListed);
    }
    return text;
}

void AddImportError(TableImportResult& result, const QString& line)
{
    // From the eleventh line on, lines are only counted; the report turns that count into the
    // OthersText note.
    if (CountLines(result.Errors) < 10)
        result.Errors += line + QLatin1Char('\n');
    else
        ++result.ErrorsNotListed;
}

bool IsBlankRecord(const csvimport::CsvFields& fields)
{
    // A line holding a separator gives several fields and is not blank, even when every field is
    // empty.
    return fields.size() == 1 && fields.at(0).trimmed().isEmpty();
}

} // namespace admin
