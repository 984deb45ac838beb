#pragma once
// Counts one step of the run down at a time. Nothing is decremented per tick: every tick
// recomputes the remaining time from the step's end on the millisecond clock.
#include <cstdint>
#include <functional>

namespace timer {

int IsCountdownRunning();
// Milliseconds left taken up to the next whole second; nothing left counts as 0.
int64_t WholeSecondsLeft(int64_t leftMs);
// One tick: CatchUpSleep, UpdateCountdown, RefreshAgitation, then the writes that wait.
void RunTick();
// The same with the drawing of the window after the cues and before anything is written.
void RunTick(const std::function<void()>& drawing);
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
