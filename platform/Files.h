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
// Creates one folder level; userOnly gives it mode 0700. True when it exists afterwards.
bool MakeFolder(const QString& path, bool userOnly);
// Creates the folder and its missing parents.
bool MakeFolderPath(const QString& path);
bool DeleteFile(const QString& path);

// MD5 of the file's bytes as 32 lowercase hexadecimal characters; empty when unreadable.
QString FileMd5Hex(const QString& path);
// Copies from -> to, replacing an existing target. The target is complete or absent.
bool CopyFileOverwrite(const QString& from, const QString& to);
// Renames; across volumes copies and then deletes the source, only after a complete copy.
// An existing target is never overwritten (false).
bool RenameFileSafe(const QString& from, const QString& to);

bool ReadWholeFile(const QString& path, QByteArray& out);
// Writes through a temporary file and a rename, so a crash leaves the old file or the new one.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace platform
