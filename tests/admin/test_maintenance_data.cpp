// The maintenance operations without their boxes: the copy beside the database, the clean-up
// of orphans, the integrity report, emptying a table and the reset to the sample data.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "admin/AdminPageState.h"
#include "admin/MaintenanceData.h"
#include "platform/Clock.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TestFiles.h"

using admintest::Column;
using admintest::Exec;

namespace {

// Each test gets its own temporary database and a fake clock, and it starts from a reset admin
// state, so AdminLastError from one test never shows in the next.
class MaintenanceData : public ::testing::Test {
protected:
    // Order matters: the database must be open before the admin state is reset. A local offset of
    // 0 makes the local time used in the backup name equal the fake clock's UTC value.
    void SetUp() override
    {
        ASSERT_TRUE(db_.Ok());
        admin::ResetAdminState();
        platform::SetClockSource(&clock_);
        platform::SetLocalUtcOffsetSeconds(0);
    }
    // Undoes each thing SetUp installed, so later tests read the real clock and offset again.
    void TearDown() override
    {
        platform::SetClockSource(nullptr);
        platform::ResetLocalUtcOffset();
        admin::ResetAdminState();
    }

    // Rows that lost what they hang on, written with the foreign keys off.
    void AddOrphans()
    {
        // Foreign keys are turned off so that rows pointing at missing parents can be written at
        // all.
        ASSERT_TRUE(Exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
        // What each clean-up statement should find: steps of development 97 and sequence_steps of
        // suite 96 have no parent. Times 31 and 32 lack their film and developer. Deleting time 33
        // leaves development 40 linked to nothing. Film 11 and developer 21 then have no time
        // left, because time 30 keeps film 10 and developer 20.
        ASSERT_TRUE(Exec(QStringLiteral(
            "INSERT INTO films (id, name) VALUES (10, 'HP5'), (11, 'Sans temps'); "
            "INSERT INTO developers (id, name) VALUES (20, 'ID-11'), (21, 'Seul'); "
            "INSERT INTO dev_times (id, film_id, developer_id, temperature_c, duration_sec) VALUES "
            "(30, 10, 20, 20, 600), (31, 99, 20, 20, 500), (32, 10, 98, 20, 400), (33, 11, 21, 20, 300); "
            "INSERT INTO developments (id, name, dev_time_id) VALUES (40, 'Lien perdu', 33), (41, 'Lien bon', 30); "
            "INSERT INTO steps (development_id, label, duration_sec) VALUES (40, 'garde', 60), (97, 'orpheline', 60); "
            "INSERT INTO sequence_steps (sequence_id, label, duration_sec) VALUES (96, 'orpheline', 60); "
            "DELETE FROM dev_times WHERE id = 33")));
        // Turned back on so the operations under test run with the checks enforced on this
        // connection.
        ASSERT_TRUE(Exec(QStringLiteral("PRAGMA foreign_keys = ON")));
    }

    // The tests set Utc on this clock to fix the time the backup name is built from.
    platform::FakeClock clock_;
    testsupport::TempDatabase db_;
};

// The copy sits in the database's folder as <base>_backup_<yyyyMMdd_HHmmss>.db, so two copies
// within one second share a name.
TEST_F(MaintenanceData, CopyBesideTheDatabaseIsNamedByTheLocalTimeAndReplacedWithinASecond)
{
    clock_.Utc = 1704164645;   // 2024-01-02 03:04:05
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO films (name) VALUES ('first')")));
    // Returns the full path of the copy, or an empty string on failure.
    const QString copy = admin::CopyDatabaseToBackup();
    const QString expected = QFileInfo(db_.Path()).absolutePath() + QStringLiteral("/")
        + QFileInfo(db_.Path()).completeBaseName() + QStringLiteral("_backup_20240102_030405.db");
    EXPECT_EQ(copy, expected);
    ASSERT_TRUE(QFileInfo::exists(copy));

    // A second copy in the same second replaces the first, with what was added meanwhile.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO films (name) VALUES ('second')")));
    // The same second gives the same name. Opening that file read-only and finding both films
    // proves the copy was made again after the second insert, not left as before.
    EXPECT_EQ(admin::CopyDatabaseToBackup(), expected);
    sqlite3* copyDb = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.toUtf8().constData(), &copyDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(copyDb, "SELECT COUNT(*) FROM films WHERE name IN ('first', 'second')", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close_v2(copyDb);

    // With no path, or with a folder that does not exist, no copy is made and an empty string
    // comes back. The saved path is put back so that TearDown and the database fixture still find
    // the file.
    const QString saved = storage::DatabasePath;
    storage::DatabasePath.clear();
    EXPECT_EQ(admin::CopyDatabaseToBackup(), QString());
    storage::DatabasePath = QStringLiteral("/no/such/folder/Velorane.db");
    EXPECT_EQ(admin::CopyDatabaseToBackup(), QString());
    storage::DatabasePath = saved;
}

// The report has one line per clean-up statement in a fixed order, then a blank line, then the
// total over all six.
TEST_F(MaintenanceData, CleanUpOfAConsistentDatabaseReportsSixZerosAndTheTotal)
{
    EXPECT_EQ(admin::DeleteOrphanRows().Report,
              QStringLiteral("Étapes de scénario orphelines : 0\nÉtapes de suite orphelines : 0\n"
                             "Temps sans film ou révélateur : 0\n"
                             "Scénarios liés à un temps disparu (lien retiré) : 0\n"
                             "Films sans aucun temps : 0\nRévélateurs sans aucun temps : 0\n"
                             "\nTotal : 0 ligne(s) traitée(s)."));
}

TEST_F(MaintenanceData, CleanUpRemovesOrphansAndUnlinksScenarios)
{
    AddOrphans();
    // With the rows of AddOrphans the counts are 1 + 1 + 2 + 1 + 1 + 1 = 7. A film or developer
    // counts only once its last time is gone, so the times must be cleaned before the films and
    // developers.
    EXPECT_EQ(admin::DeleteOrphanRows().Report,
              QStringLiteral("Étapes de scénario orphelines : 1\nÉtapes de suite orphelines : 1\n"
                             "Temps sans film ou révélateur : 2\n"
                             "Scénarios liés à un temps disparu (lien retiré) : 1\n"
                             "Films sans aucun temps : 1\nRévélateurs sans aucun temps : 1\n"
                             "\nTotal : 7 ligne(s) traitée(s)."));
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM dev_times")), QStringList{"30"});
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM films")), QStringList{"HP5"});
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM developers")), QStringList{"ID-11"});
    // The scenario whose time is gone keeps its steps and loses only the link.
    EXPECT_EQ(Column(QStringLiteral("SELECT dev_time_id FROM developments WHERE id = 40")), QStringList{"<null>"});
    EXPECT_EQ(Column(QStringLiteral("SELECT label FROM steps WHERE development_id = 40")), QStringList{"garde"});
    // Development 41 points at time 30, which still exists, so its link stays.
    EXPECT_EQ(Column(QStringLiteral("SELECT dev_time_id FROM developments WHERE id = 41")), QStringList{"30"});
}

// A trigger that aborts every delete on steps makes only the first statement fail.
TEST_F(MaintenanceData, CleanUpStatementThatFailsCountsZeroNamesTheReasonAndTheOthersStillRun)
{
    AddOrphans();
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TRIGGER no_step_delete BEFORE DELETE ON steps "
                                    "BEGIN SELECT RAISE(ABORT, 'steps are kept'); END")));
    // A failure that is not a lock does not stop the run. That line shows 0 with the trigger's
    // message, and the total drops from 7 to 6.
    const admin::OrphanCleanUp cleanUp = admin::DeleteOrphanRows();
    EXPECT_FALSE(cleanUp.Stopped);
    EXPECT_TRUE(cleanUp.Report.startsWith(QStringLiteral(
        "Étapes de scénario orphelines : 0 (échec : steps are kept)\nÉtapes de suite orphelines : 1\n")))
        << cleanUp.Report.toStdString();
    EXPECT_TRUE(cleanUp.Report.endsWith(QStringLiteral("\nTotal : 6 ligne(s) traitée(s).")));
    // The last failure's text is kept for the window to show.
    EXPECT_EQ(admin::AdminLastError, QStringLiteral("steps are kept"));
}

