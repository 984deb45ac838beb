// Another program holds the database while a step counts: the countdown, its cues and its ticks
// go on, and what could not be written reaches the database once the lock goes.
#include <sqlite3.h>

#include "tests/support/OtherProgramLock.h"
#include "tests/support/TestFiles.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <memory>
#include <thread>

#include "test_engine_fixture.h"
#include "platform/TickGate.h"
#include "timer/InfoLine.h"
#include "timer/Keys.h"
#include "timer/RunSteps.h"
#include "timer/PendingWrites.h"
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

        // The run waits in the file beside the database: the quit question can promise a resume.
        EXPECT_TRUE(QFile::exists(timer::PendingWritesFilePath()));
        platform::dialogscript::Clear();
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::No);
        EXPECT_EQ(timer::ConfirmQuit(), 0);
        ASSERT_EQ(platform::dialogscript::Shown().size(), 1u);
        EXPECT_TRUE(platform::dialogscript::Shown()[0].Text.contains(
            QStringLiteral("Il pourra être repris au prochain lancement.")));

        // The lock goes: the next tick writes the finished step's trace and the run.
        other.Release();
        clock.AdvanceMs(100);
        timer::RunTick();
        EXPECT_EQ(timer::RunStateSavePending, 0);
        EXPECT_TRUE(timer::PendingStepEnds.empty());
        EXPECT_FALSE(QFile::exists(timer::PendingWritesFilePath()));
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
    timer::FlushPendingWrites(storage::kTickBusyWaitMs);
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

// Steps end while another program holds the database, then the program quits (its one wait is
// not enough) or is killed: the next start, once the lock has gone, writes every finished step
// once, the memo counts the film once, and the question offers the run as it was left.
TEST_F(LockHeldTest, WhatTheLockKeptOutSurvivesAQuitOrACrash)
{
    struct Case {
        const char* Name;
        const char* Lock;
        bool Quit;   // else killed: the memory is lost without the shutdown
    };
    const Case cases[] = {
        {"exclusive transaction, quit", "BEGIN EXCLUSIVE", true},
        {"exclusive transaction, killed", "BEGIN EXCLUSIVE", false},
        {"write transaction, quit", "BEGIN IMMEDIATE", true},
        {"read transaction, killed", "BEGIN; SELECT COUNT(*) FROM run_log", false},
    };
    const int64_t devTime = AddDevTime(QStringLiteral("Rodinal"), QStringLiteral("FP4"), QStringLiteral("1+25"), 20.0, 40);
    scenario = AddScenario(QStringLiteral("Rodinal FP4"), 1, devTime);
    AddStep(scenario, 0, QStringLiteral("Révélateur"), 40, 2);
    AddStep(scenario, 1, QStringLiteral("Bain d'arrêt"), 15, 0);
    AddStep(scenario, 2, QStringLiteral("Fixateur"), 15, 0);
    AddStep(scenario, 3, QStringLiteral("Lavage"), 15, 0);
    const QString file = timer::PendingWritesFilePath();
    ASSERT_FALSE(file.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log; DELETE FROM run_steps; DELETE FROM run_state; "
                                                  "UPDATE developments SET memo_films = 0, memo_orig_sec = 0")),
                  1);
        timer::ResetProcessState();
        timer::LoadSounds(soundDir.path());
        timer::RunStateSaving = 1;
        Select(scenario);

        timer::HandleMainKey(timer::ShortcutSpace);
        Run(5'000, 1'000);
        QByteArray fileAfterRestart;
        {
            OtherProgram other(db.Path(), c.Lock);
            ASSERT_TRUE(other.Locked());
            Run(35'000, 5'000);
            for (int next = 1; next <= 2; ++next) {
                EXPECT_EQ(Step(next - 1).Finished, 1);
                timer::HandleMainKey(timer::ShortcutDown);
                timer::HandleMainKey(timer::ShortcutSpace);
                Run(15'000, 5'000);
            }
            EXPECT_EQ(Step(2).Finished, 1);
            EXPECT_EQ(timer::RunningStepIndex, -1);
            // Every finished step is on disk the moment it ends, beside the database.
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_EQ(other.Count("SELECT COUNT(*) FROM run_log"), 0);
            if (c.Quit) {
                // The shutdown's one wait (shortened here) is not enough: the file stays.
                storage::BusyWaitScope shortened(200);
                timer::SaveRunStateAtExit();
                EXPECT_EQ(timer::PendingStepEnds.size(), 3u);
            }
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_EQ(other.Count("SELECT COUNT(*) FROM run_log"), 0);
            timer::ResetProcessState();   // the process ends
        }

        // The next start writes what waited before it reads the saved run.
        clock.SleepSeconds(60);
        ASSERT_EQ(timer::LoadSavedRunState(), 1);
        EXPECT_FALSE(QFile::exists(file));
        timer::SelectInitialDevelopment();
        const std::vector<LogRow> log = ReadRunLog();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
        EXPECT_EQ(log[1].StepLabel, QStringLiteral("Bain d'arrêt"));
        EXPECT_EQ(log[2].StepLabel, QStringLiteral("Fixateur"));
        EXPECT_EQ(log[0].DurationSec, 40);
        Memo memo = ReadMemo(scenario);
        EXPECT_EQ(memo.Films, 1);
        EXPECT_EQ(memo.LastSec, 40);
        const Snapshot saved = ReadSnapshot();
        ASSERT_TRUE(saved.Present);
        EXPECT_EQ(saved.Row.RunningIndex, -1);
        EXPECT_EQ(saved.Row.SelectedIndex, 2);
        ASSERT_EQ(saved.Steps.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(saved.Steps[static_cast<size_t>(i)].Finished, i < 3 ? 1 : 0) << i;
        const QString prompt = timer::ResumePromptText();
        EXPECT_TRUE(prompt.contains(QStringLiteral("Étapes terminées : 3 / 4 (Révélateur, Bain d'arrêt, Fixateur)\n\n")))
            << prompt.toStdString();
        EXPECT_FALSE(prompt.contains(QStringLiteral("Étape en cours")));
    }
}

