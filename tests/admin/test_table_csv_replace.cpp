// Replace mode keeps the rows that stay (and what refers to them), another program's lock is
// reported as such, and long lists in a report are cut.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>

#include "admin/TableCsv.h"
#include "admin/TableFolders.h"
#include "storage/Db.h"
#include "storage/Paths.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

using TableCsvReplace = DataTablesTest;

// Returns one "id:dev_time_id:sequence_id" string per development, ordered by id; quote() writes a
// missing link as NULL, so a link that was cut or cascaded shows up in the comparison.
QStringList Links()
{
    return QueryColumn(QStringLiteral("SELECT id || ':' || quote(dev_time_id) || ':' || quote(sequence_id) FROM developments "
                                      "ORDER BY id"));
}

} // namespace

TEST_F(TableCsvReplace, ReplaceByItsOwnExportKeepsEveryLink)
{
    // The fixture starts with development 51 linked to time 31 and sequence 41, and development 52
    // linked to time 32 with no sequence.
    const QStringList links = Links();
    ASSERT_EQ(links, (QStringList{"51:31:41", "52:32:NULL"}));
    // Each table that developments or steps depend on is exported and then read back in replace
    // mode; rows, links, steps and the three dev_times must all come out equal, so rows present in
    // the file must not be deleted and inserted again.
    for (const char* name : {"dev_times", "sequences", "films", "developers"}) {
        const QString table = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        const QStringList rows = TableRows(table);
        // Captured inside the loop because sequence_steps hang on sequences, one of the tables
        // replaced here.
        const QStringList steps = TableRows(QStringLiteral("sequence_steps"));
        const QString path = dir.filePath(table + QStringLiteral(".csv"));
        // ExportTableToCsv returns the number of rows written, so a result of zero or less would
        // mean the round trip tested nothing.
        ASSERT_GT(ExportTableToCsv(table, path), 0);
        TableImportResult result;
        // The third argument true selects replace; on failure the errors text is printed.
        EXPECT_TRUE(ImportCsvFileIntoTable(table, path, true, result)) << result.Errors.toStdString();
        EXPECT_EQ(TableRows(table), rows);
        EXPECT_EQ(Links(), links);
        EXPECT_EQ(TableRows(QStringLiteral("sequence_steps")), steps);
        // dev_times keeps its three rows in every round, including the rounds that replace films
        // and developers, which dev_times refers to.
        EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 3);
    }
    // The same through a folder of every table.
    const QString folder = dir.filePath(QStringLiteral("all"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // One file per data table is expected (8), and ImportFolderIntoTables returns how many tables
    // it imported, so 8 means every file went through in replace mode.
    ASSERT_EQ(ExportDataTablesToFolder(folder), 8);
    TableImportResult all;
    EXPECT_EQ(ImportFolderIntoTables(folder, true, all), 8) << all.Errors.toStdString();
    EXPECT_EQ(Links(), links);
}

// What a replace leaves, case by case: the file's rows, and only the links of the rows that go
// are cut or cascaded.
TEST_F(TableCsvReplace, OnlyTheRowsTheFileLacksGo)
{
    // One replace scenario: the table and file bytes, whether the import should commit, and the
    // table's keys, the links and the dev_times count expected afterwards.
    struct Case {
        const char* what;
        const char* table;
        QByteArray bytes;
        bool committed;
        QStringList keys;    // the table's keys afterwards
        QStringList links;   // Links() afterwards
        int64_t devTimes;
    };
    // Links left untouched, the same as at the start.
    const QStringList kept{"51:31:41", "52:32:NULL"};
    // Traces: dropping 32 sets development 52's time to NULL and leaves 2 times. Key 90 is kept as
    // given and the empty key then gets 91. A header-only file clears both time links while 51
    // keeps sequence 41. Films without an id column are all deleted, which removes every dev_time,
    // and Delta gets id 24. Settings touch nothing else. The "x" duration refuses the line and
    // undoes everything.
    const Case cases[] = {
        {"a time missing from the file goes, its scenario loses its link", "dev_times",
         "id;film_id;developer_id;dilution;iso;temperature_c;duration_sec\r\n31;21;11;1+50;400;20;600\r\n"
         "33;23;13;;;24.25;390\r\n",
         true, {"31", "33"}, {"51:31:41", "52:NULL:NULL"}, 2},
        {"a new key is added, an empty key gets a new id", "dev_times",
         "id;film_id;developer_id;dilution;iso;temperature_c;duration_sec\r\n31;21;11;1+50;400;20;660\r\n"
         "32;22;12;stock;1600;20.5;1215\r\n33;23;13;;;24.25;390\r\n90;21;12;;;20;100\r\n;22;11;;;20;200\r\n",
         true, {"31", "32", "33", "90", "91"}, kept, 5},
        {"a header-only file still empties the table", "dev_times",
         "id;film_id;developer_id;dilution;iso;temperature_c;duration_sec\r\n", true, {}, {"51:NULL:41", "52:NULL:NULL"},
         0},
        {"a file without the key column empties it first", "films", "name\r\nDelta\r\n", true, {"24"}, {"51:NULL:41", "52:NULL:NULL"},
         0},
        {"a text key: settings", "settings", "setting_key;setting_value\r\nui_scale;2\r\n", true, {"ui_scale"}, kept, 3},
        {"a refused line undoes the deletions too", "dev_times",
         "id;film_id;developer_id;dilution;iso;temperature_c;duration_sec\r\n31;21;11;1+50;400;20;x\r\n", false,
         {"31", "32", "33"}, kept, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Children are deleted before their parents, and the sqlite_sequence rows of dev_times and
        // films are cleared so that ids given to empty keys after FillDataTables (91, 24) do not
        // depend on earlier cases.
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequence_steps; "
                                        "DELETE FROM sequences; DELETE FROM dev_times; DELETE FROM films; "
                                        "DELETE FROM developers; DELETE FROM settings;"
                                        "DELETE FROM sqlite_sequence WHERE name IN ('dev_times', 'films')")));
        ASSERT_TRUE(FillDataTables());
        const QString table = QString::fromLatin1(c.table);
        TableImportResult result;
        // The return value must match committed: true for the five accepted files, false for the
        // refused line.
        EXPECT_EQ(ImportCsvFileIntoTable(table, WriteFile(QStringLiteral("r.csv"), c.bytes), true, result), c.committed)
            << result.Errors.toStdString();
        // settings is keyed by setting_key; every other table here by id.
        const QString key = table == u"settings" ? QStringLiteral("setting_key") : QStringLiteral("id");
        EXPECT_EQ(QueryColumn(QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY 1")),
                  c.keys);
        EXPECT_EQ(Links(), c.links);
        EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")), c.devTimes);
        // Whether the import committed or rolled back, no transaction may be left open for the
        // next case.
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
}

// Another program holding the database: every import says so, with the database's text, and
// keeps nothing; the table is not taken for an unknown one.
TEST_F(TableCsvReplace, AnotherProgramsLockIsReportedAsSuch)
{
    const QString path = dir.filePath(QStringLiteral("dev_times.csv"));
    ASSERT_GT(ExportTableToCsv(QStringLiteral("dev_times"), path), 0);
    const QStringList rows = TableRows(QStringLiteral("dev_times"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(path, storage::JoinPath(folder, QStringLiteral("dev_times.csv"))));
    // The expected error is the program's busy sentence followed by the database's own "database
    // is locked" text and a newline.
    const QString busy = storage::BusyDatabaseSentence() + QStringLiteral(" database is locked\n");
    {
        // A short per-statement wait makes each locked attempt fail quickly; it is set back to
        // 5000 once this lock is dropped.
        storage::SetStatementBusyWaitMs(50);
        // Held so that the database cannot even be read.
        testsupport::OtherProgramLock lock(db.Path(), "BEGIN EXCLUSIVE; DELETE FROM settings WHERE 0");
        ASSERT_TRUE(lock.Locked());
        // Both modes are tried, each as a single file and as a folder; the folder call returns -1
        // when it cannot import.
        for (bool replace : {false, true}) {
            SCOPED_TRACE(replace ? "replace" : "merge");
            // Bounds the wait of this one action to 100, so each call gives up on the lock instead
            // of hanging.
            storage::BusyWaitScope wait(100);
            TableImportResult result;
            EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("dev_times"), path, replace, result));
            EXPECT_EQ(result.Errors, busy);
            TableImportResult all;
            EXPECT_EQ(ImportFolderIntoTables(folder, replace, all), -1);
            EXPECT_EQ(all.Errors, busy);
            // A busy failure must not leave a transaction behind.
            EXPECT_FALSE(storage::TransactionIsOpen());
        }
        storage::SetStatementBusyWaitMs(5000);
    }
    {
        // A lock that lets the file be read but not written: the import does not begin, with the
        // same sentence, and no line of the file is said to be refused.
        const QString changes = WriteFile(QStringLiteral("changes.csv"), "id;duration_sec\r\n31;661\r\n32;662\r\n");
        // This holder keeps the database readable but not writable.
        admintest::WriteLockHolder lock(db.Path());
        ASSERT_TRUE(lock.Locked());
        storage::BusyWaitScope wait(100);
        TableImportResult result;
        EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("dev_times"), changes, false, result));
        EXPECT_EQ(result.Errors, busy);
        // A lock is not counted as a refused line, so Refused stays 0 and the report begins with
        // zero imported lines followed by the busy sentence.
        EXPECT_EQ(result.Refused, 0);
        EXPECT_EQ(TableImportReport(result), QStringLiteral("0 ligne(s) importée(s).\n") + busy);
        TableImportResult all;
        EXPECT_EQ(ImportFolderIntoTables(folder, false, all), -1);
        EXPECT_EQ(all.Errors, busy);
        EXPECT_EQ(all.Refused, 0);
    }
    // After both locks are gone the table holds exactly the rows it had before the first attempt.
    EXPECT_EQ(TableRows(QStringLiteral("dev_times")), rows);
}

TEST_F(TableCsvReplace, LongListsInTheReportAreCut)
{
    // The header names id, name and x0 to x99999, 100002 columns in all, of which films only has
    // id and name.
    QByteArray header = "id;name";
    for (int i = 0; i < 100000; ++i)
        header += ";x" + QByteArray::number(i);
    QByteArray bad = header + "\r\n";
    for (int i = 0; i < 30; ++i)
        bad += "1;a\r\n";
    TableImportResult result;
    // Merge mode; the import fails because the lines do not match the header's width.
    EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("films"), WriteFile(QStringLiteral("wide.csv"), bad), false, result));
    const QString report = TableImportReport(result);
    // The report lists only the first 20 unknown columns, x0 to x19, then counts the rest: 100000
    // - 20 = 99980.
    QString listed;
    for (int i = 0; i < 20; ++i)
        listed += (i > 0 ? QStringLiteral(", x") : QStringLiteral("x")) + QString::number(i);
    EXPECT_TRUE(report.endsWith(QStringLiteral("\nColonnes ignorées (absentes de la table) : ") + listed
                                + QStringLiteral(" … et 99980 autre(s).")))
        << report.right(300).toStdString();
    EXPECT_EQ(result.Errors.count(QLatin1Char('\n')), 10);
    EXPECT_TRUE(report.contains(QStringLiteral("ligne 11 : 2 colonne(s) au lieu de 100002.\n… et 20 autre(s).\n")))
        << report.left(1200).toStdString();
    // Despite 100000 column names and 30 errors, the whole report stays under 3000 characters.
    EXPECT_LT(report.size(), 3000);
}