// The second connection holds the write lock and the program waits 200 ms for it.
TEST_F(MaintenanceData, CleanUpStopsAtTheFirstStatementThatMeetsAnotherProgramsLock)
{
    AddOrphans();
    admintest::WriteLockHolder lock(db_.Path(), 200);
    ASSERT_TRUE(lock.Locked());
    QElapsedTimer elapsed;
    elapsed.start();
    // If each of the six statements waited on its own, the run would take about 1200 ms. The bound
    // of 600 ms allows only the single wait of the first statement, after which the run stops.
    const admin::OrphanCleanUp cleanUp = admin::DeleteOrphanRows();
    // One wait, not one per statement.
    EXPECT_LT(elapsed.elapsed(), 600);
    EXPECT_TRUE(cleanUp.Stopped);
    // StoppedAt counts from 0, so 0 is the first statement. Nothing after it runs or appears in
    // the report.
    EXPECT_EQ(cleanUp.StoppedAt, 0);
    EXPECT_EQ(cleanUp.StoppedLabel, QStringLiteral("Étapes de scénario orphelines"));
    EXPECT_EQ(admin::AdminLastError, QStringLiteral("database is locked"));
    EXPECT_FALSE(cleanUp.Report.contains(QStringLiteral("Étapes de suite")));
}

