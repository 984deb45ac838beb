#include "storage/LockFile.h"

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

bool LockIsFresh(const QString& databasePath)
{
    const QString path = LockPathOf(databasePath);
    if (platform::KindOfPath(path) != platform::FileKind::File)
        return false;
    // The file system keeps UTC; bring it into the local epoch base before comparing.
    const int64_t modifiedLocal = platform::FileModifiedUtc(path) + platform::LocalUtcOffsetSeconds();
    const int64_t age = platform::LocalEpochSeconds() - modifiedLocal;
    return age < kFreshLockSeconds;   // a negative age (a time in the future) counts as fresh
}

void WriteLockFile()
{
    if (LockFilePath.isEmpty())
        return;
    // Only a plain file is rewritten: opening a pipe or a device could block the program.
    const platform::FileKind kind = platform::KindOfPath(LockFilePath);
    if (kind != platform::FileKind::File && kind != platform::FileKind::Missing)
        return;
    const QString content = QStringLiteral("Velorane\n")
        + QString::number(platform::LocalEpochSeconds()) + QStringLiteral("\n")
        + platform::ProgramFilePath() + QStringLiteral("\n");
    QFile file(LockFilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(content.toUtf8());
    file.close();
}

int AcquireDatabaseLock(const QString& databasePath, int force)
{
    LockFilePath = LockPathOf(databasePath);
    if (force == 0 && LockIsFresh(databasePath)) {
        LockFilePath.clear();
        return 0;
    }
    WriteLockFile();
    LockHeld = 1;
    LockRefreshedAt = platform::LocalEpochSeconds();
    return 1;
}

} // namespace storage
