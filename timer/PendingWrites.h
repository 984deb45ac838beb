#pragma once
// What another program's lock keeps out of the database on the timer's path: the traces of
// finished steps and the run's snapshot. They wait in memory and in a small file beside the
// database, rewritten whole at each change, so that neither a quit nor a crash loses them; they
// go into the database in one transaction once the lock goes (or at the next start), and the file
// is then removed.
//
// Each waiting write carries a sequence number, and the transaction that writes them records the
// file's name and the highest number written (settings key pending_writes_done): a file left
// behind by a crash between that commit and its removal is never written twice.
#include <QString>

namespace timer {

// "<database path>.pending"; empty while no database path is known (nothing is kept on disk).
QString PendingWritesFilePath();
// True while traces or a snapshot wait for the database.
bool PendingWritesWaiting();
// The next sequence number for a write that joins the waiting ones.
int64_t NextPendingSequence();

enum class PendingOutcome {
    Written,          // nothing waits any more
    Kept,             // the database could not take them (a lock...): everything still waits
    SnapshotRefused,  // the traces are written; the database refused the snapshot for another reason
};
// Writes everything that waits in one transaction, waiting for another program's lock at most
// busyWaitMs. A trace the database refuses for good (not a lock) is given up; its memo update
// goes with it. Removes the file once written.
PendingOutcome FlushPendingWrites(int busyWaitMs);
// Rewrites the file from what waits (removes it when nothing does). True when the file holds it.
bool SavePendingWritesFile();
// After a change of what waits: writes it at once when the database is free (no wait), otherwise
// keeps it in the file. True when everything is either in the database or in the file.
bool WriteOrKeepPendingWrites();
// At start, before the saved run is read: takes what an earlier run left in the file (unless this
// run already waits on writes of its own) and writes it, waiting at most busyWaitMs. 1 when nothing
// waits any more.
int ReplayPendingWritesFile(int busyWaitMs);

} // namespace timer
