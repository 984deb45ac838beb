#include "timer/MainWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/Clock.h"
#include "platform/KeyPresses.h"
#include "storage/Settings.h"
#include "timer/Agitation.h"
#include "timer/Format.h"
#include "timer/InfoLine.h"
#include "timer/Keys.h"
#include "timer/RunSteps.h"
#include "timer/StartUp.h"
#include "timer/State.h"

namespace timer {

namespace {

// Colours of the picture.
constexpr QRgb kBackground = qRgb(22, 24, 28);
constexpr QRgb kPanel = qRgb(34, 37, 43);
constexpr QRgb kPanelAgitation = qRgb(85, 42, 10);
constexpr QRgb kSelectedRow = qRgb(60, 65, 75);
constexpr QRgb kGrey = qRgb(150, 155, 165);
constexpr QRgb kAmber = qRgb(255, 190, 70);
constexpr QRgb kRed = qRgb(240, 80, 80);
constexpr QRgb kOrange = qRgb(255, 120, 0);
constexpr QRgb kGreen = qRgb(80, 220, 120);
constexpr QRgb kWhite = qRgb(235, 235, 235);
constexpr QRgb kLight = qRgb(190, 195, 205);

// The window: a canvas with no controls. Its events go to the main loop's handlers.
class MainCanvas : public QWidget {
public:
    MainCanvas()
    {
        setWindowTitle(kWindowTitle);
        setFocusPolicy(Qt::StrongFocus);
        // Everything is painted on each frame; nothing underneath needs erasing first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        ticker_->setInterval(100);
        QObject::connect(ticker_, &QTimer::timeout, this, [] { HandleTimerEvent(); });
    }

    void StartTimer() { ticker_->start(); }
    void StopTimer() { ticker_->stop(); }

