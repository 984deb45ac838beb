// Table files carry every value exactly or are not written: the bytes of the program's own
// tables, values no table file can carry, columns without affinity, and names and types read
// from the schema that must never run as SQL.
#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "admin/TableCsvRecords.h"
#include "csvimport/Csv.h"

#include "admin/TableCsv.h"
#include "admin/TableFolders.h"
#include "tests/admin/ExportBytesFixture.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "storage/Db.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

struct ExpectedFile {
    const char* Table;
    QByteArray Bytes;
};

const ExpectedFile kExpected[] = {
#include "tests/admin/ExportBytesExpected.inc"
};

class TableCsvExact : public ::testing::Test {
protected:
    // SetUp runs before each test body and stops it if the temporary database or folder could not
    // be made, so no test ever runs against a missing database or writes outside its own folder.
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
    }
    QString PathOf(const QString& name) const { return dir.filePath(name); }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
};

} // namespace

// The export reads the values itself now: every table of the program still gives the bytes it
// gave when SQLite turned each value into text.
TEST_F(TableCsvExact, ProgramsTablesGiveTheSameBytes)
{
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequence_steps; "
                                    "DELETE FROM sequences; DELETE FROM dev_times; DELETE FROM films; "
                                    "DELETE FROM developers")));
    ASSERT_TRUE(exportbytes::FillEveryTable()) << storage::LastDbErrorText().toStdString();
    // Every table that FillEveryTable fills needs one expected file, so the two counts must match
    // before any bytes are compared.
    ASSERT_EQ(std::size(kExpected), std::size(exportbytes::kTables));
    for (const ExpectedFile& expected : kExpected) {
        SCOPED_TRACE(expected.Table);
        const QString table = QString::fromLatin1(expected.Table);
        const QString path = PathOf(table + QStringLiteral(".csv"));
        // Greater than zero refuses both a failure (-1) and an empty export, so each table must
        // have at least one filled row.
        EXPECT_GT(ExportTableToCsv(table, path), 0);
        EXPECT_EQ(ReadBytes(path), expected.Bytes);
    }
}

// A value no table file can carry fails the export with table, column and row named, and no
// file stays (the one there before is left as it was); the rows around it are no reason.
TEST_F(TableCsvExact, ValuesAFileCannotCarryFailTheExport)
{
    // The two rows have ids 1 and 7, so the rowid in each problem text shows which row holds the
    // bad value.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aa_bl (id INTEGER PRIMARY KEY, b BLOB, r REAL, t TEXT);"
                                    "INSERT INTO aa_bl VALUES (1, 'a', 1.5, 'x'), (7, 'b', 2.5, 'y')")));
    struct Case {
        const char* what;
        const char* damage;
        const char* problem;
    };
    // Each case puts exactly one value of one row out of reach of a table file; the expected text
    // names its kind, column, table and rowid, and the shared ending is added at 623.
    const Case cases[] = {
        {"a blob", "UPDATE aa_bl SET b = x'41FF42' WHERE id = 7",
         "Valeur BLOB dans la colonne « b » de la table « aa_bl » (rowid 7)"},
        {"a blob holding a NUL", "UPDATE aa_bl SET b = x'410042' WHERE id = 1",
         "Valeur BLOB dans la colonne « b » de la table « aa_bl » (rowid 1)"},
        {"an empty blob", "UPDATE aa_bl SET b = x'' WHERE id = 7",
         "Valeur BLOB dans la colonne « b » de la table « aa_bl » (rowid 7)"},
        {"an infinity", "UPDATE aa_bl SET r = -9e999 WHERE id = 7",
         "Valeur infinie dans la colonne « r » de la table « aa_bl » (rowid 7)"},
        {"a text holding a NUL", "UPDATE aa_bl SET t = CAST(x'610062' AS TEXT) WHERE id = 1",
         "Valeur texte illisible (caractère nul ou UTF-8 invalide) dans la colonne « t » de la table « aa_bl » "
         "(rowid 1)"},
        {"a text that is not UTF-8", "UPDATE aa_bl SET t = CAST(x'41FF42' AS TEXT) WHERE id = 7",
         "Valeur texte illisible (caractère nul ou UTF-8 invalide) dans la colonne « t » de la table « aa_bl » "
         "(rowid 7)"},
        {"a surrogate written as UTF-8", "UPDATE aa_bl SET t = CAST(x'EDA080' AS TEXT) WHERE id = 7",
         "Valeur texte illisible (caractère nul ou UTF-8 invalide) dans la colonne « t » de la table « aa_bl » "
         "(rowid 7)"},
    };
    const QString end = QStringLiteral(" : elle ne peut pas être écrite en CSV.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three columns get plain values back before each damage, so a case never sees the bad
        // value left by the case before it.
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE aa_bl SET b = 'a', r = 1.5, t = 'x'")));
        ASSERT_TRUE(Exec(QString::fromUtf8(c.damage)));
        const QString path = PathOf(QStringLiteral("aa_bl.csv"));
        // A file is already at the chosen name; the failed export must leave its bytes exactly as
        // they were.
        ASSERT_TRUE(WriteBytes(path, "before"));
        QString problem;
        // The third argument receives the text that explains the failure, which is compared whole
        // just below.
        EXPECT_EQ(ExportTableToCsv(QStringLiteral("aa_bl"), path, &problem), -1);
        EXPECT_EQ(problem, QString::fromUtf8(c.problem) + end);
        EXPECT_EQ(ReadBytes(path), QByteArray("before"));
        // A listing with the earlier file alone shows that no temporary file is left beside it
        // either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("aa_bl.csv")});
        // "Exporter tout" stops there, says the same and keeps no file.
        QTemporaryDir folder;
        QString folderProblem;
        // The folder export fails on the same value with the same text, and writes no file, not
        // even one for a table it read before reaching the bad value.
        EXPECT_EQ(ExportDataTablesToFolder(folder.path(), &folderProblem), -1);
        EXPECT_EQ(folderProblem, problem);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
        // The file is removed so that the next case writes its own "before" into an otherwise
        // empty folder.
        ASSERT_TRUE(QFile::remove(path));
    }
    // The smallest integer and a text beyond the basic plane are plain values.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE aa_bl SET b = -9223372036854775808, r = 2.5, t = '😀' WHERE id = 7")));
    const QString path = PathOf(QStringLiteral("ok.csv"));
    // After the loop, the smallest 64-bit integer in the BLOB column goes out as its decimal
    // digits, and the text outside the basic plane goes out as its four UTF-8 bytes.
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("aa_bl"), path), 2);
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFid;b;r;t\r\n1;a;1.5;x\r\n7;-9223372036854775808;2.5;\xF0\x9F\x98\x80\r\n"));
}

