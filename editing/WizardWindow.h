#pragma once
// The new-scenario wizard: five pages (kind, developer and film, conditions, suite, summary)
// that build a scenario step by step for those who do not want the full editor.
#include <array>
#include <cstdint>
#include <memory>

#include <QDialog>

#include "editing/WizardProposal.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

namespace tools {
class CompactListModel;
}

namespace editing {

// The wizard's controls, alive while it is open.
struct WizardWindow {
    std::unique_ptr<QDialog> Dialog;
    QLabel* Title = nullptr;
    QLabel* Hint = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* ToolsButton = nullptr;
    QPushButton* FullEditorButton = nullptr;
    QPushButton* PreviousButton = nullptr;
    QPushButton* NextButton = nullptr;
    std::array<QWidget*, 5> Pages{};
    // Page 0: kind
    QRadioButton* BlackAndWhiteOption = nullptr;
    QRadioButton* ProcessOption = nullptr;
    QCheckBox* ExpertKeyBox = nullptr;
    // Page 1: developer and film
    QComboBox* DeveloperBox = nullptr;
    QLineEdit* FilmFilter = nullptr;
    QTableView* RowList = nullptr;
    tools::CompactListModel* Rows = nullptr;   // the developer's development times
    int RowsDeveloperIndex = -1;               // the developer whose times Rows holds
    // Page 2: conditions
    QLineEdit* TemperatureField = nullptr;
    QLineEdit* DilutionField = nullptr;
    QComboBox* AgitationBox = nullptr;
    QComboBox* PushPullBox = nullptr;
    QLabel* ProposalLine = nullptr;
    QLabel* FactorsLine = nullptr;
    QPlainTextEdit* NotesLine = nullptr;   // read-only, scrolls when the notes are long
    // Page 3: suite
    QComboBox* SuiteBox = nullptr;
    QListWidget* SuiteStepList = nullptr;
    QCheckBox* PrewashBox = nullptr;
    QLineEdit* PrewashField = nullptr;
    // The pre-soak tick of the black-and-white path, shown again when the user comes back to it
    // from a process (which has no pre-soak and shows the box empty).
    bool PrewashTickKept = false;
    QLineEdit* TargetTempField = nullptr;
    QLineEdit* ToleranceField = nullptr;
    QLineEdit* NotesField = nullptr;
    // Page 4: summary
    QLineEdit* NameField = nullptr;
    QListWidget* SummaryList = nullptr;
    QLabel* TotalLine = nullptr;
    QPushButton* SaveAndEditButton = nullptr;

    // Id of the scenario saved; 0 while nothing was saved.
    int64_t SavedId = 0;
};

// Opens the wizard over the main window and follows its way out: the full editor on a new
// scenario, or the saved scenario (first in the full editor when asked) made the current one.
// The key handler has already refused while a step counts.
void StartWizard();
// Runs the wizard modal to `opener` (nullptr: the main window); the id of the scenario saved,
// or 0.
int64_t RunWizard(QWidget* opener);

// Builds the wizard with its lists filled, on the first page; not shown, not run. Tests drive
// it through the returned controls.
std::unique_ptr<WizardWindow> BuildWizardWindow(QWidget* opener);
// What has to happen whenever the wizard ends: stores the page-0 choice of the N key. The id
// of the scenario saved, or 0.
int64_t FinishWizard(WizardWindow& window);

// The page procedures, on a built wizard.
WizardChoices ReadWizardChoices(const WizardWindow& window);
// A read that fails is said in a box; the times shown and their developer stay. False then.
bool FillWizardDevTimes(WizardWindow& window);
// The same from the rows already read, for a new film filter.
void FilterWizardDevTimes(WizardWindow& window);
int ChooseWizardRow(WizardWindow& window);
void ShowWizardPage(WizardWindow& window);
void WizardNextPage(WizardWindow& window);
void WizardPreviousPage(WizardWindow& window);
void ShowWizardProposal(WizardWindow& window);
void FillWizardSuiteSteps(WizardWindow& window);
void FillWizardSummary(WizardWindow& window);

} // namespace editing
