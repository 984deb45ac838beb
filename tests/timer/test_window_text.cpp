// The formatters, the scenario information line and the stock-developer warning.
#include <limits>

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Format.h"
#include "timer/InfoLine.h"
#include "timer/Keys.h"

using namespace windowtest;

namespace {

// Inserts a developer with its per-film stock percentage and one HP5 time of `seconds` at ISO 400
// and 20 °C, then returns the dev_times row id that AddScenario takes as devTimeId. The second
// statement has no parameters, so the developer's bindings are spent by the first ExecSql and
// rebound for the third. The developer is found again by name, so each call needs a name not used
// before.
int64_t AddDevTime(const QString& developer, double stockPct, const QString& dilution, int64_t seconds)
{
    storage::BindText(1, developer);
    storage::BindDouble(2, stockPct);
    storage::ExecSql(QStringLiteral("INSERT INTO developers (name, stock_film_pct) VALUES (?, ?)"));
    storage::ExecSql(QStringLiteral("INSERT OR IGNORE INTO films (name) VALUES ('HP5')"));
    storage::BindText(1, developer);
    storage::BindText(2, dilution);
    storage::BindInt(3, static_cast<int32_t>(seconds));
    storage::ExecSql(QStringLiteral(
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
        "VALUES ((SELECT id FROM films WHERE name = 'HP5'), (SELECT id FROM developers WHERE name = ?), "
        "?, '400', 20, ?)"));
    return storage::LastInsertId();
}

// Sets the films already counted for a scenario; the info line shows them as "N film(s)" and the
// stock notice multiplies the developer's percentage by them.
void SetFilms(int64_t developmentId, int films)
{
    storage::BindInt(1, films);
    storage::BindInt(2, static_cast<int32_t>(developmentId));
    storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = ? WHERE id = ?"));
}

} // namespace

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void formatDuration_data();
    void formatDuration();
    void formatOneDecimal_data();
    void formatOneDecimal();
    void formatTemperature_data();
    void formatTemperature();
    void infoLineShowsTemperaturesAsStored_data();
    void infoLineShowsTemperaturesAsStored();
    void statusLastsThreeSeconds();
    void infoLine();
    void stockNotice();
    void stockNoticeIsWorkedOutAgainAfterSelection();
};

// The rows set the rule: below zero is clamped to 00:00, under an hour is mm:ss, from 3600 s an
// hour field is added, and hours are not capped at two digits (360000 s is 100 h).
void TextTest::formatDuration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-5) << "00:00";
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("75") << qint64(75) << "01:15";
    QTest::newRow("3599") << qint64(3599) << "59:59";
    QTest::newRow("3600") << qint64(3600) << "01:00:00";
    QTest::newRow("360000") << qint64(360000) << "100:00:00";
}

void TextTest::formatDuration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(timer::FormatDuration(seconds), text);
}

void TextTest::formatOneDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("20") << 20.0 << "20";
    QTest::newRow("20.5") << 20.5 << "20.5";
    QTest::newRow("0.75") << 0.75 << "0.8";
    QTest::newRow("7.25 tie to even") << 7.25 << "7.2";
    QTest::newRow("0.35 below the tie") << 0.35 << "0.3";
    QTest::newRow("19.96") << 19.96 << "20";
    QTest::newRow("negative zero") << -0.04 << "0";
    QTest::newRow("negative") << -2.25 << "-2.2";
}

void TextTest::formatOneDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The user's locale must not change the separator.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(timer::FormatOneDecimal(value), text);
    // Back to the C locale, so the next row and the other slots start without the French default.
    QLocale::setDefault(QLocale::c());
}

