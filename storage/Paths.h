#pragma once
// Where the program finds and keeps its files. Paths are texts with "/" separators.
#include <QString>

namespace storage {

QString PathSeparator();
// folder + "/" + name, with no second "/" when the folder already ends with one.
// An empty folder means the current folder: "./" + name.
QString JoinPath(const QString& folder, const QString& name);
// Creates one folder level, readable and writable by the user only, unless it exists; silent.
void EnsureFolder(const QString& path);
// The per-user data folder ("Velorane" in the platform's application-data folder), created
// when missing; no trailing "/".
QString DataFolder();
// The bundle's resources folder when there is one, else ProgramFolder() + "resources".
QString ResourcesFolder();
// Folder of the running program, ending with "/".
QString ProgramFolder();
// With a folder: folder/name when it is a file of at least one byte, else empty.
// Without: the first such file in the data, resources and program folders, else empty.
QString LocateResourceFile(const QString& name, const QString& folder);
// The first program argument unchanged when there is one, else "Velorane.db" in DataFolder().
QString DatabaseFilePath();

} // namespace storage
