// The main window's keys and the scenario chooser, driven through real key events.
#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>

#include <xcb/xproto.h>

#include "tests/support/ServerKeys.h"

#include "tests/support/OtherProgramLock.h"

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/Keys.h"
#include "timer/StartUp.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;

namespace {

bool LoopAskedToQuit()
{
    // Quitting stops the window's only timer.
    const QTimer* ticker = timer::MainWindowWidget()->findChild<QTimer*>();
    return ticker == nullptr || !ticker->isActive();
}

QString StatusShown()
{
    return platform::MillisecondClock() < timer::StatusExpiresMs ? timer::StatusText : QString();
}

// Key codes of a PC keyboard under X11.
constexpr uint8_t kCodeEscape = 9;
constexpr uint8_t kCodeS = 39;
constexpr uint8_t kCodeSpace = 65;

// The key event Qt makes of it, unflagged as X11 often leaves it.
void QtKey(QEvent::Type type, int key, uint8_t code, uint32_t time)
{
    QKeyEvent event(type, key, Qt::NoModifier, code, 0, 0, QString());
    event.setTimestamp(time);
    QCoreApplication::sendEvent(timer::MainWindowWidget(), &event);
}

// Both, for a press or a release that reaches the main window.
void Key(QEvent::Type type, int key, uint8_t code, uint32_t time)
{
    testsupport::SendServerKey(type == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, time);
    QtKey(type, key, code, time);
}

// A key held from `from` to `to`: the server repeats it every 40 ms from 600 ms on, each repeat
// a release and a press bearing the same timestamp.
void HeldRepeats(int key, uint8_t code, uint32_t from, uint32_t to)
{
    for (uint32_t t = from + 600; t < to; t += 40) {
        Key(QEvent::KeyRelease, key, code, t);
        Key(QEvent::KeyPress, key, code, t);
    }
}

} // namespace

class KeysTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void arrowsMoveSelectionOncePerPress();
    void aHeldKeyActsOncePerPress();
    void spaceStartsAndPausesButHeldSpaceDoesNothing();
    void lettersWithModifiersAreNotCommands();
    void leftRightSwitchScenarioWithWrapAroundOnlyWhenIdle();
    void returnResetsAndAsksOnlyForTheCountingStep();
    void muteKeyStoresSettingAndReportsMissingMelody();
    void windowKeysRefuseWhileCounting_data();
    void windowKeysRefuseWhileCounting();
    void windowKeysReachTheirCommandsWhenIdle();
    void memoKeyWithoutScenario();
    void chooserKeys();
    void escapeQuitsAtOnceWhenIdle();
    void heldKeysAsTheXServerSendsThem();
    void selectionsALockKeepsOutKeepWhatIsShownAndReadAgain();
    void keysWhileCountingWaitATickAtMostForAnotherProgramsLock_data();
    void keysWhileCountingWaitATickAtMostForAnotherProgramsLock();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    int64_t sample_ = 0, second_ = 0, third_ = 0;
};

void KeysTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    sample_ = SampleScenarioId();
    second_ = AddScenario(QStringLiteral("C-41"), 2);
    AddStep(second_, 1, QStringLiteral("Révélateur"), 195, 2);
    third_ = AddScenario(QStringLiteral("E-6"), 3);
    AddStep(third_, 1, QStringLiteral("Premier révélateur"), 360, 2);
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    Environment::OpenWindow();
}

void KeysTest::cleanup()
{
    db_.reset();
    env_.reset();
}

void KeysTest::arrowsMoveSelectionOncePerPress()
{
    PressKey(Qt::Key_Down);
    QCOMPARE(timer::SelectedStepIndex, 1);
    PressKey(Qt::Key_Up);
    PressKey(Qt::Key_Up);
    QCOMPARE(timer::SelectedStepIndex, 3);         // wrapped to the last step
    PressKey(Qt::Key_Up, Qt::NoModifier, true);    // a repeat the platform marks moves nothing
    QCOMPARE(timer::SelectedStepIndex, 3);
    PressKey(Qt::Key_Down, Qt::KeypadModifier);    // keypad arrows are arrows too
    QCOMPARE(timer::SelectedStepIndex, 0);
}

