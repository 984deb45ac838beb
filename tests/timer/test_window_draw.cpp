// The main window's picture rendered into images: colours and places of its parts. The images
// are kept in the build's artifacts folder for review.
#include <cstdlib>

#include <QPainter>

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/Format.h"
#include "timer/Keys.h"

using namespace windowtest;

namespace {

const QRgb kBackground = qRgb(22, 24, 28);
const QRgb kPanel = qRgb(34, 37, 43);
const QRgb kPanelAgitation = qRgb(85, 42, 10);
const QRgb kSelectedRow = qRgb(60, 65, 75);
const QRgb kAmber = qRgb(255, 190, 70);
const QRgb kOrange = qRgb(255, 120, 0);
const QRgb kGrey = qRgb(150, 155, 165);
const QRgb kWhite = qRgb(235, 235, 235);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(240, 80, 80);

QImage Render(const QString& artifact, int w = 900, int h = 680)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        timer::DrawMainWindow(painter, w, h);
    }
    image.save(ArtifactsDir() + QLatin1Char('/') + artifact + QStringLiteral(".png"));
    return image;
}

bool Near(QRgb a, QRgb b, int tolerance = 8)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString Describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Pixels of the area whose colour is near the given one.
int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance = 8)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(image.pixel(x, y), colour, tolerance))
                ++n;
    return n;
}

// Pixels of the area that differ from the colour.
int CountOther(const QImage& image, const QRect& area, QRgb colour)
{
    return area.width() * area.height() - CountNear(image, area, colour, 0);
}

#define QCOMPARE_PIXEL(image, x, y, colour) \
    QVERIFY2(Near((image).pixel((x), (y)), (colour)), qPrintable(Describe((image).pixel((x), (y)))))

} // namespace

class DrawTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainPicture();
    void agitationBlinksThePanel();
    void otherRunningStepAndFinishedStep();
    void chooserScrollsToKeepTheCursorOnTheLastRow();
    void shortWindowDrawsOnlyRowsThatFit();
    void scenarioWithoutSteps();
    void scenarioWithAStepItCannotRead();
    void statusLineHidesInfoLineForThreeSeconds();
    void wantedScaleEnlargesTheLayout();
    void baseScaleOfArialIsOne();
    void longTextsEndBeforeWhatStandsBesideThem();
    void largeScalesKeepTextsWholeOrEndedAndStepsInView_data();
    void largeScalesKeepTextsWholeOrEndedAndStepsInView();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    int64_t sample_ = 0;
};

void DrawTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    sample_ = SampleScenarioId();
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    timer::LoadBaseFonts();
    timer::UpdateUiScale();
    timer::RunStateSaving = 1;
}

void DrawTest::cleanup()
{
    db_.reset();
    env_.reset();
}

void DrawTest::mainPicture()
{
    const int64_t second = AddScenario(QStringLiteral("C-41"), 2);
    AddStep(second, 1, QStringLiteral("Révélateur"), 195, 2);
    timer::ReloadActiveDevelopments();
    const QImage image = Render(QStringLiteral("main_window"));

    QCOMPARE_PIXEL(image, 5, 5, kBackground);
    QCOMPARE_PIXEL(image, 895, 675, kBackground);
    QCOMPARE_PIXEL(image, 35, 200, kPanel);             // selected-step panel
    QCOMPARE_PIXEL(image, 865, 295, kPanel);
    QCOMPARE_PIXEL(image, 35, 340, kSelectedRow);       // first step selected
    QCOMPARE_PIXEL(image, 865, 355, kSelectedRow);
    QCOMPARE_PIXEL(image, 35, 374, kBackground);        // second step not selected
    // Texts are opaque: the state line's box is black on the panel.
    QCOMPARE_PIXEL(image, 50, 154, kBlack);
    QVERIFY(CountNear(image, QRect(30, 24, 400, 24), kAmber, 20) > 20);    // scenario name
    QVERIFY(CountNear(image, QRect(780, 32, 90, 14), kGrey, 20) > 5);      // "1 / 2"
    QVERIFY(CountNear(image, QRect(300, 180, 300, 90), kWhite, 10) > 500); // the countdown
    QCOMPARE(CountNear(image, QRect(30, 100, 840, 200), kPanelAgitation), 0);
}

