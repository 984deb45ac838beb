// The tools window: its tabs, the quick correction and its application to the run step.
#include <QDialog>
#include <QTabWidget>

#include "platform/Labels.h"
#include "storage/Db.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/tools/WindowFixture.h"
#include "timer/Countdown.h"
#include "timer/Keys.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "timer/WindowCommands.h"
#include "tools/State.h"
#include "tools/ToolsWindow.h"

using namespace windowtest;
using namespace toolstest;
using tools::ToolsWindow;

namespace {

// Hint the correction tab shows in place of a result whenever no start time can be read or the
// corrected time cannot be a duration; the tests use it to tell "no result" from a computed one.
const QString kStartHint = QStringLiteral("Saisissez le temps de départ (ex. 6:30 ; un nombre seul est compté en minutes).");
// Suffix added to the correction result when the corrected time falls under 5 minutes;
// shortTimeWarning checks it only appears when a correction actually brings the time below that
// bound.
const QString kShortWarning = QStringLiteral("\n\nTemps inférieur à 5 min : risque de développement irrégulier (Ilford).");

// Status text as a user would see it: the text counts only while the millisecond clock is still
// before its expiry, otherwise nothing is shown.
QString StatusShown()
{
    return platform::MillisecondClock() < timer::StatusExpiresMs ? timer::StatusText : QString();
}

} // namespace

// Qt Test case for the tools window; every slot runs between init and cleanup, so each starts from
// a fresh database and a timer window with the developer step selected.
class ToolsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingShowsEveryTabComputed();
    void dilutionHints_data();
    void dilutionHints();
    void numbersTooLongAreUnreadable_data();
    void numbersTooLongAreUnreadable();
    void conversionsFollowTheFieldTyped();
    void capacityAndPushPullFollowTheirFields();
    void coefficientsNotReadUnderALockAreSaid();
    void correctionAppliedToTheDeveloperStep();
    void applyingThePublishedTimeClearsTheCorrection();
    void applyIsRefusedWhileAStepCounts();
    void openedFromAnotherWindowCannotApply();
    void otherStepHasNoTemperature();
    void longStepLabelEndsWithAnEllipsis();
    void shortTimeWarning();
    void unreadableCorrectionInput_data();
    void unreadableCorrectionInput();
    void copyPutsTheTimeOnTheClipboard();
    void keyTOpensTheWindowOnlyWhenIdle();

private:
    // A null opener builds the window as if opened from the timer window, taking the selected
    // step; a QDialog opener stands for another window, which leaves the correction tab without a
    // step and without Apply.
    std::unique_ptr<ToolsWindow> Build(QWidget* opener = nullptr) { return tools::BuildToolsWindow(opener); }

    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    // Id of the development scenario made in init, used to select it in the timer and to check the
    // saved run state.
    int64_t scenario_ = 0;
};

void ToolsWindowTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Developer time of 390 s at 20 °C for "Dev A" with the 400 film; this is the 06:30 and the 20
    // the correction tab starts from.
    const int64_t devTime = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("1+1"),
                                       QStringLiteral("400"), 20, 390);
    QVERIFY(devTime > 0);
    scenario_ = AddScenario(QStringLiteral("Test 400 Dev A"), 0, devTime);
    // Step 0 is the developer step (390 s) and step 1 a 60 s step, so a test that selects index 1
    // sees a step with no reference temperature.
    AddStep(scenario_, 1, QStringLiteral("Révélateur"), 390, 2);
    AddStep(scenario_, 2, QStringLiteral("Arrêt"), 60, 0);
    Environment::OpenWindow();
    // The timer window must be open before the scenario is selected; the tests then rely on step 0
    // being selected.
    QCOMPARE(timer::SelectDevelopmentById(scenario_), 1);
    QCOMPARE(timer::SelectedStepIndex, 0);
}

void ToolsWindowTest::cleanup()
{
    // Resets the command table so an OpenTools hook set by a test does not reach the next one;
    // done before the database and environment are released.
    timer::WindowCommands = timer::WindowCommandTable{};
    db_.reset();
    env_.reset();
}