// A key held down acts once, though its repeats come without the auto-repeat flag; the next
// press after its release acts again. In the main window and in the chooser alike.
void KeysTest::aHeldKeyActsOncePerPress()
{
    // Space on a stopped step with 20 s left: started once, not paused or restarted by the repeats.
    timer::RunSteps[0].RemainingSec = 20;
    KeyDown(Qt::Key_Space);
    for (int i = 0; i < 10; ++i) {
        env_->Clock.AdvanceMs(1000);
        KeyDown(Qt::Key_Space);
        timer::HandleTimerEvent();
    }
    QCOMPARE(timer::RunningStepIndex, 0);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(10));
    KeyUp(Qt::Key_Space);
    PressKey(Qt::Key_Space);
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(10));

    // An arrow held in the main window, then in the chooser.
    KeyDown(Qt::Key_Down);
    KeyDown(Qt::Key_Down);
    KeyDown(Qt::Key_Down);
    KeyUp(Qt::Key_Down);
    QCOMPARE(timer::SelectedStepIndex, 1);
    PressKey(Qt::Key_S);
    QCOMPARE(timer::ChooserOpen, 1);
    KeyDown(Qt::Key_Down);
    KeyDown(Qt::Key_Down);
    QCOMPARE(timer::ChooserCursor, 1);
    KeyUp(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    QCOMPARE(timer::ChooserCursor, 2);
    // A held Return loads once: the repeats do not reach the main window as resets.
    timer::ChooserCursor = 0;
    KeyDown(Qt::Key_Return);
    QCOMPARE(timer::ChooserOpen, 0);
    timer::RunSteps[0].RemainingSec = 7;
    KeyDown(Qt::Key_Return);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(7));
    KeyUp(Qt::Key_Return);
}

void KeysTest::spaceStartsAndPausesButHeldSpaceDoesNothing()
{
    PressKey(Qt::Key_Space);
    QCOMPARE(timer::RunningStepIndex, 0);
    env_->Clock.AdvanceMs(2400);
    timer::HandleTimerEvent();
    // The key is held: the repeats neither pause nor restart the step.
    for (int i = 0; i < 5; ++i)
        PressKey(Qt::Key_Space, Qt::NoModifier, true);
    QCOMPARE(timer::RunningStepIndex, 0);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(388));
    PressKey(Qt::Key_Space);
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(388));
}

void KeysTest::lettersWithModifiersAreNotCommands()
{
    PressKey(Qt::Key_S, Qt::ControlModifier);
    PressKey(Qt::Key_M, Qt::AltModifier);
    PressKey(Qt::Key_Escape, Qt::ShiftModifier);
    QCOMPARE(timer::ChooserOpen, 0);
    QCOMPARE(timer::MelodyMuted, 0);
    QVERIFY(!LoopAskedToQuit());
    QCOMPARE(timer::ShortcutIdOfKey(Qt::Key_Enter, Qt::KeypadModifier), int(timer::ShortcutReturn));
    QCOMPARE(timer::ShortcutIdOfKey(Qt::Key_X, Qt::NoModifier), -1);
}

void KeysTest::leftRightSwitchScenarioWithWrapAroundOnlyWhenIdle()
{
    QCOMPARE(timer::CurrentDevelopmentId, sample_);
    PressKey(Qt::Key_Left);
    QCOMPARE(timer::CurrentDevelopmentId, third_);
    PressKey(Qt::Key_Right);   // from the last scenario to the first
    QCOMPARE(timer::CurrentDevelopmentId, sample_);
    PressKey(Qt::Key_Right);
    QCOMPARE(timer::CurrentDevelopmentId, second_);
    QCOMPARE(storage::ReadSetting(QStringLiteral("selected_development_id"), QString()),
             QString::number(second_));

    PressKey(Qt::Key_Space);
    timer::StatusText.clear();
    PressKey(Qt::Key_Right);   // refused silently while a step counts
    QCOMPARE(timer::CurrentDevelopmentId, second_);
    QCOMPARE(timer::RunningStepIndex, 0);
    QCOMPARE(timer::StatusText, QString());

    // With a single active scenario nothing happens either.
    PressKey(Qt::Key_Space);
    storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0 WHERE name <> 'C-41'"));
    QCOMPARE(timer::SelectDevelopmentById(second_), 1);
    PressKey(Qt::Key_Left);
    QCOMPARE(timer::CurrentDevelopmentId, second_);
    QCOMPARE(timer::StatusText, QString());
    QCOMPARE(ShownTexts(), QStringList{});
}

