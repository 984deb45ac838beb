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
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace timer {

// While one lives, the disk waits for the cues and the drawing: what an event of the main window
// (a tick, a key) has to write on the timer's path is queued by WhenTheDiskMayWait and done when
// the scope ends, after the bell has started and the window was painted. A slow disk (a USB stick,
// an SD card) then delays neither. A scope that ends does what every scope queued and lifts every
// hold: nothing waits for a window opened meanwhile to close.
class DiskAfterCuesScope {
public:
    DiskAfterCuesScope();
    ~DiskAfterCuesScope();
    DiskAfterCuesScope(const DiskAfterCuesScope&) = delete;
    DiskAfterCuesScope& operator=(const DiskAfterCuesScope&) = delete;
};
// Runs the work now, or when the scope in force ends (in the order queued).
void WhenTheDiskMayWait(std::function<void()> work);

// "<database path>.pending"; empty while no database path is known (nothing is kept on disk).
QString PendingWritesFilePath();
// True while traces or a snapshot wait for the database.
bool PendingWritesWaiting();
// The next sequence number for a write that joins the waiting ones.
int64_t NextPendingSequence();
// The labels of the finished steps that neither the database nor the file holds (memory only).
std::vector<QString> UnkeptStepLabels();
// True when the run's snapshot (not a deletion) waits in memory only.
bool RunSnapshotUnkept();
// Why the file beside the database does not hold what waits, in a few words.
QString PendingFileProblemText();
// Why the database did not take what waits, as the last try met it.
QString PendingDatabaseProblemText();
// What start-up found wrong with the file an earlier run left (set aside, or a link or a folder
// at its name), for one box; empty when nothing. Taking it empties it.
QString TakePendingFileNotice();
// At each tick: writes what waits when the database is free; otherwise keeps in the file what
// is only in memory, and says in the status line which finished steps nothing holds.
void KeepWaitingWritesAtTick(int busyWaitMs);
// Right after a step's end: says in the status line where its trace waits, if not in the
// database (in the file, or nowhere but memory).
void SayWhereTheStepEndWaits(int64_t sequence, const QString& label);

enum class PendingOutcome {
    Written,          // nothing waits any more
    Kept,             // the database could not take them (a lock...): everything still waits
    SnapshotRefused,  // the traces are written; the database refused the snapshot for another reason
};
// Writes everything that waits in one transaction, waiting for another program's lock at most
// busyWaitMs. Only a trace whose row the database refuses itself (a constraint) is given up,
// with its memo update; any other failure keeps everything waiting. Removes the file once written.
PendingOutcome FlushPendingWrites(int busyWaitMs);
// Rewrites the file from what waits (removes it when nothing does). True when the file holds it.
bool SavePendingWritesFile();
// After a change of what waits: writes it at once when the database is free (no wait), otherwise
// keeps it in the file. True when everything is either in the database or in the file.
bool WriteOrKeepPendingWrites();
// The quit's sentence once the last writes were tried (SaveRunStateAtExit): how many finished
// steps the file holds for the next start, and which ones nothing holds (lost), and whether the
// run could not be kept. Empty when nothing waits.
QString WaitingWritesAtQuitText();
// At start, once the lock file is taken: removes what a write of the file cut short by a crash left
// beside it. Done once: the replay below may be tried again at every tick.
void RemovePendingFileTemporaries();
// At start, before the saved run is read: takes what an earlier run left in the file (unless this
// run already waits on writes of its own) and writes it, waiting at most busyWaitMs. A file read
// whose scenario a lock kept from being asked is kept as read, not read again at each try. The
// file is outside input: one that fails a check (damaged, a newer format, a value out of its
// column's range, a run of a scenario gone) is written nothing from and set aside under a name of
// its own (TakePendingFileNotice). 1 when nothing waits any more.
int ReplayPendingWritesFile(int busyWaitMs);

} // namespace timer