    // The picture is drawn in surface pixels: the layout scale already accounts for
    // high-resolution screens.
    QSize SurfaceSize() const
    {
        const qreal ratio = devicePixelRatioF();
        return QSize(qRound(width() * ratio), qRound(height() * ratio));
    }
    // An area in surface pixels as an area of the window, rounded outwards.
    QRegion WindowRegionOf(const QRegion& area) const;
    // An area of the window in surface pixels, rounded outwards.
    QRect SurfaceRectOf(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        HandleResize();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int id = ShortcutIdOfKey(event->key(), event->modifiers());
        if (id < 0) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // A key acts once per press, in the main window as in the chooser: holding Space must not
        // start, pause and restart a step, nor a letter open its window again and again. The
        // platform's auto-repeat flag is not enough for that (X11 leaves it off).
        if (!platform::IsNewKeyPress(*event))
            return;
        HandleShortcut(id);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The window never closes by itself: the program decides whether to quit.
        event->ignore();
        HandleCloseRequest();
    }

private:
    QTimer* ticker_ = new QTimer(this);   // the window's only timer
};

MainCanvas* Canvas()
{
    return dynamic_cast<MainCanvas*>(MainWindow.get());
}

QFont MakeArial(int pixelSize, bool bold)
{
    // Pixel sizes: text then has the same size in surface pixels on every system, and the
    // "Ag" measurement gives a base scale of 1 (Arial, or its metric twin Liberation Sans).
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

int RoundHalfAway(double v)
{
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

QFontMetricsF MetricsOf(const QPaintDevice* device, const QFont& font)
{
    return device != nullptr ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

struct TextSize {
    int Width = 0;
    int Height = 0;
    int Ascent = 0;
};

// The description of a font that tells it from the others, worked out once per font: the
// picture is laid out at every tick with the same few fonts.
const QString& KeyOfFont(const QFont& font)
{
    static std::vector<std::pair<QFont, QString>> known;
    for (const auto& [f, key] : known)
        if (f == font)
            return key;
    if (known.size() >= 16)
        known.clear();
    known.emplace_back(font, font.key());
    return known.back().second;
}

// The layout of the text in the font, made on first use.
const LaidOutText& LayOut(const QPaintDevice* device, const QFont& font, const QString& text)
{
    const QString key = KeyOfFont(font) + QLatin1Char('|') + text;
    auto found = LaidOutTexts.constFind(key);
    if (found != LaidOutTexts.constEnd())
        return *found;
    // Countdowns and status texts keep changing: start again rather than grow without end.
    if (LaidOutTexts.size() >= 512)
        LaidOutTexts.clear();
    LaidOutText laid;
    laid.Layout.setText(text);
    laid.Layout.setTextFormat(Qt::PlainText);
    laid.Layout.prepare(QTransform(), font);
    const QFontMetricsF metrics = MetricsOf(device, font);
    laid.Width = qRound(metrics.horizontalAdvance(text));
    laid.Height = qRound(metrics.height());
    laid.Ascent = qRound(metrics.ascent());
    return *LaidOutTexts.insert(key, laid);
}

TextSize MeasureText(const QPaintDevice* device, const QFont& font, const QString& text)
{
    const LaidOutText& laid = LayOut(device, font, text);
    TextSize size;
    size.Width = laid.Width;
    size.Height = laid.Height;
    size.Ascent = laid.Ascent;
    return size;
}

// One thing the picture is made of: a filled box, or a text with the top-left corner of its box.
struct DrawItem {
    bool IsText = false;
    QRect Box;          // the box filled, or the text's box (its measured width and height)
    QColor Colour;
    QString Text;
    QFont Font;
    bool Opaque = false;   // a text on its own black box
    int Ascent = 0;

    bool operator==(const DrawItem&) const = default;

    // Every pixel the item may touch: glyphs may reach out of the text's box.
    QRect Reach() const
    {
        if (!IsText)
            return Box;
        const int margin = Font.pixelSize() / 4 + 2;
        return Box.adjusted(-margin, -margin, margin, margin);
    }
};

// Qt keeps rendered glyphs only up to this pixel size; larger text is drawn from its outlines.
constexpr int kLargestCachedGlyph = 64;

// The text drawn once on a transparent picture with a margin for overhanging glyphs, kept while
// it is among the last few used.
const QImage& LargeTextPicture(const DrawItem& item, int margin)
{
    const QString key = KeyOfFont(item.Font) + QLatin1Char('|') + item.Colour.name(QColor::HexArgb)
        + QLatin1Char('|') + item.Text;
    for (size_t i = 0; i < LargeTextPictures.size(); ++i) {
        if (LargeTextPictures[i].Key == key) {
            std::rotate(LargeTextPictures.begin() + static_cast<std::ptrdiff_t>(i),
                        LargeTextPictures.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        LargeTextPictures.end());
            return LargeTextPictures.back().Picture;
        }
    }
    QImage picture(item.Box.width() + 2 * margin, item.Box.height() + 2 * margin,
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setFont(item.Font);
        p.setPen(item.Colour);
        p.drawText(QPoint(margin, margin + item.Ascent), item.Text);
    }
    if (LargeTextPictures.size() >= 8)
        LargeTextPictures.erase(LargeTextPictures.begin());
    LargeTextPictures.push_back({key, std::move(picture)});
    return LargeTextPictures.back().Picture;
}

// Paints the items in order, only those that reach into the area. The glyphs of texts are held
// back until the next box fill (or the end), so that the black box of one text never cuts the
// descenders of the text above it: the scenario name's box reaches into the help line's.
void PaintItems(QPainter& painter, const std::vector<DrawItem>& items, const QRect& area)
{
    std::vector<const DrawItem*> pending;
    auto flush = [&painter, &pending] {
        for (const DrawItem* g : pending) {
            if (g->Font.pixelSize() > kLargestCachedGlyph) {
                const int margin = g->Font.pixelSize() / 4;
                painter.drawImage(g->Box.topLeft() - QPoint(margin, margin), LargeTextPicture(*g, margin));
                continue;
            }
            painter.setFont(g->Font);
            painter.setPen(g->Colour);
            painter.drawStaticText(g->Box.topLeft(), LayOut(painter.device(), g->Font, g->Text).Layout);
        }
        pending.clear();
    };
    for (const DrawItem& item : items) {
        if (!item.Reach().intersects(area))
            continue;
        if (!item.IsText) {
            flush();
            if (!item.Box.isEmpty())
                painter.fillRect(item.Box, item.Colour);
            continue;
        }
        if (item.Opaque && !item.Box.isEmpty())
            painter.fillRect(item.Box, QColor(0, 0, 0));
        pending.push_back(&item);
    }
    flush();
}

// Where two pictures of the same size differ: the places of the items that changed, before and
// after. Everything else is covered by the same items in the same order.
QRegion ChangedArea(const std::vector<DrawItem>& before, const std::vector<DrawItem>& after, const QRect& whole)
{
    if (before.size() != after.size())
        return QRegion(whole);
    QRegion changed;
    for (size_t i = 0; i < after.size(); ++i) {
        if (before[i] == after[i])
            continue;
        changed += before[i].Reach() & whole;
        changed += after[i].Reach() & whole;
    }
    return changed;
}

// Lays the picture out as a list of items, measuring texts for the device they will be drawn on.
class Surface {
public:
    explicit Surface(const QPaintDevice* device) : device_(device) {}

    void Fill(int x, int y, int w, int h, const QColor& colour)
    {
        DrawItem item;
        item.Box = QRect(x, y, w, h);
        item.Colour = colour;
        Items.push_back(std::move(item));
    }

    TextSize Measure(const QFont& font, const QString& text) { return MeasureText(device_, font, text); }

    // The text as it fits in `width`: whole, or its beginning followed by "…", never cut silently
    // by the text beside it or the window's edge.
    QString Fitted(const QFont& font, const QString& text, int width)
    {
        if (Measure(font, text).Width <= width)
            return text;
        return MetricsOf(device_, font).elidedText(text, Qt::ElideRight, std::max(0, width));
    }

    // The text with the top-left corner of its box at (x, y); the box is filled with black
    // first unless the text is transparent.
    void Text(int x, int y, const QString& text, const QFont& font, const QColor& colour, bool opaque,
              const TextSize& size)
    {
        DrawItem item;
        item.IsText = true;
        item.Box = QRect(x, y, size.Width, size.Height);
        item.Colour = colour;
        item.Text = text;
        item.Font = font;
        item.Opaque = opaque;
        item.Ascent = size.Ascent;
        Items.push_back(std::move(item));
    }

    void Text(int x, int y, const QString& text, const QFont& font, QRgb colour, bool opaque = true)
    {
        Text(x, y, text, font, QColor(colour), opaque, Measure(font, text));
    }

    // Right edge of the text at x.
    void TextRight(int right, int y, const QString& text, const QFont& font, QRgb colour)
    {
        const TextSize size = Measure(font, text);
        Text(right - size.Width, y, text, font, QColor(colour), true, size);
    }

    void Centred(int x, int y, int w, int h, const QString& text, const QFont& font, const QColor& colour,
                 bool opaque)
    {
        const TextSize size = Measure(font, text);
        Text(x + (w - size.Width) / 2, y + (h - size.Height) / 2, text, font, colour, opaque, size);
    }

    std::vector<DrawItem> Items;

private:
    const QPaintDevice* device_;
};

void DrawChooser(Surface& surface, int W, int H);
void LayOutMainPicture(Surface& surface, int W, int H);
std::vector<DrawItem> MainPictureItems(const QPaintDevice* device, int W, int H);

// The picture last asked for on the window, in surface pixels: the next one is compared with it.
std::vector<DrawItem> LastPicture;
QSize LastPictureSize;

// A picture may be drawn before the window chose its scale (into an image, in tests and benchmarks).
void EnsureScaledFonts()
{
    if (!CountdownFont || !ScaledHeadingFont || !ScaledTextFont || !ChooserRowFont)
        LoadScaledFonts();
}

QRegion MainCanvas::WindowRegionOf(const QRegion& area) const
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0)
        return area;
    QRegion out;
    for (const QRect& r : area) {
        const QPoint topLeft(static_cast<int>(std::floor(r.left() / ratio)), static_cast<int>(std::floor(r.top() / ratio)));
        const QPoint end(static_cast<int>(std::ceil((r.right() + 1) / ratio)),
                         static_cast<int>(std::ceil((r.bottom() + 1) / ratio)));
        out += QRect(topLeft, end - QPoint(1, 1));
    }
    return out;
}

QRect MainCanvas::SurfaceRectOf(const QRect& r) const
{
    const qreal ratio = devicePixelRatioF();
    const QPoint topLeft(static_cast<int>(std::floor(r.left() * ratio)), static_cast<int>(std::floor(r.top() * ratio)));
    const QPoint end(static_cast<int>(std::ceil((r.right() + 1) * ratio)),
                     static_cast<int>(std::ceil((r.bottom() + 1) * ratio)));
    return QRect(topLeft, end - QPoint(1, 1));
}

void MainCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QSize size = SurfaceSize();
    if (ratio != 1.0)
        painter.scale(1.0 / ratio, 1.0 / ratio);
    // The parts asked for are painted from the picture they were asked for, so that the window
    // shows one picture throughout; the whole window (shown, uncovered, resized) from a new one.
    const QRect whole = rect();
    if (size != LastPictureSize || LastPicture.empty() || QRegion(whole).subtracted(event->region()).isEmpty()) {
        LastPicture = MainPictureItems(this, size.width(), size.height());
        LastPictureSize = size;
    }
    PaintItems(painter, LastPicture, SurfaceRectOf(event->rect()));
}

} // namespace

void LoadBaseFonts()
{
    if (!HeadingFont)
        HeadingFont = MakeArial(22, true);
    if (!TextFont)
        TextFont = MakeArial(12, false);
}

int OpenMainWindow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 0;
    auto window = std::make_unique<MainCanvas>();
    MainCanvas* canvas = window.get();
    LastPicture.clear();
    LastPictureSize = QSize();
    canvas->resize(900, 680);
    canvas->move(screen->availableGeometry().center() - QPoint(450, 340));
    MainWindow = std::move(window);
    canvas->show();
    canvas->raise();
    canvas->activateWindow();
    canvas->StartTimer();
    return 1;
}