// A damaged table stops the run like a lock does, but only at the first statement that reads it.
TEST_F(MaintenanceData, CleanUpStopsAtTheFirstStatementThatMeetsADamagedTable)
{
    AddOrphans();
    // Enough rows for dev_times to have pages of its own, then its root page overwritten.
    ASSERT_TRUE(Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                    "INSERT INTO dev_times (id, film_id, developer_id, temperature_c, duration_sec) "
                                    "SELECT i, 10, 20, i, i FROM n")));
    // rootpage is the number of the table's first b-tree page, counted from 1. Page 1 holds the
    // schema, hence root > 1.
    const int root = Column(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'dev_times'"))
                         .value(0)
                         .toInt();
    const int pageSize = Column(QStringLiteral("PRAGMA page_size")).value(0).toInt();
    ASSERT_GT(root, 1);
    // The connection is closed before the file is written so that it keeps no pages cached from
    // before the damage.
    db_.Close();
    {
        QFile file(db_.Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Page N starts at byte (N - 1) * pageSize. Sixty-four 0xff bytes overwrite that page's
        // header.
        ASSERT_TRUE(file.seek(qint64(root - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(64, '\xff')), 64);
    }
    ASSERT_TRUE(db_.Reopen());
    const admin::OrphanCleanUp cleanUp = admin::DeleteOrphanRows();
    EXPECT_TRUE(cleanUp.Stopped);
    // Index 2 is the third statement, the first that reads dev_times. The two before it ran and
    // removed one row each, so the report ends at a total of 2.
    EXPECT_EQ(cleanUp.StoppedAt, 2);
    EXPECT_EQ(cleanUp.StoppedLabel, QStringLiteral("Temps sans film ou révélateur"));
    EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("malformed"))) << admin::AdminLastError.toStdString();
    EXPECT_TRUE(cleanUp.Report.startsWith(QStringLiteral("Étapes de scénario orphelines : 1\n"
                                                         "Étapes de suite orphelines : 1\n\nTotal : 2")))
        << cleanUp.Report.toStdString();
}

TEST_F(MaintenanceData, IntegrityReportListsTheFirstTenForeignKeyViolations)
{
    // On a sound database the report is SQLite's "ok" and no foreign-key violations.
    EXPECT_EQ(admin::CheckIntegrity(), QStringLiteral("Intégrité SQLite : ok \nClés étrangères : aucune violation."));

    ASSERT_TRUE(Exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
    // Twelve steps point at developments 1001 to 1012, which do not exist.
    for (int i = 1; i <= 12; ++i) {
        storage::BindInt(1, 1000 + i);
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO steps (development_id, label, duration_sec) VALUES (?, 'x', 1)")));
    }
    ASSERT_TRUE(Exec(QStringLiteral("PRAGMA foreign_keys = ON")));
    // The report gives the full count, 12, but lists only the first ten violations, each ending
    // with the parent table.
    const QString report = admin::CheckIntegrity();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Intégrité SQLite : ok \nClés étrangères : 12 violation(s).\n  - table steps, rowid ")))
        << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral("\n  - table steps, rowid ")), 10);
    EXPECT_TRUE(report.endsWith(QStringLiteral(" -> developments")));
}

