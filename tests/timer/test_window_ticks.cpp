// The main window's 100 ms timer through the tick gate: dropped while a box is open, countdown
// only while the memo dialog is open, the full tick otherwise.
#include <QFile>

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/StartUp.h"

using namespace windowtest;

class TicksTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ticksWaitForTheMainLoop();
    void boxOpenDropsTicksAndCountdownIsRightAtOnceAfterwards();
    void memoTicksCountWithoutLockOrSleepNotice();
    void sleepIsCaughtUpAndReported();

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

void TicksTest::boxOpenDropsTicksAndCountdownIsRightAtOnceAfterwards()
{
    PressKey(Qt::Key_Space);
    QTest::qWait(250);
    QCOMPARE(Remaining(), int64_t(390));
    const int64_t refreshedBefore = storage::LockRefreshedAt;
    {
        // A message box is open for a minute.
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

void TicksTest::memoTicksCountWithoutLockOrSleepNotice()
{
    timer::StartCountdown();
    timer::HandleTimerEvent();   // first sample of the clocks
    const int64_t refreshedBefore = storage::LockRefreshedAt;
    {
        platform::TickGateScope memo(platform::TickMode::MemoTicks);
        env_->Clock.AdvanceMs(20000);
        timer::HandleTimerEvent();
        QCOMPARE(Remaining(), int64_t(370));
        env_->Clock.SleepSeconds(100);
        timer::HandleTimerEvent();
        QCOMPARE(Remaining(), int64_t(270));
        QCOMPARE(storage::LockRefreshedAt, refreshedBefore);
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

QTEST_MAIN(TicksTest)
#include "test_window_ticks.moc"
