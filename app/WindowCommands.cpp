/*
 * Fills the timer's shared window-command table with lambdas that pass each command on to the
 * function opening a window of tools, admin or editing.
 */
#include "app/WindowCommands.h"

#include "admin/AdminPage.h"
#include "editing/MemoDialog.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioManager.h"
#include "editing/WizardWindow.h"
#include "timer/WindowCommands.h"
#include "tools/ToolsWindow.h"

namespace app {

// The memo command turns OpenMemoDialog's result into a bool, true only for 1; the editor command
// returns its result unchanged.
void RegisterWindowCommands()
{
    // A reference, so the lambdas are stored in the shared table itself, not in a copy.
    timer::WindowCommandTable& table = timer::WindowCommands;

    // T
    table.OpenTools = [] { tools::OpenToolsWindow(nullptr); };

    // A
    table.OpenAdministration = [] { admin::OpenAdministrationFromMain(); };

    // G
    table.ManageScenarios = [] { editing::ManageScenariosFromMain(); };

    // W, and N by default
    table.RunWizard = [] { editing::StartWizard(); };

    // N with new_expert = 1
    table.OpenScenarioEditor = [](int64_t developmentId) { return editing::OpenScenarioEditor(developmentId, nullptr); };

    // I
    table.OpenMemoDialog = [](int64_t developmentId) { return editing::OpenMemoDialog(developmentId, nullptr) == 1; };
}

} // namespace app
