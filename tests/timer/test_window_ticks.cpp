// The main window's 100 ms timer through the tick gate: dropped while another window is open,
// the countdown with its cues, step ends, writes, heartbeat and redraw behind the memo and behind
// every box, the full tick otherwise.
#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <sqlite3.h>

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/RunState.h"
#include "timer/StartUp.h"

using namespace windowtest;

class TicksTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ticksWaitForTheMainLoop();
    void windowOpenDropsTicksAndCountdownIsRightAtOnceAfterwards();
    void memoTicksCountAndBeatWithoutSleepNotice();
    void sleepIsCaughtUpAndReported();
    void everyBoxLetsTheStepEndBehindIt_data();
    void everyBoxLetsTheStepEndBehindIt();
    void aRealBoxLetsTheTimerTickBehindIt();
    void boxOverAnotherWindowTicksNoMoreThanThatWindow();
    void quitAnsweredAfterTheStepEndedKeepsTheRun();
    void cuesAndDrawingComeBeforeASlowDisk_data();
    void cuesAndDrawingComeBeforeASlowDisk();

private:
    QString lockPath() const { return env_->PathOf(QStringLiteral("Velorane.db.lock")); }
    // Seconds shown for the first step.
    static int64_t Remaining() { return timer::RunSteps[0].RemainingSec; }

    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

void TicksTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    Environment::OpenWindow();
    storage::LockFilePath = lockPath();
    storage::LockHeld = 1;
    storage::LockRefreshedAt = env_->LocalNow();
}

void TicksTest::cleanup()
{
    storage::LockHeld = 0;
    storage::LockFilePath.clear();
    db_.reset();
    env_.reset();
}

void TicksTest::ticksWaitForTheMainLoop()
{
    timer::StartCountdown();
    platform::SetMainLoopRunning(false);   // still starting up: the start-up boxes are open
    env_->Clock.AdvanceMs(20000);
    QTest::qWait(350);
    QCOMPARE(Remaining(), int64_t(390));
    QVERIFY(!QFileInfo::exists(lockPath()));

    platform::SetMainLoopRunning(true);
    QTRY_COMPARE_WITH_TIMEOUT(Remaining(), int64_t(370), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lockPath()), 1000);
}

void TicksTest::windowOpenDropsTicksAndCountdownIsRightAtOnceAfterwards()
{
    PressKey(Qt::Key_Space);
    QTest::qWait(250);
    QCOMPARE(Remaining(), int64_t(390));
    const int64_t refreshedBefore = storage::LockRefreshedAt;
    {
        // A window that refuses to open while a step counts (tools...) is open for a minute.
        platform::TickGateScope box(platform::TickMode::Blocked);
        env_->Clock.AdvanceMs(60000);
        QTest::qWait(350);
        QCOMPARE(Remaining(), int64_t(390));
        QCOMPARE(storage::LockRefreshedAt, refreshedBefore);
        QVERIFY(!QFileInfo::exists(lockPath()));
    }
    // The first tick afterwards shows the right time, rewrites the lock, and sees no sleep.
    QTRY_COMPARE_WITH_TIMEOUT(Remaining(), int64_t(330), 1000);
    QCOMPARE(storage::LockRefreshedAt, env_->LocalNow());
    QVERIFY(QFileInfo::exists(lockPath()));
    QVERIFY(!timer::StatusText.contains(QStringLiteral("veille")));
    QCOMPARE(timer::SleepCaughtUpSec, int64_t(0));
}

void TicksTest::memoTicksCountAndBeatWithoutSleepNotice()
{
    timer::StartCountdown();
    timer::HandleTimerEvent();   // first sample of the clocks
    const int64_t refreshedBefore = storage::LockRefreshedAt;
    {
        platform::TickGateScope memo(platform::TickMode::MemoTicks);
        env_->Clock.AdvanceMs(20000);
        timer::HandleTimerEvent();
        QCOMPARE(Remaining(), int64_t(370));
        // The lock file says the program is alive, however long the memo stays open.
        QCOMPARE(storage::LockRefreshedAt, env_->LocalNow());
        QVERIFY(storage::LockRefreshedAt != refreshedBefore);
        env_->Clock.SleepSeconds(100);
        timer::HandleTimerEvent();
        QCOMPARE(Remaining(), int64_t(270));
        QCOMPARE(timer::StatusText, QString());
    }
    // Back in the main loop: the notice of the sleep made up while the memo was open.
    timer::HandleTimerEvent();
    QCOMPARE(timer::StatusText,
             QStringLiteral("L'ordinateur s'est mis en veille 01:40 : le décompte a été rattrapé, vérifiez vos temps"));
    QCOMPARE(storage::LockRefreshedAt, env_->LocalNow());
}

