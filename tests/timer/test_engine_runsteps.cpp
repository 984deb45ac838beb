// The current scenario: which one is chosen, how it loads, and the steps of its run.
#include "tests/timer/test_engine_fixture.h"

#include "storage/Steps.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/StoredTemperatures.h"
#include "timer/Format.h"
#include "timer/InfoLine.h"
#include "timer/StartUp.h"

#include <limits>
#include <memory>
#include <string>

#include <sqlite3.h>

using namespace enginetest;

namespace {

// Adds nothing to EngineTest; it only gives this file's tests their own suite name.
class RunStepsTest : public EngineTest {};

TEST_F(RunStepsTest, StoredScenarioIsSelectedElseTheFirstActiveOne)
{
    // Zulu, given 1, is expected first in the active list, while Alpha and Bravo, both given 2,
    // must be told apart by name, so Alpha comes before Bravo although it was added later.
    const int64_t b = AddScenario(QStringLiteral("Bravo"), 2);
    const int64_t a = AddScenario(QStringLiteral("Alpha"), 2);      // same order: by name
    const int64_t first = AddScenario(QStringLiteral("Zulu"), 1);
    const int64_t aside = AddScenario(QStringLiteral("Mis de côté"), 0);
    // The bound value applies to the following ExecSql; setting this scenario aside leaves three
    // active ones.
    storage::BindInt(1, static_cast<int32_t>(aside));
    storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0 WHERE id = ?"));

    // The reload returns how many active scenarios it found, here 3.
    EXPECT_EQ(timer::ReloadActiveDevelopments(), 3);
    ASSERT_EQ(timer::ActiveDevelopments.size(), 3u);
    EXPECT_EQ(timer::ActiveDevelopments[0].Id, first);
    EXPECT_EQ(timer::ActiveDevelopments[1].Id, a);
    EXPECT_EQ(timer::ActiveDevelopments[2].Id, b);

    // A stored id is kept only while it names an active scenario; a set-aside, deleted or
    // non-numeric value falls back to the first active one, Zulu.
    const struct {
        QString Stored;
        int64_t Expected;
    } cases[] = {
        {QString::number(b), b},
        {QString::number(aside), first},   // set aside
        {QStringLiteral("9999"), first},   // deleted
        {QStringLiteral("abc"), first},    // unreadable
    };
    // The same setting is overwritten for each case, so each pass starts only from the stored
    // value it names.
    for (const auto& c : cases) {
        storage::WriteSetting(QStringLiteral("selected_development_id"), c.Stored);
        // After a fallback the stored setting is rewritten to the chosen id, so the next start
        // reads a valid one.
        ASSERT_EQ(timer::SelectInitialDevelopment(), 1);
        EXPECT_EQ(timer::CurrentDevelopmentId, c.Expected) << c.Stored.toStdString();
        // The selection is stored.
        EXPECT_EQ(storage::ReadSetting(QStringLiteral("selected_development_id"), QString()),
                  QString::number(c.Expected));
    }

    // Past the end: the last active scenario.
    ASSERT_EQ(timer::SelectDevelopmentAt(10), 1);
    // Index 10 with three active scenarios lands on index 2, Bravo, and still counts as a success.
    EXPECT_EQ(timer::CurrentDevelopmentId, b);
    EXPECT_EQ(timer::CurrentDevelopmentIndex, 2);
    EXPECT_EQ(timer::CurrentDevelopmentName, QStringLiteral("Bravo"));
}

TEST_F(RunStepsTest, ScenarioLoadsWithItsTimeDeveloperFilmAndSuite)
{
    // The developer, film, dilution and 20 °C temperature of this time row are expected to reach
    // the loaded record.
    const int64_t devTime = AddDevTime(QStringLiteral("Xtol"), QStringLiteral("Delta 400"), QStringLiteral("1+1"),
                                       20.0, 600);
    const int64_t id = AddScenario(QStringLiteral("Delta"), 1, devTime);
    storage::BindInt(1, static_cast<int32_t>(id));
    // Fills every stored column of the row so each one can be checked after the load; the date is
    // past the 32-bit range.
    storage::ExecSql(QStringLiteral(
        "UPDATE developments SET target_temp = 20.5, temp_tol = 0.5, notes = 'n', memo_orig_sec = 590, "
        "memo_last_sec = 610, memo_last_temp = 21.5, memo_last_date = 5000000000, memo_films = 3, "
        "memo_note = 'm' WHERE id = ?"));
    // The third Plan value is the one later read back as the step's agitation interval of 60 s.
    AddStep(id, 1, QStringLiteral("Révélateur"), 600, 2, Plan(2, 30, 60, 10, 0));
    // The suite holds a 30 s stop step without any agitation plan and a 300 s fix step whose
    // plan's first value is read back as mode 1.
    std::vector<storage::StepDef> suite(2);
    suite[0].Label = QStringLiteral("Arrêt");
    suite[0].DurationSec = 30;
    suite[1].Label = QStringLiteral("Fixateur");
    suite[1].DurationSec = 300;
    suite[1].Agit = Plan(1, 0, 0, 0, 0);
    // CreateSequence returns the new suite's id, positive on success.
    const int64_t seq = storage::CreateSequence(QStringLiteral("Suite N&B"), suite, 1);
    ASSERT_GT(seq, 0);
    storage::BindInt(1, static_cast<int32_t>(seq));
    storage::BindInt(2, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?"));

    Select(id);
    const timer::DevelopmentRecord& d = timer::CurrentDevelopment;
    EXPECT_EQ(d.Id, id);
    EXPECT_EQ(d.Name, QStringLiteral("Delta"));
    EXPECT_EQ(d.Active, 1);
    EXPECT_EQ(d.ProcKind, 0);
    EXPECT_EQ(d.DevTimeId, devTime);
    EXPECT_EQ(d.SequenceId, seq);
    EXPECT_DOUBLE_EQ(d.TargetTemp, 20.5);
    EXPECT_DOUBLE_EQ(d.TempTol, 0.5);
    EXPECT_EQ(d.Notes, QStringLiteral("n"));
    EXPECT_EQ(d.Developer, QStringLiteral("Xtol"));
    EXPECT_EQ(d.Film, QStringLiteral("Delta 400"));
    EXPECT_DOUBLE_EQ(d.TemperatureC, 20.0);
    EXPECT_EQ(d.MemoOrigSec, 590);
    EXPECT_EQ(d.MemoLastSec, 610);
    EXPECT_DOUBLE_EQ(d.MemoLastTemp, 21.5);
    EXPECT_EQ(d.MemoLastDate, 5'000'000'000LL);
    EXPECT_EQ(d.MemoFilms, 3);
    EXPECT_EQ(d.MemoNote, QStringLiteral("m"));
    // 930 = 600 s of the scenario's own step + 30 s + 300 s of its suite's two steps.
    EXPECT_EQ(d.TotalSec, 930);
    EXPECT_EQ(d.Dilution, QStringLiteral("1+1"));
    // The test expects the ISO "400" taken from the film name "Delta 400".
    EXPECT_EQ(d.Iso, QStringLiteral("400"));

    // The run is the scenario's own step followed by the suite's steps in order, three in all; a
    // suite step with no kind set loads as kind 0.
    ASSERT_EQ(timer::RunStepCount(), 3);
    EXPECT_EQ(Step(0).Kind, 2);
    EXPECT_EQ(Step(0).Agit.EverySec, 60);
    EXPECT_EQ(Step(0).RemainingSec, 600);
    EXPECT_EQ(Step(0).OriginalSec, 600);
    EXPECT_EQ(Step(1).Label, QStringLiteral("Arrêt"));
    EXPECT_EQ(Step(1).Kind, 0);
    EXPECT_EQ(Step(2).Agit.Mode, 1);
    // A freshly loaded run selects its first step and has none running (-1).
    EXPECT_EQ(timer::SelectedStepIndex, 0);
    EXPECT_EQ(timer::RunningStepIndex, -1);

    // A missing scenario leaves a cleared record.
    timer::DevelopmentRecord missing;
    missing.Name = QStringLiteral("x");
    // Loading an id that does not exist returns 0 and clears the record, so a stale name never
    // survives; Active comes back as 1.
    EXPECT_EQ(timer::LoadDevelopment(9999, missing), 0);
    EXPECT_TRUE(missing.Name.isEmpty());
    EXPECT_EQ(missing.Active, 1);
}

// Temperatures another program stored that are no temperature (infinite, below -100 °C, a
// text) load as none, the columns' default 0: the info line then shows no temperature rather
// than "inf" or a made-up one.
TEST_F(RunStepsTest, ScenarioTemperaturesThatAreNoNumberLoadAsNone)
{
    const int64_t devTime = AddDevTime(QStringLiteral("Xtol"), QStringLiteral("Delta 400"), QStringLiteral("1+1"),
                                       20.0, 600);
    // The two trailing arguments are passed as they stand; the checks below do not depend on them.
    const int64_t id = AddScenario(QStringLiteral("Procédé C-41"), 1, devTime, 1, 38);
    AddStep(id, 1, QStringLiteral("Révélateur"), 195, 2);
    // Three columns of the scenario row and the time row's temperature, each written with one bad
    // value in turn.
    const char* const writes[] = {
        "UPDATE developments SET target_temp = ? WHERE id = ?",
        "UPDATE developments SET temp_tol = ? WHERE id = ?",
        "UPDATE developments SET memo_last_temp = ? WHERE id = ?",
        "UPDATE dev_times SET temperature_c = ? WHERE id = ?",
    };
    for (const auto& c : testsupport::UnreadableTemperatures()) {
        SCOPED_TRACE(c.Name);
        for (const char* sql : writes)
            ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), sql, c, QString::fromLatin1(sql).contains(QStringLiteral("dev_times")) ? devTime : id)) << sql;
        Select(id);
        const timer::DevelopmentRecord& d = timer::CurrentDevelopment;
        EXPECT_EQ(d.TargetTemp, 0);
        EXPECT_EQ(d.TempTol, 0);
        EXPECT_EQ(d.MemoLastTemp, 0);
        EXPECT_EQ(d.TemperatureC, 0);
        // A bad temperature does not stop the steps loading: the single 195 s step still gives the
        // total.
        EXPECT_EQ(d.TotalSec, 195);
        // With every temperature read as none, the info line carries no temperature text at all.
        EXPECT_EQ(timer::DevelopmentInfoLine(), QStringLiteral("Procédé"));
    }
}

