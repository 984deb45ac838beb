// The agitation rule, its description in words, and the cues: melody, beeps, end bell, fallbacks.
#include "tests/timer/test_engine_fixture.h"

using namespace enginetest;
using Op = RecordingSound::Op;

namespace {

struct RuleCase {
    storage::AgitationPlan P;
    int64_t Duration;
    int64_t Elapsed;
    int64_t Active;
    int64_t Remaining;
    int64_t NextIn;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << "plan {" << c.P.Mode << ", " << c.P.InitSec << ", " << c.P.EverySec << ", " << c.P.DurSec << ", "
        << c.P.MidSec << "} duration " << c.Duration << " elapsed " << c.Elapsed;
}

class AgitationRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AgitationRule, GivesThePhaseOfTheMoment)
{
    const RuleCase& c = GetParam();
    timer::AgitationState s;
    s.Active = 7;   // overwritten whatever it held
    timer::ComputeAgitation(c.P, c.Duration, c.Elapsed, s);
    EXPECT_EQ(s.Active, c.Active);
    EXPECT_EQ(s.RemainingSec, c.Remaining);
    EXPECT_EQ(s.NextInSec, c.NextIn);
}

const storage::AgitationPlan kStartAndPeriodic = Plan(2, 30, 60, 10, 0);

