#pragma once
// The editor's lists and the choices remembered behind them: loading a stored scenario, the
// developer, suite, development-time and sequence lists, rebuilding the sequence from the
// choices, the agitation box and the name suggestion. Each works on the open editor
// (ActiveEditor()); the state variables live in editing/EditorState.h.
#include <cstdint>
#include <vector>

#include <QString>

#include "storage/Agitation.h"
#include "storage/DevTimes.h"

class QComboBox;
class QTableView;

namespace editing {

// 1 when loaded; 0 when the scenario does not exist (nothing changed).
int LoadScenarioIntoEditor(int64_t developmentId);
// Developer id of a development-time row; 0 when the row does not exist.
int64_t DeveloperOfDevTime(int64_t devTimeId);

// The fills of the editor's lists return false, leaving the list as it was, when its read failed
// (another program's lock, a damaged file).
bool FillEditorDeveloperCombo(int64_t developerId);
// 0 selects the first item; an id no suite has, the first suite (when there is one).
bool FillEditorSuiteCombo(int64_t suiteId);
bool FillEditorDevTimeGrid(int64_t devTimeId);
// The same from the rows already read, for a new film filter.
void FilterEditorDevTimeGrid(int64_t devTimeId);
void RebuildEditorSequence(int64_t devTimeId);
void RestoreEditorChoices();

// Item data (the id) of the selected item; 0 when none is selected.
int64_t SelectedItemData(const QComboBox* box);
int64_t SelectedItemData(const QTableView* list);
// The selected row of a list; -1 when none.
int SelectedRow(const QTableView* list);

// Refills the sequence list from EditorSteps and selects `row` (-1 none) without raising an event.
void FillSequenceGrid(int row);
// The step name, duration and agitation box show the selected step; nothing without one.
void ShowSelectedStepFields();
// A step is highlighted (the first when none is and the list has steps) and the step fields
// show it; with an empty list they are emptied and the agitation box shows the custom plan.
void ShowHighlightedStepFields();
void FillAgitationPresetCombo();
QString AgitationPresetCaption(int presetIndex);
// The agitation box and text show the plan (an unlisted plan becomes the custom one).
void ShowStepAgitation(const storage::AgitationPlan& plan);
// The plan of the agitation box's current choice.
void ReadStepAgitationChoice(storage::AgitationPlan& plan);

void SuggestScenarioName();
void ShowEditorHint();

} // namespace editing
