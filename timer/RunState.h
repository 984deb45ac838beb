#pragma once
// A snapshot of the current run in the database, and its resumption at the next start.
#include <cstdint>
#include <vector>
#include <QString>

#include "timer/State.h"

namespace timer {

void SaveRunState();
int WriteRunState(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps);
int ReadSavedRunState(SavedRunStateRow& row, std::vector<SavedRunStep>& steps);
int LoadSavedRunState();
void DeleteSavedRunState();
void DiscardSavedRunState();
void OfferResume();
QString ResumePromptText();
QString ApplySavedRunState();
QString FormatAge(int64_t seconds);
void SaveRunStateAtExit();

} // namespace timer
