// The table import: a table file loaded into its table, record by record, each field read from
// the file's bytes and bound as the value its column receives; a record whose key exists
// updates the columns that differ, any other is inserted.
#include "admin/TableCsv.h"

#include <map>
#include <unordered_map>
#include <vector>
#include <sqlite3.h>

#include "admin/AdminPageData.h"
#include "admin/TableCsvRecords.h"
#include "platform/Files.h"
#include "storage/Db.h"

namespace admin {

namespace {

// Past this many columns outside the key, every given column is written when one differs.
constexpr size_t kMaskColumns = 63;
// At most this many updates of their own sets of columns are kept; a row whose set differs from
// them all has every given column written.
constexpr size_t kKeptUpdates = 16;

// The statements for one set of given columns, prepared once and shared by every record that
// gives the same columns (in a table file, usually all of them).
struct RecordStatements {
    std::vector<const AdminColumn*> Columns;   // the set, in header order
    QString QuotedTable;
    OwnStatement Insert;
    OwnStatement Probe;              // per column outside the key: does the stored value differ?
    OwnStatement Exists;             // used when the file gives the key alone
    std::vector<size_t> Others;      // the given columns outside the key
    std::vector<size_t> KeyOrder;    // the given key columns
    std::map<uint64_t, OwnStatement> Updates;   // by the set of differing columns (bit i: Others[i])
    std::vector<QString> KeyCollations;         // per value: the key's collation of its column
    bool Ready = false;
};

bool SameColumns(const RecordStatements& statements, const std::vector<FieldValue>& values)
{
    if (!statements.Ready || statements.Columns.size() != values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (statements.Columns[i] != values[i].Column)
            return false;
    }
    return true;
}

// The condition that names the row of the record's key, compared by the key's collations. A
// key column that allows NULL may hold it: NULL meets NULL.
QString KeyCondition(const RecordStatements& statements, const std::vector<FieldValue>& values)
{
    QStringList where;
    for (size_t i : statements.KeyOrder)
        where << QuoteIdentifier(values[i].Column->Name) + QStringLiteral(" IS ?") + statements.KeyCollations[i];
    return where.join(QStringLiteral(" AND "));
}

// rowidName: what the probes select first to name the row of the key ("0" when the table has no
// usable rowid); keyCollations: the key's collation of each key column. False when a statement
// cannot be prepared (Ready stays false).
bool BuildStatements(const QString& quotedTable, const QString& rowidName,
                     const std::map<const AdminColumn*, QString>& keyCollations, const std::vector<FieldValue>& values,
                     bool merge, RecordStatements& out)
{
    out.Columns.clear();
    out.Others.clear();
    out.KeyOrder.clear();
    out.Updates.clear();
    out.KeyCollations.clear();
    out.Ready = false;
    out.QuotedTable = quotedTable;
    QStringList names;
    QStringList marks;
    for (size_t i = 0; i < values.size(); ++i) {
        const AdminColumn* column = values[i].Column;
        out.Columns.push_back(column);
        names << QuoteIdentifier(column->Name);
        marks << QStringLiteral("?");
        const auto collation = keyCollations.find(column);
        out.KeyCollations.push_back(collation == keyCollations.end() ? QString() : collation->second);
        if (column->Pk > 0)
            out.KeyOrder.push_back(i);
        else
            out.Others.push_back(i);
    }
    if (!out.Insert.Prepare(QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (")
                            + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                            + marks.join(QStringLiteral(", ")) + QLatin1Char(')')))
        return false;
    if (merge) {
        const QString condition = KeyCondition(out, values);
        if (out.Others.empty()) {
            if (!out.Exists.Prepare(QStringLiteral("SELECT ") + rowidName + QStringLiteral(" FROM ") + quotedTable
                                    + QStringLiteral(" WHERE ") + condition + QStringLiteral(" LIMIT 1")))
                return false;
        } else {
            // The values compare as the columns would store them (their affinity applies), texts
            // case for case whatever the column's collation.
            QStringList differences;
            for (size_t i : out.Others)
                differences << QuoteIdentifier(values[i].Column->Name) + QStringLiteral(" IS NOT ? COLLATE BINARY");
            if (!out.Probe.Prepare(QStringLiteral("SELECT ") + rowidName + QStringLiteral(", ")
                                   + differences.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quotedTable
                                   + QStringLiteral(" WHERE ") + condition))
                return false;
        }
    }
    out.Ready = true;
    return true;
}

// The update of the columns of the mask (bit i: Others[i]) in the row of the key; nullptr when
// it cannot be prepared.
OwnStatement* UpdateStatement(RecordStatements& statements, const std::vector<FieldValue>& values, uint64_t mask)
{
    auto found = statements.Updates.find(mask);
    if (found != statements.Updates.end())
        return &found->second;
    QStringList assignments;
    for (size_t k = 0; k < statements.Others.size(); ++k) {
        if (k >= 64 || ((mask >> k) & 1u))
            assignments << QuoteIdentifier(values[statements.Others[k]].Column->Name) + QStringLiteral(" = ?");
    }
    OwnStatement statement;
    if (!statement.Prepare(QStringLiteral("UPDATE ") + statements.QuotedTable + QStringLiteral(" SET ")
                           + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                           + KeyCondition(statements, values)))
        return nullptr;
    return &statements.Updates.emplace(mask, std::move(statement)).first->second;
}

// The rowid of the row inserted, in rowid.
bool RunInsert(RecordStatements& statements, const std::vector<FieldValue>& values, int64_t& rowid)
{
    for (size_t i = 0; i < values.size(); ++i)
        statements.Insert.Bind(static_cast<int>(i) + 1, values[i]);
    if (statements.Insert.Step() != SQLITE_DONE)
        return false;
    rowid = sqlite3_last_insert_rowid(storage::DbHandle());
    return true;
}

// The record's row when every key column is given: the given columns whose stored value
// differs are updated in the row of that key, or a new row is inserted when there is none. An
// upsert would try the insert first, and that fails on a NOT NULL column the file does not
// give before it could update anything. A row that already holds the file's values is not
// written again: rewriting a column of an index would delete and re-insert its index entry.
// rowid receives the rowid of the record's row (0 in a table without a usable rowid).
bool RunMerge(RecordStatements& statements, const std::vector<FieldValue>& values, int64_t& rowid)
{
    rowid = 0;
    int position = 1;
    if (statements.Others.empty()) {
        for (size_t i : statements.KeyOrder)
            statements.Exists.Bind(position++, values[i]);
        const int rc = statements.Exists.Step();
        if (rc == SQLITE_ROW) {
            rowid = statements.Exists.ColumnInt64(0);   // a row of that key stays as it is
            statements.Exists.Reset();
            return true;
        }
        return rc == SQLITE_DONE && RunInsert(statements, values, rowid);
    }
    for (size_t i : statements.Others)
        statements.Probe.Bind(position++, values[i]);
    for (size_t i : statements.KeyOrder)
        statements.Probe.Bind(position++, values[i]);
    const int rc = statements.Probe.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE && RunInsert(statements, values, rowid);
    rowid = statements.Probe.ColumnInt64(0);
    const size_t count = statements.Others.size();
    uint64_t mask = 0;
    for (size_t k = 0; k < count; ++k) {
        if (statements.Probe.ColumnInt64(static_cast<int>(k) + 1) != 0)
            mask |= count > kMaskColumns ? ~uint64_t{0} : uint64_t{1} << k;
    }
    statements.Probe.Reset();
    if (mask == 0)
        return true;
    // Rows that each change columns of their own would otherwise keep one statement apiece.
    if (count > kMaskColumns
        || (statements.Updates.size() >= kKeptUpdates && statements.Updates.find(mask) == statements.Updates.end()))
        mask = ~uint64_t{0};
    OwnStatement* update = UpdateStatement(statements, values, mask);
    if (update == nullptr)
        return false;
    position = 1;
    for (size_t k = 0; k < count; ++k) {
        if (k >= 64 || ((mask >> k) & 1u))
            update->Bind(position++, values[statements.Others[k]]);
    }
    for (size_t i : statements.KeyOrder)
        update->Bind(position++, values[i]);
    return update->Step() == SQLITE_DONE;
}

// A report lists at most this many ignored headers; the others are counted.
constexpr int64_t kListedIgnoredColumns = 20;

void AddIgnoredColumns(TableImportResult& result, const QStringList& ignored)
{
    for (const QString& name : ignored) {
        if (result.IgnoredListed >= kListedIgnoredColumns) {
            ++result.IgnoredNotListed;
            continue;
        }
        if (!result.IgnoredColumns.isEmpty())
            result.IgnoredColumns.append(QStringLiteral(", "));
        result.IgnoredColumns.append(name);
        ++result.IgnoredListed;
    }
}

// « 21 », or « 41 », « 1 » for a key of two columns: the key's fields as the file writes them.
QString KeyText(const std::vector<const AdminColumn*>& keys, const std::vector<FieldValue>& values)
{
    QStringList parts;
    for (const AdminColumn* key : keys) {
        for (const FieldValue& value : values) {
            if (value.Column == key)
                parts << QStringLiteral("« ")
                        + QString::fromUtf8(value.Written.data(), static_cast<qsizetype>(value.Written.size()))
                        + QStringLiteral(" »");
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

bool LoadCsvIntoTable(const QString& table, const QString& text, TableImportResult& result, const QString& prefix)
{
    return LoadCsvBytesIntoTable(table, text.toUtf8(), result, prefix);
}

bool LoadCsvBytesIntoTable(const QString& table, const QByteArray& text, TableImportResult& result,
                           const QString& prefix)
{
    std::vector<AdminColumn> columns;
    if (LoadTableColumns(table, columns) == 0) {
        // Another program's lock also keeps the columns from being read: that is no missing table.
        AddImportError(result, prefix + (storage::LastErrorIsBusy() ? BusyLine() : QStringLiteral("table inconnue.")));
        return false;
    }

    FileHeader header;
    if (!ReadFileHeader(text, columns, header)) {
        AddIgnoredColumns(result, header.Ignored);
        AddImportError(result, prefix + header.Error);
        return false;
    }
    AddIgnoredColumns(result, header.Ignored);

    const std::vector<const AdminColumn*> keys = KeyColumns(columns);
    const int keyCount = static_cast<int>(keys.size());
    const QString quotedTable = QuoteIdentifier(table);
    const size_t headerCount = header.Columns.size();
    // The rules of each header's column, worked out once for the whole file.
    std::vector<ColumnRule> rules(headerCount);
    for (size_t h = 0; h < headerCount; ++h) {
        if (header.Columns[h] != nullptr)
            rules[h] = ColumnRuleOf(table, *header.Columns[h]);
    }
    std::vector<FieldValue> values;
    values.reserve(static_cast<size_t>(header.Matched));
    // A key given twice is found by the row it names: the line that wrote each row first. A
    // table without a usable rowid keeps the file's keys aside instead.
    const QString rowidName = RowidNameOf(table, columns);
    std::unordered_map<int64_t, int64_t> lineOfRow;
    FileKeys fileKeys;
    if (rowidName.isEmpty() && fileKeys.Start(table, columns, header) == FileKeys::Started::Failed) {
        AddImportError(result, prefix + FailureLine(QStringLiteral("Import impossible : ")));
        return false;
    }
    // A row is named by its key as the key compares, whatever its columns' own collations.
    QStringList collations;
    if (!KeyCollations(table, keys, collations)) {
        AddImportError(result, prefix + FailureLine(QStringLiteral("Import impossible : ")));
        return false;
    }
    std::map<const AdminColumn*, QString> keyCollations;
    for (size_t k = 0; k < keys.size(); ++k)
        keyCollations.emplace(keys[k], collations.at(static_cast<qsizetype>(k)));
    RecordStatements statements;
    ByteCursor& cursor = header.Cursor;
    ByteRecord record;
    int64_t n = 1;
    while (ReadByteRecord(cursor, record)) {
        ++n;
        if (IsBlankByteRecord(record))
            continue;
        const auto lineLabel = [&prefix, n] {
            return prefix + QStringLiteral("ligne ") + QString::number(n) + QStringLiteral(" : ");
        };
        if (record.Count() != headerCount) {
            ++result.Refused;
            AddImportError(result, lineLabel() + QString::number(record.Count()) + QStringLiteral(" colonne(s) au lieu de ")
                                       + QString::number(headerCount) + QLatin1Char('.'));
            continue;
        }
        values.clear();
        int keysGiven = 0;
        QString refusal;
        for (size_t h = 0; h < headerCount; ++h) {
            const AdminColumn* column = header.Columns[h];
            if (column == nullptr)
                continue;
            const ColumnRule& rule = rules[h];
            const std::string_view value = record.Field(h);
            if (FieldLeftOut(*column, rule, value, record.Quoted[h] != 0))
                continue;   // the table supplies its default, or a new id
            values.emplace_back();
            QString reason;
            if (!PrepareFieldValue(*column, rule, value, record.Quoted[h] != 0, values.back(), reason)
                && refusal.isEmpty())
                refusal = reason;
            if (column->Pk > 0)
                ++keysGiven;
        }
        if (!refusal.isEmpty()) {
            ++result.Refused;
            AddImportError(result, lineLabel() + refusal);
            continue;
        }
        if (values.empty())
            continue;
        // A key given twice: the second line would silently replace what the first one wrote.
        // Any refused line rolls the whole file back, so it may be found once written.
        const bool merge = keyCount > 0 && keysGiven == keyCount;
        int64_t earlier = merge ? fileKeys.EarlierLine(values, n) : 0;
        // A set of columns gives the key whole in every record or in none.
        if (!SameColumns(statements, values)
            && !BuildStatements(quotedTable, rowidName.isEmpty() ? QStringLiteral("0") : rowidName, keyCollations,
                                values, merge, statements)) {
            // No record of these columns could be written: the file is not loaded.
            if (storage::LastErrorIsBusy()) {
                AddImportError(result, prefix + BusyLine());
            } else {
                ++result.Refused;
                AddImportError(result, lineLabel() + storage::LastDbErrorText());
            }
            return false;
        }
        int64_t row = 0;
        bool ok = earlier == 0 && (merge ? RunMerge(statements, values, row) : RunInsert(statements, values, row));
        if (ok && merge && !rowidName.isEmpty()) {
            const auto [first, inserted] = lineOfRow.emplace(row, n);
            earlier = inserted ? 0 : first->second;
        }
        if (earlier > 0) {
            ++result.Refused;
            AddImportError(result, lineLabel() + QStringLiteral("la clé ") + KeyText(keys, values)
                                       + QStringLiteral(" figure déjà à la ligne ") + QString::number(earlier)
                                       + QStringLiteral(" (une clé ne peut figurer qu'une fois dans le fichier)."));
            continue;
        }
        if (ok) {
            ++result.Imported;
        } else if (storage::LastErrorIsBusy()) {
            // Another program's lock is no fault of the line: the file is not loaded.
            AddImportError(result, prefix + BusyLine());
            return false;
        } else if (storage::LastErrorEndsWork()) {
            // A full disk or a damaged file fails every later line the same way.
            ++result.Refused;
            AddImportError(result, lineLabel() + storage::LastDbErrorText());
            break;
        } else {
            ++result.Refused;
            AddImportError(result, lineLabel() + storage::LastDbErrorText());
        }
    }
    return true;
}

bool ImportCsvFileIntoTable(const QString& table, const QString& path, bool replace, TableImportResult& result)
{
    result = TableImportResult();
    QByteArray bytes;
    if (!platform::ReadWholeFile(path, bytes))
        bytes.clear();
    const QByteArray text = TableFileUtf8(bytes);
    bytes.clear();
    if (text.isEmpty()) {
        AddImportError(result, QStringLiteral("Fichier vide ou illisible."));
        return false;
    }
    if (!storage::BeginTransaction()) {
        AddImportError(result, FailureLine(QStringLiteral("Import impossible : ")));
        return false;
    }
    QString errorLine;
    DeletionTally tally;
    if (replace) {
        const QString lead = QStringLiteral("Impossible de vider la table : ");
        int64_t deleted = 0;
        bool ok = tally.Start();
        if (!ok)
            errorLine = FailureLine(lead);
        ok = ok && DeleteRowsMissingFromBytes(table, text, lead, errorLine, &deleted);
        tally.Direct(table, deleted);
        if (ok && !tally.Finish(result)) {
            ok = false;
            errorLine = FailureLine(lead);
        }
        if (!ok) {
            AddImportError(result, errorLine);
            storage::RollbackTransaction();
            return false;
        }
    }
    if (LoadCsvBytesIntoTable(table, text, result, QString()) && result.Refused == 0) {
        if (storage::CommitTransaction()) {
            result.ReplaceDone = replace;
            return true;
        }
        AddImportError(result, QStringLiteral("Enregistrement impossible : ") + storage::LastDbErrorText());
        result.Imported = 0;
        return false;
    }
    storage::RollbackTransaction();
    result.Imported = 0;
    return false;
}

} // namespace admin
