// The main window paints again only what changed: after every tick and key, what the window
// holds (its backing store, painted piece by piece) equals the whole picture drawn afresh, and a
// tick that changes a second repaints a small part of the window, one that changes nothing none.
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/StartUp.h"

using namespace windowtest;

namespace {

// Records the areas the window is asked to paint.
class PaintRecorder : public QObject {
public:
    // Union of every region the window was asked to paint; the loop clears it before each moment,
    // so its area covers that moment's repaint only.
    QRegion Painted;

protected:
    // Adds the paint event's region and returns false, so the event still reaches the window and
    // the window really paints; returning true would swallow the paint and leave the held picture
    // stale.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Sums the rectangles' areas, which QRegion keeps apart from one another, so the sum is the area
// covered: rectangles of 100×20 and 50×10 give 2000 + 500 = 2500.
int AreaOf(const QRegion& region)
{
    int area = 0;
    for (const QRect& r : region)
        area += r.width() * r.height();
    return area;
}

// Paints what is pending, as the event loop would.
void Settle()
{
    // Three rounds, because handling one round can post further events (an update request that
    // then paints); each later round delivers what the round before it posted.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// What the window holds now, without painting it again.
QImage Held()
{
    QWidget* window = timer::MainWindowWidget();
    // Grabs what the window system holds for the window, converted to RGB32 so it compares pixel
    // by pixel with the image from Whole, which uses the same format.
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole picture of the present state, drawn afresh.
QImage Whole()
{
    // The size must match the window's 900×680, the size the loop also uses for windowArea; the
    // magenta fill stays wherever the drawing leaves a pixel untouched, and such a pixel then
    // differs from the held image.
    QImage image(900, 680, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    timer::DrawMainWindow(painter, 900, 680);
    return image;
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    // Images of different sizes count as differing everywhere, by the first image's area: 900×680
    // against any other size gives 612000.
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

} // namespace

// init gives every test function a fresh environment, with its clock, and a fresh database holding
// one scenario with the window already open; cleanup drops the database before the environment it
// was made in.
class RedrawTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void partialRedrawsLeaveTheWholePicture();

private:
    // Holds the fake clock that the ticks advance.
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

void RedrawTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>(testsupport::TempDatabase::Seed::Empty);
    QVERIFY(db_->Ok());
    // The scenario's id; the three steps below are attached to it in positions 0, 1 and 2.
    const int64_t id = AddScenario(QStringLiteral("Rodinal 1+50"), 1);
    // Agitation for the first 30 s, then 10 s every 60 s: the panel blinks while it lasts.
    AddStep(id, 0, QStringLiteral("Révélateur"), 95, 2, Plan(2, 30, 60, 10, 0));
    // The last argument is 0 here: no agitation plan, so this step and the next never blink.
    AddStep(id, 1, QStringLiteral("Arrêt"), 30, 0);
    AddStep(id, 2, QStringLiteral("Fixateur"), 300, 0);
    // The check expects 1 before the window opens, so the window shows this scenario.
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    Environment::OpenWindow();
    // Lets the window's first full paint finish before the test function begins.
    Settle();
}

void RedrawTest::cleanup()
{
    db_.reset();
    env_.reset();
}

void RedrawTest::partialRedrawsLeaveTheWholePicture()
{
    // The recorder is installed on the window itself, so it sees every paint event sent to the
    // window.
    PaintRecorder recorder;
    timer::MainWindowWidget()->installEventFilter(&recorder);
    const int windowArea = 900 * 680;

    // One step of the sequence: its action, the largest share of the window it may repaint (-1
    // skips that check), and whether it must repaint nothing.
    struct Moment {
        const char* What;
        std::function<void()> Act;
        int MostPaintedPercent;   // -1: not measured
        bool NothingPainted;
    };
    // Builds an action that moves the fake clock by ms and then runs the timer handler, as the
    // real timer would.
    auto tick = [this](int64_t ms) {
        return [this, ms] {
            env_->Clock.AdvanceMs(ms);
            timer::HandleTimerEvent();
        };
    };
    // The moments run in order and each builds on the clock and state the one before left: from
    // Space, the ticks add up to 100, 200, 500, 1100, 31100 ms and so on, up to 106300 ms at the
    // last, past the 95 s step; a 40% limit allows 244800 of the 612000 pixels.
    const std::vector<Moment> moments = {
        {"Space starts the step", [] { PressKey(Qt::Key_Space); }, -1, false},
        {"first tick", tick(100), -1, false},
        {"a tick within the second and the blink", tick(100), -1, true},
        {"the blink turns", tick(300), 40, false},
        {"the second changes", tick(600), 40, false},
        {"the agitation ends", tick(30'000), -1, false},
        {"a quiet tick", tick(100), -1, true},
        {"a second passes", tick(1'000), 10, false},
        {"Down: another step is selected", [] { PressKey(Qt::Key_Down); }, -1, false},
        {"a second passes while another is selected", tick(1'000), 10, false},
        {"M: mute, with its status line", [] { PressKey(Qt::Key_M); }, -1, false},
        {"the status line expires", tick(3'100), -1, false},
        {"Up: back to the counting step", [] { PressKey(Qt::Key_Up); }, -1, false},
        {"the next agitation", tick(30'000), -1, false},
        {"the step ends", tick(40'000), -1, false},
    };
    for (const Moment& m : moments) {
        recorder.Painted = QRegion();
        m.Act();
        Settle();
        // Both pictures are taken after Settle, so they describe the same state.
        const QImage held = Held();
        const QImage whole = Whole();
        const int differing = DifferingPixels(held, whole);
        // The two images are saved only on a mismatch, so they can be compared side by side.
        if (differing != 0) {
            held.save(ArtifactsDir() + QStringLiteral("/main-window-partial-held.png"));
            whole.save(ArtifactsDir() + QStringLiteral("/main-window-partial-whole.png"));
        }
        QVERIFY2(differing == 0, qPrintable(QString::fromUtf8(m.What) + QStringLiteral(": ")
                                             + QString::number(differing) + QStringLiteral(" pixels differ")));
        const int painted = AreaOf(recorder.Painted);
        if (m.NothingPainted)
            QVERIFY2(painted == 0, qPrintable(QString::fromUtf8(m.What) + QStringLiteral(": ") + QString::number(painted)));
        // Compared as painted × 100 against area × percent to stay in integers: with 10% at most
        // 61200 pixels may be painted, and at least one must be.
        if (m.MostPaintedPercent >= 0)
            QVERIFY2(painted > 0 && painted * 100 <= windowArea * m.MostPaintedPercent,
                     qPrintable(QString::fromUtf8(m.What) + QStringLiteral(": ") + QString::number(painted)
                                + QStringLiteral(" pixels painted")));
    }
    // The final picture is saved for inspection whatever the outcome.
    Held().save(ArtifactsDir() + QStringLiteral("/main-window-after-partial-redraws.png"));
}

// QTEST_MAIN creates the application and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(RedrawTest)
#include "test_window_redraw.moc"
