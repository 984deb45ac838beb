// The time-correction window: base row, conditions, coefficients, and the corrected row it adds.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QTabWidget>

#include "storage/Db.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/tools/WindowFixture.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/State.h"
#include "tools/CorrectionWindow.h"
#include "tools/State.h"

using namespace windowtest;
using namespace toolstest;
using platform::BoxAnswer;
using tools::CorrectionWindow;

namespace {

const QString kRotaryNote = QStringLiteral("Agitation rotative : réduction indicative. Ilford : jusqu'à 15 % sans prérinçage ; Jobo : environ 15 %, de -25 % à +10 % selon le film et le révélateur. À valider par un essai.\n");
const QString kPresoakNote = QStringLiteral("Prémouillage de 5 min en rotatif : Jobo conseille de garder le temps manuel, mais Ilford déconseille le prérinçage (risque d'irrégularité). Deux méthodes : gardez celle que vous avez validée par un essai.\n");
// This is the factors line when every factor is 1; tests whose input must change nothing compare
// against it.
const QString kUnchangedFactors = QStringLiteral("Facteurs : température x1.00  |  dilution x1.00  |  agitation x1.00  |  push/pull x1.00  |  manuel x1.00");

} // namespace

class CorrectionWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingShowsTheBaseRowUnchanged();
    void baseRowTemperatureAsStored();
    void rotaryAndPresoak();
    void useAddsTheTaggedRowAndStoresTheAgitation();
    void useAgainFindsTheRowAndAsksBeyondOneSecond();
    void saveCoefficientsMarksThemAsTheUsers();
    void coefficientsOutsideTheirRangeAreNotSaved();
    void coefficientsAtTheirLimitsAreSaved();
    void defaultsThenCancelChangeNothingStored();
    void publishedTimeOfASiblingWhateverItsCase();
    void unreadableFieldsFallBack_data();
    void unreadableFieldsFallBack();
    void timeBeyondWhatADurationHoldsCannotBeUsed_data();
    void timeBeyondWhatADurationHoldsCannotBeUsed();
    void missingRowOpensNothing();
    void readsThatFailedAreSaid();
    void failedInsertKeepsTheWindowOpen();
    void toolsButtonOpensTheToolsOverThisWindow();

private:
    // Returns null when the row cannot be opened, as missing or unreadable rows show.
    std::unique_ptr<CorrectionWindow> Build(int64_t id) { return tools::BuildCorrectionWindow(id, nullptr); }

    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    // base_ is a Stock, 400 ISO, 20 °C, 450 s row that most tests open.
    int64_t base_ = 0;
};

// The environment comes first, then the fonts, then a fresh temporary database for each test, so
// rows and coefficients never carry over between tests.
void CorrectionWindowTest::init()
{
    env_ = std::make_unique<Environment>();
    timer::LoadBaseFonts();   // the result is shown in the main window's heading font
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    base_ = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("Stock"), QStringLiteral("400"),
                       20, 450);
    QVERIFY(base_ > 0);
}

// The database is released before the environment, in the reverse order of init.
void CorrectionWindowTest::cleanup()
{
    db_.reset();
    env_.reset();
}