// A row of a table without rowid is named by its place; a table with as many columns as SQLite
// reads at once is exported whole, alone and with "Exporter tout".
TEST_F(TableCsvExact, RowsWithoutRowidAndTablesAtTheColumnLimit)
{
    // A WITHOUT ROWID table keeps its rows in key order, so key 5 comes first and key 9 second;
    // the blob at key 9 is therefore named "2e ligne" rather than by a rowid.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aa_wr (k INTEGER PRIMARY KEY, b) WITHOUT ROWID;"
                                    "INSERT INTO aa_wr VALUES (9, x'00'), (5, 'a')")));
    QString problem;
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("aa_wr"), PathOf(QStringLiteral("wr.csv")), &problem), -1);
    EXPECT_EQ(problem, QStringLiteral("Valeur BLOB dans la colonne « b » de la table « aa_wr » (2e ligne de la "
                                      "table) : elle ne peut pas être écrite en CSV."));
    // Moving the blob to key 5 makes it the first row, which the message names as "1re ligne".
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE aa_wr SET b = CASE k WHEN 5 THEN x'00' ELSE 'a' END")));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("aa_wr"), PathOf(QStringLiteral("wr.csv")), &problem), -1);
    EXPECT_EQ(problem, QStringLiteral("Valeur BLOB dans la colonne « b » de la table « aa_wr » (1re ligne de la "
                                      "table) : elle ne peut pas être écrite en CSV."));
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE aa_wr")));

    // Passing -1 reads SQLite's current column limit without changing it, so the table below has
    // exactly as many columns as one row may hold.
    const int limit = sqlite3_limit(storage::DbHandle(), SQLITE_LIMIT_COLUMN, -1);
    QStringList columns;
    for (int i = 0; i < limit; ++i)
        columns << QStringLiteral("c") + QString::number(i);
    // Only the first and last columns get values; every column between them is NULL.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aa_wide (") + columns.join(QStringLiteral(", "))
                     + QStringLiteral("); INSERT INTO aa_wide (c0, ") + columns.back() + QStringLiteral(") VALUES (1, 2)")));
    const QString path = PathOf(QStringLiteral("wide.csv"));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("aa_wide"), path, &problem), 1);
    // The NULL columns become empty fields, so with a limit of N the row is "1", then N-1
    // separators, then "2"; for N = 4 that would be "1;;;2".
    EXPECT_TRUE(ReadBytes(path).endsWith(QByteArray("\r\n1") + QByteArray(limit - 1, ';') + "2\r\n"));
    QTemporaryDir folder;
    QStringList notes;
    // The third argument gathers notes about the folder export; the wide table must give none and
    // must still produce its file.
    EXPECT_GT(ExportDataTablesToFolder(folder.path(), &problem, &notes), 0);
    EXPECT_EQ(notes, QStringList());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("aa_wide.csv"))));
}