void ToolsWindowTest::openingShowsEveryTabComputed()
{
    auto w = Build();
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Outils"));
    // The same title and size are checked when the window opens through the T key, so both entry
    // points build the same dialog.
    QCOMPARE(w->Dialog->size(), QSize(640, 470));
    QStringList tabs;
    for (int i = 0; i < w->Tabs->count(); ++i)
        tabs << w->Tabs->tabText(i);
    QCOMPARE(tabs, (QStringList{QStringLiteral("Dilution"), QStringLiteral("Conversions"), QStringLiteral("Capacité"),
                                QStringLiteral("Push / Pull"), QStringLiteral("Correction")}));
    QCOMPARE(w->Tabs->currentIndex(), 0);

    // Default dilution 1+3 for 400 ml: 400 split into 1+3 parts gives 100 ml stock and 300 ml
    // water.
    QCOMPARE(w->DilutionResult->text(),
             QStringLiteral("Dilution 1+3\n\nStock : 100 ml\nEau : 300 ml\nVolume final : 400 ml"));
    QCOMPARE(w->FlOz->text(), QStringLiteral("3.38"));
    QCOMPARE(w->Fahrenheit->text(), QStringLiteral("68"));
    // With nothing used, all 24 equivalents remain and the film count equals the equivalents,
    // since one 135-36 film counts as one equivalent.
    QCOMPARE(w->CapacityResult->text(),
             QStringLiteral("Capacité totale : 24 films 135-36 équivalents\nDéjà utilisé : 0 éq.\nRestant : 24 éq., "
                            "soit environ 24 x film 135-36\n\nPour 1 x film 135-36 : au moins 0.04 L (42 ml) de fixateur."));
    // One stop of push with the default x1.23 per stop gives x1.23; only the start is compared,
    // because the generic part that follows depends on the defaults.
    QVERIFY(w->PushPullResult->text().startsWith(
        QStringLiteral("Facteur : x1.23  (1 stop(s) de poussée, x1.23 par stop)\n\nFacteur générique : ")));
    // Entry 0 stands for the default coefficients, and the developers from the database follow it,
    // so "Dev A" sits at an index above 0.
    QCOMPARE(w->PushDeveloper->itemText(0), QStringLiteral("(valeurs par défaut)"));
    QVERIFY(w->PushDeveloper->findText(QStringLiteral("Dev A")) > 0);

    // Taken from the selected step: 390 s shown as 06:30, with reference and actual temperature
    // both 20, so the corrected time equals the start time.
    QCOMPARE(w->StartTime->text(), QStringLiteral("06:30"));
    QCOMPARE(w->StepLabel->text(), QStringLiteral("Étape : Révélateur"));
    QCOMPARE(w->RefTemp->text(), QStringLiteral("20"));
    QCOMPARE(w->ActualTemp->text(), QStringLiteral("20"));
    QCOMPARE(w->Percent->text(), QStringLiteral("7"));
    QCOMPARE(w->CorrStops->currentText(), QStringLiteral("0 (normal)"));
    QCOMPARE(w->PushStops->count(), 7);
    QCOMPARE(w->CorrectionResult->text(),
             QStringLiteral("Temps corrigé : 06:30    (départ : 06:30)\n\nTempérature x1.00   |   push/pull x1.00   |   "
                            "facteur x1.00   |   0.0 %   |   ajout 0 s"));
    // The developer of the selected step is published for the correction; the Arrêt step and the
    // other-window case leave it empty.
    QCOMPARE(tools::ToolsDeveloperName, QStringLiteral("Dev A"));
    QVERIFY(w->Apply->isEnabled());
    QVERIFY(w->Copy->isEnabled());

    // Saves a picture of each tab in turn, which also makes each tab lay out once.
    for (int i = 0; i < w->Tabs->count(); ++i) {
        w->Tabs->setCurrentIndex(i);
        QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("tools_tab_%1").arg(i)));
    }
}

void ToolsWindowTest::dilutionHints_data()
{
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<int>("known");
    QTest::addColumn<QString>("expected");
    const QString hint = QStringLiteral("Saisissez le rapport (ex. 3 pour 1+3) et un volume.");
    // Zero, empty, letters and negative zero all count as no ratio or no volume, so the hint
    // replaces the result.
    QTest::newRow("ratio 0") << "0" << "100" << 0 << hint;
    QTest::newRow("ratio empty") << "" << "100" << 0 << hint;
    QTest::newRow("volume 0") << "3" << "0" << 0 << hint;
    QTest::newRow("letters") << "abc" << "100" << 0 << hint;
    QTest::newRow("negative zero") << "-0" << "100" << 0 << hint;
    // Numbers too long for a double are unreadable; volumes that overflow are no dilution.
    const QString nines400(400, QLatin1Char('9'));
    const QString nines300(300, QLatin1Char('9'));
    // Known index 2 gives the volume as the final one; a 400-digit ratio is unreadable rather than
    // huge, so the hint shows even though the final volume is known.
    QTest::newRow("ratio of 400 nines, final known") << nines400 << "500" << 2 << hint;
    QTest::newRow("volume of 400 nines") << "3" << nines400 << 0 << hint;
    // Both ratio and volume parse, but 1+ratio parts of that volume overflow a double, so no
    // amounts are shown.
    QTest::newRow("water beyond a double") << nines300 << nines300 << 0 << hint;
    // 500 ml final at 1+4 is 5 parts of 100 ml: 100 ml stock and 400 ml water.
    QTest::newRow("final known") << "4" << "500" << 2
                                 << QStringLiteral("Dilution 1+4\n\nStock : 100 ml\nEau : 400 ml\nVolume final : 500 ml");
    // A comma reads as a decimal point and the unit text after the number is ignored; 300 ml of
    // water at ratio 1.5 gives 200 ml stock and 500 ml final.
    QTest::newRow("water known, comma") << "1,5" << "300 ml" << 1
                                        << QStringLiteral("Dilution 1+1.5\n\nStock : 200 ml\nEau : 300 ml\nVolume final : 500 ml");
}

