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
int ReloadActiveDevelopments();
int FindDevelopmentIndex(int64_t developmentId);

int SelectDevelopmentAt(int64_t index);
int SelectInitialDevelopment();
int SelectDevelopmentById(int64_t developmentId);
void ReloadCurrentDevelopment();
// True when the current scenario differs from what its run was built from: its row (the memo
// columns aside, which the run itself writes) or its steps changed, it is gone, or the build
// could not read it. A read that fails now (another program's lock) tells nothing: false.
bool CurrentScenarioChangedSinceBuild();
// After a window that may have changed the database: selects the current scenario again (a fresh
// run) when it changed; otherwise the run stays as it is, and only the list of scenarios and the
// scenario's record shown by the main window are read again.
void ReloadCurrentDevelopmentIfChanged();

// The TotalSec of a scenario one of whose steps (its own or its suite's) cannot be read.
constexpr int64_t kTotalOfUnreadableSteps = -1;

void ClearDevelopmentRecord(DevelopmentRecord& record);
// The SELECT of one scenario with its development time, developer and film; no WHERE clause,
// ends with a space.
QString DevelopmentSelectSql();
// Fills the record from the current row of a query that starts with DevelopmentSelectSql().
void ReadDevelopmentRow(DevelopmentRecord& record);
int LoadDevelopment(int64_t developmentId, DevelopmentRecord& record);
// The run of the scenario's steps; no step at all when one of them cannot be read.
int BuildRunSteps(int64_t developmentId);
// The steps of the current scenario that could not be read (one line each, ended by a line
// feed), or "": the scenario then has no run, and the main window says so.
QString CurrentUnreadableStepsText();

} // namespace timer
