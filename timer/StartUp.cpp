#include "timer/StartUp.h"

#include <optional>

#include <QCoreApplication>

#include "csvimport/ResourceImport.h"
#include "platform/Application.h"
#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/TickGate.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "storage/LockFile.h"
#include "storage/Migration.h"
#include "storage/Paths.h"
#include "storage/Settings.h"
#include "timer/Agitation.h"
#include "timer/Countdown.h"
#include "timer/Format.h"
#include "timer/InfoLine.h"
#include "timer/Keys.h"
#include "timer/MainWindow.h"
#include "timer/PendingWrites.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/StepEnd.h"
#include "timer/State.h"

namespace timer {

namespace {

platform::BoxAnswer Ask(platform::Question question, const QString& text)
{
    return platform::ShowMessageBox(MainWindowWidget(), kWindowTitle, text, platform::BoxIcon::Caution,
                                    question);
}

// The database path with "_ancienne_" and the local date and time in place of its extension.
QString ArchivePathFor(const QString& databasePath)
{
    const int slash = databasePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = databasePath.left(slash + 1);
    QString name = databasePath.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return folder + name + QStringLiteral("_ancienne_")
        + platform::FormatLocalEpoch(platform::LocalEpochSeconds(),
                                     QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"))
        + QStringLiteral(".db");
}

// The stop box for a database that proved damaged; the program then ends without writing.
void ShowDamagedDatabase(const QString& databasePath)
{
    const int slash = databasePath.lastIndexOf(QLatin1Char('/'));
    const QString backups = storage::JoinPath(databasePath.left(slash + 1), QStringLiteral("backups"));
    platform::ShowMessageBox(MainWindowWidget(), kWindowTitle,
                             QStringLiteral("La base SQLite est endommagée :\n") + databasePath
                                 + QStringLiteral("\n\nElle est laissée telle quelle. Les copies automatiques sont dans le dossier :\n")
                                 + backups,
                             platform::BoxIcon::Stop, platform::BoxButtons::Ok);
}

// Opens the database; an older-schema file may be archived and replaced by a new one.
bool OpenDatabaseAtStart(const QString& databasePath)
{
    if (storage::OpenAndMigrateDatabase(databasePath) == 1)
        return true;
    if (storage::DatabaseDamageSeen()) {
        ShowDamagedDatabase(databasePath);
        return false;
    }
    if (storage::LegacySchemaFound == 1) {
        const QString archivePath = ArchivePathFor(databasePath);
        const platform::BoxAnswer answer = Ask(platform::Question::ArchiveOlderDatabase,
            QStringLiteral("Cette base date d'une version précédente (sans agitation par étape) :\n")
            + databasePath + QStringLiteral("\n\nL'archiver sous :\n") + archivePath
            + QStringLiteral("\net créer une base neuve ?"));
        if (answer == platform::BoxAnswer::Yes
            && platform::RenameFileSafe(databasePath, archivePath)
            && storage::OpenAndMigrateDatabase(databasePath) == 1)
            return true;
    }
    // Another program's lock is named as the cause, with the database's own words.
    QString text = QStringLiteral("Impossible d'ouvrir ou de créer la base SQLite :\n") + databasePath;
    if (storage::LastErrorIsBusy())
        text += QStringLiteral("\n\n") + storage::BusyDatabaseSentence() + QLatin1Char('\n') + storage::LastDbErrorText();
    platform::ShowMessageBox(MainWindowWidget(), kWindowTitle, text, platform::BoxIcon::Stop, platform::BoxButtons::Ok);
    return false;
}

// Takes the lock file; false when the user declines to share the database with another program.
bool TakeLockAtStart(const QString& databasePath)
{
    if (storage::AcquireDatabaseLock(databasePath, 0) == 1)
        return true;
    const platform::BoxAnswer answer = Ask(platform::Question::ShareLockedDatabase,
        QStringLiteral("Cette base semble déjà utilisée par une autre application (Velorane ou le Pavonet) :\n")
        + databasePath
        + QStringLiteral("\n\nSi Velorane s'est arrêté brutalement, vous pouvez continuer.\nSinon, fermez d'abord l'autre application, sous peine de perdre des données.\n\nContinuer quand même ?"));
    if (answer != platform::BoxAnswer::Yes)
        return false;
    storage::AcquireDatabaseLock(databasePath, 1);
    return true;
}

// After the lock was taken: a damaged file ends the program like an unopenable one, without the
// shutdown's writes.
bool StopIfDamaged(const QString& databasePath)
{
    if (!storage::DatabaseDamageSeen())
        return false;
    ShowDamagedDatabase(databasePath);
    storage::ShutDownDatabase();
    ReleaseLockFile();
    return true;
}

void ShutDownSequence()
{
    SetKeepAwake(0);
    StopMelody();
    QString stillWaiting;
    bool lost = false;
    {
        // What the countdown could not write while another program held the database gets one
        // last wait, shared by the traces of finished steps and the run.
        storage::BusyWaitScope scope(storage::kActionBusyWaitMs);
        SaveRunStateAtExit();
        // Only what the file really holds is promised; what nothing holds is named as lost.
        stillWaiting = WaitingWritesAtQuitText();
        lost = !UnkeptStepLabels().empty() || RunSnapshotUnkept();
        // Settings a lock kept out (the current scenario...) get the same last wait.
        storage::WriteWaitingSettings();
    }
    // What the file holds is not lost, the user is only told; what nothing holds is said plainly.
    if (!stillWaiting.isEmpty())
        platform::ShowMessageBox(MainWindowWidget(), kWindowTitle, stillWaiting,
                                 lost ? platform::BoxIcon::Caution : platform::BoxIcon::Information,
                                 platform::BoxButtons::Ok);
    storage::ShutDownDatabase();
    ReleaseLockFile();
}

// The start-up's import of the resource CSV files and the line that reports it (empty when
// nothing is worth saying).
QString ImportAtStart()
{
    csvimport::ImportRun importRun;
    {
        const platform::BusyCursorScope busy;
        csvimport::ImportResourceCsvFolder(0, 1, importRun);
    }
    const int64_t failed = importRun.Counters.FilesFailed;
    if (failed > 0 && storage::LastErrorIsBusy())
        return storage::BusyDatabaseSentence() + QStringLiteral(" Import auto : ") + QString::number(failed)
            + QStringLiteral(" fichier(s) non importé(s) (") + storage::LastDbErrorText() + QLatin1Char(')');
    return csvimport::ImportSummaryText(importRun, 1);
}

QString BusyStatusText()
{
    return storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText();
}

// While a step counts, one event of the main window (a key, the close button) waits for another
// program's lock at most a tick in all, whatever it does and whatever it opens: the countdown is
// drawn by the next tick. What the event could not do for the lock, it says in the status line.
class CountingEventScope {
public:
    CountingEventScope()
    {
        if (IsCountdownRunning())
            scope_.emplace(storage::kTickBusyWaitMs);
    }
    void SayIfTheDatabaseWasHeld()
    {
        if (scope_ && scope_->LockMet)
            ShowStatus(BusyStatusText());
    }

private:
    std::optional<storage::BusyWaitScope> scope_;
};

// One box for a file of waiting writes the start-up could not take (set aside, or a link or a
// folder at its name).
void ShowPendingFileNotice()
{
    const QString notice = TakePendingFileNotice();
    if (!notice.isEmpty())
        platform::ShowMessageBox(MainWindowWidget(), kWindowTitle, notice, platform::BoxIcon::Caution,
                                 platform::BoxButtons::Ok);
}

// The end of the start-up, once the scenarios are read: the first-run notice, the resume
// question for a saved run (offered later should another program's lock keep it unread), then
// snapshots are written from here on.
void EndStartUpWithScenarios()
{
    ShowDisclaimerOnce();
    if (SavedRunOutstanding()) {
        OfferSavedRunWhenReadable(storage::kActionBusyWaitMs);
        ForgetStockNotice();
        DrawMainWindow();
    }
    RunStateSaving = 1;
    SaveRunState();
}

enum class StartOutcome {
    Ended,      // the program ends at once, without the shutdown sequence
    ShutDown,   // no main window: straight to the shutdown sequence
    MainLoop,
};

// Everything before the main loop. Another program's lock on the database is waited for once
// for the whole start-up, not once per statement: past that wait every statement fails at once
// and the start-up goes on with what it could read.
StartOutcome StartUpToMainLoop(const QString& databasePath)
{
    storage::BusyWaitScope startUp(storage::kActionBusyWaitMs);
    // Under another program's read transaction only our writes are kept out: they are made later
    // (the settings, the run's saving), never waited for with a pending lock that would keep that
    // program's new readers out for the whole wait.
    startUp.ReadersWaitMs = storage::kTickBusyWaitMs;
    if (!OpenDatabaseAtStart(databasePath))
        return StartOutcome::Ended;
    if (!TakeLockAtStart(databasePath)) {
        storage::ShutDownDatabase();
        return StartOutcome::Ended;
    }
    // Beside the lock file's own: what a crash left of a write of the waiting-writes file, and of
    // a copy of the database cut short (the copy's partial files can be as large as the base).
    // Only the program that holds the lock clears them: no copy of ours is being made meanwhile.
    RemovePendingFileTemporaries();
    storage::RemoveStalePartialCopies(databasePath);

    storage::ReadUiScale();
    MelodyMuted = SettingIsNonZero(QStringLiteral("mute_melody"), QStringLiteral("0")) ? 1 : 0;

    QString startStatus = ImportAtStart();
    if (StopIfDamaged(databasePath))
        return StartOutcome::Ended;

    // A saved run that cannot be read now (another program's lock) is read again and offered
    // later, never taken for none; the status line says it waits.
    LoadSavedRunState();
    if (StopIfDamaged(databasePath))
        return StartOutcome::Ended;
    const QString waiting = WhatWaitsForTheDatabaseText();
    const int selected = SelectInitialDevelopment();
    if (StopIfDamaged(databasePath))
        return StartOutcome::Ended;
    if (selected < 0 || (selected == 0 && storage::LastErrorIsBusy())) {
        // Scenarios that another program's lock kept from being read are not missing: nothing is
        // deleted, and the main loop reads them again until it can (ReadScenariosAgainWhileUnread).
        ScenariosUnread = 1;
        ScenariosReadAgainAtMs = 0;
        startStatus = BusyStatusText();
    } else if (selected == 0) {
        ReloadCurrentDevelopment();
        startStatus = QStringLiteral("Aucun scénario actif : G pour gérer les scénarios, N pour en créer un.");
    } else if (!waiting.isEmpty()) {
        startStatus = startStatus.isEmpty() ? waiting : waiting + QStringLiteral(" ; ") + startStatus;
    }
    ForgetStockNotice();

    LoadBaseFonts();
    if (OpenMainWindow() != 1)
        return StartOutcome::ShutDown;
    UpdateUiScale();
    DrawMainWindow();
    // Seen from the main loop's first drawing on, once the boxes below are closed.
    if (!startStatus.isEmpty())
        ShowStatus(startStatus);
    // A file of waiting writes that could not be taken is named before the resume question.
    ShowPendingFileNotice();
    // Without the scenarios nothing is offered and nothing of the saved run is written yet.
    if (ScenariosUnread == 0)
        EndStartUpWithScenarios();
    ShowPendingFileNotice();
    return StartOutcome::MainLoop;
}

} // namespace

int ProgramEntry(int argc, char** argv)
{
    std::unique_ptr<QApplication> application = platform::StartApplicationEnvironment(argc, argv);
    ResetProcessState();
    InitSounds();
    if (application)
        RunApplication();
    FreeSounds();
    platform::ShutDownSoundFacility();
    // Qt objects go before the application that owns their resources.
    ResetProcessState();
    application.reset();
    return 0;
}

void RunApplication()
{
    const QString databasePath = storage::DatabaseFilePath();
    storage::DatabasePath = databasePath;

    StartUpInProgress = 1;
    const StartOutcome outcome = StartUpToMainLoop(databasePath);
    StartUpInProgress = 0;
    if (outcome == StartOutcome::Ended)
        return;
    if (outcome == StartOutcome::MainLoop) {
        platform::SetMainLoopRunning(true);
        QCoreApplication::exec();
        platform::SetMainLoopRunning(false);
        StopMainWindowTimer();
    }

    ShutDownSequence();
}

void ShowDisclaimerOnce()
{
    // A setting that could not be read (another program's lock) does not say that the notice was
    // never acknowledged.
    const QString acknowledged = storage::ReadSetting(QStringLiteral("disclaimer_ack"), QString());
    if (acknowledged == QLatin1String("1") || storage::LastDbErrorCode() != 0)
        return;
    platform::ShowMessageBox(
        MainWindowWidget(), kWindowTitle,
        QStringLiteral("Bienvenue.\n\nLes temps de développement, les suites et les coefficients de correction fournis avec\nl'application sont INDICATIFS (valeurs publiées par les fabricants ou pratiques courantes).\n\nAdaptez-les à votre matériel, à vos pellicules, à votre eau et à vos habitudes,\net faites un essai avant tout travail important.\n\nCe message n'est affiché qu'une fois."),
        platform::BoxIcon::Information, platform::BoxButtons::Ok);
    storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
}

int ConfirmQuit()
{
    if (!IsCountdownRunning())
        return 1;
    // The promise of a resume holds only if the run is in the database now: save it once more
    // and look at the result (database failures stay silent on the main window).
    SaveRunState();
    const QString outcome = RunStateSaveFailed == 1 || RunStateSaving == 0
        ? QStringLiteral("Il n'a pas pu être enregistré et ne pourra pas être repris.")
        : QStringLiteral("Il pourra être repris au prochain lancement.");
    const platform::BoxAnswer answer =
        Ask(platform::Question::QuitWhileCounting, QStringLiteral("Un décompte est en cours. Quitter quand même ?\n\n") + outcome);
    return answer == platform::BoxAnswer::Yes ? 1 : 0;
}

void ReleaseLockFile()
{
    // A link at the lock path is another's, even after the user chose to go on.
    if (storage::LockHeld == 1 && !storage::LockFilePath.isEmpty()
        && !storage::IsSymbolicLink(storage::LockFilePath))
        platform::DeleteFile(storage::LockFilePath);
    storage::LockHeld = 0;
}

void ReadScenariosAgainWhileUnread()
{
    if (ScenariosUnread == 0 || platform::MillisecondClock() < ScenariosReadAgainAtMs)
        return;
    const int64_t wanted = ScenarioWantedWhenRead;
    // The start-up ends once, with the run's saving: later readings only select. Until it has
    // ended, every reading is the start-up's own (the saved run read and offered, the run's saving
    // begun), whatever key asked for the list meanwhile.
    const bool startUpEnded = RunStateSaving == 1;
    const bool listOnly = wanted < 0 && startUpEnded;
    // A step counting on the run shown is never replaced under it, nor is the saved run offered
    // over it: the selection waits for it.
    if (!listOnly && IsCountdownRunning())
        return;
    ScenariosReadAgainAtMs = platform::MillisecondClock() + 1000;
    int selected = 0;
    {
        // A tick's wait at most: the window answers while the lock lasts.
        storage::BusyWaitScope scope(storage::kTickBusyWaitMs);
        if (listOnly) {
            // Only the list was wanted (the chooser): the run shown stays.
            if (ReloadActiveDevelopments() < 0) {
                ShowStatus(BusyStatusText());
                return;
            }
            CurrentDevelopmentIndex = FindDevelopmentIndex(CurrentDevelopmentId);
            ScenariosUnread = 0;
            ScenarioWantedWhenRead = 0;
            StatusExpiresMs = 0;
            return;
        }
        if (wanted > 0)
            selected = SelectDevelopmentById(wanted);
        else if (wanted < 0 && CurrentDevelopmentId != 0) {
            // The run shown stays; only the list is read again.
            selected = ReloadActiveDevelopments() < 0 ? -1 : 1;
            CurrentDevelopmentIndex = FindDevelopmentIndex(CurrentDevelopmentId);
        } else
            selected = SelectInitialDevelopment();
        if (selected < 0 || (selected == 0 && storage::LastErrorIsBusy())) {
            ShowStatus(BusyStatusText());
            return;
        }
    }
    ScenariosUnread = 0;
    ScenarioWantedWhenRead = 0;
    // The rest of the start-up, as one action: one wait for the lock should it come back.
    storage::BusyWaitScope endOfStartUp(storage::kActionBusyWaitMs);
    ForgetStockNotice();
    if (selected == 0) {
        ReloadCurrentDevelopment();
        ShowStatus(QStringLiteral("Aucun scénario actif : G pour gérer les scénarios, N pour en créer un."));
    } else {
        StatusExpiresMs = 0;   // the lock is gone: its sentence goes too
        if (!startUpEnded)
            LoadSavedRunState();
    }
    DrawMainWindow();
    if (!startUpEnded)
        EndStartUpWithScenarios();
}

void HandleTimerEvent()
{
    switch (platform::CurrentTickMode()) {
    case platform::TickMode::Full:
        StartAwaitingStatus();
        ReadScenariosAgainWhileUnread();
        // Painted before the tick writes anything, the lock file included.
        RunTick(DrawMainWindowNow);
        RefreshLockHeartbeat();
        // A saved run another program's lock kept unread at start is offered once it can be
        // read; the tick never waits for it.
        if (StartUpInProgress == 0 && ScenariosUnread == 0 && SavedRunOutstanding()
            && OfferSavedRunWhenReadable(0) == 1)
            ForgetStockNotice();
        if (StartUpInProgress == 0)
            SayWhatWaitsForTheDatabase();
        if (SleepCaughtUpSec > 0) {
            ShowStatus(QStringLiteral("L'ordinateur s'est mis en veille ") + FormatDuration(SleepCaughtUpSec)
                       + QStringLiteral(" : le décompte a été rattrapé, vérifiez vos temps"));
            SleepCaughtUpSec = 0;
        }
        DrawMainWindow();
        break;
    case platform::TickMode::MemoTicks: {
        // Behind the memo or a box: nothing here may open a box of its own (the saved run's
        // question, the end of a start-up kept waiting); the sleep notice waits for the main loop.
        // The box may wait for its answer inside a key's or an action's wait for another program's
        // lock: the tick waits on a budget of its own, neither drawing on that one nor adding to it.
        storage::BusyWaitScope tick(storage::kTickBusyWaitMs, storage::BusyWaitScope::OwnBudget{});
        RunTick(DrawMainWindowNow);
        RefreshLockHeartbeat();
        DrawMainWindow();
        break;
    }
    case platform::TickMode::Blocked:
    case platform::TickMode::Box:
        break;
    }
}

void HandleShortcut(int id)
{
    // Only the main loop reads the window's keys; a modal window's own loop drops them.
    if (platform::CurrentTickMode() != platform::TickMode::Full)
        return;
    int quit = 0;
    {
        CountingEventScope scope;
        if (ChooserOpen) {
            HandleChooserKey(id);
        } else if (ChangesOnlyTheRun(id)) {
            // The step starts or pauses, the selection moves, on screen before the disk saves it.
            DiskAfterCuesScope diskAfterCues;
            HandleMainKey(id);
            DrawMainWindowNow();
        } else {
            quit = HandleMainKey(id);
        }
        scope.SayIfTheDatabaseWasHeld();
    }
    DrawMainWindow();
    if (quit)
        RequestQuit();
}

void HandleCloseRequest()
{
    if (platform::CurrentTickMode() != platform::TickMode::Full)
        return;
    bool quit = false;
    {
        CountingEventScope scope;
        quit = ConfirmQuit() == 1;
        scope.SayIfTheDatabaseWasHeld();
    }
    if (quit)
        RequestQuit();
}

void HandleResize()
{
    UpdateUiScale();
    DrawMainWindow();
}

void RequestQuit()
{
    StopMainWindowTimer();
    QCoreApplication::exit(0);
}

} // namespace timer
