#pragma once
// The administration page's shared record and its process-wide state. The state outlives the
// page's window: the page fills it again each time it opens, and the row editor, the
// maintenance operations and the CSV exports and imports read it.
#include <vector>
#include <QByteArray>
#include <QString>

#include "storage/Db.h"
#include "storage/Steps.h"

namespace admin {

// One column of the table shown.
struct AdminColumn {
    QString Name;
    QString Type;      // declared type as the table definition gives it (may be empty)
    int NotNull = 0;   // 1 when declared NOT NULL
    int Pk = 0;        // 1-based position in the primary key, 0 when not part of it
    QString Value;     // a value being edited or imported; empty when the list is loaded
};

// Name of the table shown.
extern QString AdminTable;
// The columns of AdminTable, in table order.
extern std::vector<AdminColumn> AdminColumns;
// The name through which the rows of AdminTable are addressed ("rowid", "_rowid_" or "oid");
// empty when the table has no usable rowid and the page only shows its rows.
extern QString AdminRowidName;
// One element per row of the list, in list order: Id = the row's rowid, Name = its cell texts
// joined with kGridColumnSeparator.
extern std::vector<storage::NamedId> AdminPageRows;
// Parallel to AdminPageRows: a stamp of each row's stored values as the page read them (every
// column's type and exact value; RowStamp in AdminPageData.h). The row actions compare it with
// the row as it is when they write.
extern std::vector<QByteArray> AdminPageRowStamps;
// Current page, 0-based. (The rows per page are timer::AdminRowsPerPage.)
extern int AdminPage;
// Rows matching the search at the last refresh.
extern int AdminRowCount;
// The database's error text of the last administration statement that failed; never cleared.
extern QString AdminLastError;

// How long one action of the page waits, once, for another program's lock (tests shorten it).
extern int AdminActionBusyWaitMs;

// Joins the cells of a row in AdminPageRows. Cells never hold a line feed (line breaks are
// shown as spaces), so the joined text splits back into its cells exactly.
inline const QChar kGridColumnSeparator = QLatin1Char('\n');

// Puts every item above back to its value at program entry (timer::AdminRowsPerPage included).
void ResetAdminState();

} // namespace admin