// On opening, all factors are 1, so the corrected time equals the base time: 450 s shown as 07:30.
// Dev A has no stored coefficients, so the defaults appear (7, 0.85, 1.23, 0.8, 0.76, 0), with
// automatic corrections on and validation off. Opening also sets CorrectionBaseRow to the opened
// row.
void CorrectionWindowTest::openingShowsTheBaseRowUnchanged()
{
    auto w = Build(base_);
    QVERIFY(w);
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Corriger le temps de développement"));
    QCOMPARE(w->Dialog->size(), QSize(780, 700));
    QCOMPARE(w->BaseLabel->text(), QStringLiteral("Temps de base : Test 400 - Dev A Stock - 400 - 20 °C : 07:30"));
    QCOMPARE(w->Result->text(), QStringLiteral("Temps corrigé : 07:30"));
    QCOMPARE(w->Factors->text(), kUnchangedFactors);
    QCOMPARE(w->Notes->text(), QString());
    QCOMPARE(w->Temperature->text(), QStringLiteral("20"));
    QCOMPARE(w->Dilution->text(), QStringLiteral("Stock"));
    QCOMPARE(w->Stops->count(), 6);
    QCOMPARE(w->Stops->currentText(), QStringLiteral("0 (normal)"));
    const QStringList coefficients{w->Percent->text(), w->Rotary->text(), w->Push->text(), w->Pull->text(),
                                   w->Exponent->text(), w->Stock->text()};
    QCOMPARE(coefficients, (QStringList{"7", "0.85", "1.23", "0.8", "0.76", "0"}));
    QVERIFY(w->Automatic->isChecked());
    QVERIFY(!w->Validated->isChecked());
    QStringList frames;
    for (const QGroupBox* frame : w->Dialog->findChildren<QGroupBox*>())
        frames << frame->title();
    QVERIFY(frames.contains(QStringLiteral("Coefficients du révélateur « Dev A » (modifiables)")));
    QCOMPARE(tools::CorrectionBaseRow.Id, base_);
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("correction_window")));
}

// The temperature is written with only the decimals it needs: 0.15 stays 0.15 instead of being
// rounded, and 38 gets no ".0".
void CorrectionWindowTest::baseRowTemperatureAsStored()
{
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{0.15, "0.15"}, {0.3, "0.3"}, {37.8, "37.8"}, {20.25, "20.25"}, {38, "38"}};
    for (const auto& c : cases) {
        const int64_t id = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("1+1"),
                                      QStringLiteral("400"), c.Value, 450);
        QVERIFY(id > 0);
        auto w = Build(id);
        QVERIFY(w);
        QCOMPARE(w->BaseLabel->text(), QStringLiteral("Temps de base : Test 400 - Dev A 1+1 - 400 - %1 °C : 07:30")
                                           .arg(QLatin1String(c.Text)));
    }
}

// Agitation index 1 applies the 0.85 rotary factor: 450 × 0.85 = 382.5, rounded to 383 s, which is
// 06:23. Adding presoak in rotary mode brings the factor back to 1 and swaps the rotary note for
// the presoak note. Agitation index 4 brings a semi-stand note.
void CorrectionWindowTest::rotaryAndPresoak()
{
    auto w = Build(base_);
    w->Agitation->setCurrentIndex(1);
    QVERIFY(w->Factors->text().contains(QStringLiteral("agitation x0.85")));
    QCOMPARE(w->Result->text(), QStringLiteral("Temps corrigé : 06:23"));   // 450 x 0.85 = 382.5
    QCOMPARE(w->Notes->text(), kRotaryNote);
    w->Presoak->setChecked(true);
    QVERIFY(w->Factors->text().contains(QStringLiteral("agitation x1.00")));
    QCOMPARE(w->Notes->text(), kPresoakNote);
    // Without automatic corrections the agitation factor stays 1.
    w->Presoak->setChecked(false);
    w->Automatic->setChecked(false);
    QVERIFY(w->Factors->text().contains(QStringLiteral("agitation x1.00")));
    w->Agitation->setCurrentIndex(4);
    QVERIFY(w->Notes->text().contains(QStringLiteral("Semi-stand / stand")));
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("correction_window_notes")));
}

