#pragma once
// The X server's own view of the keyboard, for the key tracker. Kept apart from every Qt header:
// the X headers define names (KeyPress, FocusIn, None, Bool) that Qt uses for its own.

namespace platform::x11 {

// Asks the server to send no release while a key is held, only its repeated presses (XKB's
// detectable auto-repeat), on the connection given (an Xlib Display). True when it does.
bool EnableDetectableAutoRepeat(void* display);
// The keys physically down now, one bit per key code (32 bytes). False when it cannot tell.
bool ReadKeysDown(void* display, unsigned char (&keys)[32]);

} // namespace platform::x11