// A merge leaves a row that already holds the file's values as it is, and writes every value
// that differs, even by letter case in a column compared without regard to case.
TEST_F(TableCsvReplace, MergeWritesEveryDifference)
{
    // One merge scenario: the table and file bytes, a query over the result, and the text that
    // query's first value must read.
    struct Case {
        const char* what;
        const char* table;
        QByteArray bytes;
        const char* query;
        const char* expected;
    };
    // Each file differs from the stored row in one way only: case, a trailing space, number
    // spelling, a number in a text column, or NULL against a value. The "0660" and "20.00" case
    // expects the stored 660 and 20.0, while "0400" in the text iso column is kept as written.
    const Case cases[] = {
        {"letter case in a NOCASE column", "films", "id;name\r\n21;hp5 PLUS\r\n", "SELECT name FROM films WHERE id = 21",
         "hp5 PLUS"},
        {"a trailing space", "films", "id;name\r\n21;HP5 Plus \r\n", "SELECT quote(name) FROM films WHERE id = 21",
         "'HP5 Plus '"},
        {"the same number written otherwise", "dev_times", "id;temperature_c;duration_sec\r\n31;20.00;0660\r\n",
         "SELECT quote(temperature_c) || '|' || quote(duration_sec) FROM dev_times WHERE id = 31", "20.0|660"},
        {"a number in a text column", "dev_times", "id;iso\r\n31;0400\r\n", "SELECT quote(iso) FROM dev_times WHERE id = 31",
         "'0400'"},
        {"NULL over a value", "developments", "id;sequence_id\r\n51;\r\n",
         "SELECT quote(sequence_id) FROM developments WHERE id = 51", "NULL"},
        {"a value over NULL", "developments", "id;sequence_id\r\n52;42\r\n",
         "SELECT quote(sequence_id) FROM developments WHERE id = 52", "42"},
        {"one changed row among unchanged ones", "dev_times",
         "id;duration_sec\r\n31;660\r\n32;1216\r\n33;390\r\n", "SELECT group_concat(duration_sec, ',') FROM dev_times",
         "660,1216,390"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableImportResult result;
        EXPECT_TRUE(ImportCsvFileIntoTable(QString::fromLatin1(c.table), WriteFile(QStringLiteral("m.csv"), c.bytes), false,
                                           result))
            << result.Errors.toStdString();
        // Imported counts every data line of the file (newlines minus the header), so the
        // three-line case reports 3 even though only 32 changes.
        EXPECT_EQ(result.Imported, QByteArray(c.bytes).count('\n') - 1);
        // Only the first value of the query is compared; a query that returns nothing yields an
        // empty string.
        EXPECT_EQ(QueryColumn(QString::fromLatin1(c.query)).value(0), QString::fromUtf8(c.expected));
    }
}

// The report of a replace says how many rows of the table went, and what ON DELETE actions
// deleted or emptied in other tables; a merge, or a replace that is rolled back, says nothing of
// the kind.
TEST_F(TableCsvReplace, ReplaceReportSaysWhatWent)
{
    // One report scenario: the table, the file bytes, replace or merge, and the exact report text
    // expected.
    struct Case {
        const char* what;
        const char* table;
        QByteArray bytes;
        bool replace;
        const char* report;
    };
    const Case cases[] = {
        {"suites by a header-only file", "sequences", "id;name;sort_order;user_modified\r\n", true,
         "0 ligne(s) importée(s).\nLignes supprimées : 2. Par suite : sequence_steps 3 supprimée(s), developments 1 "
         "lien(s) vidé(s)."},
        {"films by a file without the key column", "films", "name\r\nDelta\r\n", true,
         "1 ligne(s) importée(s).\nLignes supprimées : 3. Par suite : dev_times 3 supprimée(s), developments 2 lien(s) "
         "vidé(s)."},
        {"nothing refers to the rows", "settings", "setting_key;setting_value\r\nui_scale;2\r\n", true,
         "1 ligne(s) importée(s).\nLignes supprimées : 2."},
        {"every row kept", "films", "id;name\r\n21;HP5\r\n22;Tri-X\r\n23;Foma\r\n", true,
         "3 ligne(s) importée(s).\nLignes supprimées : 0."},
        {"a merge deletes nothing", "films", "name\r\nDelta\r\n", false, "1 ligne(s) importée(s)."},
        {"a replace rolled back", "films", "id;name\r\n21;HP5\r\n22\r\n", true,
         "IMPORT ANNULÉ : 1 ligne(s) refusée(s), aucune donnée n'a été modifiée.\n\nligne 3 : 1 colonne(s) au lieu de 2.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same filled tables, children deleted before parents.
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequence_steps; "
                                        "DELETE FROM sequences; DELETE FROM dev_times; DELETE FROM films; "
                                        "DELETE FROM developers; DELETE FROM settings;")));
        ASSERT_TRUE(FillDataTables());
        TableImportResult result;
        // The return value is not checked here; only the report text is.
        ImportCsvFileIntoTable(QString::fromLatin1(c.table), WriteFile(QStringLiteral("r.csv"), c.bytes), c.replace, result);
        EXPECT_EQ(TableImportReport(result), QString::fromUtf8(c.report));
    }

    // A folder names the rows deleted per table; the triggers that counted them are gone.
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequence_steps; "
                                    "DELETE FROM sequences; DELETE FROM dev_times; DELETE FROM films; "
                                    "DELETE FROM developers; DELETE FROM settings;")));
    // Refilled so the folder starts from the full fixture again.
    ASSERT_TRUE(FillDataTables());
    const QString folder = dir.filePath(QStringLiteral("suites"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // sequences.csv keeps only 42, so 41 goes; sequence_steps.csv is header-only, so all 3 steps
    // go.
    ASSERT_TRUE(WriteBytes(storage::JoinPath(folder, QStringLiteral("sequences.csv")), "id;name;sort_order;user_modified\r\n"
                                                                                        "42;Lavage;2;1\r\n"));
    ASSERT_TRUE(WriteBytes(storage::JoinPath(folder, QStringLiteral("sequence_steps.csv")), "id;sequence_id\r\n"));
    TableImportResult all;
    // Both files are imported, so 2; the report gives the 4 deleted rows per table, and 1
    // development link emptied because sequence 41 went.
    EXPECT_EQ(ImportFolderIntoTables(folder, true, all), 2) << all.Errors.toStdString();
    EXPECT_EQ(TableImportReport(all), QStringLiteral("1 ligne(s) importée(s).\nLignes supprimées : 4 (sequence_steps 3, "
                                                     "sequences 1). Par suite : developments 1 lien(s) vidé(s)."));
    // No temporary object may remain once the folder import is done.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")), 0);
    // Linking development 51 to sequence 42 works, which shows 42 survived with its time link 31
    // untouched.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE developments SET sequence_id = 42 WHERE id = 51")));
    EXPECT_EQ(Links(), (QStringList{"51:31:42", "52:32:NULL"}));
}

// Another program's write lock held a moment: the import waits for it within the action's one
// wait, and then imports; a lock is never a refused line.
TEST_F(TableCsvReplace, ImportsWaitForAnotherProgramsWriteLock)
{
    // The single file rewrites time 31 alone; the folder file rewrites time 32 alone.
    const QString path = WriteFile(QStringLiteral("dev_times.csv"), "id;film_id;developer_id;temperature_c;duration_sec\r\n31;21;11;20;661\r\n");
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteBytes(storage::JoinPath(folder, QStringLiteral("dev_times.csv")), "id;film_id;developer_id;temperature_c;duration_sec\r\n32;22;12;20;1216\r\n"));
    // Four runs: merge then replace, each with the table and then the folder; the last run, a
    // folder replace, decides what dev_times finally holds.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "merge");
        for (bool wholeFolder : {false, true}) {
            SCOPED_TRACE(wholeFolder ? "folder" : "table");
            // BEGIN IMMEDIATE with a no-change UPDATE takes the write lock; it is released by the
            // thread below after 300 ms.
            testsupport::OtherProgramLock lock(db.Path(), "BEGIN IMMEDIATE; UPDATE settings SET setting_value = setting_value");
            ASSERT_TRUE(lock.Locked());
            // The thread captures the lock by reference; joining it before the loop body ends
            // keeps it from using the lock after the lock is destroyed.
            std::thread release([&lock] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                lock.Release();
            });
            // A 5000 wait for this action is well above the 300 ms hold, so the import should get
            // through.
            storage::BusyWaitScope wait(5000);
            TableImportResult result;
            // A folder counts as imported only when its single table was imported.
            const bool imported = wholeFolder ? ImportFolderIntoTables(folder, replace, result) == 1
                                              : ImportCsvFileIntoTable(QStringLiteral("dev_times"), path, replace, result);
            release.join();
            EXPECT_TRUE(imported) << result.Errors.toStdString();
            // Waiting on the lock must not turn into a refused line.
            EXPECT_EQ(result.Refused, 0);
        }
    }
    // The last run replaced dev_times by the folder's file, so only 32 with 1216 is left.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT id || ':' || duration_sec FROM dev_times ORDER BY id")), QStringList{"32:1216"});
}

