/*
 * Builds and runs the table browser's statements through the storage layer's current statement:
 * parameters are bound, StartQuery runs the text, NextRow steps, columns are read, FinishQuery
 * closes, and then the error text is checked. A page row comes out as a rowid plus one joined
 * text, and optionally a SHA-256 stamp that CursorRowStamp takes from the stored values on the
 * same cursor. LoadAdminRowOrder gives the whole sorted rowid list, LoadAdminRowsById reads any
 * slice of it in groups, and RowsHoldWhatWasShown compares fresh stamps with the kept ones.
 */
#include "admin/AdminPageData.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <QCryptographicHash>
#include <QStringList>
#include <sqlite3.h>

#include "storage/Collation.h"
#include "storage/Db.h"

namespace admin {

namespace {

// CR LF first, so a Windows line break gives one space, not two.
QString OnOneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Lone LF and CR become spaces too, so no cell holds the kGridColumnSeparator line feed and
    // SplitGridRow gets back exactly the cells.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The rows of one page are read by rowid in groups of this size; one statement text per table.
constexpr size_t kRowsPerLookup = 500;

// The cells of the row the cursor stands on (column 0 is the rowid) appended to rows; with
// stamps, the stored values follow the cells and give the row's stamp.
void AppendCursorRow(int cellCount, std::vector<storage::NamedId>& rows, QString& joined,
                     std::vector<QByteArray>* stamps)
{
    joined.clear();
    for (int c = 0; c < cellCount; ++c) {
        if (c > 0)
            joined += kGridColumnSeparator;
        joined += OnOneLine(storage::ColumnText(c + 1));
    }
    rows.push_back({storage::ColumnInt64(0), joined});
    // The stored values come after the rowid and the cells: with three columns, the cells are
    // result columns 1 to 3 and CursorRowStamp reads columns 4 to 6.
    if (stamps != nullptr)
        stamps->push_back(CursorRowStamp(1 + cellCount, cellCount));
}

// The cells as shown, then, for the stamps, the stored values themselves.
QString CellsSelectList(const std::vector<AdminColumn>& columns, bool withStoredValues)
{
    QString list;
    // A NULL becomes the word "NULL" here, so the grid never gets a null; the stored values that
    // follow are left uncast, so the stamp sees their true types.
    for (const AdminColumn& column : columns)
        list += QStringLiteral(", COALESCE(CAST(") + QuoteIdentifier(column.Name) + QStringLiteral(" AS TEXT), 'NULL')");
    if (withStoredValues) {
        for (const AdminColumn& column : columns)
            list += QStringLiteral(", ") + QuoteIdentifier(column.Name);
    }
    return list;
}

// The value's 8 bytes go in the machine's own byte order; integers, the bit patterns of doubles
// and lengths all pass through here.
void AppendInteger(QCryptographicHash& hash, int64_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    hash.addData(QByteArrayView(bytes, sizeof bytes));
}

// " ORDER BY ..." of the page: by the rowid, or by the column with equal values by rowid.
QString OrderClause(const QString& sortColumn, bool descending, const QString& rowidName)
{
    if (sortColumn.isEmpty())
        return rowidName.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + rowidName;
    QString clause = QStringLiteral(" ORDER BY ") + QuoteIdentifier(sortColumn)
        + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // The rowid as second key gives rows with equal sort values a fixed order, so consecutive
    // pages neither repeat nor skip a row. Example: "name", descending, rowid gives ORDER BY
    // "name" DESC, rowid.
    if (!rowidName.isEmpty())
        clause += QStringLiteral(", ") + rowidName;
    return clause;
}

} // namespace

QString RowidNameOf(const QString& table, const std::vector<AdminColumn>& columns)
{
    // Hidden and generated columns also take a name, though the column list leaves them out.
    QStringList names;
    for (const AdminColumn& column : columns)
        names << column.Name;
    storage::BindText(1, table);
    if (storage::StartQuery(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"))) {
        while (storage::NextRow())
            names << storage::ColumnText(0);
    }
    storage::FinishQuery();
    // The first candidate that is not a column name settles the answer; a later one is tried only
    // when the earlier ones are taken.
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        const QString name = QString::fromLatin1(candidate);
        bool taken = false;
        for (const QString& column : names)
            taken = taken || storage::CompareNoCase(column, name) == 0;
        if (taken)
            continue;
        // A WITHOUT ROWID table has none of the three.
        if (storage::StartQuery(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") + QuoteIdentifier(table)
                                + QStringLiteral(" LIMIT 0"))) {
            // SQLite accepted the name, so it addresses the rowid; LIMIT 0 meant that no row had
            // to be read.
            storage::FinishQuery();
            return name;
        }
        // Any failure other than a lock counts as a table without rowid, and no further candidate
        // is tried.
        return storage::LastErrorIsBusy() ? name : QString();
    }
    return {};
}

QString RowidNameOf(const QString& table)
{
    std::vector<AdminColumn> columns;
    LoadTableColumns(table, columns);
    return RowidNameOf(table, columns);
}

DatabaseStamp ReadDatabaseStamp()
{
    DatabaseStamp stamp;
    sqlite3* db = storage::DbHandle();
    if (!db)
        return stamp;
    stamp.OwnChanges = sqlite3_total_changes64(db);
    // A failure here leaves OthersKnown false, and DatabaseChanged then goes by OwnChanges alone.
    if (storage::StartQuery(QStringLiteral("PRAGMA data_version"))) {
        if (storage::NextRow()) {
            stamp.OthersVersion = storage::ColumnInt64(0);
            stamp.OthersKnown = true;
        }
        storage::FinishQuery();
    }
    return stamp;
}

bool DatabaseChanged(const DatabaseStamp& before, const DatabaseStamp& after)
{
    if (before.OwnChanges != after.OwnChanges)
        return true;
    // Example: (OwnChanges 5, version 3) then (5, 4) gives true; (5, 3) then (5, unknown) gives
    // false, since an unread version proves nothing.
    return before.OthersKnown && after.OthersKnown && before.OthersVersion != after.OthersVersion;
}

QString QuoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int ListTables(std::vector<storage::NamedId>& list)
{
    list.clear();
    // The underscore is escaped because LIKE takes _ as any one character, so a table named
    // "sqlitex" stays listed; LIKE ignores ASCII case, so "SQLITE_x" is left out too.
    if (!storage::StartQuery(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY name"))) {
        storage::FinishQuery();
        return -1;
    }
    while (storage::NextRow())
        list.push_back({0, storage::ColumnText(0)});
    storage::FinishQuery();
    // NextRow ends the loop at the last row and also on an error, so only the error text can tell
    // a full list from a cut one.
    if (!storage::LastDbErrorText().isEmpty()) {
        list.clear();
        return -1;
    }
    return static_cast<int>(list.size());
}

int LoadTableColumns(const QString& table, std::vector<AdminColumn>& columns)
{
    columns.clear();
    storage::BindText(1, table);
    // NOTNULL is an SQL keyword, hence the quotes; an unknown table gives no row and so returns 0,
    // the same as a failed query.
    if (!storage::StartQuery(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)")))
        return 0;
    while (storage::NextRow()) {
        AdminColumn column;
        column.Name = storage::ColumnText(0);
        column.Type = storage::ColumnText(1);
        column.NotNull = storage::ColumnInt(2);
        column.Pk = storage::ColumnInt(3);
        columns.push_back(column);
    }
    storage::FinishQuery();
    return static_cast<int>(columns.size());
}

QString BuildSearchClause(const std::vector<AdminColumn>& columns, const QString& search)
{
    // A search made only of spaces counts as no search; BindSearchPattern trims the same way, so
    // the clause and its bindings always agree.
    if (search.trimmed().isEmpty() || columns.empty())
        return {};
    QStringList conditions;
    for (const AdminColumn& column : columns)
        conditions << QStringLiteral("CAST(") + QuoteIdentifier(column.Name) + QStringLiteral(" AS TEXT) LIKE ?");
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));
}

void BindSearchPattern(const std::vector<AdminColumn>& columns, const QString& search)
{
    const QString trimmed = search.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    // Parameter i + 1 belongs to column i's LIKE, so the search clause must hold a statement's
    // first parameters. The page statements therefore write LIMIT and OFFSET as numbers. Example:
    // " ab " binds "%ab%" to every one.
    for (size_t i = 0; i < columns.size(); ++i)
        storage::BindText(static_cast<int>(i) + 1, pattern);
}

int CountAdminRows(const QString& table, const std::vector<AdminColumn>& columns, const QString& search)
{
    BindSearchPattern(columns, search);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table)
        + BuildSearchClause(columns, search);
    if (!storage::StartQuery(sql)) {
        AdminLastError = storage::LastDbErrorText();
        return 0;
    }
    int64_t count = 0;
    if (storage::NextRow())
        count = storage::ColumnInt64(0);
    storage::FinishQuery();
    if (!storage::LastDbErrorText().isEmpty()) {
        AdminLastError = storage::LastDbErrorText();
        return 0;
    }
    return storage::ClampToInt32(count);
}

