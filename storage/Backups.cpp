#include "storage/Backups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Db.h"
#include "storage/LockFile.h"
#include "storage/Paths.h"

namespace storage {

namespace {

// How many automatic copies of one database are kept.
constexpr int kKeptBackups = 20;

// Closes a connection opened only for the copy.
struct ConnectionCloser {
    sqlite3* Db = nullptr;
    ~ConnectionCloser()
    {
        if (Db != nullptr)
            sqlite3_close_v2(Db);
    }
};

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// The database file name without its extension ("Velorane.db" gives "Velorane").
QString NameWithoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

// Another program's lock on the file the copy reads: the caller's wait, not one of the copy's own.
int WaitForLock(void*, int attempt)
{
    return WaitForLockOnceMore(attempt) ? 1 : 0;
}

// Why the copy under way failed, for the caller's box.
QString g_copyFailure;

// Tells the caller why no copy was made; a lock held by another program reads as busy.
bool Failed(int code, const QString& text)
{
    g_copyFailure = text;
    RecordOutsideFailure(code, text);
    return false;
}

// The database's words, and the system's when a system call failed beneath them (a full disk,
// a folder that may not be written).
bool FailedOn(sqlite3* db, int code)
{
    QString text = db != nullptr && sqlite3_errcode(db) == code ? QString::fromUtf8(sqlite3_errmsg(db))
                                                                 : QString::fromUtf8(sqlite3_errstr(code));
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    if (systemError != 0) {
        const QString systemText = QString::fromLocal8Bit(::strerror(systemError));
        if (!text.contains(systemText))
            text += QStringLiteral(" (") + systemText + QLatin1Char(')');
    }
    return Failed(code, text);
}

// Hands the reason of a failed copy to the caller that asked for it.
bool Reported(bool ok, QString* failure)
{
    if (failure != nullptr)
        *failure = ok ? QString() : g_copyFailure;
    return ok;
}

bool CopyOpenDatabaseTo(const QString& target);
QString MakeAutomaticBackupNow(const QString& reason);

// Copies every page of the source's main database into the destination.
bool RunBackup(sqlite3* destination, sqlite3* source)
{
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup == nullptr)
        return FailedOn(destination, sqlite3_errcode(destination));
    int rc = SQLITE_OK;
    int attempt = 0;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && WaitForLockOnceMore(attempt++))
            continue;
        if (rc != SQLITE_OK)
            break;
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return FailedOn(destination, rc);
    if (finished != SQLITE_OK)
        return FailedOn(destination, finished);
    return true;
}

// <database name>_auto_<yyyymmdd>_<hhmmss>_<reason>.db, and the partial files of a copy being
// written (<copy>.part and SQLite's files beside it). The greedy first group takes the last
// date stamp, so the copies of a database that is itself a copy are told apart.
const QRegularExpression& CopyPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.*)_auto_[0-9]{8}_[0-9]{6}_.*\\.db$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// The partial files of the program's two kinds of copies of a database: automatic copies in the
// "backups" folder, and the copies the user asks for beside the database,
// <database name>_backup_<yyyymmdd>_<hhmmss>.db. Both groups capture the database's name.
const QRegularExpression& PartialAutomaticCopyPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.*)_auto_[0-9]{8}_[0-9]{6}_.*\\.db\\.part(-journal|-wal|-shm)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression& PartialBesideCopyPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.*)_backup_[0-9]{8}_[0-9]{6}\\.db\\.part(-journal|-wal|-shm)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Deletes the files of the folder whose name matches the pattern with the database's name.
void RemoveMatchingFiles(const QString& folder, const QRegularExpression& pattern, const QString& databaseBaseName)
{
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.Kind != platform::FileKind::File)
            continue;
        const QRegularExpressionMatch match = pattern.match(entry.Name);
        // A link of that name is not a partial file of ours: it stays.
        if (match.hasMatch() && match.captured(1) == databaseBaseName && !IsSymbolicLink(JoinPath(folder, entry.Name)))
            platform::DeleteFile(JoinPath(folder, entry.Name));
    }
}