// A file that gives one key twice is refused, naming both lines, and nothing is imported,
// whether the key is written alike or only compares alike.
TEST_F(TableCsvReplace, AKeyGivenTwiceIsRefused)
{
    // named compares its key column without case, pairs has a two-column key, and bare is a table
    // without rowid whose key alone uses NOCASE; named and pairs get one stored row each to prove
    // nothing changes.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE named (n TEXT COLLATE NOCASE PRIMARY KEY, v TEXT);"
                                    "CREATE TABLE pairs (a INTEGER, b TEXT, v TEXT, PRIMARY KEY (a, b));"
                                    "CREATE TABLE bare (k TEXT, v TEXT, PRIMARY KEY (k COLLATE NOCASE)) WITHOUT ROWID;"
                                    "INSERT INTO named VALUES ('abc', 'kept'); INSERT INTO pairs VALUES (1, 'x', 'kept')")));
    struct Case {
        const char* what;
        const char* table;
        QByteArray bytes;
        // An empty string means the file must import; otherwise it is the exact error expected.
        const char* error;   // empty: imported
    };
    const Case cases[] = {
        {"the films export and a line of film 21 again", "films",
         "id;name\r\n21;HP5 Plus\r\n22;Tri-X\r\n23;Foma\r\n21;Dup One\r\n",
         "ligne 5 : la clé « 21 » figure déjà à la ligne 2 (une clé ne peut figurer qu'une fois dans le fichier).\n"},
        {"an integer key written otherwise", "films", "id;name\r\n\r\n22;a\r\n022;b\r\n",
         "ligne 4 : la clé « 022 » figure déjà à la ligne 3 (une clé ne peut figurer qu'une fois dans le fichier).\n"},
        {"a key compared without regard to case", "named", "n;v\r\nabc;1\r\nABC;2\r\n",
         "ligne 3 : la clé « ABC » figure déjà à la ligne 2 (une clé ne peut figurer qu'une fois dans le fichier).\n"},
        {"a key of two columns", "pairs", "a;b;v\r\n1;x;1\r\n1;y;2\r\n2;x;3\r\n1;x;4\r\n",
         "ligne 5 : la clé « 1 », « x » figure déjà à la ligne 2 (une clé ne peut figurer qu'une fois dans le fichier).\n"},
        {"keys that differ by one column", "pairs", "a;b;v\r\n1;x;1\r\n1;y;2\r\n", ""},
        {"a table without rowid, its key compared without regard to case", "bare", "k;v\r\nAb;1\r\nb;2\r\naB;3\r\n",
         "ligne 4 : la clé « aB » figure déjà à la ligne 2 (une clé ne peut figurer qu'une fois dans le fichier).\n"},
        {"a table without rowid, keys apart", "bare", "k;v\r\nAb;1\r\nb;2\r\n", ""},
        {"empty integer keys are new rows", "films", "id;name\r\n;New 1\r\n;New 2\r\n", ""},
    };
    for (const Case& c : cases) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replace ? " (replace)" : " (merge)"));
            const QString table = QString::fromLatin1(c.table);
            const QStringList before = TableRows(table);
            TableImportResult result;
            const bool imported = ImportCsvFileIntoTable(table, WriteFile(QStringLiteral("k.csv"), c.bytes), replace, result);
            // An expected import is only checked for success; its rows are not compared.
            if (*c.error == '\0') {
                EXPECT_TRUE(imported) << result.Errors.toStdString();
                continue;
            }
            EXPECT_FALSE(imported);
            EXPECT_EQ(result.Errors, QString::fromUtf8(c.error));
            // Only the repeated line is counted as refused, not the line it repeats.
            EXPECT_EQ(result.Refused, 1);
            // The refusal happens in both modes, so a replace deletes nothing either.
            EXPECT_EQ(TableRows(table), before);
            // The same through a folder.
            const QString folder = dir.filePath(QStringLiteral("dup_") + table);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(WriteBytes(storage::JoinPath(folder, table + QStringLiteral(".csv")), c.bytes));
            TableImportResult all;
            EXPECT_EQ(ImportFolderIntoTables(folder, replace, all), -1);
            // In a folder, the same error is prefixed by the table name and " : ".
            EXPECT_EQ(all.Errors, table + QStringLiteral(" : ") + QString::fromUtf8(c.error));
            EXPECT_EQ(TableRows(table), before);
        }
    }
}

