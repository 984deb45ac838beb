/*
 * Keeps the scenario editor window's choice widgets (developer, development-time list, suite,
 * prewash, agitation preset) and its step list in step with the editor state held in the Editor*
 * globals. A file-level pointer names the active editor window; the functions that touch widgets
 * read it and leave widgets alone when it is null, while loading and rebuilding still update the
 * state. LoadScenarioIntoEditor fills state and widgets from a stored development and snapshots
 * what it loaded; RebuildEditorSequence recomputes the step list from the current choices;
 * RestoreEditorChoices puts the stored choices back into the widgets. Widget updates run under
 * QSignalBlocker so that refilling a box or list does not fire the handlers that would rebuild the
 * sequence again.
 */
#include "editing/EditorChoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include "editing/EditorState.h"
#include "editing/ScenarioEditorWindow.h"
#include "storage/Db.h"
#include "storage/Parsers.h"
#include "storage/Steps.h"
#include "timer/Agitation.h"
#include "timer/Format.h"
#include "timer/RunSteps.h"
#include "tools/Calculations.h"
#include "tools/CompactList.h"
#include "tools/DevTimeList.h"

namespace editing {

namespace {

// The window the functions below act on; set by SetActiveEditor and nulled when that window is
// destroyed.
ScenarioEditorWindow* CurrentEditor = nullptr;

// Appends one read-only line whose first cell carries the id.
void AddListLine(QTableWidget* list, const QStringList& cells, int64_t id)
{
    const int row = list->rowCount();
    list->insertRow(row);
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Only the first cell carries the id, in Qt::UserRole; FillSequenceGrid passes 0 for every
        // line.
        if (column == 0)
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
        list->setItem(row, column, item);
    }
}

void SelectListRow(QTableWidget* list, int row)
{
    list->clearSelection();
    // Any row outside the list, e.g. -1 or rowCount, leaves no current item, so a later
    // SelectedRow reads no selection.
    if (row >= 0 && row < list->rowCount()) {
        list->setCurrentCell(row, 0);
        list->selectRow(row);
    } else {
        list->setCurrentItem(nullptr);
    }
}

void ClearList(QTableWidget* list)
{
    list->clearSelection();
    list->setRowCount(0);
}

} // namespace

ScenarioEditorWindow::~ScenarioEditorWindow()
{
    // Hooks are cleared only when this window is still the active one, so destroying a window that
    // was replaced leaves the newer editor alone.
    if (CurrentEditor == this) {
        CurrentEditor = nullptr;
        ClearEditorHooks();
    }
}

ScenarioEditorWindow* ActiveEditor()
{
    return CurrentEditor;
}

void SetActiveEditor(ScenarioEditorWindow* window)
{
    CurrentEditor = window;
}

int64_t SelectedItemData(const QComboBox* box)
{
    // No box or no entry chosen reads as 0, which callers take as none: a developer id of 0
    // empties the development-time grid.
    if (box == nullptr || box->currentIndex() < 0)
        return 0;
    return box->currentData().toLongLong();
}

int SelectedRow(const QTableView* list)
{
    return tools::SelectedViewRow(list);
}

int64_t SelectedItemData(const QTableView* list)
{
    return tools::SelectedRowId(list);
}

int64_t DeveloperOfDevTime(int64_t devTimeId)
{
    // Ids beyond 32 bits return 0 without a query, since the id is bound as a 32-bit value;
    // COALESCE turns a null developer into 0.
    if (!storage::FitsInt32(devTimeId))
        return 0;
    storage::BindInt(1, static_cast<int32_t>(devTimeId));
    return storage::QueryScalarInt(QStringLiteral("SELECT COALESCE(developer_id, 0) FROM dev_times WHERE id = ?"));
}

