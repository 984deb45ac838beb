// The saved run: when it is written or deleted, and its resumption at the next start.
#include "tests/timer/test_engine_fixture.h"

#include <functional>

#include "timer/Format.h"
#include "timer/Keys.h"
#include "timer/PendingWrites.h"
#include "timer/RunSteps.h"
#include "timer/WindowCommands.h"

using namespace enginetest;
using platform::dialogscript::Shown;

namespace {

class RunStateTest : public EngineTest {
protected:
    void SetUpScenario()
    {
        scenario = AddScenario(QStringLiteral("HP5 Rodinal"), 1);
        AddStep(scenario, 1, QStringLiteral("Révélateur"), 300, 2, Plan(2, 30, 60, 10, 0));
        AddStep(scenario, 2, QStringLiteral("Bain d'arrêt"), 60, 0);
        AddStep(scenario, 3, QStringLiteral("Fixateur"), 240, 0);
        Select(scenario);
    }

    // The program quits normally: the end of the shutdown sequence that concerns the run.
    void NormalExit()
    {
        timer::SetKeepAwake(0);
        timer::StopMelody();
        timer::SaveRunStateAtExit();
    }

    // The program starts again, secondsLater seconds later: fresh process state, the saved run
    // read, the stored scenario selected (which does not touch the saved run yet).
    int Restart(int64_t secondsLater)
    {
        timer::ResetProcessState();
        clock.SleepSeconds(secondsLater);
        timer::LoadSounds(soundDir.path());
        const int resumable = timer::LoadSavedRunState();
        timer::SelectInitialDevelopment();
        return resumable;
    }

    int64_t scenario = 0;
};

TEST_F(RunStateTest, CountingStepResumesWithTheTimeLeft)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(180'000);
    ASSERT_EQ(Step(0).RemainingSec, 120);
    NormalExit();
    EXPECT_EQ(timer::RunStateSaving, 0);
    EXPECT_TRUE(ReadSnapshot().Present);   // a counting run survives a normal quit

    ASSERT_EQ(Restart(30), 1);
    // Selecting the scenario at start left the saved run alone.
    EXPECT_TRUE(ReadSnapshot().Present);
    const QString expected = QStringLiteral(
        "Une session interrompue a été retrouvée (30 s depuis le dernier enregistrement).\n\n"
        "Scénario : HP5 Rodinal\nÉtapes terminées : 0 / 3\nÉtape en cours : Révélateur (il reste 01:30)\n"
        "\nReprendre là où elle s'était arrêtée ?");
    EXPECT_EQ(timer::ResumePromptText(), expected);

    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Headline, QStringLiteral("Timer labo photo"));
    EXPECT_EQ(Shown()[0].Text, expected);
    EXPECT_EQ(Shown()[0].Icon, platform::BoxIcon::Caution);
    EXPECT_EQ(Shown()[0].Buttons, platform::BoxButtons::YesNo);