// The empty text of a column without affinity is written "" and comes back, also alone on its
// line: a quoted field is a value, never a blank line (nor a blank line before the header).
TEST_F(TableCsvReplace, AQuotedEmptyFieldIsAValueNotABlankLine)
{
    // Column x has no declared type, so the empty text is kept as '' rather than converted, next
    // to a plain 'a'.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE zz1 (x); INSERT INTO zz1 VALUES (''), ('a')")));
    const QStringList rows{QStringLiteral("''"), QStringLiteral("'a'")};
    ASSERT_EQ(TableRows(QStringLiteral("zz1")), rows);
    const QString path = dir.filePath(QStringLiteral("zz1.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("zz1"), path), 2);
    // The export writes the header x, the empty text as "" alone on its line, then a, after three
    // leading bytes.
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFx\r\n\"\"\r\na\r\n"));
    // Replace runs on the filled table; merge runs after emptying it, so both must produce the two
    // rows from the file.
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace);
        if (!replace) {
            ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM zz1")));
        }
        TableImportResult result;
        EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("zz1"), path, replace, result)) << result.Errors.toStdString();
        EXPECT_EQ(result.Imported, 2);
        EXPECT_EQ(TableRows(QStringLiteral("zz1")), rows);
    }
    TableImportResult result;
    // Here the quoted empty field is the first line, so it is read as the header, not skipped as
    // blank; no header matches a column of zz1 and the import is refused.
    EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("zz1"), WriteFile(QStringLiteral("h.csv"), "\"\"\r\nx\r\nb\r\n"),
                                        false, result));
    EXPECT_EQ(result.Errors, QStringLiteral("aucune colonne du fichier ne correspond à la table (en-têtes attendus : "
                                            "les noms de colonnes de la table).\n"));
    // The refused file leaves the two rows as they were.
    EXPECT_EQ(TableRows(QStringLiteral("zz1")), rows);
}

