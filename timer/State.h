#pragma once
// Process-wide state of the timer: the current scenario and its run, the countdown, agitation and
// cues, the saved run, the main window and its chooser. Everything lives here, in one place, with
// the values the program starts with (ResetProcessState puts them back).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include "platform/Process.h"
#include "platform/Sound.h"
#include "storage/Agitation.h"
#include "storage/Steps.h"

namespace timer {

// One scenario loaded with its development time, developer and film. The member values are
// those of a cleared record.
struct DevelopmentRecord {
    int64_t Id = 0;
    QString Name;
    int64_t Active = 1;
    int64_t ProcKind = 0;       // 0 developer scenario, 1 complete process
    int64_t DevTimeId = 0;
    int64_t SequenceId = 0;
    double TargetTemp = 0;
    double TempTol = 0;
    QString Notes;
    QString Developer;
    QString Film;
    double TemperatureC = 0;
    int64_t MemoOrigSec = 0;
    int64_t MemoLastSec = 0;
    double MemoLastTemp = 0;
    int64_t MemoLastDate = 0;   // local epoch seconds
    int64_t MemoFilms = 0;
    QString MemoNote;
    int64_t TotalSec = 0;
    QString Dilution;
    QString Iso;
};

// One step of the current run.
struct RunStep {
    QString Label;
    int64_t DurationSec = 0;     // duration in this run (a corrected time included)
    int64_t RemainingSec = 0;    // whole seconds, a started second counting as a whole one
    int64_t EndMs = 0;           // end on the millisecond clock while counting, else 0
    int Finished = 0;
    storage::AgitationPlan Agit;
    int64_t Kind = 0;            // 0 other, 1 pre-soak, 2 developer
    int64_t OriginalSec = 0;     // duration when the run was built; never changes
    int Corrected = 0;
    double CorrectedTempC = 0;
};

// The agitation rule's answer for one moment of a step.
struct AgitationState {
    int64_t Active = 0;
    int64_t RemainingSec = 0;    // seconds left in the current phase (scheduled plans)
    int64_t NextInSec = -1;      // seconds to the next phase; -1 when none or when active
};

// The saved run (row id 1 of run_state).
struct SavedRunStateRow {
    int64_t DevelopmentId = 0;
    int64_t SelectedIndex = 0;
    int64_t RunningIndex = -1;
    int64_t EndEpoch = 0;        // local epoch seconds
    int64_t SavedAt = 0;         // local epoch seconds
};

// The trace of a finished step not yet in the database (another program held it): its run_log
// row and, when due, its memo update, written together once the database is free.
struct PendingStepEnd {
    int64_t Sequence = 0;        // order among the writes that wait (see PendingWritesSequence)
    int64_t ScenarioId = 0;
    QString ScenarioName;
    QString StepLabel;
    QString ChemKind;
    int64_t DurationSec = 0;
    QString Developer;
    double TemperatureC = 0;
    QString Film;
    QString Dilution;
    int64_t Corrected = 0;
    int64_t FinishedAt = 0;      // local epoch seconds
    bool MemoDue = false;
    int64_t MemoLastSec = 0;
    int64_t MemoFirstSec = 0;
    int64_t MemoDate = 0;        // local epoch seconds
    double MemoTemperature = 0;
};

// One row of run_steps.
struct SavedRunStep {
    int64_t Position = 0;
    int64_t RemainingSec = 0;
    int64_t Finished = 0;
    int64_t DurationSec = 0;
};

// The snapshot of the run (or its deletion) that waits for the database.
struct PendingRunSnapshot {
    int64_t Sequence = 0;
    bool Delete = false;         // the run leaves nothing to resume: the saved run goes
    SavedRunStateRow Row;
    std::vector<SavedRunStep> Steps;
};

// ---- Current scenario and run steps
extern std::vector<RunStep> RunSteps;
extern std::vector<storage::NamedId> ActiveDevelopments;
extern int64_t CurrentDevelopmentId;         // 0 when there is no current scenario
extern int CurrentDevelopmentIndex;
extern QString CurrentDevelopmentName;
extern DevelopmentRecord CurrentDevelopment;
extern int SelectedStepIndex;

// ---- Countdown
extern int RunningStepIndex;                 // -1 when no step counts
extern int64_t LastBeepSecond;               // -999 when none
extern int EndSoundPlayed;
extern int64_t LastTickMs;                   // 0 = no sample
extern int64_t LastTickEpoch;                // sleep-counting seconds at the previous tick
extern int64_t SleepCaughtUpSec;
extern int KeepAwakeOn;
extern platform::ProcessHandle KeepAwakeProcess;   // 0 = none

// ---- Agitation and cue sounds
extern AgitationState RunningAgitation;
extern int64_t RunningAgitationMode;
extern int MelodyMuted;
extern int MelodyPlaying;
extern platform::SoundHandle ShortSound;     // 0 = not loaded
extern platform::SoundHandle LongSound;
extern platform::SoundHandle MelodySound;

// ---- Saved run
extern int RunStateSaving;
// 1 when the last SaveRunState could not write the run (a full disk...): a quit must then not
// promise that the run can be resumed.
extern int RunStateSaveFailed;
// 1 while the database does not hold the run as it stands (the last save or deletion failed):
// the next tick tries again.
extern int RunStateSavePending;
// Finished steps whose trace waits for the database, oldest first.
extern std::vector<PendingStepEnd> PendingStepEnds;
// The run's snapshot that waits for the database, if any.
extern std::optional<PendingRunSnapshot> PendingRunState;
// What waits is also kept in a file beside the database (timer/PendingWrites.h): the file's name
// for this generation of waiting writes, the last sequence number given to a write, and 1 while
// the file holds them.
extern QString PendingWritesToken;
extern int64_t PendingWritesSequence;
extern int PendingWritesInFile;
// The highest sequence number the file holds.
extern int64_t PendingWritesFileHighest;
// 1 while the saved run could not be read (another program's lock, a damaged table): it is kept,
// read again, and no save of the current run may replace it meanwhile.
extern int SavedRunUnread;
extern SavedRunStateRow SavedRunState;
extern std::vector<SavedRunStep> SavedRunSteps;
extern int SavedRunStatePresent;
// The saved run's scenario has a step that cannot be read: the run is kept, outstanding as an
// unread one is (nothing replaces it), until the step is mended. 1 while it waits; 2 once the
// administration page has closed: looked at again (offered if mended) by the next tick. The next
// start looks again as well.
extern int SavedRunAwaitsMend;
// 1 once a step of this run counted while a saved run was still to be read or offered: this run
// took its place, and a run read later from an earlier file is not written over it.
extern int SavedRunReplaced;

// 1 while the scenarios could not be read for another program's lock (at start, or when an action
// selected a scenario): the main loop reads them again each second, then selects the scenario
// wanted and, at start, ends the start-up (notice, resume question, saving).
extern int ScenariosUnread;
extern int64_t ScenariosReadAgainAtMs;   // millisecond clock of the next try
// The scenario to select once read: its id; 0 the one stored as selected; -1 none (the list only).
extern int64_t ScenarioWantedWhenRead;

// ---- Main window, status line and chooser
extern QString StatusText;
extern int64_t StatusExpiresMs;
// 1 from the start of RunApplication until its main loop runs.
extern int StartUpInProgress;
// 1 while the status line waits for the main loop: it is shown, and its 3 s start at the main
// loop's first tick.
extern int StatusAwaitsMainLoop;
extern double UiScale;
extern double BaseScale;
extern int BaseScaleMeasured;
extern int ChooserOpen;
extern int ChooserCursor;
extern QString StockNoticeKey;
extern QString StockNoticeText;

// ---- Main window: the window, its fonts (empty = not loaded) and its text caches;
//      written by timer/MainWindow.cpp only
extern std::unique_ptr<QWidget> MainWindow;  // created by OpenMainWindow, destroyed before the application
extern std::optional<QFont> HeadingFont;     // unscaled, for the other windows
extern std::optional<QFont> TextFont;
extern std::optional<QFont> CountdownFont;   // scaled to the window
extern std::optional<QFont> ScaledHeadingFont;
extern std::optional<QFont> ScaledTextFont;
extern std::optional<QFont> ChooserRowFont;
// Pictures of texts too large for the glyph cache (the countdown), newest last: such text is
// otherwise rasterised from its outlines at every redraw.
struct TextPicture {
    QString Key;
    QImage Picture;
};
extern std::vector<TextPicture> LargeTextPictures;
// Texts of the main window laid out once (by font and text) with their width, so that a redraw
// does not shape them again.
struct LaidOutText {
    QStaticText Layout;
    int Width = 0;
    int Height = 0;   // of the font's lines
    int Ascent = 0;
};
extern QHash<QString, LaidOutText> LaidOutTexts;

// ---- Administration page
extern int AdminRowsPerPage;

// Puts every item above back to its value at program entry (and the storage items the timer
// relies on: lock state, legacy-schema flag, wanted interface scale; not DatabasePath).
void ResetProcessState();

} // namespace timer
