// Opening files of every sort: older versions, the older schema, and files that are no database.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/Migration.h"
#include "tests/support/TestFiles.h"

using namespace storage;
using testsupport::FileBytes;
using testsupport::MakeRawDatabase;

namespace {

class OpenFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { ShutDownDatabase(); }
    QString PathOf(const char* name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

std::vector<QString> ColumnNames(const QString& table)
{
    std::vector<QString> names;
    BindText(1, table);
    if (StartQuery("SELECT name FROM pragma_table_info(?) ORDER BY cid")) {
        while (NextRow())
            names.push_back(ColumnText(0));
        FinishQuery();
    }
    return names;
}

struct StepRow {
    QString Label;
    int Kind;
    bool operator==(const StepRow&) const = default;
};

void PrintTo(const StepRow& r, std::ostream* os)
{
    *os << r.Label.toStdString() << "/" << r.Kind;
}

std::vector<StepRow> StepsOf(int scenarioId)
{
    std::vector<StepRow> rows;
    BindInt(1, scenarioId);
    if (StartQuery("SELECT label, kind FROM steps WHERE development_id = ? ORDER BY position, id")) {
        while (NextRow())
            rows.push_back({ColumnText(0), ColumnInt(1)});
        FinishQuery();
    }
    return rows;
}

int SuiteOf(int scenarioId)
{
    BindInt(1, scenarioId);
    return QueryScalarInt("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ?");
}

// Runs the check in a child process without the right to override file permissions, so that a
// write-protected file is write-protected even when the tests run as root. Returns the child's
// exit status, or -1 when it could not run.
int RunWithoutPrivileges(const std::function<int()>& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A database written by the version before steps had a kind: no developer coefficients,
// developments and sequences without their later columns, run_steps without duration_sec.
const char* kBeforeStepKinds =
    "CREATE TABLE developers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE);"
    "CREATE TABLE sequences (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
    "  sort_order INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE sequence_steps (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "  sequence_id INTEGER NOT NULL REFERENCES sequences(id) ON DELETE CASCADE, position INTEGER NOT NULL DEFAULT 0, "
    "  label TEXT NOT NULL, duration_sec INTEGER NOT NULL CHECK (duration_sec > 0), "
    "  agit_mode INTEGER NOT NULL DEFAULT 0, agit_init_sec INTEGER NOT NULL DEFAULT 0, "
    "  agit_every_sec INTEGER NOT NULL DEFAULT 0, agit_dur_sec INTEGER NOT NULL DEFAULT 0, "
    "  agit_mid_sec INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE developments (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
    "  sort_order INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE steps (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "  development_id INTEGER NOT NULL REFERENCES developments(id) ON DELETE CASCADE, "
    "  position INTEGER NOT NULL DEFAULT 0, label TEXT NOT NULL, duration_sec INTEGER NOT NULL CHECK (duration_sec > 0), "
    "  agit_mode INTEGER NOT NULL DEFAULT 0, agit_init_sec INTEGER NOT NULL DEFAULT 0, "
    "  agit_every_sec INTEGER NOT NULL DEFAULT 0, agit_dur_sec INTEGER NOT NULL DEFAULT 0, "
    "  agit_mid_sec INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE run_steps (position INTEGER PRIMARY KEY, remaining_sec INTEGER NOT NULL DEFAULT 0, "
    "  finished INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO developers (name) VALUES ('Rodinal');"
    // Suites: 1 "Fin" (three steps) sorts before 2 "Fin courte" (two steps, its last two).
    "INSERT INTO sequences (id, name, sort_order) VALUES (1, 'Fin', 1), (2, 'Fin courte', 2), (3, 'Vide', 3);"
    "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec, agit_mode, agit_init_sec, "
    "  agit_every_sec, agit_dur_sec, agit_mid_sec) VALUES "
    "  (1, 1, 'Bain d''arrêt', 30, 1, 0, 0, 0, 0),"
    "  (1, 2, 'Fixateur', 300, 2, 60, 60, 10, 0),"
    "  (1, 3, 'Lavage', 600, 0, 0, 0, 0, 0),"
    "  (2, 1, 'Fixateur', 300, 2, 60, 60, 10, 0),"
    "  (2, 2, 'Lavage', 600, 0, 0, 0, 0, 0);"
    "INSERT INTO developments (id, name) VALUES (10, 'Avec suite'), (11, 'Suite seule'), (12, 'Deux révélateurs'),"
    "  (13, 'Agitation différente'), (14, 'Accents');"
    // 10: pre-soak, developer, then the three steps of "Fin" (continuous plan stored with numbers).
    "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, "
    "  agit_dur_sec, agit_mid_sec) VALUES"
    "  (10, 1, 'Prémouillage', 60, 0, 0, 0, 0, 0),"
    "  (10, 2, 'Révélateur Rodinal', 540, 2, 30, 60, 5, 0),"
    "  (10, 3, 'Bain d''arrêt', 30, 1, 9, 9, 9, 9),"
    "  (10, 4, 'Fixateur', 300, 2, 60, 60, 10, 0),"
    "  (10, 5, 'Lavage', 600, 0, 0, 0, 0, 0),"
    // 11: exactly the steps of "Fin": never linked to it; its last two equal "Fin courte", but
    //     "Fin" is tried first and does not match, so "Fin courte" does.
    "  (11, 1, 'Bain d''arrêt', 30, 1, 0, 0, 0, 0),"
    "  (11, 2, 'Fixateur', 300, 2, 60, 60, 10, 0),"
    "  (11, 3, 'Lavage', 600, 0, 0, 0, 0, 0),"
    // 12: two developer steps at the same lowest position, and a later one.
    "  (12, 1, 'révélateur A', 300, 0, 0, 0, 0, 0),"
    "  (12, 1, 'Révélateur B', 300, 0, 0, 0, 0, 0),"
    "  (12, 2, 'Révélateur C', 300, 0, 0, 0, 0, 0),"
    "  (12, 3, 'Prémouillage ', 60, 0, 0, 0, 0, 0),"
    // 13: trailing steps that differ from "Fin courte" only in the fixer's agitation.
    "  (13, 1, 'Révélateur', 300, 0, 0, 0, 0, 0),"
    "  (13, 2, 'Fixateur', 300, 2, 60, 60, 10, 5),"
    "  (13, 3, 'Lavage', 600, 0, 0, 0, 0, 0),"
    // 14: LIKE folds ASCII letters only: an accented capital is not a developer step, ASCII capitals are.
    "  (14, 1, 'RÉVÉLATEUR', 300, 0, 0, 0, 0, 0),"
    "  (14, 2, 'RéVéLATEUR', 300, 0, 0, 0, 0, 0);";

} // namespace

TEST_F(OpenFiles, MissingFileBecomesANewDatabase)
{
    const QString path = PathOf("Velorane.db");
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    EXPECT_TRUE(IsDatabaseOpen());
    EXPECT_EQ(LegacySchemaFound, 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"),
              12);
    EXPECT_EQ(CountDevelopments(), 1);
}

// A database made before the step look-ups had their indexes gets them at its next opening,
// its rows unchanged.
TEST_F(OpenFiles, StepIndexesAreAddedAtOpening)
{
    const QString path = PathOf("before-indexes.db");
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    ASSERT_EQ(ExecSql("DROP INDEX steps_development; DROP INDEX sequence_steps_sequence"), 1);
    const auto rows = [] {
        return QueryScalarInt64("SELECT (SELECT COUNT(*) FROM steps) * 1000 + (SELECT COUNT(*) FROM sequence_steps)");
    };
    const int64_t before = rows();
    ShutDownDatabase();
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                             "AND name IN ('steps_development', 'sequence_steps_sequence')"),
              2);
    EXPECT_EQ(rows(), before);
}

