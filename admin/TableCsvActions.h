#pragma once
// The administration page's buttons "Exporter la table..." and "Importer dans la table...",
// with their file dialogs, the choice of import mode and their reports.
#include <QString>

namespace admin {

// Pattern list of the CSV file dialogs of the page.
QString CsvFileDialogFilter();

// Exports AdminTable to a CSV file the user chooses.
void ExportCurrentTable();
// Imports a CSV file the user chooses into AdminTable, merging or replacing.
void ImportIntoCurrentTable();

// Asks how to import into what (a text naming the target): 0 nothing, 1 merge, 2 replace
// (only after the word REMPLACER typed exactly).
int AskImportMode(const QString& what);

} // namespace admin
