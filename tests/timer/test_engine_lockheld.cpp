// Another program holds the database while a step counts: the countdown, its cues and its ticks
// go on, and what could not be written reaches the database once the lock goes.
#include <sqlite3.h>

#include "tests/support/OtherProgramLock.h"

#include <QElapsedTimer>
#include <QFile>

#include "test_engine_fixture.h"
#include "platform/TickGate.h"
#include "timer/InfoLine.h"
#include "timer/Keys.h"
#include "timer/StartUp.h"
#include "timer/StepEnd.h"

using namespace enginetest;

namespace {

using OtherProgram = testsupport::OtherProgramLock;

// A tick may wait for the database about as long as its own period (100 ms), never more; the
// bound leaves room for a busy machine's late wake-ups, far below the 5 s of a user action.
constexpr qint64 kLongestTickMs = 200;

class LockHeldTest : public EngineTest {
protected:
    void SetUpScenario()
    {
        const int64_t devTime = AddDevTime(QStringLiteral("Rodinal"), QStringLiteral("FP4"), QStringLiteral("1+25"), 20.0, 2);
        scenario = AddScenario(QStringLiteral("Rodinal FP4"), 1, devTime);
        AddStep(scenario, 0, QStringLiteral("Révélateur"), 2, 2);
        AddStep(scenario, 1, QStringLiteral("Fixateur"), 60, 0);
        Select(scenario);
    }

    // Runs f and returns the real milliseconds it took.
    template <typename F>
    static qint64 Timed(F f)
    {
        QElapsedTimer timer;
        timer.start();
        f();
        return timer.elapsed();
    }

    int64_t scenario = 0;
};

TEST_F(LockHeldTest, TheCountdownGoesOnAndWhatWasNotWrittenIsWrittenOnceTheLockGoes)
{
    struct Case {
        const char* Name;
        const char* Lock;
    };
    const Case cases[] = {
        {"exclusive transaction", "BEGIN EXCLUSIVE"},
        {"read transaction", "BEGIN; SELECT COUNT(*) FROM run_log"},
    };
    SetUpScenario();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        timer::ResetRunStep(0);
        timer::ResetRunStep(1);
        timer::SelectedStepIndex = 0;
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log")), 1);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = 0")), 1);
        ASSERT_FALSE(ReadSnapshot().Present);
        sound.Events.clear();

        OtherProgram other(db.Path(), c.Lock);
        ASSERT_TRUE(other.Locked());

        EXPECT_LE(Timed([] { timer::StartCountdown(); }), kLongestTickMs);
        EXPECT_EQ(timer::RunningStepIndex, 0);
        EXPECT_EQ(timer::RunStateSavePending, 1);

        // Two seconds of ticks: a beep at 2 and at 1, then the end bell, each on its tick.
        int64_t endedAt = 0;
        for (int tick = 1; tick <= 20; ++tick) {
            clock.AdvanceMs(100);
            EXPECT_LE(Timed([] { timer::RunTick(); }), kLongestTickMs) << "tick " << tick;
            const int beeps = tick >= 10 ? 2 : 1;
            EXPECT_EQ(sound.Plays(QStringLiteral("short.wav")), beeps) << "tick " << tick;
            EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), tick >= 20 ? 1 : 0) << "tick " << tick;
            endedAt = LocalNow();
        }
        EXPECT_EQ(Step(0).Finished, 1);
        EXPECT_EQ(timer::RunningStepIndex, -1);

        // The next step starts at once too; nothing has reached the database.
        timer::SelectedStepIndex = 1;
        EXPECT_LE(Timed([] { timer::StartCountdown(); }), kLongestTickMs);
        EXPECT_EQ(timer::RunningStepIndex, 1);
        EXPECT_EQ(other.Count("SELECT COUNT(*) FROM run_log"), 0);
        EXPECT_EQ(other.Count("SELECT COUNT(*) FROM run_state"), 0);
        EXPECT_EQ(timer::PendingStepEnds.size(), 1u);

        // The quit question does not promise a resume that the database does not hold.
        platform::dialogscript::Clear();
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::No);
        EXPECT_EQ(timer::ConfirmQuit(), 0);
        ASSERT_EQ(platform::dialogscript::Shown().size(), 1u);
        EXPECT_TRUE(platform::dialogscript::Shown()[0].Text.contains(
            QStringLiteral("Il n'a pas pu être enregistré et ne pourra pas être repris.")));

        // The lock goes: the next tick writes the finished step's trace and the run.
        other.Release();
        clock.AdvanceMs(100);
        timer::RunTick();
        EXPECT_EQ(timer::RunStateSavePending, 0);
        EXPECT_TRUE(timer::PendingStepEnds.empty());
        const std::vector<LogRow> log = ReadRunLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
        EXPECT_EQ(log[0].ChemKind, QStringLiteral("developer"));
        EXPECT_EQ(log[0].FinishedAt, endedAt);   // when the step ended, not when written
        EXPECT_EQ(ReadMemo(scenario).Films, 1);
        EXPECT_EQ(timer::CurrentDevelopment.MemoFilms, 1);
        const Snapshot saved = ReadSnapshot();
        ASSERT_TRUE(saved.Present);
        EXPECT_EQ(saved.Row.RunningIndex, 1);
        ASSERT_EQ(saved.Steps.size(), 2u);
        EXPECT_EQ(saved.Steps[0].Finished, 1);
        EXPECT_EQ(saved.Steps[1].RemainingSec, 60);
        timer::StopCountdown();
    }
}