QWidget* MainWindowWidget()
{
    return MainWindow.get();
}

void StopMainWindowTimer()
{
    if (MainCanvas* canvas = Canvas())
        canvas->StopTimer();
}

void UpdateUiScale()
{
    if (BaseScaleMeasured == 0) {
        BaseScale = MeasureBaseScale();
        BaseScaleMeasured = 1;
    }
    const double wanted = storage::UiScaleSetting > 0 ? storage::UiScaleSetting : DetectBackingScale();
    if (std::fabs(wanted - UiScale) > 0.01 || !CountdownFont) {
        UiScale = wanted;
        LoadScaledFonts();
    }
}

double MeasureBaseScale()
{
    const QFont font = MakeArial(100, false);
    const QFontMetricsF metrics = MainWindow ? QFontMetricsF(font, MainWindow.get()) : QFontMetricsF(font);
    const int height = qRound(metrics.size(0, QStringLiteral("Ag")).height());
    if (height <= 0)
        return 1.0;
    return std::clamp(RoundHalfAway(height / 115.0 * 2.0) / 2.0, 1.0, 4.0);
}

double DetectBackingScale()
{
    double ratio = 1.0;
    if (MainWindow && MainWindow->width() > 0)
        ratio = MainWindow->devicePixelRatioF();
    return std::clamp(RoundHalfAway(4.0 * ratio) / 4.0, 1.0, 4.0);
}

