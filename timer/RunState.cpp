#include "timer/RunState.h"

#include <limits>

#include <QStringList>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "storage/Db.h"
#include "storage/Steps.h"
#include "timer/Countdown.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/PendingWrites.h"
#include "timer/RunSteps.h"

namespace timer {

namespace {

bool ValidRunIndex(int64_t index)
{
    return index >= 0 && index < RunStepCount();
}

// to - from, held to the 64-bit range: the stored times may be anything a damaged row holds.
int64_t SecondsBetween(int64_t from, int64_t to)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(to, from, &difference))
        return to > from ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return difference;
}

// What the counting step of the saved run has left at `now`: the question shows what the
// resumption counts. A stored end far away (a damaged row) is held to the range of a duration,
// so that the end on the millisecond clock cannot overflow.
int64_t SavedRestSeconds(int64_t now)
{
    return Clamp(SecondsBetween(now, SavedRunState.EndEpoch), std::numeric_limits<int64_t>::min() / 2, INT32_MAX);
}

// The snapshot of the run as it stands, or its deletion when a fresh or completed run leaves
// nothing to resume.
PendingRunSnapshot SnapshotOfRun()
{
    PendingRunSnapshot snapshot;
    if (CurrentDevelopmentId == 0 || RunSteps.empty()) {
        snapshot.Delete = true;
        return snapshot;
    }
    const int64_t nowEpoch = platform::LocalEpochSeconds();
    const int64_t nowMs = platform::MillisecondClock();
    SavedRunStateRow& row = snapshot.Row;
    row.DevelopmentId = CurrentDevelopmentId;
    row.SelectedIndex = SelectedStepIndex;
    row.RunningIndex = RunningStepIndex;
    row.EndEpoch = 0;
    row.SavedAt = nowEpoch;

    std::vector<SavedRunStep>& steps = snapshot.Steps;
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
    snapshot.Delete = !(progress && (RunningStepIndex >= 0 || !allFinished));
    if (snapshot.Delete) {
        snapshot.Row = SavedRunStateRow{};
        snapshot.Steps.clear();
    }
    return snapshot;
}

// Hands the snapshot to the writes that wait: written at once when the database is free, else
// kept in the file beside it. The latest snapshot replaces one that still waits.
void StoreSnapshotOfRun()
{
    PendingRunState = SnapshotOfRun();
    PendingRunState->Sequence = NextPendingSequence();
    RunStateSavePending = 1;
    WhenTheDiskMayWait([] {
        const bool kept = WriteOrKeepPendingWrites();
        // A quit must not promise a resume that neither the database nor the file holds.
        RunStateSaveFailed = !kept && PendingRunState && !PendingRunState->Delete ? 1 : 0;
    });
}

// Said once the saved run is kept for a step of its scenario that cannot be read.
const QString kRunKeptForUnreadableStep = QStringLiteral(
    "Session conservée : elle sera proposée de nouveau une fois l'étape illisible corrigée (A : admin)");

const QString kKeptRunReplaced = QStringLiteral(
    "La session conservée (étape illisible) est remplacée par celle en cours");

// A run that counts is never stopped for a saved run: once a step counts, its run is the one kept
// and takes the place of a saved run not yet offered (one another program's lock kept from being
// read, or one kept until a step of its scenario is mended). The finished steps of that older run
// still wait for the database and are written; the status line says so.
void GiveWayToCountingRun()
{
    QString status;
    if (SavedRunAwaitsMend != 0 && SavedRunUnread == 0)
        status = kKeptRunReplaced;
    else if (SavedRunUnread == 1 && !(PendingRunState && !PendingRunState->Delete))
        // Not read yet: whether there was one is not known.
        status = QStringLiteral("La session précédente, pas encore lue, est remplacée par celle en cours");
    else
        status = QStringLiteral("La session interrompue est remplacée par celle en cours");
    const size_t older = PendingStepEnds.size();
    if (older > 0)
        status += QStringLiteral(" ; ses ") + QString::number(static_cast<qulonglong>(older))
                + QStringLiteral(" étape(s) terminée(s) seront inscrites dès que possible");
    SavedRunStatePresent = 0;
    SavedRunUnread = 0;
    SavedRunAwaitsMend = 0;
    SavedRunReplaced = 1;
    ShowStatus(status);
}

// The resume question's text, or "" when the saved run cannot be offered; hasUnreadable tells
// whether its scenario has a step that cannot be read.
QString PromptText(bool& hasUnreadable);

} // namespace

