#pragma once
// The maintenance operations of the administration page, without their boxes: the copy beside
// the database, the clean-up of orphan rows, the integrity report, the compaction, emptying a
// table and the reset to the sample data.
#include <QString>

namespace admin {

// Copies the open database to <its folder>/<its name without extension>_backup_
// <yyyymmdd_hhmmss>.db (a path without a folder gives a copy in the current folder): a
// consistent copy of what is committed, through SQLite's backup interface. Returns the copy's
// path, or an empty text when DatabasePath is empty or the copy failed.
QString CopyDatabaseToBackup();

// Runs one statement; the number of rows it changed, or 0 with the error in AdminLastError.
int ChangedRowCount(const QString& sql);
// Runs the six clean-up statements one by one (no transaction) and returns the report.
QString DeleteOrphanRows();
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