void TicksTest::sleepIsCaughtUpAndReported()
{
    // A step with 300 s left; the computer sleeps 600 s.
    timer::StartCountdown();
    timer::HandleTimerEvent();
    env_->Clock.AdvanceMs(90000);
    timer::HandleTimerEvent();
    QCOMPARE(Remaining(), int64_t(300));
    env_->Clock.SleepSeconds(600);
    timer::HandleTimerEvent();
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(timer::RunSteps[0].Finished, 1);
    QCOMPARE(timer::StatusText,
             QStringLiteral("L'ordinateur s'est mis en veille 10:00 : le décompte a été rattrapé, vérifiez vos temps"));
    QCOMPARE(timer::SleepCaughtUpSec, int64_t(0));
}

namespace {

// Records whether the window was asked to paint.
class PaintWatch : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            Painted = true;
        return false;
    }
};

int64_t LogRows()
{
    return storage::QueryScalarInt64(QStringLiteral("SELECT COUNT(*) FROM run_log"));
}

} // namespace

void TicksTest::everyBoxLetsTheStepEndBehindIt_data()
{
    QTest::addColumn<QString>("box");
    for (const char* box : {"reset question", "quit question", "notice", "input box", "open-file dialog",
                            "save-file dialog", "folder dialog"})
        QTest::newRow(box) << QString::fromLatin1(box);
}

// A box of each kind stays open across the step's end: behind it the countdown reaches 0, the
// bell rings, the log row is written at the end second, the window is drawn again and the lock
// file is rewritten. The reset question answered Yes afterwards resets nothing and says so.
void TicksTest::everyBoxLetsTheStepEndBehindIt()
{
    QFETCH(QString, box);
    platform::SetCommandFor(platform::ExternalCommand::BeepFallback, {QStringLiteral("beep"), {}});
    platform::SetCommandFor(platform::ExternalCommand::EndFallback, {QStringLiteral("bell"), {}});
    timer::StartCountdown();
    timer::HandleTimerEvent();
    env_->Clock.AdvanceMs(388000);
    timer::HandleTimerEvent();
    QCOMPARE(Remaining(), int64_t(2));
    const int64_t endSecond = env_->LocalNow() + 2;
    const int64_t logBefore = LogRows();

    auto Started = [this](platform::ExternalCommand which) {
        const platform::CommandLine wanted = platform::CommandFor(which);
        return static_cast<int>(std::count_if(env_->Launcher.Started.begin(), env_->Launcher.Started.end(),
                                              [&](const platform::CommandLine& line) {
                                                  return line.Program == wanted.Program
                                                      && line.Arguments == wanted.Arguments;
                                              }));
    };
    const int64_t stale = env_->LocalNow() - 8;
    PaintWatch watch;
    timer::MainWindowWidget()->installEventFilter(&watch);
    bool checked = false;
    auto whileShown = [&] {
        // The window's timer fires while the box waits for its answer.
        env_->Clock.AdvanceMs(1000);
        timer::HandleTimerEvent();
        QCOMPARE(Remaining(), int64_t(1));
        watch.Painted = false;
        env_->Clock.AdvanceMs(1000);
        timer::HandleTimerEvent();
        QCoreApplication::processEvents();
        QCOMPARE(timer::RunningStepIndex, -1);
        QCOMPARE(timer::RunSteps[0].Finished, 1);
        QCOMPARE(Started(platform::ExternalCommand::BeepFallback), 1);   // the beep of the last second
        QCOMPARE(Started(platform::ExternalCommand::EndFallback), 1);    // the bell
        QCOMPARE(LogRows(), logBefore + 1);
        QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT MAX(finished_at) FROM run_log")), endSecond);
        QVERIFY(watch.Painted);
        QVERIFY(storage::LockRefreshedAt > stale);   // the lock file rewritten behind the box
        checked = true;
    };
    env_->Launcher.Started.clear();
    storage::LockRefreshedAt = stale;   // the heartbeat falls due behind the box
    QWidget* main = timer::MainWindowWidget();
    if (box == QLatin1String("reset question")) {
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes, whileShown);
        PressKey(Qt::Key_Return);
        // Yes came after the step ended: nothing is reset, and the status line says so.
        QCOMPARE(timer::RunSteps[0].Finished, 1);
        QCOMPARE(Remaining(), int64_t(0));
        QCOMPARE(timer::StatusText, QStringLiteral("Étape terminée entre-temps : rien n'a été réinitialisé"));
    } else if (box == QLatin1String("quit question")) {
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::No, whileShown);
        PressKey(Qt::Key_Escape);
    } else if (box == QLatin1String("notice")) {
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok, whileShown);
        platform::ShowMessageBox(main, QStringLiteral("T"), QStringLiteral("x"), platform::BoxIcon::Information,
                                 platform::BoxButtons::Ok);
    } else if (box == QLatin1String("input box")) {
        platform::dialogscript::QueueInput(QStringLiteral("x"), true, whileShown);
        platform::AskInputLine(main, QStringLiteral("T"), QStringLiteral("x"), QString());
    } else {
        platform::dialogscript::QueuePath(QString(), whileShown);
        if (box == QLatin1String("open-file dialog"))
            platform::AskOpenFile(main, QStringLiteral("T"), env_->Folder(), QString());
        else if (box == QLatin1String("save-file dialog"))
            platform::AskSaveFile(main, QStringLiteral("T"), env_->Folder(), QString());
        else
            platform::AskFolder(main, QStringLiteral("T"), env_->Folder());
    }
    timer::MainWindowWidget()->removeEventFilter(&watch);
    QVERIFY(checked);
    QCOMPARE(platform::dialogscript::PendingAnswers(), 0);
    QCOMPARE(LogRows(), logBefore + 1);   // once only
}

