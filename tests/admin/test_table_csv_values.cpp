// Values the program cannot hold, NULL written as text and NUL bytes, through the table import,
// the row editor and every export: odd files replayed against the program's own tables, each
// case checking what the table holds afterwards.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "admin/AdminPageData.h"
#include "admin/ResourceExport.h"
#include "admin/RowEditorData.h"
#include "admin/TableCsv.h"
#include "admin/TableFolders.h"
#include "storage/ColumnRanges.h"
#include "storage/Paths.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

// Fixture on DataTablesTest that calls ResetAdminState both after the base SetUp and in TearDown.
// Admin state is therefore reset when each test starts and again when it ends, whatever order the
// tests run in.
class TableCsvValues : public DataTablesTest {
protected:
    // The base SetUp runs first because the tests rely on what it provides, such as dir and the
    // filled program tables. The admin state is reset only after that.
    void SetUp() override
    {
        DataTablesTest::SetUp();
        ResetAdminState();
    }
    void TearDown() override { ResetAdminState(); }
};

// Middle of the refusal sentence for columns the program reads as 32-bit integers; its bounds are
// INT32_MIN and INT32_MAX. Refusal() puts it between the column name and the refused value.
const QString kInt32Refusal = QStringLiteral(" attend un entier de -2147483648 à 2147483647 : « ");
// Same middle for 64-bit columns, the "int64" kind in the case table, such as
// developments.memo_last_date.
const QString kInt64Refusal = QStringLiteral(" attend un entier de -9223372036854775808 à 9223372036854775807 : « ");

// One row of the value table that both the file import test and the row editor test walk through.
// A case must give the same outcome on either path, so the value check has to be shared.
struct ValueCase {
    const char* table;
    const char* column;
    const char* keyColumn;   // the key of the row written
    const char* key;
    const char* value;       // as typed in the editor or written in the file
    // Compared with the output of quote(), so a value that changed storage class fails. For
    // example, integer 660, text '660' and real 660.0 all quote differently.
    const char* stored;      // quote() of the cell afterwards; the value before when refused
    // "int32" and "int64" choose the integer sentences; any other non-empty kind, as "number"
    // here, gets the "attend un nombre" sentence.
    const char* refusal;     // "" when accepted, else the middle of the refusal sentence
};

// The fixture's rows: dev_times 31 (660 s at 20 °C), developments 51, step 1 (of 51).
const ValueCase kValueCases[] = {
    {"dev_times", "duration_sec", "id", "31", "5000000000", "660", "int32"},
    {"dev_times", "duration_sec", "id", "31", "2147483648", "660", "int32"},
    {"dev_times", "duration_sec", "id", "31", "3e9", "660", "int32"},
    {"dev_times", "duration_sec", "id", "31", "99999999999999999999", "660", "int32"},
    {"dev_times", "duration_sec", "id", "31", "2147483647", "2147483647", ""},
    {"dev_times", "duration_sec", "id", "31", "1e3", "1000", ""},
    {"dev_times", "duration_sec", "id", "31", "2.5", "660", "int32"},       // read whole, it would lose its half
    {"dev_times", "duration_sec", "id", "31", "1,234", "660", "int32"},
    {"dev_times", "duration_sec", "id", "31", "3.0", "3", ""},              // stored as the integer
    {"dev_times", "duration_sec", "id", "31", "3e0", "3", ""},
    {"dev_times", "duration_sec", "id", "31", "3.0000000000000001", "660", "int32"},
    {"steps", "duration_sec", "id", "1", "0.5", "60", "int32"},
    {"steps", "duration_sec", "id", "1", "299.6", "60", "int32"},
    {"dev_times", "temperature_c", "id", "31", "1e400", "20.0", "number"},
    {"dev_times", "temperature_c", "id", "31", "-1e999", "20.0", "number"},
    {"dev_times", "temperature_c", "id", "31", "Inf", "20.0", "number"},
    {"dev_times", "temperature_c", "id", "31", "NaN", "20.0", "number"},
    {"dev_times", "temperature_c", "id", "31", "Infinity", "20.0", "number"},
    {"dev_times", "temperature_c", "id", "31", "99999999999999999999", "1.0e+20", ""},   // finite: a real
    {"dev_times", "temperature_c", "id", "31", "1e-400", "0.0", ""},                      // reads as zero
    {"dev_times", "temperature_c", "id", "31", "21,5", "21.5", ""},
    {"steps", "position", "id", "1", "99999999999999999999", "1", "int32"},
    {"steps", "agit_every_sec", "id", "1", "-2147483649", "0", "int32"},
    {"steps", "agit_every_sec", "id", "1", "-2147483648", "-2147483648", ""},
    {"developments", "memo_last_date", "id", "51", "5000000000", "5000000000", ""},   // 64-bit epoch
    {"developments", "memo_last_date", "id", "51", "9223372036854775808", "0", "int64"},
    {"developments", "memo_last_date", "id", "51", "1e19", "0", "int64"},
    {"developments", "memo_last_date", "id", "51", "1700000000.5", "0", "int64"},
    {"developments", "memo_last_date", "id", "51", "9223372036854775807.0", "9223372036854775807", ""},
    {"developments", "memo_last_temp", "id", "51", "1e308", "1.0e+308", ""},
    {"developments", "memo_last_temp", "id", "51", "1e309", "0.0", "number"},
};