bool FillEditorDeveloperCombo(int64_t developerId)
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return true;
    std::vector<storage::NamedId> developers;
    storage::LoadDeveloperList(developers);
    // On a database error the box keeps its former entries and false is returned; no active editor
    // counts as success.
    if (storage::LastDbErrorCode() != 0)
        return false;
    const QSignalBlocker blocker(w->DeveloperBox);
    w->DeveloperBox->clear();
    // When developerId is not in the list the first developer is chosen; with no developers
    // nothing is.
    int selected = developers.empty() ? -1 : 0;
    for (const storage::NamedId& developer : developers) {
        if (developer.Id == developerId)
            selected = w->DeveloperBox->count();
        w->DeveloperBox->addItem(developer.Name, QVariant::fromValue<qlonglong>(developer.Id));
    }
    w->DeveloperBox->setCurrentIndex(selected);
    return true;
}

bool FillEditorSuiteCombo(int64_t suiteId)
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return true;
    std::vector<storage::NamedId> suites;
    storage::LoadSequenceList(suites);
    if (storage::LastDbErrorCode() != 0)
        return false;
    const QSignalBlocker blocker(w->SuiteBox);
    w->SuiteBox->clear();
    // Entry 0, with data 0, is the no-suite choice, so SelectedItemData reads 0 for it.
    w->SuiteBox->addItem(QStringLiteral("(aucune suite : développement seul)"), QVariant::fromValue<qlonglong>(0));
    int selected = 0;
    bool found = false;
    for (const storage::NamedId& suite : suites) {
        if (suiteId != 0 && suite.Id == suiteId) {
            selected = w->SuiteBox->count();
            found = true;
        }
        w->SuiteBox->addItem(suite.Name, QVariant::fromValue<qlonglong>(suite.Id));
    }
    // A stored suite that is no longer listed, e.g. a deleted id 42, falls back to the first real
    // suite at index 1, or to the no-suite entry when there are none.
    if (suiteId != 0 && !found)
        selected = suites.empty() ? 0 : 1;
    w->SuiteBox->setCurrentIndex(selected);
    return true;
}

bool FillEditorDevTimeGrid(int64_t devTimeId)
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return true;
    const int64_t developerId = SelectedItemData(w->DeveloperBox);
    {
        // Blocks selection-model signals so that reloading rows does not run selection handlers on
        // a half-filled list.
        const QSignalBlocker blocker(w->DevTimeList->selectionModel());
        if (developerId == 0) {
            w->DevTimeRows->Clear();
        } else {
            tools::CompactRows rows;
            if (!tools::LoadDeveloperDevTimeRows(developerId, rows))
                return false;
            w->DevTimeRows->SetRows(std::move(rows));
        }
    }
    FilterEditorDevTimeGrid(devTimeId);
    return true;
}

void FilterEditorDevTimeGrid(int64_t devTimeId)
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    {
        const QSignalBlocker blocker(w->DevTimeList->selectionModel());
        // Shows only the loaded rows that match the film filter text; the full rows stay loaded
        // for the next filter.
        w->DevTimeRows->ShowRows(tools::DeveloperDevTimesMatching(w->DevTimeRows->Rows(), w->FilmFilter->text()));
    }
    // A devTimeId of 0 or below selects no row.
    tools::SelectViewRowQuietly(w->DevTimeList, devTimeId > 0 ? w->DevTimeRows->RowOfId(devTimeId) : -1);
    // The chosen row is in view, also when the list opens with it far down.
    tools::ScrollSelectionIntoView(w->DevTimeList);
}