// The folder part of a path, up to and including its last "/" (empty for a bare file name).
QString FolderPartOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString SafeFileName(const QString& text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out = text;
    for (QChar& c : out)
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    out = out.trimmed();
    // A name beginning with "." is hidden, and every folder import passes it over.
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("sans_nom") : out;
}

bool CopyFileIfExists(const QString& source, const QString& target)
{
    if (source.isEmpty() || platform::KindOfPath(source) != platform::FileKind::File)
        return false;
    // Keeps the source's permissions.
    if (!platform::CopyFileOverwrite(source, target))
        return false;
    struct stat st {};
    if (::stat(Native(source).constData(), &st) == 0
        && ::lchown(Native(target).constData(), st.st_uid, st.st_gid) != 0) {
        // Never through a link planted at the name since the copy: lchown changes the link itself.
        // Only the owner's own files can be given away: the copy then stays the user's.
    }
    return true;
}

bool CopyOpenDatabase(const QString& target, QString* failure)
{
    g_copyFailure.clear();
    return Reported(CopyOpenDatabaseTo(target), failure);
}

namespace {

bool CopyOpenDatabaseTo(const QString& target)
{
    if (target.isEmpty())
        return Failed(SQLITE_CANTOPEN, QStringLiteral("no file name for the copy"));
    sqlite3* main = DbHandle();
    const char* openFile = main != nullptr ? sqlite3_db_filename(main, "main") : nullptr;
    const QByteArray sourceFile = (openFile != nullptr && openFile[0] != '\0') ? QByteArray(openFile)
                                                                                : Native(DatabasePath);
    ConnectionCloser separate;
    sqlite3* source = main;
    // Read through our own connection only when no transaction of ours is open: inside one it
    // would also see our uncommitted changes. Otherwise a separate read-only connection sees
    // what is committed in the file.
    if (main == nullptr || TransactionIsOpen()) {
        if (sourceFile.isEmpty())
            return Failed(SQLITE_CANTOPEN, QStringLiteral("no database is open"));
        const QByteArray sourceName = Native(SqliteFileName(QFile::decodeName(sourceFile)));
        const int opened = sqlite3_open_v2(sourceName.constData(), &separate.Db, SQLITE_OPEN_READONLY, nullptr);
        if (opened != SQLITE_OK)
            return FailedOn(separate.Db, opened);
        sqlite3_busy_handler(separate.Db, WaitForLock, nullptr);
        source = separate.Db;
    }

    // A copy cut short (the program ended while writing it) leaves its partial files behind; a
    // copy of any kind clears those of every kind, so none stays for good.
    RemoveStalePartialCopies(DatabasePath);

    // Written under a temporary name and renamed, so the target is a complete copy or untouched.
    const QString partial = target + QStringLiteral(".part");
    // A link at that name (even one to nothing) is someone else's: never written through.
    if (!IsSymbolicLink(partial) && platform::KindOfPath(partial) == platform::FileKind::File)
        platform::DeleteFile(partial);
    if (IsSymbolicLink(partial) || platform::KindOfPath(partial) != platform::FileKind::Missing)
        return Failed(SQLITE_CANTOPEN, QStringLiteral("unable to write the copy: something other than a file stands at ")
                                           + partial);

    bool ok = false;
    {
        ConnectionCloser destination;
        const int opened = sqlite3_open_v2(Native(SqliteFileName(partial)).constData(), &destination.Db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (opened == SQLITE_OK)
            ok = RunBackup(destination.Db, source);
        else
            FailedOn(destination.Db, opened);
        if (destination.Db != nullptr) {
            const int closed = sqlite3_close(destination.Db);
            if (closed != SQLITE_OK && ok)
                ok = FailedOn(destination.Db, closed);
            destination.Db = nullptr;
        }
    }
    if (ok) {
        QFile::setPermissions(partial, QFile::permissions(QFile::decodeName(sourceFile)));
        // Synced, renamed and its folder synced, as every file the program writes whole; a link
        // or anything but a plain file at the copy's name is left alone.
        ok = platform::PutFileInPlace(partial, target, platform::ExistingTarget::ReplaceFile);
        if (!ok)
            Failed(SQLITE_IOERR, QStringLiteral("unable to put the copy in place: ") + platform::LastFileErrorText());
    }
    if (!ok)
        platform::DeleteFile(partial);
    return ok;
}

} // namespace

void PruneAutomaticBackups(const QString& folder, const QString& databaseBaseName, const QString& keepName)
{
    const QRegularExpression& pattern = CopyPattern();
    std::vector<QString> names;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.Kind != platform::FileKind::File)
            continue;
        const QRegularExpressionMatch match = pattern.match(entry.Name);
        // Only the copies themselves: a link of such a name is not one and stays.
        if (match.hasMatch() && match.captured(1) == databaseBaseName && !IsSymbolicLink(JoinPath(folder, entry.Name)))
            names.push_back(entry.Name);
    }
    if (names.size() <= static_cast<size_t>(kKeptBackups))
        return;
    // The date follows the database name, so this order puts the oldest copies first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    size_t toDelete = names.size() - static_cast<size_t>(kKeptBackups);
    for (const QString& name : names) {
        if (toDelete == 0)
            break;
        // The copy just made stays even when a clock set back makes it sort first.
        if (!keepName.isEmpty() && name == keepName)
            continue;
        platform::DeleteFile(JoinPath(folder, name));
        --toDelete;
    }
}

void RemoveStalePartialCopies(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return;
    const QString folderPart = FolderPartOf(databasePath);
    const QString baseName = NameWithoutExtension(databasePath.mid(folderPart.size()));
    const QString beside = folderPart.isEmpty() ? QStringLiteral(".") : folderPart;
    RemoveMatchingFiles(beside, PartialBesideCopyPattern(), baseName);
    RemoveMatchingFiles(JoinPath(folderPart, QStringLiteral("backups")), PartialAutomaticCopyPattern(), baseName);
}

QString BesideCopyPath(const QString& databasePath)
{
    const QString folderPart = FolderPartOf(databasePath);
    return folderPart + NameWithoutExtension(databasePath.mid(folderPart.size())) + QStringLiteral("_backup_")
        + platform::FormatLocalEpoch(platform::LocalEpochSeconds(), QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"))
        + QStringLiteral(".db");
}

QString MakeAutomaticBackup(const QString& reason, QString* failure)
{
    g_copyFailure.clear();
    QString copy = MakeAutomaticBackupNow(reason);
    Reported(!copy.isEmpty(), failure);
    return copy;
}

namespace {

QString MakeAutomaticBackupNow(const QString& reason)
{
    const QString databasePath = DatabasePath;
    if (databasePath.isEmpty() || platform::KindOfPath(databasePath) != platform::FileKind::File) {
        Failed(SQLITE_CANTOPEN, QStringLiteral("no database file to copy"));
        return {};
    }
    const qsizetype slash = databasePath.lastIndexOf(QLatin1Char('/'));
    const QString folderPart = databasePath.left(slash + 1);
    const QString fileName = databasePath.mid(slash + 1);
    const QString folder = JoinPath(folderPart, QStringLiteral("backups"));
    if (platform::KindOfPath(folder) != platform::FileKind::Folder && !platform::MakeFolder(folder, true)) {
        Failed(SQLITE_CANTOPEN, QStringLiteral("unable to create the backups folder ") + folder + QStringLiteral(": ")
                                    + platform::LastFileErrorText());
        return {};
    }

    QString cleanedReason = reason;
    cleanedReason.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString baseName = NameWithoutExtension(fileName);
    const QString name = baseName + QStringLiteral("_auto_")
        + platform::FormatLocalEpoch(platform::LocalEpochSeconds(), QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"))
        + QStringLiteral("_") + SafeFileName(cleanedReason) + QStringLiteral(".db");
    const QString target = JoinPath(folder, name);
    if (!CopyOpenDatabaseTo(target))
        return {};
    PruneAutomaticBackups(folder, baseName, name);
    return target;
}

} // namespace

} // namespace storage
