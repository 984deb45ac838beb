#pragma once
// The maintenance buttons of the administration page, with their questions and reports.
// BackupBeforeOperation is also the first step of every import of the page.
#include <QString>

namespace admin {

// "Sauvegarder la base": a copy beside the database, reported in a box and the status line.
void BackupDatabaseNow();
// The copy made before a destructive operation. words name it inside the messages
// ("le nettoyage", "l'import"...). True when the operation may go on: copy made, or the user
// chose to go on without one. When another program holds the base (the copy cannot read it),
// a stop box says so with the database's text, nothing is asked, and the result is false.
// Called inside the action's storage::BusyWaitScope, its wait is the action's one wait.
bool BackupBeforeOperation(const QString& words);
void CleanOrphansDialog();
// "Vérifier l'intégrité": the report in an information box.
void ShowIntegrityReport();
// "Compacter".
void CompactDatabaseNow();
void EmptyTableDialog();
void ResetToSampleDataDialog();

} // namespace admin
