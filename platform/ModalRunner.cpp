#include "platform/ModalRunner.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace platform {

int RunModalWindow(QDialog& window, QWidget* opener, TickMode mode)
{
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
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window);
    escape.setContext(Qt::WindowShortcut);
    QObject::connect(&escape, &QShortcut::activated, &window, [&window] { window.close(); });

    // Watched from before the window runs, so an opener deleted meanwhile is not touched.
    const QPointer<QWidget> guard(top);
    int result = 0;
    {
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
