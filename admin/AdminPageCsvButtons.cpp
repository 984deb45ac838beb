// The CSV buttons of the administration page. Each button runs one procedure of the table,
// folder or resource-format exports and imports; a button whose procedure is not connected
// here does nothing. Those procedures open their boxes over AdminPageWidget(), make their copy
// with BackupBeforeOperation before an import, report with ShowAdminStatus / ShowAdminError,
// and refresh the page with RefreshAdminPage (or SelectAdminTable after a folder import).
#include <QDialog>
#include <QPushButton>

#include "admin/AdminPage.h"

namespace admin {

void ConnectCsvButtons(AdminPageWindow& window)
{
    // Example: QObject::connect(window.ExportTableButton, &QPushButton::clicked,
    //                           window.Dialog.get(), [] { ExportCurrentTable(); });
    (void)window;
}

} // namespace admin
