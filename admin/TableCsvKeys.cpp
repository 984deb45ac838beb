// The keys of a table file: a key given twice in a file without rowid, and the first half of a
// replace, which deletes the rows whose key the file does not give. The keys are kept in
// temporary tables made from the table itself (CREATE ... AS SELECT ... WHERE 0), so that they
// compare as the table's key does: nothing read from the schema but quoted names goes into SQL.
#include "admin/TableCsvRecords.h"

#include <algorithm>
#include <sqlite3.h>

#include "admin/AdminPageData.h"
#include "storage/Db.h"

namespace admin {

namespace {

const QString kFileKeys = QStringLiteral("velorane_file_keys");
const QString kReplaceKeys = QStringLiteral("velorane_replace_keys");

// "SELECT "a" AS k0, "b" AS k1" of the key columns: a temporary table made from it takes the
// columns' affinities.
QString KeySelectList(const std::vector<const AdminColumn*>& keys)
{
    QStringList selected;
    for (size_t k = 0; k < keys.size(); ++k)
        selected << QuoteIdentifier(keys[k]->Name) + QStringLiteral(" AS k") + QString::number(k);
    return selected.join(QStringLiteral(", "));
}

} // namespace

FileKeys::~FileKeys()
{
    // Finalized before their table goes.
    insert_ = OwnStatement();
    select_ = OwnStatement();
    if (started_)
        storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kFileKeys);
}

FileKeys::Started FileKeys::Start(const QString& table, const std::vector<AdminColumn>& columns,
                                  const FileHeader& header)
{
    keys_ = KeyColumns(columns);
    for (const AdminColumn* key : keys_) {
        if (std::find(header.Columns.begin(), header.Columns.end(), key) == header.Columns.end())
            return Started::NothingToFollow;
    }
    if (keys_.empty())
        return Started::NothingToFollow;
    // A table made AS SELECT keeps the affinities but not the collations.
    QStringList collations;
    if (!KeyCollations(table, keys_, collations))
        return Started::Failed;
    QStringList indexed;
    QStringList where;
    QStringList marks;
    for (size_t k = 0; k < keys_.size(); ++k) {
        const QString name = QStringLiteral("k") + QString::number(k);
        const QString& collate = collations.at(static_cast<qsizetype>(k));
        indexed << name + collate;
        where << name + QStringLiteral(" IS ?") + collate;
        marks << QStringLiteral("?");
    }
    started_ = true;
    if (storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kFileKeys) != 1
        || storage::ExecSql(QStringLiteral("CREATE TEMP TABLE ") + kFileKeys + QStringLiteral(" AS SELECT ")
                            + KeySelectList(keys_) + QStringLiteral(", 0 AS line FROM ") + QuoteIdentifier(table)
                            + QStringLiteral(" WHERE 0"))
            != 1
        || storage::ExecSql(QStringLiteral("CREATE INDEX temp.") + kFileKeys + QStringLiteral("_index ON ")
                            + kFileKeys + QStringLiteral(" (") + indexed.join(QStringLiteral(", ")) + QLatin1Char(')'))
            != 1
        || !insert_.Prepare(QStringLiteral("INSERT INTO temp.") + kFileKeys + QStringLiteral(" VALUES (")
                            + marks.join(QStringLiteral(", ")) + QStringLiteral(", ?)"))
        || !select_.Prepare(QStringLiteral("SELECT line FROM temp.") + kFileKeys + QStringLiteral(" WHERE ")
                            + where.join(QStringLiteral(" AND ")))) {
        insert_ = OwnStatement();
        select_ = OwnStatement();
        return Started::Failed;
    }
    return Started::Following;
}

int64_t FileKeys::EarlierLine(const std::vector<FieldValue>& values, int64_t line)
{
    if (!started_ || !insert_.Ready() || !select_.Ready())
        return 0;
    std::vector<const FieldValue*> key;
    for (const AdminColumn* column : keys_) {
        const auto found = std::find_if(values.begin(), values.end(),
                                        [column](const FieldValue& value) { return value.Column == column; });
        if (found == values.end())
            return 0;   // left out: the row gets a new key
        key.push_back(&*found);
    }
    // Looked up first: a unique index would take two NULL keys for two keys.
    for (size_t k = 0; k < key.size(); ++k)
        select_.Bind(static_cast<int>(k) + 1, *key[k]);
    const int rc = select_.Step();
    if (rc == SQLITE_ROW) {
        const int64_t earlier = select_.ColumnInt64(0);
        select_.Reset();
        return earlier;
    }
    if (rc != SQLITE_DONE)
        return -1;
    for (size_t k = 0; k < key.size(); ++k)
        insert_.Bind(static_cast<int>(k) + 1, *key[k]);
    insert_.BindInt64(static_cast<int>(key.size()) + 1, line);
    return insert_.Step() == SQLITE_DONE ? 0 : -1;
}

