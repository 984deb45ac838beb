#include "platform/KeyPresses.h"

#include <set>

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

// Globals of the key tracker: the keys down, and the watcher of releases installed on the
// application the first time a press is looked at.
std::set<int> g_keysDown;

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
            if (!key->isAutoRepeat())
                g_keysDown.erase(KeyIdentity(*key));
        } else if (event->type() == QEvent::ApplicationStateChange) {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                g_keysDown.clear();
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
    if (event.isAutoRepeat())
        return false;
    return g_keysDown.insert(KeyIdentity(event)).second;
}

void ForgetKeysDown()
{
    g_keysDown.clear();
}

} // namespace platform
