#pragma once
// The maintenance buttons of the administration page, with their questions and reports.
// BackupBeforeOperation is also the first step of every import of the page.
#include <QString>

namespace admin {

// "Sauvegarder la base": a copy beside the database, reported in a box and the status line.
void BackupDatabaseNow();
// The copy made before a destructive operation. words name it inside the messages
// ("le nettoyage", "l'import"...). True when the operation may go on: copy made, or the user
// chose to go on without one.
bool BackupBeforeOperation(const QString& words);
void CleanOrphansDialog();
// "Vérifier l'intégrité": the report in an information box.
void ShowIntegrityReport();
// "Compacter".
void CompactDatabaseNow();
void EmptyTableDialog();
void ResetToSampleDataDialog();

} // namespace admin
