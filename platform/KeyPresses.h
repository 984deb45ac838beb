#pragma once
// A key acts once per press, however the platform reports a key held down. X11 sends each
// repeat of a held key as a release and a press bearing the same timestamp, and Qt flags the pair
// as a repeat only when the press has already reached it; with XKB's detectable auto-repeat the
// server sends the repeats as plain presses and no release until the key comes up. So the keys
// that are down are tracked here, from the platform's own events: a press of a key already down,
// or a press bearing its release's timestamp, is a repeat. Never the time between presses: a
// deliberate second press, however soon, acts.
//
// On X11 the server's events are read as they come, before Qt routes them: a release that Qt
// drops (its window is blocked by a box, or gone) is still seen, and so is a press that a
// shortcut takes. A key down when a window or box closes therefore stays down, and its repeats do
// nothing in the window beneath, until its real release.
class QKeyEvent;

namespace platform {

// Starts tracking keys for the application (the program calls it once its application object
// exists; IsNewKeyPress does it when needed). On X11 it also asks the server for detectable
// auto-repeat.
void WatchKeys();
// True for a new press of its key, which is then down until released; false for a repeat. The
// same event asked about again gets the same answer.
bool IsNewKeyPress(const QKeyEvent& event);
// Every key is taken as up (a test starts afresh).
void ForgetKeysDown();

} // namespace platform
