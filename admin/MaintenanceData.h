#pragma once
// The maintenance operations of the administration page, without their boxes: the copy beside
// the database, the clean-up of orphan rows, the integrity report, the compaction, emptying a
// table and the reset to the sample data.
#include <QString>

namespace admin {

// Copies the open database to <its folder>/<its name without extension>_backup_
// <yyyymmdd_hhmmss>.db (a path without a folder gives a copy in the current folder): a
// consistent copy of what is committed, through SQLite's backup interface. Returns the copy's
// path, or an empty text when DatabasePath is empty or the copy failed; failure, when given,
// then receives why (the database's or the system's words).
QString CopyDatabaseToBackup(QString* failure = nullptr);

// Runs one statement; the number of rows it changed, or 0 with the error in AdminLastError.
int ChangedRowCount(const QString& sql);

// What the clean-up did.
struct OrphanCleanUp {
    // One line per statement run (label and count; a statement that failed counts 0 and names
    // the database's reason), then a blank line and the total.
    QString Report;
    // A statement failed because the base is busy, locked or damaged: the clean-up stopped
    // there (the statements before it stay done) and the error is in AdminLastError.
    bool Stopped = false;
    int StoppedAt = -1;       // 0-based index of that statement
    QString StoppedLabel;     // its label, without the colon
};
// Runs the six clean-up statements one by one (no transaction).
OrphanCleanUp DeleteOrphanRows();
// The integrity report: SQLite's own check, then the foreign-key violations (first ten listed).
QString CheckIntegrity();
// VACUUM; false with the error in AdminLastError.
bool CompactDatabase();

// Deletes every row of the table in one transaction and restarts its automatic ids.
// False with the error in AdminLastError and nothing changed.
bool EmptyTable(const QString& table);
// Empties every table and reseeds the default suites and, when no scenario is left, the sample
// scenario, all in one transaction: a failure or a crash at any point leaves the old contents.
// False with the error in AdminLastError and nothing changed.
bool ResetToSampleData();

int CountSuites();
// Inserts the three default suites with their steps when there is no suite. False as soon as
// a row is refused (what was inserted stays: callers inside a transaction roll it back), with
// the error in AdminLastError.
bool SeedDefaultSuites();

} // namespace admin