// A key whose own collation differs from its column's names the row stored with other letter
// case: that row is updated in place, never inserted again nor deleted by a replace.
TEST_F(TableCsvReplace, KeysCompareByTheKeysCollation)
{
    // Column k keeps the default collation while the primary key compares it with NOCASE, in a
    // rowid table and a table without rowid; the triggers log every deletion into gone.
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TABLE ck (k TEXT, v INTEGER, PRIMARY KEY (k COLLATE NOCASE));"
        "CREATE TABLE ckw (k TEXT, v INTEGER, PRIMARY KEY (k COLLATE NOCASE)) WITHOUT ROWID;"
        "CREATE TABLE gone (n INTEGER);"
        "CREATE TRIGGER ck_gone AFTER DELETE ON ck BEGIN INSERT INTO gone VALUES (1); END;"
        "CREATE TRIGGER ckw_gone AFTER DELETE ON ckw BEGIN INSERT INTO gone VALUES (1); END;")));
    struct Case {
        const char* table;
        QByteArray bytes;
        const char* row;
    };
    // Each file names the stored 'ABC' as "abc"; with a v column the value becomes 2, without it
    // the row stays at 1, and in every case the stored key keeps its capitals.
    const Case cases[] = {
        {"ck", "k;v\r\nabc;2\r\n", "'ABC'|2"},
        {"ck", "k\r\nabc\r\n", "'ABC'|1"},
        {"ckw", "k;v\r\nabc;2\r\n", "'ABC'|2"},
        {"ckw", "k\r\nabc\r\n", "'ABC'|1"},
    };
    for (const Case& c : cases) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + " " + c.bytes.toStdString() + (replace ? " (replace)" : " (merge)"));
            // Each run starts from one row 'ABC', 1 in both tables and an empty gone.
            ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM ck; DELETE FROM ckw; INSERT INTO ck VALUES ('ABC', 1);"
                                            "INSERT INTO ckw VALUES ('ABC', 1); DELETE FROM gone")));
            const QString table = QString::fromLatin1(c.table);
            TableImportResult result;
            EXPECT_TRUE(ImportCsvFileIntoTable(table, WriteFile(QStringLiteral("c.csv"), c.bytes), replace, result))
                << result.Errors.toStdString();
            // The single line counts as imported even when it leaves the row as it was.
            EXPECT_EQ(result.Imported, 1);
            EXPECT_EQ(QueryColumn(QStringLiteral("SELECT quote(k) || '|' || quote(v) FROM ") + table),
                      QStringList{QString::fromLatin1(c.row)});
            // No deletion happened, not even in replace mode, so the row was matched rather than
            // inserted again.
            EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM gone")), 0);
        }
    }
}

