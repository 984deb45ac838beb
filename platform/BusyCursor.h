#pragma once
// The platform's busy cursor over the whole program while long work runs (an export, an import,
// a copy, a compaction, a large list being read): the user sees that the program is working,
// not frozen.
#include <cstdint>

namespace platform {

// Shows the busy cursor while it lives. Scopes nest; the cursor is restored when the outermost
// ends, on every path out (return, early return, failure). Does nothing without a GUI
// application (tools and tests of the storage layer).
class BusyCursorScope {
public:
    BusyCursorScope();
    ~BusyCursorScope();
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;

private:
    bool set_ = false;
};

// While it lives, no busy cursor shows, whatever scopes are open around it: a box, a question,
// a file dialog or a window waits for the user, which is no work of the program. The cursors
// it took away come back when it ends; a scope opened inside it shows its own.
class BusyCursorPause {
public:
    BusyCursorPause();
    ~BusyCursorPause();
    BusyCursorPause(const BusyCursorPause&) = delete;
    BusyCursorPause& operator=(const BusyCursorPause&) = delete;

private:
    int removed_ = 0;
};

// How many times a scope has shown the busy cursor since the program started: lets a test
// see that an action showed it, as the cursor itself is gone once the action ends.
int64_t BusyCursorsShown();

} // namespace platform
