#include "platform/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

namespace {

// Busy cursors this module has put on the application's override stack and not yet taken off.
int g_set = 0;
int64_t g_shown = 0;

bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

BusyCursorScope::BusyCursorScope()
{
    if (!HaveGuiApplication())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_set;
    ++g_shown;
    set_ = true;
}

BusyCursorScope::~BusyCursorScope()
{
    // Scopes and pauses end in the reverse order of their start: a pause inside this scope has
    // given back what it took before this point.
    if (!set_ || g_set <= 0 || !HaveGuiApplication())
        return;
    QGuiApplication::restoreOverrideCursor();
    --g_set;
}

BusyCursorPause::BusyCursorPause()
{
    if (!HaveGuiApplication())
        return;
    while (g_set > 0) {
        QGuiApplication::restoreOverrideCursor();
        --g_set;
        ++removed_;
    }
}

BusyCursorPause::~BusyCursorPause()
{
    if (!HaveGuiApplication())
        return;
    for (; removed_ > 0; --removed_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++g_set;
    }
}

int64_t BusyCursorsShown()
{
    return g_shown;
}

} // namespace platform
