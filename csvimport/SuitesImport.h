#pragma once
// Import of a suites CSV text: one line per step, each naming its suite.
#include <QString>

#include "csvimport/ImportReport.h"
#include "storage/Agitation.h"

namespace csvimport {

// Creates the suites the text names and replaces those whose steps differ, except, with
// protectUserEdits 1, suites changed in the application. Adds to SuitesAdded, SuitesUpdated,
// SuitesUnchanged, SuitesKept and FilesFailed and writes report lines. Always returns 0.
// Must not be called inside a transaction: the file is written in one, with a savepoint per
// suite so that a suite that cannot be written is refused alone. When the database refuses the
// file itself (see NoteDatabaseRefusal) nothing of it is kept and FilesFailed grows.
int ImportSuitesCsv(const QString& text, int protectUserEdits, ImportCounters& counters);

// Fills the plan from the raw agitation fields: continuous, scheduled with its four times in
// whole seconds, or none. False when a scheduled time lies outside the 32-bit range the
// database holds (the plan is then none).
bool ParseAgitationColumns(const QString& word, const QString& start, const QString& every,
                           const QString& during, const QString& middle, storage::AgitationPlan& plan);

} // namespace csvimport