// As many decimals as the stored value needs, up to two: 0.15, 0.3 and 38 come out as written. A
// value that needs more is printed with exactly two (0.1 + 0.2 gives "0.30", 37.999 gives "38.00",
// -0.001 gives "0.00"). NaN and infinity give an empty string.
void TextTest::formatTemperature_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.15") << 0.15 << "0.15";
    QTest::newRow("0.3") << 0.3 << "0.3";
    QTest::newRow("37.8") << 37.8 << "37.8";
    QTest::newRow("20.25") << 20.25 << "20.25";
    QTest::newRow("38") << 38.0 << "38";
    QTest::newRow("19.96") << 19.96 << "19.96";
    QTest::newRow("0.05") << 0.05 << "0.05";
    QTest::newRow("-2.25") << -2.25 << "-2.25";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30";
    QTest::newRow("three decimals") << 20.127 << "20.13";
    QTest::newRow("three decimals, tie to even") << 20.125 << "20.12";
    QTest::newRow("just below 38") << 37.999 << "38.00";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("small negative") << -0.001 << "0.00";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
}

void TextTest::formatTemperature()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(timer::FormatTemperature(value), text);
    QLocale::setDefault(QLocale::c());
}

// The same value feeds both the target and the tolerance, so one row checks both against the
// temperature format.
void TextTest::infoLineShowsTemperaturesAsStored_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("0.15") << 0.15 << "Procédé : 0.15 °C (± 0.15)";
    QTest::newRow("0.3") << 0.3 << "Procédé : 0.3 °C (± 0.3)";
    QTest::newRow("37.8") << 37.8 << "Procédé : 37.8 °C (± 37.8)";
    QTest::newRow("20.25") << 20.25 << "Procédé : 20.25 °C (± 20.25)";
    QTest::newRow("38") << 38.0 << "Procédé : 38 °C (± 38)";
}

// The target and its tolerance as stored: a C-41 tolerance of 0.15 is not shown as 0.1.
void TextTest::infoLineShowsTemperaturesAsStored()
{
    QFETCH(double, value);
    QFETCH(QString, line);
    Environment env;
    // A nonzero scenario id with ProcKind 1 selects the "Procédé" form of the line.
    timer::CurrentDevelopmentId = 5;
    timer::CurrentDevelopment.ProcKind = 1;
    timer::CurrentDevelopment.TargetTemp = value;
    timer::CurrentDevelopment.TempTol = value;
    QCOMPARE(timer::DevelopmentInfoLine(), line);
    // Mixed precision in one line: the target keeps one decimal and the tolerance two.
    timer::CurrentDevelopment.TargetTemp = 37.8;
    timer::CurrentDevelopment.TempTol = 0.15;
    QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("Procédé : 37.8 °C (± 0.15)"));
}

void TextTest::statusLastsThreeSeconds()
{
    // ShowStatus sets the expiry to the fake clock plus 3000 ms. A second call 2000 ms later moves
    // it to 5000 ms after the first.
    Environment env;
    timer::ShowStatus(QStringLiteral("un"));
    QCOMPARE(timer::StatusExpiresMs, env.Clock.Ms + 3000);
    env.Clock.AdvanceMs(2000);
    timer::ShowStatus(QStringLiteral("deux"));   // a later call restarts the 3 s
    QCOMPARE(timer::StatusText, QStringLiteral("deux"));
    QCOMPARE(timer::StatusExpiresMs, env.Clock.Ms + 3000);
}

