// The countdown in fake time: beeps, end of a step, pauses, resets, sleep and keep-awake.
#include "tests/timer/test_engine_fixture.h"

#include <QFileInfo>

#include "storage/LockFile.h"

using namespace enginetest;
using Op = RecordingSound::Op;

namespace {

class CountdownTest : public EngineTest {
protected:
    // A developer scenario: a 10-minute developer step at 20 °C, then a fixer.
    void SetUpDeveloperScenario()
    {
        const int64_t devTime = AddDevTime(QStringLiteral("Ilford ID-11"), QStringLiteral("HP5 Plus"),
                                           QStringLiteral("1+1"), 20.0, 600);
        scenario = AddScenario(QStringLiteral("HP5 dans ID-11"), 1, devTime);
        AddStep(scenario, 1, QStringLiteral("Révélateur"), 600, 2);
        AddStep(scenario, 2, QStringLiteral("Fixateur"), 300, 0);
        Select(scenario);
    }

    // Runs the running step to its end and returns the remaining seconds at which a beep sounded.
    std::vector<int64_t> RunToEndCollectingBeeps(int64_t periodMs = 100)
    {
        std::vector<int64_t> beepsAt;
        const int index = timer::RunningStepIndex;
        while (timer::RunningStepIndex >= 0) {
            const int before = sound.Plays(QStringLiteral("short.wav"));
            clock.AdvanceMs(periodMs);
            timer::RunTick();
            if (sound.Plays(QStringLiteral("short.wav")) > before)
                beepsAt.push_back(Step(index).RemainingSec);
        }
        return beepsAt;
    }