bool LoadAdminPage(const QString& table, const std::vector<AdminColumn>& columns, const QString& search,
                   const QString& sortColumn, bool descending, int64_t offset, int64_t limit,
                   std::vector<storage::NamedId>& rows, std::vector<QByteArray>* stamps)
{
    const QString rowidName = RowidNameOf(table, columns);
    // Without a rowid, the first result column is the constant 0, so cell and stamp positions stay
    // the same and every Id is 0.
    const QString sql = QStringLiteral("SELECT ") + (rowidName.isEmpty() ? QStringLiteral("0") : rowidName)
        + CellsSelectList(columns, stamps != nullptr) + QStringLiteral(" FROM ") + QuoteIdentifier(table)
        + BuildSearchClause(columns, search) + OrderClause(sortColumn, descending, rowidName)
        + QStringLiteral(" LIMIT ") + QString::number(limit) + QStringLiteral(" OFFSET ") + QString::number(offset);

    rows.clear();
    if (stamps != nullptr)
        stamps->clear();
    BindSearchPattern(columns, search);
    if (!storage::StartQuery(sql)) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    const int cellCount = static_cast<int>(columns.size());
    QString joined;
    while (storage::NextRow())
        AppendCursorRow(cellCount, rows, joined, stamps);
    storage::FinishQuery();
    // An error met while stepping empties both lists, so a half-read page never reaches the grid.
    if (!storage::LastDbErrorText().isEmpty()) {
        AdminLastError = storage::LastDbErrorText();
        rows.clear();
        if (stamps != nullptr)
            stamps->clear();
        return false;
    }
    return true;
}