TEST_F(RunStepsTest, SelectingAgainStartsAFreshRun)
{
    const int64_t id = AddScenario(QStringLiteral("Un"), 1);
    AddStep(id, 1, QStringLiteral("A"), 60, 2);
    AddStep(id, 2, QStringLiteral("B"), 60, 0);
    Select(id);
    // Moves to the second step and counts it for 5000 ms; Run takes milliseconds, as 10'000 later
    // turns 600 s into 590.
    timer::MoveSelectedStep(+1);
    timer::StartCountdown();
    Run(5'000);
    timer::StopCountdown();
    // Stopping keeps a snapshot of the run, which the reselection below must remove.
    ASSERT_TRUE(ReadSnapshot().Present);

    // Selecting the same scenario again discards the counted progress: selection back to 0, second
    // step back to 60 s, no snapshot.
    Select(id);
    EXPECT_EQ(timer::SelectedStepIndex, 0);
    EXPECT_EQ(Step(1).RemainingSec, 60);
    EXPECT_FALSE(ReadSnapshot().Present);

    // Out-of-range indexes are clamped, -5 to the first step and 7 to the last, and the step
    // itself is returned.
    EXPECT_EQ(timer::SelectRunStep(-5), &Step(0));
    EXPECT_EQ(timer::SelectRunStep(7), &Step(1));
}

// What the run was built from, compared with the database: the scenario's row (its memo aside),
// its own steps and its suite's steps. A read that another program's lock refuses tells nothing.
TEST_F(RunStepsTest, TheScenarioChangedSinceTheRunWasBuiltOnlyWhenItsRowOrStepsDid)
{
    // One suite is shared by every case, so any case that changes it must restore it before the
    // next.
    std::vector<storage::StepDef> suite(1);
    suite[0].Label = QStringLiteral("Fixateur");
    suite[0].DurationSec = 300;
    const int64_t seq = storage::CreateSequence(QStringLiteral("Suite"), suite, 1);
    ASSERT_GT(seq, 0);
    // Memo columns, a write that leaves a value as it was, another table and renumbered step ids
    // change nothing that builds the run; notes, activity, the suite link, a step's label or
    // agitation, the suite's durations, a new step or deletion do.
    const struct {
        const char* Change;
        bool Changed;
    } cases[] = {
        {"", false},
        {"UPDATE developments SET memo_films = 4, memo_last_sec = 610, memo_note = 'x' WHERE id = :id", false},
        {"UPDATE developments SET sort_order = sort_order WHERE id = :id", false},
        {"INSERT INTO films (name) VALUES ('HP5')", false},
        {"UPDATE steps SET id = id + 100 WHERE development_id = :id", false},
        {"UPDATE developments SET notes = 'autre' WHERE id = :id", true},
        {"UPDATE developments SET active = 0 WHERE id = :id", true},
        {"UPDATE developments SET sequence_id = NULL WHERE id = :id", true},
        {"UPDATE steps SET label = 'Révélateur 2' WHERE development_id = :id", true},
        {"UPDATE steps SET agit_mode = 1 WHERE development_id = :id", true},
        {"UPDATE sequence_steps SET duration_sec = 240", true},
        {"INSERT INTO steps (development_id, position, label, duration_sec) VALUES (:id, 9, 'Rinçage', 60)", true},
        {"DELETE FROM developments WHERE id = :id", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Change);
        // Each case gets a fresh scenario, since an earlier case may have deleted or altered its
        // own.
        const int64_t id = AddScenario(QStringLiteral("Cas ") + QString::number(++n), 1);
        AddStep(id, 1, QStringLiteral("Révélateur"), 600, 2);
        storage::BindInt(1, static_cast<int32_t>(seq));
        storage::BindInt(2, static_cast<int32_t>(id));
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?")), 1);
        Select(id);
        // Right after the selection the run matches the database.
        EXPECT_FALSE(timer::CurrentScenarioChangedSinceBuild());
        // The empty change is the baseline: no write at all.
        if (c.Change[0] != '\0') {
            // ":id" is replaced as text by the scenario's id; every change must touch exactly one
            // row, which holds for the suite since it has one step.
            ASSERT_EQ(storage::ExecSql(QString::fromUtf8(c.Change).replace(QStringLiteral(":id"), QString::number(id))), 1);
        }
        EXPECT_EQ(timer::CurrentScenarioChangedSinceBuild(), c.Changed);
        // Puts the shared suite step back to 300 s so the next case builds from the suite as
        // created.
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE sequence_steps SET duration_sec = 300")), 1);
    }

    // Under another program's lock nothing can be told: the run is kept.
    const int64_t id = AddScenario(QStringLiteral("Verrou"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 600, 2);
    Select(id);
    // The lock is taken through the file path by a separate connection, as another program would.
    testsupport::OtherProgramLock lock(db.Path());
    ASSERT_TRUE(lock.Locked());
    // With a wait of 0 the engine's read fails at once instead of waiting for the lock.
    storage::BusyWaitScope noWait(0);
    // A refused read reports no change, so the run is not rebuilt.
    EXPECT_FALSE(timer::CurrentScenarioChangedSinceBuild());
}

TEST_F(RunStepsTest, NoActiveScenarioEmptiesTheCurrentState)
{
    const int64_t id = AddScenario(QStringLiteral("Seul"), 1);
    AddStep(id, 1, QStringLiteral("A"), 60, 2);
    Select(id);
    timer::StartCountdown();
    ASSERT_TRUE(ReadSnapshot().Present);

    // Sets every scenario aside, then reloads the current one.
    storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0"));
    timer::ReloadCurrentDevelopment();
    EXPECT_EQ(timer::CurrentDevelopmentId, 0);
    // With no active scenario the current id is 0 and the name becomes this placeholder.
    EXPECT_EQ(timer::CurrentDevelopmentName, QStringLiteral("Aucun scénario actif"));
    EXPECT_TRUE(timer::RunSteps.empty());
    EXPECT_TRUE(timer::ActiveDevelopments.empty());
    EXPECT_EQ(timer::RunningStepIndex, -1);
    // Emptying the state also ends the keep-awake request and removes the stored snapshot.
    EXPECT_EQ(timer::KeepAwakeOn, 0);
    EXPECT_FALSE(ReadSnapshot().Present);
    // No step to select returns null, and selecting any index returns 0.
    EXPECT_EQ(timer::SelectRunStep(0), nullptr);
    EXPECT_EQ(timer::SelectDevelopmentAt(0), 0);

    // With nothing to run, the engine's commands do nothing.
    timer::StartCountdown();
    timer::MoveSelectedStep(1);
    timer::ResetRunStep(0);
    timer::RunTick();
    EXPECT_EQ(timer::RunningStepIndex, -1);
    EXPECT_EQ(timer::SelectedStepIndex, 0);

    // A scenario without any step.
    const int64_t empty = AddScenario(QStringLiteral("Vide"), 1);
    Select(empty);
    EXPECT_EQ(timer::RunStepCount(), 0);
    EXPECT_EQ(timer::SelectedStepIndex, 0);
}

// Durations below 0 show as 00:00, minutes and seconds under an hour, hours from 3600 s on, and
// hours are not limited to two digits.
TEST(Formatters, DurationAndOneDecimal)
{
    const struct {
        int64_t Seconds;
        const char* Text;
    } durations[] = {{-5, "00:00"}, {0, "00:00"}, {75, "01:15"}, {3599, "59:59"}, {3600, "01:00:00"},
                     {360000, "100:00:00"}};
    for (const auto& d : durations)
        EXPECT_EQ(timer::FormatDuration(d.Seconds), QString::fromLatin1(d.Text)) << d.Seconds;

    // Exact halves round to even: 0.75 gives 0.8, 7.25 gives 7.2, 0.25 gives 0.2; -0.04 shows "0"
    // without a sign and 38.0 drops its ".0".
    const struct {
        double Value;
        const char* Text;
    } decimals[] = {{20, "20"}, {20.5, "20.5"}, {0.75, "0.8"}, {7.25, "7.2"}, {0.25, "0.2"},
                    {-0.04, "0"}, {-1.26, "-1.3"}, {38.0, "38"},
                    // no number, not a temperature of 0
                    {std::numeric_limits<double>::infinity(), ""},
                    {-std::numeric_limits<double>::infinity(), ""},
                    {std::numeric_limits<double>::quiet_NaN(), ""}};
    for (const auto& d : decimals)
        EXPECT_EQ(timer::FormatOneDecimal(d.Value), QString::fromLatin1(d.Text)) << d.Value;
}

} // namespace

namespace {

// Another program takes the database as a statement that reads a scenario's suite begins for the
// second time: a lock that comes right after the selection read the steps once.
struct LockAtSecondStepRead {
    // Installs a statement trace on the engine's connection so Started runs as each statement
    // begins.
    explicit LockAtSecondStepRead(const QString& path) : path_(path)
    {
        sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_STMT, &LockAtSecondStepRead::Started, this);
    }
    // A mask of 0 removes the trace; the lock in lock_ is released only afterwards, when the
    // members are destroyed.
    ~LockAtSecondStepRead() { sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr); }
    // The trace holds this object's address, so it must not be copied.
    LockAtSecondStepRead(const LockAtSecondStepRead&) = delete;
    LockAtSecondStepRead& operator=(const LockAtSecondStepRead&) = delete;

    // Called by SQLite at the start of each traced statement, before it reads anything.
    static int Started(unsigned, void* context, void* statement, void*)
    {
        auto* self = static_cast<LockAtSecondStepRead*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // Only statements containing this text are counted; the lock is taken at the second such
        // one, so that read itself runs under it, and it is never taken twice.
        if (sql != nullptr && std::string(sql).find("COALESCE(sequence_id, 0) FROM developments") != std::string::npos
            && ++self->reads_ == 2 && !self->lock_)
            self->lock_ = std::make_unique<testsupport::OtherProgramLock>(self->path_);
        return 0;
    }

    QString path_;
    int reads_ = 0;
    std::unique_ptr<testsupport::OtherProgramLock> lock_;
};

} // namespace