// Full-text and R-tree tables keep their index in tables of BLOBs: "Exporter tout" names the
// first of them and writes nothing.
TEST_F(TableCsvExact, IndexTablesOfVirtualTablesFailTheFolderExport)
{
    struct Case {
        const char* what;
        const char* create;
        const char* table;
    };
    // Each virtual table stores its index in a table of its own whose values are BLOBs; the case
    // names the table that the problem text must mention.
    const Case cases[] = {
        {"full text", "CREATE VIRTUAL TABLE ft USING fts5(body); INSERT INTO ft VALUES ('un texte')", "ft_data"},
        {"r-tree", "CREATE VIRTUAL TABLE rt USING rtree(id, x0, x1); INSERT INTO rt VALUES (1, 0, 10)", "rt_node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Exec(QString::fromLatin1(c.create))) << storage::LastDbErrorText().toStdString();
        QTemporaryDir folder;
        QString problem;
        EXPECT_EQ(ExportDataTablesToFolder(folder.path(), &problem), -1);
        EXPECT_TRUE(problem.startsWith(QStringLiteral("Valeur BLOB dans la colonne « ")));
        EXPECT_TRUE(problem.contains(QStringLiteral(" de la table « ") + QString::fromLatin1(c.table) + QStringLiteral(" »")))
            << problem.toStdString();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
        // The part of the name before the underscore is the virtual table ("ft" or "rt"), and
        // dropping it also drops its index tables, so the next case starts without them.
        ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE ") + QString::fromLatin1(c.table).section(QLatin1Char('_'), 0, 0)));
    }
}

// In a column without affinity the integer 12 and the text "12" differ: the text goes out
// quoted, a bare number comes back as a number; a table replaced from its own export keeps
// every value, its type and the rows that refer to it.
TEST_F(TableCsvExact, ColumnsWithoutAffinityComeBackAsTheyWere)
{
    // Columns k and v have no declared type, aa_any uses ANY in a STRICT table, and aa_blob
    // declares BLOB, so each value keeps the type it was inserted with; aa_tkc refers to aa_tk's
    // keys with a cascading delete.
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TABLE aa_tk (k PRIMARY KEY, v);"
        "CREATE TABLE aa_tkc (id INTEGER PRIMARY KEY, pk REFERENCES aa_tk(k) ON DELETE CASCADE);"
        "INSERT INTO aa_tk VALUES (1, 'x'), (2, '12'), ('3', 3), (4.5, '4.5'), ('a;b', 2.0), ('-0', '1e5'), "
        "(7, 'NULL'), (8, NULL), (9, 1e21), (10, ' 12'), (11, '+1'), (12, '0x10'), (13, ''), ('', 13);"
        "INSERT INTO aa_tkc VALUES (1, 1), (2, 2), (3, '3'), (4, 4.5);"
        "CREATE TABLE aa_any (id INTEGER PRIMARY KEY, a ANY, b ANY NOT NULL DEFAULT 0) STRICT;"
        "INSERT INTO aa_any VALUES (1, 1, 2), (2, '1', '2'), (3, 2.5, 'x'), (4, '2.5', -7), (5, 'mot', '');"
        "CREATE TABLE aa_blob (id INTEGER PRIMARY KEY, b BLOB);"
        "INSERT INTO aa_blob VALUES (1, 1), (2, '1'), (3, 1.5), (4, '1,5')")));
    const QStringList tk = TableRows(QStringLiteral("aa_tk"));
    const QStringList tkc = TableRows(QStringLiteral("aa_tkc"));
    const QStringList any = TableRows(QStringLiteral("aa_any"));
    const QStringList blob = TableRows(QStringLiteral("aa_blob"));
    const QString path = PathOf(QStringLiteral("aa_tk.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("aa_tk"), path), 14);
    // Texts that would be read back as something else go out quoted ("12", "+1", "1e5", "-0",
    // "NULL", "a;b"), while " 12", "0x10" and "x" go out bare; an empty text is written as "" (row
    // 13) and a NULL as an empty field (row 8), and reals keep a decimal point (2.0, 1.0e+21).
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFk;v\r\n1;x\r\n2;\"12\"\r\n\"3\";3\r\n4.5;\"4.5\"\r\n\"a;b\";2.0\r\n"
                                          "\"-0\";\"1e5\"\r\n7;\"NULL\"\r\n8;\r\n9;1.0e+21\r\n10; 12\r\n11;\"+1\"\r\n"
                                          "12;0x10\r\n13;\"\"\r\n\"\";13\r\n"));
    // Both modes must give back every row and type. In replace mode the report counts no deleted
    // row, and the aa_tkc rows, which a cascade would remove, must stay.
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "merge");
        TableImportResult result;
        EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("aa_tk"), path, replace, result)) << result.Errors.toStdString();
        EXPECT_EQ(TableImportReport(result),
                  replace ? QStringLiteral("14 ligne(s) importée(s).\nLignes supprimées : 0.")
                          : QStringLiteral("14 ligne(s) importée(s)."));
        EXPECT_EQ(TableRows(QStringLiteral("aa_tk")), tk);
        EXPECT_EQ(TableRows(QStringLiteral("aa_tkc")), tkc);
    }
    // Written again into empty tables: every row is inserted from the file alone.
    for (const char* table : {"aa_tk", "aa_any", "aa_blob"}) {
        SCOPED_TRACE(table);
        const QString name = QString::fromLatin1(table);
        const QStringList rows = TableRows(name);
        const QString file = PathOf(name + QStringLiteral("_again.csv"));
        ASSERT_GT(ExportTableToCsv(name, file), 0);
        // Deleting from aa_tk also cascades to aa_tkc, so aa_tkc is emptied in every round; its
        // rows are put back at 746, after the loop.
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM aa_tkc; DELETE FROM ") + name));
        TableImportResult result;
        // Merge mode into an empty table inserts every row from the file alone, so the file must
        // carry each value's type by itself.
        EXPECT_TRUE(ImportCsvFileIntoTable(name, file, false, result)) << result.Errors.toStdString();
        EXPECT_EQ(TableRows(name), rows);
    }
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO aa_tkc VALUES (1, 1), (2, 2), (3, '3'), (4, 4.5)")));
    // A whole folder, the program's tables with it.
    ASSERT_TRUE(FillDataTables());
    std::vector<std::pair<QString, QStringList>> before;
    std::vector<std::pair<int64_t, QString>> tables;
    // Each pair's second member is the table name, which is the part the snapshot and the checks
    // use.
    ListDataTables(tables);
    for (const auto& table : tables)
        before.emplace_back(table.second, TableRows(table.second));
    QTemporaryDir folder;
    ASSERT_EQ(ExportDataTablesToFolder(folder.path()), static_cast<int64_t>(tables.size()));
    TableImportResult all;
    // Replace mode across the whole folder must return one success per table and leave every table
    // exactly as its snapshot.
    EXPECT_EQ(ImportFolderIntoTables(folder.path(), true, all), static_cast<int64_t>(tables.size())) << all.Errors.toStdString();
    for (const auto& [table, rows] : before)
        EXPECT_EQ(TableRows(table), rows) << table.toStdString();
    EXPECT_EQ(TableRows(QStringLiteral("aa_any")), any);
    EXPECT_EQ(TableRows(QStringLiteral("aa_blob")), blob);
}

