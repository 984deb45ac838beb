#pragma once
// The dated subfolder that every export of several files creates in the folder the user chose.
#include <QSet>
#include <QString>
#include <QStringList>

namespace admin {

// A new folder named prefix + "_" + the local date and time (yyyymmdd_hhmmss) inside the
// folder; its path, or "" when it cannot be created (a folder of that name exists already,
// or the folder is missing or not writable); cause, when given, then receives the system's words.
QString CreateDatedSubfolder(const QString& folder, const QString& prefix, QString* cause = nullptr);

// After a failed export: removes the subfolder it created when the export left nothing in it
// (its files are deleted again on failure). Whatever else was put there keeps it.
void RemoveFailedExportSubfolder(const QString& subfolder);

// A file name for stem + extension that no earlier file of the same export has: names are
// compared without regard to case, as the file systems the program runs on often compare them,
// and a name already given gets " (2)", " (3)"... before the extension. The stem is cut, at a
// character's end, so that the name fits in 248 bytes (a little below the 255 a file name may
// hold). The name is added to taken.
QString DistinctFileName(QSet<QString>& taken, const QString& stem, const QString& extension);

// The file name of each of names, where stems[i] is the file-safe form of names[i]: every name
// that is a file name as it is (its stem is itself, short enough) and not taken yet keeps it;
// only then do the others (renamed, cut, or meeting a name kept before) get theirs by
// DistinctFileName, in order. A renamed name thus never takes the file of a name written as it
// is, and that file comes back under its own name.
QStringList DistinctFileNames(QSet<QString>& taken, const QStringList& names, const QStringList& stems,
                              const QString& extension);

// "a, b, c": at most twenty names, then " et " + how many more + " autre(s)".
QString NameListText(const QStringList& names);

} // namespace admin