void ToolsWindowTest::dilutionHints()
{
    QFETCH(QString, ratio);
    QFETCH(QString, volume);
    QFETCH(int, known);
    QFETCH(QString, expected);
    auto w = Build();
    // The known-volume choice is set before typing so the result is computed from the typed values
    // under that choice.
    w->Known->setCurrentIndex(known);
    TypeInto(w->Ratio, ratio);
    TypeInto(w->Volume, volume);
    QCOMPARE(w->DilutionResult->text(), expected);
}

void ToolsWindowTest::numbersTooLongAreUnreadable_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // For the conversion fields the check is on the other field, which must be emptied rather than
    // show a non-number.
    QTest::addColumn<QString>("expected");   // the capacity result, or the other conversion field
    const QString hint = QStringLiteral("Saisissez le volume de fixateur (en litres) et sa capacité par litre.");
    const QString nines400(400, QLatin1Char('9'));
    QTest::newRow("litres") << "litres" << nines400 << hint;
    QTest::newRow("capacity per litre") << "perLitre" << nines400 << hint;
    // A 1 followed by 307 zeros is a readable double, but multiplied by the capacity per litre it
    // overflows, so it counts as no capacity.
    QTest::newRow("total beyond a double") << "litres" << QStringLiteral("1") + QString(307, QLatin1Char('0')) << hint;
    // An unreadable film count now counts as zero films, so the capacity is still shown with 0 L
    // needed.
    QTest::newRow("films now count as none")
        << "now" << nines400
        << QStringLiteral("Capacité totale : 24 films 135-36 équivalents\nDéjà utilisé : 0 éq.\nRestant : 24 éq., soit "
                          "environ 24 x film 135-36\n\nPour 0 x film 135-36 : au moins 0 L (0 ml) de fixateur.");
    QTest::newRow("millilitres") << "ml" << nines400 << "";
    // 308 nines still parse as a double, yet the ounce to millilitre product goes beyond a double
    // and leaves the field empty.
    QTest::newRow("ounces to millilitres beyond a double") << "floz" << QString(308, QLatin1Char('9')) << "";
}

void ToolsWindowTest::numbersTooLongAreUnreadable()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto w = Build();
    const std::map<QString, QLineEdit*> fields = {{QStringLiteral("litres"), w->Litres},
                                                  {QStringLiteral("perLitre"), w->PerLitre},
                                                  {QStringLiteral("now"), w->Now},
                                                  {QStringLiteral("ml"), w->Ml},
                                                  {QStringLiteral("floz"), w->FlOz}};
    // at() throws on an unknown name, so a typo in a data row fails the test instead of typing
    // nowhere.
    TypeInto(fields.at(field), text);
    if (field == QStringLiteral("ml"))
        QCOMPARE(w->FlOz->text(), expected);
    else if (field == QStringLiteral("floz"))
        QCOMPARE(w->Ml->text(), expected);
    else
        QCOMPARE(w->CapacityResult->text(), expected);
    // Whatever field was typed, no result anywhere in the window may show an infinite or NaN
    // value.
    for (const QString& shown : {w->CapacityResult->text(), w->DilutionResult->text(), w->Ml->text(), w->FlOz->text()})
        QVERIFY(!shown.contains(QStringLiteral("Infinity")) && !shown.contains(QStringLiteral("NaN")));
}

