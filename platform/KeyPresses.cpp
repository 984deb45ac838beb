#include "platform/KeyPresses.h"

#include <map>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace platform {

namespace {

// The key's identity: its key code, or the physical key when the code tells nothing.
int KeyIdentity(const QKeyEvent& event)
{
    const int key = event.key();
    if (key != 0 && key != Qt::Key_unknown)
        return key;
    return -static_cast<int>(event.nativeScanCode()) - 1;
}

// A held key's presses are its repeats while each comes within this many milliseconds of the
// one before (the platform's first repeat comes after about 500-660 ms, the next ones 30-40 ms
// apart); a later press is a new one, even when the release between went missing.
constexpr unsigned long kHeldRepeatGapMs = 1000;
// No platform repeats a key this soon after its press: a press of a held key that comes sooner
// is a second press whose release between was dropped (a quick tap opened the box, and its
// release went to the window the box now blocks).
constexpr unsigned long kShortestRepeatDelayMs = 400;

struct HeldKey {
    unsigned long LastMs = 0;   // its last press or repeat
    bool Repeating = false;     // a repeat of it was seen since the box opened
};

// Globals of the key tracker: the keys down, and the keys that were down when a box or window
// opened, each with the time of its last press or repeat (the events' own clock); and the
// watcher of releases installed on the application the first time a press is looked at.
std::map<int, unsigned long> g_keysDown;
std::map<int, HeldKey> g_keysHeld;

// Sees every release, whichever window or box it goes to, and the application losing the
// keyboard to another program (which then gets the releases).
class ReleaseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // A release the platform marks as repeated is followed by the repeat's press: the key
            // is still held.
            if (!key->isAutoRepeat()) {
                g_keysDown.erase(KeyIdentity(*key));
                g_keysHeld.erase(KeyIdentity(*key));
            }
        } else if (event->type() == QEvent::ApplicationStateChange) {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                ForgetKeysDown();
        }
        return false;
    }
};

QPointer<ReleaseWatch> g_watch;

void WatchReleases()
{
    if (g_watch || QCoreApplication::instance() == nullptr)
        return;
    g_watch = new ReleaseWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_watch);
}

} // namespace

bool IsNewKeyPress(const QKeyEvent& event)
{
    WatchReleases();
    const int id = KeyIdentity(event);
    const unsigned long time = event.timestamp();
    const auto held = g_keysHeld.find(id);
    if (held != g_keysHeld.end()) {
        HeldKey& key = held->second;
        const bool inOrder = time >= key.LastMs;
        const unsigned long gap = time - key.LastMs;
        if (inOrder && gap <= kHeldRepeatGapMs && (key.Repeating || gap >= kShortestRepeatDelayMs)) {
            key.LastMs = time;
            key.Repeating = true;
            return false;
        }
        g_keysHeld.erase(held);
        g_keysDown.erase(id);
    }
    if (event.isAutoRepeat()) {
        const auto down = g_keysDown.find(id);
        if (down != g_keysDown.end())
            down->second = time;
        return false;
    }
    const auto [down, isNew] = g_keysDown.try_emplace(id, time);
    down->second = time;
    return isNew;
}

void HoldKeysDown()
{
    for (const auto& [id, time] : g_keysDown)
        g_keysHeld[id] = HeldKey{time, false};
    g_keysDown.clear();
}

void EndKeysHeld()
{
    for (auto it = g_keysHeld.begin(); it != g_keysHeld.end();) {
        if (it->second.Repeating)
            ++it;
        else
            it = g_keysHeld.erase(it);
    }
}

void ForgetKeysDown()
{
    g_keysDown.clear();
    g_keysHeld.clear();
}

} // namespace platform
