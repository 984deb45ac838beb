/*
 * Exercises database copies: automatic ones named from the clock and a cleaned reason, copies
 * placed beside the database, pruning to the twenty newest copies of this database, and copies
 * taken while a transaction is open or another program holds a lock. The fixture opens a temporary
 * database, pins a fake clock and a zero UTC offset so copy names are predictable, and works out
 * the backups folder path beside the database. TearDown puts the real clock back. The helpers open
 * each copy read-only through raw SQLite, apart from the storage module's connection, to check its
 * integrity and count its rows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include <sqlite3.h>
#include <sys/mount.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "storage/Migration.h"
#include "tests/support/TempDatabase.h"

namespace {

// 15 March 2024, 14:25:30 in the local epoch base.
constexpr int64_t kCopyTime = 1710512730;

// Opens a copy on its own and asks SQLite to check it.
QString IntegrityOf(const QString& path)
{
    sqlite3* db = nullptr;
    // The copy is opened read-only so that checking it never writes to it. sqlite3_open_v2 can
    // hand back a handle even when it fails, which is why the handle is closed before returning.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    QString result;
    sqlite3_stmt* statement = nullptr;
    // Only the first row is read. A sound file gives the single row "ok", so any other text,
    // including a prepare or step error message, fails the callers' comparison with "ok".
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        result = QString::fromUtf8(sqlite3_errmsg(db));
    // The statement is finalized before the connection is closed, so no live statement is left on
    // it.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// One number read from a copy, or -1.
int64_t ScalarOf(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // -1 stands for an unopenable copy or a failed query, since a COUNT is never negative.
    int64_t value = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

std::set<QString> FilesIn(const QString& folder)
{
    std::set<QString> names;
    // Only names are kept, so two listings compare equal whatever order the folder returns them
    // in.
    for (const platform::FolderEntry& e : platform::ListFolder(folder))
        names.insert(e.Name);
    return names;
}

// The names one a line, for a readable failure.
std::string Listed(const std::set<QString>& names)
{
    // The callers stream this after an EXPECT or compare it directly, so that a mismatch prints
    // every name.
    std::string text;
    for (const QString& name : names)
        text += name.toStdString() + '\n';
    return text;
}

// Creates or truncates the file and leaves exactly one byte in it. The link test relies on that
// size to prove nothing was written through a link to the victim file.
bool Touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("x");
    return true;
}

class BackupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        // Every copy made without moving the clock carries the same timestamp in its name, and the
        // zero offset makes local time equal UTC.
        clock.Utc = kCopyTime;
        platform::SetClockSource(&clock);
        platform::SetLocalUtcOffsetSeconds(0);
        // Only the path is computed here; several tests check whether the folder exists and what
        // it holds.
        backups = db.Folder() + QStringLiteral("/backups");
    }
    void TearDown() override
    {
        // Restores the real clock and offset so later tests in the same binary are unaffected.
        platform::SetClockSource(nullptr);
        platform::ResetLocalUtcOffset();
    }
    void AddFilm(const QString& name)
    {
        // Parameter 1 binds the single "?" of the insert, and ExecSql's 1 is taken as success.
        storage::BindText(1, name);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("INSERT INTO films (name) VALUES (?)")), 1);
    }

    testsupport::TempDatabase db;
    platform::FakeClock clock;
    QString backups;
};

TEST_F(BackupsTest, TheCopyIsNamedAfterDatabaseTimeAndReason)
{
    // The space in the reason becomes an underscore, and the timestamp reads year-month-day,
    // underscore, hours-minutes-seconds from the fake clock.
    const QString path = storage::MakeAutomaticBackup(QStringLiteral("suppression suite"));
    EXPECT_EQ(path, backups + QStringLiteral("/Velorane_auto_20240315_142530_suppression_suite.db"));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(IntegrityOf(path), QStringLiteral("ok"));
    EXPECT_EQ(ScalarOf(path, "SELECT COUNT(*) FROM steps"), 4);   // the sample scenario came along
    // Only the copy is left in the folder: no temporary file stays behind.
    EXPECT_EQ(FilesIn(backups), (std::set<QString>{QStringLiteral("Velorane_auto_20240315_142530_suppression_suite.db")}));
}

TEST_F(BackupsTest, ReasonsAreCleanedForTheFileName)
{
    struct Case {
        const char* Reason;
        const char* Suffix;
    };
    const Case cases[] = {
        {"a/b:c", "_a_b_c.db"},
        {"", "_sans_nom.db"},
        {"remplacement scenario", "_remplacement_scenario.db"},
        {"x*y?\"<>|\\z", "_x_y______z.db"},
    };
    // All cases share one clock second, so only their distinct suffixes keep the copies apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        const QString path = storage::MakeAutomaticBackup(QString::fromUtf8(c.Reason));
        EXPECT_EQ(path, backups + QStringLiteral("/Velorane_auto_20240315_142530") + QString::fromUtf8(c.Suffix));
        EXPECT_TRUE(QFileInfo(path).isFile());
    }
    // SafeFileName trims the outer spaces and replaces the colon but keeps the inner space.
    // Automatic copy names, by contrast, showed spaces turned into underscores.
    EXPECT_EQ(storage::SafeFileName(QStringLiteral("  Ilford: ID-11  ")), QStringLiteral("Ilford_ ID-11"));
    // Text made only of spaces trims to empty and gets the same placeholder as an empty reason.
    EXPECT_EQ(storage::SafeFileName(QStringLiteral("   ")), QStringLiteral("sans_nom"));
    // A leading "." would hide the file from the user and from every folder import.
    EXPECT_EQ(storage::SafeFileName(QStringLiteral(".cache")), QStringLiteral("_cache"));
    // " " trims to ".", and its leading dot is replaced. For "..", only the first dot goes.
    EXPECT_EQ(storage::SafeFileName(QStringLiteral(" .")), QStringLiteral("_"));
    EXPECT_EQ(storage::SafeFileName(QStringLiteral("..")), QStringLiteral("_."));
    // Newlines and tabs are replaced like the other forbidden characters.
    EXPECT_EQ(storage::SafeFileName(QStringLiteral("a\nb\tc")), QStringLiteral("a_b_c"));
}

TEST_F(BackupsTest, TheSameSecondAndReasonReplaceTheEarlierCopy)
{
    const QString first = storage::MakeAutomaticBackup(QStringLiteral("modification suite"));
    AddFilm(QStringLiteral("Pan F"));
    // Same second and same reason give the same name, so the second copy overwrites the first.
    const QString second = storage::MakeAutomaticBackup(QStringLiteral("modification suite"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(FilesIn(backups).size(), 1u);
    // The row added between the two copies proves the file on disk is the later copy.
    EXPECT_EQ(ScalarOf(second, "SELECT COUNT(*) FROM films WHERE name = 'Pan F'"), 1);
}

TEST_F(BackupsTest, PruningKeepsTheTwentyNewestCopiesOfThisDatabaseOnly)
{
    // The folder is created up front so the foreign files are in place before the first copy is
    // made.
    ASSERT_TRUE(QDir().mkpath(backups));
    // Another database's copies (they sort before ours), a copy of a database that is itself
    // named like a copy, and files that are no copies at all.
    const std::set<QString> foreign = [] {
        std::set<QString> names;
        for (int i = 0; i < 25; ++i)
            names.insert(QStringLiteral("Archive_auto_200001%1_000000_x.db").arg(i + 1, 2, 10, QLatin1Char('0')));
        // The stem holds the copy pattern twice, so the name belongs to a database that is itself
        // named like a copy. The checks below show pruning leaves it alone.
        names.insert(QStringLiteral("Velorane_auto_20000101_000000_x_auto_20000101_000000_y.db"));
        names.insert(QStringLiteral("Velorane_test_auto_20000101_000000_x.db"));
        names.insert(QStringLiteral("Velorane_auto_notes.db"));
        names.insert(QStringLiteral("Velorane_auto_20000101_000000_x.db.txt"));
        names.insert(QStringLiteral("Velorane_backup_20000101_000000.db"));
        names.insert(QStringLiteral("notes.txt"));
        return names;
    }();
    for (const QString& name : foreign)
        ASSERT_TRUE(Touch(backups + QLatin1Char('/') + name));
    // A folder named like the oldest possible copy. It survives, so pruning counts only regular
    // files of this database.
    const QString folderLikeCopy = QStringLiteral("Velorane_auto_19990101_000000_dossier.db");
    ASSERT_TRUE(QDir(backups).mkdir(folderLikeCopy));

    std::vector<QString> made;
    // Twenty-one copies one second apart, so every name is distinct and later names sort later.
    for (int i = 0; i < 21; ++i) {
        made.push_back(QFileInfo(storage::MakeAutomaticBackup(QStringLiteral("suppression scenario"))).fileName());
        ASSERT_FALSE(made.back().isEmpty());
        clock.Utc += 1;
        // Through the twentieth copy the oldest must still exist; pruning starts only once a
        // twenty-first copy exists.
        if (i < 20) {
            EXPECT_TRUE(QFileInfo::exists(backups + QLatin1Char('/') + made.front())) << i;
        }
    }

    const std::set<QString> left = FilesIn(backups);
    // After twenty-one copies, exactly the oldest one has been removed.
    EXPECT_EQ(left.count(made.front()), 0u);   // the oldest copy of this database went
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_EQ(left.count(made[i]), 1u) << made[i].toStdString();
    for (const QString& name : foreign)
        EXPECT_EQ(left.count(name), 1u) << name.toStdString();
    EXPECT_TRUE(QFileInfo(backups + QLatin1Char('/') + folderLikeCopy).isDir());
    // Twenty of our copies, every foreign file, and the folder that only looks like a copy.
    EXPECT_EQ(left.size(), 20u + foreign.size() + 1u);
}

TEST_F(BackupsTest, TheCopyJustMadeSurvivesAClockSetBack)
{
    // Twenty copies one second apart fill the limit exactly.
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(storage::MakeAutomaticBackup(QStringLiteral("r")).isEmpty());
        clock.Utc += 1;
    }
    // An hour back, the new copy's name sorts before all twenty others. Pruning by name order
    // alone would delete the copy just made; instead one older copy goes and the count stays at
    // twenty.
    clock.Utc = kCopyTime - 3600;
    const QString early = storage::MakeAutomaticBackup(QStringLiteral("r"));
    ASSERT_FALSE(early.isEmpty());
    EXPECT_TRUE(QFileInfo(early).isFile());
    EXPECT_EQ(FilesIn(backups).size(), 20u);
}

TEST_F(BackupsTest, ACopyTakenDuringOurTransactionHoldsCommittedDataOnly)
{
    AddFilm(QStringLiteral("Committed"));
    storage::BeginTransaction();
    AddFilm(QStringLiteral("Pending"));
    // The copy is made while our connection holds an uncommitted insert.
    const QString path = storage::MakeAutomaticBackup(QStringLiteral("remplacement scenario"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(IntegrityOf(path), QStringLiteral("ok"));
    EXPECT_EQ(ScalarOf(path, "SELECT COUNT(*) FROM films WHERE name = 'Committed'"), 1);
    EXPECT_EQ(ScalarOf(path, "SELECT COUNT(*) FROM films WHERE name = 'Pending'"), 0);
    // Our transaction is intact and still ours to finish.
    EXPECT_TRUE(storage::CommitTransaction());
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM films WHERE name = 'Pending'")), 1);
    // The copy was taken before the commit, so it still holds only the committed row.
    EXPECT_EQ(ScalarOf(path, "SELECT COUNT(*) FROM films"), 1);
}

TEST_F(BackupsTest, ACopyOfAnIdleConnectionIsComplete)
{
    // Long names, so that the database spans many pages.
    storage::BeginTransaction();
    // Two hundred names of over 500 characters each come to more than 100 KB, spread over many
    // pages.
    for (int i = 0; i < 200; ++i)
        AddFilm(QString::number(i) + QString(500, QLatin1Char('x')));
    ASSERT_TRUE(storage::CommitTransaction());
    const QString path = storage::MakeAutomaticBackup(QStringLiteral("suppression scenario"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(IntegrityOf(path), QStringLiteral("ok"));
    EXPECT_EQ(ScalarOf(path, "SELECT COUNT(*) FROM films"), 200);
    // The connection goes on working after the copy.
    AddFilm(QStringLiteral("Après"));
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM films")), 201);
}

// A copy beside the database is reported made only once it is whole on the disk, and nothing is
// written through a link at the copy's name or at its partial file's name.
TEST_F(BackupsTest, ACopyIsReportedOnlyWhenOnTheDiskAndNeverThroughALink)
{
    AddFilm(QStringLiteral("FP4"));
    // A target beside the database, named in the user-copy pattern at the fake clock's second.
    const QString target = db.Folder() + QStringLiteral("/Velorane_backup_20240315_142530.db");
    const QString victim = db.Folder() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(Touch(victim));
    const std::set<QString> before = FilesIn(db.Folder());
    // Both faults strike before the copy is in place. The folder must then match the snapshot
    // exactly, with no partial file left.
    for (platform::WholeFileFault fault : {platform::WholeFileFault::AtSync, platform::WholeFileFault::AtRename}) {
        platform::SetWholeFileFaultForTests(fault, EIO);
        EXPECT_FALSE(storage::CopyOpenDatabase(target));
        platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
        EXPECT_EQ(FilesIn(db.Folder()), before) << Listed(FilesIn(db.Folder()));
    }
    // A link at the copy's name, or at its partial file's name (even to nothing), stays as it is.
    for (const QString& name : {target, target + QStringLiteral(".part")}) {
        for (const QString& pointee : {victim, db.Folder() + QStringLiteral("/absent.db")}) {
            SCOPED_TRACE((name + QStringLiteral(" -> ") + pointee).toStdString());
            ASSERT_TRUE(QFile::link(pointee, name));
            EXPECT_FALSE(storage::CopyOpenDatabase(target));
            EXPECT_TRUE(QFileInfo(name).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(db.Folder() + QStringLiteral("/absent.db")));
            EXPECT_EQ(QFileInfo(victim).size(), 1);
            // The link is removed so the next combination starts from a clean folder.
            ASSERT_TRUE(QFile::remove(name));
        }
    }
    // With no link and no fault the same target succeeds, so the earlier refusals came from the
    // links and faults.
    EXPECT_TRUE(storage::CopyOpenDatabase(target));
    EXPECT_EQ(IntegrityOf(target), QStringLiteral("ok"));
}

TEST_F(BackupsTest, NoCopyWithoutADatabaseFile)
{
    // DatabasePath is shared by every test, so it is saved here and restored below.
    const QString saved = storage::DatabasePath;
    // An empty path, a missing file and a folder each give an empty result.
    storage::DatabasePath.clear();
    EXPECT_TRUE(storage::MakeAutomaticBackup(QStringLiteral("x")).isEmpty());
    storage::DatabasePath = db.Folder() + QStringLiteral("/absent.db");
    EXPECT_TRUE(storage::MakeAutomaticBackup(QStringLiteral("x")).isEmpty());
    storage::DatabasePath = db.Folder();
    EXPECT_TRUE(storage::MakeAutomaticBackup(QStringLiteral("x")).isEmpty());
    storage::DatabasePath = saved;
    // No copy named after the missing database was left behind.
    EXPECT_FALSE(QFileInfo::exists(backups + QStringLiteral("/absent_auto_20240315_142530_x.db")));

    // A file where the backups folder should be: no copy, nothing destroyed.
    ASSERT_TRUE(Touch(backups));
    // A plain file stands at the backups folder's path: the copy fails and the file stays a file.
    EXPECT_TRUE(storage::MakeAutomaticBackup(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(QFileInfo(backups).isFile());
}

// Every copy that fails gives its reason, in the system's or the database's words, for the box
// that follows: a file where the backups folder goes, a link at the copy's name, a full disk.
TEST_F(BackupsTest, AFailedCopyGivesItsReason)
{
    AddFilm(QStringLiteral("FP4"));
    // Starting from a stale text shows the reason is overwritten on failure and cleared on
    // success.
    QString failure = QStringLiteral("stale");
    ASSERT_TRUE(Touch(backups));
    EXPECT_TRUE(storage::MakeAutomaticBackup(QStringLiteral("x"), &failure).isEmpty());
    // The reason joins a fixed phrase, the folder path and the system's text for EEXIST.
    EXPECT_EQ(failure, QStringLiteral("unable to create the backups folder ") + backups + QStringLiteral(": File exists"));
    ASSERT_TRUE(QFile::remove(backups));
    EXPECT_FALSE(storage::MakeAutomaticBackup(QStringLiteral("x"), &failure).isEmpty());
    EXPECT_EQ(failure, QString()) << "a copy made leaves no reason behind";

    const QString target = db.Folder() + QStringLiteral("/Velorane_backup_20240315_142530.db");
    // A dangling link at the target's name.
    ASSERT_TRUE(QFile::link(db.Folder() + QStringLiteral("/absent.db"), target));
    EXPECT_FALSE(storage::CopyOpenDatabase(target, &failure));
    EXPECT_EQ(failure, QStringLiteral("unable to put the copy in place: a symbolic link stands at that name"));
    ASSERT_TRUE(QFile::remove(target));

    // ENOSPC injected at the sync step; the reason ends with the system's text for it.
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::AtSync, ENOSPC);
    EXPECT_FALSE(storage::CopyOpenDatabase(target, &failure));
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
    EXPECT_EQ(failure, QStringLiteral("unable to put the copy in place: No space left on device"));
    // The reason is kept for the box whatever runs after the copy.
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM films")), 1);
    // The failure text lives in the caller's variable, so the query run in between leaves it
    // unchanged.
    EXPECT_EQ(failure, QStringLiteral("unable to put the copy in place: No space left on device"));
}

// A real disk that fills: the backups folder on a 64 KiB tmpfs, a database larger than that
// (needs the right to mount; skipped otherwise). Nothing of the copy stays on the full disk.
TEST_F(BackupsTest, AFullDiskIsNamedAndLeavesNothing)
{
    // The mount point has to exist before tmpfs can be mounted on it.
    ASSERT_TRUE(platform::MakeFolder(backups, false));
    const QByteArray native = QFile::encodeName(backups);
    // Mounting needs privileges; without them the test is skipped rather than failed.
    if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // The destructor detaches the mount on every way out of the test, including a failed ASSERT.
    // MNT_DETACH unmounts even while the mount is still in use.
    struct Unmount {
        QByteArray Point;
        ~Unmount() { ::umount2(Point.constData(), MNT_DETACH); }
    } unmount{native};
    ASSERT_EQ(storage::ExecSql(QStringLiteral("CREATE TABLE filler (b BLOB)")), 1);
    // Eight blobs of 32768 bytes make 256 KiB, four times the 64 KiB the tmpfs allows.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(storage::ExecSql(QStringLiteral("INSERT INTO filler VALUES (zeroblob(32768))")), 1);
    QString failure;
    EXPECT_TRUE(storage::MakeAutomaticBackup(QStringLiteral("x"), &failure).isEmpty());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("database or disk is full"))) << failure.toStdString();
    EXPECT_FALSE(storage::LastErrorIsBusy());
    EXPECT_EQ(FilesIn(backups), std::set<QString>{}) << Listed(FilesIn(backups));
}

// A copy cut short (the program killed while writing it) leaves its partial files behind, in the
// backups folder for an automatic copy and beside the database for a copy the user asked for.
// Whichever copy comes next clears those of both kinds, this database's only.
TEST_F(BackupsTest, PartialFilesOfEveryCopyCutShortAreRemovedByTheNextCopyOfAnyKind)
{
    struct Case {
        const char* Name;
        std::function<QString()> Copy;
    };
    // The two ways to make a copy. Each must clear the stale partial files of both kinds.
    const Case cases[] = {
        {"automatic copy", [] { return storage::MakeAutomaticBackup(QStringLiteral("r")); }},
        {"copy beside the database", [] {
             const QString target = storage::BesideCopyPath(storage::DatabasePath);
             return storage::CopyOpenDatabase(target) ? target : QString();
         }},
    };
    const QString beside = db.Folder();
    // Partial files of this database's automatic copies, with ".part" and ".part-" suffixes.
    const std::set<QString> staleInBackups = {
        QStringLiteral("Velorane_auto_20000101_000000_suppression_suite.db.part"),
        QStringLiteral("Velorane_auto_20000101_000000_suppression_suite.db.part-journal"),
        QStringLiteral("Velorane_auto_20000101_000001_x.db.part-wal"),
    };
    // Kept: other databases' files, a ".partial" suffix, a name with no copy pattern, and a
    // user-copy partial file sitting in the backups folder.
    const std::set<QString> keptInBackups = {
        QStringLiteral("Archive_auto_20000101_000000_x.db.part"),
        QStringLiteral("Archive_auto_20000101_000000_x.db.part-journal"),
        QStringLiteral("Velorane_test_auto_20000101_000000_x.db.part"),
        QStringLiteral("Velorane_auto_20000101_000000_x.db.partial"),
        QStringLiteral("Velorane.db.part"),
        QStringLiteral("notes.part"),
        QStringLiteral("Velorane_backup_20000101_000000.db.part"),
    };
    // Partial files of this database's user copies, including the WAL and shared-memory
    // companions.
    const std::set<QString> staleBeside = {
        QStringLiteral("Velorane_backup_20000101_000000.db.part"),
        QStringLiteral("Velorane_backup_20000101_000000.db.part-journal"),
        QStringLiteral("Velorane_backup_20000101_000001.db.part-wal"),
        QStringLiteral("Velorane_backup_20000101_000001.db.part-shm"),
    };
    const std::set<QString> keptBeside = {
        QStringLiteral("Archive_backup_20000101_000000.db.part"),
        QStringLiteral("Archive_backup_20000101_000000.db.part-journal"),
        QStringLiteral("Velorane_test_backup_20000101_000000.db.part"),
        // The copies of a database that is itself a copy of this one are that database's.
        QStringLiteral("Velorane_backup_20000101_000000_backup_20000102_000000.db.part"),
        QStringLiteral("Velorane_backup_20000101_000000_x.db.part"),
        QStringLiteral("Velorane_backup_20000101_000000.db.partial"),
        QStringLiteral("Velorane_backup_20000101_000000.db"),
        QStringLiteral("Velorane_auto_20000101_000000_x.db.part"),
        QStringLiteral("Velorane.db.part"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(QDir().mkpath(backups));
        // Snapshot of the database folder before the stale files are added, so the database's own
        // files are expected unchanged.
        const std::set<QString> before = FilesIn(beside);
        for (const std::set<QString>* names : {&staleInBackups, &keptInBackups})
            for (const QString& name : *names)
                ASSERT_TRUE(Touch(backups + QLatin1Char('/') + name));
        for (const std::set<QString>* names : {&staleBeside, &keptBeside})
            for (const QString& name : *names)
                ASSERT_TRUE(Touch(beside + QLatin1Char('/') + name));

        const QString made = c.Copy();
        ASSERT_FALSE(made.isEmpty());
        ASSERT_TRUE(QFileInfo(made).isFile());
        std::set<QString> expectedInBackups = keptInBackups;
        std::set<QString> expectedBeside = before;
        expectedBeside.insert(keptBeside.begin(), keptBeside.end());
        // An automatic copy lands in the backups folder and a user copy beside the database. The
        // new file is added to the expected set of whichever folder holds it.
        if (QFileInfo(made).absolutePath() == QFileInfo(backups).absoluteFilePath())
            expectedInBackups.insert(QFileInfo(made).fileName());
        else
            expectedBeside.insert(QFileInfo(made).fileName());
        // Listings are compared rather than sets, so a mismatch prints both lists.
        EXPECT_EQ(Listed(FilesIn(backups)), Listed(expectedInBackups));
        EXPECT_EQ(Listed(FilesIn(beside)), Listed(expectedBeside));

        // The next case starts from the same folders.
        ASSERT_TRUE(QDir(backups).removeRecursively());
        // Only files this case added are removed, keeping the database's own files.
        for (const QString& name : FilesIn(beside)) {
            if (before.count(name) == 0) {
                ASSERT_TRUE(QFile::remove(beside + QLatin1Char('/') + name));
            }
        }
    }
}

// Another program holds the database: the copy waits within the action's one wait, then fails
// saying the database is busy, and leaves nothing behind.
TEST_F(BackupsTest, ALockHeldElsewhereFailsAsBusyWithinTheActionsWait)
{
    // A committed row for the copy made after the lock is released to contain.
    AddFilm(QStringLiteral("Before"));
    for (const bool ownTransaction : {false, true}) {
        SCOPED_TRACE(ownTransaction ? "inside our transaction" : "idle connection");
        sqlite3* other = nullptr;
        // The second connection's exclusive transaction keeps our connection from reading the
        // database.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.Path()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        if (ownTransaction)
            storage::BeginTransaction();
        QElapsedTimer timer;
        timer.start();
        QString made;
        {
            // The scope bounds the whole action to 300 ms. The elapsed checks below require at
            // least 250 ms and under 1500 ms.
            storage::BusyWaitScope action(300);
            made = storage::MakeAutomaticBackup(QStringLiteral("busy"));
        }
        // Captured before the rollback and close, which run statements of their own.
        const qint64 elapsed = timer.elapsed();
        const bool busy = storage::LastErrorIsBusy();
        const QString reason = storage::LastDbErrorText();
        // Our transaction ends first, then the other connection releases its lock and closes.
        if (ownTransaction)
            storage::RollbackTransaction();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        EXPECT_TRUE(made.isEmpty());
        EXPECT_TRUE(busy);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_GE(elapsed, 250);
        EXPECT_LT(elapsed, 1500);
        EXPECT_TRUE(FilesIn(backups).empty());

        // Once the lock is gone the copy is made.
        const QString after = storage::MakeAutomaticBackup(QStringLiteral("libre"));
        ASSERT_FALSE(after.isEmpty());
        EXPECT_EQ(ScalarOf(after, "SELECT COUNT(*) FROM films WHERE name = 'Before'"), 1);
        // Removed so that the next pass's check for an empty backups folder holds.
        ASSERT_TRUE(QFile::remove(after));
    }
}

TEST(CopyFileIfExistsTest, CopiesFilesOnlyAndKeepsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.db"));
    const QString target = dir.filePath(QStringLiteral("target.db"));
    // An empty path, a missing file and a folder all give false, and no target is created.
    EXPECT_FALSE(storage::CopyFileIfExists(QString(), target));
    EXPECT_FALSE(storage::CopyFileIfExists(source, target));          // missing
    EXPECT_FALSE(storage::CopyFileIfExists(dir.path(), target));      // a folder
    EXPECT_FALSE(QFileInfo::exists(target));

    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new content");
    }
    // Owner-only permissions, to see them carried over to the target.
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The target already exists with longer content. The expected result is only the new
        // content, so the whole file is replaced, not just its beginning.
        file.write("old content that is longer");
    }
    ASSERT_TRUE(storage::CopyFileIfExists(source, target));
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("new content"));
    EXPECT_EQ(QFile::permissions(target), QFile::permissions(source));
}

} // namespace

// A database path beginning "file:" is a file name for every connection the copy opens: the
// copy's own target and, inside a transaction, the separate reading connection.
TEST(BackupsOfUriLikePaths, ACopyIsMadeForADatabaseNamedFileColon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    // The database path below is relative, so the test runs from inside the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("file:dir")));
    platform::FakeClock clock;
    clock.Utc = kCopyTime;
    platform::SetClockSource(&clock);
    platform::SetLocalUtcOffsetSeconds(0);
    const QString savedPath = storage::DatabasePath;
    // A path beginning "file:" that SQLite could otherwise read as a URI.
    storage::DatabasePath = QStringLiteral("file:dir/x.db");
    // 1 is taken as a successful open and migration.
    ASSERT_EQ(storage::OpenAndMigrateDatabase(storage::DatabasePath), 1);

    // One copy with the connection idle and one inside a transaction; the existing comment notes
    // the transaction case uses a separate reading connection.
    const QString idle = storage::MakeAutomaticBackup(QStringLiteral("repos"));
    storage::BeginTransaction();
    const QString during = storage::MakeAutomaticBackup(QStringLiteral("transaction"));
    storage::RollbackTransaction();
    // The database is shut down before the copies are checked and before the globals are restored.
    storage::ShutDownDatabase();

    EXPECT_FALSE(idle.isEmpty());
    EXPECT_FALSE(during.isEmpty());
    // The backups folder sits inside "file:dir", and the copy names start with "x", the stem of
    // "x.db".
    EXPECT_EQ(IntegrityOf(dir.path() + QStringLiteral("/file:dir/backups/x_auto_20240315_142530_repos.db")),
              QStringLiteral("ok"));
    EXPECT_EQ(IntegrityOf(dir.path() + QStringLiteral("/file:dir/backups/x_auto_20240315_142530_transaction.db")),
              QStringLiteral("ok"));
    // The shared path, clock, offset and working folder are put back for the tests that follow.
    storage::DatabasePath = savedPath;
    platform::SetClockSource(nullptr);
    platform::ResetLocalUtcOffset();
    QDir::setCurrent(previous);
}