TEST_F(MaintenanceData, EmptyingRestartsIdsAndAFailureChangesNothing)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO films (name) VALUES ('a'), ('b')")));
    // After emptying, the next insert gets id 1, so emptying also restarts the numbering of ids.
    ASSERT_TRUE(admin::EmptyTable(QStringLiteral("films")));
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM films")), QStringList{"0"});
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO films (name) VALUES ('c')")));
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM films")), QStringList{"1"});

    // A table name holding a double quote. The test writes it in SQL with the quote doubled, while
    // EmptyTable takes the bare name.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE \"a\"\"b\" (x); INSERT INTO \"a\"\"b\" VALUES (1)")));
    EXPECT_TRUE(admin::EmptyTable(QStringLiteral("a\"b")));
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM \"a\"\"b\"")), QStringList{"0"});

    {
        // The default 50 ms wait keeps the refused attempt short. The failure must leave no
        // transaction open behind it.
        admintest::WriteLockHolder lock(db_.Path());
        ASSERT_TRUE(lock.Locked());
        EXPECT_FALSE(admin::EmptyTable(QStringLiteral("films")));
        EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("locked")));
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
    // The lock made the emptying fail, so the row inserted before it is still there.
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM films")), QStringList{"c"});
    EXPECT_FALSE(admin::EmptyTable(QStringLiteral("no_such_table")));
}

// The orphans, a setting and an extra suite are written first, so the reset has to remove them.
TEST_F(MaintenanceData, ResetLeavesOnlyTheDefaultSuitesAndTheSampleScenario)
{
    AddOrphans();
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO settings VALUES ('ui_scale', '2'); "
                                    "INSERT INTO sequences (name) VALUES ('Mienne')")));
    ASSERT_TRUE(admin::ResetToSampleData());
    // The default suites take ids 1 to 3 and sort orders 1 to 3. Suite 2 alone accounts for 4 of
    // the 12 suite steps.
    EXPECT_EQ(Column(QStringLiteral("SELECT id || ' ' || sort_order || ' ' || name FROM sequences ORDER BY id")),
              (QStringList{"1 1 Arrêt + Fixateur simple + Rinçage 10 min",
                           "2 2 Arrêt + Fixateur double (2 x 3 min) + Rinçage 10 min",
                           "3 3 Arrêt + Fixateur simple + Rinçage en 3 bains (5/10/20 inversions)"}));
    EXPECT_EQ(Column(QStringLiteral("SELECT position || ' ' || label || ' ' || duration_sec || ' ' || agit_mode "
                                    "FROM sequence_steps WHERE sequence_id = 2 ORDER BY position")),
              (QStringList{"1 Bain d'arrêt 30 1", "2 Fixateur 1 180 2", "3 Fixateur 2 180 2", "4 Rinçage 600 0"}));
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), QStringList{"12"});
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM developments")), QStringList{"1"});
    // These tables are left empty by the reset rather than given sample rows.
    for (const char* table : {"films", "developers", "dev_times", "settings", "run_log", "csv_imports"})
        EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), QStringList{"0"}) << table;

    // The seeding adds nothing while a suite exists.
    admin::SeedDefaultSuites();
    EXPECT_EQ(admin::CountSuites(), 3);
}

// A trigger refuses any delete from an extra table. Since the reset then fails, its deletes
// evidently reach tables beyond the program's own.
TEST_F(MaintenanceData, ResetThatFailsChangesNothing)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO films (name) VALUES ('stays')")));
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE zz_guard (x); INSERT INTO zz_guard VALUES (1); "
                                    "CREATE TRIGGER zz_keep BEFORE DELETE ON zz_guard "
                                    "BEGIN SELECT RAISE(ABORT, 'guarded'); END")));
    // The failure names the trigger's message, the film stays, and no transaction is left open.
    EXPECT_FALSE(admin::ResetToSampleData());
    EXPECT_EQ(admin::AdminLastError, QStringLiteral("guarded"));
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM films")), QStringList{"stays"});
    EXPECT_FALSE(storage::TransactionIsOpen());
}