// A lock that goes during the quit's one wait: everything is written then, nothing is left.
TEST_F(LockHeldTest, TheQuitsWaitWritesWhatTheLockKeptOutWhenItGoes)
{
    const char* const locks[] = {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE", "BEGIN; SELECT COUNT(*) FROM run_log"};
    SetUpScenario();
    for (const char* lock : locks) {
        SCOPED_TRACE(lock);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log")), 1);
        timer::RunStateSaving = 1;
        timer::ResetRunStep(0);
        timer::SelectedStepIndex = 0;
        OtherProgram other(db.Path(), lock);
        ASSERT_TRUE(other.Locked());
        timer::StartCountdown();
        Run(2'100, 700);
        ASSERT_EQ(timer::PendingStepEnds.size(), 1u);
        std::thread releaser([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.Release();
        });
        {
            storage::BusyWaitScope shutdown(storage::kActionBusyWaitMs);
            timer::SaveRunStateAtExit();
        }
        releaser.join();
        EXPECT_TRUE(timer::PendingStepEnds.empty());
        EXPECT_FALSE(timer::PendingRunState.has_value());
        EXPECT_FALSE(QFile::exists(timer::PendingWritesFilePath()));
        EXPECT_EQ(ReadRunLog().size(), 1u);
        // The finished developer step while the fixer remains: the run is kept.
        EXPECT_TRUE(ReadSnapshot().Present);
    }
}

// A crash between the commit that wrote the waiting writes and the removal of their file: the
// file read again at the next start writes nothing twice, and loses nothing that ends after it.
TEST_F(LockHeldTest, AFileLeftAfterItsWritesIsNotWrittenTwice)
{
    SetUpScenario();
    const QString file = timer::PendingWritesFilePath();
    QByteArray leftBehind;
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::RecordStepEnd(0);
        ASSERT_EQ(timer::PendingStepEnds.size(), 1u);
        leftBehind = testsupport::FileBytes(file);
        ASSERT_FALSE(leftBehind.isEmpty());
    }
    // The lock gone, the next step's end writes both at once (the second one never in the file).
    timer::RecordStepEnd(1);
    EXPECT_TRUE(timer::PendingStepEnds.empty());
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(ReadRunLog().size(), 2u);
    ASSERT_EQ(ReadMemo(scenario).Films, 1);

    // The file comes back as the crash left it. The next start reads it under another lock, and a
    // step ends before that lock goes.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, leftBehind));
    timer::ResetProcessState();
    Select(scenario);
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        storage::BusyWaitScope startUp(100);
        EXPECT_EQ(timer::LoadSavedRunState(), 0);
        EXPECT_EQ(timer::SavedRunUnread, 1);
        timer::RecordStepEnd(1);
        EXPECT_EQ(timer::PendingStepEnds.size(), 2u);
    }
    EXPECT_EQ(timer::FlushPendingWrites(storage::kTickBusyWaitMs), timer::PendingOutcome::Written);
    EXPECT_FALSE(QFile::exists(file));
    const std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].StepLabel, QStringLiteral("Fixateur"));
    EXPECT_EQ(ReadMemo(scenario).Films, 1);

    // A file that is not one of ours is written nothing from and set aside, and the start goes on.
    const QByteArray foreign("{\"format\": 1, \"token\": \"x\", \"step_ends\": [{}]}");
    ASSERT_TRUE(testsupport::WriteFileBytes(file, foreign));
    timer::ResetProcessState();
    timer::StartUpInProgress = 1;
    EXPECT_EQ(timer::LoadSavedRunState(), 0);
    timer::StartUpInProgress = 0;
    EXPECT_EQ(timer::SavedRunUnread, 0);
    EXPECT_FALSE(QFile::exists(file));
    const QStringList aside = QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".ecarte-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::FileBytes(QFileInfo(file).path() + QLatin1Char('/') + aside[0]), foreign);
    EXPECT_TRUE(timer::TakePendingFileNotice().contains(aside[0]));
    EXPECT_EQ(ReadRunLog().size(), 3u);
}