void KeysTest::returnResetsAndAsksOnlyForTheCountingStep()
{
    const QString question =
        QStringLiteral("Un décompte est en cours sur cette étape, souhaitez-vous vraiment la réinitialiser ?");
    PressKey(Qt::Key_Space);
    env_->Clock.AdvanceMs(10000);
    timer::HandleTimerEvent();
    const int64_t end = timer::RunSteps[0].EndMs;

    QueueAnswer(BoxAnswer::No);
    PressKey(Qt::Key_Return);
    QCOMPARE(timer::RunningStepIndex, 0);
    QCOMPARE(timer::RunSteps[0].EndMs, end);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(380));

    // Another step is selected: reset at once, the counting step goes on.
    PressKey(Qt::Key_Down);
    timer::RunSteps[1].RemainingSec = 7;
    PressKey(Qt::Key_Return);
    QCOMPARE(timer::RunSteps[1].RemainingSec, int64_t(30));
    QCOMPARE(timer::RunningStepIndex, 0);

    PressKey(Qt::Key_Up);
    QueueAnswer(BoxAnswer::Yes);
    PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(390));

    QCOMPARE(ShownTexts(), (QStringList{question, question}));
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Caution);
    QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Timer labo photo"));
}

void KeysTest::muteKeyStoresSettingAndReportsMissingMelody()
{
    // No melody.wav loaded: the change is made and stored, and the missing file is reported.
    QVERIFY(platform::InitSoundFacility());
    PressKey(Qt::Key_M);
    QCOMPARE(timer::MelodyMuted, 1);
    QCOMPARE(storage::ReadSetting(QStringLiteral("mute_melody"), QString()), QStringLiteral("1"));
    QCOMPARE(StatusShown(), QStringLiteral("melody.wav introuvable ou illisible (WAV PCM 16 bits) : bip de repli"));

    QTemporaryDir sounds;
    for (const char* name : {"short.wav", "long.wav", "melody.wav"})
        QVERIFY(testsupport::WriteFileBytes(sounds.filePath(QString::fromLatin1(name)), "RIFF"));
    timer::LoadSounds(sounds.path());
    QVERIFY(timer::MelodySound != 0);
    PressKey(Qt::Key_M);
    QCOMPARE(timer::MelodyMuted, 0);
    QCOMPARE(storage::ReadSetting(QStringLiteral("mute_melody"), QString()), QStringLiteral("0"));
    QCOMPARE(StatusShown(), QStringLiteral("Mélodie d'agitation rétablie"));
    PressKey(Qt::Key_M);
    QCOMPARE(StatusShown(), QStringLiteral("Mélodie d'agitation coupée (M pour la rétablir)"));
    env_->Clock.AdvanceMs(3000);
    QCOMPARE(StatusShown(), QString());

    // No sound output at all: a good melody.wav is not blamed; the state of the melody is said,
    // then that no sound output is available.
    struct NoOutput : QuietSound {
        bool Init() override { return false; }
    } noOutput;
    platform::SetSoundBackend(&noOutput);
    QVERIFY(!platform::InitSoundFacility());
    PressKey(Qt::Key_M);
    QCOMPARE(timer::MelodyMuted, 0);
    QCOMPARE(StatusShown(), QStringLiteral("Mélodie d'agitation rétablie - Aucune sortie son disponible : bip de repli"));
    PressKey(Qt::Key_M);
    QCOMPARE(timer::MelodyMuted, 1);
    QCOMPARE(StatusShown(), QStringLiteral("Mélodie d'agitation coupée (M pour la rétablir) - "
                                           "Aucune sortie son disponible : bip de repli"));
    platform::SetSoundBackend(&env_->Sound);
}

void KeysTest::windowKeysRefuseWhileCounting_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expert");
    QTest::addColumn<QString>("status");
    QTest::newRow("T") << int(Qt::Key_T) << "0" << QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir les outils");
    QTest::newRow("A") << int(Qt::Key_A) << "0" << QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir l'administration");
    QTest::newRow("G") << int(Qt::Key_G) << "0"
                       << QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir la gestion des scénarios");
    QTest::newRow("W") << int(Qt::Key_W) << "0" << QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario");
    QTest::newRow("N wizard") << int(Qt::Key_N) << "0"
                              << QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario");
    QTest::newRow("N editor") << int(Qt::Key_N) << "1"
                              << QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario");
    QTest::newRow("S") << int(Qt::Key_S) << "0"
                       << QStringLiteral("Arrêtez l'étape en cours avant de changer de développement");
}