void CorrectionWindowTest::useAddsTheTaggedRowAndStoresTheAgitation()
{
    auto w = Build(base_);
    w->Stops->setCurrentIndex(3);
    TypeInto(w->Temperature, QStringLiteral("22"));
    w->Agitation->setCurrentIndex(1);
    TypeInto(w->ManualFactor, QStringLiteral("1.1"));
    // 450 x 0.8649 x 0.85 x 1.23 x 1.1 = 447.6
    QCOMPARE(w->Result->text(), QStringLiteral("Temps corrigé : 07:28"));
    w->Use->click();
    QVERIFY(w->UsedId > 0);
    QCOMPARE(w->Dialog->result(), int(QDialog::Accepted));
    storage::DevTimeRow added;
    QVERIFY(storage::LoadDevTime(w->UsedId, added));
    QCOMPARE(added.Developer, QStringLiteral("Dev A"));
    QCOMPARE(added.Film, QStringLiteral("Test 400"));
    QCOMPARE(added.Dilution, QStringLiteral("Stock (rotatif, x1.10)"));
    QCOMPARE(added.Iso, QStringLiteral("800 (push +1)"));
    QCOMPARE(added.TemperatureC, 22.0);
    QCOMPARE(added.DurationSec, int64_t(448));
    QCOMPARE(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QStringLiteral("1;0;0;0;0"));
    QCOMPARE(ShownTexts(), QStringList{});
}

// Each use builds a fresh window and goes from Stock to 1+1 with a manual factor of 0.9. Later
// uses must find the first row by its conditions and return its id instead of adding another row.
// A stored time within 1 s of the computed 686 s (11:26) is left alone without asking. Beyond
// that, a box asks: No keeps the stored time and Yes replaces it.
void CorrectionWindowTest::useAgainFindsTheRowAndAsksBeyondOneSecond()
{
    const auto use = [this] {
        auto w = Build(base_);
        TypeInto(w->Dilution, QStringLiteral("1+1"));   // generic exponent: 2^0.76
        TypeInto(w->ManualFactor, QStringLiteral("0.9"));
        w->Use->click();
        return w->UsedId;
    };
    const int64_t first = use();
    QVERIFY(first > 0);
    storage::DevTimeRow row;
    QVERIFY(storage::LoadDevTime(first, row));
    QCOMPARE(row.Dilution, QStringLiteral("1+1 (x0.90)"));
    QCOMPARE(row.DurationSec, int64_t(686));   // 450 x 1.6935 x 0.9

    struct Case {
        int64_t Stored;
        bool Asks;
        BoxAnswer Answer;
        int64_t After;
    };
    const Case cases[] = {
        {686, false, BoxAnswer::No, 686},
        {685, false, BoxAnswer::No, 685},   // within 1 s: nothing asked, nothing changed
        {688, true, BoxAnswer::No, 688},
        {300, true, BoxAnswer::Yes, 686},
    };
    for (const Case& c : cases) {
        QVERIFY(tools::SetDevTimeDuration(first, c.Stored));
        platform::dialogscript::Clear();
        if (c.Asks)
            platform::dialogscript::QueueAnswer(c.Answer);
        QCOMPARE(use(), first);
        const auto& shown = platform::dialogscript::Shown();
        QCOMPARE(int(shown.size()), c.Asks ? 1 : 0);
        if (c.Asks) {
            QCOMPARE(shown[0].Headline, QStringLiteral("Ligne existante"));
            QCOMPARE(shown[0].Text, QStringLiteral("Une ligne existe déjà pour ces conditions (")
                                        + timer::FormatDuration(c.Stored)
                                        + QStringLiteral(").\nRemplacer par le temps calculé (11:26) ?"));
        }
        QVERIFY(storage::LoadDevTime(first, row));
        QCOMPARE(row.DurationSec, c.After);
    }
    // Only the base row and the one tagged row exist after all the repeated uses.
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 2);
}