// Builds SELECT quote(column) FROM table WHERE keyColumn = key and takes the first row. quote()
// returns a valid SQL literal, so the result can be pasted back into the restoring UPDATE. A
// missing row gives an empty string, because value(0) on an empty list returns a default QString.
QString Cell(const ValueCase& c)
{
    return QueryColumn(QStringLiteral("SELECT quote(") + QLatin1String(c.column) + QStringLiteral(") FROM ")
                       + QLatin1String(c.table) + QStringLiteral(" WHERE ") + QLatin1String(c.keyColumn)
                       + QStringLiteral(" = ") + QLatin1String(c.key))
        .value(0);
}

// Rebuilds the full sentence a refusal must produce. For duration_sec and "5000000000" it gives:
// La colonne « duration_sec » attend un entier de -2147483648 à 2147483647 : « 5000000000 »
// refusé. An empty kind returns a null QString, which the tests read as "accepted".
QString Refusal(const ValueCase& c)
{
    const QString kind = QLatin1String(c.refusal);
    if (kind.isEmpty())
        return QString();
    // Only the two integer kinds are matched by name; every other kind falls through to the number
    // sentence.
    const QString middle = kind == u"int32"   ? kInt32Refusal
        : kind == u"int64"                     ? kInt64Refusal
                                               : QStringLiteral(" attend un nombre : « ");
    return QStringLiteral("La colonne « ") + QLatin1String(c.column) + QStringLiteral(" »") + middle
        + QLatin1String(c.value) + QStringLiteral(" » refusé.");
}

} // namespace

// Each case becomes a two-line semicolon file with CRLF endings, such as "id;duration_sec" then
// "31;5000000000". It is imported with the third argument false, unlike the true used where a
// later test replaces a table from its file.
TEST_F(TableCsvValues, ImportRefusesWhatTheProgramCannotHold)
{
    // Puts the steps row of kind 1 at id 1 with position 1 and agit_every_sec 0, and gives
    // development 51 zero memo values. The steps and developments cases key on those ids and
    // expect those values as "before" when refused.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE steps SET id = 1, position = 1, agit_every_sec = 0 WHERE kind = 1;"
                                    "UPDATE developments SET memo_last_date = 0, memo_last_temp = 0 WHERE id = 51")));
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.value);
        // Taken before the import and compared afterwards. A refused line must leave the cell
        // exactly as quote() showed it.
        const QString before = Cell(c);
        // The data row is the file's second line. That is why every expected error starts with
        // "ligne 2 : ".
        const QString path = WriteFile(QStringLiteral("in.csv"), QByteArray(c.keyColumn) + ";" + c.column + "\r\n"
                                                                    + c.key + ";" + c.value + "\r\n");
        TableImportResult result;
        const bool committed = ImportCsvFileIntoTable(QString::fromLatin1(c.table), path, false, result);
        const QString refusal = Refusal(c);
        if (refusal.isEmpty()) {
            // The import's error text is printed when an accepted value fails to commit, so the
            // failing line is visible in the test output.
            EXPECT_TRUE(committed) << result.Errors.toStdString();
            EXPECT_EQ(Cell(c), QString::fromLatin1(c.stored));
        } else {
            EXPECT_FALSE(committed);
            EXPECT_EQ(result.Errors, QStringLiteral("ligne 2 : ") + refusal + QLatin1Char('\n'));
            EXPECT_EQ(Cell(c), before);
        }
        // Put the cell back for the next case.
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE ") + QLatin1String(c.table) + QStringLiteral(" SET ")
                         + QLatin1String(c.column) + QStringLiteral(" = ") + before + QStringLiteral(" WHERE ")
                         + QLatin1String(c.keyColumn) + QStringLiteral(" = ") + QLatin1String(c.key)));
    }
}

// Same cases through the row editor's update by rowid. A refusal here is reported in
// AdminLastError as the bare sentence, with no "ligne" prefix and no newline, and the cell must
// stay as it was.
TEST_F(TableCsvValues, RowEditorRefusesWhatTheProgramCannotHold)
{
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE steps SET id = 1, position = 1, agit_every_sec = 0 WHERE kind = 1;"
                                    "UPDATE developments SET memo_last_date = 0, memo_last_temp = 0 WHERE id = 51")));
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.value);
        const QString table = QString::fromLatin1(c.table);
        const QString before = Cell(c);
        std::vector<AdminColumn> columns;
        // Loads the description of every column of the table; at least one is expected. Only the
        // target column gets a value.
        ASSERT_GT(LoadTableColumns(table, columns), 0);
        std::vector<AdminColumn> changed;
        // Only the matching column is copied into changed, so the update writes that one cell. The
        // other columns keep whatever the row already holds.
        for (AdminColumn& column : columns) {
            if (column.Name == QLatin1String(c.column)) {
                column.Value = QString::fromLatin1(c.value);
                changed.push_back(column);
            }
        }
        // Guards against a column name misspelt in the case table. Without it, no column would
        // change and the case would pass without checking anything.
        ASSERT_EQ(changed.size(), 1u);
        // The editor addresses rows by rowid, not by the key column, so the rowid is looked up
        // from the case's key first.
        const int64_t rowid = QueryInt(QStringLiteral("SELECT rowid FROM ") + table + QStringLiteral(" WHERE ")
                                       + QLatin1String(c.keyColumn) + QStringLiteral(" = ") + QLatin1String(c.key));
        // Cleared so that a sentence left by an earlier case cannot satisfy the comparison below.
        AdminLastError.clear();
        const bool updated = UpdateRowByRowid(table, rowid, changed);
        const QString refusal = Refusal(c);
        // The update must succeed exactly when no refusal is expected. On a mismatch, the error
        // text is printed.
        EXPECT_EQ(updated, refusal.isEmpty()) << AdminLastError.toStdString();
        if (refusal.isEmpty()) {
            EXPECT_EQ(Cell(c), QString::fromLatin1(c.stored));
        } else {
            EXPECT_EQ(AdminLastError, refusal);
            EXPECT_EQ(Cell(c), before);
        }
        // Restores the cell from its quoted literal so that each case starts from the same row.
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + QLatin1String(c.column)
                         + QStringLiteral(" = ") + before + QStringLiteral(" WHERE ") + QLatin1String(c.keyColumn)
                         + QStringLiteral(" = ") + QLatin1String(c.key)));
    }
    // An insert goes through the same check.
    std::vector<AdminColumn> columns;
    // Builds a new steps row for development 51 with a duration of 1e999. The value overflows a
    // double, so it gets the "nombre" sentence even though duration_sec is a 32-bit integer
    // column.
    ASSERT_GT(LoadTableColumns(QStringLiteral("steps"), columns), 0);
    for (AdminColumn& column : columns) {
        if (column.Name == u"development_id")
            column.Value = QStringLiteral("51");
        else if (column.Name == u"label")
            column.Value = QStringLiteral("Long");
        else if (column.Name == u"duration_sec")
            column.Value = QStringLiteral("1e999");
    }
    // Row count taken before the insert, to prove that the refused insert added nothing.
    const int64_t steps = QueryInt(QStringLiteral("SELECT COUNT(*) FROM steps"));
    EXPECT_FALSE(InsertRowFromValues(QStringLiteral("steps"), columns));
    EXPECT_EQ(AdminLastError, QStringLiteral("La colonne « duration_sec » attend un nombre : « 1e999 » refusé."));
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM steps")), steps);
}

