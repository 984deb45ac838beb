// A key acts once per press, whatever way the platform reports it held: the event sequences an X
// server and Qt deliver, sent the way the platform sends them (the server's events through the
// application's native filters, Qt's key events to the window), and a key held while a window or
// box closes.
#include <cstdint>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <xcb/xproto.h>

#include "tests/support/ServerKeys.h"

#include "platform/Dialogs.h"
#include "platform/KeyPresses.h"
#include "platform/ModalRunner.h"
#include "tests/platform/ModalTestSupport.h"

using namespace platform;

namespace {

using testsupport::WhenModalShown;

// Acts, like the main window, on each new press of a key.
class KeyTarget : public QWidget {
public:
    QList<quint64> Acted;   // the timestamps of the presses that acted

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        event->accept();
        if (IsNewKeyPress(*event))
            Acted.append(event->timestamp());
    }
};

constexpr int kSpaceCode = 65;   // Space's key code on a PC keyboard under X11

// A key event of Qt's, sent to the window as the platform sends it: the window hands it to its
// focus widget, and the application's filters see it on the way.
void SendQt(QWidget& target, QEvent::Type type, quint64 time, bool flagged = false, quint32 code = 0,
            int key = Qt::Key_Space)
{
    QKeyEvent event(type, key, Qt::NoModifier, code, 0, 0, key == Qt::Key_Space ? QStringLiteral(" ") : QString(),
                    flagged);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(target.windowHandle(), &event);
}

// Plays a sequence written as words: "p1000" a press at 1000 ms, "r1600" a release, "pf"/"rf"
// flagged as repeated by the platform; "S" before a word makes it the server's event, "Q" a key
// event of Qt's made from the server's (with the key code); a bare word is a key event of Qt's
// with no server behind it.
void Play(KeyTarget& target, const QString& sequence)
{
    for (const QString& word : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString w = word;
        const QChar source = w.front() == QLatin1Char('S') || w.front() == QLatin1Char('Q') ? w.front() : QChar();
        if (!source.isNull())
            w.remove(0, 1);
        const bool press = w.front() == QLatin1Char('p');
        w.remove(0, 1);
        const bool flagged = w.front() == QLatin1Char('f');
        if (flagged)
            w.remove(0, 1);
        const quint64 time = w.toULongLong();
        if (source == QLatin1Char('S'))
            testsupport::SendServerKey(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, kSpaceCode, static_cast<uint32_t>(time));
        else
            SendQt(target, press ? QEvent::KeyPress : QEvent::KeyRelease, time, flagged,
                   source == QLatin1Char('Q') ? kSpaceCode : 0);
    }
}

QList<quint64> Times(std::initializer_list<quint64> times) { return QList<quint64>(times); }

} // namespace

