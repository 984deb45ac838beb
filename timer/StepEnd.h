#pragma once
// The trace a finished step leaves: a run_log row and, for the step that matters, the memo.
#include <cstdint>
#include <functional>
#include <QString>

#include "storage/Db.h"

namespace timer {

// Keeps the trace of the step that just ended and writes it, or keeps it waiting in the file
// beside the database while another program holds the database (timer/PendingWrites.h).
void RecordStepEnd(int64_t index);
// Told, with the scenario's id, once a finished step has written that scenario's memo counters,
// so that a memo on screen meanwhile can show them. Empty while no memo is shown.
extern std::function<void(int64_t)> MemoCountersWritten;
// How many finished steps of the scenario have counted a film in its memo since the program
// started, written or still waiting: a question about the memo's counters tells from it that a
// film was counted while it was open.
int64_t FilmsCountedSinceStart(int64_t scenarioId);
// "developer", "prewash", "blix", "bleach", "fixer", "stop", "wash", "wetting" or "other".
QString ChemKindOf(const QString& label, int64_t kind);
// True for one of the kinds ChemKindOf gives (a value read back from outside the program).
bool IsChemKind(const QString& kind);
// Arguments in this order; each value goes to its own column. 1 when written.
int InsertRunLog(int64_t scenarioId, const QString& scenarioName, const QString& stepLabel,
                  const QString& chemKind, int64_t durationSec, const QString& developer,
                  double temperatureC, const QString& film, const QString& dilution,
                  int64_t corrected, int64_t finishedAt);
// 1 when the statement ran.
int UpdateDevelopmentMemo(int64_t scenarioId, int64_t lastSec, int64_t firstSec, int64_t date,
                           double temperatureC);

} // namespace timer