// "8,5" is read with a decimal comma, and the unreadable Pull falls back to its default 0.8.
// Automatic off is stored as AutoCorr 0, validation as 1, and the developer is marked coeff_user
// 1. One information box confirms the save. StockNoticeKey is set beforehand so the test can show
// that saving clears it.
void CorrectionWindowTest::saveCoefficientsMarksThemAsTheUsers()
{
    auto w = Build(base_);
    TypeInto(w->Percent, QStringLiteral("8,5"));
    TypeInto(w->Stock, QStringLiteral("2"));
    TypeInto(w->Pull, QStringLiteral("abc"));   // unreadable: its default
    w->Automatic->setChecked(false);
    w->Validated->setChecked(true);
    timer::StockNoticeKey = QStringLiteral("cached");
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    w->SaveCoefficients->click();
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].Headline, QStringLiteral("Coefficients"));
    QCOMPARE(shown[0].Text, QStringLiteral("Coefficients enregistrés pour « Dev A »."));
    QCOMPARE(int(shown[0].Icon), int(platform::BoxIcon::Information));
    QCOMPARE(timer::StockNoticeKey, QString());
    storage::DeveloperCoefficients c;
    storage::LoadDeveloperCoefficients(QStringLiteral("Dev A"), c);
    QCOMPARE(c.TempCoeffPct, 8.5);
    QCOMPARE(c.PullFactor, 0.8);
    QCOMPARE(c.StockFilmPct, 2.0);
    QCOMPARE(c.AutoCorr, 0);
    QCOMPARE(c.CoeffValidated, 1);
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT coeff_user FROM developers WHERE name = 'Dev A'")), 1);
    // The fields are left as typed.
    QCOMPARE(w->Pull->text(), QStringLiteral("abc"));
}

// What the coefficients file would refuse is refused here, saying the field and its range, and
// nothing is written: the developer's coefficients stay as stored.
void CorrectionWindowTest::coefficientsOutsideTheirRangeAreNotSaved()
{
    // This value is far below the push minimum of 1, yet it is still written in full in the
    // message.
    const QString tiny = QStringLiteral("0.") + QString(299, QLatin1Char('0')) + QLatin1Char('1');   // 1e-300
    struct Case {
        const char* Field;
        QString Typed;
        QString Said;
    };
    const Case cases[] = {
        {"push", QStringLiteral("3.5"), QStringLiteral("Push (par stop) : « 3.5 » est hors limites (de 1 à 3).")},
        {"push", tiny, QStringLiteral("Push (par stop) : « ") + tiny + QStringLiteral(" » est hors limites (de 1 à 3).")},
        {"push", QStringLiteral("10000000000000000"),
         QStringLiteral("Push (par stop) : « 10000000000000000 » est hors limites (de 1 à 3).")},
        // The field keeps digits, "." and "-" only: 1e16 reads 116.
        {"push", QStringLiteral("1e16"), QStringLiteral("Push (par stop) : « 1e16 » est hors limites (de 1 à 3).")},
        {"push", QStringLiteral("0,99"), QStringLiteral("Push (par stop) : « 0,99 » est hors limites (de 1 à 3).")},
        {"percent", QStringLiteral("20.5"), QStringLiteral("Temps (%/°C) : « 20.5 » est hors limites (de 0 à 20).")},
        {"percent", QStringLiteral("-1"), QStringLiteral("Temps (%/°C) : « -1 » est hors limites (de 0 à 20).")},
        {"rotary", QStringLiteral("0.29"), QStringLiteral("Rotatif (facteur) : « 0.29 » est hors limites (de 0.3 à 1.5).")},
        {"rotary", QStringLiteral("1.51"), QStringLiteral("Rotatif (facteur) : « 1.51 » est hors limites (de 0.3 à 1.5).")},
        {"pull", QStringLiteral("1.21"), QStringLiteral("Pull (par stop) : « 1.21 » est hors limites (de 0.3 à 1.2).")},
        {"exponent", QStringLiteral("2.6"), QStringLiteral("Exposant dilution : « 2.6 » est hors limites (de 0 à 2.5).")},
    };
    // Push is stored as 1.5 and coeff_user is reset to 0, so any write, even of the same values,
    // would change the text storedText returns.
    storage::DeveloperCoefficients mine;
    mine.PushFactor = 1.5;
    QVERIFY(tools::WriteDeveloperCoefficients(QStringLiteral("Dev A"), mine));
    QVERIFY(storage::ExecSql(QStringLiteral("UPDATE developers SET coeff_user = 0")));
    const QString stored = QStringLiteral(
        "SELECT quote(temp_coeff_pct) || ' ' || quote(rotary_reduction) || ' ' || quote(push_factor) || ' ' || "
        "quote(pull_factor) || ' ' || quote(dilution_exponent) || ' ' || coeff_user FROM developers WHERE name = 'Dev A'");
    // Returns one line holding the five stored coefficients and the flag. FinishQuery runs even
    // when the start or the first row fails, and then the text stays empty.
    const auto storedText = [&stored] {
        QString text;
        if (storage::StartQuery(stored) && storage::NextRow())
            text = storage::ColumnText(0);
        storage::FinishQuery();
        return text;
    };
    const QString before = storedText();
    QCOMPARE(before, QStringLiteral("7.0 0.85 1.5 0.8 0.76 0"));
    // Each case opens a fresh window and queues Ok for the single caution box. The stored line
    // must not move, and the typed text must stay in its field.
    for (const Case& c : cases) {
        platform::dialogscript::Clear();
        auto w = Build(base_);
        const std::map<QString, QLineEdit*> fields = {{QStringLiteral("percent"), w->Percent},
                                                      {QStringLiteral("rotary"), w->Rotary},
                                                      {QStringLiteral("push"), w->Push},
                                                      {QStringLiteral("pull"), w->Pull},
                                                      {QStringLiteral("exponent"), w->Exponent}};
        TypeInto(fields.at(QString::fromLatin1(c.Field)), c.Typed);
        platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
        w->SaveCoefficients->click();
        const auto& shown = platform::dialogscript::Shown();
        QVERIFY2(shown.size() == 1, qPrintable(c.Typed));
        QCOMPARE(shown[0].Headline, QStringLiteral("Coefficients"));
        QCOMPARE(shown[0].Text, c.Said + QStringLiteral("\nLes coefficients n'ont pas été enregistrés."));
        QCOMPARE(int(shown[0].Icon), int(platform::BoxIcon::Caution));
        QCOMPARE(storedText(), before);
        // The field keeps what was typed, to be put right.
        QCOMPARE(fields.at(QString::fromLatin1(c.Field))->text(), c.Typed);
    }
}

