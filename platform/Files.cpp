#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

// Files above 2 GiB and modification dates after 2038 in every edition (_FILE_OFFSET_BITS=64,
// _TIME_BITS=64 on 32-bit x86).
static_assert(sizeof(off_t) >= 8, "off_t must hold sizes above 2 GiB");
static_assert(sizeof(time_t) >= 8, "time_t must hold dates after 2038");

namespace platform {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

FileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::File;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    return FileKind::Other;
}

// Writes every byte, retrying after interruptions and short writes.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies into a target that must not exist yet (O_EXCL), so nothing of someone else's is replaced.
// On any failure the partial target is removed.
bool CopyToNewFile(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

bool PathExistsNoFollow(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

FileKind KindOfPath(const QString& path)
{
    if (path.isEmpty())
        return FileKind::Missing;
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return FileKind::Missing;
    return KindOfMode(st.st_mode);
}

int64_t FileSizeBytes(const QString& path)
{
    if (path.isEmpty())
        return -1;
    const QByteArray native = Native(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    if (::access(native.constData(), R_OK) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileModifiedUtc(const QString& path)
{
    if (path.isEmpty())
        return 0;
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_mtime);
}

std::vector<FolderEntry> ListFolder(const QString& path)
{
    std::vector<FolderEntry> entries;
    if (path.isEmpty())
        return entries;
    const QByteArray native = Native(path);
    DIR* dir = ::opendir(native.constData());
    if (dir == nullptr)
        return entries;
    const QByteArray prefix = native.endsWith('/') ? native : native + '/';
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.Name = QFile::decodeName(name);
        struct stat st {};
        // Links are followed, so a link to a file lists as a file.
        entry.Kind = ::stat((prefix + name).constData(), &st) == 0 ? KindOfMode(st.st_mode) : FileKind::Other;
        entries.push_back(entry);
    }
    ::closedir(dir);
    return entries;
}

bool MakeFolder(const QString& path, bool userOnly)
{
    if (path.isEmpty())
        return false;
    if (KindOfPath(path) == FileKind::Folder)
        return true;
    ::mkdir(Native(path).constData(), userOnly ? 0700 : 0777);
    return KindOfPath(path) == FileKind::Folder;
}

bool MakeFolderPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (KindOfPath(path) == FileKind::Folder)
        return true;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !MakeFolderPath(trimmed.left(slash)))
        return false;
    return MakeFolder(trimmed, false);
}

bool DeleteFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    return ::unlink(Native(path).constData()) == 0;
}

QString FileMd5Hex(const QString& path)
{
    if (KindOfPath(path) != FileKind::File)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool CopyFileOverwrite(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty() || KindOfPath(from) != FileKind::File)
        return false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Written beside the target and renamed over it: the target is the old one or the complete new one.
    QSaveFile out(to);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    QFile::setPermissions(to, QFile::permissions(from));
    return true;
}

bool RenameFileSafe(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    const QByteArray src = Native(from);
    const QByteArray dst = Native(to);
    if (!PathExistsNoFollow(src) || PathExistsNoFollow(dst))
        return false;
    int err = 0;
#if defined(__APPLE__)
    if (::renamex_np(src.constData(), dst.constData(), RENAME_EXCL) == 0)
        return true;
    err = errno;
    const bool noExclusiveRename = (err == ENOTSUP || err == EINVAL);
#else
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    const bool noExclusiveRename = (err == EINVAL || err == ENOSYS || err == ENOTSUP);
#endif
    if (err == EEXIST)
        return false;
    if (noExclusiveRename) {
        // The file system cannot rename exclusively: a hard link is the exclusive step instead.
        if (::link(src.constData(), dst.constData()) == 0) {
            if (::unlink(src.constData()) == 0)
                return true;
            ::unlink(dst.constData());
            return false;
        }
        err = errno;
        if (err == EEXIST)
            return false;
        if (err != EXDEV && err != EPERM && err != ENOTSUP && err != EOPNOTSUPP)
            return false;
    } else if (err != EXDEV) {
        return false;
    }
    // Another volume: copy into a new target, and delete the source only once the copy is complete.
    if (!CopyToNewFile(src, dst))
        return false;
    if (::unlink(src.constData()) != 0) {
        // The source stays; the copy is removed so the file is not left in two places.
        ::unlink(dst.constData());
        return false;
    }
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray& out)
{
    out.clear();
    if (KindOfPath(path) != FileKind::File)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform
