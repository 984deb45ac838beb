#pragma once
// File-system services the program relies on. Paths are texts with "/" separators.
#include <cstdint>
#include <vector>
#include <QString>

namespace platform {

enum class FileKind { Missing, File, Folder, Other };

struct FolderEntry {
    QString Name;   // name only, no folder
    FileKind Kind = FileKind::Missing;
};

FileKind KindOfPath(const QString& path);
// Size in bytes, -1 when the path is not a readable file.
int64_t FileSizeBytes(const QString& path);
// Modification time in UTC seconds, 0 when missing.
int64_t FileModifiedUtc(const QString& path);
// Every entry of the folder (hidden ones included, "." and ".." excluded), unsorted; empty on failure.
std::vector<FolderEntry> ListFolder(const QString& path);
// Creates one folder level; userOnly gives it mode 0700. True when it exists afterwards;
// otherwise LastFileErrorText() says why.
bool MakeFolder(const QString& path, bool userOnly);
// Creates the folder and its missing parents.
bool MakeFolderPath(const QString& path);
bool DeleteFile(const QString& path);

// MD5 of the file's bytes as 32 lowercase hexadecimal characters; empty when unreadable.
QString FileMd5Hex(const QString& path);
// Copies from -> to through WholeFileWrite, replacing an existing plain file (never a link, a
// folder or anything else at that name). The target is the old one or the complete new one, and
// true only once the copy is on the disk (false after a failed folder sync even though the new
// one may already stand). The copy gets the source's permissions.
bool CopyFileOverwrite(const QString& from, const QString& to);
// Renames; across volumes copies and then deletes the source, only after a complete copy
// synced with its folder (on any failure the source stays and nothing is left at the target).
// An existing target is never overwritten (false).
bool RenameFileSafe(const QString& from, const QString& to);

bool ReadWholeFile(const QString& path, QByteArray& out);

// Whether the commit waits for the disk. Unsynced keeps every other step (each write's result,
// no link followed, temporary file renamed into place, any failure fails and removes the
// temporary file) but syncs neither the file nor the folder: for a file whose content is worth
// nothing after a crash and whose writer must not wait for a slow disk (the lock heartbeat,
// written from the timer's tick). After a power cut such a file may be empty or cut short.
enum class WholeFileDurability { Synced, Unsynced };

// Writes through WholeFileWrite: a crash leaves the old file or the new one, and true only once
// the new one is on the disk (false after a failed folder sync even though the new one may
// already stand, see CommitWholeFile). A plain file at the path is replaced; a link (or a folder, or
// anything else) is left alone and the write fails. Unsynced: true once the new file stands at
// the path, whether or not it has reached the disk.
bool WriteWholeFile(const QString& path, const QByteArray& bytes,
                    WholeFileDurability durability = WholeFileDurability::Synced);

// ---- Files written whole
// Every file the program writes whole goes through this one writer: the bytes go into a new
// temporary file beside the target (<name>.velorane-temp-XXXXXX), each write's result checked (no buffer whose
// failure could go unseen); at commit the file is synced, renamed over the target, and the
// folder synced. Any failure fails the whole write and removes the temporary file.

// What may stand at the target's name.
enum class ExistingTarget {
    ReplaceFile,        // a plain file is replaced; a link, a folder or anything else fails
    ReplaceFileOrLink,  // the same, and a link itself is replaced (never what it points to)
    KeepAnything,       // the target must not exist; nothing there is ever replaced
};

struct WholeFileWrite {
    QString Path;       // the name the file gets at commit
    QString TempPath;   // where it is written meanwhile (empty once committed or abandoned)
    int Descriptor = -1;
    ExistingTarget Target = ExistingTarget::ReplaceFile;
    WholeFileDurability Durability = WholeFileDurability::Synced;
    bool Failed = false;
    WholeFileWrite() = default;
    WholeFileWrite(const WholeFileWrite&) = delete;
    WholeFileWrite& operator=(const WholeFileWrite&) = delete;
    ~WholeFileWrite();  // never committed: the temporary file goes
};

// Creates the temporary file beside path. mode < 0: the permissions of the plain file that
// stands at the target, else (nothing there, or a link being replaced) the mode a new file gets
// (0666 less the umask the program started with). False (nothing created) when the target's name holds what `target` forbids, or the
// folder cannot take a new file.
bool BeginWholeFileWrite(WholeFileWrite& file, const QString& path, ExistingTarget target, int mode = -1,
                         WholeFileDurability durability = WholeFileDurability::Synced);
// Writes every byte at once (no buffering); a failure is remembered and fails the commit.
bool AppendToWholeFile(WholeFileWrite& file, const char* data, int64_t size);
// Syncs, renames into place and syncs the folder (Unsynced: renames only). False when anything
// failed since the begin; the temporary file is then removed and the target is as it was, with
// one exception: when only the folder's sync fails, after the rename, a replace rule's new file
// may already stand at the target (the old one is gone); under KeepAnything the new file is
// removed again, so the name is free as before.
bool CommitWholeFile(WholeFileWrite& file);
// Removes the temporary file; the target is untouched.
void AbandonWholeFile(WholeFileWrite& file);
// The commit's last steps for a temporary file written by another writer (the database's own
// copy): syncs it, renames it over the target as `target` allows, syncs the folder. On failure
// the temporary file is removed; a failed folder sync is handled as in CommitWholeFile.
bool PutFileInPlace(const QString& tempPath, const QString& path, ExistingTarget target);

// Why the last failed file operation of this module failed, in the system's words (or a short
// English text for the program's own refusals, such as a link at the target).
QString LastFileErrorText();
// Forgets the last failure, so that LastFileErrorText names only a failure met after this call.
void ForgetLastFileError();
// True when the last failure was a link, a folder or another non-file at the target's name.
bool LastFileFailureWasTarget();

// Removes the temporary files a write of `path` cut short by a crash left beside it
// (<name>.velorane-temp-XXXXXX, plain files only: a link of that name is left alone). Any other
// file beside it, however alike its name, stays.
void RemoveStaleWholeFileTemporaries(const QString& path);

// Tests only: makes every whole-file write fail at the given step with the given errno until
// called with WholeFileFault::None. AtWrite lets `writeBudget` bytes through first (a disk that
// fills part-way).
enum class WholeFileFault { None, AtWrite, AtSync, AtRename, AtFolderSync };
void SetWholeFileFaultForTests(WholeFileFault fault, int errorCode, int64_t writeBudget = 0);

} // namespace platform
