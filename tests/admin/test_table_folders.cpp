// Folders of tables: which tables and in what order, the dated subfolder, and folder imports
// that keep every file or none.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "admin/AdminPageData.h"
#include "admin/ResourceExport.h"
#include "admin/TableFolders.h"
#include "platform/Clock.h"
#include "storage/Db.h"
#include "storage/Paths.h"
#include "tests/admin/BusyTestSupport.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

// Fixture for every test in this file: a temporary database created empty and then filled by
// FillDataTables, plus a temporary folder for exported and hand-written files. SetUp stops the
// test at the first of the three that fails, so no test runs against a half-built database.
class TableFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(FillDataTables());
    }
    // Restores the default clock source and local UTC offset after each test, so nothing a test
    // set there carries over to the next one.
    void TearDown() override
    {
        platform::SetClockSource(nullptr);
        platform::ResetLocalUtcOffset();
    }
    // Collects the rows of every table in kDataTables, in that order, one list per table. Two
    // snapshots compare equal only if every data table holds exactly the same rows, which is how
    // the tests show that an import changed nothing or restored everything.
    std::vector<QStringList> Snapshot() const
    {
        std::vector<QStringList> rows;
        for (const char* table : kDataTables)
            rows.push_back(TableRows(QString::fromLatin1(table)));
        return rows;
    }
    // Writes the text as UTF-8 into the fixture folder and returns the full path. A failed write
    // is a nonfatal EXPECT failure, so the test still gets the path and carries on.
    QString File(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, text.toUtf8()));
        return path;
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
};

} // namespace

TEST_F(TableFolders, DataTablesParentsFirst)
{
    // Adds two tables beyond the eight data tables. Their names differ in case, so the test also
    // pins the order of the extras: "Zeta" comes before "aaa_extra".
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aaa_extra (x TEXT); CREATE TABLE \"Zeta\" (y TEXT)")));
    // Seeds the list with a stale entry. The expected names below do not contain it, which shows
    // that ListDataTables replaces the list rather than appending to it.
    std::vector<std::pair<int64_t, QString>> list{{1, QStringLiteral("stale")}};
    // 10 is the eight data tables plus the two made above; the technical tables checked below are
    // not counted.
    EXPECT_EQ(ListDataTables(list), 10);
    QStringList names;
    for (const auto& entry : list)
        names << entry.second;
    EXPECT_EQ(names, (QStringList{QStringLiteral("developers"), QStringLiteral("films"), QStringLiteral("dev_times"),
                                  QStringLiteral("sequences"), QStringLiteral("sequence_steps"),
                                  QStringLiteral("developments"), QStringLiteral("steps"), QStringLiteral("settings"),
                                  QStringLiteral("Zeta"), QStringLiteral("aaa_extra")}));
    // Technical names match without regard to case ("RUN_LOG"), but only in full: "runlog" is not
    // technical.
    for (const char* technical : {"run_state", "run_steps", "csv_imports", "run_log", "RUN_LOG"})
        EXPECT_TRUE(IsTechnicalTable(QString::fromLatin1(technical))) << technical;
    EXPECT_FALSE(IsTechnicalTable(QStringLiteral("runlog")));
    // The rank ignores case: "Dev_Times" gets 3, and dev_times is the third name in the list
    // above. A name outside the fixed order gets 50, so every extra table sorts after all the data
    // tables.
    EXPECT_EQ(TableExportOrder(QStringLiteral("Dev_Times")), 3);
    EXPECT_EQ(TableExportOrder(QStringLiteral("other")), 50);
}

TEST_F(TableFolders, ExportWritesTheEightDataTables)
{
    // A row in run_log shows that a technical table is not exported even when it holds data.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO run_log (finished_at, step_label) VALUES (1, 'x')")));
    EXPECT_EQ(ExportDataTablesToFolder(dir.path()), 8);
    // The listing is sorted by name before the comparison, so the order in which the files were
    // written does not matter.
    QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Time | QDir::Reversed);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("dev_times.csv"), QStringLiteral("developers.csv"),
                                  QStringLiteral("developments.csv"), QStringLiteral("films.csv"),
                                  QStringLiteral("sequence_steps.csv"), QStringLiteral("sequences.csv"),
                                  QStringLiteral("settings.csv"), QStringLiteral("steps.csv")}));
    // A table that cannot be written ends the export with -1, and the files written before it
    // go again: a half export must never pass for a whole one at the next folder import.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sub = dir.filePath(QStringLiteral("sub"));
    // A directory named like the table's file makes that one file impossible to write, while the
    // folder itself stays writable.
    ASSERT_TRUE(QDir(sub).mkdir(QStringLiteral("dev_times.csv")));
    EXPECT_EQ(ExportDataTablesToFolder(sub), -1);
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList());
}

