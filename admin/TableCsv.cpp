#include "admin/TableCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>
#include <QStringList>
#include <sqlite3.h>

#include "admin/AdminPageData.h"
#include "admin/RowEditorData.h"
#include "admin/TableCsvFile.h"
#include "storage/Collation.h"
#include "storage/Db.h"

namespace admin {

namespace {

const QString kSemicolon = QStringLiteral(";");

int CountLines(const QString& text)
{
    return static_cast<int>(text.count(QLatin1Char('\n')));
}

// The position (1-based) where the first non-blank record starts, or 0 when there is none.
// Records are cut without a separator here: a record made only of spaces is blank whatever
// the separator, and one holding a separator character is not.
int64_t FirstNonBlankRecordPos(const QString& text)
{
    csvimport::CsvCursor cursor;
    cursor.Text = text;
    cursor.Pos = 1;
    cursor.Separator.clear();
    csvimport::CsvFields fields;
    int64_t start = cursor.Pos;
    while (csvimport::ReadCsvRecord(cursor, fields)) {
        if (!IsBlankRecord(fields))
            return start;
        start = cursor.Pos;
    }
    return 0;
}

// One value of a record bound to its column at a statement's position (0-based).
struct IncludedValue {
    const AdminColumn* Column = nullptr;
    const ColumnRule* Rule = nullptr;
    QString Text;
    bool Quoted = false;   // a quoted field: NULL there is the text, not the absence of a value
};

void BindIncluded(int position, const IncludedValue& value)
{
    if (value.Text.isEmpty() && value.Column->NotNull == 0)
        storage::BindNull(position + 1);
    else
        BindColumnValue(position, value.Text, *value.Rule, value.Quoted);
}

// The statement texts for one set of given columns, built once and shared by every record
// that gives the same columns (in a table file, usually all of them).
struct RecordStatements {
    std::vector<const AdminColumn*> Columns;   // the set, in header order
    QString QuotedTable;
    QString Insert;
    QString Probe;                   // per column outside the key: does the stored value differ?
    QString Exists;                  // used when the file gives the key alone
    std::vector<size_t> Others;      // the given columns outside the key
    std::vector<size_t> KeyOrder;    // the given key columns
    std::map<uint64_t, QString> Updates;   // by the set of differing columns (bit i: Others[i])
};

bool SameColumns(const RecordStatements& statements, const std::vector<IncludedValue>& values)
{
    if (statements.Columns.size() != values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (statements.Columns[i] != values[i].Column)
            return false;
    }
    return true;
}

// Past this many columns outside the key, every given column is written when one differs.
constexpr size_t kMaskColumns = 63;

// rowidName: what the probes select first to name the row of the key ("0" when the table has no
// usable rowid).
void BuildStatements(const QString& quotedTable, const QString& rowidName, const std::vector<IncludedValue>& values,
                     RecordStatements& out)
{
    out = RecordStatements();
    out.QuotedTable = quotedTable;
    QStringList names;
    QStringList marks;
    for (size_t i = 0; i < values.size(); ++i) {
        const AdminColumn* column = values[i].Column;
        out.Columns.push_back(column);
        names << QuoteIdentifier(column->Name);
        marks << QStringLiteral("?");
        if (column->Pk > 0)
            out.KeyOrder.push_back(i);
        else
            out.Others.push_back(i);
    }
    out.Insert = QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList where;
    for (size_t i : out.KeyOrder)
        where << QuoteIdentifier(values[i].Column->Name) + QStringLiteral(" = ?");
    const QString condition = where.join(QStringLiteral(" AND "));
    out.Exists = QStringLiteral("SELECT ") + rowidName + QStringLiteral(" FROM ") + quotedTable
        + QStringLiteral(" WHERE ") + condition + QStringLiteral(" LIMIT 1");
    // The values compare as the columns would store them (their affinity applies), texts case
    // for case whatever the column's collation.
    QStringList differences;
    for (size_t i : out.Others)
        differences << QuoteIdentifier(values[i].Column->Name) + QStringLiteral(" IS NOT ? COLLATE BINARY");
    if (!differences.isEmpty())
        out.Probe = QStringLiteral("SELECT ") + rowidName + QStringLiteral(", ") + differences.join(QStringLiteral(", "))
            + QStringLiteral(" FROM ") + quotedTable + QStringLiteral(" WHERE ") + condition;
}

// The update of the columns of the mask (bit i: Others[i]) in the row of the key.
const QString& UpdateText(RecordStatements& statements, const std::vector<IncludedValue>& values, uint64_t mask)
{
    auto found = statements.Updates.find(mask);
    if (found != statements.Updates.end())
        return found->second;
    QStringList assignments;
    for (size_t k = 0; k < statements.Others.size(); ++k) {
        if (k >= 64 || ((mask >> k) & 1u))
            assignments << QuoteIdentifier(values[statements.Others[k]].Column->Name) + QStringLiteral(" = ?");
    }
    QStringList where;
    for (size_t i : statements.KeyOrder)
        where << QuoteIdentifier(values[i].Column->Name) + QStringLiteral(" = ?");
    return statements.Updates
        .emplace(mask, QStringLiteral("UPDATE ") + statements.QuotedTable + QStringLiteral(" SET ")
                           + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                           + where.join(QStringLiteral(" AND ")))
        .first->second;
}

bool RunInsert(const RecordStatements& statements, const std::vector<IncludedValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        BindIncluded(static_cast<int>(i), values[i]);
    return storage::ExecSql(statements.Insert) == 1;
}

// 1 when the row of the record's key exists (its rowid then in rowid), 0 when not, -1 when it
// cannot be read.
int KeyExists(const RecordStatements& statements, const std::vector<IncludedValue>& values, int64_t& rowid)
{
    int position = 0;
    for (size_t i : statements.KeyOrder)
        BindIncluded(position++, values[i]);
    if (!storage::StartQuery(statements.Exists)) {
        storage::FinishQuery();
        return -1;
    }
    const bool exists = storage::NextRow();
    const bool failed = !exists && !storage::LastDbErrorText().isEmpty();
    if (exists)
        rowid = storage::ColumnInt64(0);
    storage::FinishQuery();
    return failed ? -1 : exists ? 1 : 0;
}

// The rowid of the row just inserted.
bool RunInsertNamingRow(const RecordStatements& statements, const std::vector<IncludedValue>& values, int64_t& rowid)
{
    if (!RunInsert(statements, values))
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
bool RunMerge(RecordStatements& statements, const std::vector<IncludedValue>& values, int64_t& rowid)
{
    rowid = 0;
    if (statements.Probe.isEmpty()) {
        const int exists = KeyExists(statements, values, rowid);
        if (exists < 0)
            return false;
        return exists > 0 || RunInsertNamingRow(statements, values, rowid);   // a row of that key stays as it is
    }
    int position = 0;
    for (size_t i : statements.Others)
        BindIncluded(position++, values[i]);
    for (size_t i : statements.KeyOrder)
        BindIncluded(position++, values[i]);
    if (!storage::StartQuery(statements.Probe)) {
        storage::FinishQuery();
        return false;
    }
    if (!storage::NextRow()) {
        const bool failed = !storage::LastDbErrorText().isEmpty();
        storage::FinishQuery();
        return !failed && RunInsertNamingRow(statements, values, rowid);
    }
    rowid = storage::ColumnInt64(0);
    const size_t count = statements.Others.size();
    uint64_t mask = 0;
    for (size_t k = 0; k < count; ++k) {
        if (storage::ColumnInt(static_cast<int>(k) + 1) != 0)
            mask |= count > kMaskColumns ? ~uint64_t{0} : uint64_t{1} << k;
    }
    storage::FinishQuery();
    if (mask == 0)
        return true;
    if (count > kMaskColumns)
        mask = ~uint64_t{0};
    const QString& update = UpdateText(statements, values, mask);
    position = 0;
    for (size_t k = 0; k < count; ++k) {
        if (k >= 64 || ((mask >> k) & 1u))
            BindIncluded(position++, values[statements.Others[k]]);
    }
    for (size_t i : statements.KeyOrder)
        BindIncluded(position++, values[i]);
    return storage::ExecSql(update) == 1;
}

// The busy sentence and the database's text, on one error line.
QString BusyLine()
{
    return storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText();
}

// The header of a table file matched to the table's columns.
struct FileHeader {
    csvimport::CsvCursor Cursor;                 // just after the header record
    std::vector<const AdminColumn*> Columns;     // per header field: its column, or none
    int Matched = 0;                             // fields that found a column
    QStringList Ignored;                         // fields that found none, as written
    QString Error;                               // why the file cannot be loaded
};

// The first non-blank record is the header; its own line gives the separator. False (with
// Error) when there is none, a column is named twice, or no field names a column.
bool ReadFileHeader(const QString& text, const std::vector<AdminColumn>& columns, FileHeader& out)
{
    const int64_t headerPos = FirstNonBlankRecordPos(text);
    if (headerPos == 0) {
        out.Error = QStringLiteral("aucune ligne d'en-têtes.");
        return false;
    }
    const qsizetype headerStart = static_cast<qsizetype>(headerPos - 1);
    qsizetype headerEnd = text.indexOf(QLatin1Char('\n'), headerStart);
    if (headerEnd < 0)
        headerEnd = text.size();
    out.Cursor.Text = text;
    out.Cursor.Pos = headerPos;
    out.Cursor.Separator = csvimport::DetectSeparator(text.mid(headerStart, headerEnd - headerStart));
    csvimport::CsvFields fields;
    csvimport::ReadCsvRecord(out.Cursor, fields);

    // Each header's column (the first of that name as the database matches column names: ASCII
    // letters without regard to case), or none. The header as written first: a column name may
    // begin or end with spaces; then trimmed.
    const qsizetype headerCount = fields.size();
    out.Columns.assign(static_cast<size_t>(headerCount), nullptr);
    const auto columnNamed = [&columns](const QString& header) -> const AdminColumn* {
        for (const AdminColumn& column : columns) {
            if (storage::CompareNoCase(column.Name, header) == 0)
                return &column;
        }
        return nullptr;
    };
    for (qsizetype h = 0; h < headerCount; ++h) {
        const AdminColumn* found = columnNamed(fields.at(h));
        if (found == nullptr)
            found = columnNamed(fields.at(h).trimmed());
        if (found == nullptr) {
            out.Ignored << fields.at(h);
            continue;
        }
        for (qsizetype earlier = 0; earlier < h; ++earlier) {
            if (out.Columns[static_cast<size_t>(earlier)] == found) {
                out.Error = QStringLiteral("la colonne « ") + found->Name
                    + QStringLiteral(" » est nommée deux fois dans les en-têtes.");
                out.Ignored.clear();
                return false;
            }
        }
        out.Columns[static_cast<size_t>(h)] = found;
        ++out.Matched;
    }
    if (out.Matched == 0) {
        out.Error = QStringLiteral("aucune colonne du fichier ne correspond à la table (en-têtes attendus : "
                                   "les noms de colonnes de la table).");
        return false;
    }
    return true;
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

// "… et N autre(s)." after a list that was cut.
QString OthersText(int64_t others)
{
    return QStringLiteral("… et ") + QString::number(others) + QStringLiteral(" autre(s).");
}

// The error line of a failed deletion: the busy sentence when another program holds the
// database, else lead and the database's text.
QString FailureLine(const QString& lead)
{
    return storage::LastErrorIsBusy() ? BusyLine() : lead + storage::LastDbErrorText();
}

// The keys a file gives, each with the line that gave it first, in a temporary table whose
// columns compare as the table's key does (its columns' types and its collations): a key given
// twice is found however it is written ("1" and "01" in an integer key, letter case in a key
// compared without regard to case).
class FileKeys {
public:
    FileKeys() = default;
    FileKeys(const FileKeys&) = delete;
    FileKeys& operator=(const FileKeys&) = delete;
    ~FileKeys()
    {
        if (started_)
            storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS ") + kTable);
    }

    // False when there is nothing to follow (no key, or the header lacks a key column) or the
    // table cannot be made.
    bool Start(const QString& table, const std::vector<AdminColumn>& columns, const FileHeader& header)
    {
        for (const AdminColumn& column : columns) {
            if (column.Pk > 0)
                keys_.push_back(&column);
        }
        std::sort(keys_.begin(), keys_.end(), [](const AdminColumn* a, const AdminColumn* b) { return a->Pk < b->Pk; });
        for (const AdminColumn* key : keys_) {
            if (std::find(header.Columns.begin(), header.Columns.end(), key) == header.Columns.end())
                return false;
        }
        if (keys_.empty())
            return false;
        // The collation of each key column in the key's own index (none for an integer key).
        std::map<QString, QString> collations;
        storage::BindText(1, table);
        if (storage::StartQuery(QStringLiteral("SELECT x.name, x.coll FROM pragma_index_list(?) AS l, "
                                               "pragma_index_xinfo(l.name) AS x WHERE l.origin = 'pk' AND x.key = 1"))) {
            while (storage::NextRow())
                collations[storage::ColumnText(0)] = storage::ColumnText(1);
        }
        storage::FinishQuery();
        QStringList definitions;
        QStringList names;
        QStringList marks;
        for (size_t k = 0; k < keys_.size(); ++k) {
            const QString name = QStringLiteral("k") + QString::number(k);
            QString definition = name + QLatin1Char(' ') + keys_[k]->Type;
            const auto collation = collations.find(keys_[k]->Name);
            if (collation != collations.end() && !collation->second.isEmpty())
                definition += QStringLiteral(" COLLATE ") + QuoteIdentifier(collation->second);
            definitions << definition;
            names << name;
            marks << QStringLiteral("?");
            where_ << name + QStringLiteral(" = ?");
        }
        if (storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS ") + kTable) != 1
            || storage::ExecSql(QStringLiteral("CREATE TABLE ") + kTable + QStringLiteral(" (")
                                + definitions.join(QStringLiteral(", ")) + QStringLiteral(", line INTEGER, UNIQUE (")
                                + names.join(QStringLiteral(", ")) + QStringLiteral("))"))
                != 1)
            return false;
        started_ = true;
        insert_ = QStringLiteral("INSERT INTO ") + kTable + QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", "))
            + QStringLiteral(", ?) ON CONFLICT DO NOTHING");
        return true;
    }

    // The line that gave the record's key before, 0 when none did (or the record gives no whole
    // key), -1 on a database failure.
    int64_t EarlierLine(const std::vector<IncludedValue>& values, int64_t line)
    {
        if (!started_)
            return 0;
        std::vector<const IncludedValue*> key;
        for (const AdminColumn* column : keys_) {
            const auto found = std::find_if(values.begin(), values.end(),
                                            [column](const IncludedValue& value) { return value.Column == column; });
            if (found == values.end())
                return 0;   // left out: the row gets a new key
            key.push_back(&*found);
        }
        for (size_t k = 0; k < key.size(); ++k)
            BindIncluded(static_cast<int>(k), *key[k]);
        storage::BindInt64(static_cast<int>(key.size()) + 1, line);
        if (storage::ExecSql(insert_) != 1)
            return -1;
        if (storage::ChangedRows() == 1)
            return 0;
        for (size_t k = 0; k < key.size(); ++k)
            BindIncluded(static_cast<int>(k), *key[k]);
        if (!storage::StartQuery(QStringLiteral("SELECT line FROM ") + kTable + QStringLiteral(" WHERE ")
                                 + where_.join(QStringLiteral(" AND ")))) {
            storage::FinishQuery();
            return -1;
        }
        const int64_t earlier = storage::NextRow() ? storage::ColumnInt64(0) : -1;
        storage::FinishQuery();
        return earlier;
    }

private:
    inline static const QString kTable = QStringLiteral("temp.velorane_file_keys");
    bool started_ = false;
    std::vector<const AdminColumn*> keys_;   // in the key's order
    QStringList where_;
    QString insert_;
};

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

const QString kTallyTable = QStringLiteral("velorane_deletion_counts");

} // namespace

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

bool LoadCsvIntoTable(const QString& table, const QString& text, TableImportResult& result, const QString& prefix)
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

