#pragma once
// The development-time manager: the dev_times table kept by hand through a filtered list and a
// form, with the time-correction and tools windows at hand; and the import of one
// development-times CSV file chosen by the user.
#include <cstdint>
#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace storage {
struct DevTimeRow;
}

namespace tools {

class CompactListModel;

struct DevTimesManagerWindow {
    std::unique_ptr<QDialog> Dialog;
    QLineEdit* Filter = nullptr;
    QLabel* Count = nullptr;
    QTableView* List = nullptr;
    // Every development time, read when the list is refilled; the filter picks among them.
    CompactListModel* Rows = nullptr;
    QComboBox* Developer = nullptr;
    QComboBox* Film = nullptr;
    QLineEdit* Dilution = nullptr;
    QLineEdit* Iso = nullptr;
    QLineEdit* Temperature = nullptr;
    QLineEdit* Time = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Modify = nullptr;
    QPushButton* Duplicate = nullptr;
    QPushButton* Delete = nullptr;
    QPushButton* ClearForm = nullptr;
    QLabel* Help = nullptr;
    QPushButton* Correct = nullptr;
    QPushButton* Tools = nullptr;
    QPushButton* Close = nullptr;
};

// Builds the window over its opener (nullptr = the main window) with its lists filled. Not shown.
std::unique_ptr<DevTimesManagerWindow> BuildDevTimesManagerWindow(QWidget* opener);
// Builds and runs the window to its end. The caller reloads whatever it shows afterwards.
void OpenDevTimesManager(QWidget* opener);

// Asks for a file and a developer name, imports, reports. 1 after an import; 0 when the user
// gave up or the file was empty or unreadable.
int ImportDevTimesCsvDialog(QWidget* opener = nullptr);

// Refills the list from the database and the filter and selects the row of that id (none for 0)
// without touching the form. A read that fails leaves the list as it was; false then.
bool FillDevTimesManagerGrid(DevTimesManagerWindow& w, int64_t idToSelect);
// The same from the rows already read: what the filter field runs at each keystroke.
void ShowDevTimesFiltered(DevTimesManagerWindow& w, int64_t idToSelect);
void ShowDevTimeInForm(DevTimesManagerWindow& w, int64_t id);
// Fills the row from the form; 1 when it can be saved, else 0 after a box saying why.
int ReadDevTimeForm(DevTimesManagerWindow& w, storage::DevTimeRow& row);
// Refills the developer and film boxes, keeping what is typed in them. A read that fails leaves
// both boxes as they were; false then.
bool FillDevTimeFormCombos(DevTimesManagerWindow& w);
// Id of the selected row; 0 when none is selected.
int64_t SelectedDevTimeId(const DevTimesManagerWindow& w);
void ClearDevTimeForm(DevTimesManagerWindow& w);
void ShowDevTimeSaveError(DevTimesManagerWindow& w);

} // namespace tools