// What the file keeps is what the database would have had: every column of the row and of the
// memo, texts and decimals exactly.
TEST_F(LockHeldTest, AStepReadBackFromTheFileIsWrittenAsItEnded)
{
    const int64_t devTime = AddDevTime(QStringLiteral("D-76 « stock »"), QStringLiteral("Tri-X \"400\""),
                                       QStringLiteral("1+1"), 20.25, 600);
    scenario = AddScenario(QStringLiteral("D-76 Tri-X ; été"), 1, devTime);
    AddStep(scenario, 0, QStringLiteral("Révélateur"), 600, 2);
    AddStep(scenario, 1, QStringLiteral("Fixateur"), 300, 0);
    Select(scenario);
    Step(0).DurationSec = 540;
    Step(0).Corrected = 1;
    Step(0).CorrectedTempC = 21.7;
    const int64_t endedAt = LocalNow();
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::RecordStepEnd(0);
        timer::ResetProcessState();   // killed
    }
    clock.SleepSeconds(3'600);
    EXPECT_EQ(timer::LoadSavedRunState(), 0);
    const std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].FinishedAt, endedAt);
    EXPECT_EQ(log[0].ScenarioId, scenario);
    EXPECT_EQ(log[0].ScenarioName, QStringLiteral("D-76 Tri-X ; été"));
    EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_EQ(log[0].ChemKind, QStringLiteral("developer"));
    EXPECT_EQ(log[0].DurationSec, 540);
    EXPECT_EQ(log[0].TempC, 21.7);
    EXPECT_EQ(log[0].Developer, QStringLiteral("D-76 « stock »"));
    EXPECT_EQ(log[0].Film, QStringLiteral("Tri-X \"400\""));
    EXPECT_EQ(log[0].Dilution, QStringLiteral("1+1"));
    EXPECT_EQ(log[0].Corrected, 1);
    const Memo memo = ReadMemo(scenario);
    EXPECT_EQ(memo.Films, 1);
    EXPECT_EQ(memo.LastSec, 540);
    EXPECT_EQ(memo.OrigSec, 600);
    EXPECT_EQ(memo.LastTemp, 21.7);
    EXPECT_EQ(memo.LastDate, endedAt);
}

