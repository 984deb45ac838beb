#pragma once
// The scenario editor: a process (suites only) or a developer with one development time, an
// optional pre-soak and suite; the sequence built from them, editable step by step; saved as
// a scenario.
#include <cstdint>
#include <memory>

#include <QString>

#include "editing/ScenarioEditorWindow.h"

class QWidget;

namespace editing {

// Builds the editor for a scenario (0 or less: a new one), fills it and makes it the open
// editor; not shown, not run. Tests drive it through the returned controls.
std::unique_ptr<ScenarioEditorWindow> BuildScenarioEditorWindow(int64_t developmentId);
// Runs the editor modal to `opener` (nullptr: the main window); the id of the scenario saved,
// or 0 when it was closed without saving.
int64_t OpenScenarioEditor(int64_t developmentId, QWidget* opener);

// When the sequence was edited by hand, asks before a change that would lose the edits.
// 1 to go on, 0 to stop (the choice controls then show the remembered choices again, and the
// step fields the highlighted step). While the question is open, a second call asks nothing
// and stops.
int ConfirmLoseHandEdits(const QString& actionWords);
// The window's close request (close box, Esc, "Annuler"): asks as ConfirmLoseHandEdits does,
// only when the steps were edited since the window opened (or since the last rebuild); Cancel
// leaves the list as it is and the controls as ConfirmLoseHandEdits leaves them. 1 to close.
int ConfirmCloseEditor();
// Enables the developer controls or the process fields by the process checkbox.
void EnableEditorForProcess();
// Opens the agitation dialog on the selected step's plan (or on the custom plan).
void EditSelectedStepAgitation();

} // namespace editing