void ToolsWindowTest::conversionsFollowTheFieldTyped()
{
    auto w = Build();
    // Ounce choice 1 changes the factor: the same 100 ml shows 3.52 instead of 3.38 fl oz.
    w->Ounce->setCurrentIndex(1);
    QCOMPARE(w->FlOz->text(), QStringLiteral("3.52"));
    TypeInto(w->FlOz, QStringLiteral("10"));
    // Typing into fl oz converts the other way: 10 of these ounces gives 284.1 ml.
    QCOMPARE(w->Ml->text(), QStringLiteral("284.1"));
    TypeInto(w->Fahrenheit, QStringLiteral("212"));
    QCOMPARE(w->Celsius->text(), QStringLiteral("100"));
    TypeInto(w->Celsius, QStringLiteral("-40"));
    // -40 is the same in both scales, so the round trip shows -40.
    QCOMPARE(w->Fahrenheit->text(), QStringLiteral("-40"));
    // No number: the other field is emptied.
    TypeInto(w->Ml, QStringLiteral("abc"));
    QCOMPARE(w->FlOz->text(), QString());
    TypeInto(w->Celsius, QString());
    QCOMPARE(w->Fahrenheit->text(), QString());
}

// Coefficients that could not be read (another program's lock) are not the defaults: the push/pull
// and correction results say so instead of computing from defaults, whether the lock is met on
// opening or on a later change; once the lock is gone the results are computed again.
void ToolsWindowTest::coefficientsNotReadUnderALockAreSaid()
{
    const QString notRead = QStringLiteral("Les coefficients du révélateur n'ont pas pu être lus.\n\n"
                                           "La base de données est occupée par un autre programme.\n"
                                           "database is locked");
    // Runs once with the lock met when the window is built and once with it met on a change made
    // to a window already open.
    for (const bool onOpening : {true, false}) {
        platform::dialogscript::Clear();
        std::unique_ptr<ToolsWindow> w;
        if (!onOpening)
            w = Build();
        {
            // The lock lasts only for this block; everything after it runs with the database free
            // again.
            testsupport::OtherProgramLock lock(db_->Path());
            QVERIFY(lock.Locked());
            // Held for the same block as the lock, so database calls made under it wait no longer
            // than this scope allows.
            storage::BusyWaitScope quick(200);
            if (onOpening) {
                // The list of developers that could not be read is said in its box.
                platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
                w = Build();
            } else {
                // Changes made under the lock make the open window read the coefficients again and
                // fail.
                w->PushStops->setCurrentIndex(5);
                w->ActualTemp->setText(QStringLiteral("22"));
            }
        }
        // One box for the developer list when opened under the lock, none when the lock is met on
        // a later change.
        QCOMPARE(int(platform::dialogscript::Shown().size()), onOpening ? 1 : 0);
        QCOMPARE(w->PushPullResult->text(), notRead);
        QCOMPARE(w->CorrectionResult->text(), notRead);
        QVERIFY(!w->Copy->isEnabled());
        QVERIFY(!w->Apply->isEnabled());
        // Built under the lock the percent field stays empty; an open window keeps the 7 it read
        // before the lock.
        QCOMPARE(w->Percent->text(), onOpening ? QString() : QStringLiteral("7"));

        // Each field is moved away and back so that a change is seen after the lock is gone, which
        // reads the coefficients again and ends on one stop of push at 20 °C.
        w->PushStops->setCurrentIndex(3);
        w->PushStops->setCurrentIndex(4);
        w->ActualTemp->setText(QStringLiteral("21"));
        w->ActualTemp->setText(QStringLiteral("20"));
        QVERIFY(w->PushPullResult->text().startsWith(QStringLiteral("Facteur : x1.23  (1 stop(s) de poussée")));
        QVERIFY(w->CorrectionResult->text().startsWith(QStringLiteral("Temps corrigé : 06:30")));
        QVERIFY(w->Copy->isEnabled());
    }
}

