#pragma once
// Scripts a modal window from inside its own event loop: the action runs once a visible modal
// dialog whose title starts with the given text is on top.
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QTimer>

namespace editingtest {

inline void WhenModalTitled(const QString& titleStart, std::function<void(QDialog*)> action)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, titleStart, action] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->isVisible() || !d->windowTitle().startsWith(titleStart))
            return;
        poll->stop();
        poll->deleteLater();
        action(d);
    });
    poll->start();
}

// The window's button with that caption; nullptr when there is none.
inline QPushButton* ButtonOf(QWidget* window, const QString& caption)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

} // namespace editingtest