int LoadScenarioIntoEditor(int64_t developmentId)
{
    timer::DevelopmentRecord record;
    // A development that cannot be loaded returns 0 before any editor state is touched.
    if (timer::LoadDevelopment(developmentId, record) == 0)
        return 0;
    // Steps that could not be read are not an empty list: a save would delete the stored ones.
    if (storage::LoadStepsOfDevelopment(developmentId, EditorSteps, EditorUnreadableSteps) < 0)
        return 0;

    int prewashOn = 0;
    int64_t prewashSec = 60;
    // The prewash comes from the first step of Kind 1; without one the prewash is off and its
    // field offers 60 s.
    for (const storage::StepDef& step : EditorSteps) {
        if (step.Kind == 1) {
            prewashOn = 1;
            prewashSec = step.DurationSec;
            break;
        }
    }

    int64_t developerId = 0;
    EditorHasDeveloperStep = 0;
    // EditorHasDeveloperStep becomes 1 only when the development time itself loads; otherwise the
    // scenario is treated as having no developer step.
    if (record.DevTimeId > 0) {
        developerId = DeveloperOfDevTime(record.DevTimeId);
        EditorHasDeveloperStep = storage::LoadDevTime(record.DevTimeId, EditorDevTime) ? 1 : 0;
    }

    ScenarioEditorWindow* w = CurrentEditor;
    const QString prewashText = timer::FormatDuration(prewashSec);
    if (w != nullptr) {
        // Blocked so that setting the loaded name and process kind does not run their change
        // handlers.
        const QSignalBlocker nameBlocker(w->NameField);
        const QSignalBlocker processBlocker(w->ProcessBox);
        w->NameField->setText(record.Name);
        w->ProcessBox->setChecked(record.ProcKind == 1);
    }
    // Order matters: the development-time grid reads the developer box just filled, so the
    // developer comes first.
    FillEditorDeveloperCombo(developerId);
    FillEditorDevTimeGrid(record.DevTimeId);
    FillEditorSuiteCombo(record.SequenceId);
    if (w != nullptr) {
        const QSignalBlocker prewashBlocker(w->PrewashBox);
        const QSignalBlocker fieldBlocker(w->PrewashField);
        w->PrewashBox->setChecked(prewashOn != 0);
        w->PrewashField->setText(prewashText);
        w->TargetTempField->setText(ProcessTemperatureText(record.TargetTemp));
        w->ToleranceField->setText(ProcessTemperatureText(record.TempTol));
        w->NotesField->setText(record.Notes);
    }
    // A snapshot of the values as loaded; OwnSteps keeps only the steps not marked FromSuite.
    EditorFieldsAsLoaded.Loaded = true;
    EditorFieldsAsLoaded.Name = record.Name;
    EditorFieldsAsLoaded.TargetTemp = ProcessTemperatureText(record.TargetTemp);
    EditorFieldsAsLoaded.Tolerance = ProcessTemperatureText(record.TempTol);
    EditorFieldsAsLoaded.Notes = record.Notes;
    EditorFieldsAsLoaded.Record = record;
    EditorFieldsAsLoaded.OwnSteps.clear();
    for (const storage::StepDef& step : EditorSteps)
        if (!step.FromSuite)
            EditorFieldsAsLoaded.OwnSteps.push_back(step);

    EditorDevTimeId = record.DevTimeId;
    EditorDeveloperId = developerId;
    EditorSuiteId = record.SequenceId;
    // The name is the box's text after filling, i.e. the entry actually selected, which can differ
    // from the stored suite when that one is not listed.
    EditorSuiteName = w != nullptr ? w->SuiteBox->currentText() : QString();
    EditorPrewashOn = prewashOn;
    EditorPrewashText = prewashText;
    EditorPrewashSec = prewashSec;
    EditorNameSuggestion.clear();
    RememberSuiteStepsAsLoaded();

    // Row 0 is highlighted; with no steps SelectListRow finds it out of range and leaves none.
    FillSequenceGrid(0);
    // The highlighted step is the one "Modifier" changes: its fields show it from the start.
    ShowSelectedStepFields();
    return 1;
}