void DrawTest::agitationBlinksThePanel()
{
    // The first step starts with 60 s of agitation; the millisecond clock is in a bright half.
    env_->Clock.Ms = 900;
    timer::StartCountdown();
    timer::RunTick();
    QCOMPARE(timer::RunningAgitation.Active, int64_t(1));
    const QImage bright = Render(QStringLiteral("agitation_bright"));
    QCOMPARE_PIXEL(bright, 35, 200, kPanelAgitation);
    QVERIFY(CountNear(bright, QRect(50, 148, 500, 26), kOrange, 10) > 50);   // "AGITATION / RETOURNEMENT"
    QVERIFY(CountNear(bright, QRect(300, 180, 300, 90), kOrange, 10) > 500); // countdown in orange
    QCOMPARE(CountNear(bright, QRect(300, 180, 300, 90), kWhite, 10), 0);

    env_->Clock.AdvanceMs(450);
    timer::RunTick();
    const QImage dark = Render(QStringLiteral("agitation_dark"));
    QCOMPARE_PIXEL(dark, 35, 200, kPanel);
    QVERIFY(CountNear(dark, QRect(300, 180, 300, 90), kOrange, 10) > 500);

    // Past the first burst: the next one is announced, the panel stays plain.
    env_->Clock.AdvanceMs(61000);
    timer::RunTick();
    QCOMPARE(timer::RunningAgitation.Active, int64_t(0));
    const QImage between = Render(QStringLiteral("agitation_between"));
    QCOMPARE_PIXEL(between, 35, 200, kPanel);
    QVERIFY(CountNear(between, QRect(600, 154, 250, 14), kAmber, 20) > 10);   // "Prochaine agitation dans"
    QVERIFY(CountNear(between, QRect(300, 180, 300, 90), kWhite, 10) > 500);
}

void DrawTest::otherRunningStepAndFinishedStep()
{
    // The third step is finished; the first counts while the second is selected.
    timer::RunSteps[2].Finished = 1;
    timer::RunSteps[2].RemainingSec = 0;
    env_->Clock.Ms = 1350;   // a dark half of the blink
    timer::StartCountdown();
    timer::RunTick();
    timer::MoveSelectedStep(+1);
    const QImage image = Render(QStringLiteral("other_step_running"));
    QVERIFY(CountNear(image, QRect(450, 276, 400, 14), kAmber, 20) > 20);   // "Autre étape en cours : ..."
    QVERIFY(CountNear(image, QRect(48, 401, 200, 14), qRgb(240, 80, 80), 20) > 5);   // finished row in red
    QCOMPARE_PIXEL(image, 35, 374, kSelectedRow);
    QCOMPARE_PIXEL(image, 35, 200, kPanel);   // the counting step is not the selected one
}

void DrawTest::chooserScrollsToKeepTheCursorOnTheLastRow()
{
    for (int i = 2; i <= 12; ++i)
        AddScenario(QStringLiteral("Scénario %1").arg(i, 2, 10, QLatin1Char('0')), i);
    timer::ReloadActiveDevelopments();
    QCOMPARE(timer::ActiveDevelopments.size(), size_t(12));
    timer::ChooserOpen = 1;
    timer::ChooserCursor = 9;   // the tenth scenario
    const QImage image = Render(QStringLiteral("chooser"));

    // 8 rows of 38 px: panel 640 x 424 centred, at (130, 128).
    const QRgb dimmed = qRgb(7, 8, 9);
    QCOMPARE_PIXEL(image, 5, 5, dimmed);
    QCOMPARE_PIXEL(image, 129, 127, kAmber);
    QCOMPARE_PIXEL(image, 770, 552, kAmber);
    QCOMPARE_PIXEL(image, 135, 135, kPanel);
    // The cursor's box is on the bottom row: scenarios 3 to 10 are shown.
    QCOMPARE_PIXEL(image, 145, 470, kSelectedRow);
    QCOMPARE_PIXEL(image, 145, 200, kPanel);
    QVERIFY(CountNear(image, QRect(154, 146, 400, 26), kAmber, 20) > 20);   // title
    // The chooser's texts are transparent: no black box on its panel.
    QCOMPARE(CountNear(image, QRect(131, 129, 638, 422), kBlack, 0), 0);

    timer::ChooserCursor = 2;
    const QImage top = Render(QStringLiteral("chooser_top"));
    QCOMPARE_PIXEL(top, 145, 280, kSelectedRow);   // third row, list not scrolled
    QCOMPARE_PIXEL(top, 145, 470, kPanel);
}

