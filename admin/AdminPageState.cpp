#include "admin/AdminPageState.h"

#include "timer/State.h"

namespace admin {

QString AdminTable;
std::vector<AdminColumn> AdminColumns;
std::vector<storage::NamedId> AdminPageRows;
int AdminPage = 0;
int AdminRowCount = 0;
QString AdminLastError;

void ResetAdminState()
{
    AdminTable.clear();
    AdminColumns.clear();
    AdminPageRows.clear();
    AdminPage = 0;
    AdminRowCount = 0;
    AdminLastError.clear();
    timer::AdminRowsPerPage = 100;
}

} // namespace admin