// The selection builds the run from the steps it read: a lock that comes once they are read
// never leaves a selected scenario without its run.
TEST_F(RunStepsTest, LockAfterTheStepsWereReadKeepsTheRun)
{
    const int64_t first = AddScenario(QStringLiteral("Premier"), 1);
    AddStep(first, 1, QStringLiteral("Révélateur"), 600, 2);
    const int64_t second = AddScenario(QStringLiteral("Second"), 2);
    AddStep(second, 1, QStringLiteral("Révélateur"), 420, 2);
    AddStep(second, 2, QStringLiteral("Fixateur"), 300, 0);
    Select(first);
    // Both scenarios must be active for index 1 to name the second.
    ASSERT_TRUE(timer::ReloadActiveDevelopments() == 2);

    // No waiting, so any read under the lock fails at once.
    storage::BusyWaitScope noWait(0);
    LockAtSecondStepRead lockLater(db.Path());
    const int selected = timer::SelectDevelopmentAt(1);
    // Either outcome is allowed: a success built from the steps already read, with no
    // unreadable-steps text, or a refusal (-1) that leaves the first scenario and its one step
    // untouched; never a mix.
    if (selected == 1) {
        EXPECT_EQ(timer::CurrentDevelopmentId, second);
        ASSERT_EQ(timer::RunStepCount(), 2);
        EXPECT_EQ(Step(0).DurationSec, 420);
        EXPECT_TRUE(timer::CurrentUnreadableStepsText().isEmpty());
    } else {
        EXPECT_EQ(selected, -1);
        EXPECT_EQ(timer::CurrentDevelopmentId, first);
        EXPECT_EQ(timer::RunStepCount(), 1);
    }
}

