#pragma once
// The administration page: a window over the main window that browses any table page by page,
// searches and sorts it in the database, and runs the row editor, the maintenance operations
// and the CSV exports and imports on the table shown.
//
// For the procedures behind the page's buttons (row editor, maintenance, CSV):
// - AdminPageWidget() is the opener of their boxes and windows (nullptr when the page is not
//   built: boxes then go over the main window).
// - After changing rows they call RefreshAdminPage(); after replacing a whole table set, they
//   call SelectAdminTable(AdminTable) to reload columns and list.
// - ShowAdminStatus(text) writes the page's status line; ShowAdminError(headline, text) shows a
//   stop box whose text ends with a blank line and AdminLastError, which the failing
//   operation has set first.
// - The CSV buttons are connected in one place, ConnectCsvButtons (AdminPageCsvButtons.cpp):
//   each button's clicked signal runs one procedure there.
#include <memory>
#include <vector>

#include <QString>

#include "admin/AdminPageState.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace admin {

// The page's controls, alive while the page is built.
struct AdminPageWindow {
    std::unique_ptr<QDialog> Dialog;
    QLabel* Warning = nullptr;
    QComboBox* TableCombo = nullptr;
    QLineEdit* SearchField = nullptr;
    QPushButton* SearchButton = nullptr;
    QPushButton* ClearSearchButton = nullptr;
    QComboBox* SortCombo = nullptr;
    QCheckBox* Descending = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* FirstPageButton = nullptr;
    QPushButton* PreviousPageButton = nullptr;
    QPushButton* NextPageButton = nullptr;
    QPushButton* LastPageButton = nullptr;
    QLabel* PageLabel = nullptr;
    QComboBox* RowsPerPageCombo = nullptr;
    // Row editor
    QPushButton* AddButton = nullptr;
    QPushButton* ModifyButton = nullptr;
    QPushButton* DuplicateButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    // Maintenance
    QPushButton* BackupButton = nullptr;
    QPushButton* CleanOrphansButton = nullptr;
    QPushButton* IntegrityButton = nullptr;
    QPushButton* CompactButton = nullptr;
    QPushButton* EmptyTableButton = nullptr;
    QPushButton* ResetButton = nullptr;
    // CSV exports and imports (connected by ConnectCsvButtons)
    QPushButton* ExportTableButton = nullptr;
    QPushButton* ImportTableButton = nullptr;
    QPushButton* ExportAllButton = nullptr;
    QPushButton* ImportFolderButton = nullptr;
    QPushButton* ExportDevTimesButton = nullptr;
    QPushButton* ReimportResourcesButton = nullptr;
    QPushButton* ExportDevSuitesButton = nullptr;
    QPushButton* ImportDevSuitesButton = nullptr;
    QLabel* Status = nullptr;
    QPushButton* CloseButton = nullptr;
};

// The page while it is built; nullptr otherwise.
extern std::unique_ptr<AdminPageWindow> AdminWindow;

// The A key after its counting check: asks for the access word, then opens the page and,
// once it is closed, selects the current scenario again when the scenario itself changed
// (otherwise the run is kept and the main window shows the scenario as it now stands).
void OpenAdministrationFromMain();
// Builds the page over the main window, runs it until it is closed, then destroys it.
void OpenAdministrationWindow();

// Builds the page into AdminWindow (replacing one built before) with the tables listed and the
// first one shown; tests drive it without running it.
AdminPageWindow& BuildAdminPageWindow(QWidget* opener);
void DestroyAdminPageWindow();
QWidget* AdminPageWidget();

// Makes the table current: columns, sort choices, grid columns, search emptied, first page.
void SelectAdminTable(const QString& table);
// Recounts, clamps the page, reloads the list and the page label, enables the paging buttons.
void RefreshAdminPage();
void ShowAdminStatus(const QString& text);
// A status said of the table shown: it goes when another table is chosen.
void ShowAdminTableStatus(const QString& text);
// Stop box: text + "\n\n" + AdminLastError; when the last failure was another program's lock,
// the busy sentence stands on its own line between them.
void ShowAdminError(const QString& headline, const QString& text);

void FillAdminSortCombo();
void RebuildAdminGrid();
// The 0-based indexes of the selected rows of the list, ascending (also indexes of AdminPageRows).
void SelectedGridRows(std::vector<int>& list);

// Connects the CSV buttons of the page to their procedures.
void ConnectCsvButtons(AdminPageWindow& window);

} // namespace admin
