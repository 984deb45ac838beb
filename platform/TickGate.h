#pragma once
// Qt timers keep firing inside nested event loops (dialogs, message boxes). The main window's
// timer asks the gate what a firing may do.
namespace platform {

enum class TickMode {
    Full,       // the main loop's own tick
    MemoTicks,  // countdown and redraw only (memo dialog)
    Blocked     // the firing is dropped
};

// The mode on top of the stack; Full when empty; Blocked before the main loop started.
TickMode CurrentTickMode();
void SetMainLoopRunning(bool running);

class TickGateScope {
public:
    explicit TickGateScope(TickMode mode);
    ~TickGateScope();
    TickGateScope(const TickGateScope&) = delete;
    TickGateScope& operator=(const TickGateScope&) = delete;
};

} // namespace platform