void DrawTest::shortWindowDrawsOnlyRowsThatFit()
{
    const QImage image = Render(QStringLiteral("short_window"), 900, 450);
    // Rows at 330 and 364 fit under 450 - 34 - 20; the row at 398 does not.
    QVERIFY(CountOther(image, QRect(48, 368, 250, 14), kBackground) > 0);
    QCOMPARE(CountOther(image, QRect(30, 398, 840, 52), kBackground), 0);

    // A selection below the rows that fit scrolls the list: it shows on the last row that fits.
    timer::SelectedStepIndex = 3;
    const QImage scrolled = Render(QStringLiteral("short_window_selection_scrolled"), 900, 450);
    QCOMPARE(CountNear(scrolled, QRect(30, 327, 840, 33), kSelectedRow, 0), 0);
    QVERIFY(CountNear(scrolled, QRect(30, 362, 840, 32), kSelectedRow, 0) > 1000);
    QCOMPARE(CountOther(scrolled, QRect(30, 398, 840, 52), kBackground), 0);

    // Any size draws without trouble.
    for (const QSize& size : {QSize(1, 1), QSize(60, 40), QSize(2600, 300)})
        QVERIFY(!Render(QStringLiteral("tiny"), size.width(), size.height()).isNull());
}

void DrawTest::scenarioWithoutSteps()
{
    const int64_t empty = AddScenario(QStringLiteral("Vide"), 0);
    QCOMPARE(timer::SelectDevelopmentById(empty), 1);
    QCOMPARE(timer::RunStepCount(), 0);
    timer::ShowStatus(QStringLiteral("Un message"));
    const QImage image = Render(QStringLiteral("no_steps"));
    QVERIFY(CountNear(image, QRect(30, 24, 100, 24), kAmber, 20) > 10);
    QVERIFY(CountNear(image, QRect(250, 320, 400, 40), kWhite, 10) > 50);
    // The status line, which may say why there is nothing to show; neither help lines nor panel.
    QVERIFY(CountNear(image, QRect(30, 80, 300, 14), kAmber, 20) > 20);
    QCOMPARE(CountOther(image, QRect(0, 50, 900, 28), kBackground), 0);
    QCOMPARE(CountOther(image, QRect(0, 100, 900, 220), kBackground), 0);
    QCOMPARE(CountOther(image, QRect(0, 360, 900, 320), kBackground), 0);
}

// A step stored with a value the program cannot read: the scenario gets no run rather than a run
// without that step; the line under the name says which step, the middle what to do.
void DrawTest::scenarioWithAStepItCannotRead()
{
    const int64_t id = AddScenario(QStringLiteral("Agit frac"), 0);
    AddStep(id, 1, QStringLiteral("Révélateur"), 420, 2, Plan(2, 60, 60, 10, 0));
    AddStep(id, 2, QStringLiteral("Fixateur"), 300, 0, Plan(2, 30, 60, 5, 0));
    QVERIFY(storage::ExecSql(QStringLiteral("UPDATE steps SET agit_every_sec = 1.5 WHERE label = 'Fixateur'")) == 1);
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    QCOMPARE(timer::CurrentDevelopmentId, id);
    QCOMPARE(timer::RunStepCount(), 0);
    const QString said = timer::CurrentUnreadableStepsText();
    QVERIFY2(said.startsWith(QStringLiteral("Scénario « Agit frac », étape 2 « Fixateur » (table steps, id ")),
             qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("la colonne agit_every_sec contient « 1.5 », valeur illisible.")));
    const QImage image = Render(QStringLiteral("unreadable_step"));
    QVERIFY(CountNear(image, QRect(30, 80, 400, 14), kRed, 20) > 20);          // which step
    QVERIFY(CountNear(image, QRect(150, 320, 600, 40), kWhite, 10) > 50);      // what to do
    QCOMPARE(CountOther(image, QRect(0, 100, 900, 220), kBackground), 0);     // no panel, no run
    // Space starts nothing: there is no step to count.
    timer::ToggleSelectedStep();
    QCOMPARE(timer::RunningStepIndex, -1);

    // Mended in the administration page: the scenario counts as changed and runs whole.
    QVERIFY(storage::ExecSql(QStringLiteral("UPDATE steps SET agit_every_sec = 60 WHERE label = 'Fixateur'")) == 1);
    QVERIFY(timer::CurrentScenarioChangedSinceBuild());
    timer::ReloadCurrentDevelopmentIfChanged();
    QCOMPARE(timer::CurrentDevelopmentId, id);
    QCOMPARE(timer::RunStepCount(), 2);
    QCOMPARE(timer::CurrentUnreadableStepsText(), QString());
}