// The ends of each range are the file's too: saved as typed, exactly.
void CorrectionWindowTest::coefficientsAtTheirLimitsAreSaved()
{
    struct Case {
        QStringList Typed;   // percent, rotary, push, pull, exponent
        std::vector<double> Stored;
    };
    const Case cases[] = {
        {{"0", "0.3", "1", "0.3", "0"}, {0, 0.3, 1, 0.3, 0}},
        {{"20", "1,5", "3", "1.2", "2.5"}, {20, 1.5, 3, 1.2, 2.5}},
    };
    for (const Case& c : cases) {
        platform::dialogscript::Clear();
        auto w = Build(base_);
        const QList<QLineEdit*> fields{w->Percent, w->Rotary, w->Push, w->Pull, w->Exponent};
        for (int i = 0; i < fields.size(); ++i)
            TypeInto(fields[i], c.Typed[i]);
        platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
        w->SaveCoefficients->click();
        QCOMPARE(platform::dialogscript::Shown().size(), size_t(1));
        QCOMPARE(platform::dialogscript::Shown()[0].Text, QStringLiteral("Coefficients enregistrés pour « Dev A »."));
        storage::DeveloperCoefficients back;
        QVERIFY(storage::LoadDeveloperCoefficients(QStringLiteral("Dev A"), back));
        QCOMPARE((std::vector<double>{back.TempCoeffPct, back.RotaryReduction, back.PushFactor, back.PullFactor,
                                      back.DilutionExponent}),
                 c.Stored);
    }
}