TEST_F(TableFolders, ImportBackMergingAndReplacing)
{
    // Snapshot taken before the export; both import passes below must end with exactly these rows.
    const std::vector<QStringList> before = Snapshot();
    ASSERT_EQ(ExportDataTablesToFolder(dir.path()), 8);
    // Files of no data table are ignored.
    File(QStringLiteral("run_log.csv"), QStringLiteral("id;step_label\n1;x\n"));
    File(QStringLiteral("notes.csv"), QStringLiteral("a;b\n1;2\n"));
    // Merge mode runs first, so importing rows that are already present must neither duplicate nor
    // change them. Replace mode then empties each table and reloads it to the same content.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        TableImportResult result;
        // The return value counts tables, not rows: the eight data-table files are loaded and the
        // run_log and notes files are not. Any error text is printed to help when the count is
        // wrong.
        EXPECT_EQ(ImportFolderIntoTables(dir.path(), replace, result), 8) << result.Errors.toStdString();
        EXPECT_EQ(result.Refused, 0);
        EXPECT_TRUE(result.Errors.isEmpty());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM run_log")), 0);
        // After either mode, no transaction may be left open on the shared connection.
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
}

TEST_F(TableFolders, OnlyFilmsInReplaceMode)
{
    QTemporaryDir only;
    ASSERT_TRUE(only.isValid());
    // The films file lacks film 23 (Foma): only that film goes.
    ASSERT_TRUE(WriteBytes(only.filePath(QStringLiteral("films.csv")), "\xEF\xBB\xBFid;name\r\n21;HP5 Plus\r\n22;\"Tri-X\n400\"\r\n"));
    // Zero-byte files count as absent: their tables are neither emptied nor loaded.
    ASSERT_TRUE(WriteBytes(only.filePath(QStringLiteral("developers.csv")), QByteArray()));
    const QStringList developers = TableRows(QStringLiteral("developers"));
    const QStringList films = TableRows(QStringLiteral("films"));
    TableImportResult result;
    // Only films counts as an imported table: developers.csv has zero bytes and is treated as
    // absent. Imported counts rows, so it is 2.
    EXPECT_EQ(ImportFolderIntoTables(only.path(), true, result), 1);
    EXPECT_EQ(result.Imported, 2);
    // The two films kept read back exactly as the first two rows of the earlier snapshot,
    // including the quoted name that runs over a line break.
    EXPECT_EQ(TableRows(QStringLiteral("films")), films.mid(0, 2));
    EXPECT_EQ(TableRows(QStringLiteral("developers")), developers);
    // The cascade removed the development time of the deleted film only; the films that stay
    // keep theirs, and the scenarios keep their links to them.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT id FROM dev_times ORDER BY id")), (QStringList{"31", "32"}));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT dev_time_id FROM developments ORDER BY id")), (QStringList{"31", "32"}));
}

