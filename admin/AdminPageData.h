#pragma once
// The table browser's database side: table and column lists, the search clause, the count and
// the page query. No window is needed; the page (AdminPage.h) calls these on every refresh.
//
// Every table and column name placed in a statement passes through QuoteIdentifier; table
// names come from sqlite_master and column names from pragma_table_info, and every value is
// bound.
#include <cstdint>
#include <vector>
#include <QString>

#include "admin/AdminPageState.h"
#include "storage/Steps.h"

namespace admin {

// The name between double quotes, each double quote inside it doubled.
QString QuoteIdentifier(const QString& name);

// Empties the list, then one element per table of the database but SQLite's own, by name
// (Id 0). Returns the count; a failed query leaves the list empty.
int ListTables(std::vector<storage::NamedId>& list);

// Empties the list, then one element per column of the table, in table order (Value empty).
// Returns the count, 0 for an unknown table.
int LoadTableColumns(const QString& table, std::vector<AdminColumn>& columns);

// Empty when the trimmed search is empty (or there is no column); otherwise " WHERE " and one
// "CAST(<column> AS TEXT) LIKE ?" per column, joined by " OR ".
QString BuildSearchClause(const std::vector<AdminColumn>& columns, const QString& search);
// When the trimmed search is not empty, binds "%" + trimmed search + "%" to parameters 1..n.
void BindSearchPattern(const std::vector<AdminColumn>& columns, const QString& search);

// Rows of the table matching the search; 0 on failure, with the error in AdminLastError.
int CountAdminRows(const QString& table, const std::vector<AdminColumn>& columns, const QString& search);

// One page of the table into rows (emptied first): Id = rowid, Name = the cells joined with
// kGridColumnSeparator, NULL shown as "NULL" and every line break as one space. Sorted by rowid
// when sortColumn is empty, else by that column (descending or not), equal values by rowid.
// False on failure, with the error in AdminLastError and the list empty.
bool LoadAdminPage(const QString& table, const std::vector<AdminColumn>& columns, const QString& search,
                   const QString& sortColumn, bool descending, int64_t offset, int64_t limit,
                   std::vector<storage::NamedId>& rows);

// The cells of one element of AdminPageRows.
QStringList SplitGridRow(const QString& joined);

} // namespace admin
