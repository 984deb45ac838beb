#pragma once
// The current scenario and the steps of its run.
#include <cstdint>
#include <vector>
#include <QString>

#include "timer/State.h"

namespace timer {

int64_t Clamp(int64_t value, int64_t low, int64_t high);
int RunStepCount();
// The step at Clamp(index, 0, count - 1); nullptr when the list is empty.
RunStep* SelectRunStep(int64_t index);

int LoadActiveDevelopments(std::vector<storage::NamedId>& list);
// The number of active scenarios; -1 when another program's lock kept the list from being read:
// the list shown then stays as it was.
int ReloadActiveDevelopments();
int FindDevelopmentIndex(int64_t developmentId);

// The selections: 1 when the scenario was selected (a fresh run), 0 when there is no active
// scenario, -1 when another program's lock kept the scenarios from being read: nothing shown
// changed, and that is never "no scenario".
int SelectDevelopmentAt(int64_t index);
int SelectInitialDevelopment();
int SelectDevelopmentById(int64_t developmentId);
// After a read that a lock kept out: the status line says the database is busy, and the main loop
// reads the scenarios again each second (ReadScenariosAgainWhileUnread), then selects the wanted
// scenario (0: the one stored as selected; -1: none, only the list is read again, the run shown
// staying; before the start-up has ended, it then ends on the run shown, or on the stored scenario
// when none is shown).
void ReadScenariosAgainLater(int64_t wantedId);
// A scenario chosen earlier and put off by a lock is no longer selected once read: a newer
// selection was made, or a step of the run shown began counting (its run must never be replaced
// without a question). The list alone is still read again, and the start-up, if it has not ended,
// ends on the run shown.
void ForgetQueuedScenarioChoice();
// SelectDevelopmentById for a user action: what a lock keeps out is selected once it can be read.
int SelectDevelopmentOrReadAgain(int64_t developmentId);
// Selects the scenario stored as selected; with no active scenario, the main window is left
// without one (the run and a saved run not waiting to be offered go). Under a lock nothing
// shown changes and the scenarios are read again later.
void ReloadCurrentDevelopment();
// True when the current scenario differs from what its run was built from: its row (the memo
// columns aside, which the run itself writes) or its steps changed, it is gone, or the build
// could not read it. A read that fails now (another program's lock) tells nothing: false.
bool CurrentScenarioChangedSinceBuild();
// After a window that may have changed the database: selects the current scenario again (a fresh
// run) when it changed; otherwise the run stays as it is, and only the list of scenarios and the
// scenario's record shown by the main window are read again.
void ReloadCurrentDevelopmentIfChanged();

// The TotalSec of a scenario one of whose steps (its own or its suite's) cannot be read; also
// what a list's duration cell holds for it. No sum of stored durations is this low (one of
// non-positive durations may be -1).
constexpr int64_t kTotalOfUnreadableSteps = INT64_MIN;

void ClearDevelopmentRecord(DevelopmentRecord& record);
// The SELECT of one scenario with its development time, developer and film; no WHERE clause,
// ends with a space.
QString DevelopmentSelectSql();
// The TotalSec column of that SELECT (over "developments d"), for a list that reads fewer
// columns: the same total and the same mark of an unreadable step.
QString DevelopmentTotalSql();
// Fills the record from the current row of a query that starts with DevelopmentSelectSql().
void ReadDevelopmentRow(DevelopmentRecord& record);
int LoadDevelopment(int64_t developmentId, DevelopmentRecord& record);
// The run of the scenario's steps as read now; no step at all when one of them cannot be read.
// The selections build the run from the steps they read themselves, in one read.
int BuildRunSteps(int64_t developmentId);
// The steps of the current scenario that could not be read (one line each, ended by a line
// feed), or "": the scenario then has no run, and the main window says so.
QString CurrentUnreadableStepsText();
// What the main window and the resume question say of a scenario with such a step.
inline const QString kUnreadableStepSentence = QStringLiteral("Ce scénario a une étape illisible : corrigez-la (A : admin)");

} // namespace timer