// Files other programs write, or that were damaged, replayed through the table import; the
// table must hold exactly what is said afterwards.
TEST_F(TableCsvValues, OddFilesIntoTheProgramsTables)
{
    // One damaged or foreign file. bytes is written verbatim. errors is the whole expected Errors
    // text, and query is checked by the first row it returns.
    struct Case {
        const char* what;
        const char* table;
        // A QByteArray so that embedded zero bytes survive. The cases that contain a NUL pass an
        // explicit length, because a plain string literal would end at the first zero.
        QByteArray bytes;
        bool committed;
        const char* errors;
        const char* query;   // one text of the table afterwards
        const char* expected;
    };
    // The cases show the rules: a file with a NUL is refused whole, and a file refused at any line
    // commits nothing, so earlier valid lines are dropped too. Every refused line is reported, not
    // just the first. "NULL" in quotes is text, while a bare NULL is no value.
    const Case cases[] = {
        {"a NUL byte after the first line", "settings",
         QByteArray("setting_key;setting_value\r\nui_scale;2\r\n\0mute_melody;1\r\n", 44), false,
         "Fichier vide ou illisible.\n", "SELECT group_concat(s, ',') FROM (SELECT setting_key || '=' || setting_value AS s FROM settings ORDER BY 1)",
         "mute_melody=0,ui_scale=1.5"},
        {"a NUL byte in UTF-16", "settings",
         QByteArray("\xFF\xFEk\0;\0v\0\n\0\0\0", 12), false, "Fichier vide ou illisible.\n",
         "SELECT COUNT(*) FROM settings", "2"},
        {"quoted NULL is text, bare NULL is no value", "settings",
         "setting_key;setting_value\r\nui_scale;\"NULL\"\r\nmute_melody;NULL\r\n", true, "",
         "SELECT group_concat(s, ',') FROM (SELECT setting_key || '=' || quote(setting_value) AS s FROM settings ORDER BY 1)",
         "mute_melody=NULL,ui_scale='NULL'"},
        {"quoted NULL into a NOT NULL text column", "developments", "id;memo_note\r\n51;\"NULL\"\r\n", true, "",
         "SELECT quote(memo_note) FROM developments WHERE id = 51", "'NULL'"},
        {"bare NULL into a NOT NULL text column, as files written before", "developments",
         "id;memo_note\r\n51;NULL\r\n", false, "ligne 2 : NOT NULL constraint failed: developments.memo_note\n",
         "SELECT quote(memo_note) FROM developments WHERE id = 51", "''"},
        {"quoted NULL into a number column", "dev_times", "id;temperature_c\r\n31;\"NULL\"\r\n", false,
         "ligne 2 : La colonne « temperature_c » attend un nombre : « NULL » refusé.\n",
         "SELECT temperature_c FROM dev_times WHERE id = 31", "20.0"},
        {"a duration beyond 32 bits on the third line of three", "dev_times",
         "id;duration_sec\r\n31;600\r\n32;700\r\n33;5000000000\r\n", false,
         "ligne 4 : La colonne « duration_sec » attend un entier de -2147483648 à 2147483647 : « 5000000000 » refusé.\n",
         "SELECT group_concat(duration_sec, ',') FROM dev_times", "660,1215,390"},
        {"fractions of seconds into a table of whole seconds", "steps", "id;duration_sec\r\n2;0.4\r\n3;299.6\r\n",
         false,
         "ligne 2 : La colonne « duration_sec » attend un entier de -2147483648 à 2147483647 : « 0.4 » refusé.\n"
         "ligne 3 : La colonne « duration_sec » attend un entier de -2147483648 à 2147483647 : « 299.6 » refusé.\n",
         "SELECT group_concat(quote(duration_sec), ',') FROM steps", "60,660,1215"},
        {"whole seconds written with a point", "steps", "id;duration_sec\r\n2;600.0\r\n3;12e1\r\n", true, "",
         "SELECT group_concat(quote(duration_sec), ',') FROM steps", "60,600,120"},
        {"an id beyond 32 bits", "films", "id;name\r\n4294967296;Large\r\n", false,
         "ligne 2 : La colonne « id » attend un entier de -2147483648 à 2147483647 : « 4294967296 » refusé.\n",
         "SELECT COUNT(*) FROM films", "3"},
        {"a whole row with an overflowing exponent", "dev_times",
         "film_id;developer_id;dilution;iso;temperature_c;duration_sec\r\n21;11;1+9;100;1E400;300\r\n", false,
         "ligne 2 : La colonne « temperature_c » attend un nombre : « 1E400 » refusé.\n",
         "SELECT COUNT(*) FROM dev_times", "3"},
    };
    // Each case starts from the same state, and every failure must leave the table as that state,
    // for example settings still ui_scale=1.5 and mute_melody=0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Renumbers steps so that the smallest id becomes 1 and the gaps are kept. The cases keyed
        // on steps ids 2 and 3 then hit the same rows every time.
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM settings; INSERT INTO settings VALUES ('ui_scale', '1.5'), "
                                        "('mute_melody', '0'); UPDATE developments SET memo_note = '' WHERE id = 51;"
                                        "UPDATE steps SET id = id - (SELECT MIN(id) FROM steps) + 1")));
        TableImportResult result;
        const bool committed
            = ImportCsvFileIntoTable(QString::fromLatin1(c.table), WriteFile(QStringLiteral("odd.csv"), c.bytes), false, result);
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(result.Errors, QString::fromUtf8(c.errors));
        EXPECT_EQ(QueryColumn(QString::fromLatin1(c.query)).value(0), QString::fromUtf8(c.expected));
        // Every outcome, including a refusal partway through a file, must end with no transaction
        // left open.
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
}