// A finished step's trace is written once, however many ticks the lock lasts, and in the order
// the steps ended; a failure other than a lock is not retried.
TEST_F(LockHeldTest, TracesOfStepsThatEndedUnderTheLockKeepTheirOrderAndAreWrittenOnce)
{
    SetUpScenario();
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::StartCountdown();
        Run(2'100);
        timer::SelectedStepIndex = 1;
        timer::StartCountdown();
        Run(60'100, 10'000);
        EXPECT_EQ(timer::PendingStepEnds.size(), 2u);
    }
    timer::WritePendingStepEnds();
    std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_EQ(log[1].StepLabel, QStringLiteral("Fixateur"));
    EXPECT_EQ(ReadMemo(scenario).Films, 1);
    Run(1'000);
    EXPECT_EQ(ReadRunLog().size(), 2u);
    EXPECT_EQ(ReadMemo(scenario).Films, 1);

    // A row the database refuses for good is given up, not retried at every tick.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER refuse_log BEFORE INSERT ON run_log BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    timer::SelectedStepIndex = 0;
    timer::StartCountdown();
    Run(2'100);
    EXPECT_TRUE(timer::PendingStepEnds.empty());
    EXPECT_EQ(ReadRunLog().size(), 2u);
    EXPECT_EQ(ReadMemo(scenario).Films, 1);   // the memo goes with its row or not at all
}

// The keys that work while a step counts, and the drawing's own reads, answer at once.
TEST_F(LockHeldTest, KeysWhileCountingAndTheDrawingDoNotWaitForTheLock)
{
    const int64_t devTime = AddDevTime(QStringLiteral("ID-11"), QStringLiteral("HP5"), QStringLiteral("stock"), 20.0, 450);
    scenario = AddScenario(QStringLiteral("ID-11 HP5 stock"), 1, devTime);
    AddStep(scenario, 0, QStringLiteral("Révélateur"), 450, 2);
    AddStep(scenario, 1, QStringLiteral("Fixateur"), 300, 0);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = 2")), 1);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developers SET stock_film_pct = 10 WHERE name = 'ID-11'")), 1);
    Select(scenario);

    OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.Locked());
    struct Press {
        const char* Name;
        int Id;
    };
    const Press presses[] = {
        {"Space starts", timer::ShortcutSpace}, {"Down", timer::ShortcutDown},   {"Return on another step", timer::ShortcutReturn},
        {"Up", timer::ShortcutUp},             {"M", timer::ShortcutM},         {"Space pauses", timer::ShortcutSpace},
    };
    // As the main loop hands the keys over: one wait of a tick at most for each.
    platform::SetMainLoopRunning(true);
    for (const Press& p : presses) {
        EXPECT_LE(Timed([&p] { timer::HandleShortcut(p.Id); }), kLongestTickMs) << p.Name;
    }
    platform::SetMainLoopRunning(false);
    EXPECT_EQ(timer::MelodyMuted, 1);
    EXPECT_EQ(timer::RunningStepIndex, -1);
    EXPECT_EQ(timer::RunStateSavePending, 1);

    // The stock-developer notice reads the database while the picture is drawn.
    timer::ForgetStockNotice();
    QString notice;
    EXPECT_LE(Timed([&notice] { notice = timer::StockDeveloperNotice(); }), 50);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Révélateur stock déjà utilisé : 2 film(s)"))) << notice.toStdString();

    // Once the lock is gone the full notice, with its suggested time, comes at the next drawing.
    other.Release();
    EXPECT_EQ(timer::StockDeveloperNotice(),
              QStringLiteral("Révélateur stock déjà utilisé : 2 film(s). Temps suggéré 09:00 au lieu de 07:30 (+20.0 %)."));
}

} // namespace