TEST_F(OpenFiles, ZeroByteFileBecomesANewDatabase)
{
    const QString path = PathOf("empty.db");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, QByteArray()));
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    EXPECT_EQ(CountDevelopments(), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps"), 4);
}

TEST_F(OpenFiles, OlderSchemaIsRefusedAndLeftByteForByte)
{
    const QString path = PathOf("ancien.db");
    ASSERT_TRUE(MakeRawDatabase(path,
                                "CREATE TABLE developments (id INTEGER PRIMARY KEY, name TEXT);"
                                "CREATE TABLE steps (id INTEGER PRIMARY KEY, development_id INTEGER, position INTEGER, "
                                "  label TEXT, duration_sec INTEGER, agitation TEXT);"
                                "INSERT INTO developments VALUES (1, 'Ancien');"
                                "INSERT INTO steps VALUES (1, 1, 1, 'Révélateur', 420, 'toutes les minutes');"));
    const QByteArray before = FileBytes(path);

    EXPECT_EQ(OpenAndMigrateDatabase(path), 0);
    EXPECT_EQ(LegacySchemaFound, 1);
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_TRUE(FileBytes(path) == before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"ancien.db"});

    // Start-up archives it under another name; the same path then gets a new database.
    ASSERT_TRUE(QFile::rename(path, PathOf("ancien_archive.db")));
    EXPECT_EQ(OpenAndMigrateDatabase(path), 1);
    EXPECT_EQ(LegacySchemaFound, 0);
    EXPECT_EQ(CountDevelopments(), 1);
}