// No cap gives up a finished step, however long the lock lasts.
TEST_F(LockHeldTest, EveryStepThatEndsUnderTheLockIsKept)
{
    SetUpScenario();
    constexpr int kEnds = 260;
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        for (int i = 0; i < kEnds; ++i)
            timer::RecordStepEnd(1);
        EXPECT_EQ(timer::PendingStepEnds.size(), static_cast<size_t>(kEnds));
    }
    EXPECT_EQ(timer::FlushPendingWrites(storage::kTickBusyWaitMs), timer::PendingOutcome::Written);
    EXPECT_EQ(ReadRunLog().size(), static_cast<size_t>(kEnds));
    EXPECT_FALSE(QFile::exists(timer::PendingWritesFilePath()));
}

// The saved run cannot be read at start (another program's lock, a damaged table): it is not
// taken for none. The main loop's saves leave it alone, and it is offered once it can be read.
TEST_F(LockHeldTest, ASavedRunThatCannotBeReadAtStartIsKeptAndOfferedLater)
{
    struct Case {
        const char* Name;
        bool ScenariosUnreadable;   // the lock also keeps the scenarios from being read
        bool Damaged;               // run_steps cannot be read at all
    };
    const Case cases[] = {
        {"lock over the whole start-up", true, false},
        {"lock over the saved run only", false, false},
        {"damaged run_steps", false, true},
    };
    SetUpScenario();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A run counting when the program was killed: step 2, 50 s left.
        timer::ResetProcessState();
        timer::RunStateSaving = 1;
        Select(scenario);
        timer::SelectedStepIndex = 1;
        timer::StartCountdown();
        Run(10'000, 5'000);
        ASSERT_TRUE(ReadSnapshot().Present);
        timer::ResetProcessState();
        if (c.Damaged) {
            ASSERT_EQ(storage::ExecSql(QStringLiteral("ALTER TABLE run_steps RENAME TO run_steps_kept")), 1);
        }

        // The start-up, with the lock taken while the lock-file question showed.
        {
            auto other = std::make_unique<OtherProgram>(db.Path(), "BEGIN EXCLUSIVE");
            ASSERT_TRUE(other->Locked());
            storage::BusyWaitScope startUp(200);
            EXPECT_EQ(timer::LoadSavedRunState(), 0);
            EXPECT_EQ(timer::SavedRunUnread, 1);
            if (!c.ScenariosUnreadable)
                other.reset();
            if (timer::SelectInitialDevelopment() == 0)
                timer::ReloadCurrentDevelopment();
            EXPECT_EQ(timer::CurrentDevelopmentId, c.ScenariosUnreadable ? 0 : scenario);
            if (!c.ScenariosUnreadable) {
                other = std::make_unique<OtherProgram>(db.Path(), "BEGIN EXCLUSIVE");
                ASSERT_TRUE(other->Locked());
            }
            EXPECT_EQ(timer::OfferSavedRunWhenReadable(200), 0);
            // The main loop starts: its first save must not replace the saved run.
            timer::RunStateSaving = 1;
            timer::SaveRunState();
        }
        Run(1'000);
        EXPECT_TRUE(platform::dialogscript::Shown().empty());
        if (c.Damaged) {
            // Never readable: kept, never offered, never replaced.
            EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
            ASSERT_EQ(storage::ExecSql(QStringLiteral("ALTER TABLE run_steps_kept RENAME TO run_steps")), 1);
            EXPECT_TRUE(ReadSnapshot().Present);
            EXPECT_EQ(ReadSnapshot().Row.RunningIndex, 1);
            timer::SavedRunUnread = 0;
            continue;
        }
        const Snapshot kept = ReadSnapshot();
        ASSERT_TRUE(kept.Present);
        EXPECT_EQ(kept.Row.RunningIndex, 1);

        // Once it can be read: the question, and the run goes on.
        platform::dialogscript::Clear();
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
        EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 1);
        ASSERT_EQ(platform::dialogscript::Shown().size(), 1u);
        EXPECT_TRUE(platform::dialogscript::Shown()[0].Text.contains(QStringLiteral("Étape en cours : Fixateur (il reste 00:")))
            << platform::dialogscript::Shown()[0].Text.toStdString();
        EXPECT_EQ(timer::CurrentDevelopmentId, scenario);
        EXPECT_EQ(timer::RunningStepIndex, 1);
        EXPECT_FALSE(timer::SavedRunOutstanding());
        EXPECT_EQ(ReadSnapshot().Row.RunningIndex, 1);
        platform::dialogscript::Clear();
    }
}