bool LoadAdminRowOrder(const QString& table, const std::vector<AdminColumn>& columns, const QString& search,
                       const QString& sortColumn, bool descending, const QString& rowidName,
                       std::vector<int64_t>& rowids)
{
    rowids.clear();
    if (rowidName.isEmpty()) {
        AdminLastError = QStringLiteral("no rowid");
        return false;
    }
    // Only the sort key and the rowid go through the sort, not the rows' texts.
    const QString sql = QStringLiteral("SELECT ") + rowidName + QStringLiteral(" FROM ") + QuoteIdentifier(table)
        + BuildSearchClause(columns, search) + OrderClause(sortColumn, descending, rowidName);
    BindSearchPattern(columns, search);
    if (!storage::StartQuery(sql)) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    // With no LIMIT, every matching rowid is read, so the list's size is the count of the same
    // search at that moment.
    while (storage::NextRow())
        rowids.push_back(storage::ColumnInt64(0));
    storage::FinishQuery();
    if (!storage::LastDbErrorText().isEmpty()) {
        AdminLastError = storage::LastDbErrorText();
        rowids.clear();
        return false;
    }
    return true;
}

bool LoadAdminRowsById(const QString& table, const std::vector<AdminColumn>& columns, const QString& rowidName,
                       const int64_t* rowids, size_t count, std::vector<storage::NamedId>& rows,
                       std::vector<QByteArray>* stamps)
{
    rows.clear();
    if (stamps != nullptr)
        stamps->clear();
    if (count == 0)
        return true;
    if (rowidName.isEmpty()) {
        AdminLastError = QStringLiteral("no rowid");
        return false;
    }
    // There are always kRowsPerLookup marks, so the statement text is the same for every group,
    // the last one included.
    QString marks = QStringLiteral("?");
    for (size_t i = 1; i < kRowsPerLookup; ++i)
        marks += QStringLiteral(", ?");
    const QString sql = QStringLiteral("SELECT ") + rowidName + CellsSelectList(columns, stamps != nullptr)
        + QStringLiteral(" FROM ")
        + QuoteIdentifier(table) + QStringLiteral(" WHERE ") + rowidName + QStringLiteral(" IN (") + marks
        + QLatin1Char(')');
    const int cellCount = static_cast<int>(columns.size());
    std::vector<storage::NamedId> found;
    std::vector<QByteArray> foundStamps;
    QString joined;
    for (size_t start = 0; start < count; start += kRowsPerLookup) {
        // Example: 1200 rowids make groups of 500, 500 and 200; the third group binds 200 rowids
        // and 300 NULLs.
        const size_t n = std::min(kRowsPerLookup, count - start);
        // Unused marks hold NULL, which matches no row.
        for (size_t i = 0; i < kRowsPerLookup; ++i) {
            if (i < n)
                storage::BindInt64(static_cast<int>(i) + 1, rowids[start + i]);
            else
                storage::BindNull(static_cast<int>(i) + 1);
        }
        if (!storage::StartQuery(sql)) {
            // rows and stamps were emptied at the start and are only filled after the last group,
            // so a failure in any group leaves them empty.
            AdminLastError = storage::LastDbErrorText();
            return false;
        }
        while (storage::NextRow())
            AppendCursorRow(cellCount, found, joined, stamps != nullptr ? &foundStamps : nullptr);
        storage::FinishQuery();
        if (!storage::LastDbErrorText().isEmpty()) {
            AdminLastError = storage::LastDbErrorText();
            return false;
        }
    }
    // The rows come in the table's order; the page wants the order of the rowids given.
    std::unordered_map<int64_t, size_t> where;
    where.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        where.emplace(found[i].Id, i);
    rows.reserve(found.size());
    // Walking the requested rowids gives their order: a rowid asked for twice yields its row
    // twice, and one not found is skipped.
    for (size_t i = 0; i < count; ++i) {
        const auto it = where.find(rowids[i]);
        if (it == where.end())
            continue;
        rows.push_back(found[it->second]);
        if (stamps != nullptr)
            stamps->push_back(foundStamps[it->second]);
    }
    return true;
}

