#pragma once
// Why an export of the administration page failed, for its failure box: an export that could
// not read the database or write a file says so, in the database's or the system's words.
#include <QString>

namespace admin {

// Called before an export runs: a cause met before it is never given as its own.
void StartExportAttempt();

// The message followed by a blank line and the cause: problem when the export named one (a
// value it could not write), else another program's lock (the busy sentence and the database's
// text) or the database's refusal, else the system's words on the file that could not be written.
QString ExportFailureText(const QString& message, const QString& problem);
// The box of an export whose dated subfolder could not be created in the folder, with the
// system's words.
QString SubfolderFailureText(const QString& folder, const QString& cause);

} // namespace admin
