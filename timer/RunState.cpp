#include "timer/RunState.h"

#include <limits>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "storage/Db.h"
#include "storage/Steps.h"
#include "timer/Countdown.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"

namespace timer {

namespace {

bool ValidRunIndex(int64_t index)
{
    return index >= 0 && index < RunStepCount();
}

// Writes or deletes the snapshot, waiting for another program's lock only as long as the scope
// around allows; what could not be done is left pending for the next tick.
void WriteOrDeleteSnapshot()
{
    RunStateSaveFailed = 0;
    if (CurrentDevelopmentId == 0 || RunSteps.empty()) {
        RunStateSavePending = DeleteSavedRunState() == 1 ? 0 : 1;
        return;
    }
    const int64_t nowEpoch = platform::LocalEpochSeconds();
    const int64_t nowMs = platform::MillisecondClock();
    SavedRunStateRow row;
    row.DevelopmentId = CurrentDevelopmentId;
    row.SelectedIndex = SelectedStepIndex;
    row.RunningIndex = RunningStepIndex;
    row.EndEpoch = 0;
    row.SavedAt = nowEpoch;

    std::vector<SavedRunStep> steps;
    steps.reserve(RunSteps.size());
    bool allFinished = true;
    bool progress = false;
    for (size_t i = 0; i < RunSteps.size(); ++i) {
        const RunStep& step = RunSteps[i];
        SavedRunStep saved{static_cast<int64_t>(i), step.RemainingSec, step.Finished, step.DurationSec};
        const bool counting = static_cast<int64_t>(i) == RunningStepIndex;
        if (step.Finished != 1)
            allFinished = false;
        if (step.Finished == 1 || step.RemainingSec != step.DurationSec || step.Corrected == 1 || counting)
            progress = true;
        if (counting) {
            saved.RemainingSec = WholeSecondsLeft(step.EndMs - nowMs);
            row.EndEpoch = nowEpoch + saved.RemainingSec;
        }
        steps.push_back(saved);
    }
    if (progress && (RunningStepIndex >= 0 || !allFinished)) {
        RunStateSaveFailed = WriteRunState(row, steps) == 1 ? 0 : 1;
        RunStateSavePending = RunStateSaveFailed;
    } else {
        RunStateSavePending = DeleteSavedRunState() == 1 ? 0 : 1;
    }
}

} // namespace

void SaveRunState()
{
    if (RunStateSaving == 0)
        return;
    // The countdown, its cues and the redraws must not stop for another program's lock: a save
    // that cannot be made at once is made at the next change or tick.
    storage::BusyWaitScope scope(storage::kTickBusyWaitMs);
    WriteOrDeleteSnapshot();
}

void RetryPendingRunStateSave()
{
    if (RunStateSaving == 1 && RunStateSavePending == 1)
        SaveRunState();
}

int WriteRunState(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps)
{
    if (!storage::BeginTransaction())
        return 0;
    storage::ExecSql(QStringLiteral("DELETE FROM run_steps"));
    storage::BindInt(1, storage::ClampToInt32(row.DevelopmentId));
    storage::BindInt(2, storage::ClampToInt32(row.SelectedIndex));
    storage::BindInt(3, storage::ClampToInt32(row.RunningIndex));
    storage::BindInt64(4, row.EndEpoch);
    storage::BindInt64(5, row.SavedAt);
    if (storage::ExecSql(QStringLiteral(
            "INSERT OR REPLACE INTO run_state (id, development_id, selected_index, running_index, end_epoch, saved_at) "
            "VALUES (1, ?, ?, ?, ?, ?)")) != 1) {
        storage::RollbackTransaction();
        return 0;
    }
    for (const SavedRunStep& step : steps) {
        storage::BindInt(1, storage::ClampToInt32(step.Position));
        storage::BindInt(2, storage::ClampToInt32(step.RemainingSec));
        storage::BindInt(3, storage::ClampToInt32(step.Finished));
        storage::BindInt(4, storage::ClampToInt32(step.DurationSec));
        if (storage::ExecSql(QStringLiteral(
                "INSERT OR REPLACE INTO run_steps (position, remaining_sec, finished, duration_sec) VALUES (?, ?, ?, ?)"))
            != 1) {
            // A snapshot with steps missing could never be resumed: keep the previous one.
            storage::RollbackTransaction();
            return 0;
        }
    }
    return storage::CommitTransaction() ? 1 : 0;
}

int ReadSavedRunState(SavedRunStateRow& row, std::vector<SavedRunStep>& steps)
{
    steps.clear();
    bool found = false;
    if (storage::StartQuery(QStringLiteral(
            "SELECT development_id, selected_index, running_index, end_epoch, saved_at FROM run_state WHERE id = 1"))
        && storage::NextRow()) {
        row.DevelopmentId = storage::ColumnInt(0);
        row.SelectedIndex = storage::ColumnInt(1);
        row.RunningIndex = storage::ColumnInt(2);
        row.EndEpoch = storage::ColumnInt64(3);
        row.SavedAt = storage::ColumnInt64(4);
        found = true;
    }
    storage::FinishQuery();
    if (!found)
        return 0;
    if (storage::StartQuery(QStringLiteral(
            "SELECT position, remaining_sec, finished, duration_sec FROM run_steps ORDER BY position"))) {
        while (storage::NextRow()) {
            SavedRunStep step;
            step.Position = storage::ColumnInt(0);
            step.RemainingSec = storage::ColumnInt(1);
            step.Finished = storage::ColumnInt(2);
            step.DurationSec = storage::ColumnInt(3);
            steps.push_back(step);
        }
    }
    storage::FinishQuery();
    return 1;
}

int LoadSavedRunState()
{
    SavedRunStatePresent = ReadSavedRunState(SavedRunState, SavedRunSteps);
    if (SavedRunStatePresent == 1 && SavedRunSteps.empty()) {
        SavedRunStatePresent = 0;
        DeleteSavedRunState();
    }
    return SavedRunStatePresent;
}

int DeleteSavedRunState()
{
    const int steps = storage::ExecSql(QStringLiteral("DELETE FROM run_steps"));
    const int state = storage::ExecSql(QStringLiteral("DELETE FROM run_state"));
    return steps == 1 && state == 1 ? 1 : 0;
}

void DiscardSavedRunState()
{
    SavedRunStatePresent = 0;
    DeleteSavedRunState();
}

QString FormatAge(int64_t seconds)
{
    const int64_t s = seconds < 0 ? 0 : seconds;
    if (s < 60)
        return QString::number(s) + QStringLiteral(" s");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" min");
    return QString::number(s / 3600) + QStringLiteral(" h ")
         + TwoDigits((s % 3600) / 60) + QStringLiteral(" min");
}

