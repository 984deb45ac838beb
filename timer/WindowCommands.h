#pragma once
// The windows that the main window's keys open live in folders above the timer. app/ fills
// this table at start-up (tests fill it with their own callables), so the timer never includes
// their headers. An empty entry does nothing.
#include <cstdint>
#include <functional>

namespace timer {

struct WindowCommandTable {
    // T: the tools window over the main window.
    std::function<void()> OpenTools;
    // A: the access word, then the administration page.
    std::function<void()> OpenAdministration;
    // G: the scenario manager.
    std::function<void()> ManageScenarios;
    // W, and N while new_expert is 0: the new-scenario wizard.
    std::function<void()> RunWizard;
    // N while new_expert is 1: the editor for a development id (0 = a new scenario); returns the
    // id of the scenario saved, else 0.
    std::function<int64_t(int64_t)> OpenScenarioEditor;
    // I: the memo of a development id; true when the memo was changed.
    std::function<bool(int64_t)> OpenMemoDialog;
};

// The one table of the process (defined with the timer's other globals).
extern WindowCommandTable WindowCommands;

} // namespace timer
