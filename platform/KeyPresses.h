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
// A box or window opens: the keys down now stay held for it. Their release may never be seen
// (it goes to the window the box blocks, where Qt may drop it), so such a key is up again at its
// release, at a press sooner after the opening press than any platform repeats a key (a second
// quick tap), or at a press more than a second after its last press or repeat; until then its
// presses are repeats, and never answer the box.
void HoldKeysDown();
// The box or window closes: a held key that never repeated was a tap whose release was dropped,
// and is up; a key seen repeating is still held (its repeats must not act in the window below).
void EndKeysHeld();
// Every key is taken as up (the keyboard went to another program, or a test starts afresh).
void ForgetKeysDown();

} // namespace platform
