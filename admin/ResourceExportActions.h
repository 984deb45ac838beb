#pragma once
// The administration page's buttons "Exporter les temps...", "Exporter dév. + suites...",
// "Réimporter ressources" and "Importer dév. + suites...".

namespace admin {

void ExportDevTimes();
void ExportDevelopmentsAndSuites();
// Imports every file of the resources folder again, overwriting changes made in the program.
void ReimportResources();
// Imports the resource CSV files of a folder the user chooses, merging by name.
void ImportDevelopmentsAndSuites();

} // namespace admin
