#include <cerrno>
#include <string>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "storage/LockFile.h"

namespace {

// A fixed "now" and a time zone east of UTC, so that a comparison in the wrong base shows.
constexpr int64_t kNowUtc = 1'700'000'000;
constexpr int64_t kZoneOffset = 3600;

class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        clock.Utc = kNowUtc;
        platform::SetClockSource(&clock);
        platform::SetLocalUtcOffsetSeconds(kZoneOffset);
        databasePath = dir.filePath(QStringLiteral("Velorane.db"));
        lockPath = databasePath + QStringLiteral(".lock");
        storage::LockFilePath.clear();
        storage::LockHeld = 0;
        storage::LockRefreshedAt = 0;
    }
    void TearDown() override
    {
        platform::SetClockSource(nullptr);
        platform::ResetLocalUtcOffset();
        storage::LockFilePath.clear();
        storage::LockHeld = 0;
        storage::LockRefreshedAt = 0;
    }

    // Another program's lock file, last modified at the given UTC second.
    void WriteForeignLock(int64_t modifiedUtc)
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Pavonet\n");
        file.close();
        SetModified(lockPath, modifiedUtc);
    }
    static void SetModified(const QString& path, int64_t utc)
    {
        timespec times[2];
        times[0].tv_sec = static_cast<time_t>(utc);
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    QByteArray LockContent() const
    {
        QFile file(lockPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    QByteArray ExpectedContent() const
    {
        return QByteArray("Velorane\n") + QByteArray::number(static_cast<qlonglong>(kNowUtc + kZoneOffset))
            + "\n" + platform::ProgramFilePath().toUtf8() + "\n";
    }

    QTemporaryDir dir;
    platform::FakeClock clock;
    QString databasePath;
    QString lockPath;
};

TEST_F(LockFileTest, WithoutLockFileTheLockIsTakenAndHoldsThreeLines)
{
    EXPECT_FALSE(storage::LockIsFresh(databasePath));
    EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 1);
    EXPECT_EQ(storage::LockFilePath, lockPath);
    EXPECT_EQ(storage::LockHeld, 1);
    EXPECT_EQ(storage::LockRefreshedAt, kNowUtc + kZoneOffset);
    ASSERT_FALSE(platform::ProgramFilePath().isEmpty());
    EXPECT_EQ(LockContent(), ExpectedContent());
    // Just written: fresh for anyone else.
    EXPECT_TRUE(storage::LockIsFresh(databasePath));
}

// The lock file is written whole like every file: a write a crash cut short leaves only a
// temporary file beside it, which the next lock taken clears (this lock's own only); a write
// that fails leaves no file behind.
TEST_F(LockFileTest, TemporariesOfTheLockFileAreClearedAndAFailedWriteLeavesNone)
{
    const QString stale = lockPath + QStringLiteral(".velorane-temp-q1W2e3");
    // Another database's leftover and the user's own files of look-alike names stay.
    const QStringList kept{dir.filePath(QStringLiteral("Other.db.lock.velorane-temp-q1W2e3")),
                           lockPath + QStringLiteral(".ancien"), lockPath + QStringLiteral(".q1W2e3")};
    for (const QString& path : QStringList{stale} + kept) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(LockContent(), ExpectedContent());

    ASSERT_TRUE(QFile::remove(lockPath));
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::AtWrite, ENOSPC);
    storage::WriteLockFile();
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Velorane.db.lock")).size(),
              2);
}

TEST_F(LockFileTest, FreshnessFollowsTheAgeOfTheFile)
{
    struct Case {
        int64_t AgeSeconds;
        bool Fresh;
    };
    const Case cases[] = {
        {0, true}, {899, true}, {900, false}, {901, false}, {100000, false},
        {-60, true},          // modified in the future
        {-100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AgeSeconds);
        storage::LockFilePath.clear();
        storage::LockHeld = 0;
        WriteForeignLock(kNowUtc - c.AgeSeconds);
        EXPECT_EQ(storage::LockIsFresh(databasePath), c.Fresh);
        const int taken = storage::AcquireDatabaseLock(databasePath, 0);
        if (c.Fresh) {
            EXPECT_EQ(taken, 0);
            EXPECT_TRUE(storage::LockFilePath.isEmpty());
            EXPECT_EQ(storage::LockHeld, 0);
            EXPECT_EQ(LockContent(), QByteArray("Pavonet\n"));   // the other program's file untouched
        } else {
            EXPECT_EQ(taken, 1);
            EXPECT_EQ(storage::LockHeld, 1);
            EXPECT_EQ(LockContent(), ExpectedContent());
        }
    }
}

TEST_F(LockFileTest, ForceOverwritesAFreshLockOfAnotherProgram)
{
    WriteForeignLock(kNowUtc - 10);
    ASSERT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 0);
    EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 1), 1);
    EXPECT_EQ(storage::LockFilePath, lockPath);
    EXPECT_EQ(storage::LockHeld, 1);
    EXPECT_EQ(LockContent(), ExpectedContent());
}

TEST_F(LockFileTest, AfterARefusalNothingIsWrittenToTheOtherProgramsLock)
{
    WriteForeignLock(kNowUtc - 5);
    ASSERT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 0);
    ASSERT_TRUE(storage::LockFilePath.isEmpty());
    storage::WriteLockFile();   // what a stray heartbeat would do
    EXPECT_EQ(LockContent(), QByteArray("Pavonet\n"));
}

TEST_F(LockFileTest, AFolderAtTheLockPathIsNeverFresh)
{
    ASSERT_TRUE(QDir().mkdir(lockPath));
    SetModified(lockPath, kNowUtc);
    EXPECT_FALSE(storage::LockIsFresh(databasePath));
    // The write fails quietly; the lock still counts as taken.
    EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 1);
    EXPECT_EQ(storage::LockHeld, 1);
    EXPECT_TRUE(QFileInfo(lockPath).isDir());
}

TEST_F(LockFileTest, TheHeartbeatRewritesWithTheCurrentTime)
{
    ASSERT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 1);
    clock.Utc += 30;
    storage::WriteLockFile();
    EXPECT_EQ(LockContent(), QByteArray("Velorane\n")
                                 + QByteArray::number(static_cast<qlonglong>(kNowUtc + 30 + kZoneOffset))
                                 + "\n" + platform::ProgramFilePath().toUtf8() + "\n");
}

// The heartbeat runs on the timer's tick: it never waits for a sync (a sync that fails shows it
// is not called), while a write that fails still leaves the last lock and no temporary file.
// Taking the lock still syncs.
TEST_F(LockFileTest, TheHeartbeatNeverWaitsForTheDiskButTakingTheLockDoes)
{
    for (const platform::WholeFileFault fault : {platform::WholeFileFault::AtSync, platform::WholeFileFault::AtFolderSync}) {
        SCOPED_TRACE(static_cast<int>(fault));
        QFile::remove(lockPath);
        platform::SetWholeFileFaultForTests(fault, EIO);
        EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 1);
        const bool writtenWithoutSync = QFileInfo::exists(lockPath);
        clock.Utc += 30;
        storage::WriteLockFile();
        platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
        EXPECT_EQ(LockContent(), QByteArray("Velorane\n") + QByteArray::number(static_cast<qlonglong>(clock.Utc + kZoneOffset))
                                     + "\n" + platform::ProgramFilePath().toUtf8() + "\n");
        if (fault == platform::WholeFileFault::AtSync) {
            EXPECT_FALSE(writtenWithoutSync);   // the first write waited for the sync, which failed
        }
    }
    const QByteArray before = LockContent();
    clock.Utc += 30;
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::AtWrite, ENOSPC);
    storage::WriteLockFile();
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
    EXPECT_EQ(LockContent(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Velorane.db.lock")),
              QStringList({QStringLiteral("Velorane.db.lock")}));
}

// A lock written without a sync may be found empty or cut short after a power cut. Its content
// is never read: only its age counts, as for any other program's lock, and once stale it is
// replaced whole.
TEST_F(LockFileTest, AnEmptyOrCutShortLockCountsByItsAgeOnly)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("Velor"), QByteArray("Velorane\n17000")}) {
        for (const int64_t age : {10, 1000}) {
            SCOPED_TRACE(content.toStdString() + " " + std::to_string(age));
            storage::LockFilePath.clear();
            storage::LockHeld = 0;
            {
                QFile file(lockPath);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(content), content.size());
            }
            SetModified(lockPath, kNowUtc - age);
            const bool fresh = age < 900;
            EXPECT_EQ(storage::LockIsFresh(databasePath), fresh);
            EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 0), fresh ? 0 : 1);
            EXPECT_EQ(LockContent(), fresh ? content : ExpectedContent());
        }
    }
}

TEST_F(LockFileTest, ALockFileThatCannotBeWrittenIsSilent)
{
    const QString missingFolderDatabase = dir.filePath(QStringLiteral("missing/Velorane.db"));
    EXPECT_EQ(storage::AcquireDatabaseLock(missingFolderDatabase, 0), 1);
    EXPECT_EQ(storage::LockHeld, 1);
    EXPECT_FALSE(QFileInfo::exists(missingFolderDatabase + QStringLiteral(".lock")));
}

TEST_F(LockFileTest, ASymbolicLinkAtTheLockPathIsNeverWrittenThrough)
{
    // Whether the link points at a file, at nothing, or the lock is forced: the file it names
    // keeps its bytes, nothing is created at its target, and the link counts as another's lock.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString absent = dir.filePath(QStringLiteral("absent.txt"));
    for (const QString& target : {victim, absent}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(lockPath);
        ASSERT_TRUE(QFile::link(target, lockPath));
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("precious\n");
        file.close();

        EXPECT_TRUE(storage::LockIsFresh(databasePath));
        EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 0), 0);
        storage::LockFilePath = lockPath;   // a stray heartbeat on that path
        storage::WriteLockFile();
        EXPECT_EQ(storage::AcquireDatabaseLock(databasePath, 1), 1);
        storage::WriteLockFile();
        EXPECT_TRUE(storage::IsSymbolicLink(lockPath));
        EXPECT_FALSE(QFileInfo::exists(absent));
        QFile check(victim);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("precious\n"));
    }
    EXPECT_FALSE(storage::IsSymbolicLink(victim));
}

} // namespace