TEST_F(OpenFiles, DatabaseBeforeStepKindsIsMigrated)
{
    const QString path = PathOf("v1.db");
    ASSERT_TRUE(MakeRawDatabase(path, kBeforeStepKinds));
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    EXPECT_EQ(LegacySchemaFound, 0);

    // Added columns stand at the end of their tables, in the order they were added.
    EXPECT_EQ(ColumnNames("developments"),
              (std::vector<QString>{"id", "name", "sort_order", "dev_time_id", "active", "proc_kind", "target_temp",
                                    "temp_tol", "notes", "memo_orig_sec", "memo_last_sec", "memo_last_temp",
                                    "memo_last_date", "memo_films", "memo_note", "sequence_id"}));
    EXPECT_EQ(ColumnNames("developers"),
              (std::vector<QString>{"id", "name", "temp_coeff_pct", "rotary_reduction", "push_factor", "pull_factor",
                                    "dilution_exponent", "auto_corr", "stock_film_pct", "coeff_validated",
                                    "coeff_user"}));
    EXPECT_EQ(ColumnNames("sequences"), (std::vector<QString>{"id", "name", "sort_order", "user_modified"}));
    EXPECT_EQ(ColumnNames("run_steps"),
              (std::vector<QString>{"position", "remaining_sec", "finished", "duration_sec"}));
    EXPECT_EQ(ColumnNames("steps").back(), QString("kind"));
    // Tables the old version did not have are created whole.
    EXPECT_EQ(ColumnNames("csv_imports").size(), 5u);
    EXPECT_EQ(ColumnNames("run_log").size(), 12u);

    // Kinds, and the trailing suite steps replaced by the link to the suite.
    EXPECT_EQ(StepsOf(10), (std::vector<StepRow>{{"Prémouillage", 1}, {"Révélateur Rodinal", 2}}));
    EXPECT_EQ(SuiteOf(10), 1);
    EXPECT_EQ(StepsOf(11), (std::vector<StepRow>{{"Bain d'arrêt", 0}}));
    EXPECT_EQ(SuiteOf(11), 2);
    EXPECT_EQ(StepsOf(12), (std::vector<StepRow>{{"révélateur A", 2},
                                                 {"Révélateur B", 2},
                                                 {"Révélateur C", 0},
                                                 {"Prémouillage ", 0}}));
    EXPECT_EQ(SuiteOf(12), 0);
    EXPECT_EQ(StepsOf(13).size(), 3u);
    EXPECT_EQ(SuiteOf(13), 0);
    EXPECT_EQ(StepsOf(14), (std::vector<StepRow>{{"RÉVÉLATEUR", 0}, {"RéVéLATEUR", 2}}));

    // The suites themselves are untouched; a scenario existed, so no sample was added.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM sequence_steps"), 5);
    EXPECT_EQ(CountDevelopments(), 5);
    // The developer of that version got the column defaults, which differ from the reference
    // set of the marking, so it counts as set by hand.
    EXPECT_EQ(QueryScalarInt("SELECT coeff_user FROM developers WHERE name = 'Rodinal'"), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM developers WHERE temp_coeff_pct = 7 AND push_factor = 1.23"), 1);

    // A second start changes nothing more.
    ShutDownDatabase();
    const QByteArray after = FileBytes(path);
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    ShutDownDatabase();
    EXPECT_TRUE(FileBytes(path) == after);
}

TEST_F(OpenFiles, LinkingHappensOnlyInTheStartThatAddsTheKind)
{
    const QString path = PathOf("v1.db");
    ASSERT_TRUE(MakeRawDatabase(path, kBeforeStepKinds));
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    // A scenario that ends like a suite, written after the migration, stays as it is.
    ASSERT_EQ(ExecSql("INSERT INTO developments (id, name) VALUES (30, 'Nouveau');"
                      "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode) VALUES "
                      "(30, 1, 'Révélateur', 300, 0), (30, 2, 'Lavage', 600, 0)"),
              1);
    ASSERT_EQ(ExecSql("INSERT INTO sequences (id, name) VALUES (9, 'Lavage seul');"
                      "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec) VALUES (9, 1, 'Lavage', 600)"),
              1);
    ShutDownDatabase();
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    EXPECT_EQ(StepsOf(30).size(), 2u);
    EXPECT_EQ(SuiteOf(30), 0);
}

TEST_F(OpenFiles, ScenarioWhoseLinkFailsKeepsItsSteps)
{
    const QString path = PathOf("v1.db");
    ASSERT_TRUE(MakeRawDatabase(path, kBeforeStepKinds));
    // Another scenario ending like "Fin", whose update the database refuses.
    ASSERT_TRUE(MakeRawDatabase(
        path,
        "INSERT INTO developments (id, name) VALUES (40, 'Refusé');"
        "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, "
        "  agit_dur_sec, agit_mid_sec) VALUES"
        "  (40, 1, 'Révélateur', 300, 0, 0, 0, 0, 0),"
        "  (40, 2, 'Bain d''arrêt', 30, 1, 0, 0, 0, 0),"
        "  (40, 3, 'Fixateur', 300, 2, 60, 60, 10, 0),"
        "  (40, 4, 'Lavage', 600, 0, 0, 0, 0, 0);"
        "CREATE TRIGGER refuse_link BEFORE UPDATE ON developments WHEN OLD.id = 40 "
        "BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    // Its steps were not deleted without the link...
    EXPECT_EQ(StepsOf(40).size(), 4u);
    EXPECT_EQ(SuiteOf(40), 0);
    // ...and the other scenarios were linked all the same.
    EXPECT_EQ(SuiteOf(10), 1);
    EXPECT_EQ(StepsOf(10).size(), 2u);
}

TEST_F(OpenFiles, CoefficientMarkingComparesWithTheReferenceSet)
{
    const QString path = PathOf("coeff.db");
    ASSERT_TRUE(MakeRawDatabase(
        path,
        "CREATE TABLE developers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
        "  temp_coeff_pct REAL NOT NULL DEFAULT 7.000, rotary_reduction REAL NOT NULL DEFAULT 0.850, "
        "  push_factor REAL NOT NULL DEFAULT 1.230, pull_factor REAL NOT NULL DEFAULT 0.800, "
        "  dilution_exponent REAL NOT NULL DEFAULT 0.760);"
        "INSERT INTO developers (name, temp_coeff_pct, rotary_reduction, push_factor, pull_factor, dilution_exponent)"
        "  VALUES ('Reference', 8.8, 0.85, 1.25, 0.85, 0.5),"
        "         ('Presque', 8.8005, 0.8505, 1.2495, 0.85, 0.5),"
        "         ('Main', 7, 0.85, 1.25, 0.85, 0.5),"
        "         ('Tire', 8.8, 0.85, 1.25, 0.86, 0.5);"));
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    struct Case {
        const char* Name;
        int CoeffUser;
    };
    for (const Case& c : {Case{"Reference", 0}, Case{"Presque", 0}, Case{"Main", 1}, Case{"Tire", 1}}) {
        BindText(1, c.Name);
        EXPECT_EQ(QueryScalarInt("SELECT coeff_user FROM developers WHERE name = ?"), c.CoeffUser) << c.Name;
    }
    // The columns that were present keep their values; the others get their defaults.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM developers WHERE auto_corr = 1 AND stock_film_pct = 0 "
                             "AND coeff_validated = 0"),
              4);
}

TEST_F(OpenFiles, TextFileIsRefusedAndLeftAsItWas)
{
    const QString path = PathOf("notes.txt");
    const QByteArray text = "Films à développer :\nHP5 à 800 ISO\nFP4\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(path, text));
    EXPECT_EQ(OpenAndMigrateDatabase(path), 0);
    EXPECT_EQ(LegacySchemaFound, 0);
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_TRUE(FileBytes(path) == text);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"notes.txt"});
}

