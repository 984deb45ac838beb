#pragma once
// A key acts once per press. The platform's auto-repeat flag cannot be trusted for that (X11 with
// detectable auto-repeat delivers the repeats of a held key as plain presses), so the keys that
// are down are tracked here: a press of a key already down is a repeat, and a key comes up with
// its release wherever that release goes (the box the press opened, another window).
class QKeyEvent;

namespace platform {

// True for a new press of its key, which is then down until released; false for a repeat (a
// press of a key already down, or one the platform marks as repeated).
bool IsNewKeyPress(const QKeyEvent& event);
// Every key is taken as up (the keyboard went to another program, or a test starts afresh).
void ForgetKeysDown();

} // namespace platform
