#pragma once
// The lock file beside the database: it warns another program (another copy of this one, or
// the companion application) that the database is in use. Only its existence and its
// modification time matter; its content is never read back.
#include <cstdint>
#include <QString>

namespace storage {

// Path of the lock file; empty when the lock was refused.
extern QString LockFilePath;
// 1 while this program holds the lock.
extern int LockHeld;
// Local epoch seconds of the last write of the lock file.
extern int64_t LockRefreshedAt;

// True when a file (not a folder) stands at the database path + ".lock" and was modified
// less than 900 s ago; a modification time in the future counts as fresh. A symbolic link at
// that path always counts as fresh: it is someone else's, never ours to write through.
bool LockIsFresh(const QString& databasePath);

// Rewrites the file at LockFilePath with its three lines (the heartbeat); silent on failure.
// Never follows a symbolic link and never opens anything but a plain file. Never waits for the
// disk (no sync): it runs on the timer's tick. Taking the lock writes it synced.
void WriteLockFile();

// True when the path itself is a symbolic link (whatever it points to). The exit leaves such
// a lock path alone.
bool IsSymbolicLink(const QString& path);

// 1 when the lock is taken, 0 when another program holds a fresh lock and force is 0
// (LockFilePath is then emptied so that an exit deletes nothing).
int AcquireDatabaseLock(const QString& databasePath, int force);

} // namespace storage