// Rows that each change a set of columns of their own are all written, and all counted.
TEST_F(TableCsvReplace, RowsChangingColumnsOfTheirOwn)
{
    // Builds column names c0 to c9 and a matching list of zeros for the initial rows.
    QStringList columns;
    QStringList zeros;
    for (int j = 0; j < 10; ++j) {
        columns << QStringLiteral("c") + QString::number(j);
        zeros << QStringLiteral("0");
    }
    // The recursive CTE inserts ids 0 to 299, each with all ten columns at 0.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY, ") + columns.join(QStringLiteral(", "))
                     + QStringLiteral(");"
                                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                                      "INSERT INTO many SELECT i, ")
                     + zeros.join(QStringLiteral(", ")) + QStringLiteral(" FROM n")));
    // Row r changes the columns of the bits of r (row 0 none), to r.
    QByteArray bytes = "id;" + columns.join(QLatin1Char(';')).toUtf8() + "\r\n";
    QStringList expected;
    // For example r = 5 (bits 0 and 2) writes 5 in c0 and c2 and 0 elsewhere; no r below 300 has
    // bit 9, so c9 stays 0 throughout, and row 0 changes nothing.
    for (int r = 0; r < 300; ++r) {
        QStringList fields{QString::number(r)};
        for (int j = 0; j < 10; ++j)
            fields << QString::number((r >> j) & 1 ? r : 0);
        bytes += fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
        // The expected row is the same fields joined by '|', the form TableRows is compared in.
        expected << fields.join(QLatin1Char('|'));
    }
    TableImportResult result;
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("many"), WriteFile(QStringLiteral("many.csv"), bytes), false, result))
        << result.Errors.toStdString();
    // All 300 lines are counted, row 0 included though nothing in it differs.
    EXPECT_EQ(result.Imported, 300);
    EXPECT_EQ(result.Refused, 0);
    EXPECT_EQ(TableRows(QStringLiteral("many")), expected);
}

// Keys that cannot be kept aside (a table without rowid) fail the import with the database's
// text: a key given twice would otherwise go unseen.
TEST_F(TableCsvReplace, KeysThatCannotBeFollowedFailTheImport)
{
    // bare2 is a table without rowid; a temp view named velorane_file_keys is created before the
    // import runs.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE bare2 (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;"
                                    "CREATE TEMP VIEW velorane_file_keys AS SELECT 1")));
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        TableImportResult result;
        // The file repeats key a, which must not slip through as two writes.
        EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("bare2"), WriteFile(QStringLiteral("b.csv"), "k;v\r\na;1\r\na;2\r\n"),
                                            replace, result));
        // The import fails in both modes with an error starting "Import impossible : " followed by
        // the database's text, and bare2 stays empty.
        EXPECT_TRUE(result.Errors.startsWith(QStringLiteral("Import impossible : "))) << result.Errors.toStdString();
        EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM bare2")), 0);
    }
}