void ToolsWindowTest::capacityAndPushPullFollowTheirFields()
{
    auto w = Build();
    // Format 3 counts 4 sheets per equivalent: 56 sheets used are 14 equivalents, and the 10
    // remaining equivalents make 40 sheets.
    w->Format->setCurrentIndex(3);
    TypeInto(w->Already, QStringLiteral("56"));
    TypeInto(w->Now, QStringLiteral("8"));
    QCOMPARE(w->CapacityResult->text(),
             QStringLiteral("Capacité totale : 24 films 135-36 équivalents\nDéjà utilisé : 14 éq.\nRestant : 10 éq., "
                            "soit environ 40 x feuille 4x5 in\n\nPour 8 x feuille 4x5 in : au moins 0.08 L (83 ml) de fixateur."));
    // A negative count is taken as zero.
    TypeInto(w->Already, QStringLiteral("-5"));   // negative counts as 0
    QVERIFY(w->CapacityResult->text().contains(QStringLiteral("Déjà utilisé : 0 éq.")));
    // A capacity of 0 per litre gives no total, so the hint replaces the result.
    TypeInto(w->PerLitre, QStringLiteral("0"));
    QCOMPARE(w->CapacityResult->text(),
             QStringLiteral("Saisissez le volume de fixateur (en litres) et sa capacité par litre."));

    // With the default one stop of push at x1.23, 390 s becomes about 480 s, shown 06:30 -> 08:00.
    TypeInto(w->BaseTime, QStringLiteral("6:30"));
    QVERIFY(w->PushPullResult->text().contains(QStringLiteral("\n\nTemps : 06:30 -> 08:00\n\n")));
    // Index 1 is two stops of pull at x0.80 each: 0.80 x 0.80 = x0.64, and 390 s x 0.64 = 249.6,
    // shown as 04:10.
    w->PushStops->setCurrentIndex(1);
    QVERIFY(w->PushPullResult->text().startsWith(
        QStringLiteral("Facteur : x0.64  (2 stop(s) de retrait, x0.80 par stop)\n\nTemps : 06:30 -> 04:10")));
    w->PushStops->setCurrentIndex(3);
    QVERIFY(w->PushPullResult->text().startsWith(QStringLiteral("Facteur : x1.00  (pas de poussée ni de retrait)")));
    // A developer of its own coefficients.
    storage::DeveloperCoefficients c;
    c.PushFactor = 1.5;
    // Coefficients stored for "Dev A" only count once that developer is chosen; index 5 is two
    // stops of push, so 1.5 x 1.5 = x2.25.
    QVERIFY(tools::WriteDeveloperCoefficients(QStringLiteral("Dev A"), c));
    w->PushStops->setCurrentIndex(5);
    w->PushDeveloper->setCurrentIndex(w->PushDeveloper->findText(QStringLiteral("Dev A")));
    QVERIFY(w->PushPullResult->text().startsWith(QStringLiteral("Facteur : x2.25  (2 stop(s) de poussée, x1.50 par stop)")));
    // A base time beyond what a duration holds shows no time.
    TypeInto(w->BaseTime, QStringLiteral("99999999"));
    QVERIFY(!w->PushPullResult->text().contains(QStringLiteral("Temps :")));
    // Coefficients another program stored, whose factor is no number: the hint, no "xinf".
    for (const char* push : {"1e200", "-1e200"}) {
        QVERIFY(storage::ExecSql(QStringLiteral("UPDATE developers SET push_factor = %1 WHERE name = 'Dev A'")
                                     .arg(QLatin1String(push))));
        TypeInto(w->BaseTime, QStringLiteral("6:30"));
        QVERIFY2(w->PushPullResult->text().startsWith(QStringLiteral(
                     "Temps incalculable : vérifiez la dilution et les coefficients.\n\nFacteur générique")),
                 qPrintable(w->PushPullResult->text()));
        QVERIFY(!w->PushPullResult->text().contains(QStringLiteral("inf")));
    }
    // The same coefficients in the correction tab (the scenario's developer): no time, no "x-inf".
    w->CorrStops->setCurrentIndex(6);
    QCOMPARE(w->CorrectionResult->text(), kStartHint);
    QVERIFY(!w->Copy->isEnabled());
}

void ToolsWindowTest::correctionAppliedToTheDeveloperStep()
{
    // Drive the built window directly; the full run is covered by the T key test.
    auto w = Build();
    TypeInto(w->ActualTemp, QStringLiteral("22"));
    // Two degrees above the reference at 7 % gives a temperature factor shown as x0.86, turning
    // 390 s into 337 s (05:37).
    QVERIFY(w->CorrectionResult->text().startsWith(QStringLiteral("Temps corrigé : 05:37    (départ : 06:30)\n\n"
                                                                  "Température x0.86   |")));
    // The corrected seconds and the actual temperature are published for applying the correction.
    QCOMPARE(tools::ToolsCorrectedSec, int64_t(337));
    QCOMPARE(tools::ToolsActualTempC, 22.0);
    // Apply writes the corrected time into the run step; the window records that it was applied.
    w->Apply->click();
    QVERIFY(w->Applied);
    const timer::RunStep& step = timer::RunSteps[0];
    // Both the duration and the remaining time become 337 s, the original 390 s is kept, and the
    // step is marked corrected at 22 °C.
    QCOMPARE(step.DurationSec, int64_t(337));
    QCOMPARE(step.RemainingSec, int64_t(337));
    QCOMPARE(step.OriginalSec, int64_t(390));
    QCOMPARE(step.Corrected, 1);
    QCOMPARE(step.CorrectedTempC, 22.0);
    // Only the selected step changes.
    QCOMPARE(timer::RunSteps[1].DurationSec, int64_t(60));

    timer::SavedRunStateRow saved;
    std::vector<timer::SavedRunStep> steps;
    // The corrected run is saved with the run state, so it survives a restore of this run.
    QCOMPARE(timer::ReadSavedRunState(saved, steps), 1);
    QCOMPARE(saved.DevelopmentId, scenario_);
    QVERIFY(!steps.empty());
    QCOMPARE(steps[0].DurationSec, int64_t(337));
    QCOMPARE(steps[0].RemainingSec, int64_t(337));
    // The scenario itself is not changed.
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT duration_sec FROM steps WHERE label = 'Révélateur'")), 390);
}

