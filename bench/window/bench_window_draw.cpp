// One complete drawing of the 900 x 680 main window into an image, as the window does ten
// times a second: a ready step, a counting step in agitation, and the chooser open.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/Clock.h"
#include "storage/Agitation.h"
#include "timer/MainWindow.h"
#include "timer/State.h"

namespace {

// Begins with ResetProcessState so that each benchmark draws from the same state, whatever the one
// before it set (running step, agitation, chooser), then adds six steps with agitation presets and
// twelve active scenarios for the chooser, and loads fonts and the UI scale that the drawing uses.
void FillScenario()
{
    timer::ResetProcessState();
    timer::CurrentDevelopmentId = 1;
    timer::CurrentDevelopmentName = QStringLiteral("Développement N&B (exemple)");
    const struct {
        const char* Label;
        int64_t Seconds;
        int Preset;
    } steps[] = {{"Révélateur", 390, 1}, {"Bain d'arrêt", 30, 2}, {"Fixateur", 300, 1}, {"Lavage", 600, 0},
                 {"Agent mouillant", 60, 0}, {"Séchage", 60, 0}};
    for (const auto& s : steps) {
        timer::RunStep step;
        step.Label = QString::fromUtf8(s.Label);
        // All three durations equal the full length, so nothing has yet been counted down on any
        // step.
        step.DurationSec = step.RemainingSec = step.OriginalSec = s.Seconds;
        storage::FillAgitationPreset(s.Preset, step.Agit);
        timer::RunSteps.push_back(step);
    }
    for (int i = 1; i <= 12; ++i)
        timer::ActiveDevelopments.push_back({i, QStringLiteral("Scénario %1").arg(i)});
    timer::LoadBaseFonts();
    timer::UpdateUiScale();
}

void Draw(benchmark::State& state)
{
    // The image is made once, outside the timed loop, so each iteration measures only the painting
    // over it; its 900 x 680 matches the size given to DrawMainWindow.
    QImage image(900, 680, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        timer::DrawMainWindow(painter, 900, 680);
        // Ending the painter before reading the pixels makes the drawing complete; DoNotOptimize
        // then keeps the unread result from being optimised away.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ReadyStep(benchmark::State& state)
{
    FillScenario();
    Draw(state);
}
BENCHMARK(BM_ReadyStep)->Unit(benchmark::kMicrosecond);

void BM_CountingStepInAgitation(benchmark::State& state)
{
    FillScenario();
    timer::RunningStepIndex = 0;
    // Step 0 runs with 372 of its 390 s left, and EndMs is set 372,000 ms after the current clock
    // to agree with it.
    timer::RunSteps[0].RemainingSec = 372;
    timer::RunSteps[0].EndMs = platform::MillisecondClock() + 372000;
    timer::RunningAgitation.Active = 1;
    timer::RunningAgitation.RemainingSec = 42;
    timer::RunningAgitation.NextInSec = -1;
    timer::RunningAgitationMode = 2;
    Draw(state);
}
BENCHMARK(BM_CountingStepInAgitation)->Unit(benchmark::kMicrosecond);

void BM_ChooserOpen(benchmark::State& state)
{
    FillScenario();
    timer::ChooserOpen = 1;
    // The cursor lies within the twelve entries that FillScenario adds.
    timer::ChooserCursor = 9;
    Draw(state);
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen only when no platform is chosen, so setting QT_QPA_PLATFORM still selects another
    // one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The GUI application must exist before any font or painter is used in the benchmarks.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    timer::ResetProcessState();
    return 0;
}