// The stored 9 and automatic off appear on opening. Defaults resets the fields to 7 with automatic
// on, but Cancel then leaves UsedId at 0 and the stored coefficients unchanged, so Defaults only
// changes the fields.
void CorrectionWindowTest::defaultsThenCancelChangeNothingStored()
{
    storage::DeveloperCoefficients mine;
    mine.TempCoeffPct = 9;
    mine.AutoCorr = 0;
    QVERIFY(tools::WriteDeveloperCoefficients(QStringLiteral("Dev A"), mine));
    auto w = Build(base_);
    QCOMPARE(w->Percent->text(), QStringLiteral("9"));
    QVERIFY(!w->Automatic->isChecked());
    w->Defaults->click();
    QCOMPARE(w->Percent->text(), QStringLiteral("7"));
    QVERIFY(w->Automatic->isChecked());
    w->Cancel->click();
    QCOMPARE(w->UsedId, int64_t(0));
    storage::DeveloperCoefficients back;
    storage::LoadDeveloperCoefficients(QStringLiteral("Dev A"), back);
    QCOMPARE(back.TempCoeffPct, 9.0);
    QCOMPARE(back.AutoCorr, 0);
    // The stock field is no part of the computation.
    const QString result = w->Result->text();
    TypeInto(w->Stock, QString());
    QCOMPARE(w->Result->text(), result);
}

// The dilution is typed as "STOCK" and matches the stored "stock" sibling regardless of case, so
// the sibling's published 300 s is used instead of the exponent formula. The factor is 300 / 390 ≈
// 0.77 and the result 05:00.
void CorrectionWindowTest::publishedTimeOfASiblingWhateverItsCase()
{
    const int64_t base = AddDevTime(QStringLiteral("Dev B"), QStringLiteral("Film B"), QStringLiteral("1+1"),
                                    QStringLiteral("100"), 20, 390);
    AddDevTime(QStringLiteral("Dev B"), QStringLiteral("Film B"), QStringLiteral("stock"), QStringLiteral("100"), 20, 300);
    auto w = Build(base);
    TypeInto(w->Dilution, QStringLiteral("STOCK"));
    QVERIFY(w->Factors->text().contains(QStringLiteral("dilution x0.77")));
    QCOMPARE(w->Result->text(), QStringLiteral("Temps corrigé : 05:00"));
}

// Each unreadable or out-of-range entry falls back so that every factor stays at 1. Letters are
// dropped before reading, so "1e400" reads as 1400.
void CorrectionWindowTest::unreadableFieldsFallBack_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("factors");
    QTest::newRow("temperature below -100") << "temperature" << "-150" << kUnchangedFactors;
    QTest::newRow("temperature letters") << "temperature" << "abc" << kUnchangedFactors;
    QTest::newRow("temperature empty") << "temperature" << "" << kUnchangedFactors;
    QTest::newRow("factor huge") << "factor" << QString(400, QLatin1Char('9')) << kUnchangedFactors;
    QTest::newRow("factor -0") << "factor" << "-0" << kUnchangedFactors;
    QTest::newRow("factor letters") << "factor" << "abc" << kUnchangedFactors;
    QTest::newRow("percent empty") << "percent" << "" << kUnchangedFactors;
    QTest::newRow("exponent letters") << "exponent" << "x" << kUnchangedFactors;
    QTest::newRow("factor 1e400 reads 1400")
        << "factor" << "1e400"
        << QStringLiteral("Facteurs : température x1.00  |  dilution x1.00  |  agitation x1.00  |  push/pull x1.00  |  manuel x1400.00");
}

void CorrectionWindowTest::unreadableFieldsFallBack()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, factors);
    auto w = Build(base_);
    const std::map<QString, QLineEdit*> fields = {{QStringLiteral("temperature"), w->Temperature},
                                                  {QStringLiteral("factor"), w->ManualFactor},
                                                  {QStringLiteral("percent"), w->Percent},
                                                  {QStringLiteral("exponent"), w->Exponent}};
    // Only the named field changes; the Use button must stay enabled and no box may appear.
    TypeInto(fields.at(field), text);
    QCOMPARE(w->Factors->text(), factors);
    QVERIFY(w->Use->isEnabled());
    QCOMPARE(ShownTexts(), QStringList{});
}