void TextTest::infoLine()
{
    Environment env;
    timer::DevelopmentRecord& d = timer::CurrentDevelopment;
    // Environment reset the process state, so no scenario is selected and the line is the help
    // text.
    QCOMPARE(timer::DevelopmentInfoLine(),
             QStringLiteral("Aucun scénario actif : G pour gérer les scénarios, N pour en créer un."));

    timer::CurrentDevelopmentId = 5;
    d.ProcKind = 1;
    d.TargetTemp = 38;
    d.TempTol = 0.3;
    d.Notes = QStringLiteral("C-41");
    QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("Procédé : 38 °C (± 0.3)   C-41"));
    // A zero tolerance drops "(± …)" and empty notes drop the notes. The remaining parts are
    // joined by "   |   ", while notes after the temperature follow with only three spaces.
    d.TempTol = 0;
    d.Notes.clear();
    d.MemoFilms = 4;
    QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("Procédé : 38 °C   |   4 film(s)"));

    // A default record has ProcKind 0, so no "Procédé" part appears even though the id is still 5.
    d = timer::DevelopmentRecord{};
    d.MemoFilms = 2;
    QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("2 film(s)"));
    // 2024-03-05 23:30 local time, kept as local epoch seconds: no second offset applied.
    d.MemoOrigSec = 480;
    // Both memo times go through mm:ss: 480 s gives 08:00 and 420 s gives 07:00. The last date
    // appears as dd/mm beside the last time.
    d.MemoLastSec = 420;
    d.MemoLastDate = 1709681400;
    QCOMPARE(timer::DevelopmentInfoLine(),
             QStringLiteral("Temps d'origine 08:00   |   dernier 07:00 (05/03)   |   2 film(s)"));
    // A date the calendar cannot show is left out, as no date is.
    for (const int64_t date : {std::numeric_limits<int64_t>::max(), int64_t(253402300800)}) {
        d.MemoLastDate = date;
        QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("Temps d'origine 08:00   |   dernier 07:00   |   2 film(s)"));
    }
    // A black-and-white scenario's notes are shown as a process's are, before the films.
    d.MemoLastDate = 0;
    d.Notes = QStringLiteral("Révélateur de la veille");
    QCOMPARE(timer::DevelopmentInfoLine(),
             QStringLiteral("Temps d'origine 08:00   |   dernier 07:00   |   Révélateur de la veille   |   2 film(s)"));
    // Notes alone make the whole line, and an empty record gives an empty string.
    d = timer::DevelopmentRecord{};
    d.Notes = QStringLiteral("EI 800");
    QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("EI 800"));
    d = timer::DevelopmentRecord{};
    QCOMPARE(timer::DevelopmentInfoLine(), QString());
}

void TextTest::stockNotice()
{
    Environment env;
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    QVERIFY(db.Ok());
    // ID-11 stock at 5 % per film: 3 films give 15 %, and 600 s × 1.15 = 690 s, shown as 11:30
    // against 10:00.
    const int64_t stock = AddScenario(QStringLiteral("HP5 stock"), 1, AddDevTime(QStringLiteral("ID-11"), 5, QStringLiteral("stock"), 600));
    // A percentage of 0 gives no figure, only the generic advice to lengthen the time.
    const int64_t noPct = AddScenario(QStringLiteral("HP5 D-76"), 2, AddDevTime(QStringLiteral("D-76"), 0, QStringLiteral("stock"), 600));
    // A diluted time ("1+1") gives no notice; the info line then shows only the films, since
    // ProcKind is 0.
    const int64_t diluted = AddScenario(QStringLiteral("HP5 1+1"), 3, AddDevTime(QStringLiteral("XTOL"), 5, QStringLiteral("1+1"), 600));
    for (int64_t id : {stock, noPct, diluted})
        SetFilms(id, 3);

    QCOMPARE(timer::SelectDevelopmentById(stock), 1);
    QCOMPARE(timer::StockDeveloperNotice(),
             QStringLiteral("Révélateur stock déjà utilisé : 3 film(s). Temps suggéré 11:30 au lieu de 10:00 (+15.0 %)."));
    QCOMPARE(timer::SelectDevelopmentById(noPct), 1);
    QCOMPARE(timer::StockDeveloperNotice(),
             QStringLiteral("Révélateur stock déjà utilisé : 3 film(s) traité(s). Temps à allonger."));
    QCOMPARE(timer::SelectDevelopmentById(diluted), 1);
    QCOMPARE(timer::StockDeveloperNotice(), QString());
    QCOMPARE(timer::DevelopmentInfoLine(), QStringLiteral("3 film(s)"));

    // No film counted yet: no warning. A film counted changes the key: worked out again.
    SetFilms(stock, 0);
    QCOMPARE(timer::SelectDevelopmentById(stock), 1);
    QCOMPARE(timer::StockDeveloperNotice(), QString());
    // The film count is part of the notice's key, so changing it in memory works the notice out
    // again without a new selection: 1 film gives 5 %, 630 s, 10:30.
    timer::CurrentDevelopment.MemoFilms = 1;
    QCOMPARE(timer::StockDeveloperNotice(),
             QStringLiteral("Révélateur stock déjà utilisé : 1 film(s). Temps suggéré 10:30 au lieu de 10:00 (+5.0 %)."));

    // A percentage that gives no time a step could hold, or no number at all: no suggestion.
    for (const char* pct : {"1e308", "1e10"}) {
        // With these percentages the suggested time lies far outside what a step can hold (600 s ×
        // (1 + 3 × 1e10 / 100) already does), so only the generic message remains.
        // ForgetStockNotice drops the cached notice so the changed percentage is read again.
        storage::ExecSql(QStringLiteral("UPDATE developers SET stock_film_pct = %1 WHERE name = 'ID-11'")
                             .arg(QLatin1String(pct)));
        timer::CurrentDevelopment.MemoFilms = 3;
        timer::ForgetStockNotice();
        QCOMPARE(timer::StockDeveloperNotice(),
                 QStringLiteral("Révélateur stock déjà utilisé : 3 film(s) traité(s). Temps à allonger."));
    }
}