// A scenario chosen under another program's lock waits to be selected; it gives way to what the
// user did meanwhile: a step of the run shown that began counting (its run, with its progress,
// is never replaced without a question), or a selection that went through at once.
TEST_F(RunStepsTest, ChoicePutOffByALockGivesWayToWhatCameAfter)
{
    const int64_t first = AddScenario(QStringLiteral("Premier"), 1);
    AddStep(first, 1, QStringLiteral("Révélateur"), 600, 2);
    const int64_t second = AddScenario(QStringLiteral("Second"), 2);
    AddStep(second, 1, QStringLiteral("Révélateur"), 420, 2);
    const int64_t third = AddScenario(QStringLiteral("Troisième"), 3);
    AddStep(third, 1, QStringLiteral("Révélateur"), 360, 2);

    enum class Then { StepCounted, OtherSelected };
    const struct {
        Then What;
        int64_t Expected;
        int64_t Remaining;
    } cases[] = {{Then::StepCounted, first, 590}, {Then::OtherSelected, third, 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.What));
        Select(first);
        {
            testsupport::OtherProgramLock lock(db.Path());
            ASSERT_TRUE(lock.Locked());
            storage::BusyWaitScope noWait(0);
            // Under the lock the choice fails (-1) and is kept as unread; the inner block ends the
            // lock before the retry.
            ASSERT_EQ(timer::SelectDevelopmentOrReadAgain(second), -1);
        }
        ASSERT_EQ(timer::ScenariosUnread, 1);
        if (c.What == Then::StepCounted) {
            timer::StartCountdown();
            Run(10'000);
            timer::StopCountdown();
        } else {
            Select(third);
        }
        // The clock is moved on before each retry of the put-off choice.
        clock.AdvanceMs(1000);
        timer::ReadScenariosAgainWhileUnread();
        // The retry clears the unread mark but leaves the current scenario as the user left it.
        EXPECT_EQ(timer::ScenariosUnread, 0);
        EXPECT_EQ(timer::CurrentDevelopmentId, c.Expected);
        ASSERT_EQ(timer::RunStepCount(), 1);
        EXPECT_EQ(Step(0).RemainingSec, c.Remaining);
        // Read again later, nothing changes either.
        clock.AdvanceMs(1000);
        // A later retry has nothing left to do.
        timer::ReadScenariosAgainWhileUnread();
        EXPECT_EQ(timer::CurrentDevelopmentId, c.Expected);
        // Resets the first step before the next case selects the first scenario again.
        timer::ResetRunStep(0);
    }
}