void ToolsWindowTest::applyingThePublishedTimeClearsTheCorrection()
{
    QCOMPARE(tools::ApplyCorrectedTimeToStep(0, 337, 22), 1);
    QCOMPARE(timer::RunSteps[0].Corrected, 1);
    // Applying a time equal to the published one removes the correction mark and the corrected
    // temperature instead of keeping a correction of nothing.
    QCOMPARE(tools::ApplyCorrectedTimeToStep(0, 390, 20), 1);
    QCOMPARE(timer::RunSteps[0].DurationSec, int64_t(390));
    QCOMPARE(timer::RunSteps[0].Corrected, 0);
    QCOMPARE(timer::RunSteps[0].CorrectedTempC, 0.0);
    // A finished step counts again from its new time; an index beyond the list is clamped.
    timer::RunSteps[1].Finished = 1;
    timer::RunSteps[1].RemainingSec = 0;
    // Index 7 is taken as the last step (index 1); the finished step is reopened with 90 s
    // remaining.
    QCOMPARE(tools::ApplyCorrectedTimeToStep(7, 90, 0), 1);
    QCOMPARE(timer::RunSteps[1].Finished, 0);
    QCOMPARE(timer::RunSteps[1].RemainingSec, int64_t(90));
    // Durations that are none.
    QCOMPARE(tools::ApplyCorrectedTimeToStep(0, 0, 20), 0);
    QCOMPARE(tools::ApplyCorrectedTimeToStep(0, int64_t(INT32_MAX) + 1, 20), 0);
    QCOMPARE(timer::RunSteps[0].DurationSec, int64_t(390));
}

void ToolsWindowTest::applyIsRefusedWhileAStepCounts()
{
    auto w = Build();
    TypeInto(w->ActualTemp, QStringLiteral("22"));
    // Starting step 1 makes it count; the selection then goes back to step 0 so that Apply aims at
    // a step other than the one counting.
    timer::SelectedStepIndex = 1;
    timer::ToggleSelectedStep();
    QCOMPARE(timer::RunningStepIndex, 1);
    timer::SelectedStepIndex = 0;
    w->Apply->click();
    QVERIFY(!w->Applied);
    QCOMPARE(timer::RunSteps[0].DurationSec, int64_t(390));
    // The apply function refuses as well while a step counts, not only the button.
    QCOMPARE(tools::ApplyCorrectedTimeToStep(0, 300, 20), 0);
}

void ToolsWindowTest::openedFromAnotherWindowCannotApply()
{
    QDialog other;
    auto w = Build(&other);
    // Opened from another window there is no step: start time, developer and Apply all stay empty
    // or off until a time is typed.
    QCOMPARE(w->StepLabel->text(), QStringLiteral("(saisissez le temps à corriger)"));
    QCOMPARE(w->StartTime->text(), QString());
    QCOMPARE(w->CorrectionResult->text(), kStartHint);
    QVERIFY(!w->Copy->isEnabled());
    QVERIFY(!w->Apply->isEnabled());
    QCOMPARE(tools::ToolsDeveloperName, QString());
    // A bare number counts as minutes: 7 becomes 07:00, which can be copied but never applied from
    // here.
    TypeInto(w->StartTime, QStringLiteral("7"));
    QVERIFY(w->CorrectionResult->text().startsWith(QStringLiteral("Temps corrigé : 07:00    (départ : 07:00)")));
    QVERIFY(w->Copy->isEnabled());
    QVERIFY(!w->Apply->isEnabled());
    w->Apply->click();
    QVERIFY(!w->Applied);
    QCOMPARE(timer::RunSteps[0].DurationSec, int64_t(390));
    w->Tabs->setCurrentIndex(4);
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("tools_correction_from_editor")));
}

