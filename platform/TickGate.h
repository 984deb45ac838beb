#pragma once
// Qt timers keep firing inside nested event loops (dialogs, message boxes). The main window's
// timer asks the gate what a firing may do.
namespace platform {

enum class TickMode {
    Full,       // the main loop's own tick
    // The countdown goes on behind a window: countdown, cues, step ends and the writes that wait,
    // the lock heartbeat and the redraw; nothing that could open a box (the memo dialog, and the
    // boxes opened over the main window or the memo).
    MemoTicks,
    Blocked,    // the firing is dropped
    // Pushed by every message box, input box and file dialog; never returned by CurrentTickMode.
    // A box lets the countdown go on where the window under it did: over the main loop or the
    // memo it ticks as MemoTicks, over any other window it is Blocked like that window.
    Box
};

// The mode on top of the stack (a Box resolved); Full when empty; Blocked before the main loop
// started.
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
