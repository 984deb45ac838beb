/*
 * Makes every close of a dialog pass through one question. SetCloseRequestHandler installs a
 * filter parented to the dialog, so it is deleted with it. Escape without modifiers becomes
 * close(), and each Close event first calls mayClose; asking_ swallows further close requests
 * while that call runs.
 */
#include "platform/CloseRequest.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>

namespace platform {

namespace {

// Owned by the window it watches.
class CloseRequestFilter : public QObject {
public:
    CloseRequestFilter(QDialog& window, std::function<bool()> mayClose)
        : QObject(&window), window_(window), mayClose_(std::move(mayClose))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            // Escape with a modifier is not caught here and reaches the dialog as usual.
            window_.close();
            return true;
        }
        if (event->type() == QEvent::Close) {
            // A second close request while the question is open waits for its answer.
            if (asking_) {
                event->ignore();
                return true;
            }
            asking_ = true;
            // An empty mayClose allows every close.
            const bool close = !mayClose_ || mayClose_();
            asking_ = false;
            if (!close) {
                event->ignore();
                return true;
            }
        }
        // Returning false lets the accepted Close event reach the dialog, which then closes.
        return false;
    }

private:
    QDialog& window_;
    std::function<bool()> mayClose_;
    bool asking_ = false;
};

} // namespace

void SetCloseRequestHandler(QDialog& window, std::function<bool()> mayClose)
{
    window.installEventFilter(new CloseRequestFilter(window, std::move(mayClose)));
}

} // namespace platform
