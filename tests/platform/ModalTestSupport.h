#pragma once
// Acting on a modal window from inside its own event loop, for the platform's window tests.
#include <functional>

#include <QApplication>
#include <QTimer>

namespace testsupport {

// Runs `action` on the first visible modal window of type W once it is shown.
template <typename W>
void WhenModalShown(std::function<void(W*)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        W* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (w == nullptr || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

} // namespace testsupport
