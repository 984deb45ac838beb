#pragma once
// Opening the program's one database connection and bringing an older database up to date.
#include <QString>

#include "storage/Schema.h"

namespace storage {

// 1 when the last opened file held the older schema (table "steps" without "agit_mode"),
// which is never migrated; start-up then offers to archive it. 0 otherwise.
extern int LegacySchemaFound;

// Opens (creating the file when nothing exists at the path), refuses the older schema,
// creates the tables, adds missing columns and seeds the sample scenario when there is none.
// 1 when the database is open and up to date; 0 otherwise, with the connection closed.
// A file that is not a database, or that can only be opened read-only, gives 0 untouched.
// So does a database that cannot be written (a write-protected folder, a full disk), whose
// tables could not be created, that another program holds locked past the busy time-out
// (the first such wait ends the opening), or that proves damaged before the sample scenario
// would be written (DatabaseDamageSeen() then tells it).
int OpenAndMigrateDatabase(const QString& path);

// True when the table has a column of exactly that name; false also when the query fails.
bool ColumnExists(Table table, const QString& column);
// Adds the column with the given declaration when it is missing; results are ignored.
void AddColumnIfMissing(Table table, const QString& column, const QString& declaration);
// Adds "<column> REAL NOT NULL DEFAULT <default with three decimals>" to developers when missing.
void AddDeveloperRealColumn(const QString& column, double defaultValue);
// Adds the coefficient columns of developers and marks coefficients set by hand.
void MigrateDeveloperCoefficients();
// Replaces the trailing steps of scenarios without suite that equal a suite by a link to it.
void LinkLegacySequences();

} // namespace storage