bool DeleteRowsMissingFromBytes(const QString& table, const QByteArray& text, const QString& lead, QString& errorLine,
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
    const std::vector<const AdminColumn*> keys = KeyColumns(columns);
    FileHeader header;
    if (!ReadFileHeader(text, columns, header))
        return true;   // nothing to load: the import reports why and keeps nothing
    // Where each key column stands in the file.
    std::vector<size_t> keyFields;
    for (const AdminColumn* key : keys) {
        for (size_t h = 0; h < header.Columns.size(); ++h) {
            if (header.Columns[h] == key)
                keyFields.push_back(h);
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

    // The file's keys, held as the table would hold them and compared by the key's collations.
    QStringList collations;
    if (!KeyCollations(table, keys, collations)) {
        errorLine = FailureLine(lead);
        return false;
    }
    QStringList indexed;
    QStringList marks;
    QStringList sameKey;
    for (size_t k = 0; k < keys.size(); ++k) {
        const QString name = QStringLiteral("k") + QString::number(k);
        const QString& collate = collations.at(static_cast<qsizetype>(k));
        const QString column = quotedTable + QLatin1Char('.') + QuoteIdentifier(keys[k]->Name);
        indexed << name + collate;
        marks << QStringLiteral("?");
        // NULL meets NULL: a key column that allows NULL names its row by it too.
        sameKey << name + QStringLiteral(" IS ") + column + collate;
    }
    if (storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kReplaceKeys) != 1
        || storage::ExecSql(QStringLiteral("CREATE TEMP TABLE ") + kReplaceKeys + QStringLiteral(" AS SELECT ")
                            + KeySelectList(keys) + QStringLiteral(" FROM ") + quotedTable + QStringLiteral(" WHERE 0"))
            != 1) {
        errorLine = FailureLine(lead);
        return false;
    }
    std::vector<ColumnRule> keyRules;
    for (const AdminColumn* key : keys)
        keyRules.push_back(ColumnRuleOf(table, *key));
    bool ok = true;
    {
        OwnStatement insertKey;
        ok = insertKey.Prepare(QStringLiteral("INSERT INTO temp.") + kReplaceKeys + QStringLiteral(" VALUES (")
                               + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        ByteRecord record;
        std::vector<FieldValue> values(keys.size());
        QString reason;
        while (ok && ReadByteRecord(header.Cursor, record)) {
            if (IsBlankByteRecord(record) || record.Count() != header.Columns.size())
                continue;
            bool named = true;
            for (size_t k = 0; k < keys.size() && named; ++k) {
                const std::string_view value = record.Field(keyFields[k]);
                const bool quoted = record.Quoted[keyFields[k]] != 0;
                // A key left to the table (an integer key gets a new one) names no existing row;
                // a value the column refuses is refused by the load.
                named = !FieldLeftOut(*keys[k], keyRules[k], value, quoted)
                    && PrepareFieldValue(*keys[k], keyRules[k], value, quoted, values[k], reason);
            }
            if (!named)
                continue;
            for (size_t k = 0; k < keys.size(); ++k)
                insertKey.Bind(static_cast<int>(k) + 1, values[k]);
            ok = insertKey.Step() == SQLITE_DONE;
        }
    }
    if (ok)
        ok = storage::ExecSql(QStringLiteral("CREATE INDEX temp.") + kReplaceKeys + QStringLiteral("_index ON ")
                              + kReplaceKeys + QStringLiteral(" (") + indexed.join(QStringLiteral(", ")) + QLatin1Char(')'))
            == 1;
    if (ok)
        ok = storage::ExecSql(deleteAll + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM temp.") + kReplaceKeys
                              + QStringLiteral(" WHERE ") + sameKey.join(QStringLiteral(" AND ")) + QLatin1Char(')'))
            == 1;
    if (ok && deleted != nullptr)
        *deleted = storage::ChangedRows();
    // The error of a failure above, before the clean-up replaces it.
    if (!ok)
        errorLine = FailureLine(lead);
    storage::ExecSql(QStringLiteral("DROP TABLE IF EXISTS temp.") + kReplaceKeys);
    return ok;
}

} // namespace admin
