#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

// Files above 2 GiB and modification dates after 2038 in every edition (_FILE_OFFSET_BITS=64,
// _TIME_BITS=64 on 32-bit x86).
static_assert(sizeof(off_t) >= 8, "off_t must hold sizes above 2 GiB");
static_assert(sizeof(time_t) >= 8, "time_t must hold dates after 2038");

namespace platform {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// What a temporary file's name adds to its target's before mkstemp's six characters: a mark no
// user would give a file, so that clearing what a crash left never takes a file of theirs.
constexpr char kTemporaryInfix[] = ".velorane-temp-";
// The longest file name (in bytes) the usual file systems take.
constexpr qsizetype kLongestFileName = 255;

FileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::File;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    return FileKind::Other;
}

// The last failure of this module, for LastFileErrorText.
QString g_lastError;
bool g_lastFailureWasTarget = false;

WholeFileFault g_fault = WholeFileFault::None;
int g_faultErrno = 0;
int64_t g_faultWriteBudget = 0;

bool FailWith(int error, bool atTarget = false)
{
    g_lastError = QString::fromLocal8Bit(::strerror(error));
    g_lastFailureWasTarget = atTarget;
    errno = error;
    return false;
}

bool FailWithText(const char* text, int error)
{
    g_lastError = QString::fromLatin1(text);
    g_lastFailureWasTarget = true;
    errno = error;
    return false;
}

// An injected fault at this step: false (errno set) as the system call would give.
bool Injected(WholeFileFault step)
{
    if (g_fault != step)
        return false;
    errno = g_faultErrno;
    return true;
}

// write() as the tests may make it fail: a disk that fills after a budget of bytes.
ssize_t CheckedWrite(int fd, const char* data, size_t size)
{
    if (g_fault == WholeFileFault::AtWrite) {
        if (g_faultWriteBudget <= 0) {
            errno = g_faultErrno;
            return -1;
        }
        size = std::min<size_t>(size, static_cast<size_t>(g_faultWriteBudget));
        const ssize_t n = ::write(fd, data, size);
        if (n > 0)
            g_faultWriteBudget -= n;
        return n;
    }
    return ::write(fd, data, size);
}

// Writes every byte, retrying after interruptions and short writes.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = CheckedWrite(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The folder part of a native path ("." for a bare name).
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// Syncs the folder, so that a rename in it survives a power cut. A file system that cannot
// sync a folder says so with EINVAL: there is nothing more to do there.
bool SyncFolder(const QByteArray& folder)
{
    if (Injected(WholeFileFault::AtFolderSync))
        return false;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP))
        rc = 0;
    errno = error;
    return rc == 0;
}

// What stands at the target's name may be replaced (or, for KeepAnything, nothing stands there).
// fileMode (when given) receives the permissions of a plain file standing there, -1 otherwise.
bool TargetAllows(const QByteArray& path, ExistingTarget target, int* fileMode = nullptr)
{
    if (fileMode != nullptr)
        *fileMode = -1;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? true : FailWith(errno, true);
    if (target == ExistingTarget::KeepAnything)
        return FailWithText("a file already exists at that name", EEXIST);
    if (S_ISREG(st.st_mode)) {
        if (fileMode != nullptr)
            *fileMode = static_cast<int>(st.st_mode & 07777);
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        if (target == ExistingTarget::ReplaceFileOrLink)
            return true;
        return FailWithText("a symbolic link stands at that name", ELOOP);
    }
    if (S_ISDIR(st.st_mode))
        return FailWithText("a folder stands at that name", EISDIR);
    return FailWithText("something other than a file stands at that name", EINVAL);
}

// Renames without ever replacing an existing target: false with EEXIST when one is there.
// copyInstead (when given) says whether a copy may stand in for the failed rename: the target
// is on another volume, or the file system has neither an exclusive rename nor hard links.
bool RenameNoReplace(const QByteArray& src, const QByteArray& dst, bool* copyInstead = nullptr)
{
    if (copyInstead != nullptr)
        *copyInstead = false;
#if defined(__APPLE__)
    if (::renamex_np(src.constData(), dst.constData(), RENAME_EXCL) == 0)
        return true;
    const int err = errno;
    const bool noExclusiveRename = (err == ENOTSUP || err == EINVAL);
#else
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int err = errno;
    const bool noExclusiveRename = (err == EINVAL || err == ENOSYS || err == ENOTSUP);
#endif
    if (!noExclusiveRename) {
        if (copyInstead != nullptr)
            *copyInstead = err == EXDEV;
        errno = err;
        return false;
    }
    // The file system cannot rename exclusively: a hard link is the exclusive step instead.
    if (::link(src.constData(), dst.constData()) != 0) {
        const int error = errno;
        if (copyInstead != nullptr)
            *copyInstead = error == EXDEV || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
        errno = error;
        return false;
    }
    if (::unlink(src.constData()) != 0) {
        const int error = errno;
        ::unlink(dst.constData());
        errno = error;
        return false;
    }
    return true;
}

