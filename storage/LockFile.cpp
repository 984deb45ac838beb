#include "storage/LockFile.h"

#include <fcntl.h>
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

void WriteLockFile()
{
    if (LockFilePath.isEmpty())
        return;
    // Only a plain file is rewritten: a link would carry the write to whatever file it names,
    // and opening a pipe or a device could block the program. O_NOFOLLOW refuses a link that
    // appeared after any check; the kind is tested on the opened file itself.
    const int fd = ::open(QFile::encodeName(LockFilePath).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    const QByteArray content = (QStringLiteral("Velorane\n") + QString::number(platform::LocalEpochSeconds())
                                + QStringLiteral("\n") + platform::ProgramFilePath() + QStringLiteral("\n"))
                                   .toUtf8();
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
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
