#pragma once
// The dated subfolder that every export of several files creates in the folder the user chose.
#include <QString>

namespace admin {

// A new folder named prefix + "_" + the local date and time (yyyymmdd_hhmmss) inside the
// folder; its path, or "" when it cannot be created (a folder of that name exists already,
// or the folder is missing or not writable).
QString CreateDatedSubfolder(const QString& folder, const QString& prefix);

// After a failed export: removes the subfolder it created when the export left nothing in it
// (its files are deleted again on failure). Whatever else was put there keeps it.
void RemoveFailedExportSubfolder(const QString& subfolder);

} // namespace admin
