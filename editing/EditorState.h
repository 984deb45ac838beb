#pragma once
// The scenario editor's process-wide state, and every data procedure of scenario editing that
// needs no window: building a sequence from the editor's choices, recognising a sequence edited
// by hand, saving a scenario, suites (save, update everywhere, copy, delete), and the pure
// agitation helpers of the editor's agitation box and dialog.
//
// The state lives from program start to exit (empty texts, zero numbers, empty lists) and is
// refilled each time the editor opens. The editor window writes the remembered choices; hand
// edits of EditorSteps never touch them, so IsSequenceHandModified() works out by rebuilding
// whether the user edited the sequence.
//
// Where these procedures need the editor's controls (the suite box, the target temperature,
// tolerance and notes fields, the window that parents the boxes), they go through EditorHooks,
// which the editor window fills when it opens and clears (ClearEditorHooks) when it closes.
// With no hook set (no editor open, tests), the fields read as empty texts, the suite box as
// holding EditorSuiteId / EditorSuiteName, a refill of it does nothing, and boxes have the main
// window as their parent.
#include <cstdint>
#include <functional>
#include <vector>
#include <QString>

#include "storage/Agitation.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "timer/State.h"
#include "tools/WindowParts.h"

class QWidget;

namespace editing {

using storage::AgitationPlan;
using storage::DevTimeRow;
using storage::NamedId;
using storage::StepDef;

// ---------------------------------------------------------------------------------------------
// The editor's state
// ---------------------------------------------------------------------------------------------

// Working sequence shown in the editor's sequence list and saved by SaveScenario. Its steps
// marked FromSuite are those of the suite EditorSuiteId.
extern std::vector<StepDef> EditorSteps;
// The sequence as the editor opened it, or as the choices last rebuilt it: closing the editor
// asks only when EditorSteps differs from it.
extern std::vector<StepDef> EditorUneditedSteps;
// The suite's steps as the editor took them into its list (when it loaded the scenario, built
// the sequence or saved the suite itself): the save asks about the suite only when the user
// changed them here, and keeps a change another program made to the suite meanwhile.
extern std::vector<StepDef> EditorSuiteStepsAsLoaded;
// The stored steps the editor could not read: the scenario's own as it loaded them (their rows
// stay in the database whatever the list becomes) and those of the suite its list rests on now.
// While there is one, the editor writes neither the scenario's steps nor that suite.
extern std::vector<storage::UnreadableStep> EditorUnreadableSteps;
// The chosen development-time row, filled by BuildScenarioSequence or LoadDevTime.
extern DevTimeRow EditorDevTime;
// 1 when the last sequence built got a developer step (after loading a stored scenario: 1 when
// its development-time row exists).
extern int EditorHasDeveloperStep;
// The remembered choices (written together when the sequence is rebuilt or a scenario loaded).
extern int64_t EditorDevTimeId;      // 0 none
extern int64_t EditorDeveloperId;    // 0 none
extern int64_t EditorSuiteId;        // 0 none
extern QString EditorSuiteName;
extern int EditorPrewashOn;          // 0/1
extern QString EditorPrewashText;    // the pre-soak duration field's text, unchanged
extern int64_t EditorPrewashSec;     // -1 when the text was unreadable
// The last name suggested into the name field; emptied when a stored scenario is loaded.
extern QString EditorNameSuggestion;
// The name last typed for a new suite that could not be created: the next question for a suite
// name proposes it. Emptied when a suite is created and when the editor opens.
extern QString EditorSuiteNameNotCreated;
// The plan behind the agitation box's entry "Personnalisée..."; preset 1 when the editor opens.
extern AgitationPlan EditorCustomAgitation;
// Id of the scenario being edited, 0 for a new one; set when the editor opens, reset to 0 when
// it closes. SaveScenario reads it.
extern int64_t EditorDevelopmentId;
// The texts the name, target temperature, tolerance and notes fields showed when the scenario
// was loaded. A field that still shows its text was not touched: the save keeps the value
// stored (exactly, where the field shows it rounded or trimmed). Loaded is false for a new one.
struct EditorFieldTexts {
    bool Loaded = false;
    QString Name;
    QString TargetTemp;
    QString Tolerance;
    QString Notes;
    // The scenario's row as loaded: a save writes only the columns it gives another value.
    timer::DevelopmentRecord Record;
    // The scenario's own steps as loaded (those not marked FromSuite): a save that would store
    // the same ones leaves the rows of steps as they are.
    std::vector<StepDef> OwnSteps;
};
extern EditorFieldTexts EditorFieldsAsLoaded;
// The text a process temperature field shows for a stored value (empty for 0 or less).
QString ProcessTemperatureText(double value);

// What the data procedures need of the open editor window. Every member may be empty.
struct EditorWindowHooks {
    // The editor's window: the parent of the boxes the procedures show.
    QWidget* Window = nullptr;
    // Texts of the process fields, read by SaveScenario for a process scenario.
    std::function<QString()> TargetTempText;
    std::function<QString()> ToleranceText;
    std::function<QString()> NotesText;
    // The suite box: the item data (suite id, 0 for "(aucune suite : développement seul)" or no
    // selection) and the displayed text of its selected item.
    std::function<int64_t()> SelectedSuiteId;
    std::function<QString()> SelectedSuiteText;
    // Refills the suite box and selects the suite with that id (the editor's FillEditorSuiteCombo).
    std::function<void(int64_t)> FillSuiteCombo;
};
extern EditorWindowHooks EditorHooks;
void ClearEditorHooks();

// Puts every variable above back to its value at program entry (hooks cleared).
void ResetEditorState();
// EditorSuiteStepsAsLoaded = the steps of EditorSteps marked FromSuite.
void RememberSuiteStepsAsLoaded();

// ---------------------------------------------------------------------------------------------
// Building a sequence from the choices
// ---------------------------------------------------------------------------------------------

// Empties the list, then appends [pre-soak] [developer] [suite steps]. prewashSec of 0 or less
// builds 60 s. row receives the development-time row (left as LoadDevTime leaves it when the
// row does not exist). The suite's steps that cannot be read are not in the list but in
// unreadable (emptied first). 1 when a developer step was added, else 0.
int BuildScenarioSequence(std::vector<StepDef>& steps, int prewashOn, int64_t prewashSec,
                          int64_t devTimeId, int64_t suiteId, DevTimeRow& row,
                          std::vector<storage::UnreadableStep>& unreadable);
// The default agitation of a new developer step, read from the setting agit_dev_default.
void DefaultDeveloperAgitation(AgitationPlan& plan);
// Reads one agit_dev_default text ("2;60;60;10;0"); what DefaultDeveloperAgitation applies.
void ReadDeveloperAgitationText(const QString& text, AgitationPlan& plan);
// Stores the plan of the first developer step as the new default; nothing without one.
void StoreDeveloperAgitationDefault(const std::vector<StepDef>& steps);
// "Film - Developer Dilution - ISO - 20 °C" (no ISO part when the ISO is empty).
QString AutoScenarioName(const DevTimeRow& row);
// 1 when the list differs from what the four choices build now, else 0.
int SequenceDiffersFromChoices(const std::vector<StepDef>& steps, int prewashOn, int64_t prewashSec,
                               int64_t devTimeId, int64_t suiteId);
// SequenceDiffersFromChoices over EditorSteps and the editor's remembered choices.
int IsSequenceHandModified();

// ---------------------------------------------------------------------------------------------
// Saving a scenario
// ---------------------------------------------------------------------------------------------

// Saves EditorSteps under the name, as a process scenario when processFlag is non-zero, after
// the name-clash, one-hour and suite questions. The saved id, or 0 when nothing was saved
// (refused, withdrawn or failed; the user was told why).
int64_t SaveScenario(const QString& name, int processFlag);
// Writes the scenario row and its own steps in one transaction: updates record.Id when it is
// positive, else inserts a new active row after every other; first deletes the scenario
// replaceId when it is positive and differs. The steps marked FromSuite are not stored when the
// record references a suite (record.SequenceId > 0): the suite supplies them. An update writes
// only the columns named in `columns`. The id written, or 0 with nothing changed.
struct ScenarioColumns {
    bool Name = true;
    bool DevTimeId = true;
    bool SequenceId = true;
    bool ProcKind = true;
    bool TargetTemp = true;
    bool TempTol = true;
    bool Notes = true;
    bool MemoOrigSec = true;
    // An update writes memo_orig_sec only over a stored 0 (not over a value that is no number).
    bool MemoOrigSecOnlyOverZero = false;
    bool Steps = true;   // the scenario's own steps (rows of steps)
};
int64_t WriteScenario(const timer::DevelopmentRecord& record, const std::vector<StepDef>& steps,
                      int64_t replaceId, const ScenarioColumns& columns = ScenarioColumns{});
// Where a step the program could not read is mended; the boxes that say such a step follow it
// with what it keeps from being done.
inline const QString kMendUnreadableStep = QStringLiteral(
    "Corrigez-la dans la page d'administration (touche A de la fenêtre principale, table steps ou sequence_steps)");
// Why the editor writes nothing while a step it could not read is concerned.
inline const QString kNothingWrittenToKeepTheStep =
    QStringLiteral("rien n'est enregistré, pour ne pas la perdre ni l'arrondir.");
// The box that refuses to write steps the program could not read, saying why (the end of its
// first sentence); true when it was shown.
bool RefuseUnreadableSteps(QWidget* parent, const QString& headline,
                           const std::vector<storage::UnreadableStep>& unreadable,
                           const QString& reason = kNothingWrittenToKeepTheStep);
// The editor's suite decision: the suite id to reference (0 for none), or -1 to stop. Asks only;
// `rewriteSuite` is set when the user chose to change the suite everywhere, which the save does
// with RewriteEditedSuite once every question has been answered.
int64_t ConfirmSuiteChange(bool& rewriteSuite);
// Writes the suite steps edited in the editor into the suite; false (said) when they could not be.
bool RewriteEditedSuite();
// 1 when the list's steps marked FromSuite differ from EditorSuiteStepsAsLoaded: the user changed
// the suite's steps in this editor.
int SuiteStepsEditedHere(const std::vector<StepDef>& steps);
// 1 when the two lists differ (count, or label, duration, kind or plan of a pair), else 0.
int CompareStepDefs(const std::vector<StepDef>& a, const std::vector<StepDef>& b);
// Id of the scenario with exactly that name (letter case counts), 0 when none.
int64_t FindScenarioByName(const QString& name);
// The warning for a developer step of one hour or more with regular or continuous agitation,
// else the empty text.
QString OneHourAgitationText(const std::vector<StepDef>& steps);
int IsLongRegularAgitation(int64_t seconds, const AgitationPlan& plan);
// DurationSec of the first developer step, 0 when none.
int64_t DeveloperStepSeconds(const std::vector<StepDef>& steps);
int64_t TotalStepsDuration(const std::vector<StepDef>& steps);
// Deletes the scenario's steps, then its row, without a transaction of its own. 1 when both
// statements ran.
int DeleteScenarioRows(int64_t id);
// 1 when the row exists and was updated; only the columns named are written (none: the row is
// only checked to exist).
int UpdateScenarioRow(const timer::DevelopmentRecord& record, const ScenarioColumns& columns = ScenarioColumns{});
// The new row's id, or 0.
int64_t InsertScenarioRow(const timer::DevelopmentRecord& record, int sortOrder);
// Replaces the scenario's steps with the list, leaving out the steps marked FromSuite when
// suiteId is positive. 1 when every statement succeeded.
int RewriteScenarioSteps(int64_t id, const std::vector<StepDef>& steps, int64_t suiteId);
// Binds DevTimeId at firstIndex and SequenceId at the next one (NULL when not positive).
void BindScenarioLinks(int firstIndex, const timer::DevelopmentRecord& record);
int NextScenarioSortOrder();

// The failure boxes of the windows below, shared with the editing windows.
using tools::ShowActionFailure;
using tools::WithBusyCause;
// True when the automatic copy was not made (empty path) because another program holds the
// database; the action then stops rather than go on without its copy.
bool BackupFailedOnBusyDatabase(const QString& copyPath);
// A stop box: the message, then that the automatic copy could not be made, the busy-database
// sentence and the database's text.
void ShowBackupBusyFailure(QWidget* parent, const QString& headline, const QString& message);
// The automatic copy made before an action whose question promised one. When it could not be
// made: another program's lock stops the action (ShowBackupBusyFailure with headline and
// notDone); any other cause asks whether to go on without a copy ("Continuer " + actionWords +
// " SANS sauvegarde ?", No by default). True to go on.
bool BackupBeforeAction(QWidget* parent, const QString& reason, const QString& headline, const QString& notDone,
                        const QString& actionWords);

// ---------------------------------------------------------------------------------------------
// Suites
// ---------------------------------------------------------------------------------------------

// The editor's "Enregistrer la suite..." (updateEditor 1) and the hand-edit warning's Yes
// (updateEditor 0): saves the steps marked FromSuite; a list without marked steps first marks
// its steps of kind 0 after the developer (MarkStepsAfterDeveloper). 1 when a suite was updated
// or created.
int SaveSequenceAsSuite(int updateEditor);
// Number of steps of kind 0.
int CountSuiteSteps(const std::vector<StepDef>& steps);
// The suite's steps become the list's steps of kind 0, marked as changed by the user. 1 on
// success; 0 when the list has no step of kind 0 or the change failed (suite unchanged).
int UpdateSuiteSteps(int64_t suiteId, const std::vector<StepDef>& steps);
// A new suite of the list's steps of kind 0; its id, or 0 (nothing created).
int64_t CreateSuiteFromSteps(const QString& name, const std::vector<StepDef>& steps);
// The editor's delete-suite button: asks, backs up, deletes the suite selected in the suite box.
void DeleteSuiteDialog();
// The scenarios whose suite it is, by name; the list is emptied first. Returns the count.
int LoadScenariosUsingSuite(int64_t suiteId, std::vector<NamedId>& users);
// Deletes the suite in one transaction; its users keep a copy of its steps, and are set aside
// when setAside is non-zero. 1 on success, 0 after a rollback (nothing changed).
int DeleteSuiteKeepingScenarios(int64_t suiteId, int setAside);
// Appends the suite's steps to the scenario's own steps and drops the suite reference.
// 1 on success (also when the scenario has no suite); 0 at the first failed statement.
int DetachScenarioFromSuite(int64_t developmentId);
// Sets the scenario aside (flag 0) or makes it active again. 1 when the row was changed.
int SetScenarioActive(int64_t developmentId, int flag);
// Deletes the suite's steps, then the suite. 1 when both succeeded.
int DeleteSuiteRows(int64_t suiteId);

// ---------------------------------------------------------------------------------------------
// Agitation helpers
// ---------------------------------------------------------------------------------------------

// The first preset 0..6 equal to the plan, -1 when none (modes 0 and 1 always give 0 and 2).
int AgitationPresetIndex(const AgitationPlan& plan);
// One field of the agitation dialog: empty or "0" gives 0; otherwise the duration (a bare number
// in seconds), -1 when unreadable.
int64_t ParseAgitationField(const QString& text);
// The dialog's four texts read into a plan of that mode (numbers zeroed unless mode 2).
// 1 when the four were readable; 0 otherwise, each unreadable one counting 0.
int ReadAgitationFieldTexts(int64_t mode, const QString& burstText, const QString& agitationText,
                            const QString& periodText, const QString& midText, AgitationPlan& plan);
// The empty text when the plan is acceptable, else the message to show.
QString ValidateAgitationPlan(const AgitationPlan& plan);

} // namespace editing
