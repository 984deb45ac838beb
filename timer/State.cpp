/*
 * Defines every process-wide item of the timer declared in State.h, each with its value at program
 * entry, and ResetProcessState, which assigns those same values again along with a few
 * storage-layer items that start-up sets. The initialisers here and the assignments in
 * ResetProcessState are two copies of one list. A new item or a changed starting value must go
 * into both, or a reset process starts differently from a fresh one. WindowCommands is the one
 * item outside that list, because it is filled before the program entry and must survive a reset.
 */
#include "timer/State.h"

#include "storage/LockFile.h"
#include "storage/Migration.h"
#include "storage/Settings.h"
#include "timer/WindowCommands.h"

namespace timer {

std::vector<RunStep> RunSteps;
std::vector<storage::NamedId> ActiveDevelopments;
int64_t CurrentDevelopmentId = 0;
int CurrentDevelopmentIndex = 0;
QString CurrentDevelopmentName;
DevelopmentRecord CurrentDevelopment;
int SelectedStepIndex = 0;

int RunningStepIndex = -1;
int64_t LastBeepSecond = -999;
int EndSoundPlayed = 0;
int64_t LastTickMs = 0;
int64_t LastTickEpoch = 0;
int64_t SleepCaughtUpSec = 0;
int KeepAwakeOn = 0;
platform::ProcessHandle KeepAwakeProcess = 0;

AgitationState RunningAgitation;
int64_t RunningAgitationMode = 0;
int MelodyMuted = 0;
int MelodyPlaying = 0;
platform::SoundHandle ShortSound = 0;
platform::SoundHandle LongSound = 0;
platform::SoundHandle MelodySound = 0;

int RunStateSaving = 0;
int RunStateSaveFailed = 0;
int RunStateSavePending = 0;
std::vector<PendingStepEnd> PendingStepEnds;
std::optional<PendingRunSnapshot> PendingRunState;
QString PendingWritesToken;
int64_t PendingWritesSequence = 0;
int PendingWritesInFile = 0;
int64_t PendingWritesFileHighest = 0;
int SavedRunUnread = 0;
SavedRunStateRow SavedRunState;
std::vector<SavedRunStep> SavedRunSteps;
int SavedRunStatePresent = 0;
int SavedRunAwaitsMend = 0;
int SavedRunReplaced = 0;
int ScenariosUnread = 0;
int64_t ScenariosReadAgainAtMs = 0;
int64_t ScenarioWantedWhenRead = 0;

QString StatusText;
int64_t StatusExpiresMs = 0;
int StartUpInProgress = 0;
int StatusAwaitsMainLoop = 0;
double UiScale = 1.0;
double BaseScale = 1.0;
int BaseScaleMeasured = 0;
int ChooserOpen = 0;
int ChooserCursor = 0;
QString StockNoticeKey;
QString StockNoticeText;

std::unique_ptr<QWidget> MainWindow;
std::optional<QFont> HeadingFont;
std::optional<QFont> TextFont;
std::optional<QFont> CountdownFont;
std::optional<QFont> ScaledHeadingFont;
std::optional<QFont> ScaledTextFont;
std::optional<QFont> ChooserRowFont;
std::vector<TextPicture> LargeTextPictures;
QHash<QString, LaidOutText> LaidOutTexts;

int AdminRowsPerPage = 100;

// Filled by app/ before the program entry; ResetProcessState leaves it alone.
WindowCommandTable WindowCommands;

// Assigns in the same groups and order as the definitions above, so a missing item shows when the
// two blocks are compared side by side.
void ResetProcessState()
{
    RunSteps.clear();
    ActiveDevelopments.clear();
    CurrentDevelopmentId = 0;
    CurrentDevelopmentIndex = 0;
    CurrentDevelopmentName.clear();
    CurrentDevelopment = DevelopmentRecord{};
    SelectedStepIndex = 0;

    // -1 and -999 are the "none" markers State.h documents. Resetting either to 0 would instead
    // read as step 0 counting and as a beep already given at second 0.
    RunningStepIndex = -1;
    LastBeepSecond = -999;
    EndSoundPlayed = 0;
    LastTickMs = 0;
    LastTickEpoch = 0;
    SleepCaughtUpSec = 0;
    KeepAwakeOn = 0;
    // Only the handle is forgotten here; nothing in this function ends the process it names.
    KeepAwakeProcess = 0;

    RunningAgitation = AgitationState{};
    RunningAgitationMode = 0;
    MelodyMuted = 0;
    MelodyPlaying = 0;
    ShortSound = 0;
    LongSound = 0;
    MelodySound = 0;

    RunStateSaving = 0;
    RunStateSaveFailed = 0;
    RunStateSavePending = 0;
    PendingStepEnds.clear();
    PendingRunState.reset();
    PendingWritesToken.clear();
    PendingWritesSequence = 0;
    PendingWritesInFile = 0;
    PendingWritesFileHighest = 0;
    SavedRunUnread = 0;
    SavedRunState = SavedRunStateRow{};
    SavedRunSteps.clear();
    SavedRunStatePresent = 0;
    SavedRunAwaitsMend = 0;
    SavedRunReplaced = 0;
    ScenariosUnread = 0;
    ScenariosReadAgainAtMs = 0;
    ScenarioWantedWhenRead = 0;

    StatusText.clear();
    StatusExpiresMs = 0;
    StartUpInProgress = 0;
    StatusAwaitsMainLoop = 0;
    UiScale = 1.0;
    BaseScale = 1.0;
    BaseScaleMeasured = 0;
    ChooserOpen = 0;
    ChooserCursor = 0;
    StockNoticeKey.clear();
    StockNoticeText.clear();
    // Destroys any open window. State.h requires the window to go before the application object,
    // so a reset must run while that object still exists.
    MainWindow.reset();
    HeadingFont.reset();
    TextFont.reset();
    CountdownFont.reset();
    ScaledHeadingFont.reset();
    ScaledTextFont.reset();
    ChooserRowFont.reset();
    LargeTextPictures.clear();
    LaidOutTexts.clear();

    AdminRowsPerPage = 100;

    // Items of the storage layer that start-up sets; DatabasePath is left alone, it names the
    // open connection's file.
    storage::LockFilePath.clear();
    // Zeroing LockHeld only marks the lock as not held; the lock file itself is left on disk,
    // since deleting it is ReleaseLockFile's work.
    storage::LockHeld = 0;
    storage::LockRefreshedAt = 0;
    storage::LegacySchemaFound = 0;
    storage::UiScaleSetting = 0;
}

} // namespace timer