void DrawTest::statusLineHidesInfoLineForThreeSeconds()
{
    timer::CurrentDevelopment.MemoFilms = 2;   // info line "2 film(s)"
    timer::ShowStatus(QStringLiteral("Mélodie d'agitation rétablie"));
    const QImage status = Render(QStringLiteral("status_line"));
    QVERIFY(CountNear(status, QRect(30, 80, 300, 14), kAmber, 20) > 20);
    env_->Clock.AdvanceMs(3000);
    const QImage info = Render(QStringLiteral("info_line"));
    QCOMPARE(CountNear(info, QRect(30, 80, 300, 14), kAmber, 40), 0);
    QVERIFY(CountNear(info, QRect(30, 80, 100, 14), kGrey, 20) > 5);

    timer::MelodyMuted = 1;
    const QImage muted = Render(QStringLiteral("muted"));
    QVERIFY(CountNear(muted, QRect(600, 80, 270, 14), kOrange, 20) > 10);
}

void DrawTest::wantedScaleEnlargesTheLayout()
{
    storage::UiScaleSetting = 1.5;
    timer::UpdateUiScale();
    QCOMPARE(timer::UiScale, 1.5);
    QCOMPARE(timer::ScaledFontSize(12), 18);
    QCOMPARE(timer::ScaledFontSize(72), 108);
    QCOMPARE(timer::ScalePx(30), 45);
    const QImage image = Render(QStringLiteral("scale_1_5"));
    QCOMPARE_PIXEL(image, 35, 200, kBackground);   // the panel starts at (45, 150)
    QCOMPARE_PIXEL(image, 47, 155, kPanel);
    QCOMPARE_PIXEL(image, 47, 145, kBackground);
    QCOMPARE_PIXEL(image, 47, 500, kSelectedRow);   // first row box from 491 to 541

    storage::UiScaleSetting = 0.5;
    timer::UpdateUiScale();
    QCOMPARE(timer::ScaledFontSize(10), 6);   // never below 6
    QCOMPARE(timer::ScaledFontSize(12), 6);
}

void DrawTest::baseScaleOfArialIsOne()
{
    // Arial (Liberation Sans here) measured by pixel size: no correction of the nominal sizes.
    QCOMPARE(timer::MeasureBaseScale(), 1.0);
    QCOMPARE(timer::BaseScale, 1.0);
    QCOMPARE(timer::CountdownFont->pixelSize(), 72);
    QVERIFY(timer::CountdownFont->bold());
    QCOMPARE(timer::ScaledTextFont->pixelSize(), 12);
    QCOMPARE(timer::DetectBackingScale(), 1.0);   // no window, no surface to measure
}