// The mode a file created by open() would get: 0666 less the process's umask. The umask can
// only be read by setting it, which for a moment changes it for every thread: it is read once,
// while the program loads, before any thread of ours writes a file.
mode_t NewFileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}
[[maybe_unused]] const mode_t g_newFileModeAtLoad = NewFileMode();

// Renames a complete, synced temporary file over the target and syncs the folder (unless the
// write is Unsynced). On failure the temporary file is removed; the target is as it was, except
// after a failed folder sync under a replace rule (see CommitWholeFile).
bool MoveIntoPlace(const QString& tempPath, const QString& path, ExistingTarget target,
                   WholeFileDurability durability)
{
    const QByteArray temp = Native(tempPath);
    const QByteArray native = Native(path);
    // Looked at again: what stands at the name may have changed since the file was begun.
    if (!TargetAllows(native, target)) {
        const int error = errno;
        ::unlink(temp.constData());
        errno = error;
        return false;
    }
    bool renamed = false;
    if (Injected(WholeFileFault::AtRename))
        renamed = false;
    else if (target == ExistingTarget::KeepAnything)
        renamed = RenameNoReplace(temp, native);
    else
        renamed = ::rename(temp.constData(), native.constData()) == 0;   // a link is replaced, not followed
    if (!renamed) {
        const int error = errno;
        ::unlink(temp.constData());
        return FailWith(error, error == EEXIST || error == EISDIR);
    }
    if (durability == WholeFileDurability::Unsynced)
        return true;
    if (!SyncFolder(FolderOf(native))) {
        const int error = errno;
        // The name was free before: freed again, the caller may retry (a move keeps its source).
        if (target == ExistingTarget::KeepAnything)
            ::unlink(native.constData());
        return FailWith(error);
    }
    return true;
}

// Copies an open file into a whole-file write.
bool CopyInto(int in, WholeFileWrite& out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.Failed = true;
            return FailWith(errno);
        }
        if (n == 0)
            return true;
        if (!AppendToWholeFile(out, buffer, n))
            return false;
    }
}

// Copies a plain file through the checked writer, under the rule given for what stands at the
// target's name; on any failure nothing is left at the target and it is as it was.
bool CopyThroughWholeFile(const QByteArray& from, const QString& to, ExistingTarget existing)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailWith(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return FailWith(EINVAL);
    }
    WholeFileWrite out;
    const bool ok = BeginWholeFileWrite(out, to, existing, static_cast<int>(st.st_mode & 07777))
        && CopyInto(in, out) && CommitWholeFile(out);
    ::close(in);
    return ok;
}

// Copies into a target that must not exist yet, so nothing of someone else's is replaced.
bool CopyToNewFile(const QByteArray& from, const QByteArray& to)
{
    return CopyThroughWholeFile(from, QFile::decodeName(to), ExistingTarget::KeepAnything);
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
    const int made = ::mkdir(Native(path).constData(), userOnly ? 0700 : 0777);
    const int error = errno;
    if (KindOfPath(path) == FileKind::Folder)
        return true;
    // Why not, in the system's words (a file standing at that name: "File exists").
    return FailWith(made == 0 ? ENOTDIR : error);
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
    if (from.isEmpty() || to.isEmpty())
        return FailWith(ENOENT);
    // Written beside the target and renamed over it: the target is the old one or the complete new one.
    return CopyThroughWholeFile(Native(from), to, ExistingTarget::ReplaceFile);
}