namespace {

// The stored doubles of a column in rowid order, bit for bit.
std::vector<uint64_t> StoredBits(const QString& sql)
{
    // Collects column 0 of each row as raw bits. Values that compare equal as doubles but differ
    // in bits, such as 0.0 and -0.0, then count as different.
    std::vector<uint64_t> bits;
    if (storage::StartQuery(sql)) {
        while (storage::NextRow()) {
            const double value = storage::ColumnDouble(0);
            uint64_t word = 0;
            // memcpy copies the double's object representation into a 64-bit word. The comparison
            // becomes bit for bit without reading the double through another type.
            std::memcpy(&word, &value, sizeof word);
            bits.push_back(word);
        }
    }
    // Called whether or not StartQuery succeeded. A failed start returns an empty vector, which
    // then fails the size checks of the callers.
    storage::FinishQuery();
    return bits;
}

} // namespace

// A real goes out as the shortest text that reads back as the same double and comes back as
// that double, a REAL; whole reals keep the text they had ("20.0", "1.0e+21").
TEST_F(TableCsvValues, RealsGoOutAndComeBackExactly)
{
    struct Case {
        double value;
        // Expected text after the first ';' of that row's line in the exported file.
        const char* written;
    };
    // Whole reals keep a ".0" and large ones are written as "1.0e+N". Other reals get the shortest
    // digits that read back as the same double, for example 0.30000000000000004 and not 0.3.
    const Case cases[] = {
        {0.1, "0.1"},
        {20.5, "20.5"},
        {20.0, "20.0"},
        {-2.5, "-2.5"},
        {100.0, "100.0"},
        {20.123456789012344, "20.123456789012344"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e-300, "1e-300"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1.5e300, "1.5e+300"},
        {1e-07, "1e-07"},
        {-4.802883472680285e-308, "-4.802883472680285e-308"},   // SQLite's own reading misses it
        {1e21, "1.0e+21"},
        {1e15, "1.0e+15"},
        {123456789012345680000.0, "1.2345678901234568e+20"},   // SQLite writes 1.23456789012346e+20
        {9007199254740992.0, "9.007199254740992e+15"},
        {-1e17, "-1.0e+17"},
        {-0.0, "0.0"},   // the database keeps no sign on a zero
    };
    // INTEGER PRIMARY KEY gives ids 1, 2, 3 and so on in insertion order. Ordering by id then
    // matches the order of the cases.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE reals (id INTEGER PRIMARY KEY, x REAL)")));
    for (const Case& c : cases) {
        // The parameter is bound before the statement runs. ExecSql is expected to report one row
        // for each insert.
        storage::BindDouble(1, c.value);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("INSERT INTO reals (x) VALUES (?)")), 1);
    }
    // The snapshot is read back from the database rather than taken from the C++ literals, because
    // the database does not keep the sign of -0.0.
    const std::vector<uint64_t> stored = StoredBits(QStringLiteral("SELECT x FROM reals ORDER BY id"));
    ASSERT_EQ(stored.size(), std::size(cases));

    const QString path = dir.filePath(QStringLiteral("reals.csv"));
    // The export returns the number of rows written, here one per case.
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("reals"), path), static_cast<int64_t>(std::size(cases)));
    // Drops three leading bytes ahead of the header, then splits the text on CRLF.
    const QStringList lines = QString::fromUtf8(ReadBytes(path).mid(3)).split(QStringLiteral("\r\n"));
    // One line per row, plus the header, plus the empty piece after the final CRLF.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(cases)) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        // section(';', 1) keeps everything after the first separator, which is the text of x after
        // the id.
        EXPECT_EQ(lines.at(static_cast<qsizetype>(i) + 1).section(QLatin1Char(';'), 1), QString::fromLatin1(cases[i].written));
    }

    // Replaced from the file: every value the same double, still a REAL.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE reals SET x = 0")));
    TableImportResult result;
    // Replaces the table from the file it just wrote. On failure, the import's errors are printed.
    ASSERT_TRUE(ImportCsvFileIntoTable(QStringLiteral("reals"), path, true, result)) << result.Errors.toStdString();
    // Each value must come back as the same double, bit for bit, which is why the export uses the
    // shortest text that reads back exactly.
    EXPECT_EQ(StoredBits(QStringLiteral("SELECT x FROM reals ORDER BY id")), stored);
    // A single "real" from DISTINCT typeof shows that no whole value, such as 20.0 or 1e21, came
    // back as an integer or as text.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT DISTINCT typeof(x) FROM reals")), QStringList{QStringLiteral("real")});

    // Files written before, with 15 digits, read as they always did: the nearest double of the text.
    const QString old = WriteFile(QStringLiteral("old.csv"), "id;x\r\n1;20.1234567890123\r\n2;1.0e+21\r\n"
                                                              "3;1.23456789012346e+20\r\n4;0.3\r\n5;7\r\n");
    // Imported with false, so only ids 1 to 5 are rewritten. The query below reads just those
    // rows.
    ASSERT_TRUE(ImportCsvFileIntoTable(QStringLiteral("reals"), old, false, result)) << result.Errors.toStdString();
    const std::vector<uint64_t> read = StoredBits(QStringLiteral("SELECT x FROM reals WHERE id <= 5 ORDER BY id"));
    // The nearest double of each old text, such as 1.23456789012346e+20, not the value that was
    // exported. The integer 7 still ends up a REAL 7.0, as the typeof check below shows.
    const double expected[] = {20.1234567890123, 1e21, 1.23456789012346e+20, 0.3, 7.0};
    ASSERT_EQ(read.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        uint64_t word = 0;
        // The expected literal is turned into bits the same way StoredBits does it, so both sides
        // compare as raw words.
        std::memcpy(&word, &expected[i], sizeof word);
        EXPECT_EQ(read[i], word) << i;
    }
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT DISTINCT typeof(x) FROM reals")), QStringList{QStringLiteral("real")});

    // The program's own tables through a folder, replaced: the reals come back whole.
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE reals; UPDATE dev_times SET temperature_c = 20.123456789012344 WHERE id = 31;"
                                    "UPDATE developers SET rotary_reduction = 0.30000000000000004 WHERE id = 11")));
    // Two program columns holding reals that need 17 significant digits. The reals table is
    // dropped first, so the folder export covers only the program's tables.
    const QString reals = QStringLiteral("SELECT temperature_c FROM dev_times UNION ALL SELECT rotary_reduction FROM developers");
    const std::vector<uint64_t> before = StoredBits(reals);
    const QString folder = dir.filePath(QStringLiteral("all"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder export reports 8, the number of program tables written. The import of that folder
    // must report the same 8.
    ASSERT_EQ(ExportDataTablesToFolder(folder), 8);
    // Both columns are overwritten before the import, so only a correct round trip restores the
    // snapshot.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE dev_times SET temperature_c = 20; UPDATE developers SET rotary_reduction = 1")));
    TableImportResult all;
    ASSERT_EQ(ImportFolderIntoTables(folder, true, all), 8) << all.Errors.toStdString();
    EXPECT_EQ(StoredBits(reals), before);
}

// The text of a real, as the editor shows it and the table export writes it.
TEST(RealValueText, ShortestTextThatReadsBack)
{
    // Unlike the database path, this function keeps the sign of -0.0. It writes 1e21 as "1e+21",
    // while the table export of the earlier test wrote "1.0e+21".
    EXPECT_EQ(RealValueText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(RealValueText(5.0), QStringLiteral("5.0"));
    EXPECT_EQ(RealValueText(-0.0), QStringLiteral("-0.0"));
    EXPECT_EQ(RealValueText(1e21), QStringLiteral("1e+21"));
    EXPECT_EQ(RealValueText(5e-324), QStringLiteral("5e-324"));
    // Infinity and NaN have no text that reads back, so the function returns a null QString.
    EXPECT_EQ(RealValueText(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(RealValueText(std::nan("")), QString());
}

// A text NULL goes out quoted and comes back as the same text, in a table and in a folder.
TEST_F(TableCsvValues, TextNullSurvivesExportAndImport)
{
    // 'NULL;x' holds the separator, so it also has to be quoted to survive. The settings rows pair
    // the text "NULL" with a real SQL NULL.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE developments SET memo_note = 'NULL', notes = 'NULL;x' WHERE id = 51;"
                                    "INSERT INTO settings VALUES ('text_null', 'NULL'), ('real_null', NULL)")));
    const QString path = dir.filePath(QStringLiteral("developments.csv"));
    ASSERT_GT(ExportTableToCsv(QStringLiteral("developments"), path), 0);
    // The text NULL must appear quoted at the end of a line. A bare NULL there would read back as
    // no value.
    EXPECT_TRUE(ReadBytes(path).contains(";\"NULL\"\r\n")) << ReadBytes(path).toStdString();
    TableImportResult result;
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("developments"), path, false, result)) << result.Errors.toStdString();
    // Both texts are back unchanged after a merge import.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT memo_note || '|' || notes FROM developments WHERE id = 51")),
              QStringList{QStringLiteral("NULL|NULL;x")});

    const QString folder = dir.filePath(QStringLiteral("all"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Eight tables written to the folder and all eight imported with replace. This is where the
    // settings rows go through.
    ASSERT_EQ(ExportDataTablesToFolder(folder), 8);
    TableImportResult all;
    EXPECT_EQ(ImportFolderIntoTables(folder, true, all), 8) << all.Errors.toStdString();
    // quote() separates the two outcomes: real_null stays no value (NULL), while text_null stays
    // the four-letter text ('NULL').
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT setting_key || '=' || quote(setting_value) FROM settings "
                                         "WHERE setting_key LIKE '%_null' ORDER BY 1")),
              (QStringList{QStringLiteral("real_null=NULL"), QStringLiteral("text_null='NULL'")}));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT memo_note FROM developments WHERE id = 51")), QStringList{QStringLiteral("NULL")});
}

// A stored value a file cannot carry: every export fails, leaves no file, never writes another
// value, and says which file, line, column and value.
TEST_F(TableCsvValues, ExportsFailOnValuesTheirFormatCannotCarry)
{
    // One damaging statement and the expected result of each exporter. An empty sentence means
    // that writer must succeed.
    struct Case {
        const char* what;
        const char* damage;
        bool table;                // ExportTableToCsv of dev_times or developers fails
        const char* perDeveloper;  // WriteDevTimesPerDeveloper's sentence; "" when it succeeds
        const char* developers;    // WriteDevelopersCsv's
        const char* coefficients;  // WriteCoefficientsCsv's
        const char* suites;        // WriteSuitesCsv's
    };
    // The common end of every writer's sentence. The case strings stop right after the line
    // number, and expectWriter appends this end.
    const char* const end = " du fichier) : ce format ne peut pas l'écrire telle quelle.";
    // Only the infinite cases break the table exports; that format can still carry 5000000000,
    // 'chaud' or 390.5. The resource writers refuse each of them. Numbers of an agitation that is
    // not scheduled are not written at all, so damage there fails nothing.
    const Case cases[] = {
        {"a duration beyond 32 bits", "UPDATE dev_times SET duration_sec = 5000000000 WHERE id = 31", false,
         "Rodinal.csv : Valeur « 5000000000 » dans la colonne « Temps » (ligne 2",
         "Revelateurs.csv : Valeur « 5000000000 » dans la colonne « Temps » (ligne 3", "", ""},
        {"an infinite temperature", "UPDATE dev_times SET temperature_c = 9e999 WHERE id = 32", true,
         "D-76 _maison_.csv : Valeur « Inf » dans la colonne « Température » (ligne 2",
         "Revelateurs.csv : Valeur « Inf » dans la colonne « Température » (ligne 2", "", ""},
        {"a temperature that is no number", "UPDATE dev_times SET temperature_c = 'chaud' WHERE id = 33", false,
         "Xtol;1+1.csv : Valeur « chaud » dans la colonne « Température » (ligne 2",
         "Revelateurs.csv : Valeur « chaud » dans la colonne « Température » (ligne 4", "", ""},
        {"a duration that is not whole", "UPDATE dev_times SET duration_sec = 390.5 WHERE id = 33", false,
         "Xtol;1+1.csv : Valeur « 390.5 » dans la colonne « Temps » (ligne 2",
         "Revelateurs.csv : Valeur « 390.5 » dans la colonne « Temps » (ligne 4", "", ""},
        {"an infinite coefficient", "UPDATE developers SET push_factor = -9e999 WHERE id = 12", true, "", "",
         "Coefficients.csv : Valeur « -Inf » dans la colonne « Push_par_stop » (ligne 2", ""},
        {"a flag that is not whole", "UPDATE developers SET auto_corr = 0.5 WHERE id = 13", false, "", "",
         "Coefficients.csv : Valeur « 0.5 » dans la colonne « Corrections_auto » (ligne 4", ""},
        {"a suite step beyond 32 bits", "UPDATE sequence_steps SET duration_sec = 5000000000", false, "", "", "",
         "Suites.csv : Valeur « 5000000000 » dans la colonne « Durée » (ligne 2"},
        {"a suite step of 30.5 s", "UPDATE sequence_steps SET duration_sec = 30.5 WHERE sequence_id = 41 AND position = 1",
         false, "", "", "", "Suites.csv : Valeur « 30.5 » dans la colonne « Durée » (ligne 2"},
        {"a scheduled agitation every 2.5 s",
         "UPDATE sequence_steps SET agit_every_sec = 2.5 WHERE sequence_id = 41 AND position = 2", false, "", "", "",
         "Suites.csv : Valeur « 2.5 » dans la colonne « Toutes » (ligne 3"},
        {"a mode that is not whole", "UPDATE sequence_steps SET agit_mode = 1.5 WHERE sequence_id = 42", false, "", "",
         "", "Suites.csv : Valeur « 1.5 » dans la colonne « Agitation » (ligne 4"},
        {"numbers of an agitation that is not scheduled are not written",
         "UPDATE sequence_steps SET agit_every_sec = 2.5 WHERE sequence_id = 42", false, "", "", "", ""},
        {"nothing wrong", "SELECT 1", false, "", "", "", ""},
    };
    // A writer fails exactly when a sentence is expected, signalled by a negative result. Its
    // problem text must then be that sentence plus the common end, and empty otherwise.
    const auto expectWriter = [end](int64_t result, const QString& problem, const char* expected) {
        const QString sentence = QString::fromUtf8(expected);
        EXPECT_EQ(result < 0, !sentence.isEmpty());
        EXPECT_EQ(problem, sentence.isEmpty() ? QString() : sentence + QString::fromUtf8(end));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every data table is emptied and refilled by FillDataTables, so each case's damage
        // applies to the same rows and never builds on the previous case.
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequence_steps; "
                                        "DELETE FROM sequences; DELETE FROM dev_times; DELETE FROM films; "
                                        "DELETE FROM developers; DELETE FROM settings")));
        ASSERT_TRUE(FillDataTables());
        // The times importers read line by line: a film name on two lines is a case of its own.
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE films SET name = replace(replace(name, char(13), ''), char(10), ' ')")));
        ASSERT_TRUE(Exec(QString::fromLatin1(c.damage)));
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        // The developers table is exported when the case expects the coefficients writer to fail,
        // and dev_times otherwise.
        const QString table = QString::fromLatin1(*c.coefficients != '\0' ? "developers" : "dev_times");
        QString problem;
        // The optional problem argument receives the reason for the failure. The export must fail
        // only in the cases marked table.
        EXPECT_EQ(ExportTableToCsv(table, out.filePath(QStringLiteral("t.csv")), &problem) < 0, c.table);
        if (c.table) {
            // For the table exports, the only refusal shown is an infinite value, reported by
            // column.
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Valeur infinie dans la colonne « "))) << problem.toStdString();
        }
        // The folder export of all data tables fails in exactly the same cases as the single-table
        // export.
        EXPECT_EQ(ExportDataTablesToFolder(out.path()) < 0, c.table);
        QString perDeveloper;
        // The sentences expected from this writer name per-developer files. The case tables hold
        // those names as written.
        expectWriter(WriteDevTimesPerDeveloper(out.path(), &perDeveloper), perDeveloper, c.perDeveloper);
        QString developers;
        expectWriter(WriteDevelopersCsv(out.filePath(QStringLiteral("Revelateurs.csv")), &developers), developers,
                     c.developers);
        QString coefficients;
        expectWriter(WriteCoefficientsCsv(out.filePath(QStringLiteral("Coefficients.csv")), &coefficients), coefficients,
                     c.coefficients);
        QString suites;
        expectWriter(WriteSuitesCsv(out.filePath(QStringLiteral("Suites.csv")), &suites), suites, c.suites);
        // The three files together: the first failure's sentence, and no file left.
        QTemporaryDir three;
        QString threeProblem;
        // The combined writer is expected to report the first failure in the order developers,
        // coefficients, suites. If all three succeed, first points to an empty sentence.
        const char* first = *c.developers != '\0' ? c.developers : *c.coefficients != '\0' ? c.coefficients : c.suites;
        expectWriter(WriteResourceCsvFiles(three.path(), &threeProblem), threeProblem, first);
        // After a failure the directory must hold no file at all, including files the combined
        // writer had already finished.
        if (*first != '\0') {
            EXPECT_EQ(QDir(three.path()).entryList(QDir::Files), QStringList());
        }
        // No transaction may stay open after any of the exports, whether it failed or not.
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
}

