#pragma once
// A snapshot of the current run in the database, and its resumption at the next start.
#include <cstdint>
#include <vector>
#include <QString>

#include "timer/State.h"

namespace timer {

// Waits for another program's lock at most a tick's budget; a failure leaves the save pending.
void SaveRunState();
// Saves again when the last save could not be made.
void RetryPendingRunStateSave();
int WriteRunState(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps);
int ReadSavedRunState(SavedRunStateRow& row, std::vector<SavedRunStep>& steps);
int LoadSavedRunState();
// 1 when both tables were emptied.
int DeleteSavedRunState();
void DiscardSavedRunState();
void OfferResume();
QString ResumePromptText();
QString ApplySavedRunState();
QString FormatAge(int64_t seconds);
void SaveRunStateAtExit();

} // namespace timer