void TextTest::stockNoticeIsWorkedOutAgainAfterSelection()
{
    Environment env;
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    QVERIFY(db.Ok());
    // 2 films at 5 % give 10 %: 600 s becomes 660 s (11:00) and, after the edit, 500 s becomes 550
    // s (09:10 against 08:20).
    const int64_t stock = AddScenario(QStringLiteral("HP5 stock"), 1, AddDevTime(QStringLiteral("ID-11"), 5, QStringLiteral("stock"), 600));
    AddStep(stock, 1, QStringLiteral("Révélateur"), 600, 2);
    // A second scenario, so Right has another scenario to move to before Left comes back.
    const int64_t other = AddScenario(QStringLiteral("Autre"), 2);
    AddStep(other, 1, QStringLiteral("Eau"), 60);
    SetFilms(stock, 2);
    QCOMPARE(timer::SelectDevelopmentById(stock), 1);
    Environment::OpenWindow();
    QCOMPARE(timer::StockDeveloperNotice(),
             QStringLiteral("Révélateur stock déjà utilisé : 2 film(s). Temps suggéré 11:00 au lieu de 10:00 (+10.0 %)."));

    // The published time is edited elsewhere; the key (scenario, films, time id, dilution) is
    // the same, so only a fresh selection may show the new time.
    storage::ExecSql(QStringLiteral("UPDATE dev_times SET duration_sec = 500"));
    QVERIFY(timer::StockDeveloperNotice().contains(QStringLiteral("au lieu de 10:00")));
    PressKey(Qt::Key_S);
    PressKey(Qt::Key_Return);   // the chooser confirms the same scenario
    QCOMPARE(timer::StockDeveloperNotice(),
             QStringLiteral("Révélateur stock déjà utilisé : 2 film(s). Temps suggéré 09:10 au lieu de 08:20 (+10.0 %)."));

    // The same after switching away and back, and after a window opened from the main window.
    storage::ExecSql(QStringLiteral("UPDATE dev_times SET duration_sec = 400"));
    PressKey(Qt::Key_Right);
    PressKey(Qt::Key_Left);
    // With 400 s the suggestion is 440 s against 06:40.
    QVERIFY(timer::StockDeveloperNotice().contains(QStringLiteral("au lieu de 06:40")));
    storage::ExecSql(QStringLiteral("UPDATE developers SET stock_film_pct = 20"));
    PressKey(Qt::Key_T);
    // At 20 % per film and 2 films the increase is 40 %, seen only because the key T opened a
    // window and the notice was worked out again afterwards.
    QVERIFY(timer::StockDeveloperNotice().contains(QStringLiteral("(+40.0 %)")));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TextTest)
#include "test_window_text.moc"
