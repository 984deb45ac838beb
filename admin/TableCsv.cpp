#include "admin/TableCsv.h"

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

int CountLines(const QString& text)
{
    return static_cast<int>(text.count(QLatin1Char('\n')));
}

// "… et N autre(s)." after a list that was cut.
QString OthersText(int64_t others)
{
    return QStringLiteral("… et ") + QString::number(others) + QStringLiteral(" autre(s).");
}

const QString kTallyTable = QStringLiteral("velorane_deletion_counts");

} // namespace

// "Lignes supprimées : 6. Par suite : sequence_steps 26 supprimée(s), developments 4 lien(s) vidé(s)."
QString DeletionReport(const TableImportResult& result)
{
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
    if (!started_)
        return;
    started_ = false;
    // After a failure the caller still reports the error that made it roll back.
    const int code = storage::LastDbErrorCode();
    const QString error = storage::LastDbErrorText();
    for (size_t i = 0; i < counters_.size(); ++i)
        storage::ExecSql(QStringLiteral("DROP TRIGGER IF EXISTS temp.velorane_tally_") + QString::number(i + 1));
    storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kTallyTable);
    if (!error.isEmpty())
        storage::RecordOutsideFailure(code, error);
}

bool DeletionTally::Start()
{
    counters_.clear();
    direct_.clear();
    // Every table whose rows an ON DELETE action deletes, or whose links it empties.
    struct Action {
        QString Table;
        int64_t Id = 0;          // the foreign key's number in its table
        bool Cascade = false;
        QStringList Columns;     // its columns in the child table
    };
    std::vector<Action> actions;
    std::vector<storage::NamedId> tables;
    ListTables(tables);
    for (const storage::NamedId& table : tables) {
        storage::BindText(1, table.Name);
        if (!storage::StartQuery(QStringLiteral("SELECT id, \"from\", upper(on_delete) FROM pragma_foreign_key_list(?) "
                                                "ORDER BY id, seq")))
            return false;
        while (storage::NextRow()) {
            const QString onDelete = storage::ColumnText(2);
            const bool cascade = onDelete == u"CASCADE";
            if (!cascade && onDelete != u"SET NULL" && onDelete != u"SET DEFAULT")
                continue;
            const int64_t id = storage::ColumnInt64(0);
            if (actions.empty() || actions.back().Table != table.Name || actions.back().Id != id)
                actions.push_back({table.Name, id, cascade, {}});
            actions.back().Columns << storage::ColumnText(1);
        }
        storage::FinishQuery();
        if (!storage::LastDbErrorText().isEmpty())
            return false;
    }
    started_ = true;
    if (storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kTallyTable) != 1
        || storage::ExecSql(QStringLiteral("CREATE TEMP TABLE ") + kTallyTable
                            + QStringLiteral(" (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)"))
            != 1)
        return false;
    const auto addCounter = [this](const QString& table, bool emptied, const QString& trigger) {
        counters_.push_back({table, emptied});
        const QString id = QString::number(counters_.size());
        return storage::ExecSql(QStringLiteral("INSERT INTO temp.") + kTallyTable + QStringLiteral(" VALUES (") + id
                                + QStringLiteral(", 0)"))
                == 1
            && storage::ExecSql(QStringLiteral("CREATE TEMP TRIGGER velorane_tally_") + id + trigger
                                + QStringLiteral(" BEGIN UPDATE ") + kTallyTable + QStringLiteral(" SET n = n + 1 WHERE id = ")
                                + id + QStringLiteral("; END"))
            == 1;
    };
    QStringList deleteCounted;
    for (const Action& action : actions) {
        const QString target = QStringLiteral(" ON main.") + QuoteIdentifier(action.Table);
        if (action.Cascade) {
            if (deleteCounted.contains(action.Table))
                continue;
            deleteCounted << action.Table;
            if (!addCounter(action.Table, false, QStringLiteral(" AFTER DELETE") + target))
                return false;
            continue;
        }
        QStringList quoted;
        QStringList changed;
        for (const QString& column : action.Columns) {
            quoted << QuoteIdentifier(column);
            changed << QStringLiteral("OLD.") + QuoteIdentifier(column) + QStringLiteral(" IS NOT NEW.")
                    + QuoteIdentifier(column);
        }
        if (!addCounter(action.Table, true,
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
    DropAll();
    for (const auto& entry : direct_)
        result.Deleted.push_back(entry);
    // Rows deleted in a table beyond those the replace deleted there itself, then links emptied;
    // each table once per kind, in the order of the table list.
    for (bool emptied : {false, true}) {
        std::vector<std::pair<QString, int64_t>> totals;
        for (size_t i = 0; i < counters_.size(); ++i) {
            if (counters_[i].Emptied != emptied)
                continue;
            auto it = std::find_if(totals.begin(), totals.end(),
                                   [&](const auto& total) { return total.first == counters_[i].Table; });
            if (it == totals.end())
                it = totals.insert(totals.end(), {counters_[i].Table, 0});
            it->second += counts[i];
        }
        for (auto& [table, rows] : totals) {
            if (!emptied) {
                for (const auto& [replaced, own] : direct_)
                    rows -= replaced == table ? own : 0;
            }
            if (rows > 0)
                result.Consequences << table + QLatin1Char(' ') + QString::number(rows)
                        + (emptied ? QStringLiteral(" lien(s) vidé(s)") : QStringLiteral(" supprimée(s)"));
        }
    }
    return true;
}

QString TableImportReport(const TableImportResult& result)
{
    QString text;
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
    if (CountLines(result.Errors) < 10)
        result.Errors += line + QLatin1Char('\n');
    else
        ++result.ErrorsNotListed;
}

bool IsBlankRecord(const csvimport::CsvFields& fields)
{
    return fields.size() == 1 && fields.at(0).trimmed().isEmpty();
}

} // namespace admin
