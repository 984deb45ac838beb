#include "platform/TickGate.h"

#include <vector>

namespace platform {

namespace {
// Globals of the tick gate: the modes pushed by the open scopes, innermost last.
std::vector<TickMode> g_modes;
bool g_mainLoopRunning = false;
} // namespace

TickMode CurrentTickMode()
{
    if (!g_mainLoopRunning)
        return TickMode::Blocked;
    bool boxOpen = false;
    for (auto it = g_modes.rbegin(); it != g_modes.rend(); ++it) {
        if (*it == TickMode::Box) {
            boxOpen = true;
            continue;
        }
        if (!boxOpen || *it == TickMode::Blocked)
            return *it;
        return TickMode::MemoTicks;
    }
    return boxOpen ? TickMode::MemoTicks : TickMode::Full;
}

void SetMainLoopRunning(bool running) { g_mainLoopRunning = running; }

TickGateScope::TickGateScope(TickMode mode) { g_modes.push_back(mode); }

TickGateScope::~TickGateScope()
{
    if (!g_modes.empty())
        g_modes.pop_back();
}

} // namespace platform
