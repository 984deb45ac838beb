#pragma once
// Shared set-up of the window tests: fake clock, recording sound and process launcher, scripted
// boxes, a temporary data folder, and helpers to build scenarios and drive the main window.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/Clock.h"
#include "tests/support/WindowArtifacts.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/KeyPresses.h"
#include "platform/Process.h"
#include "platform/Sound.h"
#include "platform/TickGate.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/LockFile.h"
#include "storage/Migration.h"
#include "storage/Settings.h"
#include "tests/support/TestFiles.h"
#include "timer/Agitation.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "timer/State.h"

namespace windowtest {

// Every program the timer would start is recorded instead.
struct RecordingLauncher : platform::ProcessLauncher {
    std::vector<platform::CommandLine> Started;
    std::set<platform::ProcessHandle> Running;
    platform::ProcessHandle NextHandle = 100;

    platform::ProcessHandle Start(const platform::CommandLine& line) override
    {
        Started.push_back(line);
        Running.insert(NextHandle);
        return NextHandle++;
    }
    bool StartDetached(const platform::CommandLine& line) override
    {
        Started.push_back(line);
        return true;
    }
    bool IsRunning(platform::ProcessHandle h) override { return Running.count(h) != 0; }
    void Kill(platform::ProcessHandle h) override { Running.erase(h); }
};

// Sounds that load from any existing file and play nowhere.
struct QuietSound : platform::SoundBackend {
    platform::SoundHandle Next = 1;
    bool Init() override { return true; }
    void ShutDown() override {}
    platform::SoundHandle Load(const QString& path) override { return QFileInfo(path).isFile() ? Next++ : 0; }
    void Play(platform::SoundHandle, bool) override {}
    void Stop(platform::SoundHandle) override {}
    void Free(platform::SoundHandle) override {}
};

inline storage::AgitationPlan Plan(int64_t mode, int64_t init, int64_t every, int64_t dur, int64_t mid)
{
    storage::AgitationPlan p;
    storage::InitAgitationPlan(p, mode, init, every, dur, mid);
    return p;
}

inline int64_t AddScenario(const QString& name, int sortOrder, int64_t devTimeId = 0, int procKind = 0)
{
    storage::BindText(1, name);
    storage::BindInt(2, sortOrder);
    if (devTimeId > 0)
        storage::BindInt(3, static_cast<int32_t>(devTimeId));
    else
        storage::BindNull(3);
    storage::BindInt(4, procKind);
    storage::ExecSql(QStringLiteral(
        "INSERT INTO developments (name, sort_order, dev_time_id, proc_kind) VALUES (?, ?, ?, ?)"));
    return storage::LastInsertId();
}

inline void AddStep(int64_t developmentId, int position, const QString& label, int64_t seconds,
                    int64_t kind = 0, const storage::AgitationPlan& plan = storage::AgitationPlan{})
{
    storage::InsertStep(static_cast<int>(developmentId), position, label, seconds, plan, kind);
}

inline int64_t SampleScenarioId()
{
    return storage::QueryScalarInt(QStringLiteral("SELECT MIN(id) FROM developments"));
}

using testsupport::ArtifactsDir;

inline QStringList ShownTexts()
{
    QStringList texts;
    for (const auto& shown : platform::dialogscript::Shown())
        texts << shown.Text;
    return texts;
}

// A key pressed and released as the window system delivers it.
inline void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QWidget* window = timer::MainWindowWidget();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(window, &release);
}

// Only the press, or only the release: a key held down, whose repeats come as further presses
// without the auto-repeat flag (X11 with detectable auto-repeat).
inline void KeyDown(int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), false);
    QCoreApplication::sendEvent(timer::MainWindowWidget(), &press);
}
inline void KeyUp(int key)
{
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), false);
    QCoreApplication::sendEvent(timer::MainWindowWidget(), &release);
}

// The program's surroundings for one test: fake clock (local time one hour ahead of UTC),
// recorded programs and sounds, scripted boxes, and a data folder of its own.
class Environment {
public:
    static constexpr int64_t kUtcOffset = 3600;

    Environment()
        : dataHome_("XDG_DATA_HOME", home_.path().toUtf8())
    {
        platform::SetClockSource(&Clock);
        platform::SetLocalUtcOffsetSeconds(kUtcOffset);
        platform::SetProcessLauncher(&Launcher);
        platform::SetSoundBackend(&Sound);
        platform::ResetCommandTable();
        platform::dialogscript::Enable(true);
        platform::dialogscript::Clear();
        platform::SetMainLoopRunning(false);
        platform::ForgetKeysDown();
        timer::ResetProcessState();
    }

    ~Environment()
    {
        platform::SetMainLoopRunning(false);
        timer::FreeSounds();
        timer::ResetProcessState();
        storage::ShutDownDatabase();
        storage::UiScaleSetting = 0;
        platform::dialogscript::Clear();
        platform::dialogscript::Enable(false);
        platform::SetRawProgramArguments({});
        platform::SetSoundBackend(nullptr);
        platform::SetProcessLauncher(nullptr);
        platform::ResetCommandTable();
        platform::SetClockSource(nullptr);
    }

    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    QString Folder() const { return work_.path(); }
    QString PathOf(const QString& name) const { return work_.filePath(name); }
    int64_t LocalNow() const { return Clock.Utc + kUtcOffset; }

    // The main window as the start-up leaves it, with the main loop considered running.
    static void OpenWindow()
    {
        timer::LoadBaseFonts();
        QVERIFY(timer::OpenMainWindow() == 1);
        timer::UpdateUiScale();
        timer::RunStateSaving = 1;
        platform::SetMainLoopRunning(true);
    }

    platform::FakeClock Clock;
    RecordingLauncher Launcher;
    QuietSound Sound;

private:
    QTemporaryDir home_;
    testsupport::ScopedEnv dataHome_;
    QTemporaryDir work_;
};

// Runs `action` once the main loop of RunApplication runs; gives up (and quits) after 10 s.
inline void WhenLoopRuns(std::function<void()> action)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    auto started = std::make_shared<int64_t>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, started] {
        if (platform::CurrentTickMode() != platform::TickMode::Full) {
            if (++*started > 2000) {
                poll->deleteLater();
                QCoreApplication::exit(0);
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}

} // namespace windowtest