QByteArray CursorRowStamp(int first, int count)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int c = first; c < first + count; ++c) {
        const int type = storage::ColumnType(c);
        // The type byte comes first, so a NULL, which adds nothing more, still differs from an
        // empty text or blob.
        const char typeByte = static_cast<char>(type);
        hash.addData(QByteArrayView(&typeByte, 1));
        if (type == SQLITE_INTEGER) {
            AppendInteger(hash, storage::ColumnInt64(c));
        } else if (type == SQLITE_FLOAT) {
            const double value = storage::ColumnDouble(c);
            // A double is hashed by its bit pattern, so values compare exactly and 0.0 differs
            // from -0.0.
            int64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            AppendInteger(hash, bits);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const QByteArray bytes = storage::ColumnBytes(c);
            // The length before the bytes keeps the columns apart: without it, "ab","c" and
            // "a","bc" would feed the same bytes.
            AppendInteger(hash, bytes.size());
            hash.addData(bytes);
        }
    }
    return hash.result();
}

int RowsHoldWhatWasShown(const QString& table, const std::vector<AdminColumn>& columns, const QString& rowidName,
                         const std::vector<int64_t>& rowids, const std::vector<QByteArray>& stamps)
{
    if (stamps.size() != rowids.size())
        return 0;
    std::vector<storage::NamedId> rows;
    std::vector<QByteArray> now;
    // The current rows are read again with fresh stamps, by the same query and the same cell
    // layout that the page used.
    if (!LoadAdminRowsById(table, columns, rowidName, rowids.data(), rowids.size(), rows, &now))
        return -1;
    std::unordered_map<int64_t, const QByteArray*> stampOf;
    for (size_t i = 0; i < rows.size(); ++i)
        stampOf.emplace(rows[i].Id, &now[i]);
    for (size_t i = 0; i < rowids.size(); ++i) {
        const auto it = stampOf.find(rowids[i]);
        // Example: rowids 7 and 9 with stamps A and B give 1 only when row 7 still hashes to A and
        // row 9 to B; if row 9 was deleted, the result is 0.
        if (it == stampOf.end() || *it->second != stamps[i])
            return 0;
    }
    return 1;
}

bool ResultTooWide(const QString& errorText)
{
    // SQLite's own words for its limits, the same in every version: "too many columns in result
    // set", and "Expression tree is too large (maximum depth 1000)" for an expression built
    // over every column.
    return errorText.contains(QStringLiteral("too many columns"))
        || errorText.contains(QStringLiteral("Expression tree is too large"));
}

QString TooWideTableText(const QString& table, size_t columnCount)
{
    return QStringLiteral("La table « ") + table + QStringLiteral(" » a ") + QString::number(columnCount)
        + QStringLiteral(" colonnes, plus que SQLite n'en lit à la fois");
}

QStringList SplitGridRow(const QString& joined)
{
    // A row of n cells splits into n parts; with no columns the joined text is empty and splits
    // into one empty cell.
    return joined.split(kGridColumnSeparator);
}

} // namespace admin
