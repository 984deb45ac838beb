#pragma once
// The program's entry, its start-up, the main loop's handlers and the shutdown.

namespace timer {

// The process entry: application environment, sounds, RunApplication. Always 0.
int ProgramEntry(int argc, char** argv);
// Start-up, the main loop and the shutdown sequence. Needs the application to exist.
void RunApplication();
// The first-run notice, unless it was acknowledged before.
void ShowDisclaimerOnce();
// 1 when the program may quit, 0 when it must go on (asks while a step counts).
int ConfirmQuit();
// Deletes this program's lock file.
void ReleaseLockFile();

// While the scenarios could not be read at start for another program's lock (ScenariosUnread),
// reads them again, once a second at most; once read, ends the start-up as it would have: the
// first-run notice, the resume question of a saved run read then, and the saving of the run.
void ReadScenariosAgainWhileUnread();

// What the main loop does with the main window's events.
void HandleTimerEvent();
void HandleShortcut(int id);
void HandleCloseRequest();
void HandleResize();
// Ends the main loop after the event being handled.
void RequestQuit();

} // namespace timer
