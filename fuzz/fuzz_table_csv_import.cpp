// The table CSV import engine on arbitrary text, against a real database: the first byte picks
// the table, the rest is the file. Whatever it reads, the counts and error lines stay within
// their rules, and a rollback leaves the table as it was.
#include <cstdint>
#include <cstdlib>
#include <QByteArray>

#include "admin/TableCsv.h"
#include "csvimport/Csv.h"
#include "fuzz/FuzzDatabase.h"
#include "storage/Db.h"

namespace {

const char* const kTables[] = {"items", "films", "dev_times", "settings", "sequence_steps", "pairs"};

void PrepareOnce()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    fuzzsupport::OpenDatabaseOnce();
    // Tables of every kind of column and key, with a few rows to collide with.
    if (storage::ExecSql(QStringLiteral(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'x', qty INTEGER NOT NULL "
            "DEFAULT 0, price REAL, note TEXT, blob_col BLOB, any_col);"
            "CREATE TABLE pairs (a TEXT, b INTEGER, v TEXT NOT NULL, PRIMARY KEY (a, b));"
            "INSERT INTO items (id, name) VALUES (1, 'a'), (2, 'b');"
            "INSERT INTO pairs VALUES ('k', 1, 'v');"
            "INSERT INTO films (id, name) VALUES (1, 'HP5'), (2, 'Tri-X');"
            "INSERT INTO developers (id, name) VALUES (1, 'Rodinal');"
            "INSERT INTO dev_times (id, film_id, developer_id, temperature_c, duration_sec) VALUES (1, 1, 1, 20, 600)"))
        != 1)
        std::abort();
}

int64_t CountRows(const QString& table)
{
    return storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM \"") + table + QStringLiteral("\""));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareOnce();
    if (size == 0)
        return 0;
    const QString table = QString::fromLatin1(kTables[data[0] % std::size(kTables)]);
    const QString text = csvimport::DecodeTextBytes(
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    const int64_t before = CountRows(table);

    admin::TableImportResult result;
    storage::BeginTransaction();
    const bool usable = admin::LoadCsvIntoTable(table, text, result, QStringLiteral("t : "));
    if (!storage::TransactionIsOpen())
        std::abort();   // the engine must leave the transaction to its caller
    storage::RollbackTransaction();
    fuzzsupport::CheckNoOpenTransaction();

    // Error lines may quote values holding line breaks, so only their ends are checked here.
    if (result.Imported < 0 || result.Refused < 0 || (!result.Errors.isEmpty() && !result.Errors.endsWith(u'\n')))
        std::abort();
    if (!usable && (result.Imported != 0 || result.Refused != 0 || result.Errors.isEmpty()))
        std::abort();
    if (result.Refused > 0 && result.Errors.isEmpty())
        std::abort();
    if (!result.Errors.isEmpty() && !result.Errors.startsWith(QStringLiteral("t : ")))
        std::abort();
    if (CountRows(table) != before)
        std::abort();
    return 0;
}
