#pragma once
// The dated subfolder that every export of several files creates in the folder the user chose.
#include <QSet>
#include <QString>

namespace admin {

// A new folder named prefix + "_" + the local date and time (yyyymmdd_hhmmss) inside the
// folder; its path, or "" when it cannot be created (a folder of that name exists already,
// or the folder is missing or not writable).
QString CreateDatedSubfolder(const QString& folder, const QString& prefix);

// After a failed export: removes the subfolder it created when the export left nothing in it
// (its files are deleted again on failure). Whatever else was put there keeps it.
void RemoveFailedExportSubfolder(const QString& subfolder);

// A file name for stem + extension that no earlier file of the same export has: names are
// compared without regard to case, as the file systems the program runs on often compare them,
// and a name already given gets " (2)", " (3)"... before the extension. The name is added to
// taken.
QString DistinctFileName(QSet<QString>& taken, const QString& stem, const QString& extension);

} // namespace admin