// The reset is all or nothing up to the last seeded row: a seeding that fails half-way leaves
// the old contents, never an emptied base or a suite cut short.
TEST_F(MaintenanceData, ResetWhoseSeedingFailsHalfWayKeepsTheOldContents)
{
    // Each case lets the table reach AllowedRows rows and then refuses the next insert. For
    // example, {"sequence_steps", 4} refuses the fifth suite step, and {"developments", 0} refuses
    // the first development.
    const struct {
        const char* Table;
        int AllowedRows;   // the insert after this many rows is refused
    } cases[] = {{"sequences", 1}, {"sequence_steps", 4}, {"sequence_steps", 11}, {"developments", 0},
                 {"steps", 2}};
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.Table);
        // Every round starts from the same old contents: one film, one setting, one suite, one
        // development, and no suite steps.
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequences; "
                                        "INSERT INTO films (name) VALUES ('stays'); "
                                        "INSERT INTO settings VALUES ('ui_scale', '2'); "
                                        "INSERT INTO sequences (name) VALUES ('Mienne'); "
                                        "INSERT INTO developments (name) VALUES ('Le mien')")));
        ASSERT_TRUE(Exec(QStringLiteral("CREATE TRIGGER seed_breaks BEFORE INSERT ON ") + table
                         + QStringLiteral(" WHEN (SELECT COUNT(*) FROM ") + table + QStringLiteral(") >= ")
                         + QString::number(c.AllowedRows)
                         + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'seed refused'); END")));
        EXPECT_FALSE(admin::ResetToSampleData()) << c.Table << " " << c.AllowedRows;
        EXPECT_EQ(admin::AdminLastError, QStringLiteral("seed refused")) << c.Table;
        EXPECT_FALSE(storage::TransactionIsOpen());
        EXPECT_EQ(Column(QStringLiteral("SELECT name FROM films")), QStringList{"stays"}) << c.Table;
        EXPECT_EQ(Column(QStringLiteral("SELECT setting_value FROM settings WHERE setting_key = 'ui_scale'")), QStringList{"2"});
        EXPECT_EQ(Column(QStringLiteral("SELECT name FROM sequences")), QStringList{"Mienne"}) << c.Table;
        EXPECT_EQ(Column(QStringLiteral("SELECT name FROM developments")), QStringList{"Le mien"}) << c.Table;
        EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), QStringList{"0"}) << c.Table;
        // The trigger is dropped, and the film and setting are cleared so that the next round's
        // inserts start from the same state.
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER seed_breaks; DELETE FROM films; DELETE FROM settings")));
    }
    // Without the fault the same reset goes through.
    ASSERT_TRUE(admin::ResetToSampleData());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), QStringList{"12"});
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM steps")), QStringList{"4"});
}

// A process killed in the middle of the seeding (kill -9 from inside the insert of the fifth
// suite step): at the next opening the base holds its old contents, whole.
TEST_F(MaintenanceData, ResetKilledDuringTheSeedingLeavesTheOldContentsAtTheNextOpening)
{
    // The trigger calls die_now before the fifth suite step is inserted, while the reset's
    // transaction is still open.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO films (name) VALUES ('stays'); "
                                    "INSERT INTO sequences (name) VALUES ('Mienne'); "
                                    "CREATE TRIGGER die_half_way BEFORE INSERT ON sequence_steps "
                                    "WHEN (SELECT COUNT(*) FROM sequence_steps) >= 4 BEGIN SELECT die_now(); END")));
    const QString path = db_.Path();
    // The parent closes its connection before forking, so the child opens its own handle instead
    // of sharing one across the fork.
    db_.Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 2 means the child could not open the database.
        if (!storage::OpenConnection(path))
            _exit(2);
        // die_now sends SIGKILL to the child itself, so no rollback, close or exit code of the
        // child ever runs.
        sqlite3_create_function(
            storage::DbHandle(), "die_now", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context*, int, sqlite3_value**) { ::kill(::getpid(), SIGKILL); }, nullptr, nullptr);
        admin::ResetToSampleData();
        // Reached only if the reset returned without being killed. The parent then sees exit code
        // 3 rather than SIGKILL, and the test fails.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have ended by SIGKILL, not by either _exit.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // Reopening brings back the last committed state, and the integrity check confirms the file is
    // whole.
    ASSERT_TRUE(db_.Reopen());
    EXPECT_EQ(Column(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM films")), QStringList{"stays"});
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM sequences")), QStringList{"Mienne"});
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), QStringList{"0"});
    // The development found here is the one the database held before the reset. None of the
    // reset's work survived the kill.
    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM developments")),
              QStringList{QStringLiteral("Développement N&B (exemple)")});
}

} // namespace
