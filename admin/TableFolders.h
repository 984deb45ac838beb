#pragma once
// Folders of tables: every data table written to its own <table>.csv in a new dated subfolder,
// and the <table>.csv files of a folder loaded into their tables, parents before children, in
// one transaction. The technical tables (saved run, its steps, run log, import fingerprints)
// are never written nor read this way.
#include <cstdint>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

#include "admin/TableCsv.h"
#include "admin/TableFoldersSubfolder.h"

namespace admin {

bool IsTechnicalTable(const QString& name);
// The file name a table's own export proposes: the name "Exporter tout" gives a table whose name
// no file can bear whole ("/", a leading ".", blank, too long), and the table's name otherwise.
QString ProposedTableFileName(const QString& table);
// Parents before the tables that refer to them: developers 1, films 2, dev_times 3,
// sequences 4, sequence_steps 5, developments 6, steps 7, settings 8, any other table 50.
int64_t TableExportOrder(const QString& name);
// The data tables as (order key, name), by key, equal keys in name order. Returns the count, or
// -1 (an empty list) when the tables could not be listed.
int ListDataTables(std::vector<std::pair<int64_t, QString>>& list);

// Writes <table>.csv for every data table in order; the number of files, or -1 at the first
// table that cannot be written (the files written before it are deleted again).
// -1 too when the tables cannot be listed (another program's lock): nothing is written then.
// problem, when given, receives ExportTableToCsv's sentence (naming the table) when a value was
// the cause of the failure. A table with more columns than SQLite reads at once is left out and
// the others are written. A table whose name is a file name as it is keeps it; the others
// ("/" or a control character in the name, a leading ".", a blank or too long name, or a name
// met before without regard to case) are written under a changed name, numbered " (2)",
// " (3)"... after those. notes, when given, receives one sentence for each table left out or
// written under another name.
int64_t ExportDataTablesToFolder(const QString& folder, QString* problem = nullptr, QStringList* notes = nullptr);

// Loads every data table's file of the folder (present and not empty) in one transaction,
// after emptying those tables, children first, when replace is set. The number of files
// imported, or -1 when nothing was kept (result says why). Must not be called inside a
// transaction. A table's file is the one named exactly after it. notes, when given, receives a
// sentence naming the .csv files of the folder it did not take (no data table of that exact
// name, or empty) and one naming the data tables it left as they were (no file).
int64_t ImportFolderIntoTables(const QString& folder, bool replace, TableImportResult& result,
                               QStringList* notes = nullptr);

} // namespace admin
