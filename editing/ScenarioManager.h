#pragma once
// The scenario manager: every scenario, active or set aside, with its description; loading,
// editing, copying, deleting, setting aside and reactivating, the memo and the tools.
#include <cstdint>
#include <memory>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace tools {
class CompactListModel;
}

namespace editing {

// The manager's window while it is open.
struct ScenarioManagerWindow {
    std::unique_ptr<QDialog> Dialog;
    QTableView* List = nullptr;
    tools::CompactListModel* Rows = nullptr;
    QLabel* Detail = nullptr;
    QPushButton* Load = nullptr;
    QPushButton* Edit = nullptr;
    QPushButton* Duplicate = nullptr;
    QPushButton* Delete = nullptr;
    QPushButton* ToggleAside = nullptr;
    QPushButton* Memo = nullptr;
    QPushButton* Tools = nullptr;
    QLabel* Hint = nullptr;
    QPushButton* Close = nullptr;
    // The scenario to load in the main window when the window closes; 0 for none.
    int64_t Result = 0;
    // The copy name last typed for scenario CopyNameNotUsedFor whose copy was not made
    // (refused or failed): proposed again for that scenario. 0 and empty otherwise.
    int64_t CopyNameNotUsedFor = 0;
    QString CopyNameNotUsed;
};

// The G key once the timer has let it through: runs the manager, then selects in the main
// window the scenario it loaded, or the current one again when the list changed.
void ManageScenariosFromMain();
// What the main window does once the manager has closed with `loadedId` (0 = nothing loaded).
void ReselectAfterScenarioManager(int64_t loadedId);

// Runs the manager over the main window; the id of the scenario to load, or 0.
int64_t OpenScenarioManager();
// The window built and filled with the current scenario selected, not shown. Resets
// ScenarioListChanged. opener nullptr = the main window.
std::unique_ptr<ScenarioManagerWindow> BuildScenarioManagerWindow(QWidget* opener);

// Reads the list again and selects idToSelect (0: the row at the selection's place). A read that
// fails is said in a box and leaves the list, its selection and the detail as they were; false then.
bool FillScenarioManagerList(ScenarioManagerWindow& w, int64_t idToSelect);
void ShowScenarioManagerDetail(ScenarioManagerWindow& w);
int64_t SelectedScenarioId(const ScenarioManagerWindow& w);

// The buttons' actions on the selected scenario; nothing when none is selected or it cannot
// be loaded.
void LoadScenarioFromManager(ScenarioManagerWindow& w);
void EditScenarioFromManager(ScenarioManagerWindow& w);
void DuplicateScenarioDialog(ScenarioManagerWindow& w);
void DeleteScenarioDialog(ScenarioManagerWindow& w);
void ToggleScenarioAside(ScenarioManagerWindow& w);
void OpenMemoFromManager(ScenarioManagerWindow& w);

} // namespace editing