void KeysTest::windowKeysRefuseWhileCounting()
{
    QFETCH(int, key);
    QFETCH(QString, expert);
    QFETCH(QString, status);
    storage::WriteSetting(QStringLiteral("new_expert"), expert);
    PressKey(Qt::Key_Space);
    PressKey(key);
    QCOMPARE(StatusShown(), status);
    QCOMPARE(timer::RunningStepIndex, 0);
    QCOMPARE(timer::ChooserOpen, 0);
    QCOMPARE(ShownTexts(), QStringList{});
}

void KeysTest::windowKeysReachTheirCommandsWhenIdle()
{
    struct Recorder {
        QStringList calls;
    };
    auto recorder = std::make_shared<Recorder>();
    timer::WindowCommands.OpenTools = [recorder] { recorder->calls << QStringLiteral("T"); };
    timer::WindowCommands.OpenAdministration = [recorder] { recorder->calls << QStringLiteral("A"); };
    timer::WindowCommands.ManageScenarios = [recorder] { recorder->calls << QStringLiteral("G"); };
    timer::WindowCommands.RunWizard = [recorder] { recorder->calls << QStringLiteral("W"); };
    const int64_t saved = third_;
    timer::WindowCommands.OpenScenarioEditor = [recorder, saved](int64_t id) {
        recorder->calls << QStringLiteral("editor ") + QString::number(id);
        return saved;
    };
    timer::WindowCommands.OpenMemoDialog = [recorder](int64_t id) {
        recorder->calls << QStringLiteral("memo ") + QString::number(id);
        storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = 7 WHERE id = ") + QString::number(id));
        return true;
    };

    storage::WriteSetting(QStringLiteral("new_expert"), QStringLiteral("0"));
    for (int key : {Qt::Key_T, Qt::Key_A, Qt::Key_G, Qt::Key_W, Qt::Key_N, Qt::Key_I})
        PressKey(key);
    QCOMPARE(recorder->calls, (QStringList{QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("G"),
                                           QStringLiteral("W"), QStringLiteral("W"),
                                           QStringLiteral("memo ") + QString::number(sample_)}));
    // The memo's change reaches the current record; the run steps stay.
    QCOMPARE(timer::CurrentDevelopment.MemoFilms, int64_t(7));
    QCOMPARE(timer::CurrentDevelopmentId, sample_);

    // N in expert mode: the editor for a new scenario, then the saved one is selected.
    recorder->calls.clear();
    storage::WriteSetting(QStringLiteral("new_expert"), QStringLiteral("1"));
    PressKey(Qt::Key_N);
    QCOMPARE(recorder->calls, QStringList{QStringLiteral("editor 0")});
    QCOMPARE(timer::CurrentDevelopmentId, third_);

    // While a step counts nothing is opened (the status texts are checked above); I still opens.
    recorder->calls.clear();
    PressKey(Qt::Key_Space);
    for (int key : {Qt::Key_T, Qt::Key_A, Qt::Key_G, Qt::Key_W, Qt::Key_N})
        PressKey(key);
    QCOMPARE(recorder->calls, QStringList{});
    PressKey(Qt::Key_I);
    QCOMPARE(recorder->calls, QStringList{QStringLiteral("memo ") + QString::number(third_)});
    QCOMPARE(timer::RunningStepIndex, 0);
    timer::WindowCommands = timer::WindowCommandTable{};
}

void KeysTest::memoKeyWithoutScenario()
{
    storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0"));
    timer::ReloadCurrentDevelopment();
    PressKey(Qt::Key_I);
    QCOMPARE(StatusShown(), QStringLiteral("Aucun scénario actif"));
}

