#pragma once
// The table browser's database side: table and column lists, the search clause, the count and
// the page query. No window is needed; the page (AdminPage.h) calls these on every refresh.
//
// Every table and column name placed in a statement passes through QuoteIdentifier; table
// names come from sqlite_master and column names from pragma_table_info, and every value is
// bound.
#include <cstdint>
#include <vector>
#include <QByteArray>
#include <QString>

#include "admin/AdminPageState.h"
#include "storage/Steps.h"

namespace admin {

// The name between double quotes, each double quote inside it doubled.
QString QuoteIdentifier(const QString& name);

// Empties the list, then one element per table of the database but SQLite's own, by name
// (Id 0). Returns the count, or -1 when the query failed (another program's lock, a damaged
// file): the list is then empty, and no caller may take that for a database without tables.
int ListTables(std::vector<storage::NamedId>& list);

// Empties the list, then one element per column of the table, in table order (Value empty).
// Returns the count, 0 for an unknown table.
int LoadTableColumns(const QString& table, std::vector<AdminColumn>& columns);

// The name through which the page addresses the table's rows: the first of "rowid", "_rowid_"
// and "oid" that is not also the name of one of its columns, hidden and generated ones included
// (a column so named would stand for the rowid in every statement). Empty when all three are
// columns or the table has no rowid (WITHOUT ROWID): the page then only shows its rows. While
// another program holds the base the table cannot be checked and "rowid" is given; the
// statements then fail on the lock (the row actions therefore ask once their transaction holds
// the write lock).
QString RowidNameOf(const QString& table, const std::vector<AdminColumn>& columns);
QString RowidNameOf(const QString& table);

// What tells whether the database may have changed between two moments: the rows changed by the
// program's own connection (rolled-back statements count too: enough to know that a cached row
// order must be read again, never to say that data changed), and the version that other
// connections' commits move on.
struct DatabaseStamp {
    int64_t OwnChanges = 0;
    int64_t OthersVersion = 0;
    bool OthersKnown = false;   // false when the version could not be read (busy base)
};
DatabaseStamp ReadDatabaseStamp();
// True when the program changed rows since the first stamp, or another program committed
// (as far as both versions could be read).
bool DatabaseChanged(const DatabaseStamp& before, const DatabaseStamp& after);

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
// A table without a usable rowid gives Id 0, in its own order or by the sort column alone.
// stamps, when given, receives the RowStamp of each row, in the same order.
// False on failure, with the error in AdminLastError and the list empty.
bool LoadAdminPage(const QString& table, const std::vector<AdminColumn>& columns, const QString& search,
                   const QString& sortColumn, bool descending, int64_t offset, int64_t limit,
                   std::vector<storage::NamedId>& rows, std::vector<QByteArray>* stamps = nullptr);

// Every rowid of the rows matching the search, in the order the page shows them (the order of
// LoadAdminPage), read in one pass: their number is the count and any page is a slice of them.
// False on failure, with the error in AdminLastError and the list empty.
bool LoadAdminRowOrder(const QString& table, const std::vector<AdminColumn>& columns, const QString& search,
                       const QString& sortColumn, bool descending, const QString& rowidName,
                       std::vector<int64_t>& rowids);
// The rows of those rowids into rows (emptied first), in the order given, as LoadAdminPage
// gives them; a rowid that no longer exists is left out.
bool LoadAdminRowsById(const QString& table, const std::vector<AdminColumn>& columns, const QString& rowidName,
                       const int64_t* rowids, size_t count, std::vector<storage::NamedId>& rows,
                       std::vector<QByteArray>* stamps = nullptr);

// A short digest of a row's stored values over the columns: each one's SQLite type and exact
// value (an integer and the real 1.0 differ, so do the text "12" and the integer 12, a NULL and
// the text "NULL", an empty blob and an empty text). Two rows with the same stamp hold the same.
// Read from the cursor's columns first .. first + count - 1.
QByteArray CursorRowStamp(int first, int count);

// Whether the rows still hold what the page read: 1 when each row of rowids is there with its
// stamp of stamps (same order), 0 when one differs or is gone, -1 when they cannot be read
// (AdminLastError says why). Run inside the transaction that then writes them.
int RowsHoldWhatWasShown(const QString& table, const std::vector<AdminColumn>& columns, const QString& rowidName,
                         const std::vector<int64_t>& rowids, const std::vector<QByteArray>& stamps);

// Whether a statement failed on one of SQLite's limits that a table of a thousand columns or
// more meets when it is read with a few expressions per column (columns of a result, depth of
// an expression).
bool ResultTooWide(const QString& errorText);
// "La table « name » a N colonnes, plus que SQLite n'en lit à la fois": the start of the
// sentences that say why such a table is not shown or not exported.
QString TooWideTableText(const QString& table, size_t columnCount);

// The cells of one element of AdminPageRows.
QStringList SplitGridRow(const QString& joined);

} // namespace admin
