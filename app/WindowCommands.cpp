#include "app/WindowCommands.h"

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

    // N with new_expert = 1

    // I
}

} // namespace app
