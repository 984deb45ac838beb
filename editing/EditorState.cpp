/*
 * Defines the editor's process-wide variables with their program-start values (empty lists and
 * texts, zero ids) and the small procedures over them. ResetEditorState puts every variable back
 * to those values and clears the hooks, so that an editor opened afterwards starts from nothing
 * left by an earlier one. RememberSuiteStepsAsLoaded snapshots the suite steps of the working
 * list, and ProcessTemperatureText formats a stored temperature for its field.
 */
#include "editing/EditorState.h"

#include "editing/SuitesBlock.h"
#include "tools/Calculations.h"

namespace editing {

std::vector<StepDef> EditorSteps;
std::vector<StepDef> EditorUneditedSteps;
std::vector<StepDef> EditorSuiteStepsAsLoaded;
std::vector<storage::UnreadableStep> EditorUnreadableSteps;
DevTimeRow EditorDevTime;
int EditorHasDeveloperStep = 0;
int64_t EditorDevTimeId = 0;
int64_t EditorDeveloperId = 0;
int64_t EditorSuiteId = 0;
QString EditorSuiteName;
int EditorPrewashOn = 0;
QString EditorPrewashText;
int64_t EditorPrewashSec = 0;
QString EditorNameSuggestion;
QString EditorSuiteNameNotCreated;
AgitationPlan EditorCustomAgitation;
int64_t EditorDevelopmentId = 0;
EditorFieldTexts EditorFieldsAsLoaded;

EditorWindowHooks EditorHooks;

void ClearEditorHooks()
{
    EditorHooks = EditorWindowHooks{};
}

void ResetEditorState()
{
    EditorSteps.clear();
    EditorUneditedSteps.clear();
    EditorSuiteStepsAsLoaded.clear();
    EditorUnreadableSteps.clear();
    EditorDevTime = DevTimeRow{};
    EditorHasDeveloperStep = 0;
    EditorDevTimeId = 0;
    EditorDeveloperId = 0;
    EditorSuiteId = 0;
    EditorSuiteName.clear();
    EditorPrewashOn = 0;
    EditorPrewashText.clear();
    EditorPrewashSec = 0;
    EditorNameSuggestion.clear();
    EditorSuiteNameNotCreated.clear();
    EditorCustomAgitation = AgitationPlan{};
    EditorDevelopmentId = 0;
    EditorFieldsAsLoaded = EditorFieldTexts{};
    // The hooks are cleared last, so no hook still points into a closed window's controls, and the
    // data procedures fall back to their no-editor behaviour.
    ClearEditorHooks();
}

void RememberSuiteStepsAsLoaded()
{
    EditorSuiteStepsAsLoaded = MarkedSuiteSteps(EditorSteps);
}

QString ProcessTemperatureText(double value)
{
    // Three decimals, so that a stored 20.25 is not shown (and saved back) as 20.2.
    return value > 0 ? tools::FormatTrimmedNumber(value, 3) : QString();
}

} // namespace editing
