#pragma once
// Counts one step of the run down at a time. Nothing is decremented per tick: every tick
// recomputes the remaining time from the step's end on the millisecond clock.
#include <cstdint>

namespace timer {

int IsCountdownRunning();
// Milliseconds left taken up to the next whole second; nothing left counts as 0.
int64_t WholeSecondsLeft(int64_t leftMs);
// One tick: CatchUpSleep, UpdateCountdown, RefreshAgitation.
void RunTick();
void CatchUpSleep();
void UpdateCountdown();
void StartCountdown();
void StopCountdown();
void ToggleSelectedStep();
void ResetRunStep(int64_t index);
void MoveSelectedStep(int delta);
void SetKeepAwake(int on);
void RefreshLockHeartbeat();

} // namespace timer