void RebuildEditorSequence(int64_t devTimeId)
{
    ScenarioEditorWindow* w = CurrentEditor;
    int64_t suiteId = 0;
    int prewashOn = 0;
    QString prewashText;
    int64_t developerId = 0;
    if (w != nullptr) {
        // With no suite entry chosen the suite stays 0 and EditorSuiteName keeps its former value.
        if (w->SuiteBox->currentIndex() >= 0) {
            suiteId = SelectedItemData(w->SuiteBox);
            EditorSuiteName = w->SuiteBox->currentText();
        }
        prewashOn = w->PrewashBox->isChecked() ? 1 : 0;
        prewashText = w->PrewashField->text();
        developerId = SelectedItemData(w->DeveloperBox);
    }
    const int64_t prewashSec = storage::ParseDuration(prewashText, 1);

    std::vector<storage::UnreadableStep> suiteUnreadable;
    // BuildScenarioSequence replaces EditorSteps from prewash, development time and suite, and
    // reports whether a developer step was built.
    EditorHasDeveloperStep =
        BuildScenarioSequence(EditorSteps, prewashOn, prewashSec, devTimeId, suiteId, EditorDevTime, suiteUnreadable);
    // The scenario's own steps that could not be read stay in the database whatever the list
    // becomes; the suite's are now those of the suite chosen.
    std::erase_if(EditorUnreadableSteps, [](const storage::UnreadableStep& step) { return step.SequenceId != 0; });
    EditorUnreadableSteps.insert(EditorUnreadableSteps.end(), suiteUnreadable.begin(), suiteUnreadable.end());

    EditorDevTimeId = devTimeId;
    EditorDeveloperId = developerId;
    EditorSuiteId = suiteId;
    EditorPrewashOn = prewashOn;
    EditorPrewashText = prewashText;
    EditorPrewashSec = prewashSec;

    // The rebuilt list becomes the baseline of unedited steps.
    EditorUneditedSteps = EditorSteps;
    RememberSuiteStepsAsLoaded();
    // The new list's first step is highlighted and shown in the step fields: a field left showing
    // a step of the former list would hand its values to "Modifier" or "Ajouter après".
    FillSequenceGrid(EditorSteps.empty() ? -1 : 0);
    ShowHighlightedStepFields();
    SuggestScenarioName();
    ShowEditorHint();
}

void RestoreEditorChoices()
{
    // Same order as in loading: developer before the grid that depends on it, then the suite.
    FillEditorDeveloperCombo(EditorDeveloperId);
    FillEditorDevTimeGrid(EditorDevTimeId);
    FillEditorSuiteCombo(EditorSuiteId);
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    const QSignalBlocker boxBlocker(w->PrewashBox);
    const QSignalBlocker fieldBlocker(w->PrewashField);
    w->PrewashBox->setChecked(EditorPrewashOn != 0);
    w->PrewashField->setText(EditorPrewashText);
}

void FillSequenceGrid(int row)
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    {
        // The list's own signals are blocked while it is emptied and refilled, so selection
        // changes made here run no handlers.
        const QSignalBlocker blocker(w->SequenceList);
        ClearList(w->SequenceList);
        for (const storage::StepDef& step : EditorSteps)
            AddListLine(w->SequenceList,
                        {step.Label, timer::FormatDuration(step.DurationSec), timer::DescribeAgitation(step.Agit)}, 0);
        SelectListRow(w->SequenceList, row);
    }
    // The total is recomputed from EditorSteps on each refill, so it always matches the lines
    // shown.
    w->TotalText->setText(QStringLiteral("Durée totale : ") + timer::FormatDuration(TotalStepsDuration(EditorSteps)));
}

void ShowHighlightedStepFields()
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    const int row = SelectedRow(w->SequenceList);
    // With steps but no highlight, the grid is refilled with row 0 highlighted so a step is shown.
    if (row < 0 && !EditorSteps.empty())
        FillSequenceGrid(0);
    if (SelectedRow(w->SequenceList) >= 0) {
        ShowSelectedStepFields();
        return;
    }
    // An empty list: no step to show, the agitation box back on the plan it offers for a new one.
    w->StepNameField->clear();
    w->StepDurationField->clear();
    // Copied first because ShowStepAgitation may write EditorCustomAgitation from its argument;
    // the local copy keeps source and destination apart.
    const AgitationPlan custom = EditorCustomAgitation;
    ShowStepAgitation(custom);
}

void ShowSelectedStepFields()
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    const int row = SelectedRow(w->SequenceList);
    // Guards against a highlighted row that has no matching entry in EditorSteps.
    if (row < 0 || row >= static_cast<int>(EditorSteps.size()))
        return;
    const storage::StepDef& step = EditorSteps[static_cast<size_t>(row)];
    w->StepNameField->setText(step.Label);
    w->StepDurationField->setText(timer::FormatDuration(step.DurationSec));
    ShowStepAgitation(step.Agit);
}