void ToolsWindowTest::otherStepHasNoTemperature()
{
    // Selecting the 60 s step before building: it has no reference temperature, so the temperature
    // fields stay empty and the actual temperature reads 0.
    timer::SelectedStepIndex = 1;
    auto w = Build();
    QCOMPARE(w->StartTime->text(), QStringLiteral("01:00"));
    QCOMPARE(w->StepLabel->text(), QStringLiteral("Étape : Arrêt"));
    QCOMPARE(w->RefTemp->text(), QString());
    QCOMPARE(w->ActualTemp->text(), QString());
    QCOMPARE(tools::ToolsActualTempC, 0.0);
    QCOMPARE(tools::ToolsDeveloperName, QString());
    // Without a reference temperature the typed actual temperature has no effect, so 01:00 stays
    // unchanged.
    TypeInto(w->ActualTemp, QStringLiteral("24"));   // no reference: no temperature factor
    QVERIFY(w->CorrectionResult->text().startsWith(QStringLiteral("Temps corrigé : 01:00")));
}

// A step label longer than the line: the label shows its beginning and "…", never a cut text.
void ToolsWindowTest::longStepLabelEndsWithAnEllipsis()
{
    timer::SelectedStepIndex = 1;
    // A 300-character label, far wider than the label line, to force the shortening.
    timer::RunSteps[1].Label = QString(300, QLatin1Char('W'));
    auto w = Build();
    // The label keeps the full text; only what is drawn is shortened.
    QCOMPARE(w->StepLabel->text(), QStringLiteral("Étape : ") + QString(300, QLatin1Char('W')));
    const QString shown = platform::ShownLabelText(w->StepLabel);
    QVERIFY2(shown.startsWith(QStringLiteral("Étape : WWW")) && shown.endsWith(QStringLiteral("…")), qPrintable(shown));
    // The drawn text must fit within the label's width.
    QVERIFY(QFontMetrics(w->StepLabel->font()).horizontalAdvance(shown) <= w->StepLabel->width());
    w->Tabs->setCurrentIndex(4);
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("tools_long_step_label")));
}

void ToolsWindowTest::shortTimeWarning()
{
    QDialog other;
    auto w = Build(&other);
    // Four minutes with no correction is not warned: the warning needs a temperature that changes
    // the time.
    TypeInto(w->StartTime, QStringLiteral("4"));
    QVERIFY(!w->CorrectionResult->text().endsWith(kShortWarning));   // unchanged 4 minutes
    TypeInto(w->RefTemp, QStringLiteral("20"));
    // Four degrees above the reference shortens the 4 minutes, which now falls under 5 minutes and
    // adds the warning.
    TypeInto(w->ActualTemp, QStringLiteral("24"));
    QVERIFY(w->CorrectionResult->text().endsWith(kShortWarning));
    // Ten minutes shortened by the same factor stays above 5 minutes, so the warning goes away.
    TypeInto(w->StartTime, QStringLiteral("10"));
    QVERIFY(!w->CorrectionResult->text().endsWith(kShortWarning));
}

void ToolsWindowTest::unreadableCorrectionInput_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("Temps corrigé : 06:30    (départ : 06:30)\n\nTempérature x1.00   |   push/pull x1.00   |   "
                                        "facteur x1.00   |   0.0 %   |   ajout 0 s");
    // Start time entries that give no duration all show the start hint and disable Apply.
    QTest::newRow("start 99999999 min") << "start" << "99999999" << kStartHint;
    QTest::newRow("start -0") << "start" << "-0" << kStartHint;
    QTest::newRow("start empty") << "start" << "" << kStartHint;
    QTest::newRow("start letters") << "start" << "abc" << kStartHint;
    // A factor this large makes the corrected time beyond any duration, which also gives the hint.
    QTest::newRow("factor beyond any duration") << "factor" << "99999999999" << kStartHint;
    // Too many digits for a number: as unreadable as letters.
    QTest::newRow("factor of 400 nines") << "factor" << QString(400, QLatin1Char('9')) << base;
    // The row expects 1e400 to be read as 1400: 390 s x 1400 = 546000 s, shown 151:40:00.
    QTest::newRow("factor 1e400 reads 1400")
        << "factor" << "1e400"
        << QStringLiteral("Temps corrigé : 151:40:00    (départ : 06:30)\n\nTempérature x1.00   |   push/pull x1.00   |   "
                          "facteur x1400.00   |   0.0 %   |   ajout 0 s");
    QTest::newRow("factor letters") << "factor" << "abc" << base;
    QTest::newRow("factor -0") << "factor" << "-0" << base;
    QTest::newRow("adjust empty") << "adjust" << "" << base;
    QTest::newRow("percent letters") << "percent" << "abc" << base;
    // An actual temperature below -100 is unreadable and gives no temperature factor.
    QTest::newRow("actual below -100") << "actual" << "-150" << base;
    QTest::newRow("added letters") << "added" << "abc" << base;
}