class KeysTest : public QObject {
    Q_OBJECT

private:
    KeyTarget* target_ = nullptr;

private slots:
    void init()
    {
        ForgetKeysDown();
        target_ = new KeyTarget;
        target_->setFocusPolicy(Qt::StrongFocus);
        target_->setGeometry(100, 80, 600, 400);
        target_->show();
        target_->activateWindow();
        target_->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(target_));
    }
    void cleanup()
    {
        delete target_;
        target_ = nullptr;
        ForgetKeysDown();
    }

    // Qt's key events alone (no server seen): a release and a press bearing the same timestamp
    // are a repeat, flagged or not; a press of a key down is a repeat; a press at another
    // timestamp after a release is new, however soon.
    void qtKeyEventsTellRepeatsByTheirTimestamps_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QList<quint64>>("acted");
        QTest::newRow("repeats as releases and presses, unflagged")
            << "p1000 r1600 p1600 r1640 p1640 r1680 p1680 r2500 p2800" << Times({1000, 2800});
        QTest::newRow("repeats flagged")
            << "p1000 rf1600 pf1600 rf1640 pf1640 r2500 p2800" << Times({1000, 2800});
        QTest::newRow("repeats flagged now and then")
            << "p1000 r1600 p1600 rf1640 pf1640 r1680 p1680 r2500 p2800" << Times({1000, 2800});
        QTest::newRow("repeats as presses only (detectable auto-repeat)")
            << "p1000 p1600 p1640 p1680 r2500 p2800" << Times({1000, 2800});
        QTest::newRow("a second press 0.3 s after the release")
            << "p1000 r1100 p1400 r1500" << Times({1000, 1400});
        QTest::newRow("taps 40 ms apart") << "p1000 r1020 p1060 r1080 p1100 r1120" << Times({1000, 1060, 1100});
    }
    void qtKeyEventsTellRepeatsByTheirTimestamps()
    {
        QFETCH(QString, sequence);
        QFETCH(QList<quint64>, acted);
        Play(*target_, sequence);
        QCOMPARE(target_->Acted, acted);
    }

    // With the X server's own events seen, its order decides, also for the releases and presses
    // that Qt never delivers and for key events Qt delivers after a whole batch.
    void serverEventsDecideWhatQtDelivers_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QList<quint64>>("acted");
        QTest::newRow("repeats as pairs, Qt's release unflagged")
            << "Sp1000 Qp1000 Sr1600 Sp1600 Qr1600 Qp1600 Sr1640 Sp1640 Qr1640 Qp1640 Sr2500 Qr2500 Sp2800 Qp2800"
            << Times({1000, 2800});
        QTest::newRow("Qt's key events after the batch")
            << "Sp1000 Sr1600 Sp1600 Sr1700 Sp2000 Qp1000 Qr1600 Qp1600 Qr1700 Qp2000" << Times({1000, 2000});
        QTest::newRow("a release Qt drops (its window blocked)")
            << "Sp1000 Qp1000 Sr1200 Sp1500 Qp1500" << Times({1000, 1500});
        QTest::newRow("a press Qt gives elsewhere (a shortcut), its repeats here")
            << "Sp1000 Sp1600 Qp1600 Sp1640 Qp1640 Sr2000 Qr2000 Sp2300 Qp2300" << Times({2300});
        QTest::newRow("repeats as pairs Qt gives elsewhere")
            << "Sp1000 Sr1600 Sp1600 Qr1600 Qp1600 Sr2000 Qr2000 Sp2300 Qp2300" << Times({2300});
    }
    void serverEventsDecideWhatQtDelivers()
    {
        QFETCH(QString, sequence);
        QFETCH(QList<quint64>, acted);
        Play(*target_, sequence);
        QCOMPARE(target_->Acted, acted);
    }

    // Escape held in a window closes it; its repeats then do nothing in the window beneath,
    // until it is released and pressed again.
    void escapeHeldWhenAWindowClosesDoesNotActBeneath()
    {
        QDialog window;
        window.setFixedSize(200, 100);
        WhenModalShown<QDialog>([](QDialog* d) { QTest::keyPress(d->windowHandle(), Qt::Key_Escape); });
        QCOMPARE(RunModalWindow(window, target_), int(QDialog::Rejected));
        QCOMPARE(target_->Acted.size(), 0);
        for (quint64 t = 5000; t <= 5200; t += 40)
            SendQt(*target_, QEvent::KeyPress, t, false, 0, Qt::Key_Escape);   // detectable repeats
        SendQt(*target_, QEvent::KeyRelease, 5240, false, 0, Qt::Key_Escape);
        SendQt(*target_, QEvent::KeyPress, 5240, false, 0, Qt::Key_Escape);   // a pair
        QCOMPARE(target_->Acted.size(), 0);
        SendQt(*target_, QEvent::KeyRelease, 6000, false, 0, Qt::Key_Escape);
        SendQt(*target_, QEvent::KeyPress, 6300, false, 0, Qt::Key_Escape);
        QCOMPARE(target_->Acted, Times({6300}));
    }

    // The same for a box answered by Escape, over the main window and over a window: the window
    // stays open while the Escape that answered is held.
    void escapeHeldWhenABoxClosesDoesNotActBeneath()
    {
        WhenModalShown<QMessageBox>([](QMessageBox* box) { QTest::keyPress(box->windowHandle(), Qt::Key_Escape); });
        QCOMPARE(ShowMessageBox(target_, QStringLiteral("Question"), QStringLiteral("Vraiment ?"), BoxIcon::Caution,
                                BoxButtons::YesNo),
                 BoxAnswer::No);
        SendQt(*target_, QEvent::KeyPress, 7000, false, 0, Qt::Key_Escape);
        QCOMPARE(target_->Acted.size(), 0);
        SendQt(*target_, QEvent::KeyRelease, 7100, false, 0, Qt::Key_Escape);

        QDialog window;
        window.setFixedSize(300, 200);
        bool openWhileHeld = false;
        bool answeredNo = false;
        WhenModalShown<QDialog>([&](QDialog* d) {
            WhenModalShown<QMessageBox>([](QMessageBox* box) { QTest::keyPress(box->windowHandle(), Qt::Key_Escape); });
            answeredNo = ShowMessageBox(d, QStringLiteral("Question"), QStringLiteral("Vraiment ?"), BoxIcon::Caution,
                                        BoxButtons::YesNo)
                == BoxAnswer::No;
            for (int i = 0; i < 3; ++i) {
                QTest::qWait(30);
                QTest::keyPress(d->windowHandle(), Qt::Key_Escape);   // the repeats reach the window
            }
            openWhileHeld = d->isVisible();
            QTest::qWait(30);
            QTest::keyRelease(d->windowHandle(), Qt::Key_Escape);
            QTest::qWait(30);
            QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        });
        QCOMPARE(RunModalWindow(window, target_), int(QDialog::Rejected));
        QVERIFY(answeredNo);
        QVERIFY(openWhileHeld);
    }
};

QTEST_MAIN(KeysTest)
#include "test_window_keys.moc"
