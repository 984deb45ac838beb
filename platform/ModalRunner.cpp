#include "platform/ModalRunner.h"

#include "platform/KeyPresses.h"

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include "platform/BusyCursor.h"

namespace platform {

namespace {

// Notes, for each Escape pressed, whether a popup (a combo box's list, a menu, a completer) was
// open when it came: Qt closes the popup while it looks for a shortcut, and then finds the
// window's own Escape shortcut. An Escape for a popup leaves the window alone; so does one still
// held from a box that closed over the window (its repeats), whether it comes to the window's
// shortcut or, where no shortcut takes it, as a key press.
class PopupEscapeWatch : public QObject {
public:
    explicit PopupEscapeWatch(const QWidget& window) : window_(window) {}

    bool EscapeWasForPopup = false;

    // The press that set off the window's Escape shortcut is a new one.
    bool ShortcutPressIsNew() const { return override_ == nullptr || IsNewKeyPress(*override_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyRelease && type != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape)
            return false;
        if (type == QEvent::KeyRelease) {
            EscapeWasForPopup = false;
            override_.reset();
            pressSeen_ = nullptr;
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        const bool ownWindow = widget != nullptr && widget->window() == &window_;
        if (type == QEvent::ShortcutOverride) {
            // The override is offered to the popup's focus widget, then to its parents once the
            // popup is already closed: only the first sighting counts, until the key is released.
            if (QApplication::activePopupWidget() != nullptr)
                EscapeWasForPopup = true;
            if (ownWindow)
                override_.reset(key->clone());
            return false;
        }
        if (!ownWindow)
            return false;
        // A press goes from the focus widget up to the window: asked about once.
        if (key != pressSeen_ || key->timestamp() != pressSeenAt_) {
            pressSeen_ = key;
            pressSeenAt_ = key->timestamp();
            pressIsNew_ = IsNewKeyPress(*key);
        }
        return !pressIsNew_;
    }

private:
    const QWidget& window_;
    std::unique_ptr<QKeyEvent> override_;   // the last Escape offered to the window's shortcut
    const QKeyEvent* pressSeen_ = nullptr;
    quint64 pressSeenAt_ = 0;
    bool pressIsNew_ = true;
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
    PopupEscapeWatch popupWatch(window);
    qApp->installEventFilter(&popupWatch);
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window);
    escape.setContext(Qt::WindowShortcut);
    QObject::connect(&escape, &QShortcut::activated, &window, [&window, &popupWatch] {
        if (!popupWatch.ShortcutPressIsNew())
            return;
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
        // The keys down stay down: the one that opened the window does not act in it, and one
        // that closes it does not act in the window beneath, until they are released.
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