// The real box, with the window's real timer: the step ends while the question waits.
void TicksTest::aRealBoxLetsTheTimerTickBehindIt()
{
    timer::StartCountdown();
    timer::HandleTimerEvent();
    env_->Clock.AdvanceMs(385000);
    timer::HandleTimerEvent();
    platform::dialogscript::Enable(false);
    bool ended = false;
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        env_->Clock.AdvanceMs(6000);
        ended = QTest::qWaitFor([] { return timer::RunSteps[0].Finished == 1; }, 2000);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll->start();
    PressKey(Qt::Key_Return);
    platform::dialogscript::Enable(true);
    QVERIFY(ended);
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(LogRows(), int64_t(1));
}

// A box opened over a window that stops the ticks (tools, administration...) stops them too; over
// the memo it ticks as the memo does.
void TicksTest::boxOverAnotherWindowTicksNoMoreThanThatWindow()
{
    timer::StartCountdown();
    timer::HandleTimerEvent();
    {
        platform::TickGateScope window(platform::TickMode::Blocked);
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok, [this] {
            QCOMPARE(platform::CurrentTickMode(), platform::TickMode::Blocked);
            env_->Clock.AdvanceMs(5000);
            timer::HandleTimerEvent();
            QCOMPARE(Remaining(), int64_t(390));
        });
        platform::ShowMessageBox(nullptr, QStringLiteral("T"), QStringLiteral("x"), platform::BoxIcon::Information,
                                 platform::BoxButtons::Ok);
    }
    {
        platform::TickGateScope memo(platform::TickMode::MemoTicks);
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Cancel, [this] {
            QCOMPARE(platform::CurrentTickMode(), platform::TickMode::MemoTicks);
            env_->Clock.AdvanceMs(5000);
            timer::HandleTimerEvent();
            QCOMPARE(Remaining(), int64_t(380));
        });
        platform::ShowMessageBox(nullptr, QStringLiteral("Mémo"), QStringLiteral("L'enregistrer ?"),
                                 platform::BoxIcon::None, platform::Question::SaveMemoOnClose);
    }
}

// Escape while the first step counts; the step ends behind the quit question; Yes quits, and the
// run (one step finished, three to do) is kept for the next start as any quit keeps it.
void TicksTest::quitAnsweredAfterTheStepEndedKeepsTheRun()
{
    timer::StartCountdown();
    timer::HandleTimerEvent();
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes, [this] {
        env_->Clock.AdvanceMs(391000);
        timer::HandleTimerEvent();
        QCOMPARE(timer::RunSteps[0].Finished, 1);
    });
    PressKey(Qt::Key_Escape);
    QVERIFY(!timer::MainWindowWidget()->findChild<QTimer*>()->isActive());   // the loop quits
    {
        storage::BusyWaitScope shutdown(storage::kActionBusyWaitMs);
        timer::SaveRunStateAtExit();
    }
    QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT COUNT(*) FROM run_state")), int64_t(1));
    QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT finished FROM run_steps WHERE position = 0")), int64_t(1));
    QCOMPARE(LogRows(), int64_t(1));
}

namespace {

// What happened, in order: the window painted (with what it showed), the bell started, a commit.
struct Sequence {
    QStringList Events;
    int Commits = 0;
};

// A disk that takes two seconds for each commit (the clock moves on while it writes).
struct SlowDisk {
    SlowDisk(Sequence& seq, platform::FakeClock& clock) : seq_(seq), clock_(clock)
    {
        sqlite3_commit_hook(storage::DbHandle(), &SlowDisk::OnCommit, this);
    }
    ~SlowDisk() { sqlite3_commit_hook(storage::DbHandle(), nullptr, nullptr); }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    static int OnCommit(void* self)
    {
        auto* disk = static_cast<SlowDisk*>(self);
        disk->seq_.Events << QStringLiteral("commit");
        ++disk->seq_.Commits;
        disk->clock_.AdvanceMs(2000);
        return 0;
    }

private:
    Sequence& seq_;
    platform::FakeClock& clock_;
};

// Each paint of the window, with the state it showed.
class PaintLog : public QObject {
public:
    explicit PaintLog(Sequence& seq) : seq_(seq) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seq_.Events << QStringLiteral("paint running=%1 selected=%2 finished=%3 muted=%4")
                               .arg(timer::RunningStepIndex)
                               .arg(timer::SelectedStepIndex)
                               .arg(timer::RunSteps[0].Finished)
                               .arg(timer::MelodyMuted);
        return false;
    }

private:
    Sequence& seq_;
};

} // namespace

