#include "platform/KeyPresses.h"

#include <cstdint>
#include <deque>
#include <map>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#ifdef VELORANE_X11_KEYBOARD
#include <xcb/xproto.h>
#endif

#include "platform/X11Keyboard.h"

namespace platform {

namespace {

// The presses and releases of keys, in the order they came, and which press was a new one. A
// timestamp of 0 is unknown (an event made in code) and is compared with nothing.
class KeyTracker {
public:
    // True for a new press. A press of a key already down is a repeat; so is a press bearing the
    // timestamp of the key's last release (X11's repeat: a release and a press sent together),
    // and one the platform flags. The same press seen again gets the same answer.
    bool Press(int id, uint64_t time, bool flaggedRepeat)
    {
        // The platform says the key is held: a repeat, whose press went to another window if the
        // key is not down here.
        if (flaggedRepeat)
            return false;
        KeyState& key = keys_[id];
        if (time != 0 && key.Down && key.PressedAt == time)
            return key.PressWasNew;
        const bool repeat = key.Down || (time != 0 && key.Released && key.ReleasedAt == time);
        key.Down = true;
        key.PressedAt = time;
        key.PressWasNew = !repeat;
        key.Released = false;
        return !repeat;
    }
    void Release(int id, uint64_t time)
    {
        KeyState& key = keys_[id];
        key.Down = false;
        key.Released = true;
        key.ReleasedAt = time;
    }
    // The keys the keyboard says are up are up, though their release never came here.
    template <typename IsUp>
    void ReleaseWhere(IsUp isUp)
    {
        for (auto& [id, key] : keys_) {
            if (key.Down && isUp(id)) {
                key.Down = false;
                key.Released = false;
            }
        }
    }
    void Clear() { keys_.clear(); }

private:
    struct KeyState {
        bool Down = false;
        uint64_t PressedAt = 0;     // the press or repeat that last found it
        bool PressWasNew = false;
        bool Released = false;      // up since a release at ReleasedAt
        uint64_t ReleasedAt = 0;
    };
    std::map<int, KeyState> keys_;
};

// Globals of the key tracker. The X server's events, by key code, with the answer for each press
// (kept for the key events Qt makes of them, which come later); Qt's key events, by key, where no
// server event is seen (other platforms, events made in code); and the watcher of both, installed
// on the application once.
KeyTracker g_serverKeys;
struct ServerPress {
    uint32_t Code = 0;
    uint32_t Time = 0;
    bool IsNew = false;
};
std::deque<ServerPress> g_serverPresses;
// More than the server sends before Qt has turned its presses into key events.
constexpr size_t kServerPressesKept = 256;
KeyTracker g_qtKeys;

// The key's identity among Qt's events: its key code, or the physical key when the code tells
// nothing.
int KeyIdentity(const QKeyEvent& event)
{
    const int key = event.key();
    if (key != 0 && key != Qt::Key_unknown)
        return key;
    return -static_cast<int>(event.nativeScanCode()) - 1;
}

void* X11Display()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? static_cast<void*>(x11->display()) : nullptr;
}

void ServerPressCame(uint32_t code, uint32_t time)
{
    const bool isNew = g_serverKeys.Press(static_cast<int>(code), time, false);
    g_serverPresses.push_back({code, time, isNew});
    while (g_serverPresses.size() > kServerPressesKept)
        g_serverPresses.pop_front();
}

// The keyboard came back to one of the program's windows: what was released while it was away
// was sent elsewhere. A key still held stays down.
void SyncWithKeyboard()
{
    unsigned char down[32] = {};
    if (!x11::ReadKeysDown(X11Display(), down))
        return;
    g_serverKeys.ReleaseWhere([&down](int code) {
        return code < 0 || code >= 256 || (down[code / 8] & (1u << (code % 8))) == 0;
    });
}

// Sees the X server's key and focus events before Qt routes them, and every release of Qt's key
// events, whichever window or box it goes to.
class KeyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
#ifdef VELORANE_X11_KEYBOARD
        if (message == nullptr || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto* key = static_cast<const xcb_key_press_event_t*>(message);
            ServerPressCame(key->detail, key->time);
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto* key = static_cast<const xcb_key_release_event_t*>(message);
            g_serverKeys.Release(key->detail, key->time);
            break;
        }
        case XCB_FOCUS_IN:
            SyncWithKeyboard();
            break;
        default:
            break;
        }
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
#endif
        return false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // A release the platform flags as a repeat is followed by the repeat's press: the key
            // is still held.
            if (!key->isAutoRepeat())
                g_qtKeys.Release(KeyIdentity(*key), key->timestamp());
        } else if (event->type() == QEvent::ApplicationStateChange) {
            // The keyboard went to another program, which gets the releases.
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                g_qtKeys.Clear();
        }
        return false;
    }
};

QPointer<KeyWatch> g_watch;

} // namespace

void WatchKeys()
{
    QCoreApplication* const app = QCoreApplication::instance();
    if (g_watch || app == nullptr)
        return;
    g_watch = new KeyWatch(app);
    app->installEventFilter(g_watch);
    app->installNativeEventFilter(g_watch);
    x11::EnableDetectableAutoRepeat(X11Display());
}

bool IsNewKeyPress(const QKeyEvent& event)
{
    WatchKeys();
    const bool newForQt = g_qtKeys.Press(KeyIdentity(event), event.timestamp(), event.isAutoRepeat());
    // The server's own event, when it came through here: it also counts the presses and releases
    // that Qt never delivered.
    const auto code = static_cast<uint32_t>(event.nativeScanCode());
    const auto time = static_cast<uint32_t>(event.timestamp());
    if (code != 0) {
        for (auto it = g_serverPresses.rbegin(); it != g_serverPresses.rend(); ++it) {
            if (it->Code == code && it->Time == time)
                return it->IsNew;
        }
    }
    return newForQt;
}

void ForgetKeysDown()
{
    g_qtKeys.Clear();
    g_serverKeys.Clear();
    g_serverPresses.clear();
}

} // namespace platform
