#pragma once

#include <cstdint>

#include <QAbstractEventDispatcher>
#include <QByteArray>

#include <xcb/xproto.h>

namespace testsupport {

// An X server's key event, as the X11 platform hands it to the application before making a key
// event of it.
inline void SendServerKey(uint8_t type, uint8_t code, uint32_t time)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = code;
    event.time = time;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event, &result);
}

} // namespace testsupport
