// Times RunTick (sleep catch-up, countdown, agitation and cue decisions, keep-awake check) and the
// lock heartbeat check of every tick, over many ticks of a long scheduled-agitation step, on a
// fake clock with sinks that only count. Prints the cost of one tick next to its 100 ms period.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/Sound.h"
#include "timer/Countdown.h"
#include "timer/State.h"

namespace {

struct CountingSound : platform::SoundBackend {
    int64_t Plays = 0;
    int64_t Stops = 0;
    bool Init() override { return true; }
    void ShutDown() override {}
    platform::SoundHandle Load(const QString&) override { return 1; }
    void Play(platform::SoundHandle, bool) override { ++Plays; }
    void Stop(platform::SoundHandle) override { ++Stops; }
    void Free(platform::SoundHandle) override {}
};

struct CountingLauncher : platform::ProcessLauncher {
    int64_t Started = 0;
    platform::ProcessHandle Start(const platform::CommandLine&) override { return ++Started; }
    bool StartDetached(const platform::CommandLine&) override { return true; }
    bool IsRunning(platform::ProcessHandle) override { return true; }
    void Kill(platform::ProcessHandle) override {}
};

} // namespace

int main(int argc, char** argv)
{
    int64_t ticks = 2'000'000;
    if (argc > 1)
        ticks = std::atoll(argv[1]) > 0 ? std::atoll(argv[1]) : ticks;

    platform::FakeClock clock;
    CountingSound sound;
    CountingLauncher launcher;
    platform::SetClockSource(&clock);
    platform::SetSoundBackend(&sound);
    platform::SetProcessLauncher(&launcher);
    timer::ResetProcessState();
    timer::MelodySound = 1;
    timer::ShortSound = 2;
    timer::LongSound = 3;

    // One step longer than the whole run, with every kind of agitation phase.
    timer::RunStep step;
    step.Label = QStringLiteral("Révélateur");
    step.DurationSec = ticks / 10 + 3600;
    step.RemainingSec = step.DurationSec;
    step.OriginalSec = step.DurationSec;
    step.Kind = 2;
    step.Agit.Mode = 2;
    step.Agit.InitSec = 30;
    step.Agit.EverySec = 60;
    step.Agit.DurSec = 10;
    step.Agit.MidSec = 20;
    timer::RunSteps.push_back(step);
    timer::StartCountdown();

    const auto begin = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < ticks; ++i) {
        clock.AdvanceMs(100);
        timer::RunTick();
        timer::RefreshLockHeartbeat();
    }
    const auto end = std::chrono::steady_clock::now();

    const double ns = std::chrono::duration<double, std::nano>(end - begin).count() / static_cast<double>(ticks);
    std::printf("ticks: %lld (%lld s of fake time)\n", static_cast<long long>(ticks),
                static_cast<long long>(ticks / 10));
    std::printf("remaining: %lld s, melody starts: %lld, stops: %lld\n",
                static_cast<long long>(timer::RunSteps[0].RemainingSec), static_cast<long long>(sound.Plays),
                static_cast<long long>(sound.Stops));
    std::printf("ns per tick: %s\n", qPrintable(QString::number(ns, 'f', 1)));
    std::printf("share of the 100 ms period: %s %%\n",
                qPrintable(QString::number(ns / 100'000'000.0 * 100.0, 'f', 6)));

    platform::SetProcessLauncher(nullptr);
    platform::SetSoundBackend(nullptr);
    platform::SetClockSource(nullptr);
    return 0;
}