// Each case drives the time beyond what a duration holds. 450 × 99999999999 exceeds 32 bits. Going
// from 1+1 to 1+3 doubles the ratio, so exponent 40 gives 2^40 ≈ 1.1e12. Exponent "1e400" reads as
// 1400, and 2^1400 overflows a double.
void CorrectionWindowTest::timeBeyondWhatADurationHoldsCannotBeUsed_data()
{
    QTest::addColumn<QString>("baseDilution");
    QTest::addColumn<QString>("dilution");
    QTest::addColumn<QString>("exponent");
    QTest::addColumn<QString>("manual");
    QTest::newRow("manual factor") << QStringLiteral("Stock") << QStringLiteral("Stock") << QStringLiteral("0.76")
                                   << QStringLiteral("99999999999");
    QTest::newRow("dilution exponent 40") << QStringLiteral("1+1") << QStringLiteral("1+3") << QStringLiteral("40")
                                          << QStringLiteral("1");
    QTest::newRow("dilution exponent 1e400") << QStringLiteral("1+1") << QStringLiteral("1+3")
                                             << QStringLiteral("1e400") << QStringLiteral("1");
    // (100 / 1)^1400: an infinite dilution factor.
    QTest::newRow("1+99 exponent 1e400") << QStringLiteral("Stock") << QStringLiteral("1+99")
                                         << QStringLiteral("1e400") << QStringLiteral("1");
}

void CorrectionWindowTest::timeBeyondWhatADurationHoldsCannotBeUsed()
{
    QFETCH(QString, baseDilution);
    QFETCH(QString, dilution);
    QFETCH(QString, exponent);
    QFETCH(QString, manual);
    // A non-Stock base needs its own 1+1 row; it is put on "Test 100" so it cannot clash with
    // base_.
    const int64_t base = baseDilution == QStringLiteral("Stock")
        ? base_
        : AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 100"), baseDilution, QStringLiteral("400"), 20, 450);
    auto w = Build(base);
    TypeInto(w->Exponent, exponent);
    TypeInto(w->Dilution, dilution);
    TypeInto(w->ManualFactor, manual);
    QCOMPARE(w->Result->text(), QStringLiteral("Temps incalculable : vérifiez la dilution et les coefficients."));
    // No factor of a time that cannot be computed: never "xinf" nor "xnan".
    QCOMPARE(w->Factors->text(), QStringLiteral("Temps incalculable : vérifiez la dilution et les coefficients."));
    QVERIFY(!w->Use->isEnabled());
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("correction-no-time"));
    // Putting a manual factor of 2 and the base dilution back gives 450 × 2 = 900 s (15:00) and
    // enables Use again, so the window recovers from an uncomputable time.
    TypeInto(w->ManualFactor, QStringLiteral("2"));
    TypeInto(w->Dilution, baseDilution);
    QCOMPARE(w->Result->text(), QStringLiteral("Temps corrigé : 15:00"));
    QVERIFY(w->Factors->text().endsWith(QStringLiteral("  |  manuel x2.00")));
    QVERIFY(w->Use->isEnabled());
    QCOMPARE(ShownTexts(), QStringList{});
}

// An id naming no row, and an id beyond 32 bits, both open nothing, return 0 and show no box.
void CorrectionWindowTest::missingRowOpensNothing()
{
    QVERIFY(!Build(base_ + 1000));
    QCOMPARE(tools::OpenCorrectionWindow(base_ + 1000, nullptr), int64_t(0));
    QCOMPARE(tools::OpenCorrectionWindow(int64_t(INT32_MAX) + 7, nullptr), int64_t(0));
    QCOMPARE(ShownTexts(), QStringList{});
}

