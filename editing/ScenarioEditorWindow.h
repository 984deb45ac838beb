#pragma once
// The scenario editor's controls, alive while the editor is open. The editor's fill procedures
// work on the open editor; with no editor open they change only the editor's state variables.
#include <cstdint>
#include <memory>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;

namespace tools {
class CompactListModel;
}

namespace editing {

struct ScenarioEditorWindow {
    std::unique_ptr<QDialog> Dialog;
    QCheckBox* ProcessBox = nullptr;
    QPushButton* ToolsButton = nullptr;
    QTabWidget* Tabs = nullptr;
    QWidget* FilmTab = nullptr;
    QWidget* SuiteTab = nullptr;
    // Tab "Film"
    QComboBox* DeveloperBox = nullptr;
    QLineEdit* FilmFilter = nullptr;
    QPushButton* ImportButton = nullptr;
    QPushButton* ManageButton = nullptr;
    QTableView* DevTimeList = nullptr;
    tools::CompactListModel* DevTimeRows = nullptr;
    QPushButton* CorrectButton = nullptr;
    // Tab "Suite"
    QCheckBox* PrewashBox = nullptr;
    QLineEdit* PrewashField = nullptr;
    QComboBox* SuiteBox = nullptr;
    QPushButton* SaveSuiteButton = nullptr;
    QPushButton* DeleteSuiteButton = nullptr;
    QLabel* TotalText = nullptr;
    QTableWidget* SequenceList = nullptr;
    QLineEdit* StepNameField = nullptr;
    QLineEdit* StepDurationField = nullptr;
    QPushButton* ModifyButton = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteStepButton = nullptr;
    QComboBox* AgitationBox = nullptr;
    QPushButton* CustomiseButton = nullptr;
    QLabel* AgitationText = nullptr;
    QLineEdit* TargetTempField = nullptr;
    QLineEdit* ToleranceField = nullptr;
    QLineEdit* NotesField = nullptr;
    // Below the tabs
    QLineEdit* NameField = nullptr;
    QLabel* HintText = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Id of the scenario saved; 0 while nothing was saved.
    int64_t SavedId = 0;
    // The scenario to edit could not be read: another program held the database.
    bool LoadRefusedBusy = false;
    // When a list of the new scenario's window could not be read, what the box says once the
    // window is built (with the database's text of that moment); empty otherwise.
    QString ListsNotRead;

    ScenarioEditorWindow() = default;
    ScenarioEditorWindow(const ScenarioEditorWindow&) = delete;
    ScenarioEditorWindow& operator=(const ScenarioEditorWindow&) = delete;
    // Stops being the open editor.
    ~ScenarioEditorWindow();
};

// The open editor, nullptr when none is.
ScenarioEditorWindow* ActiveEditor();
void SetActiveEditor(ScenarioEditorWindow* window);

} // namespace editing
