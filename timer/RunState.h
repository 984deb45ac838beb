#pragma once
// A snapshot of the current run in the database, and its resumption at the next start.
#include <cstdint>
#include <vector>
#include <QString>

#include "timer/State.h"

namespace timer {

// Never waits for another program's lock: what it keeps out waits in the file beside the database
// (timer/PendingWrites.h) and is written at a later tick. While a saved run waits to be read or
// offered, the save of a run where nothing counts waits (and the run is not taken for kept);
// once a step counts, its run takes that saved run's place.
void SaveRunState();
// Saves again when the last save could not even be taken.
void RetryPendingRunStateSave();
// The snapshot's rows inside the caller's transaction; 1 when every row was written.
int InsertRunStateRows(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps);
int WriteRunState(const SavedRunStateRow& row, const std::vector<SavedRunStep>& steps);
// 1 when a run_state row was read, 0 when there is none, -1 when it could not be read.
int ReadSavedRunState(SavedRunStateRow& row, std::vector<SavedRunStep>& steps);
// Writes first what an earlier run left waiting, then reads the saved run. 1 when a resumable run
// was read; 0 otherwise, with SavedRunUnread set when it could not be read.
int LoadSavedRunState();
// True while a saved run waits to be read or offered.
bool SavedRunOutstanding();
// What waits for the database (a saved run not yet read, finished steps kept beside it), for the
// status line; empty when nothing does.
QString WhatWaitsForTheDatabaseText();
// Says it in the status line whenever the line is free, until nothing waits.
void SayWhatWaitsForTheDatabase();
// The resume question once the saved run (and the scenarios) can be read; the reads wait for
// another program's lock at most readWaitMs. 1 when settled (asked, or nothing to ask), 0 while it
// still waits: called again later (each tick of the main loop).
int OfferSavedRunWhenReadable(int readWaitMs);
// 1 when both tables were emptied.
int DeleteSavedRunState();
void DiscardSavedRunState();
void OfferResume();
QString ResumePromptText();
QString ApplySavedRunState();
QString FormatAge(int64_t seconds);
// Keeps a run in progress for the next start; waits once for what another program's lock kept
// out, and leaves in the file what it still keeps out.
void SaveRunStateAtExit();

} // namespace timer