// A row kept out of reach by another program's lock is not a row that is gone, and coefficients
// that could not be read are not the developer's: each is said in one box, and the defaults shown
// then cannot be saved over the stored coefficients.
void CorrectionWindowTest::readsThatFailedAreSaid()
{
    struct Case {
        const char* What;
        bool Lock;
        QString Prepare;
        bool Opens;
        QString Message;
    };
    // Under another program's lock the window does not open, and the box quotes the database
    // error. With the temp_coeff_pct column dropped, the coefficients cannot be read: the window
    // opens, but saving its coefficients is disabled.
    const Case cases[] = {
        {"row under a lock", true, QString(), false,
         QStringLiteral("Le temps de développement n'a pas pu être lu.\n\n"
                        "La base de données est occupée par un autre programme.\ndatabase is locked")},
        {"coefficients unreadable", false, QStringLiteral("ALTER TABLE developers DROP COLUMN temp_coeff_pct"), true,
         QStringLiteral("Les coefficients du révélateur n'ont pas pu être lus.")},
    };
    for (const Case& c : cases) {
        platform::dialogscript::Clear();
        if (!c.Prepare.isEmpty())
            QVERIFY2(storage::ExecSql(c.Prepare), c.What);
        std::unique_ptr<CorrectionWindow> w;
        {
            std::unique_ptr<testsupport::OtherProgramLock> lock;
            if (c.Lock) {
                lock = std::make_unique<testsupport::OtherProgramLock>(db_->Path());
                QVERIFY2(lock->Locked(), c.What);
            }
            // BusyWaitScope(200) shortens how long the read waits on the lock, and the lock is
            // released when the block ends, before the checks.
            storage::BusyWaitScope quick(200);
            platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
            w = Build(base_);
        }
        QCOMPARE(bool(w), c.Opens);
        QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
        QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Corriger le temps de développement"));
        QCOMPARE(platform::dialogscript::Shown()[0].Text, c.Message);
        QCOMPARE(int(platform::dialogscript::Shown()[0].Icon), int(platform::BoxIcon::Stop));
        if (w)
            QVERIFY2(!w->SaveCoefficients->isEnabled(), c.What);
    }
}

// The trigger aborts every insert into dev_times. Temperature 21 differs from the base row, so Use
// must insert rather than find the existing row. On failure one box is shown and the window is not
// accepted. UsedId stays 0, the agitation default is not stored, and only the base row remains.
void CorrectionWindowTest::failedInsertKeepsTheWindowOpen()
{
    QVERIFY(storage::ExecSql(QStringLiteral(
        "CREATE TRIGGER refuse_rows BEFORE INSERT ON dev_times BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    auto w = Build(base_);
    TypeInto(w->Temperature, QStringLiteral("21"));
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    w->Use->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("La ligne n'a pas pu être ajoutée à la table.")});
    QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Corriger le temps"));
    QCOMPARE(w->UsedId, int64_t(0));
    QVERIFY(w->Dialog->result() != int(QDialog::Accepted));
    QCOMPARE(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QString());
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 1);
}

void CorrectionWindowTest::toolsButtonOpensTheToolsOverThisWindow()
{
    auto w = Build(base_);
    w->Dialog->show();
    QString title;
    QString stepLabel;
    // The callback runs while the tools window is modal. It records that window's title and checks
    // that its parent is the correction dialog and that it shows the step label.
    WhenModalOpens([&](QWidget* modal) {
        QVERIFY(modal != nullptr);
        title = modal->windowTitle();
        QCOMPARE(modal->parentWidget(), static_cast<QWidget*>(w->Dialog.get()));
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("(saisissez le temps à corriger)"))
                stepLabel = label->text();
    });
    w->Tools->click();
    QCOMPARE(title, QStringLiteral("Outils"));
    QCOMPARE(stepLabel, QStringLiteral("(saisissez le temps à corriger)"));
}

QTEST_MAIN(CorrectionWindowTest)
#include "test_window_correction.moc"