// Types, names and collations read from the schema never run as SQL: a declared type holding
// statements is a name like any other.
TEST_F(TableCsvExact, SchemaTextIsNeverRun)
{
    // The table victim keeps one row as long as no text taken from the schema runs as SQL. The
    // type of odd's key is a string of statements, and odd2's key is named k"q, has the same kind
    // of type, and uses NOCASE in a WITHOUT ROWID table.
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TABLE victim (x); INSERT INTO victim VALUES (1);"
        "CREATE TABLE odd (k \"INT) ; DROP TABLE victim ; --\" PRIMARY KEY, v TEXT);"
        "CREATE TABLE odd2 (\"k\"\"q\" \"TEXT) ; DROP TABLE victim ; --\" COLLATE NOCASE PRIMARY KEY, v) WITHOUT ROWID;"
        "INSERT INTO odd VALUES (1, 'old'), (5, 'gone'); INSERT INTO odd2 VALUES ('A', 1), ('z', 2)")));
    const auto victimStands = [] { return QueryInt(QStringLiteral("SELECT COUNT(*) FROM victim")) == 1; };
    struct Case {
        const char* table;
        QByteArray bytes;
        bool replace;
        bool imported;
        const char* rows;
    };
    // Replace leaves exactly the rows of the file; merge updates key 1, adds key 3 and keeps key
    // 2. For odd2, 'a' matches the stored 'A' under NOCASE and keeps that spelling, and 'c' and
    // 'C' are one key given twice, so that file is refused whole.
    const Case cases[] = {
        {"odd", "k;v\r\n1;a\r\n2;b\r\n", true, true, "1|'a' / 2|'b'"},
        {"odd", "k;v\r\n3;c\r\n1;d\r\n", false, true, "1|'d' / 2|'b' / 3|'c'"},
        // The key compared without regard to case keeps its stored spelling.
        {"odd2", "\"k\"\"q\";v\r\na;1\r\nB;2\r\n", true, true, "'A'|1 / 'B'|2"},
        {"odd2", "\"k\"\"q\";v\r\nc;1\r\nC;2\r\n", false, false, "'A'|1 / 'B'|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.bytes.toStdString());
        const QString path = PathOf(QStringLiteral("odd.csv"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        TableImportResult result;
        EXPECT_EQ(ImportCsvFileIntoTable(QString::fromLatin1(c.table), path, c.replace, result), c.imported)
            << result.Errors.toStdString();
        EXPECT_TRUE(victimStands());
        // odd2's key column is written as an SQL identifier, with its inner quote doubled.
        const QString first = c.table == std::string("odd") ? QStringLiteral("k") : QStringLiteral("\"k\"\"q\"");
        EXPECT_EQ(QueryColumn(QStringLiteral("SELECT quote(") + first + QStringLiteral(") || '|' || quote(v) FROM ")
                              + QString::fromLatin1(c.table) + QStringLiteral(" ORDER BY 1"))
                      .join(QStringLiteral(" / "))
                      .toStdString(),
                  std::string(c.rows));
        if (!c.imported) {
            EXPECT_EQ(result.Errors.toStdString(), std::string("ligne 3 : la clé « C » figure déjà à la ligne 2 (une clé ne peut "
                                                    "figurer qu'une fois dans le fichier).\n"));
        }
    }
    // An import, committed or refused, leaves no temporary table, view or trigger behind.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")), 0);
}

// What ON DELETE actions did, each row counted once: a row whose link was emptied or set to its
// default and that a cascade then deleted is a deleted row.
TEST_F(TableCsvExact, ReplaceReportCountsEachRowOnce)
{
    // Three parents and children that use each ON DELETE action; bare is a WITHOUT ROWID child, so
    // its rows have no rowid by which to be counted.
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TABLE par (id INTEGER PRIMARY KEY);"
        "CREATE TABLE kid (id INTEGER PRIMARY KEY, a REFERENCES par(id) ON DELETE SET NULL, "
        "b REFERENCES par(id) ON DELETE CASCADE, c INTEGER DEFAULT 1 REFERENCES par(id) ON DELETE SET DEFAULT);"
        "CREATE TABLE bare (k INTEGER PRIMARY KEY, a REFERENCES par(id) ON DELETE SET NULL, "
        "b REFERENCES par(id) ON DELETE CASCADE) WITHOUT ROWID;"
        "INSERT INTO par VALUES (1), (2), (3);"
        "INSERT INTO kid VALUES (10, 2, 2, 2), (11, 3, NULL, 3), (12, 1, 1, 1), (13, 2, NULL, 1);"
        "INSERT INTO bare VALUES (20, 2, NULL)")));
    const QString path = PathOf(QStringLiteral("par.csv"));
    ASSERT_TRUE(WriteBytes(path, "id\r\n1\r\n"));
    TableImportResult result;
    // Keeping only parent 1 in replace mode deletes parents 2 and 3.
    ASSERT_TRUE(ImportCsvFileIntoTable(QStringLiteral("par"), path, true, result)) << result.Errors.toStdString();
    // Deleting 2 and 3: kid 10 is removed by its cascade and counted only as deleted, not also for
    // its emptied links; kid 11 loses a to NULL and c to its default 1; kid 13 loses a; bare 20
    // loses a. Kid 12 refers only to parent 1 and is untouched.
    EXPECT_EQ(TableImportReport(result).toStdString(),
              std::string("1 ligne(s) importée(s).\nLignes supprimées : 2. Par suite : kid 1 supprimée(s), "
                             "bare 1 lien(s) vidé(s), kid 2 lien(s) vidé(s), kid 1 lien(s) remis à leur valeur par défaut."));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT id || ':' || quote(a) || ':' || quote(b) || ':' || quote(c) FROM kid "
                                         "ORDER BY id")),
              (QStringList{"11:NULL:NULL:1", "12:1:1:1", "13:NULL:NULL:1"}));
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")), 0);
}

