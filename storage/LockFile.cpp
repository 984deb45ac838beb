#include "storage/LockFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Files.h"

namespace storage {

// Globals of the lock module.
QString LockFilePath;
int LockHeld = 0;
int64_t LockRefreshedAt = 0;

namespace {

// A lock rewritten less than this many seconds ago means the database is in use.
constexpr int64_t kFreshLockSeconds = 900;

QString LockPathOf(const QString& databasePath) { return databasePath + QStringLiteral(".lock"); }

} // namespace

bool IsSymbolicLink(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool LockIsFresh(const QString& databasePath)
{
    const QString path = LockPathOf(databasePath);
    if (IsSymbolicLink(path))
        return true;
    if (platform::KindOfPath(path) != platform::FileKind::File)
        return false;
    // The file system keeps UTC; bring it into the local epoch base before comparing.
    const int64_t modifiedLocal = platform::FileModifiedUtc(path) + platform::LocalUtcOffsetSeconds();
    const int64_t age = platform::LocalEpochSeconds() - modifiedLocal;
    return age < kFreshLockSeconds;   // a negative age (a time in the future) counts as fresh
}

namespace {

// Written whole and checked like every file the program writes; only a plain file is replaced:
// a link, a folder, a pipe or a device at that name is left alone.
void WriteLock(platform::WholeFileDurability durability)
{
    if (LockFilePath.isEmpty())
        return;
    const QByteArray content = (QStringLiteral("Velorane\n") + QString::number(platform::LocalEpochSeconds())
                                + QStringLiteral("\n") + platform::ProgramFilePath() + QStringLiteral("\n"))
                                   .toUtf8();
    platform::WriteWholeFile(LockFilePath, content, durability);
}

} // namespace

void WriteLockFile()
{
    // Rewritten from the timer's tick: a sync could hold the countdown for seconds on a slow
    // disk, and what the file says is worth nothing after a crash.
    WriteLock(platform::WholeFileDurability::Unsynced);
}

int AcquireDatabaseLock(const QString& databasePath, int force)
{
    LockFilePath = LockPathOf(databasePath);
    if (force == 0 && LockIsFresh(databasePath)) {
        LockFilePath.clear();
        return 0;
    }
    // What a write cut short by a crash left beside the lock file goes.
    platform::RemoveStaleWholeFileTemporaries(LockFilePath);
    WriteLock(platform::WholeFileDurability::Synced);
    LockHeld = 1;
    LockRefreshedAt = platform::LocalEpochSeconds();
    return 1;
}

} // namespace storage