void KeysTest::chooserKeys()
{
    PressKey(Qt::Key_Right);   // second scenario is current
    PressKey(Qt::Key_S);
    QCOMPARE(timer::ChooserOpen, 1);
    QCOMPARE(timer::ChooserCursor, 1);

    // Keys that mean nothing in the chooser.
    for (int key : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_M, Qt::Key_T, Qt::Key_N, Qt::Key_I})
        PressKey(key);
    QCOMPARE(timer::ChooserOpen, 1);
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(timer::MelodyMuted, 0);
    QCOMPARE(timer::CurrentDevelopmentId, second_);

    PressKey(Qt::Key_Up);
    PressKey(Qt::Key_Up);   // from the first to the last
    QCOMPARE(timer::ChooserCursor, 2);
    PressKey(Qt::Key_Return);
    QCOMPARE(timer::ChooserOpen, 0);
    QCOMPARE(timer::CurrentDevelopmentId, third_);

    PressKey(Qt::Key_S);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_S);   // S loads too
    QCOMPARE(timer::ChooserOpen, 0);
    QCOMPARE(timer::CurrentDevelopmentId, sample_);

    // Confirming the current scenario starts its run afresh.
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_S);
    PressKey(Qt::Key_Return);
    QCOMPARE(timer::CurrentDevelopmentId, sample_);
    QCOMPARE(timer::SelectedStepIndex, 0);

    // Escape closes the chooser and never quits.
    PressKey(Qt::Key_S);
    PressKey(Qt::Key_Escape);
    QCOMPARE(timer::ChooserOpen, 0);
    QVERIFY(!LoopAskedToQuit());
    QCOMPARE(timer::CurrentDevelopmentId, sample_);
}

// Under another program's lock no selection takes the unread scenarios for none: the scenario and
// run shown stay, the status line says the database is busy, and once the lock goes the scenario
// asked for is selected (the main loop reads again each second).
void KeysTest::selectionsALockKeepsOutKeepWhatIsShownAndReadAgain()
{
    const QString busy = QStringLiteral("La base de données est occupée par un autre programme. database is locked");
    auto other = std::make_unique<testsupport::OtherProgramLock>(db_->Path());
    QVERIFY(other->Locked());
    storage::SetStatementBusyWaitMs(0);
    PressKey(Qt::Key_Down);
    const auto shownIs = [&](int64_t id) {
        return timer::CurrentDevelopmentId == id && timer::ActiveDevelopments.size() == 3
            && timer::RunSteps.size() == 4 && timer::SelectedStepIndex == 1;
    };
    // The chooser's list, the arrows' switch, the manager's or the wizard's selection, a reload.
    PressKey(Qt::Key_S);
    QCOMPARE(timer::ChooserOpen, 0);
    QVERIFY(shownIs(sample_));
    QCOMPARE(StatusShown(), busy);
    PressKey(Qt::Key_Right);
    QVERIFY(shownIs(sample_));
    QCOMPARE(timer::SelectDevelopmentOrReadAgain(third_), -1);
    QVERIFY(shownIs(sample_));
    timer::ReloadCurrentDevelopment();
    QVERIFY(shownIs(sample_));
    QVERIFY(timer::CurrentDevelopmentName != QStringLiteral("Aucun scénario actif"));
    QCOMPARE(StatusShown(), busy);
    timer::SelectDevelopmentOrReadAgain(third_);

    // Read again each second while the lock lasts, the status line still saying why.
    env_->Clock.AdvanceMs(1000);
    timer::HandleTimerEvent();
    QVERIFY(shownIs(sample_));
    QCOMPARE(StatusShown(), busy);
    other.reset();
    env_->Clock.AdvanceMs(1000);
    timer::HandleTimerEvent();
    QCOMPARE(timer::CurrentDevelopmentId, third_);
    QCOMPARE(timer::ScenariosUnread, 0);
    QCOMPARE(StatusShown(), QString());
    storage::SetStatementBusyWaitMs(5000);
}

void KeysTest::escapeQuitsAtOnceWhenIdle()
{
    PressKey(Qt::Key_Escape);
    QVERIFY(LoopAskedToQuit());
    QCOMPARE(ShownTexts(), QStringList{});
}