QString WhatWaitsForTheDatabaseText()
{
    QStringList parts;
    if (SavedRunUnread == 1 && !IsCountdownRunning())
        parts << QStringLiteral("Session précédente en attente de la base, lue et proposée dès que possible");
    const size_t held = PendingStepEnds.size() - UnkeptStepLabels().size();
    if (held > 0)
        parts << QString::number(static_cast<qulonglong>(held))
                     + QStringLiteral(" étape(s) terminée(s) gardée(s) à côté de la base, inscrite(s) dès que possible");
    return parts.join(QStringLiteral(" ; "));
}

void SayWhatWaitsForTheDatabase()
{
    // Steps that nothing holds have a sentence of their own (the waiting writes' tick).
    if (!UnkeptStepLabels().empty())
        return;
    if (!StatusText.isEmpty() && platform::MillisecondClock() < StatusExpiresMs)
        return;
    const QString text = WhatWaitsForTheDatabaseText();
    if (!text.isEmpty())
        ShowStatus(text);
}

bool SavedRunOutstanding()
{
    return SavedRunUnread == 1 || SavedRunStatePresent == 1;
}

void SaveRunState()
{
    if (RunStateSaving == 0)
        return;
    // A saved run not yet read or offered is not replaced by a run where nothing counts: this
    // save waits for its question, and a quit must not take this run for kept. Once a step
    // counts, the film now in the tank is the one a crash must not lose: its run takes the saved
    // run's place.
    if (SavedRunOutstanding()) {
        if (!IsCountdownRunning()) {
            RunStateSavePending = 1;
            RunStateSaveFailed = SnapshotOfRun().Delete ? 0 : 1;
            return;
        }
        GiveWayToCountingRun();
    }
    // The countdown, its cues and the redraws must not stop for another program's lock: a save
    // that cannot be made at once is kept in the file and written at a later tick.
    StoreSnapshotOfRun();
}

void RetryPendingRunStateSave()
{
    // A snapshot that waits is written by the waiting writes' own flush; here only a save that
    // could not even be taken (the saved run's question pending) is made again.
    if (RunStateSaving == 1 && RunStateSavePending == 1 && !PendingRunState)
        SaveRunState();
}

int InsertRunStateRows(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps)
{
    storage::ExecSql(QStringLiteral("DELETE FROM run_steps"));
    storage::BindInt(1, storage::ClampToInt32(row.DevelopmentId));
    storage::BindInt(2, storage::ClampToInt32(row.SelectedIndex));
    storage::BindInt(3, storage::ClampToInt32(row.RunningIndex));
    storage::BindInt64(4, row.EndEpoch);
    storage::BindInt64(5, row.SavedAt);
    if (storage::ExecSql(QStringLiteral(
            "INSERT OR REPLACE INTO run_state (id, development_id, selected_index, running_index, end_epoch, saved_at) "
            "VALUES (1, ?, ?, ?, ?, ?)")) != 1)
        return 0;
    for (const SavedRunStep& step : steps) {
        storage::BindInt(1, storage::ClampToInt32(step.Position));
        storage::BindInt(2, storage::ClampToInt32(step.RemainingSec));
        storage::BindInt(3, storage::ClampToInt32(step.Finished));
        storage::BindInt(4, storage::ClampToInt32(step.DurationSec));
        if (storage::ExecSql(QStringLiteral(
                "INSERT OR REPLACE INTO run_steps (position, remaining_sec, finished, duration_sec) VALUES (?, ?, ?, ?)"))
            != 1) {
            // A snapshot with steps missing could never be resumed: the caller keeps the previous one.
            return 0;
        }
    }
    return 1;
}

int WriteRunState(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps)
{
    if (!storage::BeginTransaction())
        return 0;
    if (InsertRunStateRows(row, steps) != 1) {
        storage::RollbackTransaction();
        return 0;
    }
    return storage::CommitTransaction() ? 1 : 0;
}

int ReadSavedRunState(SavedRunStateRow& row, std::vector<SavedRunStep>& steps)
{
    steps.clear();
    // A query that fails (another program's lock, a damaged table) is not an empty table.
    bool found = false;
    if (!storage::StartQuery(QStringLiteral(
            "SELECT development_id, selected_index, running_index, end_epoch, saved_at FROM run_state WHERE id = 1")))
        return -1;
    if (storage::NextRow()) {
        row.DevelopmentId = storage::ColumnInt(0);
        row.SelectedIndex = storage::ColumnInt(1);
        row.RunningIndex = storage::ColumnInt(2);
        row.EndEpoch = storage::ColumnInt64(3);
        row.SavedAt = storage::ColumnInt64(4);
        found = true;
    }
    storage::FinishQuery();
    if (storage::LastDbErrorCode() != 0)
        return -1;
    if (!found)
        return 0;
    if (!storage::StartQuery(QStringLiteral(
            "SELECT position, remaining_sec, finished, duration_sec FROM run_steps ORDER BY position")))
        return -1;
    while (storage::NextRow()) {
        SavedRunStep step;
        step.Position = storage::ColumnInt(0);
        step.RemainingSec = storage::ColumnInt(1);
        step.Finished = storage::ColumnInt(2);
        step.DurationSec = storage::ColumnInt(3);
        steps.push_back(step);
    }
    storage::FinishQuery();
    if (storage::LastDbErrorCode() != 0) {
        steps.clear();
        return -1;
    }
    return 1;
}