bool RenameFileSafe(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    const QByteArray src = Native(from);
    const QByteArray dst = Native(to);
    if (!PathExistsNoFollow(src) || PathExistsNoFollow(dst))
        return false;
    bool copyInstead = false;
    if (RenameNoReplace(src, dst, &copyInstead))
        return true;
    if (!copyInstead)
        return false;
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

bool WriteWholeFile(const QString& path, const QByteArray& bytes, WholeFileDurability durability)
{
    WholeFileWrite file;
    return BeginWholeFileWrite(file, path, ExistingTarget::ReplaceFile, -1, durability)
        && AppendToWholeFile(file, bytes.constData(), bytes.size()) && CommitWholeFile(file);
}

WholeFileWrite::~WholeFileWrite()
{
    AbandonWholeFile(*this);
}

bool BeginWholeFileWrite(WholeFileWrite& file, const QString& path, ExistingTarget target, int mode,
                         WholeFileDurability durability)
{
    AbandonWholeFile(file);
    file.Path = path;
    file.Target = target;
    file.Durability = durability;
    file.Failed = true;
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return FailWith(ENOENT);
    const QByteArray native = Native(path);
    int existingMode = -1;
    if (!TargetAllows(native, target, &existingMode))
        return false;
    // A file written again keeps its permissions (an export made private stays private).
    if (mode < 0)
        mode = existingMode;
    // mkstemp creates the file exclusively: nothing that stands at the temporary name is followed.
    // The temporary name must fit wherever the target's does: a long name is shortened before the
    // mark, at a character's boundary.
    const qsizetype slash = native.lastIndexOf('/');
    QByteArray name = native.mid(slash + 1);
    const qsizetype room = kLongestFileName - static_cast<qsizetype>(sizeof kTemporaryInfix - 1) - 6;
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    QByteArray pattern = native.left(slash + 1) + name + kTemporaryInfix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return FailWith(errno);
    file.Descriptor = fd;
    file.TempPath = QFile::decodeName(pattern);
    if (::fchmod(fd, mode < 0 ? NewFileMode() : static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        AbandonWholeFile(file);
        return FailWith(error);
    }
    file.Failed = false;
    return true;
}

bool AppendToWholeFile(WholeFileWrite& file, const char* data, int64_t size)
{
    if (file.Failed || file.Descriptor < 0)
        return false;
    if (size <= 0)
        return true;
    if (!WriteAll(file.Descriptor, data, static_cast<size_t>(size))) {
        file.Failed = true;
        return FailWith(errno);
    }
    return true;
}

bool CommitWholeFile(WholeFileWrite& file)
{
    if (file.Descriptor < 0 || file.TempPath.isEmpty())
        return FailWith(EBADF);
    if (file.Failed) {
        AbandonWholeFile(file);
        return false;
    }
    // Every byte on the disk before the name points at it.
    int error = 0;
    if (file.Durability == WholeFileDurability::Synced
        && (Injected(WholeFileFault::AtSync) || ::fsync(file.Descriptor) != 0))
        error = errno;
    if (::close(file.Descriptor) != 0 && error == 0)
        error = errno;
    file.Descriptor = -1;
    if (error != 0) {
        AbandonWholeFile(file);
        return FailWith(error);
    }
    const QString temp = file.TempPath;
    file.TempPath.clear();
    return MoveIntoPlace(temp, file.Path, file.Target, file.Durability);
}

bool PutFileInPlace(const QString& tempPath, const QString& path, ExistingTarget target)
{
    if (tempPath.isEmpty() || path.isEmpty())
        return FailWith(ENOENT);
    // Synced through a descriptor of the file itself, never through a link at its name.
    const int fd = ::open(Native(tempPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int error = 0;
    struct stat st {};
    if (fd < 0)
        error = errno;
    else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        error = EINVAL;
    else if (Injected(WholeFileFault::AtSync) || ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0)
        ::close(fd);
    if (error != 0) {
        if (fd >= 0)
            ::unlink(Native(tempPath).constData());
        return FailWith(error);
    }
    return MoveIntoPlace(tempPath, path, target, WholeFileDurability::Synced);
}

void AbandonWholeFile(WholeFileWrite& file)
{
    if (file.Descriptor >= 0) {
        ::close(file.Descriptor);
        file.Descriptor = -1;
    }
    if (!file.TempPath.isEmpty()) {
        ::unlink(Native(file.TempPath).constData());
        file.TempPath.clear();
    }
    file.Failed = true;
}

QString LastFileErrorText()
{
    return g_lastError;
}

void ForgetLastFileError()
{
    g_lastError.clear();
    g_lastFailureWasTarget = false;
}

bool LastFileFailureWasTarget()
{
    return g_lastFailureWasTarget;
}

void RemoveStaleWholeFileTemporaries(const QString& path)
{
    if (path.isEmpty())
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QString name = path.mid(slash + 1);
    // Only the writer's own names: this file's name, the writer's mark and mkstemp's six characters.
    // A user's file beside it ("Velorane.db.pending.backup") is never one of them.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(name + QLatin1String(kTemporaryInfix))
                                     + QStringLiteral("[A-Za-z0-9]{6}$"));
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (!pattern.match(entry.Name).hasMatch())
            continue;
        struct stat st {};
        const QByteArray native = Native(prefix + entry.Name);
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(native.constData());
    }
}

void SetWholeFileFaultForTests(WholeFileFault fault, int errorCode, int64_t writeBudget)
{
    g_fault = fault;
    g_faultErrno = errorCode;
    g_faultWriteBudget = writeBudget;
}

} // namespace platform