TEST_F(TableFolders, FailuresKeepNothing)
{
    const std::vector<QStringList> before = Snapshot();
    // One scenario per case: the files put in a fresh folder, the import mode, and the exact error
    // text expected. Every case must fail as a whole.
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> files;
        bool replace;
        QString errors;
    };
    const Case cases[] = {
        {"errors in two files, both reported",
         {{QStringLiteral("films.csv"), QStringLiteral("id;name\n99;Neuf\n21\n")},
          {QStringLiteral("settings.csv"), QStringLiteral("setting_key;setting_value\nk;v;w\n")}},
         false,
         QStringLiteral("films : ligne 3 : 1 colonne(s) au lieu de 2.\nsettings : ligne 2 : 3 colonne(s) au lieu de 2.\n")},
        {"no data-table file, replace mode",
         {{QStringLiteral("run_log.csv"), QStringLiteral("id\n1\n")}, {QStringLiteral("steps.csv"), QString()}},
         true,
         QStringLiteral("Aucun fichier <table>.csv trouvé dans ce dossier.\n")},
        {"a file without a usable header, replace mode",
         {{QStringLiteral("films.csv"), QStringLiteral("id;name\n99;Neuf\n")},
          {QStringLiteral("steps.csv"), QStringLiteral("quoi;donc\n1;2\n")}},
         true,
         QStringLiteral("steps : aucune colonne du fichier ne correspond à la table (en-têtes attendus : les noms de "
                        "colonnes de la table).\n")},
        {"a file in binary, the later files still reported",
         {{QStringLiteral("developers.csv"), QStringLiteral("\n\n")},
          {QStringLiteral("films.csv"), QStringLiteral("id;name\nx;y\n")}},
         false,
         QStringLiteral("developers : aucune ligne d'en-têtes.\nfilms : ligne 2 : La colonne « id » attend un nombre : "
                        "« x » refusé.\n")},
    };
    // Each case gets its own temporary folder, so files from one case never leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const auto& file : c.files)
            ASSERT_TRUE(WriteBytes(folder.filePath(file.first), file.second.toUtf8()));
        TableImportResult result;
        // A failure returns -1, loads no rows, leaves every data table as in the snapshot and
        // leaves no transaction open.
        EXPECT_EQ(ImportFolderIntoTables(folder.path(), c.replace, result), -1);
        EXPECT_EQ(result.Errors, c.errors);
        EXPECT_EQ(result.Imported, 0);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(storage::TransactionIsOpen());
    }

    // A table that refuses to be emptied: reported by name, and nothing is loaded.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE guarded (id INTEGER PRIMARY KEY); INSERT INTO guarded VALUES (1);"
                                    "CREATE TRIGGER keep BEFORE DELETE ON guarded BEGIN SELECT RAISE(ABORT, 'interdit'); END")));
    QTemporaryDir folder;
    ASSERT_TRUE(WriteBytes(folder.filePath(QStringLiteral("guarded.csv")), "id\n2\n"));
    ASSERT_TRUE(WriteBytes(folder.filePath(QStringLiteral("films.csv")), "id;name\n99;Neuf\n"));
    TableImportResult result;
    // In replace mode, failing to empty one table also keeps films.csv, which is valid, out of the
    // database.
    EXPECT_EQ(ImportFolderIntoTables(folder.path(), true, result), -1);
    EXPECT_EQ(result.Errors, QStringLiteral("guarded : impossible de vider la table : interdit\n"));
    EXPECT_EQ(Snapshot(), before);
    // Merging needs no emptying: both files load.
    EXPECT_EQ(ImportFolderIntoTables(folder.path(), false, result), 2);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT id FROM guarded ORDER BY id")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// A table whose name holds a slash is renamed for its file; it never takes the file of a table
// named like that file, whichever of the two comes first: the folder comes back unchanged.
TEST_F(TableFolders, RenamedTableLeavesItsOwnFileToTheTableOfThatName)
{
    // "a/b" cannot keep its name as a file name, and its plain substitute "a_b.csv" belongs to the
    // real table a_b, so the slashed table is the one that gets numbered.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE \"a/b\" (x TEXT); INSERT INTO \"a/b\" VALUES ('slash');"
                                    "CREATE TABLE a_b (x TEXT); INSERT INTO a_b VALUES ('underscore');")));
    QStringList notes;
    // 10 tables: the eight data tables plus the two made above. The note tells the user that the
    // numbered file will not come back through a folder import.
    ASSERT_EQ(ExportDataTablesToFolder(dir.path(), nullptr, &notes), 10);
    EXPECT_EQ(notes, QStringList{QStringLiteral("La table « a/b » est écrite dans « a_b (2).csv » : « Importer un "
                                                "dossier » ne la reprendra pas sous ce nom.")});
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("a_b.csv"))), QByteArray("\xEF\xBB\xBFx\r\nunderscore\r\n"));
    TableImportResult result;
    // 9, not 10: "a_b (2).csv" matches no table name exactly and is skipped. Replace mode leaves
    // "a/b" alone because no file carries its name, so it keeps its row.
    EXPECT_EQ(ImportFolderIntoTables(dir.path(), true, result), 9) << result.Errors.toStdString();
    EXPECT_EQ(TableRows(QStringLiteral("a_b")), QStringList{QStringLiteral("'underscore'")});
    EXPECT_EQ(TableRows(QStringLiteral("a/b")), QStringList{QStringLiteral("'slash'")});
}

// Names that are file names as they are keep them and the others are numbered after them;
// names no file can bear whole (a leading ".", ".", "..", blank, 300 bytes) are changed. A folder
// import takes a file only into the table of its exact name, names the files it left and the
// tables it did not touch; each renamed file goes back into its own table by that table's import.
TEST_F(TableFolders, EveryTableHasAFileOfItsOwnAndComesBackFromIt)
{
    // The expected file name is cut to 244 characters of the name plus ".csv".
    const QString longName(300, QLatin1Char('t'));
    struct Odd {
        QString Table;
        QString File;
    };
    // Expected file for each odd table. "été" clashes with "Été" even though only the case
    // differs, and "(2)" already belongs to the table "été (2)", so it gets "(3)". ".cache"
    // becomes "_cache", which the table "_cache" owns, so it gets "(2)". A leading "." becomes
    // "_", and a blank name becomes "sans_nom".
    const Odd odd[] = {
        {QStringLiteral("Été"), QStringLiteral("Été.csv")},
        {QStringLiteral("été (2)"), QStringLiteral("été (2).csv")},
        {QStringLiteral("été"), QStringLiteral("été (3).csv")},
        {QStringLiteral("_cache"), QStringLiteral("_cache.csv")},
        {QStringLiteral(".cache"), QStringLiteral("_cache (2).csv")},
        {QStringLiteral("."), QStringLiteral("_.csv")},
        {QStringLiteral(".."), QStringLiteral("_..csv")},
        {QStringLiteral("   "), QStringLiteral("sans_nom.csv")},
        {longName, QString(244, QLatin1Char('t')) + QStringLiteral(".csv")},
    };
    // Each odd table gets one row, "v" followed by the first eight characters of its name, so the
    // tests can tell which file went into which table.
    for (const Odd& one : odd)
        ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(one.Table) + QStringLiteral(" (x TEXT); INSERT INTO ")
                         + QuoteIdentifier(one.Table) + QStringLiteral(" VALUES ('v") + one.Table.left(8)
                         + QStringLiteral("')")));
    const auto rowsOf = [](const QString& table) {
        return QueryColumn(QStringLiteral("SELECT x FROM ") + QuoteIdentifier(table));
    };
    const std::vector<QStringList> data = Snapshot();

    QStringList notes;
    // 17 = 8 data tables + 9 odd tables. Hidden files are listed too, so a file left with a
    // leading dot would show up in the count.
    ASSERT_EQ(ExportDataTablesToFolder(dir.path(), nullptr, &notes), 8 + 9);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 17);
    QStringList renamed;
    for (const Odd& one : odd) {
        ASSERT_TRUE(files.contains(one.File)) << one.File.left(40).toStdString();
        EXPECT_EQ(ReadBytes(dir.filePath(one.File)), "\xEF\xBB\xBFx\r\nv" + one.Table.left(8).toUtf8() + "\r\n");
        // A table counts as renamed when its file is not its name plus ".csv". That holds for six
        // tables here: été, .cache, ., .., the blank name and the long name. Each of them must get
        // exactly one export note naming it in « ».
        if (one.File != one.Table + QStringLiteral(".csv"))
            renamed << one.Table;
    }
    EXPECT_EQ(notes.size(), renamed.size());
    for (const QString& table : renamed)
        EXPECT_EQ(notes.filter(QStringLiteral("« ") + table + QStringLiteral(" »")).size(), 1) << table.left(40).toStdString();

    // Every odd table emptied, then the folder imported in replace mode.
    for (const Odd& one : odd)
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM ") + QuoteIdentifier(one.Table)));
    TableImportResult result;
    QStringList importNotes;
    // 11 = the 8 data tables + the 3 odd tables whose file kept their name. The six renamed tables
    // have no file of their own name, so in replace mode they stay as they were: empty.
    EXPECT_EQ(ImportFolderIntoTables(dir.path(), true, result, &importNotes), 8 + 3) << result.Errors.toStdString();
    EXPECT_EQ(Snapshot(), data);
    for (const Odd& one : odd)
        EXPECT_EQ(rowsOf(one.Table), renamed.contains(one.Table) ? QStringList() : QStringList{QLatin1Char('v') + one.Table.left(8)})
            << one.Table.left(40).toStdString();
    // Two notes: the files skipped, sorted by name, and the tables left untouched. In the expected
    // text, names beginning with "_" and "." come before the accented ones.
    ASSERT_EQ(importNotes.size(), 2);
    EXPECT_EQ(importNotes[0], QStringLiteral("Fichiers non repris (aucune table de données à leur nom exact, ou vides) : "
                                             "_..csv, _.csv, _cache (2).csv, sans_nom.csv, ")
                                  + QString(244, QLatin1Char('t')) + QStringLiteral(".csv, été (3).csv"));
    EXPECT_EQ(importNotes[1], QStringLiteral("Tables laissées telles quelles (aucun fichier à leur nom dans le dossier) : "
                                             "   , ., .., .cache, ")
                                  + longName + QStringLiteral(", été"));

    // Each renamed file into its own table.
    for (const Odd& one : odd) {
        if (!renamed.contains(one.Table))
            continue;
        TableImportResult own;
        // Importing a single file into a named table takes any path, so each renamed file goes
        // back into its own table.
        EXPECT_TRUE(ImportCsvFileIntoTable(one.Table, dir.filePath(one.File), true, own)) << own.Errors.toStdString();
        EXPECT_EQ(rowsOf(one.Table), QStringList{QLatin1Char('v') + one.Table.left(8)}) << one.Table.left(40).toStdString();
    }
    EXPECT_EQ(Snapshot(), data);

    // A table's own export proposes a name the system takes whole.
    EXPECT_EQ(ProposedTableFileName(QStringLiteral("films")), QStringLiteral("films.csv"));
    EXPECT_EQ(ProposedTableFileName(QStringLiteral(".cache")), QStringLiteral("_cache.csv"));
    EXPECT_EQ(ProposedTableFileName(QStringLiteral("a/b")), QStringLiteral("a_b.csv"));
    EXPECT_EQ(ProposedTableFileName(longName), QString(244, QLatin1Char('t')) + QStringLiteral(".csv"));
}

