#include "platform/ModalRunner.h"

#include "platform/KeyPresses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include "platform/BusyCursor.h"

namespace platform {

namespace {

// Notes, for each Escape pressed, whether a popup (a combo box's list, a menu, a completer) was
// open when it came. Qt closes the popup while it looks for a shortcut, and then finds the
// window's own Escape shortcut: that Escape belongs to the popup only.
class PopupEscapeWatch : public QObject {
public:
    bool EscapeWasForPopup = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The override is offered to the popup's focus widget, then to its parents once the
        // popup is already closed: only the first sighting counts, until the key is released.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Escape)
                return false;
            if (event->type() == QEvent::KeyRelease)
                EscapeWasForPopup = false;
            else if (QApplication::activePopupWidget() != nullptr)
                EscapeWasForPopup = true;
        }
        return false;
    }
};

} // namespace

int RunModalWindow(QDialog& window, QWidget* opener, TickMode mode)
{
    // The window waits for the user; its own long actions show their busy cursor.
    const BusyCursorPause waitingForTheUser;
    QWidget* const top = opener != nullptr ? opener->window() : nullptr;
    if (opener != nullptr && window.parentWidget() != opener)
        window.setParent(opener, window.windowFlags() | Qt::Dialog);
    window.setWindowModality(Qt::ApplicationModal);

    if (top != nullptr) {
        window.ensurePolished();
        const QSize size = window.size().isValid() && !window.size().isEmpty() ? window.size() : window.sizeHint();
        const QRect frame = top->frameGeometry();
        window.move(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2);
    }

    // Escape goes through the same path as the close button, so a window that asks before
    // closing asks on Escape too.
    // An Escape that closed an open list leaves the window alone.
    PopupEscapeWatch popupWatch;
    qApp->installEventFilter(&popupWatch);
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window);
    escape.setContext(Qt::WindowShortcut);
    QObject::connect(&escape, &QShortcut::activated, &window, [&window, &popupWatch] {
        if (popupWatch.EscapeWasForPopup || QApplication::activePopupWidget() != nullptr) {
            popupWatch.EscapeWasForPopup = false;
            return;
        }
        window.close();
    });

    // Watched from before the window runs, so an opener deleted meanwhile is not touched.
    const QPointer<QWidget> guard(top);
    int result = 0;
    {
        // The release of the key that opened the window is dropped (its opener is blocked): no
        // key stays down for ever.
        ForgetKeysDown();
        TickGateScope gate(mode);
        result = window.exec();
    }
    if (guard) {
        guard->raise();
        guard->activateWindow();
    }
    return result;
}

} // namespace platform
