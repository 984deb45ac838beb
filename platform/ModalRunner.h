#pragma once
#include <QDialog>
#include "platform/TickGate.h"

namespace platform {

// Runs a window modal to its opener: centred on it, Escape acts like the close button,
// the tick gate holds `mode` while it is open; afterwards the opener is raised and activated.
int RunModalWindow(QDialog& window, QWidget* opener, TickMode mode = TickMode::Blocked);

} // namespace platform
