/*
 * Tests the tick gate. CurrentTickMode reports Blocked until SetMainLoopRunning(true); after that
 * it reports the mode of the innermost live TickGateScope, or Full when no scope is open. Scopes
 * nest like a stack: ending one brings back the mode of the scope below, whatever modes the two
 * hold.
 */
#include <gtest/gtest.h>

#include "platform/TickGate.h"

using namespace platform;

namespace {

TEST(TickGateTest, NothingTicksBeforeTheMainLoop)
{
    // The main-loop flag is shared state, so each test sets it at its start and clears it at its
    // end.
    SetMainLoopRunning(false);
    EXPECT_EQ(CurrentTickMode(), TickMode::Blocked);
    {
        TickGateScope memo(TickMode::MemoTicks);
        // Before the main loop runs, even an open scope gives Blocked.
        EXPECT_EQ(CurrentTickMode(), TickMode::Blocked);
    }
    SetMainLoopRunning(true);
    EXPECT_EQ(CurrentTickMode(), TickMode::Full);
    SetMainLoopRunning(false);
}

TEST(TickGateTest, InnermostScopeDecidesAndEachEndRestoresTheOneBelow)
{
    SetMainLoopRunning(true);
    EXPECT_EQ(CurrentTickMode(), TickMode::Full);
    {
        // The memo dialog is open ...
        TickGateScope memo(TickMode::MemoTicks);
        EXPECT_EQ(CurrentTickMode(), TickMode::MemoTicks);
        {
            // ... and asks a question: no tick while the box is open.
            TickGateScope box(TickMode::Blocked);
            EXPECT_EQ(CurrentTickMode(), TickMode::Blocked);
        }
        EXPECT_EQ(CurrentTickMode(), TickMode::MemoTicks);
    }
    EXPECT_EQ(CurrentTickMode(), TickMode::Full);
    {
        TickGateScope editor(TickMode::Blocked);
        {
            TickGateScope memo(TickMode::MemoTicks);   // a memo opened over a blocking window
            EXPECT_EQ(CurrentTickMode(), TickMode::MemoTicks);
            {
                // A scope may also raise the mode back to Full, since only the innermost scope
                // counts.
                TickGateScope full(TickMode::Full);
                EXPECT_EQ(CurrentTickMode(), TickMode::Full);
            }
        }
        EXPECT_EQ(CurrentTickMode(), TickMode::Blocked);
    }
    EXPECT_EQ(CurrentTickMode(), TickMode::Full);
    SetMainLoopRunning(false);
}

} // namespace