QString ResumePromptText()
{
    if (SavedRunStatePresent == 0)
        return QString();
    QString name;
    bool listed = false;
    for (const storage::NamedId& item : ActiveDevelopments) {
        if (item.Id == SavedRunState.DevelopmentId) {
            name = item.Name;
            listed = true;
            break;
        }
    }
    if (!listed)
        return QString();

    QString label;
    if (SavedRunState.RunningIndex >= 0) {
        std::vector<storage::StepDef> defs;
        storage::LoadStepsOfDevelopment(SavedRunState.DevelopmentId, defs);
        if (SavedRunState.RunningIndex < static_cast<int64_t>(defs.size()))
            label = defs[static_cast<size_t>(SavedRunState.RunningIndex)].Label;
    }

    int64_t finished = 0;
    for (const SavedRunStep& step : SavedRunSteps) {
        if (step.Finished == 1)
            ++finished;
    }
    const int64_t now = platform::LocalEpochSeconds();
    QString text = QStringLiteral("Une session interrompue a été retrouvée (") + FormatAge(now - SavedRunState.SavedAt)
                 + QStringLiteral(" depuis le dernier enregistrement).\n\nScénario : ") + name
                 + QStringLiteral("\nÉtapes terminées : ") + QString::number(finished) + QStringLiteral(" / ")
                 + QString::number(static_cast<qulonglong>(SavedRunSteps.size())) + QStringLiteral("\n");
    if (SavedRunState.RunningIndex >= 0) {
        const int64_t rest = SavedRunState.EndEpoch - now;
        text += QStringLiteral("Étape en cours : ") + label;
        if (rest > 0)
            text += QStringLiteral(" (il reste ") + FormatDuration(rest) + QStringLiteral(")\n");
        else
            text += QStringLiteral(" (terminée pendant l'interruption)\n");
    }
    text += QStringLiteral("\nReprendre là où elle s'était arrêtée ?");
    return text;
}