// Yes to the resume question while another program holds the database: the scenario cannot be
// read, which is not a changed scenario. The run is kept and asked about again once readable.
TEST_F(LockHeldTest, AResumeTheLockKeepsFromApplyingIsKeptAndAskedAgain)
{
    SetUpScenario();
    timer::SelectedStepIndex = 1;
    timer::StartCountdown();
    Run(10'000, 5'000);
    timer::ResetProcessState();
    ASSERT_EQ(timer::LoadSavedRunState(), 1);
    timer::SelectInitialDevelopment();
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        storage::BusyWaitScope startUp(200);
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
        timer::OfferResume();
        ASSERT_EQ(platform::dialogscript::Shown().size(), 2u);
        EXPECT_TRUE(platform::dialogscript::Shown()[1].Text.startsWith(
            QStringLiteral("La base de données est occupée par un autre programme. ")))
            << platform::dialogscript::Shown()[1].Text.toStdString();
        EXPECT_TRUE(timer::SavedRunOutstanding());
        timer::RunStateSaving = 1;
        timer::SaveRunState();
        // While it stays locked the question is not asked again.
        EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
        EXPECT_EQ(platform::dialogscript::Shown().size(), 2u);
    }
    Run(1'000);
    ASSERT_TRUE(ReadSnapshot().Present);
    platform::dialogscript::Clear();
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 1);
    EXPECT_EQ(platform::dialogscript::Shown().size(), 1u);
    EXPECT_EQ(timer::RunningStepIndex, 1);
    EXPECT_FALSE(timer::SavedRunOutstanding());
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

// A lock that keeps even reads out at start keeps the file an earlier run left from being taken
// (its run's scenario cannot be asked). A step started meanwhile is the run kept: once the lock
// goes, the file's finished step is written, its older run is not written over the counting one,
// and nothing is offered.
TEST_F(LockHeldTest, AStepStartedBeforeTheEarlierFileCouldBeTakenKeepsItsRun)
{
    SetUpScenario();
    // The earlier run: its developer ended under a lock, then a crash.
    QByteArray leftBehind;
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::RunStateSaving = 1;
        timer::StartCountdown();
        Run(3'000);
        ASSERT_EQ(Step(0).Finished, 1);
        leftBehind = testsupport::FileBytes(timer::PendingWritesFilePath());
        ASSERT_FALSE(leftBehind.isEmpty());
    }
    ASSERT_TRUE(ReadRunLog().empty());
    timer::ResetProcessState();
    ASSERT_TRUE(testsupport::WriteFileBytes(timer::PendingWritesFilePath(), leftBehind));
    Select(scenario);
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        storage::BusyWaitScope startUp(100);
        EXPECT_EQ(timer::LoadSavedRunState(), 0);
        EXPECT_EQ(timer::SavedRunUnread, 1);
        EXPECT_TRUE(timer::PendingStepEnds.empty());
        timer::RunStateSaving = 1;
        timer::SaveRunState();
        // A new film: the fixer counts. Neither the database nor the file can hold its run yet,
        // and a quit would say so.
        timer::SelectedStepIndex = 1;
        timer::StartCountdown();
        EXPECT_FALSE(timer::SavedRunOutstanding());
        EXPECT_EQ(timer::StatusText, QStringLiteral("La session précédente, pas encore lue, est remplacée par celle en cours"));
        EXPECT_EQ(timer::RunStateSaveFailed, 1);
        EXPECT_EQ(testsupport::FileBytes(timer::PendingWritesFilePath()), leftBehind);
    }
    Run(1'000);
    EXPECT_TRUE(platform::dialogscript::Shown().empty());
    EXPECT_FALSE(QFileInfo::exists(timer::PendingWritesFilePath()));
    const std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_EQ(ReadMemo(scenario).Films, 1);
    const Snapshot kept = ReadSnapshot();
    ASSERT_TRUE(kept.Present);
    EXPECT_EQ(kept.Row.RunningIndex, 1);
    EXPECT_EQ(timer::RunningStepIndex, 1);
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 1);
    EXPECT_TRUE(platform::dialogscript::Shown().empty());
}
