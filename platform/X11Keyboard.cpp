/*
 * Passes the key tracker's two keyboard queries to Xlib on an opaque display pointer; without
 * VELORANE_X11_KEYBOARD both compile to stubs that always return false.
 */
#include "platform/X11Keyboard.h"

#ifdef VELORANE_X11_KEYBOARD
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace platform::x11 {

#ifdef VELORANE_X11_KEYBOARD

bool EnableDetectableAutoRepeat(void* display)
{
    if (display == nullptr)
        return false;
    Bool supported = False;
    // True only when the request went through and the server reports the feature supported.
    return XkbSetDetectableAutoRepeat(static_cast<Display*>(display), True, &supported) && supported;
}

bool ReadKeysDown(void* display, unsigned char (&keys)[32])
{
    if (display == nullptr)
        return false;
    char down[32] = {};
    XQueryKeymap(static_cast<Display*>(display), down);
    for (int i = 0; i < 32; ++i)
        keys[i] = static_cast<unsigned char>(down[i]);
    return true;
}

#else

bool EnableDetectableAutoRepeat(void*) { return false; }
bool ReadKeysDown(void*, unsigned char (&)[32]) { return false; }

#endif

} // namespace platform::x11