void LoadScaledFonts()
{
    CountdownFont = MakeArial(ScaledFontSize(72), true);
    ScaledHeadingFont = MakeArial(ScaledFontSize(22), true);
    ScaledTextFont = MakeArial(ScaledFontSize(12), false);
    ChooserRowFont = MakeArial(ScaledFontSize(12), false);
}

int ScaledFontSize(int points)
{
    const double base = BaseScale > 0 ? BaseScale : 1.0;
    const int size = static_cast<int>(points * UiScale / base + 0.5);
    return size < 6 ? 6 : size;
}

int ScalePx(double v)
{
    return static_cast<int>(v * UiScale + 0.5);
}

int BlinkOn()
{
    return (platform::MillisecondClock() / 450) % 2 == 0 ? 1 : 0;
}

namespace {

// Asks for the picture as the state now stands; painted by the event loop, or at once.
void Redraw(bool now)
{
    MainCanvas* canvas = Canvas();
    if (canvas == nullptr)
        return;
    // Only what changed since the last picture asked for is painted again: a tick that changes
    // nothing costs no painting, one that changes a second repaints the digits.
    const QSize size = canvas->SurfaceSize();
    std::vector<DrawItem> picture = MainPictureItems(canvas, size.width(), size.height());
    QRegion changed;
    const bool whole = size != LastPictureSize || LastPicture.empty();
    if (!whole)
        changed = canvas->WindowRegionOf(ChangedArea(LastPicture, picture, QRect(QPoint(0, 0), size)));
    LastPicture = std::move(picture);
    LastPictureSize = size;
    if (now) {
        if (whole)
            canvas->repaint();
        else if (!changed.isEmpty())
            canvas->repaint(changed);
    } else if (whole) {
        canvas->update();
    } else if (!changed.isEmpty()) {
        canvas->update(changed);
    }
}

} // namespace

void DrawMainWindow()
{
    Redraw(false);
}

void DrawMainWindowNow()
{
    Redraw(true);
}

std::vector<PictureText> MainPictureTexts(const QPaintDevice* device, int width, int height)
{
    std::vector<PictureText> texts;
    for (const DrawItem& item : MainPictureItems(device, width, height))
        if (item.IsText)
            texts.push_back({item.Text, item.Box});
    return texts;
}

