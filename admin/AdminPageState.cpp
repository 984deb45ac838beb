/*
 * Defines the administration state declared in the header with its starting values, and
 * ResetAdminState writes those same values back: AdminRowidName returns to "rowid" rather than to
 * empty, and timer::AdminRowsPerPage to 100.
 */
#include "admin/AdminPageState.h"

#include "timer/State.h"

namespace admin {

QString AdminTable;
QString AdminRowidName = QStringLiteral("rowid");
std::vector<AdminColumn> AdminColumns;
std::vector<storage::NamedId> AdminPageRows;
std::vector<QByteArray> AdminPageRowStamps;
int AdminPage = 0;
int AdminRowCount = 0;
QString AdminLastError;
int AdminActionBusyWaitMs = storage::kActionBusyWaitMs;

void ResetAdminState()
{
    AdminTable.clear();
    AdminRowidName = QStringLiteral("rowid");
    AdminColumns.clear();
    AdminPageRows.clear();
    AdminPageRowStamps.clear();
    AdminPage = 0;
    AdminRowCount = 0;
    AdminLastError.clear();
    AdminActionBusyWaitMs = storage::kActionBusyWaitMs;
    timer::AdminRowsPerPage = 100;
}

} // namespace admin