// The import cuts records from the file's bytes: on any text it gives the records, fields and
// quote marks of the CSV text layer.
TEST(TableCsvRecords, BytesCutAsTheTextLayerCuts)
{
    // The alphabet holds every candidate separator, the quote, CR, LF, a space and two characters
    // that take more than one UTF-8 byte.
    const QString alphabet = QStringLiteral("a;,\t\"\r\n é\u00a0");
    // A fixed seed makes every round the same on each run, so a failing text can be reproduced.
    QRandomGenerator random(20251217);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = static_cast<int>(random.bounded(40));
        for (int i = 0; i < length; ++i)
            text.append(alphabet.at(static_cast<qsizetype>(random.bounded(alphabet.size()))));
        const QByteArray bytes = text.toUtf8();
        // A zero byte goes to the byte reader unchanged, while the text reader is given an empty
        // Separator for the same case.
        for (const char separator : {';', ',', '\t', '\0'}) {
            SCOPED_TRACE(bytes.toStdString() + " / " + std::to_string(static_cast<int>(separator)));
            csvimport::CsvCursor cursor;
            cursor.Text = text;
            cursor.Pos = 1;
            cursor.Separator = separator == '\0' ? QString() : QString(QLatin1Char(separator));
            ByteCursor byteCursor;
            byteCursor.Data = bytes.constData();
            byteCursor.Size = static_cast<size_t>(bytes.size());
            byteCursor.Separator = separator;
            csvimport::CsvFields fields;
            csvimport::CsvQuotedFlags quoted;
            ByteRecord record;
            while (true) {
                const bool more = csvimport::ReadCsvRecord(cursor, fields, &quoted);
                // Both readers advance one record per pass, and they must agree on whether there
                // was a record left to read.
                ASSERT_EQ(ReadByteRecord(byteCursor, record), more);
                if (!more)
                    break;
                ASSERT_EQ(static_cast<qsizetype>(record.Count()), fields.size());
                for (qsizetype f = 0; f < fields.size(); ++f) {
                    EXPECT_EQ(record.FieldText(static_cast<size_t>(f)), fields.at(f));
                    EXPECT_EQ(record.Quoted[static_cast<size_t>(f)] != 0, quoted.at(f));
                }
                // A byte record counts as blank only where the text fields are blank and the first
                // field was not quoted, so a line holding only "" is never skipped.
                EXPECT_EQ(IsBlankByteRecord(record), IsBlankRecord(fields) && !quoted.at(0));
            }
        }
    }
}