// The X server's repeats, each a release and a press bearing one timestamp, with Qt's key events
// unflagged: Space held starts the step once, and a press 0.3 s after its release pauses it.
// Escape held in the chooser closes it, and its repeats never reach the main window (where
// Escape quits).
void KeysTest::heldKeysAsTheXServerSendsThem()
{
    timer::RunSteps[0].RemainingSec = 20;
    Key(QEvent::KeyPress, Qt::Key_Space, kCodeSpace, 10000);
    HeldRepeats(Qt::Key_Space, kCodeSpace, 10000, 12500);
    QCOMPARE(timer::RunningStepIndex, 0);
    Key(QEvent::KeyRelease, Qt::Key_Space, kCodeSpace, 12500);
    Key(QEvent::KeyPress, Qt::Key_Space, kCodeSpace, 12800);
    QCOMPARE(timer::RunningStepIndex, -1);
    Key(QEvent::KeyRelease, Qt::Key_Space, kCodeSpace, 12900);

    Key(QEvent::KeyPress, Qt::Key_S, kCodeS, 20000);
    Key(QEvent::KeyRelease, Qt::Key_S, kCodeS, 20100);
    QCOMPARE(timer::ChooserOpen, 1);
    Key(QEvent::KeyPress, Qt::Key_Escape, kCodeEscape, 21000);
    QCOMPARE(timer::ChooserOpen, 0);
    HeldRepeats(Qt::Key_Escape, kCodeEscape, 21000, 23000);
    Key(QEvent::KeyRelease, Qt::Key_Escape, kCodeEscape, 23000);
    QVERIFY(!LoopAskedToQuit());
    Key(QEvent::KeyPress, Qt::Key_Escape, kCodeEscape, 23300);
    QVERIFY(LoopAskedToQuit());
}

void KeysTest::keysWhileCountingWaitATickAtMostForAnotherProgramsLock_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expert");
    QTest::addColumn<QString>("status");
    const QString busy = QStringLiteral("La base de données est occupée par un autre programme. database is locked");
    QTest::newRow("N, wizard") << int(Qt::Key_N) << "0"
                               << QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario");
    QTest::newRow("N, editor") << int(Qt::Key_N) << "1"
                               << QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario");
    QTest::newRow("I: the memo cannot read the scenario") << int(Qt::Key_I) << "0" << busy;
    QTest::newRow("M: the setting cannot be written") << int(Qt::Key_M) << "0" << busy;
    QTest::newRow("Down: the run is saved later") << int(Qt::Key_Down) << "0" << QString();
    QTest::newRow("Return on another step") << int(Qt::Key_Return) << "0" << QString();
}

// Another program holds the database while a step counts: whatever a key does, and whatever the
// window it opens reads, it waits a tick at most in all, and a key that needed the database says
// so in the status line instead of doing its work.
void KeysTest::keysWhileCountingWaitATickAtMostForAnotherProgramsLock()
{
    QFETCH(int, key);
    QFETCH(QString, expert);
    QFETCH(QString, status);
    storage::WriteSetting(QStringLiteral("new_expert"), expert);
    // The memo as the I key opens it: it reads the scenario first, and opens nothing without it.
    bool memoShown = false;
    timer::WindowCommands.OpenMemoDialog = [&memoShown](int64_t id) {
        timer::DevelopmentRecord record;
        if (timer::LoadDevelopment(id, record) == 0)
            return false;
        memoShown = true;
        return true;
    };
    bool otherWindowOpened = false;
    timer::WindowCommands.RunWizard = [&otherWindowOpened] { otherWindowOpened = true; };
    timer::WindowCommands.OpenScenarioEditor = [&otherWindowOpened](int64_t) -> int64_t {
        otherWindowOpened = true;
        return 0;
    };
    const QString name = timer::CurrentDevelopment.Name;
    PressKey(Qt::Key_Space);
    QCOMPARE(timer::RunningStepIndex, 0);
    if (key == Qt::Key_Return)
        PressKey(Qt::Key_Down);

    // A statement on its own would wait a whole second.
    storage::SetStatementBusyWaitMs(1000);
    testsupport::OtherProgramLock other(db_->Path());
    QVERIFY(other.Locked());
    QElapsedTimer elapsed;
    elapsed.start();
    PressKey(key);
    const qint64 ms = elapsed.elapsed();
    other.Release();
    storage::SetStatementBusyWaitMs(5000);
    timer::WindowCommands = timer::WindowCommandTable{};

    QVERIFY2(ms < 600, qPrintable(QString::number(ms)));
    if (status.isEmpty())
        QVERIFY2(!StatusShown().startsWith(QStringLiteral("La base de données est occupée")), qPrintable(StatusShown()));
    else
        QCOMPARE(StatusShown(), status);
    QVERIFY(!memoShown);
    QVERIFY(!otherWindowOpened);
    QCOMPARE(timer::RunningStepIndex, 0);
    QCOMPARE(timer::CurrentDevelopment.Name, name);
    QCOMPARE(ShownTexts(), QStringList{});
}

QTEST_MAIN(KeysTest)
#include "test_window_keys.moc"