int LoadSavedRunState()
{
    SavedRunStatePresent = 0;
    SavedRunUnread = 1;
    // What an earlier run could not write goes in first, so that the run read is the latest.
    if (ReplayPendingWritesFile(storage::kActionBusyWaitMs) != 1)
        return 0;
    const int read = ReadSavedRunState(SavedRunState, SavedRunSteps);
    if (read < 0)
        return 0;
    SavedRunUnread = 0;
    SavedRunStatePresent = read;
    if (SavedRunStatePresent == 1 && SavedRunSteps.empty()) {
        SavedRunStatePresent = 0;
        DeleteSavedRunState();
    }
    return SavedRunStatePresent;
}

int OfferSavedRunWhenReadable(int readWaitMs)
{
    if (!SavedRunOutstanding())
        return 1;
    // Never offered over a step that counts: that run is the one kept.
    if (IsCountdownRunning()) {
        SaveRunState();
        return 1;
    }
    // A run kept for a step that cannot be read waits for a window to close (or the next start).
    if (SavedRunAwaitsMend == 1)
        return 0;
    {
        // Only the reads wait here; the answer to the question is the user's own action.
        storage::BusyWaitScope reads(readWaitMs);
        if (SavedRunUnread == 1 && LoadSavedRunState() == 0 && SavedRunUnread == 1)
            return 0;
        if (SavedRunStatePresent == 0)
            return 1;
        // Scenarios that could not be read are not missing: the question waits for them, and
        // once they can be read the scenario chosen at start is loaded (with none active, the
        // question below drops the saved run without a word).
        if (ActiveDevelopments.empty() && SelectInitialDevelopment() <= 0 && storage::LastDbErrorCode() != 0)
            return 0;
        // A run that cannot be offered is dropped without a word, and without a wait; one whose
        // steps could not be read yet waits.
        bool hasUnreadable = false;
        if (PromptText(hasUnreadable).isEmpty()) {
            DiscardSavedRunState();
            return 1;
        }
        if (storage::LastErrorIsBusy())
            return 0;
        // Asked once: until the step is mended the run is only kept, and the status line says so.
        if (SavedRunAwaitsMend == 2 && hasUnreadable) {
            SavedRunAwaitsMend = 1;
            ShowStatus(kRunKeptForUnreadableStep);
            return 0;
        }
        SavedRunAwaitsMend = 0;
    }
    // The question settles the saved run before any save of the current run.
    const int saving = RunStateSaving;
    RunStateSaving = 0;
    OfferResume();
    if (saving == 1 && RunStateSaving == 0) {
        RunStateSaving = 1;
        SaveRunState();
    }
    return 1;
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
    SavedRunAwaitsMend = 0;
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
    bool hasUnreadable = false;
    return PromptText(hasUnreadable);
}

