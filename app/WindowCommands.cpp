#include "app/WindowCommands.h"

#include "editing/WizardWindow.h"
#include "timer/WindowCommands.h"

namespace app {

void RegisterWindowCommands()
{
    timer::WindowCommandTable& table = timer::WindowCommands;

    // T
    (void)table;

    // A

    // G

    // W, and N by default
    table.RunWizard = [] { editing::StartWizard(); };

    // N with new_expert = 1

    // I
}

} // namespace app