// The one value check, by column kind: what SQLite would store as a number the program can hold.
// The program reads its own integer columns whole, so a fraction is refused there whatever
// its size; a whole number written with a point or an exponent goes in.
TEST(ColumnValueCheck, NumbersByColumnKind)
{
    // Column "n" typed INTEGER is checked under table "other", which is not a program table. There
    // it accepts any number SQLite can store, but refuses whole values past the 64-bit range.
    AdminColumn integer;
    integer.Name = QStringLiteral("n");
    integer.Type = QStringLiteral("INTEGER");
    AdminColumn real = integer;
    real.Type = QStringLiteral("REAL");
    AdminColumn text = integer;
    text.Type = QStringLiteral("TEXT");
    // The same INTEGER column named duration_sec is checked under steps, where it is held to 32
    // bits and must be whole. The check goes by table and column name for program tables.
    AdminColumn seconds = integer;
    seconds.Name = QStringLiteral("duration_sec");
    // memo_last_date under developments must be whole but may span the full 64-bit range, as the
    // epoch64 column of the cases shows.
    AdminColumn epoch = integer;
    epoch.Name = QStringLiteral("memo_last_date");
    struct Case {
        const char* value;
        bool integer64;   // accepted in an INTEGER column of no program table
        bool integer32;   // accepted in steps.duration_sec
        bool epoch64;     // accepted in developments.memo_last_date
        bool realNumber;  // accepted in a REAL column
    };
    // Bare "NULL" and "" are accepted in every column as no value. A fraction such as "2.5" is
    // refused only by the two program integer columns. Texts that are not numbers, such as "0x10"
    // or "1 000", are refused by every number column.
    const Case cases[] = {
        {"5", true, true, true, true},
        {"+5", true, true, true, true},
        {" -5 ", true, true, true, true},
        {"5.", true, true, true, true},
        {"3.0", true, true, true, true},
        {"3e0", true, true, true, true},
        {"30e-1", true, true, true, true},
        {"-0.0", true, true, true, true},
        {"0.000e5", true, true, true, true},
        {"1E+05", true, true, true, true},
        {"100000e-5", true, true, true, true},
        {".5", true, false, false, true},
        {"-.5e-3", true, false, false, true},
        {"1,5", true, false, false, true},
        {"1,234", true, false, false, true},
        {"0.4", true, false, false, true},
        {"299.6", true, false, false, true},
        {"2.5", true, false, false, true},
        {"3.0000000000000001", true, false, false, true},   // its nearest double is 3
        {"2147483646.5", true, false, false, true},
        {"2147483647", true, true, true, true},
        {"-2147483648", true, true, true, true},
        {"2.147483647e9", true, true, true, true},
        {"21474836470e-1", true, true, true, true},
        {"2.147483648e9", true, false, true, true},
        {"2147483648", true, false, true, true},
        {"9223372036854775807", true, false, true, true},
        {"9223372036854775807.0", true, false, true, true},   // bound as that integer
        {"9223372036854775806.5", false, false, false, true},  // its nearest double is 2^63
        {"-9223372036854775808", true, false, true, true},
        {"9223372036854775808", false, false, false, true},
        {"9.3e18", false, false, false, true},
        {"1e18", true, false, true, true},
        {"1e308", false, false, false, true},
        {"1e309", false, false, false, false},
        {"1e-400", true, false, false, true},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         true, false, false, true},
        {"1e99999999999999999999", false, false, false, false},
        {"1e-99999999999999999999", true, false, false, true},
        {"inf", false, false, false, false},
        {"-Infinity", false, false, false, false},
        {"nan", false, false, false, false},
        {"0x10", false, false, false, false},
        {"1e", false, false, false, false},
        {"e5", false, false, false, false},
        {"1.2.3", false, false, false, false},
        {".", false, false, false, false},
        {"-", false, false, false, false},
        {"1 000", false, false, false, false},
        {"NULL", true, true, true, true},   // no value
        {"", true, true, true, true},
    };
    // Each value is checked against all five column kinds. TEXT must accept every one of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(ColumnValueAccepted(QStringLiteral("other"), value, integer), c.integer64);
        EXPECT_EQ(ColumnValueAccepted(QStringLiteral("steps"), value, seconds), c.integer32);
        EXPECT_EQ(ColumnValueAccepted(QStringLiteral("developments"), value, epoch), c.epoch64);
        EXPECT_EQ(ColumnValueAccepted(QStringLiteral("steps"), value, real), c.realNumber);
        EXPECT_TRUE(ColumnValueAccepted(QStringLiteral("steps"), value, text));
    }
    // Quoted, NULL is four letters: a text, which a number column of the program refuses. A
    // quoted number is checked as a bare one; any other quoted text is kept as written elsewhere.
    EXPECT_TRUE(ColumnValueAccepted(QStringLiteral("other"), QStringLiteral("NULL"), integer, nullptr, true));
    // The fifth argument true marks the value as quoted. Quoted "NULL" is kept as text in the
    // generic columns but refused by steps.duration_sec, as is the quoted empty string.
    EXPECT_TRUE(ColumnValueAccepted(QStringLiteral("other"), QStringLiteral("NULL"), text, nullptr, true));
    EXPECT_FALSE(ColumnValueAccepted(QStringLiteral("steps"), QStringLiteral("NULL"), seconds, nullptr, true));
    EXPECT_FALSE(ColumnValueAccepted(QStringLiteral("steps"), QStringLiteral(""), seconds, nullptr, true));
    // A bare "1,5" is accepted by a REAL column, but quoted it is refused in a program table. Its
    // comma is not read as a decimal point.
    EXPECT_FALSE(ColumnValueAccepted(QStringLiteral("steps"), QStringLiteral("1,5"), real, nullptr, true));
    // The spaces around a quoted number are allowed, as for a bare one, but a quoted fraction is
    // still refused in a whole-number column.
    EXPECT_TRUE(ColumnValueAccepted(QStringLiteral("steps"), QStringLiteral(" 12 "), seconds, nullptr, true));
    EXPECT_FALSE(ColumnValueAccepted(QStringLiteral("steps"), QStringLiteral("12.5"), seconds, nullptr, true));
    // Under "other", a quoted number is still checked as a number. An overflowing real or an
    // integer past the 64-bit range is refused.
    EXPECT_FALSE(ColumnValueAccepted(QStringLiteral("other"), QStringLiteral("1e400"), real, nullptr, true));
    EXPECT_FALSE(ColumnValueAccepted(QStringLiteral("other"), QStringLiteral("9223372036854775808"), integer, nullptr,
                                     true));
    // In a column that is not a program table, quoted text that is not a number, even "1,5" or
    // "12" after a no-break space, is accepted as written in both the INTEGER and the REAL column.
    for (const char* kept : {"", "abc", "1,5", "0x10", "inf", "1e", "\u00a012"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(ColumnValueAccepted(QStringLiteral("other"), QString::fromUtf8(kept), integer, nullptr, true));
        EXPECT_TRUE(ColumnValueAccepted(QStringLiteral("other"), QString::fromUtf8(kept), real, nullptr, true));
    }
}

