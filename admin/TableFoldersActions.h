#pragma once
// The administration page's buttons "Exporter tout..." and "Importer un dossier...".

namespace admin {

// Writes every data table into a new dated subfolder of a folder the user chooses.
void ExportAllTables();
// Loads the <table>.csv files of a folder the user chooses, merging or replacing.
void ImportTableFolder();

} // namespace admin