INSTANTIATE_TEST_SUITE_P(
    Plans, AgitationRule,
    ::testing::Values(
        // Start burst of 30 s, then 10 s every 60 s, over 600 s.
        RuleCase{kStartAndPeriodic, 600, 0, 1, 30, -1},
        RuleCase{kStartAndPeriodic, 600, 29, 1, 1, -1},
        RuleCase{kStartAndPeriodic, 600, 30, 0, 0, 30},
        RuleCase{kStartAndPeriodic, 600, 59, 0, 0, 1},
        RuleCase{kStartAndPeriodic, 600, 60, 1, 10, -1},
        RuleCase{kStartAndPeriodic, 600, 69, 1, 1, -1},
        RuleCase{kStartAndPeriodic, 600, 70, 0, 0, 50},
        RuleCase{kStartAndPeriodic, 600, 540, 1, 10, -1},
        RuleCase{kStartAndPeriodic, 600, 549, 1, 1, -1},
        RuleCase{kStartAndPeriodic, 600, 550, 0, 0, -1},   // a burst at 600 would not end in the step
        RuleCase{kStartAndPeriodic, 600, 599, 0, 0, -1},
        RuleCase{kStartAndPeriodic, 600, -5, 1, 30, -1},   // a negative elapsed time counts as 0
        // Periodic bursts fall strictly after the start burst: with 60 and 60 the first is at 120.
        RuleCase{Plan(2, 60, 60, 10, 0), 600, 30, 1, 30, -1},
        RuleCase{Plan(2, 60, 60, 10, 0), 600, 60, 0, 0, 60},
        RuleCase{Plan(2, 60, 60, 10, 0), 600, 119, 0, 0, 1},
        RuleCase{Plan(2, 60, 60, 10, 0), 600, 120, 1, 10, -1},
        // Start burst longer than many periods: the next burst is the first multiple after it.
        RuleCase{Plan(2, 250, 60, 10, 0), 600, 250, 0, 0, 50},
        RuleCase{Plan(2, 1'000'000, 1, 1, 0), 2'000'000, 999'999, 1, 1, -1},
        RuleCase{Plan(2, 1'000'000, 1, 1, 0), 2'000'000, 1'000'000, 0, 0, 1},
        // A burst that ends exactly with the step is kept; one that would run past it is not.
        RuleCase{Plan(2, 0, 100, 30, 0), 630, 600, 1, 30, -1},
        RuleCase{Plan(2, 0, 100, 30, 0), 620, 590, 0, 0, -1},
        RuleCase{Plan(2, 0, 100, 30, 0), 620, 600, 0, 0, -1},
        RuleCase{Plan(2, 0, 100, 30, 0), 620, 50, 0, 0, 50},
        // Periodic agitation needs both a period and a length.
        RuleCase{Plan(2, 0, 60, 0, 0), 600, 60, 0, 0, -1},
        RuleCase{Plan(2, 0, 0, 10, 0), 600, 0, 0, 0, -1},
        // Mid-step burst of 20 s in 600 s: 290 to 309.
        RuleCase{Plan(2, 0, 0, 0, 20), 600, 0, 0, 0, 290},
        RuleCase{Plan(2, 0, 0, 0, 20), 600, 289, 0, 0, 1},
        RuleCase{Plan(2, 0, 0, 0, 20), 600, 290, 1, 20, -1},
        RuleCase{Plan(2, 0, 0, 0, 20), 600, 309, 1, 1, -1},
        RuleCase{Plan(2, 0, 0, 0, 20), 600, 310, 0, 0, -1},
        // Odd difference: the centre is taken toward zero.
        RuleCase{Plan(2, 0, 0, 0, 20), 601, 290, 1, 20, -1},
        // A mid-step burst longer than the step starts at 0.
        RuleCase{Plan(2, 0, 0, 0, 700), 600, 0, 1, 700, -1},
        RuleCase{Plan(2, 0, 0, 0, 700), 600, 599, 1, 101, -1},
        // The mid-step burst comes before the next periodic one: it is the next phase.
        RuleCase{Plan(2, 0, 200, 10, 20), 600, 250, 0, 0, 40},
        RuleCase{Plan(2, 0, 200, 10, 20), 600, 150, 0, 0, 50},
        // Overlapping bursts: the later end counts.
        RuleCase{Plan(2, 0, 100, 30, 40), 600, 305, 1, 25, -1},   // periodic 300-330, mid 280-320
        RuleCase{Plan(2, 0, 100, 10, 60), 600, 305, 1, 25, -1},   // periodic 300-310, mid 270-330
        RuleCase{Plan(2, 30, 0, 0, 600), 600, 10, 1, 590, -1},    // start burst inside the mid one
        // Continuous: always active, nothing to count down.
        RuleCase{Plan(1, 0, 0, 0, 0), 600, 0, 1, 0, -1},
        RuleCase{Plan(1, 30, 60, 10, 20), 600, 599, 1, 0, -1},
        // None, an unknown mode, and a scheduled plan without phases: never active.
        RuleCase{Plan(0, 30, 60, 10, 20), 600, 0, 0, 0, -1},
        RuleCase{Plan(5, 30, 60, 10, 20), 600, 0, 0, 0, -1},
        RuleCase{Plan(2, 0, 0, 0, 0), 600, 0, 0, 0, -1}));

TEST(AgitationWords, DescribeAndFormat)
{
    const struct {
        storage::AgitationPlan P;
        const char* Text;
    } plans[] = {
        {Plan(2, 30, 60, 10, 0), "30 s au début, puis 10 s toutes les 60 s"},
        {Plan(2, 0, 120, 15, 0), "15 s toutes les 2 min"},
        {Plan(2, 10, 0, 0, 20), "10 s au début + 20 s à mi-parcours"},
        {Plan(2, 0, 60, 0, 0), "Planifiée (aucune phase)"},
        {Plan(2, 0, 0, 0, 120), "2 min à mi-parcours"},
        {Plan(2, 60, 60, 10, 10), "60 s au début, puis 10 s toutes les 60 s + 10 s à mi-parcours"},
        {Plan(1, 0, 0, 0, 0), "Continue"},
        {Plan(0, 0, 0, 0, 0), "Aucune"},
        {Plan(3, 30, 60, 10, 0), "Aucune"},
    };
    for (const auto& p : plans)
        EXPECT_EQ(timer::DescribeAgitation(p.P), QString::fromUtf8(p.Text));

    const struct {
        int64_t Seconds;
        const char* Text;
    } seconds[] = {{0, "0 s"}, {60, "60 s"}, {90, "90 s"}, {119, "119 s"}, {120, "2 min"},
                   {150, "150 s"}, {180, "3 min"}, {3600, "60 min"}};
    for (const auto& s : seconds)
        EXPECT_EQ(timer::FormatAgitationSeconds(s.Seconds), QString::fromUtf8(s.Text));
}

class CueTest : public EngineTest {
protected:
    int64_t AddSingleStep(const storage::AgitationPlan& plan, int64_t seconds)
    {
        ++count;
        const int64_t id = AddScenario(QStringLiteral("Agitation ") + QString::number(count), count);
        AddStep(id, 1, QStringLiteral("Révélateur"), seconds, 2, plan);
        Select(id);
        return id;
    }

    // Elapsed whole seconds of the running step at each melody start and stop.
    struct Edge {
        bool Start;
        int64_t Elapsed;
        bool operator==(const Edge& o) const { return Start == o.Start && Elapsed == o.Elapsed; }
    };
    std::vector<Edge> RunCollectingMelodyEdges(int64_t totalMs)
    {
        std::vector<Edge> edges;
        for (int64_t t = 0; t < totalMs; t += 100) {
            const int starts = sound.Count(Op::Play, QStringLiteral("melody.wav"));
            const int stops = sound.Count(Op::Stop, QStringLiteral("melody.wav"));
            clock.AdvanceMs(100);
            timer::RunTick();
            const int64_t elapsed = Step(0).Finished ? Step(0).DurationSec : Step(0).DurationSec - Step(0).RemainingSec;
            if (sound.Count(Op::Play, QStringLiteral("melody.wav")) > starts)
                edges.push_back({true, elapsed});
            if (sound.Count(Op::Stop, QStringLiteral("melody.wav")) > stops)
                edges.push_back({false, elapsed});
        }
        return edges;
    }

    int count = 0;
};

TEST_F(CueTest, MelodySwitchesOnTheEdgesOfEachPhaseOnly)
{
    AddSingleStep(Plan(2, 30, 60, 10, 0), 600);
    timer::StartCountdown();
    // The start burst begins with the start.
    EXPECT_EQ(sound.Count(Op::Play, QStringLiteral("melody.wav")), 1);
    EXPECT_EQ(timer::MelodyPlaying, 1);
    ASSERT_FALSE(sound.Events.empty());
    EXPECT_TRUE(sound.Events.back().Looped);

    std::vector<Edge> edges = RunCollectingMelodyEdges(601'000);
    std::vector<Edge> expected{{false, 30}};
    for (int64_t s = 60; s <= 540; s += 60) {
        expected.push_back({true, s});
        expected.push_back({false, s + 10});
    }
    ASSERT_EQ(edges.size(), expected.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_EQ(edges[i].Start, expected[i].Start) << "edge " << i;
        EXPECT_EQ(edges[i].Elapsed, expected[i].Elapsed) << "edge " << i;
    }
    EXPECT_EQ(timer::MelodyPlaying, 0);
    // Beeps and the bell still sound.
    EXPECT_EQ(sound.Plays(QStringLiteral("short.wav")), 5);
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
}

TEST_F(CueTest, PauseResetAndScenarioChangeStopTheMelody)
{
    AddSingleStep(Plan(2, 30, 0, 0, 0), 120);
    timer::StartCountdown();
    Run(5'000);
    EXPECT_EQ(timer::MelodyPlaying, 1);
    timer::StopCountdown();
    EXPECT_EQ(timer::MelodyPlaying, 0);
    EXPECT_EQ(sound.Count(Op::Stop, QStringLiteral("melody.wav")), 1);
    timer::StartCountdown();
    EXPECT_EQ(timer::MelodyPlaying, 1);
    timer::ResetRunStep(0);
    EXPECT_EQ(timer::MelodyPlaying, 0);
    timer::StartCountdown();
    EXPECT_EQ(timer::MelodyPlaying, 1);
    AddSingleStep(Plan(0, 0, 0, 0, 0), 60);   // selecting another scenario
    EXPECT_EQ(timer::MelodyPlaying, 0);
    EXPECT_EQ(timer::KeepAwakeOn, 0);
    EXPECT_EQ(sound.Count(Op::Play, QStringLiteral("melody.wav")), 3);
    EXPECT_EQ(sound.Count(Op::Stop, QStringLiteral("melody.wav")), 3);
}

TEST_F(CueTest, ContinuousAgitationPlaysNoMelody)
{
    AddSingleStep(Plan(1, 0, 0, 0, 0), 20);
    timer::StartCountdown();
    Run(10'000);
    EXPECT_EQ(timer::RunningAgitation.Active, 1);
    EXPECT_EQ(timer::RunningAgitationMode, 1);
    EXPECT_EQ(timer::KeepAwakeOn, 1);
    Run(11'000);
    EXPECT_EQ(sound.Count(Op::Play, QStringLiteral("melody.wav")), 0);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::MelodyFallback, true), 0);
    EXPECT_EQ(timer::RunningAgitationMode, 0);
    EXPECT_EQ(timer::RunningAgitation.Active, 0);
}

TEST_F(CueTest, MuteSilencesOnlyTheMelody)
{
    AddSingleStep(Plan(2, 0, 20, 10, 0), 60);
    timer::ToggleMute();
    EXPECT_EQ(timer::MelodyMuted, 1);
    timer::StartCountdown();
    Run(25'000);   // inside the burst at 20-29
    EXPECT_EQ(timer::RunningAgitation.Active, 1);
    EXPECT_EQ(sound.Count(Op::Play, QStringLiteral("melody.wav")), 0);
    // Unmuted during a phase: starts at once.
    timer::ToggleMute();
    EXPECT_EQ(sound.Count(Op::Play, QStringLiteral("melody.wav")), 1);
    // Muted again: stops at once.
    timer::ToggleMute();
    EXPECT_EQ(sound.Count(Op::Stop, QStringLiteral("melody.wav")), 1);
    EXPECT_EQ(timer::MelodyPlaying, 0);
    Run(36'000);
    EXPECT_EQ(sound.Count(Op::Play, QStringLiteral("melody.wav")), 1);
    EXPECT_EQ(sound.Plays(QStringLiteral("short.wav")), 5);
    EXPECT_EQ(sound.Plays(QStringLiteral("long.wav")), 1);
}

TEST_F(CueTest, MissingCuesFallBackToTheSystemSoundProgram)
{
    timer::FreeSounds();
    ASSERT_TRUE(QFile::remove(soundDir.filePath(QStringLiteral("melody.wav"))));
    EXPECT_EQ(timer::LoadSounds(soundDir.path()), 1);   // short and long are there
    EXPECT_EQ(timer::MelodySound, 0);
    sound.Events.clear();

    AddSingleStep(Plan(2, 10, 30, 5, 0), 60);
    timer::StartCountdown();
    Run(61'000);
    // One fallback per phase start (0, 30), never stopped.
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::MelodyFallback, true), 2);
    EXPECT_EQ(sound.Count(Op::Stop, QStringLiteral("melody.wav")), 0);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::BeepFallback, true), 0);

    // Without short.wav and long.wav the beeps and the bell fall back too.
    timer::FreeSounds();
    QFile::remove(soundDir.filePath(QStringLiteral("short.wav")));
    QFile::remove(soundDir.filePath(QStringLiteral("long.wav")));
    EXPECT_EQ(timer::LoadSounds(soundDir.path()), 0);
    timer::StartCountdown();
    Run(61'000);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::BeepFallback, true), 5);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::EndFallback, true), 1);
}

TEST_F(CueTest, NoAudioDeviceMeansEveryCueFallsBack)
{
    timer::FreeSounds();
    sound.Events.clear();
    sound.DeviceAvailable = false;
    EXPECT_EQ(timer::InitSounds(), 0);
    EXPECT_EQ(timer::ShortSound, 0);
    EXPECT_EQ(timer::LongSound, 0);
    EXPECT_EQ(timer::MelodySound, 0);
    timer::PlayCountdownBeep();
    timer::PlayEndSound();
    timer::StartMelody();
    timer::StopMelody();
    timer::StopEndSound();
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::BeepFallback, true), 1);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::EndFallback, true), 1);
    EXPECT_EQ(launcher.CountOf(platform::ExternalCommand::MelodyFallback, true), 1);
    EXPECT_TRUE(sound.Events.empty());
}

TEST_F(CueTest, SoundsAreFoundInTheFolderAndFreedOnce)
{
    EXPECT_NE(timer::ShortSound, 0);
    EXPECT_NE(timer::LongSound, 0);
    EXPECT_NE(timer::MelodySound, 0);
    timer::StopEndSound();
    EXPECT_EQ(sound.Count(Op::Stop, QStringLiteral("long.wav")), 1);
    // An empty file does not count as a cue.
    QFile f(soundDir.filePath(QStringLiteral("empty.wav")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(timer::LoadSoundFile(QStringLiteral("empty.wav"), soundDir.path()), 0);
    EXPECT_EQ(timer::LoadSoundFile(QStringLiteral("absent.wav"), soundDir.path()), 0);

    timer::FreeSounds();
    timer::FreeSounds();
    for (const char* name : {"short.wav", "long.wav", "melody.wav"})
        EXPECT_EQ(sound.Count(Op::Free, QString::fromLatin1(name)), 1) << name;
    EXPECT_EQ(timer::ShortSound, 0);
}

} // namespace