QString AgitationPresetCaption(int presetIndex)
{
    // Indices 0 to 6 are the presets that FillAgitationPreset fills; 7 and any other index give
    // the custom caption.
    switch (presetIndex) {
    case 0: return QStringLiteral("Aucune");
    case 1: return QStringLiteral("Manuelle : 1 min au début puis 10 s / min");
    case 2: return QStringLiteral("Continue (rotative, Jobo)");
    case 3: return QStringLiteral("Manuelle espacée : 30 s au début puis 5 s / min");
    case 4: return QStringLiteral("Semi-stand : 60 s au début + 10 s à mi-parcours");
    case 5: return QStringLiteral("Stand : 30 s au début seulement");
    case 6: return QStringLiteral("Manuelle : 10 s au début puis 10 s / min");
    default: return QStringLiteral("Personnalisée...");
    }
}

void FillAgitationPresetCombo()
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    const QSignalBlocker blocker(w->AgitationBox);
    w->AgitationBox->clear();
    // Eight entries, 0 to 7, the last being the custom plan.
    for (int index = 0; index <= 7; ++index)
        w->AgitationBox->addItem(AgitationPresetCaption(index));
    w->AgitationBox->setCurrentIndex(0);
}

void ShowStepAgitation(const storage::AgitationPlan& plan)
{
    // A negative index means no preset matches; the plan is kept as the custom one and entry 7 is
    // shown. This happens even without an active editor.
    int index = AgitationPresetIndex(plan);
    if (index < 0) {
        storage::CopyAgitationPlan(EditorCustomAgitation, plan);
        index = 7;
    }
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    {
        const QSignalBlocker blocker(w->AgitationBox);
        w->AgitationBox->setCurrentIndex(index);
    }
    w->AgitationText->setText(timer::DescribeAgitation(plan));
}

void ReadStepAgitationChoice(storage::AgitationPlan& plan)
{
    ScenarioEditorWindow* w = CurrentEditor;
    const int index = w != nullptr ? w->AgitationBox->currentIndex() : -1;
    // Entry 7, and -1 when there is no window, read the remembered custom plan instead of a
    // preset.
    if (index >= 0 && index <= 6)
        storage::FillAgitationPreset(index, plan);
    else
        storage::CopyAgitationPlan(plan, EditorCustomAgitation);
}

void SuggestScenarioName()
{
    ScenarioEditorWindow* w = CurrentEditor;
    const bool process = w != nullptr && w->ProcessBox->isChecked();
    QString suggestion;
    // In process mode the suggestion is the suite name, and only when a suite is chosen; otherwise
    // it is derived from the development time when there is a developer step, and is empty in the
    // remaining cases.
    if (process) {
        if (EditorSuiteId > 0)
            suggestion = EditorSuiteName;
    } else if (EditorHasDeveloperStep == 1) {
        suggestion = AutoScenarioName(EditorDevTime);
    }
    if (w != nullptr) {
        const QString current = w->NameField->text().trimmed();
        // A name is overwritten only when empty or still equal to the last suggestion, so a typed
        // name survives; e.g. " X " after trimming matches a previous suggestion "X" and is
        // replaced.
        if (current.isEmpty() || current == EditorNameSuggestion) {
            const QSignalBlocker blocker(w->NameField);
            w->NameField->setText(suggestion);
        }
    }
    EditorNameSuggestion = suggestion;
}

void ShowEditorHint()
{
    ScenarioEditorWindow* w = CurrentEditor;
    if (w == nullptr)
        return;
    // Unreadable steps take precedence and only the first is described; otherwise the text depends
    // on whether any developer is listed.
    if (!EditorUnreadableSteps.empty())
        w->HintText->setText(QStringLiteral("Étape illisible : ")
                             + storage::DescribeUnreadableStep(EditorUnreadableSteps.front())
                             + QStringLiteral(" Enregistrement impossible avant correction (A : admin)."));
    else if (w->DeveloperBox->count() > 0)
        w->HintText->setText(QStringLiteral(
            "Choisissez un révélateur, puis une ligne film / dilution. Si vous modifiez la séquence à la main "
            "puis changez ces choix, un avertissement vous proposera de l'enregistrer comme suite."));
    else
        w->HintText->setText(QStringLiteral(
            "Aucun temps de développement en base : cliquez sur « Importer un CSV... » ou « Gérer les temps... »."));
}

} // namespace editing