    int keyCount = 0;
    for (const AdminColumn& column : columns) {
        if (column.Pk > 0)
            ++keyCount;
    }
    const QString quotedTable = QuoteIdentifier(table);
    const qsizetype headerCount = static_cast<qsizetype>(header.Columns.size());
    // The rules of each header's column, worked out once for the whole file.
    std::vector<ColumnRule> rules(static_cast<size_t>(headerCount));
    for (qsizetype h = 0; h < headerCount; ++h) {
        if (header.Columns[static_cast<size_t>(h)] != nullptr)
            rules[static_cast<size_t>(h)] = ColumnRuleOf(table, *header.Columns[static_cast<size_t>(h)]);
    }
    std::vector<IncludedValue> values;
    values.reserve(static_cast<size_t>(header.Matched));
    // A key given twice is found by the row it names: the line that wrote each row first. A
    // table without a usable rowid keeps the file's keys aside instead.
    const QString rowidName = RowidNameOf(table, columns);
    std::unordered_map<int64_t, int64_t> lineOfRow;
    FileKeys fileKeys;
    if (rowidName.isEmpty())
        fileKeys.Start(table, columns, header);
    RecordStatements statements;
    csvimport::CsvCursor& cursor = header.Cursor;
    csvimport::CsvFields fields;
    csvimport::CsvQuotedFlags quoted;
    int64_t n = 1;
    while (csvimport::ReadCsvRecord(cursor, fields, &quoted)) {
        ++n;
        if (IsBlankRecord(fields))
            continue;
        const auto lineLabel = [&prefix, n] {
            return prefix + QStringLiteral("ligne ") + QString::number(n) + QStringLiteral(" : ");
        };
        if (fields.size() != headerCount) {
            ++result.Refused;
            AddImportError(result, lineLabel() + QString::number(fields.size()) + QStringLiteral(" colonne(s) au lieu de ")
                                       + QString::number(headerCount) + QLatin1Char('.'));
            continue;
        }
        values.clear();
        int keysGiven = 0;
        QString refusal;
        for (qsizetype h = 0; h < headerCount; ++h) {
            const AdminColumn* column = header.Columns[static_cast<size_t>(h)];
            if (column == nullptr)
                continue;
            const ColumnRule& rule = rules[static_cast<size_t>(h)];
            const QString& value = fields.at(h);
            if (value.isEmpty() && (rule.IntegerKey || (column->NotNull != 0 && !rule.Text)))
                continue;   // the table supplies its default, or a new id
            const bool valueQuoted = quoted.at(h);
            QString reason;
            if (refusal.isEmpty() && !ColumnValueAccepted(rule, value, *column, &reason, valueQuoted))
                refusal = reason.isEmpty() ? column->Name : reason;
            values.push_back(IncludedValue{column, &rule, value, valueQuoted});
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
        if (!SameColumns(statements, values))
            BuildStatements(quotedTable, rowidName.isEmpty() ? QStringLiteral("0") : rowidName, values, statements);
        int64_t row = 0;
        const bool ok = earlier == 0 && (merge ? RunMerge(statements, values, row) : RunInsert(statements, values));
        if (ok && merge && !rowidName.isEmpty()) {
            const auto [first, inserted] = lineOfRow.emplace(row, n);
            earlier = inserted ? 0 : first->second;
        }
        if (earlier > 0) {
            ++result.Refused;
            AddImportError(result, lineLabel() + QStringLiteral("même clé qu'à la ligne ") + QString::number(earlier)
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

bool DeleteRowsMissingFromFile(const QString& table, const QString& text, const QString& lead, QString& errorLine,
                               int64_t* deleted)
{
    if (deleted != nullptr)
        *deleted = 0;
    const QString quotedTable = QuoteIdentifier(table);
    std::vector<AdminColumn> columns;
    if (LoadTableColumns(table, columns) == 0) {
        // No columns: the load reports the table as unknown, or the lock.
        return true;
    }
    std::vector<const AdminColumn*> keys;
    for (const AdminColumn& column : columns) {
        if (column.Pk > 0)
            keys.push_back(&column);
    }
    std::sort(keys.begin(), keys.end(), [](const AdminColumn* a, const AdminColumn* b) { return a->Pk < b->Pk; });
    FileHeader header;
    if (!ReadFileHeader(text, columns, header))
        return true;   // nothing to load: the import reports why and keeps nothing
    // Where each key column stands in the file.
    std::vector<qsizetype> keyFields;
    for (const AdminColumn* key : keys) {
        for (size_t h = 0; h < header.Columns.size(); ++h) {
            if (header.Columns[h] == key)
                keyFields.push_back(static_cast<qsizetype>(h));
        }
    }
    const QString deleteAll = QStringLiteral("DELETE FROM ") + quotedTable;
    if (keys.empty() || keyFields.size() != keys.size()) {
        // Rows the file cannot name: the table is emptied.
        if (storage::ExecSql(deleteAll) == 1) {
            if (deleted != nullptr)
                *deleted = storage::ChangedRows();
            return true;
        }
        errorLine = FailureLine(lead);
        return false;
    }

    // The file's keys go into a temporary table whose columns have the key columns' types, so
    // that a key compares as the import will store it.
    const QString keep = QStringLiteral("temp.velorane_replace_keys");
    QStringList definitions;
    QStringList keyNames;
    QStringList marks;
    QStringList nullTests;
    for (size_t k = 0; k < keys.size(); ++k) {
        const QString name = QStringLiteral("k") + QString::number(k);
        definitions << name + QLatin1Char(' ') + keys[k]->Type;
        keyNames << name;
        marks << QStringLiteral("?");
        nullTests << QuoteIdentifier(keys[k]->Name) + QStringLiteral(" IS NULL");
    }
    if (storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS ") + keep) != 1
        || storage::ExecSql(QStringLiteral("CREATE TABLE ") + keep + QStringLiteral(" (") + definitions.join(QStringLiteral(", "))
                            + QLatin1Char(')'))
            != 1) {
        errorLine = FailureLine(lead);
        return false;
    }
    const QString insertKey = QStringLiteral("INSERT INTO ") + keep + QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", "))
        + QLatin1Char(')');
    std::vector<ColumnRule> keyRules;
    for (const AdminColumn* key : keys)
        keyRules.push_back(ColumnRuleOf(table, *key));
    csvimport::CsvFields fields;
    csvimport::CsvQuotedFlags quoted;
    bool ok = true;
    while (ok && csvimport::ReadCsvRecord(header.Cursor, fields, &quoted)) {
        if (IsBlankRecord(fields) || fields.size() != static_cast<qsizetype>(header.Columns.size()))
            continue;
        bool named = true;
        for (size_t k = 0; k < keys.size() && named; ++k) {
            const QString& value = fields.at(keyFields[k]);
            // An empty key or a bare NULL names no existing row (an integer key gets a new one).
            named = !value.isEmpty() && (quoted.at(keyFields[k]) || value != QLatin1String("NULL"));
        }
        if (!named)
            continue;
        for (size_t k = 0; k < keys.size(); ++k)
            BindColumnValue(static_cast<int>(k), fields.at(keyFields[k]), keyRules[k], quoted.at(keyFields[k]));
        ok = storage::ExecSql(insertKey) == 1;
    }
    const QString tuple = keys.size() == 1 ? QuoteIdentifier(keys[0]->Name)
                                           : QLatin1Char('(') + [&keys] {
                                                 QStringList names;
                                                 for (const AdminColumn* key : keys)
                                                     names << QuoteIdentifier(key->Name);
                                                 return names.join(QStringLiteral(", "));
                                             }() + QLatin1Char(')');
    if (ok)
        ok = storage::ExecSql(deleteAll + QStringLiteral(" WHERE ") + nullTests.join(QStringLiteral(" OR "))
                              + QStringLiteral(" OR ") + tuple + QStringLiteral(" NOT IN (SELECT ")
                              + keyNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + keep + QLatin1Char(')'))
            == 1;
    if (ok && deleted != nullptr)
        *deleted = storage::ChangedRows();
    // The error of a failure above, before the clean-up replaces it.
    if (!ok)
        errorLine = FailureLine(lead);
    storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS ") + keep);
    return ok;
}

bool ImportCsvFileIntoTable(const QString& table, const QString& path, bool replace, TableImportResult& result)
{
    result = TableImportResult();
    const QString text = csvimport::ReadTextFile(path);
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
        ok = ok && DeleteRowsMissingFromFile(table, text, lead, errorLine, &deleted);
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
    if (LoadCsvIntoTable(table, text, result, QString()) && result.Refused == 0) {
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