TEST_F(OpenFiles, ReadOnlyDatabaseIsRefusedAndLeftAsItWas)
{
    const QString path = PathOf("lecture_seule.db");
    ASSERT_TRUE(MakeRawDatabase(path, "CREATE TABLE films (id INTEGER PRIMARY KEY, name TEXT)"));
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.path().toUtf8().constData(), 0755), 0);   // reachable by the child
    const QByteArray before = FileBytes(path);
    const int result = RunWithoutPrivileges([&] {
        const int opened = OpenAndMigrateDatabase(path);
        const bool closed = !IsDatabaseOpen();
        return opened == 0 && closed && LegacySchemaFound == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(FileBytes(path) == before);
}

TEST_F(OpenFiles, PathInAMissingFolderFailsWithoutCreatingIt)
{
    const QString path = PathOf("absent/Velorane.db");
    EXPECT_EQ(OpenAndMigrateDatabase(path), 0);
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_FALSE(QFileInfo::exists(PathOf("absent")));
}

TEST_F(OpenFiles, FolderPathFails)
{
    EXPECT_EQ(OpenAndMigrateDatabase(dir_.path()), 0);
    EXPECT_FALSE(IsDatabaseOpen());
}

TEST_F(OpenFiles, ConnectionPrimitivesNeverCreateOrReplaceByAccident)
{
    const QString path = PathOf("x.db");
    EXPECT_FALSE(OpenConnection(path));   // no create
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(MakeRawDatabase(path, "CREATE TABLE keep (v); INSERT INTO keep VALUES (42)"));
    const QByteArray before = FileBytes(path);
    EXPECT_FALSE(CreateConnection(path));   // exclusive: an existing file is never truncated
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_TRUE(FileBytes(path) == before);

    ASSERT_TRUE(OpenConnection(path));
    EXPECT_EQ(QueryScalarInt("SELECT v FROM keep"), 42);
    ShutDownDatabase();

    const QString fresh = PathOf("neuf.db");
    ASSERT_TRUE(CreateConnection(fresh));
    EXPECT_TRUE(IsDatabaseOpen());
    EXPECT_EQ(ExecSql("CREATE TABLE t (a)"), 1);
}

TEST_F(OpenFiles, UriLikeFileNameIsAPlainFile)
{
    // Run from the temporary folder so the relative name lands there.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const int result = OpenAndMigrateDatabase("file:base.db?mode=memory");
    ShutDownDatabase();
    QDir::setCurrent(previous);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(QFileInfo(PathOf("file:base.db?mode=memory")).isFile());
}

TEST_F(OpenFiles, OpeningAnotherFileClosesTheFirst)
{
    ASSERT_EQ(OpenAndMigrateDatabase(PathOf("a.db")), 1);
    ASSERT_EQ(ExecSql("UPDATE developments SET name = 'A'"), 1);
    ASSERT_EQ(OpenAndMigrateDatabase(PathOf("b.db")), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM developments WHERE name = 'A'"), 0);
}

// Files that open but cannot hold the program's data: a database in a folder that does not let
// the journal be made, and a device. Each is refused untouched, so start-up shows its stop box
// instead of running with every write lost.
TEST_F(OpenFiles, UnwritableDatabasesAreRefusedUntouched)
{
    struct Case {
        const char* name;
        bool existing;   // a migrated database, else an empty file
        mode_t folderMode;
    };
    const Case cases[] = {
        {"empty file in a read-only folder", false, 0555},
        {"database in a read-only folder", true, 0555},
        {"database in a folder without write permission", true, 0500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir parent;
        ASSERT_TRUE(parent.isValid());
        ASSERT_EQ(::chmod(parent.path().toUtf8().constData(), 0755), 0);
        const QString folder = parent.filePath("data");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + "/x.db";
        if (c.existing) {
            ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
            ShutDownDatabase();
        } else {
            ASSERT_TRUE(testsupport::WriteFileBytes(path, QByteArray()));
        }
        // Owned by the unprivileged user, as the user's own data folder would be.
        ASSERT_EQ(::chown(folder.toUtf8().constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path.toUtf8().constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(path.toUtf8().constData(), 0644), 0);
        ASSERT_EQ(::chmod(folder.toUtf8().constData(), c.folderMode), 0);
        const QByteArray before = FileBytes(path);
        const int result = RunWithoutPrivileges([&] {
            const int opened = OpenAndMigrateDatabase(path);
            return opened == 0 && !IsDatabaseOpen() ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(FileBytes(path) == before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"x.db"});
        ::chmod(folder.toUtf8().constData(), 0755);
    }

    EXPECT_EQ(OpenAndMigrateDatabase("/dev/null"), 0);
    EXPECT_FALSE(IsDatabaseOpen());
}

// Another program holding the database locked: the opening gives up after one busy wait
// instead of waiting that long for every statement.
TEST_F(OpenFiles, ALockedDatabaseIsRefusedAfterOneWait)
{
    const QString path = PathOf("x.db");
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    ShutDownDatabase();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const char* lock : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"}) {
        SCOPED_TRACE(lock);
        ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(OpenAndMigrateDatabase(path), 0);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(IsDatabaseOpen());
        EXPECT_LT(waited, std::chrono::seconds(8));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
    EXPECT_EQ(OpenAndMigrateDatabase(path), 1);
}

// A file whose schema reads but whose scenarios' page is damaged: refused untouched (no sample
// scenario written into it), and the damage is told apart from other failures.
TEST_F(OpenFiles, ADamagedDatabaseIsRefusedUntouched)
{
    const QString path = PathOf("x.db");
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    // The table and its name index: counting the scenarios may read either.
    std::vector<int> roots;
    if (StartQuery("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'developments' AND rootpage > 0")) {
        while (NextRow())
            roots.push_back(ColumnInt(0));
    }
    const int pageSize = QueryScalarInt("PRAGMA page_size");
    ShutDownDatabase();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_FALSE(DatabaseDamageSeen());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (const int root : roots) {
            ASSERT_GT(root, 1);
            ASSERT_TRUE(file.seek(static_cast<qint64>(root - 1) * pageSize));
            ASSERT_EQ(file.write(QByteArray(16, '\x77')), 16);   // no valid page type
        }
    }
    const QByteArray before = FileBytes(path);
    EXPECT_EQ(OpenAndMigrateDatabase(path), 0);
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_TRUE(DatabaseDamageSeen());
    EXPECT_TRUE(FileBytes(path) == before);

    // A sound file clears the mark.
    EXPECT_EQ(OpenAndMigrateDatabase(PathOf("sound.db")), 1);
    EXPECT_FALSE(DatabaseDamageSeen());
}
