#include "timer/Countdown.h"

#include "platform/Clock.h"
#include "platform/Process.h"
#include "storage/Db.h"
#include "storage/LockFile.h"
#include "timer/Agitation.h"
#include "timer/PendingWrites.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "timer/StepEnd.h"

namespace timer {

namespace {

// When a tick last gave up waiting for another program's readers; -1 never.
int64_t g_readersMetAtMs = -1;

bool HasRunningStep()
{
    return RunningStepIndex >= 0 && RunningStepIndex < RunStepCount();
}

} // namespace

int IsCountdownRunning()
{
    return RunningStepIndex >= 0 ? 1 : 0;
}

int64_t WholeSecondsLeft(int64_t leftMs)
{
    return (leftMs < 0 ? 0 : leftMs + 999) / 1000;
}

void RunTick()
{
    RunTick(nullptr);
}

void RunTick(const std::function<void()>& drawing)
{
    // Another program may hold the database: the whole tick waits for it at most a tick's time,
    // and what could not be written is written at a later tick.
    storage::BusyWaitScope scope(storage::kTickBusyWaitMs);
    // A write that waits for another program's readers holds a pending lock that keeps that
    // program's new readers out: once a tick gave up on readers, the ticks of the next second try
    // their writes without waiting for them (a write that meets no reader goes through at once).
    const int64_t now = platform::MillisecondClock();
    const bool readersRecently = g_readersMetAtMs >= 0 && now >= g_readersMetAtMs && now - g_readersMetAtMs < 1000;
    if (readersRecently)
        scope.ReadersMet = true;
    {
        // The countdown, its cues and the drawing come before anything the tick writes.
        DiskAfterCuesScope diskAfterCues;
        CatchUpSleep();
        UpdateCountdown();
        RefreshAgitation();
        if (drawing)
            drawing();
    }
    KeepWaitingWritesAtTick(storage::kTickBusyWaitMs);
    RetryPendingRunStateSave();
    storage::WriteWaitingSettings();
    if (scope.ReadersMet && !readersRecently)
        g_readersMetAtMs = now;
}

void CatchUpSleep()
{
    // No step counts: there is nothing to sample.
    if (RunningStepIndex < 0) {
        LastTickMs = 0;
        return;
    }
    const int64_t ms = platform::MillisecondClock();
    // A clock that keeps counting while the computer sleeps but ignores wall-clock changes:
    // setting the clock or a time-zone change is never taken for a sleep.
    const int64_t awakeOrAsleep = platform::SleepCountingSeconds();
    if (LastTickMs > 0) {
        const int64_t gap = (awakeOrAsleep - LastTickEpoch) - (ms - LastTickMs) / 1000;
        if (gap >= 3) {
            if (HasRunningStep())
                RunSteps[static_cast<size_t>(RunningStepIndex)].EndMs -= gap * 1000;
            SleepCaughtUpSec += gap;
        }
    }
    LastTickMs = ms;
    LastTickEpoch = awakeOrAsleep;
}

void UpdateCountdown()
{
    if (RunningStepIndex < 0)
        return;
    if (!HasRunningStep()) {
        RunningStepIndex = -1;
        return;
    }
    RunStep& step = RunSteps[static_cast<size_t>(RunningStepIndex)];
    const int64_t left = step.EndMs - platform::MillisecondClock();
    if (left <= 0) {
        step.RemainingSec = 0;
        step.EndMs = 0;
        step.Finished = 1;
        const int ended = RunningStepIndex;
        RunningStepIndex = -1;
        // The bell first: the trace and the run's snapshot may wait for a slow disk, the
        // photographer may not. The trace keeps the end second all the same.
        if (EndSoundPlayed == 0) {
            PlayEndSound();
            EndSoundPlayed = 1;
        }
        RecordStepEnd(ended);
        SaveRunState();
        return;
    }
    step.RemainingSec = WholeSecondsLeft(left);
    if (step.RemainingSec >= 1 && step.RemainingSec <= 5 && step.RemainingSec != LastBeepSecond) {
        PlayCountdownBeep();
        LastBeepSecond = step.RemainingSec;
    }
}

void StartCountdown()
{
    const int64_t now = platform::MillisecondClock();
    if (RunSteps.empty())
        return;
    SelectedStepIndex = static_cast<int>(Clamp(SelectedStepIndex, 0, RunStepCount() - 1));
    if (RunningStepIndex >= 0 && RunningStepIndex != SelectedStepIndex) {
        if (HasRunningStep())
            RunSteps[static_cast<size_t>(RunningStepIndex)].EndMs = 0;
        RunningStepIndex = -1;
    }
    RunStep& step = RunSteps[static_cast<size_t>(SelectedStepIndex)];
    if (step.RemainingSec < 1 || step.Finished == 1) {
        step.RemainingSec = step.DurationSec;
        step.Finished = 0;
    }
    step.EndMs = now + step.RemainingSec * 1000;
    RunningStepIndex = SelectedStepIndex;
    // The run now counts: a scenario chosen earlier under a lock must not replace it later.
    ForgetQueuedScenarioChoice();
    LastBeepSecond = -999;
    EndSoundPlayed = 0;
    LastTickMs = 0;
    RefreshAgitation();
    SaveRunState();
}

void StopCountdown()
{
    const int64_t now = platform::MillisecondClock();
    if (RunningStepIndex < 0)
        return;
    if (HasRunningStep()) {
        RunStep& step = RunSteps[static_cast<size_t>(RunningStepIndex)];
        step.RemainingSec = WholeSecondsLeft(step.EndMs - now);
        step.EndMs = 0;
    }
    RunningStepIndex = -1;
    RefreshAgitation();
    SaveRunState();
}

void ToggleSelectedStep()
{
    if (RunningStepIndex >= 0 && RunningStepIndex == SelectedStepIndex)
        StopCountdown();
    else
        StartCountdown();
}

void ResetRunStep(int64_t index)
{
    if (RunStep* step = SelectRunStep(index)) {
        step->RemainingSec = step->DurationSec;
        step->EndMs = 0;
        step->Finished = 0;
        if (index == RunningStepIndex)
            RunningStepIndex = -1;
    }
    RefreshAgitation();
    SaveRunState();
}

void MoveSelectedStep(int delta)
{
    const int n = RunStepCount();
    if (n <= 0)
        return;
    // Wraps around in both directions whatever the size of delta.
    SelectedStepIndex = static_cast<int>((((static_cast<int64_t>(delta) + SelectedStepIndex) % n) + n) % n);
    SaveRunState();
}

void SetKeepAwake(int on)
{
    const int wanted = on != 0 ? 1 : 0;
    if (wanted == KeepAwakeOn)
        return;
    KeepAwakeOn = wanted;
    if (wanted == 1) {
        KeepAwakeProcess = platform::StartProcess(platform::CommandFor(platform::ExternalCommand::KeepAwake));
        return;
    }
    if (KeepAwakeProcess != 0) {
        // Ends the program (and its process group) when it still runs and releases the handle.
        platform::KillProcess(KeepAwakeProcess);
    }
    KeepAwakeProcess = 0;
}

void RefreshLockHeartbeat()
{
    if (storage::LockHeld == 1 && platform::LocalEpochSeconds() - storage::LockRefreshedAt > 9) {
        storage::WriteLockFile();
        storage::LockRefreshedAt = platform::LocalEpochSeconds();
    }
}

} // namespace timer