    EXPECT_EQ(timer::RunningStepIndex, 0);
    EXPECT_EQ(timer::SelectedStepIndex, 0);
    EXPECT_EQ(Step(0).RemainingSec, 90);
    EXPECT_EQ(Step(0).EndMs, clock.Ms + 90'000);
    EXPECT_EQ(timer::StatusText, QStringLiteral("Session reprise : étape « Révélateur » en cours (01:30)"));
    EXPECT_EQ(timer::RunStateSaving, 1);
    EXPECT_EQ(ReadSnapshot().Row.EndEpoch, LocalNow() + 90);

    // Keep-awake and the melody wait for the next tick; then the step counts on from 90 s.
    const size_t started = launcher.Calls.size();
    Run(100);
    EXPECT_EQ(launcher.Calls.size(), started + 1);
    Run(89'900);
    EXPECT_EQ(Step(0).Finished, 1);
    EXPECT_EQ(ReadRunLog().size(), 1u);
}

TEST_F(RunStateTest, StepThatEndedDuringTheInterruptionIsMarkedFinishedSilently)
{
    SetUpScenario();
    timer::MoveSelectedStep(+1);
    timer::StartCountdown();         // the stop bath, 60 s
    Run(20'000);
    NormalExit();

    ASSERT_EQ(Restart(3'900), 1);
    const QString prompt = timer::ResumePromptText();
    EXPECT_TRUE(prompt.startsWith(QStringLiteral(
        "Une session interrompue a été retrouvée (1 h 05 min depuis le dernier enregistrement).")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Étape en cours : Bain d'arrêt (terminée pendant l'interruption)\n")));

    sound.Events.clear();
    const size_t launched = launcher.Calls.size();
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    EXPECT_EQ(timer::StatusText,
              QStringLiteral("Session reprise : l'étape « Bain d'arrêt » s'est terminée pendant l'interruption"));
    EXPECT_EQ(Step(1).Finished, 1);
    EXPECT_EQ(Step(1).RemainingSec, 0);
    EXPECT_EQ(timer::SelectedStepIndex, 1);
    EXPECT_EQ(timer::RunningStepIndex, -1);
    Run(1'000);
    EXPECT_TRUE(ReadRunLog().empty());
    EXPECT_EQ(ReadMemo(scenario).Films, 0);
    EXPECT_TRUE(sound.Events.empty());
    EXPECT_EQ(launcher.Calls.size(), launched);
    // The finished stop bath is worth keeping: the fixer is still to come.
    const Snapshot saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Steps[1].Finished, 1);
}

TEST_F(RunStateTest, ChangedScenarioIsRefusedAndTheSavedRunDeleted)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(10'000);
    // Crash: nothing of the shutdown sequence runs. Then a step is added to the scenario.
    AddStep(scenario, 4, QStringLiteral("Lavage"), 600, 0);
    ASSERT_EQ(Restart(60), 1);
    EXPECT_FALSE(timer::ResumePromptText().isEmpty());

    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
    timer::OfferResume();
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].Headline, QStringLiteral("Timer labo photo"));
    EXPECT_EQ(Shown()[1].Text,
              QStringLiteral("Cette session ne peut pas être reprise (le scénario a changé ou n'existe plus)."));
    EXPECT_EQ(Shown()[1].Icon, platform::BoxIcon::Information);
    EXPECT_EQ(Shown()[1].Buttons, platform::BoxButtons::Ok);
    EXPECT_FALSE(ReadSnapshot().Present);
    EXPECT_EQ(timer::CurrentDevelopmentId, scenario);
    EXPECT_EQ(timer::RunStepCount(), 4);
    EXPECT_EQ(timer::RunningStepIndex, -1);
    EXPECT_EQ(Step(0).RemainingSec, 300);
}

TEST_F(RunStateTest, SetAsideScenarioIsDroppedWithoutAQuestion)
{
    SetUpScenario();
    const int64_t other = AddScenario(QStringLiteral("Autre"), 2);
    AddStep(other, 1, QStringLiteral("Révélateur"), 60, 2);
    timer::StartCountdown();
    Run(10'000);
    storage::BindInt(1, static_cast<int32_t>(scenario));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0 WHERE id = ?")), 1);

    ASSERT_EQ(Restart(5), 1);
    EXPECT_EQ(timer::CurrentDevelopmentId, other);
    EXPECT_TRUE(timer::ResumePromptText().isEmpty());
    timer::OfferResume();
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(ReadSnapshot().Present);
    EXPECT_EQ(timer::SavedRunStatePresent, 0);
}

TEST_F(RunStateTest, AnsweringNoDeletesTheSavedRunAndKeepsTheScenario)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(10'000);
    ASSERT_EQ(Restart(5), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::No);
    timer::OfferResume();
    EXPECT_FALSE(ReadSnapshot().Present);
    EXPECT_EQ(timer::CurrentDevelopmentId, scenario);
    EXPECT_EQ(timer::RunningStepIndex, -1);
    EXPECT_EQ(Step(0).RemainingSec, 300);
}

// A step of the saved run's scenario that cannot be read keeps the run: the question says which
// step and what to do, Yes keeps both tables as they were, and once the step is mended the run
// is offered again and resumes with each step in its place.
class UnreadableStepRunTest : public RunStateTest {
protected:
    // The stop bath finished, the fixer counting; then a crash, and the developer's duration
    // stored as a fraction.
    void CrashWithTheDeveloperUnreadable()
    {
        SetUpScenario();
        timer::MoveSelectedStep(+1);
        timer::StartCountdown();
        Run(60'000);
        ASSERT_EQ(Step(1).Finished, 1);
        while (timer::SelectedStepIndex < 2)
            timer::MoveSelectedStep(+1);
        timer::StartCountdown();
        Run(40'000);
        saved = ReadSnapshot();
        ASSERT_TRUE(saved.Present);
        SetDeveloperDuration(QStringLiteral("300.5"));
    }

    void SetDeveloperDuration(const QString& value)
    {
        storage::BindText(1, value);
        storage::BindInt(2, static_cast<int32_t>(scenario));
        ASSERT_EQ(storage::ExecSql(QStringLiteral(
                      "UPDATE steps SET duration_sec = CAST(? AS NUMERIC) WHERE development_id = ? AND position = 1")),
                  1);
    }

    // Both tables hold the run saved before the crash, untouched.
    void ExpectSavedRunKept()
    {
        const Snapshot now = ReadSnapshot();
        ASSERT_TRUE(now.Present);
        EXPECT_EQ(now.Row.DevelopmentId, saved.Row.DevelopmentId);
        EXPECT_EQ(now.Row.RunningIndex, 2);
        EXPECT_EQ(now.Row.EndEpoch, saved.Row.EndEpoch);
        EXPECT_EQ(now.Row.SavedAt, saved.Row.SavedAt);
        ASSERT_EQ(now.Steps.size(), 3u);
        for (size_t i = 0; i < now.Steps.size(); ++i) {
            EXPECT_EQ(now.Steps[i].RemainingSec, saved.Steps[i].RemainingSec) << i;
            EXPECT_EQ(now.Steps[i].Finished, saved.Steps[i].Finished) << i;
        }
    }

    // The window of key A closes, having run `inside`.
    void CloseAdministration(const std::function<void()>& inside)
    {
        timer::WindowCommands.OpenAdministration = [inside] {
            inside();
            timer::ReloadCurrentDevelopmentIfChanged();
        };
        timer::HandleMainKey(timer::ShortcutA);
        timer::WindowCommands.OpenAdministration = nullptr;
    }

    Snapshot saved;
};

TEST_F(UnreadableStepRunTest, YesKeepsTheRunUntilTheStepIsMended)
{
    CrashWithTheDeveloperUnreadable();
    ASSERT_EQ(Restart(30), 1);
    const QString prompt = timer::ResumePromptText();
    // Each step named from its own row: the unreadable developer still holds place 0.
    EXPECT_TRUE(prompt.contains(QStringLiteral("Étapes terminées : 1 / 3 (Bain d'arrêt)\n"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Étape en cours : Fixateur (il reste 02:50)\n"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nCe scénario a une étape illisible : corrigez-la (A : admin).\n"
                                               "Scénario « HP5 Rodinal », étape 1 « Révélateur » (table steps, id ")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("la colonne duration_sec contient « 300.5 », valeur illisible.")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("\nConserver la session pour la reprendre une fois l'étape corrigée ?")));

    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    ASSERT_EQ(Shown().size(), 1u);   // no "the scenario changed" box
    EXPECT_EQ(Shown()[0].Text, prompt);
    ExpectSavedRunKept();
    EXPECT_TRUE(timer::SavedRunOutstanding());
    EXPECT_EQ(timer::StatusText, QStringLiteral("Session conservée : elle sera proposée de nouveau une fois "
                                                "l'étape illisible corrigée (A : admin)"));
    // The scenario is shown, without a run, with what to mend.
    EXPECT_EQ(timer::CurrentDevelopmentId, scenario);
    EXPECT_EQ(timer::RunStepCount(), 0);
    EXPECT_FALSE(timer::CurrentUnreadableStepsText().isEmpty());

    // Nothing replaces it meanwhile, and the ticks ask nothing.
    timer::SaveRunState();
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
    Run(1'000);
    EXPECT_EQ(Shown().size(), 1u);
    ExpectSavedRunKept();

    // The administration closes with the step still unreadable: said again, not asked again.
    timer::StatusText.clear();
    CloseAdministration([] {});
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(timer::StatusText.startsWith(QStringLiteral("Session conservée")));
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
    ExpectSavedRunKept();

    // Mended there: the next look offers the run as usual, and Yes resumes it.
    CloseAdministration([this] { SetDeveloperDuration(QStringLiteral("300")); });
    EXPECT_EQ(timer::RunStepCount(), 3);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 1);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_TRUE(Shown()[1].Text.endsWith(QStringLiteral("\nReprendre là où elle s'était arrêtée ?")));
    EXPECT_TRUE(Shown()[1].Text.contains(QStringLiteral("Étape en cours : Fixateur (")));
    EXPECT_FALSE(timer::SavedRunOutstanding());
    EXPECT_EQ(timer::RunningStepIndex, 2);
    EXPECT_EQ(Step(1).Finished, 1);
    EXPECT_EQ(Step(0).Finished, 0);
    EXPECT_TRUE(timer::StatusText.startsWith(QStringLiteral("Session reprise : étape « Fixateur » en cours")))
        << timer::StatusText.toStdString();
    EXPECT_EQ(ReadSnapshot().Row.RunningIndex, 2);
}

TEST_F(UnreadableStepRunTest, KeptRunOutlivesAQuitAndResumesAtTheNextStartOnceMended)
{
    CrashWithTheDeveloperUnreadable();
    ASSERT_EQ(Restart(30), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    NormalExit();
    ExpectSavedRunKept();

    // Still unreadable at the next start: asked again, and kept again.
    ASSERT_EQ(Restart(30), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 1);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
    EXPECT_TRUE(Shown()[1].Text.contains(QStringLiteral("corrigez-la (A : admin)")));
    ExpectSavedRunKept();
    NormalExit();

    // Mended by another program meanwhile: the next start resumes.
    SetDeveloperDuration(QStringLiteral("300"));
    ASSERT_EQ(Restart(30), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 1);
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_TRUE(Shown()[2].Text.contains(QStringLiteral("Étapes terminées : 1 / 3 (Bain d'arrêt)\n")));
    EXPECT_EQ(timer::RunningStepIndex, 2);
    EXPECT_EQ(timer::RunStepCount(), 3);
}

// A step of another scenario started meanwhile: the kept run gives way to the run that counts,
// which a crash must not lose. Choosing another scenario alone keeps it.
TEST_F(UnreadableStepRunTest, AnotherRunThatCountsTakesItsPlace)
{
    CrashWithTheDeveloperUnreadable();
    ASSERT_EQ(Restart(30), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    ExpectSavedRunKept();
    timer::RunStateSaving = 1;   // the start-up is over: the main loop saves the run shown

    const int64_t other = AddScenario(QStringLiteral("FP4 ID-11"), 2);
    AddStep(other, 1, QStringLiteral("Révélateur"), 420, 0);
    ASSERT_EQ(timer::ReloadActiveDevelopments(), 2);
    Select(other);
    timer::SaveRunState();
    ExpectSavedRunKept();
    EXPECT_TRUE(timer::SavedRunOutstanding());

    timer::StartCountdown();
    EXPECT_FALSE(timer::SavedRunOutstanding());
    Run(10'000);
    const Snapshot now = ReadSnapshot();
    ASSERT_TRUE(now.Present);
    EXPECT_EQ(now.Row.DevelopmentId, other);
    EXPECT_EQ(now.Row.RunningIndex, 0);
    EXPECT_EQ(now.Steps.size(), 1u);
}

// The user may still drop such a run: No deletes it as for any other.
TEST_F(UnreadableStepRunTest, NoDropsIt)
{
    CrashWithTheDeveloperUnreadable();
    ASSERT_EQ(Restart(30), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::No);
    timer::OfferResume();
    EXPECT_FALSE(ReadSnapshot().Present);
    EXPECT_FALSE(timer::SavedRunOutstanding());
}

TEST_F(RunStateTest, PausedRunSurvivesACrash)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(10'000);
    timer::StopCountdown();

    // Crash while paused: the snapshot written at the pause is there at the next start.
    ASSERT_EQ(Restart(100), 1);
    const QString prompt = timer::ResumePromptText();
    EXPECT_FALSE(prompt.contains(QStringLiteral("Étape en cours")));
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    EXPECT_EQ(timer::StatusText, QStringLiteral("Session reprise (aucun décompte en cours)"));
    EXPECT_EQ(Step(0).RemainingSec, 290);
    EXPECT_EQ(timer::RunningStepIndex, -1);
}

// A normal quit keeps a run in progress as a crash would; the question says what was paused
// and what is done, and resuming leaves nothing counting. A fresh or completed run leaves nothing.
TEST_F(RunStateTest, NormalQuitKeepsARunInProgress)
{
    struct Case {
        const char* Name;
        std::function<void()> Play;
        const char* Lines;        // after "Scénario : HP5 Rodinal\n"; empty: nothing is kept
        int Selected;
        std::vector<int64_t> Remaining;
        std::vector<int> Finished;
    };
    auto finishFirst = [this] {
        timer::StartCountdown();
        Run(300'100);
    };
    const Case cases[] = {
        {"a paused step",
         [this] {
             timer::StartCountdown();
             Run(260'000);
             timer::StopCountdown();
         },
         "Étapes terminées : 0 / 3\nÉtape en pause : Révélateur (il reste 00:40)\n", 0, {40, 60, 240}, {0, 0, 0}},
        {"a finished step, others to come", finishFirst, "Étapes terminées : 1 / 3 (Révélateur)\n", 0,
         {0, 60, 240}, {1, 0, 0}},
        {"a finished step and the next one paused",
         [&] {
             finishFirst();
             timer::MoveSelectedStep(+1);
             timer::StartCountdown();
             Run(20'000);
             timer::StopCountdown();
         },
         "Étapes terminées : 1 / 3 (Révélateur)\nÉtape en pause : Bain d'arrêt (il reste 00:40)\n", 1,
         {0, 40, 240}, {1, 0, 0}},
        {"a fresh run", [] {}, "", 0, {}, {}},
        {"a completed run",
         [&] {
             for (int i = 0; i < 3; ++i) {
                 timer::SelectedStepIndex = i;
                 timer::StartCountdown();
                 Run(300'100);
             }
         },
         "", 0, {}, {}},
    };
    SetUpScenario();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        timer::ResetProcessState();
        timer::LoadSounds(soundDir.path());
        timer::RunStateSaving = 1;
        Select(scenario);
        c.Play();
        NormalExit();

        const QString lines = QString::fromUtf8(c.Lines);
        ASSERT_EQ(Restart(30), lines.isEmpty() ? 0 : 1);
        if (lines.isEmpty()) {
            EXPECT_FALSE(ReadSnapshot().Present);
            continue;
        }
        EXPECT_EQ(timer::ResumePromptText(),
                  QStringLiteral("Une session interrompue a été retrouvée (30 s depuis le dernier enregistrement).\n\n"
                                 "Scénario : HP5 Rodinal\n")
                      + lines + QStringLiteral("\nReprendre là où elle s'était arrêtée ?"));
        platform::dialogscript::Clear();
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
        timer::OfferResume();
        EXPECT_EQ(timer::StatusText, QStringLiteral("Session reprise (aucun décompte en cours)"));
        EXPECT_EQ(timer::RunningStepIndex, -1);
        EXPECT_EQ(timer::SelectedStepIndex, c.Selected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Step(i).RemainingSec, c.Remaining[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(Step(i).Finished, c.Finished[static_cast<size_t>(i)]) << i;
        }
        // Nothing counts, and the run stays kept for a further quit.
        Run(1'000);
        EXPECT_EQ(timer::RunningStepIndex, -1);
        NormalExit();
        EXPECT_TRUE(ReadSnapshot().Present);
    }
}

TEST_F(RunStateTest, CountingRunSurvivesACrash)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(60'000);
    ASSERT_EQ(Restart(10), 1);
    EXPECT_TRUE(timer::ResumePromptText().contains(QStringLiteral(" (il reste 03:50)\n")));
}

TEST_F(RunStateTest, CorrectedDurationIsResumedButNotItsTemperature)
{
    SetUpScenario();
    Step(0).DurationSec = 420;
    Step(0).RemainingSec = 420;
    Step(0).Corrected = 1;
    Step(0).CorrectedTempC = 22.0;
    timer::SaveRunState();            // as the tools window does after applying a time
    ASSERT_TRUE(ReadSnapshot().Present);
    NormalExit();                     // a corrected run is kept like any run in progress
    ASSERT_EQ(Restart(5), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    EXPECT_EQ(Step(0).DurationSec, 420);
    EXPECT_EQ(Step(0).RemainingSec, 420);
    EXPECT_EQ(Step(0).Corrected, 1);
    EXPECT_DOUBLE_EQ(Step(0).CorrectedTempC, 0.0);
    EXPECT_EQ(Step(0).OriginalSec, 300);
}

TEST_F(RunStateTest, FreshAndCompletedRunsLeaveNoSnapshot)
{
    SetUpScenario();
    timer::SaveRunState();
    EXPECT_FALSE(ReadSnapshot().Present);
    // Selection moves without progress: still nothing.
    timer::MoveSelectedStep(+1);
    EXPECT_FALSE(ReadSnapshot().Present);
    // With progress the selection is saved.
    timer::StartCountdown();
    Run(1'000);
    timer::StopCountdown();
    timer::MoveSelectedStep(+1);
    Snapshot saved = ReadSnapshot();
    ASSERT_TRUE(saved.Present);
    EXPECT_EQ(saved.Row.SelectedIndex, 2);
    // Every step finished, none counting: nothing to resume.
    for (timer::RunStep& s : timer::RunSteps) {
        s.Finished = 1;
        s.RemainingSec = 0;
    }
    timer::SaveRunState();
    EXPECT_FALSE(ReadSnapshot().Present);

    // Before the main loop, nothing is written or deleted.
    timer::RunStateSaving = 0;
    timer::ResetRunStep(0);
    timer::StartCountdown();
    EXPECT_FALSE(ReadSnapshot().Present);
}

TEST_F(RunStateTest, DamagedSnapshotsAreReadSafely)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(1'000);
    // A running index past the steps and an end far in the future.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "UPDATE run_state SET running_index = 9, selected_index = -4, end_epoch = 9000000000000000000")),
              1);
    ASSERT_EQ(Restart(1), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    EXPECT_EQ(timer::StatusText, QStringLiteral("Session reprise (aucun décompte en cours)"));
    EXPECT_EQ(timer::SelectedStepIndex, 0);
    EXPECT_EQ(timer::RunningStepIndex, -1);

    // The right index with an end far away: held to the range of a duration, no overflow.
    timer::StartCountdown();
    Run(1'000);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE run_state SET end_epoch = 9000000000000000000")), 1);
    ASSERT_EQ(Restart(1), 1);
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    timer::OfferResume();
    EXPECT_EQ(timer::RunningStepIndex, 0);
    EXPECT_EQ(Step(0).RemainingSec, INT32_MAX);
    Run(1'000);
    EXPECT_EQ(Step(0).Finished, 0);

    // A run_state row without steps is not offered and is deleted.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_steps")), 1);
    EXPECT_EQ(Restart(1), 0);
    EXPECT_FALSE(ReadSnapshot().Present);
}

// Snapshot times at the extremes of the column: no overflow, and the question shows what the
// resumption then does. A snapshot time the calendar cannot show tells no age.
TEST_F(RunStateTest, SnapshotTimesAtTheExtremes)
{
    struct Case {
        const char* Update;
        const char* Age;
        const char* Step;     // the running step's part of the question
        int64_t Remaining;    // what the step then counts, 0 when it ended
    };
    const Case cases[] = {
        {"saved_at = -9223372036854775808", "(0 s depuis", "Révélateur (il reste 04:59)\n", 299},
        {"saved_at = -9000000000000000000", "(0 s depuis", "Révélateur (il reste 04:59)\n", 299},
        {"saved_at = 9223372036854775807", "(0 s depuis", "Révélateur (il reste 04:59)\n", 299},
        {"end_epoch = 9223372036854775807", nullptr, "Révélateur (il reste 596523:14:07)\n", INT32_MAX},
        {"end_epoch = -9223372036854775808", nullptr, "Révélateur (terminée pendant l'interruption)\n", 0},
    };
    SetUpScenario();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Update);
        timer::StartCountdown();
        Run(1'000);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE run_state SET ") + QString::fromLatin1(c.Update)), 1);
        ASSERT_EQ(Restart(0), 1);
        const QString prompt = timer::ResumePromptText();
        if (c.Age != nullptr) {
            EXPECT_TRUE(prompt.contains(QString::fromUtf8(c.Age))) << prompt.toStdString();
        }
        EXPECT_TRUE(prompt.contains(QStringLiteral("Étape en cours : ") + QString::fromUtf8(c.Step)))
            << prompt.toStdString();
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
        timer::OfferResume();
        EXPECT_EQ(Step(0).RemainingSec, c.Remaining);
        EXPECT_EQ(timer::RunningStepIndex, c.Remaining > 0 ? 0 : -1);
        timer::ResetRunStep(0);
    }
}

TEST_F(RunStateTest, FailedWriteKeepsThePreviousSnapshot)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(5'000);
    timer::StopCountdown();
    const Snapshot before = ReadSnapshot();
    ASSERT_TRUE(before.Present);
    EXPECT_EQ(before.Steps[0].RemainingSec, 295);

    // The second step's row cannot be written: the whole snapshot stays as it was.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER refuse_step BEFORE INSERT ON run_steps WHEN NEW.position = 1 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    timer::StartCountdown();
    Run(5'000);
    timer::StopCountdown();
    Snapshot after = ReadSnapshot();
    ASSERT_TRUE(after.Present);
    ASSERT_EQ(after.Steps.size(), 3u);
    EXPECT_EQ(after.Steps[0].RemainingSec, 295);

    // The run_state row cannot be written: the same.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DROP TRIGGER refuse_step")), 1);
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER refuse_state BEFORE INSERT ON run_state BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    timer::SavedRunStateRow row;
    row.DevelopmentId = scenario;
    EXPECT_EQ(timer::WriteRunState(row, {}), 0);
    after = ReadSnapshot();
    ASSERT_TRUE(after.Present);
    EXPECT_EQ(after.Steps.size(), 3u);
    EXPECT_EQ(after.Steps[0].RemainingSec, 295);
}

// A snapshot the database refuses itself (not a lock) would be refused again at the next start:
// the quit neither keeps it in the file nor promises it, and says the run is lost.
TEST_F(RunStateTest, SnapshotRefusedByTheDatabaseIsSaidLostAtQuit)
{
    SetUpScenario();
    timer::StartCountdown();
    Run(5'000);
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER refuse_state BEFORE INSERT ON run_state BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    timer::StopCountdown();
    timer::StartCountdown();
    Run(5'000);
    NormalExit();
    EXPECT_TRUE(timer::RunSnapshotUnkept());
    EXPECT_TRUE(timer::WaitingWritesAtQuitText().contains(
        QStringLiteral("La session en cours n'a pas pu être enregistrée et ne pourra pas être reprise.")))
        << timer::WaitingWritesAtQuitText().toStdString();
    EXPECT_FALSE(QFile::exists(timer::PendingWritesFilePath()));
}

TEST(RunStateWords, FormatAge)
{
    const struct {
        int64_t Seconds;
        const char* Text;
    } cases[] = {{-5, "0 s"}, {0, "0 s"}, {45, "45 s"}, {59, "59 s"}, {60, "1 min"}, {600, "10 min"},
                 {3599, "59 min"}, {3600, "1 h 00 min"}, {3900, "1 h 05 min"}, {90061, "25 h 01 min"}};
    for (const auto& c : cases)
        EXPECT_EQ(timer::FormatAge(c.Seconds), QString::fromLatin1(c.Text)) << c.Seconds;
}

} // namespace