// A scenario name and a step label of hundreds of characters end with "…" before the "n / N"
// counter and before the step's time, instead of running over them.
void DrawTest::longTextsEndBeforeWhatStandsBesideThem()
{
    QString name;
    while (name.size() < 639)
        name += QStringLiteral("Tri-X 400 poussé 1600 Rodinal 1+50 ");
    name.truncate(639);
    const int64_t id = AddScenario(name, 0);
    QString label;
    while (label.size() < 300)
        label += QStringLiteral("Révélateur maison ");
    AddStep(id, 1, label, 600, 2);
    AddStep(id, 2, QStringLiteral("Arrêt"), 30, 0);
    timer::ReloadActiveDevelopments();
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    const QImage image = Render(QStringLiteral("long_name_and_label"));

    QVERIFY(CountNear(image, QRect(30, 24, 600, 24), kAmber, 20) > 100);   // the name is there
    QVERIFY(CountNear(image, QRect(780, 32, 90, 14), kGrey, 20) > 5);     // "1 / 2" too
    // Nothing of the name from a little before the counter to the window's edge.
    QCOMPARE(CountNear(image, QRect(834, 20, 66, 32), kAmber, 60), 0);
    // The first step's label stops before the "agit." mark and the time at x 640 and 720.
    QCOMPARE(CountOther(image, QRect(630, 334, 8, 20), kSelectedRow), 0);

    // A status of hundreds of characters stops before the muted notice at its right.
    timer::MelodyMuted = 1;
    timer::ShowStatus(QStringLiteral("La base de données est occupée par un autre programme. ") + name);
    const QImage status = Render(QStringLiteral("long_status_and_muted"));
    QVERIFY(CountNear(status, QRect(30, 80, 500, 14), kAmber, 20) > 100);
    QVERIFY(CountNear(status, QRect(700, 80, 170, 14), kOrange, 20) > 10);
    QCOMPARE(CountNear(status, QRect(694, 78, 206, 18), kAmber, 20), 0);
    timer::MelodyMuted = 0;
}

void DrawTest::largeScalesKeepTextsWholeOrEndedAndStepsInView_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    for (double scale : {1.0, 2.0, 3.0})
        for (const QSize& size : {QSize(1024, 768), QSize(900, 680)})
            QTest::newRow(qPrintable(QStringLiteral("scale %1, %2x%3").arg(scale).arg(size.width()).arg(size.height())))
                << scale << size;
}