namespace {

QString PromptText(bool& hasUnreadable)
{
    hasUnreadable = false;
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

    std::vector<storage::StepDef> defs;
    std::vector<storage::UnreadableStep> unreadable;
    storage::LoadStepsOfDevelopment(SavedRunState.DevelopmentId, defs, unreadable);
    hasUnreadable = !unreadable.empty();
    // The run's positions count the steps that can no longer be read: each label comes from its
    // own row.
    const std::vector<QString> labels = storage::StepLabelsInPlace(defs, unreadable);
    auto labelAt = [&labels](int64_t index) {
        return index >= 0 && index < static_cast<int64_t>(labels.size()) ? labels[static_cast<size_t>(index)]
                                                                          : QString();
    };
    const QString label = labelAt(SavedRunState.RunningIndex);

    // The steps done are named, and so is each step paused part-way with its time left: a run
    // with nothing counting is worth resuming for them.
    int64_t finished = 0;
    QStringList finishedLabels;
    QString paused;
    for (const SavedRunStep& step : SavedRunSteps) {
        if (step.Finished == 1) {
            ++finished;
            finishedLabels << labelAt(step.Position);
        } else if (step.Position != SavedRunState.RunningIndex && step.RemainingSec > 0
                   && step.RemainingSec < step.DurationSec) {
            paused += QStringLiteral("Étape en pause : ") + labelAt(step.Position) + QStringLiteral(" (il reste ")
                    + FormatDuration(step.RemainingSec) + QStringLiteral(")\n");
        }
    }
    const int64_t now = platform::LocalEpochSeconds();
    // A snapshot time the calendar cannot show tells no age: 0, as one in the future does.
    const int64_t age = platform::IsCalendarEpoch(SavedRunState.SavedAt) ? SecondsBetween(SavedRunState.SavedAt, now) : 0;
    QString text = QStringLiteral("Une session interrompue a été retrouvée (") + FormatAge(age)
                 + QStringLiteral(" depuis le dernier enregistrement).\n\nScénario : ") + name
                 + QStringLiteral("\nÉtapes terminées : ") + QString::number(finished) + QStringLiteral(" / ")
                 + QString::number(static_cast<qulonglong>(SavedRunSteps.size()));
    if (finished > 0)
        text += QStringLiteral(" (") + finishedLabels.join(QStringLiteral(", ")) + QLatin1Char(')');
    text += QStringLiteral("\n") + paused;
    if (SavedRunState.RunningIndex >= 0) {
        const int64_t rest = SavedRestSeconds(now);
        text += QStringLiteral("Étape en cours : ") + label;
        if (rest > 0)
            text += QStringLiteral(" (il reste ") + FormatDuration(rest) + QStringLiteral(")\n");
        else
            text += QStringLiteral(" (terminée pendant l'interruption)\n");
    }
    // Such a run cannot be resumed yet, and is not lost for it: Yes keeps it until the step is mended.
    if (hasUnreadable)
        text += QStringLiteral("\n") + kUnreadableStepSentence + QStringLiteral(".\n")
              + storage::DescribeUnreadableSteps(unreadable)
              + QStringLiteral("\nConserver la session pour la reprendre une fois l'étape corrigée ?");
    else
        text += QStringLiteral("\nReprendre là où elle s'était arrêtée ?");
    return text;
}

} // namespace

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
    if (status.isEmpty() && SavedRunAwaitsMend == 1) {
        ShowStatus(kRunKeptForUnreadableStep);
    } else if (status.isEmpty() && SavedRunStatePresent == 1) {
        // The scenario could not be read for another program's lock: the run is kept and
        // offered again once it can be read.
        platform::ShowMessageBox(MainWindowWidget(), kWindowTitle,
                                 storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText(),
                                 platform::BoxIcon::Information, platform::BoxButtons::Ok);
    } else if (status.isEmpty()) {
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
    SavedRunAwaitsMend = 0;
    if (SelectDevelopmentById(SavedRunState.DevelopmentId) != 1
        || CurrentDevelopmentId != SavedRunState.DevelopmentId
        || static_cast<int64_t>(SavedRunSteps.size()) != RunStepCount()) {
        // A scenario another program's lock kept from being read has not changed.
        if (storage::LastErrorIsBusy()) {
            SavedRunStatePresent = 1;
            return QString();
        }
        // Nor has one with a step that cannot be read: the run is kept, shown on its scenario,
        // until the step is mended.
        if (CurrentDevelopmentId == SavedRunState.DevelopmentId && !CurrentUnreadableStepsText().isEmpty()) {
            SavedRunStatePresent = 1;
            SavedRunAwaitsMend = 1;
            return QString();
        }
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
        const int64_t rest = SavedRestSeconds(platform::LocalEpochSeconds());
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
    // A run in progress is kept as during the run (counting, paused, or with steps finished while
    // others remain); a fresh or completed run leaves nothing. What another program's lock kept
    // out gets the shutdown's one wait, not a tick's, then stays in the file for the next start.
    // A step that counts keeps its run, in the place of a saved run not yet offered; otherwise
    // that saved run stays as it is.
    if (RunStateSaving == 1 && SavedRunOutstanding() && IsCountdownRunning())
        GiveWayToCountingRun();
    if (RunStateSaving == 1 && !SavedRunOutstanding()) {
        PendingRunState = SnapshotOfRun();
        PendingRunState->Sequence = NextPendingSequence();
        RunStateSavePending = 1;
    }
    // What a lock kept out of the database goes into the file; a snapshot the database refused
    // itself would be refused again at the next start, so it is not promised: it stays unkept
    // (RunSnapshotUnkept) and the quit says the run is lost. The quit promises only what the
    // database or the file really holds (UnkeptStepLabels, RunSnapshotUnkept).
    if (FlushPendingWrites(storage::kActionBusyWaitMs) == PendingOutcome::Kept)
        SavePendingWritesFile();
    RunStateSaving = 0;
}

} // namespace timer