void OfferResume()
{
    const QString text = ResumePromptText();
    if (text.isEmpty()) {
        DiscardSavedRunState();
        return;
    }
    const platform::BoxAnswer answer = platform::ShowMessageBox(MainWindowWidget(), kWindowTitle, text,
                                                                platform::BoxIcon::Caution,
                                                                platform::Question::ResumeRun);
    if (answer != platform::BoxAnswer::Yes) {
        DiscardSavedRunState();
        return;
    }
    const QString status = ApplySavedRunState();
    if (status.isEmpty()) {
        platform::ShowMessageBox(MainWindowWidget(), kWindowTitle,
                                 QStringLiteral("Cette session ne peut pas être reprise (le scénario a changé ou n'existe plus)."),
                                 platform::BoxIcon::Information, platform::BoxButtons::Ok);
    } else {
        ShowStatus(status);
    }
}

QString ApplySavedRunState()
{
    if (SavedRunStatePresent == 0)
        return QString();
    SavedRunStatePresent = 0;
    if (SelectDevelopmentById(SavedRunState.DevelopmentId) != 1
        || CurrentDevelopmentId != SavedRunState.DevelopmentId
        || static_cast<int64_t>(SavedRunSteps.size()) != RunStepCount()) {
        DeleteSavedRunState();
        return QString();
    }
    for (const SavedRunStep& saved : SavedRunSteps) {
        if (!ValidRunIndex(saved.Position))
            continue;
        RunStep& step = RunSteps[static_cast<size_t>(saved.Position)];
        if (saved.DurationSec > 0 && saved.DurationSec != step.DurationSec) {
            step.DurationSec = saved.DurationSec;
            step.Corrected = step.DurationSec != step.OriginalSec ? 1 : 0;
        }
        step.RemainingSec = Clamp(saved.RemainingSec, 0, step.DurationSec);
        step.Finished = saved.Finished != 0 ? 1 : 0;
        step.EndMs = 0;
    }
    SelectedStepIndex = static_cast<int>(Clamp(SavedRunState.SelectedIndex, 0, RunStepCount() - 1));

    QString status;
    if (ValidRunIndex(SavedRunState.RunningIndex)) {
        const int running = static_cast<int>(SavedRunState.RunningIndex);
        RunStep& step = RunSteps[static_cast<size_t>(running)];
        // A stored end far away (a damaged row) is held to the range of a duration, so the
        // end time on the millisecond clock cannot overflow.
        const int64_t rest = Clamp(SavedRunState.EndEpoch - platform::LocalEpochSeconds(),
                                   std::numeric_limits<int64_t>::min() / 2, INT32_MAX);
        if (rest > 0) {
            step.RemainingSec = rest;
            step.Finished = 0;
            step.EndMs = platform::MillisecondClock() + rest * 1000;
            RunningStepIndex = running;
            SelectedStepIndex = running;
            LastBeepSecond = -999;
            EndSoundPlayed = 0;
            status = QStringLiteral("Session reprise : étape « ") + step.Label + QStringLiteral(" » en cours (")
                   + FormatDuration(rest) + QStringLiteral(")");
        } else {
            step.RemainingSec = 0;
            step.Finished = 1;
            SelectedStepIndex = running;
            status = QStringLiteral("Session reprise : l'étape « ") + step.Label
                   + QStringLiteral(" » s'est terminée pendant l'interruption");
        }
    } else {
        status = QStringLiteral("Session reprise (aucun décompte en cours)");
    }
    RunStateSaving = 1;
    SaveRunState();
    return status;
}

void SaveRunStateAtExit()
{
    // The last chance to leave the run right in the database: the wait of the shutdown around
    // it, not a tick's.
    if (RunStateSaving == 1) {
        if (RunningStepIndex < 0)
            DeleteSavedRunState();
        else
            WriteOrDeleteSnapshot();
    }
    RunStateSaving = 0;
}

} // namespace timer