// Every column the program's schema declares INTEGER is one the check reads whole.
TEST(ColumnValueCheck, EveryIntegerColumnOfTheProgramIsListed)
{
    // A temporary database with the Empty seed. The query below depends only on the tables its
    // schema declares.
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    ASSERT_TRUE(db.Ok());
    // Lists table.column for every declared type containing INT, which is the rule SQLite uses for
    // INTEGER affinity. sqlite_ internal tables are left out, and the ESCAPE clause makes the
    // underscore literal.
    const QStringList columns = QueryColumn(QStringLiteral(
        "SELECT m.name || '.' || c.name FROM sqlite_master m, pragma_table_info(m.name) c "
        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND upper(c.type) LIKE '%INT%' ORDER BY 1"));
    // Guards against an empty schema, which would let the loop pass without checking anything.
    EXPECT_GT(columns.size(), 50);
    for (const QString& column : columns) {
        // A column entry is split at its first '.' into the table name and the column name.
        const QString table = column.section(QLatin1Char('.'), 0, 0);
        const QString name = column.section(QLatin1Char('.'), 1);
        EXPECT_TRUE(storage::IsIntegerColumn(table, name)) << column.toStdString();
    }
    // A REAL program column must not be listed as an integer column.
    EXPECT_FALSE(storage::IsIntegerColumn(QStringLiteral("dev_times"), QStringLiteral("temperature_c")));
    // The lookup ignores the case of both the table name and the column name.
    EXPECT_TRUE(storage::IsIntegerColumn(QStringLiteral("Developments"), QStringLiteral("MEMO_LAST_DATE")));
}
