#pragma once
// Where the program is and what it was started with. Qt Core only.
#include <QString>
#include <QStringList>

namespace platform {

// The platform's per-user application-data root: ~/Library/Application Support on macOS,
// $XDG_DATA_HOME (default ~/.local/share) on Linux. No trailing "/".
QString UserDataRoot();
QString HomeFolder();
// The running program's file path and its folder (folder ends with "/").
QString ProgramFilePath();
QString ProgramFolderPath();
// The bundle's resources folder on macOS; empty elsewhere.
QString BundleResourcesFolder();
// argv[1..] as given. Set once by the entry point; tests may set it too.
void SetRawProgramArguments(const QStringList& args);
QStringList RawProgramArguments();

} // namespace platform
