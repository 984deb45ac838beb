// The CSV buttons of the administration page. Each button runs one procedure of the table,
// folder or resource-format exports and imports. Those procedures open their boxes over
// AdminPageWidget(), make their copy with BackupBeforeOperation before an import, report with
// ShowAdminStatus and their boxes, and refresh the page with RefreshAdminPage (or
// SelectAdminTable after a folder import).
#include <QDialog>
#include <QPushButton>

#include "admin/AdminPage.h"
#include "admin/ResourceExportActions.h"
#include "admin/TableCsvActions.h"
#include "admin/TableFoldersActions.h"

namespace admin {

void ConnectCsvButtons(AdminPageWindow& window)
{
    QDialog* owner = window.Dialog.get();
    const auto connect = [owner](QPushButton* button, void (*action)()) {
        QObject::connect(button, &QPushButton::clicked, owner, [action] { action(); });
    };
    connect(window.ExportTableButton, &ExportCurrentTable);
    connect(window.ImportTableButton, &ImportIntoCurrentTable);
    connect(window.ExportAllButton, &ExportAllTables);
    connect(window.ImportFolderButton, &ImportTableFolder);
    connect(window.ExportDevTimesButton, &ExportDevTimes);
    connect(window.ReimportResourcesButton, &ReimportResources);
    connect(window.ExportDevSuitesButton, &ExportDevelopmentsAndSuites);
    connect(window.ImportDevSuitesButton, &ImportDevelopmentsAndSuites);
}

} // namespace admin
