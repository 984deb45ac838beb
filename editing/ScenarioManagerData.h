#pragma once
// The scenario manager's data side: the list of every scenario, the description shared with the
// memo, copies and deletions. No window here, so it is tested without a display.
#include <cstdint>
#include <vector>
#include <QString>

#include "timer/State.h"
#include "tools/CompactList.h"

namespace editing {

// Set to 0 when the manager opens, to 1 when it (or a memo opened from it) changed a scenario;
// read after the manager has closed.
extern int ScenarioListChanged;

// Every scenario, active ones first, each group by sort order then name. The list is emptied
// first and stays empty when the query fails. Returns the count.
int LoadAllScenarios(std::vector<timer::DevelopmentRecord>& list);

// "Scénario", "État", "Nature", "Durée", "Films".
std::vector<tools::ListColumn> ScenarioListColumns();
// The rows of the manager's list, in the order and with the filter of LoadAllScenarios, read in
// one query. Emptied first; empty when the query fails. False when the read failed (another
// program's lock, a damaged file): an empty list then is no answer.
bool LoadScenarioListRows(tools::CompactRows& rows);

// Several lines, each ended by a line feed: the film and developer (or the process and its
// temperature), the origin and last times, the last development.
QString DescribeScenario(const timer::DevelopmentRecord& record);
// timer::kUnreadableStepSentence (the main window's) and one line per step that cannot be read,
// when the record's total says that one of its steps (or of its suite's) cannot be read; else "".
QString UnreadableStepsNotice(const timer::DevelopmentRecord& record);
// "dd/mm/yyyy à hh:mm" of a local-epoch value; "-" for 0 or less and for a value the calendar
// cannot show.
QString FormatMemoDate(int64_t seconds);
// The suite's name, "" when there is none.
QString SuiteNameOf(int64_t suiteId);

// 1 when another scenario (id leaveOutId left out) has the name, whatever the case of its
// letters; else 0, also when the query fails.
int CountScenariosNamed(const QString& name, int64_t leaveOutId);
// A copy of the scenario under a new name: active, last in the sort order, the same suite by
// reference, its own steps, a fresh memo keeping only the origin time. New id, or 0 with
// nothing written.
int64_t CopyScenario(int64_t sourceId, const QString& name);
// Removes the scenario's steps and its row together, in one transaction. True when both went
// through; nothing changed otherwise. The caller makes the automatic copy first.
bool DeleteScenarioWithItsSteps(int64_t id);

} // namespace editing