void DrawCentredText(QPainter& painter, int x, int y, int w, int h, const QString& text,
                     const QFont& font, const QColor& colour, bool opaque)
{
    Surface surface(painter.device());
    surface.Centred(x, y, w, h, text, font, colour, opaque);
    PaintItems(painter, surface.Items, QRect(INT_MIN / 4, INT_MIN / 4, INT_MAX / 2, INT_MAX / 2));
}

void DrawMainWindow(QPainter& painter, int W, int H)
{
    if (!painter.isActive())
        return;
    PaintItems(painter, MainPictureItems(painter.device(), W, H), QRect(0, 0, W, H));
}

namespace {

std::vector<DrawItem> MainPictureItems(const QPaintDevice* device, int W, int H)
{
    EnsureScaledFonts();
    Surface surface(device);
    LayOutMainPicture(surface, W, H);
    return std::move(surface.Items);
}

// The rows of the step list in view when `fits` rows fit: the selected step and the counting
// one are always among them. Whole from the top while they can be; otherwise the window onto the
// list ends on the lower of the two; when the two lie too far apart for one window, the counting
// step keeps a line of its own at the edge on its side (its number shows the gap).
std::vector<int> RowsInView(int count, int fits, int selected, int running)
{
    std::vector<int> rows;
    if (count <= 0 || fits <= 0)
        return rows;
    selected = std::clamp(selected, 0, count - 1);
    const bool other = running >= 0 && running < count && running != selected;
    if (fits >= count) {
        for (int i = 0; i < count; ++i)
            rows.push_back(i);
        return rows;
    }
    const int lo = other ? std::min(selected, running) : selected;
    const int hi = other ? std::max(selected, running) : selected;
    if (hi - lo + 1 <= fits) {
        const int first = hi < fits ? 0 : hi - fits + 1;
        for (int i = first; i < first + fits; ++i)
            rows.push_back(i);
        return rows;
    }
    // One line only: the counting step, whose time the panel does not show.
    if (fits == 1) {
        rows.push_back(running);
        return rows;
    }
    const int first = std::max(0, selected - (fits - 2));
    if (running < selected)
        rows.push_back(running);
    for (int i = first; i <= selected; ++i)
        rows.push_back(i);
    if (running > selected)
        rows.push_back(running);
    return rows;
}

// The big countdown's font: the nominal one, or a smaller one when the text would not fit its
// box (a large scale in a small window): the time is never cut.
QFont CountdownFontFitting(Surface& surface, const QString& text, int width, int height)
{
    const QFont& nominal = *CountdownFont;
    const TextSize size = surface.Measure(nominal, text);
    if (size.Width <= width && size.Height <= height)
        return nominal;
    const double ratio = std::min(size.Width > 0 ? double(width) / size.Width : 1.0,
                                  size.Height > 0 ? double(height) / size.Height : 1.0);
    return MakeArial(std::max(6, static_cast<int>(nominal.pixelSize() * ratio)), true);
}

void LayOutMainPicture(Surface& surface, int W, int H)
{
    auto px = [](double v) { return ScalePx(v); };
    const QFont& headingFont = *ScaledHeadingFont;
    const QFont& textFont = *ScaledTextFont;
    // Every one-line text stops at the room it has, ending with "…" when cut.
    auto fitted = [&surface](int x, int y, const QString& text, const QFont& font, QRgb colour, int room) {
        surface.Text(x, y, surface.Fitted(font, text, room), font, colour);
    };
    auto fittedRight = [&surface](int right, int y, const QString& text, const QFont& font, QRgb colour, int room) {
        surface.TextRight(right, y, surface.Fitted(font, text, room), font, colour);
    };
    // The beginning gives way so that the end (a time, a number of seconds) stays in view.
    auto keepingEnd = [&surface](const QFont& font, const QString& head, const QString& tail, int room) {
        const int tailWidth = surface.Measure(font, tail).Width;
        if (tailWidth >= room)
            return surface.Fitted(font, head + tail, room);
        return surface.Fitted(font, head, room - tailWidth) + tail;
    };

    surface.Fill(0, 0, W, H, QColor(kBackground));
    // The scenario's name stops short of the "n / N" counter at its right.
    const QString counter = ActiveDevelopments.size() > 1 && !RunSteps.empty()
        ? QString::number(CurrentDevelopmentIndex + 1) + QStringLiteral(" / ") + QString::number(ActiveDevelopments.size())
        : QString();
    const int nameRight = counter.isEmpty() ? W - px(30) : W - px(30) - surface.Measure(textFont, counter).Width - px(16);
    surface.Text(px(30), px(24), surface.Fitted(headingFont, CurrentDevelopmentName, nameRight - px(30)), headingFont,
                 kAmber);

    if (RunSteps.empty()) {
        // A scenario with a step that cannot be read has no run rather than a run without it:
        // the line under the name says which step, the middle of the window what to do.
        const QString unreadable = CurrentUnreadableStepsText();
        // The status line shows in every state: without steps it may be what says why.
        if (!StatusText.isEmpty() && platform::MillisecondClock() < StatusExpiresMs)
            fitted(px(30), px(80), StatusText, textFont, kAmber, W - px(60));
        else if (!unreadable.isEmpty())
            fitted(px(30), px(80), unreadable.section(QLatin1Char('\n'), 0, 0), textFont, kRed, W - px(60));
        surface.Centred(0, 0, W, H,
                        surface.Fitted(headingFont,
                                       unreadable.isEmpty() ? QStringLiteral("Aucune étape pour ce développement")
                                                            : kUnreadableStepSentence,
                                       W - px(60)),
                        headingFont, QColor(kWhite), true);
        DrawChooser(surface, W, H);
        return;
    }

    const RunStep& sel = *SelectRunStep(SelectedStepIndex);
    const int run = RunningStepIndex;
    const bool agitating = run >= 0 && RunningAgitation.Active == 1;
    const bool scheduled = agitating && RunningAgitationMode == 2;
    const bool selAgitating = scheduled && run == SelectedStepIndex;
    const bool blink = BlinkOn() == 1;
    const RunStep* running = (run >= 0 && run < RunStepCount()) ? &RunSteps[run] : nullptr;

    if (!counter.isEmpty())
        surface.TextRight(W - px(30), px(32), counter, textFont, kGrey);

    fitted(px(30), px(46),
           QStringLiteral("Haut/Bas : étape   Gauche/Droite scénario   Espace : démarrer/arrêter   Entrée : réinit.   M : muet   Échap : quitter"),
           textFont, kGrey, W - px(60));
    fitted(px(30), px(62),
           QStringLiteral("S : choisir   G : gérer   N : nouveau   W : assistant   I : mémo   T : outils   A : admin"),
           textFont, kGrey, W - px(60));

    // The status or information line stops short of the muted notice at its right.
    const QString mutedNotice = MelodyMuted
        ? surface.Fitted(textFont, QStringLiteral("Mélodie d'agitation coupée (M)"), (W - px(60)) / 2)
        : QString();
    const int lineRoom = (mutedNotice.isEmpty() ? W - px(30) : W - px(30) - surface.Measure(textFont, mutedNotice).Width - px(16))
        - px(30);
    if (!StatusText.isEmpty() && platform::MillisecondClock() < StatusExpiresMs) {
        fitted(px(30), px(80), StatusText, textFont, kAmber, lineRoom);
    } else {
        const QString notice = StockDeveloperNotice();
        if (!notice.isEmpty())
            fitted(px(30), px(80), notice, textFont, kRed, lineRoom);
        else
            fitted(px(30), px(80), DevelopmentInfoLine(), textFont, kGrey, lineRoom);
    }

    if (!mutedNotice.isEmpty())
        surface.TextRight(W - px(30), px(80), mutedNotice, textFont, kOrange);

    // The step list: its rows start at 330 and go down to the window's bottom. A window too short
    // for the selected and the counting step (a large scale) raises the list over the lower part
    // of the panel, and the list scrolls so that both stay in view.
    const int count = RunStepCount();
    const int rowH = px(34);
    const int lastY = H - px(34) - px(20);
    const bool otherRunning = running != nullptr && run != SelectedStepIndex;
    auto rowsFrom = [&](int top) { return lastY >= top ? (lastY - top) / rowH + 1 : 0; };
    const int wanted = std::min(count, otherRunning ? 2 : 1);
    int listTop = px(330);
    if (rowsFrom(listTop) < wanted)
        listTop = std::max(lastY - (wanted - 1) * rowH, px(100) + px(28) + px(3));
    // The line of the list's title and of the corrected time; the panel's texts end above it.
    const int listHead = listTop - px(28);
    auto above = [&surface, listHead](const QFont& font, int y) {
        return y + surface.Measure(font, QStringLiteral("Ag")).Height <= listHead;
    };

    surface.Fill(px(30), px(100), W - px(60), std::min(px(200), listHead - px(2) - px(100)),
                 QColor(selAgitating && blink ? kPanelAgitation : kPanel));

    if (above(headingFont, px(118)))
        fitted(px(50), px(118), QStringLiteral("Étape sélectionnée : ") + sel.Label, headingFont, kWhite, W - px(100));

    // The state, and right of it the time to the next agitation phase, share one line.
    QString next;
    if (run == SelectedStepIndex && !scheduled && RunningAgitationMode == 2 && RunningAgitation.NextInSec >= 0)
        next = keepingEnd(textFont, QStringLiteral("Prochaine agitation dans "), FormatDuration(RunningAgitation.NextInSec),
                          (W - px(100)) / 2);
    const int stateRoom = W - px(100) - (next.isEmpty() ? 0 : surface.Measure(textFont, next).Width + px(16));
    if (selAgitating) {
        if (above(headingFont, px(148)))
            surface.Text(px(50), px(148),
                         keepingEnd(headingFont, QStringLiteral("AGITATION / RETOURNEMENT"),
                                    QStringLiteral("   (encore ") + QString::number(RunningAgitation.RemainingSec)
                                        + QStringLiteral(" s)"),
                                    W - px(100)),
                         headingFont, kOrange);
    } else if (above(textFont, px(154))) {
        if (run == SelectedStepIndex) {
            QString state = QStringLiteral("EN COURS");
            if (RunningAgitationMode == 1)
                state += QStringLiteral("   -   agitation continue");
            fitted(px(50), px(154), state, textFont, kGreen, stateRoom);
        } else if (sel.Finished) {
            fitted(px(50), px(154), QStringLiteral("TERMINÉ"), textFont, kRed, stateRoom);
        } else {
            fitted(px(50), px(154), QStringLiteral("PRÊT / PAUSE"), textFont, kGrey, stateRoom);
        }
    }
    if (!next.isEmpty() && above(textFont, px(154)))
        surface.TextRight(W - px(50), px(154), next, textFont, kAmber);

    {
        QString countdown;
        QRgb colour;
        if (sel.Finished) {
            countdown = QStringLiteral("00:00");
            colour = kRed;
        } else {
            countdown = FormatDuration(sel.RemainingSec);
            colour = selAgitating ? kOrange : kWhite;
        }
        const int boxH = std::min(px(145), listHead - px(2) - px(150));
        if (boxH > 0)
            surface.Centred(px(30), px(150), W - px(60), boxH, countdown,
                            CountdownFontFitting(surface, countdown, W - px(60), boxH), QColor(colour), true);
    }

    // The agitation line shares its row with the other running step's line, right of it; both
    // give way to a raised list, whose rows show the same.
    const bool lowLinesShown = above(textFont, px(276));
    if (sel.Agit.Mode != 0 && lowLinesShown)
        fitted(px(50), px(276), QStringLiteral("Agitation : ") + DescribeAgitation(sel.Agit), textFont, kGrey,
               otherRunning ? (W - px(100)) / 2 - px(16) : W - px(100));

    if (otherRunning && lowLinesShown) {
        // The step's label gives way so that its time stays in view, right of the agitation line.
        const QString time = QStringLiteral("  [") + FormatDuration(running->RemainingSec) + QLatin1Char(']');
        const QString head = scheduled && blink ? QStringLiteral("AGITATION - Autre étape en cours : ")
                                                : QStringLiteral("Autre étape en cours : ");
        fittedRight(W - px(50), px(276), keepingEnd(textFont, head + running->Label, time, (W - px(100)) / 2), textFont,
                    scheduled && blink ? kOrange : kAmber, (W - px(100)) / 2);
    }

    const QString listTitle = surface.Fitted(textFont, QStringLiteral("Liste des étapes"), W - px(60));
    surface.Text(px(30), listHead, listTitle, textFont, kGrey);
    if (sel.Corrected)
        fittedRight(W - px(30), listHead,
                    QStringLiteral("Temps corrigé pour cette session (origine : ") + FormatDuration(sel.OriginalSec)
                        + QLatin1Char(')'),
                    textFont, kAmber, W - px(60) - surface.Measure(textFont, listTitle).Width - px(16));

    // The "agit." mark and the time stand at their places unless a large scale leaves the label
    // too little room: then they close up to the right edge, the time still whole.
    int agitX = W - px(260);
    int timeX = W - px(180);
    if (agitX - px(12) - px(48) < surface.Measure(textFont, QStringLiteral("00. Révél")).Width) {
        int timeWidth = 0;
        for (const RunStep& step : RunSteps)
            timeWidth = std::max(timeWidth, surface.Measure(textFont, FormatDuration(step.RemainingSec)).Width);
        timeX = std::max(px(48), W - px(30) - px(12) - timeWidth);
        agitX = std::max(px(48), timeX - px(16) - surface.Measure(textFont, QStringLiteral("agit.")).Width);
    }
    const std::vector<int> rows = RowsInView(count, std::min(count, rowsFrom(listTop)), SelectedStepIndex,
                                             running != nullptr ? run : -1);
    for (size_t k = 0; k < rows.size(); ++k) {
        const int i = rows[k];
        const int y = listTop + static_cast<int>(k) * rowH;
        const RunStep& step = RunSteps[i];
        if (i == SelectedStepIndex)
            surface.Fill(px(30), y - px(3), W - px(60), px(34), QColor(kSelectedRow));
        QRgb colour = kLight;
        if (i == run && scheduled)
            colour = kOrange;
        else if (i == run)
            colour = kGreen;
        else if (step.Finished)
            colour = kRed;
        else if (i == SelectedStepIndex)
            colour = kWhite;
        // The label stops short of the agitation mark and the time at its right.
        fitted(px(48), y + px(4), TwoDigits(i + 1) + QStringLiteral(". ") + step.Label, textFont, colour,
               agitX - px(12) - px(48));
        if (step.Agit.Mode != 0)
            surface.Text(agitX, y + px(4), QStringLiteral("agit."), textFont, kGrey);
        surface.Text(timeX, y + px(4), FormatDuration(step.RemainingSec), textFont, i == run ? kGreen : kGrey);
    }

    DrawChooser(surface, W, H);
}

} // namespace