// Tables that cannot be listed (another program holds the database) are no database without
// tables: the export fails and writes nothing, the import says so.
TEST_F(TableFolders, TablesThatCannotBeListedFailBothWays)
{
    std::vector<std::pair<int64_t, QString>> list;
    {
        // Holds an exclusive lock on the database file until the end of the block, so every call
        // inside it meets a locked database.
        admintest::ExclusiveLockHolder lock(db.Path());
        ASSERT_TRUE(lock.Locked());
        storage::BusyWaitScope wait(50);
        // -1 with an empty list means "could not list", which is different from a database that
        // lists zero tables.
        EXPECT_EQ(ListDataTables(list), -1);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(ExportDataTablesToFolder(dir.path()), -1);
        EXPECT_TRUE(storage::LastErrorIsBusy());
        // Nothing at all may be left in the folder, hidden entries included.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        TableImportResult result;
        EXPECT_EQ(ImportFolderIntoTables(dir.path(), true, result), -1);
        EXPECT_TRUE(result.Errors.startsWith(storage::BusyDatabaseSentence())) << result.Errors.toStdString();
    }
    // The lock was released at the end of the block, so listing works again and finds the eight
    // data tables.
    EXPECT_EQ(ListDataTables(list), 8);
}

// Another process holds the database (Python's sqlite3 in BEGIN EXCLUSIVE): every export fails
// on the lock, with the database's text, and leaves no file.
TEST_F(TableFolders, ExportsUnderAnotherProcesssLockFailAndLeaveNothing)
{
    // This test needs a second process: it is skipped when python3 is not on the path, or when the
    // emulator variable is set.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 not found";
    if (!qEnvironmentVariableIsEmpty("VELORANE_TEST_EMULATOR"))
        GTEST_SKIP() << "no child process through QProcess under the emulator";
    QProcess other;
    // The child opens the database in autocommit mode, takes an exclusive transaction, prints
    // "locked", then waits for one line on its stdin before rolling back. The lock therefore lasts
    // until the test writes to the child.
    other.start(QStringLiteral("python3"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("import sqlite3, sys\n"
                                           "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                           "c.execute('BEGIN EXCLUSIVE')\n"
                                           "print('locked', flush=True)\n"
                                           "sys.stdin.readline()\n"
                                           "c.execute('ROLLBACK')\n"),
                            db.Path()});
    // Waits for the child's first output, so every check below runs while the lock is really held.
    // If the child fails, its stderr is shown.
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readAllStandardOutput().trimmed(), QByteArray("locked"));
    {
        storage::BusyWaitScope wait(200);
        EXPECT_EQ(ExportTableToCsv(QStringLiteral("films"), dir.filePath(QStringLiteral("films.csv"))), -1);
        EXPECT_TRUE(storage::LastErrorIsBusy());
        // The error text passed on is SQLite's own message for a locked database.
        EXPECT_EQ(storage::LastDbErrorText(), QStringLiteral("database is locked"));
        EXPECT_EQ(ExportDataTablesToFolder(dir.path()), -1);
        EXPECT_TRUE(storage::LastErrorIsBusy());
        EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path()), -1);
        EXPECT_TRUE(storage::LastErrorIsBusy());
        EXPECT_EQ(WriteResourceCsvFiles(dir.path()), -1);
        EXPECT_TRUE(storage::LastErrorIsBusy());
    }
    // None of the four failed exports left a file or directory behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The newline releases the child, which rolls back. Once it has finished, the same export
    // succeeds with all eight tables.
    other.write("\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(ExportDataTablesToFolder(dir.path()), 8);
}