void ToolsWindowTest::unreadableCorrectionInput()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto w = Build();
    const std::map<QString, QLineEdit*> fields = {{QStringLiteral("start"), w->StartTime},
                                                  {QStringLiteral("factor"), w->Factor},
                                                  {QStringLiteral("adjust"), w->Adjust},
                                                  {QStringLiteral("percent"), w->Percent},
                                                  {QStringLiteral("actual"), w->ActualTemp},
                                                  {QStringLiteral("added"), w->Added}};
    TypeInto(fields.at(field), text);
    QCOMPARE(w->CorrectionResult->text(), expected);
    // Apply and the published corrected seconds follow the result: both are off only when the hint
    // shows.
    QCOMPARE(w->Apply->isEnabled(), expected != kStartHint);
    QCOMPARE(tools::ToolsCorrectedSec > 0, expected != kStartHint);
}

void ToolsWindowTest::copyPutsTheTimeOnTheClipboard()
{
    auto w = Build();
    // A leading plus sign reads as the number: 30 s added to 390 s gives 420 s, copied as 07:00.
    TypeInto(w->Added, QStringLiteral("+30"));
    QVERIFY(w->CorrectionResult->text().contains(QStringLiteral("ajout 30 s")));
    w->Copy->click();
    const auto& shown = platform::dialogscript::Shown();
    QVERIFY(!shown.empty());
    // The clipboard write is recorded like a dialog, so the last entry carries its kind and text.
    QCOMPARE(int(shown.back().Kind), int(platform::dialogscript::DialogKind::Clipboard));
    QCOMPARE(shown.back().Text, QStringLiteral("07:00"));
}

void ToolsWindowTest::keyTOpensTheWindowOnlyWhenIdle()
{
    // Hooks the T key's command to the real opener; cleanup clears it again.
    timer::WindowCommands.OpenTools = [] { tools::OpenToolsWindow(nullptr); };
    QString title;
    QSize size;
    // Runs when the modal opens, and drives it the way a user would before it closes.
    WhenModalOpens([&](QWidget* modal) {
        QVERIFY(modal != nullptr);
        title = modal->windowTitle();
        size = modal->size();
        auto* tabs = modal->findChild<QTabWidget*>();
        QVERIFY(tabs != nullptr);
        tabs->setCurrentIndex(4);
        // The actual temperature is the second field of the Correction tab with "20".
        QList<QLineEdit*> withTwenty;
        for (QLineEdit* f : tabs->widget(4)->findChildren<QLineEdit*>())
            if (f->text() == QStringLiteral("20"))
                withTwenty << f;
        QCOMPARE(withTwenty.size(), 2);
        TypeInto(withTwenty.at(1), QStringLiteral("22"));
        for (QPushButton* b : tabs->widget(4)->findChildren<QPushButton*>())
            if (b->text().startsWith(QStringLiteral("Appliquer")))
                b->click();
    });
    // The modal runs inside the key press, so after it returns the correction has been applied and
    // the values are captured.
    PressKey(Qt::Key_T);
    QCOMPARE(title, QStringLiteral("Outils"));
    QCOMPARE(size, QSize(640, 470));
    QCOMPARE(timer::RunSteps[0].DurationSec, int64_t(337));
    // Applying through the window also sets a status line with the new time and the original one.
    QCOMPARE(StatusShown(), QStringLiteral("Étape corrigée pour cette session : 05:37 (origine 06:30)"));

    // While a step counts: only the status line.
    timer::SelectedStepIndex = 1;
    // Space starts the selected step 1, so a step is counting when T is pressed next.
    PressKey(Qt::Key_Space);
    QCOMPARE(timer::RunningStepIndex, 1);
    bool openedWhileCounting = false;
    // Queued before the key press: if T opened a modal, this closes it and records that it opened.
    QTimer::singleShot(0, qApp, [&openedWhileCounting] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            openedWhileCounting = true;
            modal->close();
        }
    });
    PressKey(Qt::Key_T);
    // Runs the queued check even when no modal opened to run it.
    QCoreApplication::processEvents();
    QVERIFY(!openedWhileCounting);
    // While a step counts, T only shows this status line.
    QCOMPARE(StatusShown(), QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir les outils"));
}

QTEST_MAIN(ToolsWindowTest)
#include "test_window_tools.moc"