void TicksTest::cuesAndDrawingComeBeforeASlowDisk_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shown");
    QTest::newRow("step end") << QStringLiteral("end") << QStringLiteral("paint running=-1 selected=0 finished=1 muted=0");
    QTest::newRow("space") << QStringLiteral("space") << QStringLiteral("paint running=0 selected=0 finished=0 muted=0");
    QTest::newRow("down") << QStringLiteral("down") << QStringLiteral("paint running=0 selected=1 finished=0 muted=0");
    QTest::newRow("mute") << QStringLiteral("mute") << QStringLiteral("paint running=-1 selected=0 finished=0 muted=1");
}

// Every commit takes two seconds. At a step's end the bell starts and the window shows the step
// finished before the disk is touched, the trace and the run are written in one commit, and the
// log row carries the second the step ended. A key that starts a step, moves the selection or
// mutes the melody shows it before its save reaches the disk.
void TicksTest::cuesAndDrawingComeBeforeASlowDisk()
{
    QFETCH(QString, action);
    QFETCH(QString, shown);
    platform::SetCommandFor(platform::ExternalCommand::EndFallback, {QStringLiteral("bell"), {}});
    int64_t endSecond = 0;
    if (action == QLatin1String("end")) {
        timer::StartCountdown();
        timer::HandleTimerEvent();
        env_->Clock.AdvanceMs(389500);
        timer::HandleTimerEvent();
        QCOMPARE(Remaining(), int64_t(1));
        env_->Clock.AdvanceMs(500);
        endSecond = env_->LocalNow();
    } else if (action == QLatin1String("down")) {
        timer::StartCountdown();
        timer::HandleTimerEvent();
    }
    QCoreApplication::processEvents();   // nothing left to paint from before
    env_->Launcher.Started.clear();

    Sequence seq;
    PaintLog paints(seq);
    timer::MainWindowWidget()->installEventFilter(&paints);
    {
        SlowDisk disk(seq, env_->Clock);
        // The bell is noted as it starts.
        struct BellLauncher : RecordingLauncher {
            Sequence* Seq = nullptr;
            bool StartDetached(const platform::CommandLine& line) override
            {
                if (line.Program == QLatin1String("bell"))
                    Seq->Events << QStringLiteral("bell");
                return RecordingLauncher::StartDetached(line);
            }
        } launcher;
        launcher.Seq = &seq;
        platform::SetProcessLauncher(&launcher);
        if (action == QLatin1String("end"))
            timer::HandleTimerEvent();
        else if (action == QLatin1String("space"))
            PressKey(Qt::Key_Space);
        else if (action == QLatin1String("down"))
            PressKey(Qt::Key_Down);
        else
            PressKey(Qt::Key_M);
        platform::SetProcessLauncher(&env_->Launcher);
    }
    timer::MainWindowWidget()->removeEventFilter(&paints);

    const int firstCommit = seq.Events.indexOf(QStringLiteral("commit"));
    QVERIFY2(firstCommit > 0, qPrintable(seq.Events.join(QStringLiteral(", "))));
    QVERIFY2(seq.Events.mid(0, firstCommit).contains(shown), qPrintable(seq.Events.join(QStringLiteral(", "))));
    if (action == QLatin1String("end")) {
        QCOMPARE(seq.Events.first(), QStringLiteral("bell"));
        QCOMPARE(seq.Commits, 1);   // the trace and the run together: one wait for the disk
        QCOMPARE(LogRows(), int64_t(1));
        QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT MAX(finished_at) FROM run_log")), endSecond);
        QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT finished FROM run_steps WHERE position = 0")),
                 int64_t(1));
    } else if (action == QLatin1String("space")) {
        QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT running_index FROM run_state")), int64_t(0));
    } else if (action == QLatin1String("down")) {
        QCOMPARE(storage::QueryScalarInt64(QStringLiteral("SELECT selected_index FROM run_state")), int64_t(1));
    } else {
        QCOMPARE(storage::ReadSetting(QStringLiteral("mute_melody"), QString()), QStringLiteral("1"));
    }
}

QTEST_MAIN(TicksTest)
#include "test_window_ticks.moc"