// The bytes the import reads are the text layer's decoding of the file, whatever its encoding.
TEST(TableCsvRecords, FileBytesDecodedAsTheTextLayerDecodes)
{
    const QByteArray pieces[] = {"a",      ";",        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF",
                                 "\xE9",   "\xED\xA0\x80", "\xC0\xAF", "\xEF\xBB\xBF", "\xFF\xFE", "\x00",
                                 "\xF4\x90\x80\x80", "\xE0\x80\x80", "\n"};
    QRandomGenerator random(1712);
    // Each round joins up to seven random pieces; the hex of the bytes is printed on a mismatch,
    // so the failing input can be seen.
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        const int count = static_cast<int>(random.bounded(8));
        for (int i = 0; i < count; ++i) {
            const QByteArray& piece = pieces[random.bounded(static_cast<int>(std::size(pieces)))];
            // A literal "\x00" builds an empty QByteArray, because construction from a char
            // pointer stops at the first zero byte, so it is replaced here by one real zero byte.
            bytes.append(piece.isEmpty() ? QByteArray(1, '\0') : piece);
        }
        // The bytes the import reads must equal the text layer's decoding of the same bytes,
        // encoded again as UTF-8.
        EXPECT_EQ(TableFileUtf8(bytes), csvimport::DecodeTextBytes(bytes).toUtf8()) << bytes.toHex().toStdString();
    }
}