void DrawChooserOverlay(QPainter& painter, int W, int H)
{
    EnsureScaledFonts();
    Surface surface(painter.device());
    DrawChooser(surface, W, H);
    PaintItems(painter, surface.Items, QRect(0, 0, W, H));
}

namespace {

void DrawChooser(Surface& surface, int W, int H)
{
    if (ChooserOpen != 1 || ActiveDevelopments.empty())
        return;
    auto px = [](double v) { return ScalePx(v); };
    const int count = static_cast<int>(ActiveDevelopments.size());
    const int rowH = px(38);
    // At most 8 rows, fewer when the window is too short for them at a large scale: the cursor
    // row stays in view. The panel stays inside the window.
    const int rowsFit = std::max(1, (H - px(20) - px(70) - px(50)) / std::max(1, rowH));
    const int rows = std::min({count, 8, rowsFit});
    const int pw = std::min(static_cast<int>(Clamp(W - px(80), px(320), px(640))), W - px(4));
    const int first = ChooserCursor < rows ? 0 : ChooserCursor - rows + 1;
    const int ph = px(70) + rows * rowH + px(50);
    int top = (H - ph) / 2;
    if (top < px(10))
        top = px(10);
    const int left = (W - pw) / 2;

    surface.Fill(0, 0, W, H, QColor(0, 0, 0, 170));
    surface.Fill(left - px(2), top - px(2), pw + px(4), ph + px(4), QColor(kAmber));
    surface.Fill(left, top, pw, ph, QColor(kPanel));
    surface.Text(left + px(24), top + px(18),
                 surface.Fitted(*ScaledHeadingFont, QStringLiteral("Choisir un développement"), pw - px(48)),
                 *ScaledHeadingFont, kAmber, false);

    for (int i = first; i < first + rows && i < count; ++i) {
        const int y = top + px(70) + (i - first) * rowH;
        QRgb colour = kLight;
        if (i == ChooserCursor) {
            surface.Fill(left + px(12), y - px(4), pw - px(24), rowH, QColor(kSelectedRow));
            colour = kWhite;
        }
        // A long name ends with "…" inside the panel, keeping its "(actif)" mark.
        const QString mark = ActiveDevelopments[i].Id == CurrentDevelopmentId ? QStringLiteral("   (actif)") : QString();
        const int room = pw - px(30) - px(24) - surface.Measure(*ChooserRowFont, mark).Width;
        const QString name = surface.Fitted(
            *ChooserRowFont, surface.Fitted(*ChooserRowFont, ActiveDevelopments[i].Name, room) + mark, pw - px(54));
        surface.Text(left + px(30), y + px(4), name, *ChooserRowFont, colour, false);
    }

    surface.Text(left + px(24), top + ph - px(34),
                 surface.Fitted(*ScaledTextFont, QStringLiteral("Haut/Bas : choisir    Entrée ou S : charger    Échap : annuler"),
                                pw - px(48)),
                 *ScaledTextFont, kGrey, false);
}

} // namespace

} // namespace timer
