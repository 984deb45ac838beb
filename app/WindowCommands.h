#pragma once

namespace app {

// Fills the timer's table of window commands with the windows of tools/, admin/ and editing/.
void RegisterWindowCommands();

} // namespace app
