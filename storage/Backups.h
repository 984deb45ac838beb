#pragma once
// Automatic copies of the database, made before an operation that replaces or deletes a
// scenario or changes or deletes a suite, into the "backups" folder beside the database.
#include <QString>

namespace storage {

// Copies the open database into <folder of DatabasePath>/backups/
// <name>_auto_<yyyymmdd_hhmmss>_<reason>.db and keeps the 20 newest copies of this database.
// Partial files left by copies that were cut short are removed first (this database's only).
// Returns the copy's path, or an empty text when no copy was made: LastErrorIsBusy() then tells
// whether another program's lock prevented it, and LastDbErrorText() gives the reason. failure,
// when given, receives that reason (the database's or the system's words; empty after a copy)
// and keeps it whatever runs after.
// The wait for such a lock is the current BusyWaitScope's (one wait for the whole action).
QString MakeAutomaticBackup(const QString& reason, QString* failure = nullptr);

// Each of / \ : * ? " < > | and each control character replaced by "_", then surrounding spaces
// removed, then a leading "." (a hidden file) replaced by "_"; "sans_nom" when empty.
QString SafeFileName(const QString& text);

// Byte copy of a file, replacing the target, with the source's owner and permissions.
// False when the source is empty, missing or a folder, or the copy fails.
bool CopyFileIfExists(const QString& source, const QString& target);

// A consistent copy of the open database (committed data only) into a new file at the target,
// replacing it; the target is the complete copy or left as it was. False on failure, with the
// reason readable and given as for MakeAutomaticBackup. RemoveStalePartialCopies(DatabasePath)
// runs first.
bool CopyOpenDatabase(const QString& target, QString* failure = nullptr);

// <folder of the database><its name without extension>_backup_<yyyymmdd_hhmmss>.db (local time):
// the copy the user asks for, beside the database.
QString BesideCopyPath(const QString& databasePath);

// Deletes the partial files (<copy>.part, <copy>.part-journal, -wal, -shm) left by any copy of
// the database at that path that was cut short: automatic copies in its "backups" folder and
// copies beside it (BesideCopyPath). Another database's files are left alone.
void RemoveStalePartialCopies(const QString& databasePath);

// Deletes the oldest automatic copies of the database named databaseBaseName (file name without
// extension) in the folder until 20 remain; keepName, when given, is never deleted.
// Another database's copies and unrelated files are left alone.
void PruneAutomaticBackups(const QString& folder, const QString& databaseBaseName,
                           const QString& keepName = QString());

} // namespace storage