    int64_t scenario = 0;
};

TEST_F(CountdownTest, TenMinuteDeveloperStepRunsToItsEndOnce)
{
    SetUpDeveloperScenario();
    const int64_t startEpoch = LocalNow();
    timer::StartCountdown();

    // Saved at the start, with its end as local epoch seconds.
    Snapshot saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Row.DevelopmentId, scenario);
    EXPECT_EQ(saved.Row.RunningIndex, 0);
    EXPECT_EQ(saved.Row.EndEpoch, startEpoch + 600);
    EXPECT_EQ(saved.Row.SavedAt, startEpoch);
    ASSERT_EQ(saved.Steps.size(), 2u);
    EXPECT_EQ(saved.Steps[0].RemainingSec, 600);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::KeepAwake, false), 1);
    EXPECT_EQ(timer::KeepAwakeOn, 1);

    // Four minutes, then a pause: saved paused, keep-awake off.
    Run(240'000);
    EXPECT_EQ(Step(0).RemainingSec, 360);
    timer::StopCountdown();
    saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Row.RunningIndex, -1);
    EXPECT_EQ(saved.Row.EndEpoch, 0);
    EXPECT_EQ(saved.Steps[0].RemainingSec, 360);
    EXPECT_EQ(launcher.Killed.size(), 1u);
    EXPECT_EQ(timer::KeepAwakeOn, 0);

    // A paused step lets time pass without counting.
    Run(5'000);
    EXPECT_EQ(Step(0).RemainingSec, 360);

    timer::StartCountdown();
    const std::vector<int64_t> beeps = RunToEndCollectingBeeps();
    EXPECT_EQ(beeps, (std::vector<int64_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
    EXPECT_EQ(Step(0).Finished, 1);
    EXPECT_EQ(Step(0).RemainingSec, 0);
    EXPECT_EQ(Step(0).EndMs, 0);
    EXPECT_EQ(timer::SelectedStepIndex, 0);   // the selection stays on the finished step
    EXPECT_EQ(timer::KeepAwakeOn, 0);

    // Ticks after the end add nothing.
    Run(3'000);
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
    EXPECT_EQ(sound.Plays(QStringLiteral("short.wav")), 5);

    const std::vector<LogRow> rows = ReadRunLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FinishedAt, LocalNow() - 3);
    EXPECT_EQ(rows[0].ScenarioId, scenario);
    EXPECT_EQ(rows[0].ScenarioName, QStringLiteral("HP5 dans ID-11"));
    EXPECT_EQ(rows[0].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_EQ(rows[0].ChemKind, QStringLiteral("developer"));
    EXPECT_EQ(rows[0].DurationSec, 600);
    EXPECT_DOUBLE_EQ(rows[0].TempC, 20.0);
    EXPECT_EQ(rows[0].Developer, QStringLiteral("Ilford ID-11"));
    EXPECT_EQ(rows[0].Film, QStringLiteral("HP5 Plus"));
    EXPECT_EQ(rows[0].Dilution, QStringLiteral("1+1"));
    EXPECT_EQ(rows[0].Corrected, 0);

    Memo memo = ReadMemo(scenario);
    EXPECT_EQ(memo.Films, 1);
    EXPECT_EQ(memo.LastSec, 600);
    EXPECT_EQ(memo.OrigSec, 600);
    EXPECT_DOUBLE_EQ(memo.LastTemp, 20.0);
    EXPECT_EQ(memo.LastDate, rows[0].FinishedAt);
    // The record the main window shows was reloaded.
    EXPECT_EQ(timer::CurrentDevelopment.MemoFilms, 1);

    // Saved at the end: the run has progress and the fixer is still to come.
    saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Row.RunningIndex, -1);
    EXPECT_EQ(saved.Steps[0].Finished, 1);
    EXPECT_EQ(saved.Steps[0].RemainingSec, 0);

    // The fixer: a few seconds, then a pause; then the developer step is reset: saved again.
    timer::MoveSelectedStep(+1);
    timer::StartCountdown();
    Run(10'000);
    timer::StopCountdown();
    timer::ResetRunStep(0);
    saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Steps[0].Finished, 0);
    EXPECT_EQ(saved.Steps[0].RemainingSec, 600);
    EXPECT_EQ(saved.Steps[1].RemainingSec, 290);
    // Resetting the fixer too leaves a fresh run: nothing to resume.
    timer::ResetRunStep(1);
    EXPECT_FALSE(ReadSnapshot().Present);

    // A second development, corrected to 540 s at 22 °C: films + 1, the first time kept (a
    // first time that differs from the step's published one shows that it is not replaced).
    storage::BindInt(1, static_cast<int32_t>(scenario));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_orig_sec = 590 WHERE id = ?")), 1);
    Step(0).DurationSec = 540;
    Step(0).RemainingSec = 540;
    Step(0).Corrected = 1;
    Step(0).CorrectedTempC = 22.0;
    timer::SelectedStepIndex = 0;
    timer::StartCountdown();
    Run(541'000);
    memo = ReadMemo(scenario);
    EXPECT_EQ(memo.Films, 2);
    EXPECT_EQ(memo.LastSec, 540);
    EXPECT_EQ(memo.OrigSec, 590);
    EXPECT_DOUBLE_EQ(memo.LastTemp, 22.0);
    const std::vector<LogRow> after = ReadRunLog();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].DurationSec, 540);
    EXPECT_DOUBLE_EQ(after[1].TempC, 22.0);
    EXPECT_EQ(after[1].Corrected, 1);
}

TEST_F(CountdownTest, EachOfTheLastFiveSecondsBeepsOnceWhateverTheTickRate)
{
    struct Case {
        int64_t Duration;
        int64_t PeriodMs;
        std::vector<int64_t> Beeps;
    };
    const Case cases[] = {
        {3, 100, {3, 2, 1}},
        {10, 100, {5, 4, 3, 2, 1}},
        {10, 30, {5, 4, 3, 2, 1}},     // many ticks per second
        {10, 250, {5, 4, 3, 2, 1}},    // ticks that do not divide the second evenly
        {1, 100, {1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "duration " << c.Duration << " s, tick " << c.PeriodMs << " ms");
        ++n;
        const int64_t id = AddScenario(QStringLiteral("Court ") + QString::number(n), n);
        AddStep(id, 1, QStringLiteral("Étape"), c.Duration, 0);
        Select(id);
        sound.Events.clear();
        timer::StartCountdown();
        EXPECT_EQ(RunToEndCollectingBeeps(c.PeriodMs), c.Beeps);
        EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
    }
}

TEST_F(CountdownTest, PauseTakesTheMillisecondsLeftUpToWholeSeconds)
{
    const int64_t id = AddScenario(QStringLiteral("Pause"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 10, 2);
    Select(id);

    timer::StartCountdown();
    Run(7'600);                       // 2.4 s left
    EXPECT_EQ(Step(0).RemainingSec, 3);
    timer::StopCountdown();
    EXPECT_EQ(Step(0).RemainingSec, 3);
    EXPECT_EQ(Step(0).EndMs, 0);
    EXPECT_EQ(Step(0).Finished, 0);
    EXPECT_EQ(timer::RunningStepIndex, -1);

    // Restarts from 3 s.
    timer::StartCountdown();
    EXPECT_EQ(Step(0).EndMs, clock.Ms + 3'000);

    // Paused exactly at its end (no tick in between): 0 left but not finished, nothing logged;
    // the next start runs the whole duration.
    clock.AdvanceMs(3'000);
    timer::StopCountdown();
    EXPECT_EQ(Step(0).RemainingSec, 0);
    EXPECT_EQ(Step(0).Finished, 0);
    EXPECT_TRUE(ReadRunLog().empty());
    timer::StartCountdown();
    EXPECT_EQ(Step(0).RemainingSec, 10);
    EXPECT_EQ(Step(0).EndMs, clock.Ms + 10'000);

    // Space on a finished step restarts it from its full duration.
    Run(10'100);
    ASSERT_EQ(Step(0).Finished, 1);
    timer::ToggleSelectedStep();
    EXPECT_EQ(timer::RunningStepIndex, 0);
    EXPECT_EQ(Step(0).Finished, 0);
    EXPECT_EQ(Step(0).RemainingSec, 10);
}

TEST_F(CountdownTest, StartingAnotherStepPausesTheCountingOne)
{
    const int64_t id = AddScenario(QStringLiteral("Deux étapes"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 30, 2);
    AddStep(id, 2, QStringLiteral("Arrêt"), 20, 0);
    Select(id);

    timer::ToggleSelectedStep();
    Run(12'300);
    EXPECT_EQ(Step(0).RemainingSec, 18);
    // The selection moves while the step counts; the countdown stays on its step.
    timer::MoveSelectedStep(+1);
    EXPECT_EQ(timer::SelectedStepIndex, 1);
    EXPECT_EQ(timer::RunningStepIndex, 0);
    clock.AdvanceMs(50);               // no tick: step 0 keeps the seconds of its last tick
    timer::ToggleSelectedStep();
    EXPECT_EQ(timer::RunningStepIndex, 1);
    EXPECT_EQ(Step(0).EndMs, 0);
    EXPECT_EQ(Step(0).RemainingSec, 18);
    EXPECT_EQ(Step(0).Finished, 0);
    EXPECT_NE(Step(1).EndMs, 0);
    // Keep-awake stayed on across the switch: started once, never ended.
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::KeepAwake, false), 1);
    EXPECT_TRUE(launcher.Killed.empty());

    Run(21'000);
    EXPECT_EQ(Step(1).Finished, 1);
    EXPECT_EQ(Step(0).RemainingSec, 18);
    EXPECT_EQ(ReadRunLog().size(), 1u);

    // Back to step 0: it goes on from 18 s.
    timer::MoveSelectedStep(-1);
    timer::ToggleSelectedStep();
    EXPECT_EQ(Step(0).EndMs, clock.Ms + 18'000);
}

TEST_F(CountdownTest, SelectionWrapsAroundInBothDirections)
{
    const int64_t id = AddScenario(QStringLiteral("Trois"), 1);
    AddStep(id, 1, QStringLiteral("A"), 10, 0);
    AddStep(id, 2, QStringLiteral("B"), 10, 0);
    AddStep(id, 3, QStringLiteral("C"), 10, 0);
    Select(id);
    timer::MoveSelectedStep(-1);
    EXPECT_EQ(timer::SelectedStepIndex, 2);
    timer::MoveSelectedStep(+1);
    EXPECT_EQ(timer::SelectedStepIndex, 0);
    timer::MoveSelectedStep(-7);
    EXPECT_EQ(timer::SelectedStepIndex, 2);
    // No progress: moving the selection leaves nothing to resume.
    EXPECT_FALSE(ReadSnapshot().Present);
}

TEST_F(CountdownTest, ResetRestoresTheCorrectedDuration)
{
    const int64_t id = AddScenario(QStringLiteral("Corrigé"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 480, 2);
    Select(id);
    // A corrected time applied to the step, as the tools window does.
    Step(0).DurationSec = 420;
    Step(0).RemainingSec = 420;
    Step(0).Corrected = 1;
    Step(0).CorrectedTempC = 22.0;

    timer::StartCountdown();
    Run(100'000);
    EXPECT_EQ(Step(0).RemainingSec, 320);
    timer::ResetRunStep(0);
    EXPECT_EQ(Step(0).RemainingSec, 420);
    EXPECT_EQ(Step(0).OriginalSec, 480);
    EXPECT_EQ(Step(0).Corrected, 1);
    EXPECT_EQ(Step(0).EndMs, 0);
    EXPECT_EQ(timer::RunningStepIndex, -1);
    EXPECT_EQ(timer::KeepAwakeOn, 0);
    EXPECT_EQ(launcher.Killed.size(), 1u);
    // Still corrected, so still worth resuming.
    const Snapshot saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Steps[0].DurationSec, 420);
}

TEST_F(CountdownTest, SleepIsCaughtUpAndEndsTheStepOnce)
{
    const int64_t id = AddScenario(QStringLiteral("Veille"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 600, 2);
    Select(id);
    timer::StartCountdown();
    Run(300'000);
    ASSERT_EQ(Step(0).RemainingSec, 300);

    clock.SleepSeconds(600);          // the millisecond clock stands still
    clock.AdvanceMs(100);
    timer::RunTick();                 // the first tick after waking
    EXPECT_EQ(timer::SleepCaughtUpSec, 600);
    EXPECT_EQ(Step(0).Finished, 1);
    EXPECT_EQ(timer::RunningStepIndex, -1);
    EXPECT_EQ(ReadRunLog().size(), 1u);
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
    // The remaining-second beeps that the sleep skipped are not replayed.
    EXPECT_EQ(sound.Plays(QStringLiteral("short.wav")), 0);

    Run(2'000);
    EXPECT_EQ(ReadRunLog().size(), 1u);
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
}

TEST_F(CountdownTest, ShortSleepMovesTheEndEarlier)
{
    const int64_t id = AddScenario(QStringLiteral("Sieste"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 600, 2);
    Select(id);
    timer::StartCountdown();
    Run(100'000);
    clock.SleepSeconds(120);
    Run(100);
    EXPECT_EQ(timer::SleepCaughtUpSec, 120);
    EXPECT_EQ(Step(0).RemainingSec, 380);
    EXPECT_EQ(Step(0).Finished, 0);
}

TEST_F(CountdownTest, BlockedTicksAndClockChangesAreNotSleeps)
{
    const int64_t id = AddScenario(QStringLiteral("Boîte"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 65, 2);
    AddStep(id, 2, QStringLiteral("Arrêt"), 30, 0);
    Select(id);
    timer::StartCountdown();
    Run(1'000);

    // A message box open for a minute: no tick runs, every clock moves on.
    clock.AdvanceMs(61'400);
    timer::RunTick();
    EXPECT_EQ(timer::SleepCaughtUpSec, 0);
    EXPECT_EQ(Step(0).RemainingSec, 3);    // right at once
    // Seconds 5 and 4 passed during the box: only the current one beeps.
    EXPECT_EQ(sound.Plays(QStringLiteral("short.wav")), 1);

    // The wall clock is set an hour ahead, then two back: not a sleep.
    clock.Utc += 3600;
    Run(500);
    clock.Utc -= 7200;
    Run(500);
    EXPECT_EQ(timer::SleepCaughtUpSec, 0);
    EXPECT_EQ(Step(0).RemainingSec, 2);

    // A box left open past the end: the step ends at the next tick, once.
    clock.AdvanceMs(60'000);
    timer::RunTick();
    EXPECT_EQ(timer::SleepCaughtUpSec, 0);
    EXPECT_EQ(Step(0).Finished, 1);
    EXPECT_EQ(ReadRunLog().size(), 1u);
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
}

TEST_F(CountdownTest, KeepAwakeFollowsTheCountingStep)
{
    const int64_t id = AddScenario(QStringLiteral("Veilleur"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 5, 2);
    Select(id);

    const platform::CommandLine line = platform::CommandFor(platform::ExternalCommand::KeepAwake);
    timer::StartCountdown();
    ASSERT_EQ(launcher.Calls.size(), 1u);
    EXPECT_FALSE(launcher.Calls[0].Detached);
    EXPECT_EQ(launcher.Calls[0].Line.Program, line.Program);
    EXPECT_EQ(launcher.Calls[0].Line.Arguments, line.Arguments);
    EXPECT_EQ(timer::KeepAwakeProcess, launcher.Calls[0].Handle);

    // Asked for again on every tick: started only once.
    Run(3'000);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::KeepAwake, false), 1);
    // The end of the step ends it, with its handle.
    Run(3'000);
    EXPECT_EQ(launcher.Killed, (std::vector<platform::ProcessHandle>{launcher.Calls[0].Handle}));
    EXPECT_EQ(timer::KeepAwakeProcess, 0);

    // A keep-awake program that cannot start leaves no handle; the countdown goes on.
    launcher.CanStart = false;
    timer::StartCountdown();
    EXPECT_EQ(timer::KeepAwakeOn, 1);
    EXPECT_EQ(timer::KeepAwakeProcess, 0);
    Run(6'000);
    EXPECT_EQ(Step(0).Finished, 1);
    EXPECT_EQ(launcher.Killed.size(), 1u);   // nothing to end
}

TEST_F(CountdownTest, LockFileIsRewrittenEveryTenSeconds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    storage::LockFilePath = dir.filePath(QStringLiteral("base.db.lock"));
    storage::LockHeld = 1;
    storage::LockRefreshedAt = LocalNow();

    clock.Utc += 9;
    timer::RefreshLockHeartbeat();
    EXPECT_FALSE(QFileInfo::exists(storage::LockFilePath));
    clock.Utc += 1;
    timer::RefreshLockHeartbeat();
    EXPECT_TRUE(QFileInfo::exists(storage::LockFilePath));
    EXPECT_EQ(storage::LockRefreshedAt, LocalNow());

    // Without the lock nothing is written.
    QFile::remove(storage::LockFilePath);
    storage::LockHeld = 0;
    clock.Utc += 60;
    timer::RefreshLockHeartbeat();
    EXPECT_FALSE(QFileInfo::exists(storage::LockFilePath));
}

} // namespace