// At scale 2 and 3 in a 1024 x 768 screen or the 900 x 680 window, in every state of the picture
// (another step counting, the selected one agitating, the chooser open): each text lies inside
// the window, each one-line text is whole or ends with "…" (a time or a number of seconds kept
// whole at its end), and the rows of the selected and the counting step are drawn.
void DrawTest::largeScalesKeepTextsWholeOrEndedAndStepsInView()
{
    QFETCH(double, scale);
    QFETCH(QSize, size);
    const int W = size.width();
    const int H = size.height();
    storage::UiScaleSetting = scale;
    timer::UpdateUiScale();
    QCOMPARE(timer::UiScale, scale);

    const int64_t id = AddScenario(QStringLiteral("Tri-X 400 poussé à 1600 dans le Rodinal 1+50, agitation douce"), 0);
    for (int i = 1; i <= 8; ++i)
        AddStep(id, i, QStringLiteral("Étape %1 du traitement, bain maison").arg(i), 300 + i, i == 2 ? 2 : 0,
                Plan(2, 30, 60, 10, 0));
    for (int i = 2; i <= 12; ++i)
        AddScenario(QStringLiteral("Scénario %1").arg(i, 2, 10, QLatin1Char('0')), i);
    timer::ReloadActiveDevelopments();
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    timer::MelodyMuted = 1;
    timer::RunSteps[7].Corrected = 1;
    timer::RunSteps[7].OriginalSec = 330;
    timer::ShowStatus(QStringLiteral("La base de données est occupée par un autre programme. database is locked"));

    const QString help1 = QStringLiteral("Haut/Bas : étape   Gauche/Droite scénario   Espace : démarrer/arrêter   Entrée : réinit.   M : muet   Échap : quitter");
    const QString help2 = QStringLiteral("S : choisir   G : gérer   N : nouveau   W : assistant   I : mémo   T : outils   A : admin");
    const QString muted = QStringLiteral("Mélodie d'agitation coupée (M)");
    const QString chooserHelp = QStringLiteral("Haut/Bas : choisir    Entrée ou S : charger    Échap : annuler");
    const QString chooserTitle = QStringLiteral("Choisir un développement");
    const QString ellipsis = QStringLiteral("…");

    struct State {
        const char* Name;
        int Selected;
        int Running;
        bool SelectedAgitates;
        bool Chooser;
    };
    const State states[] = {
        {"another step counts", 7, 1, false, false},
        {"the selected step agitates", 6, 6, true, false},
        {"nothing counts, last step selected", 7, -1, false, false},
        {"chooser on the last scenario", 0, -1, false, true},
    };
    for (const State& state : states) {
        const QString where = QStringLiteral("%1 at scale %2, %3x%4").arg(QLatin1String(state.Name)).arg(scale).arg(W).arg(H);
        timer::SelectedStepIndex = state.Selected;
        timer::RunningStepIndex = state.Running;
        timer::RunningAgitation = timer::AgitationState{};
        timer::RunningAgitationMode = 0;
        if (state.Running >= 0) {
            timer::RunningAgitationMode = 2;
            timer::RunningAgitation.Active = state.SelectedAgitates ? 1 : 0;
            timer::RunningAgitation.RemainingSec = state.SelectedAgitates ? 12 : 0;
            timer::RunningAgitation.NextInSec = state.SelectedAgitates ? -1 : 25;
        }
        timer::ChooserOpen = state.Chooser ? 1 : 0;
        timer::ChooserCursor = state.Chooser ? static_cast<int>(timer::ActiveDevelopments.size()) - 1 : 0;

        QImage surface(W, H, QImage::Format_RGB32);
        const std::vector<timer::PictureText> texts = timer::MainPictureTexts(&surface, W, H);
        QStringList drawn;
        for (const timer::PictureText& t : texts) {
            drawn << t.Text;
            const QString what = where + QStringLiteral(": « ") + t.Text + QStringLiteral(" » at ")
                + QStringLiteral("%1,%2 %3x%4").arg(t.Box.x()).arg(t.Box.y()).arg(t.Box.width()).arg(t.Box.height());
            QVERIFY2(t.Box.left() >= 0 && t.Box.top() >= 0 && t.Box.x() + t.Box.width() <= W
                         && t.Box.y() + t.Box.height() <= H,
                     qPrintable(what));
            // A fixed text is drawn whole, or its beginning followed by "…".
            bool fixed = false;
            bool wholeOrEnded = false;
            for (const QString& whole : {help1, help2, muted, chooserHelp, chooserTitle}) {
                if (t.Text.isEmpty() || !whole.startsWith(t.Text.left(std::min<int>(8, t.Text.size()))))
                    continue;
                fixed = true;
                wholeOrEnded = wholeOrEnded || t.Text == whole
                    || (t.Text.endsWith(ellipsis) && whole.startsWith(t.Text.chopped(1)));
            }
            QVERIFY2(!fixed || wholeOrEnded, qPrintable(what));
            if (t.Text.startsWith(QStringLiteral("AGITATION / ")) || t.Text.startsWith(QStringLiteral("AGITATION…")))
                QVERIFY2(t.Text.endsWith(QStringLiteral("(encore 12 s)")), qPrintable(what));
            if (t.Text.contains(QStringLiteral("Prochaine agitation")))
                QVERIFY2(t.Text.endsWith(QStringLiteral("00:25")), qPrintable(what));
        }
        const QString joined = where + QStringLiteral(":\n") + drawn.join(QLatin1Char('\n'));
        if (state.Chooser) {
            QVERIFY2(drawn.contains(timer::ActiveDevelopments.back().Name), qPrintable(joined));
            continue;
        }
        // The help lines are there, whole or ended.
        QVERIFY2(std::any_of(drawn.begin(), drawn.end(), [](const QString& t) { return t.startsWith(QStringLiteral("Haut/Bas")); }),
                 qPrintable(joined));
        auto rowShown = [&drawn](int index) {
            const QString number = QStringLiteral("%1. ").arg(index + 1, 2, 10, QLatin1Char('0'));
            return std::any_of(drawn.begin(), drawn.end(), [&](const QString& t) { return t.startsWith(number.left(3)); });
        };
        QVERIFY2(rowShown(state.Selected), qPrintable(joined));
        if (state.Running >= 0)
            QVERIFY2(rowShown(state.Running), qPrintable(joined));
    }
    if (scale == 2.0 && W == 1024) {
        timer::SelectedStepIndex = 7;
        timer::RunningStepIndex = 1;
        timer::ChooserOpen = 0;
        Render(QStringLiteral("scale_2_1024x768"), W, H);
    }
    timer::RunningStepIndex = -1;
    timer::ChooserOpen = 0;
    timer::MelodyMuted = 0;
    storage::UiScaleSetting = 0;
}

QTEST_MAIN(DrawTest)
#include "test_window_draw.moc"
