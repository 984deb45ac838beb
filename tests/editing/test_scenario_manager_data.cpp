// The scenario manager's data side and the memo writers: descriptions, the list of every
// scenario, copies, deletions behind a backup, and the memo columns.
#include <functional>
#include <limits>

#include <QDir>

#include "editing/MemoDialog.h"
#include "editing/ScenarioManagerData.h"
#include "editing/EditorState.h"
#include "storage/Steps.h"
#include "timer/Format.h"
#include "tests/support/StepLoads.h"
#include "tests/support/StoredTemperatures.h"
#include "tests/timer/test_engine_fixture.h"
#include "tests/support/WorkMeter.h"

using namespace enginetest;

namespace {

// Fixture for the tests that need the database: each starts with no scenarios and no steps, and
// gets small helpers that bind one id, run a statement and read step labels back.
class ScenarioManagerDataTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base fixture's set-up runs first, and only then are the two tables emptied, so each
        // test sees only the rows it adds itself.
        EngineTest::SetUp();
        // Only the scenarios each test makes.
        storage::ExecSql(QStringLiteral("DELETE FROM steps; DELETE FROM developments"));
    }

    // Returns the single integer the query yields; it fetches a scenario id as well as counts.
    static int Count(const QString& sql) { return storage::QueryScalarInt(sql); }

    // Binds the id as parameter 1, narrowed to 32 bits, and requires ExecSql to return 1.
    // Elsewhere ExecSql also returns 1 for multi-row inserts, so 1 means success here, not one
    // changed row. A failed ASSERT returns only from this helper; the calling test goes on.
    static void Exec(const QString& sql, int64_t id)
    {
        storage::BindInt(1, static_cast<int32_t>(id));
        ASSERT_EQ(storage::ExecSql(sql), 1) << sql.toStdString();
    }

    // Labels of a development's own steps in run order: by position, then by id when two positions
    // match. An empty vector can mean no steps or a query that did not start.
    static std::vector<QString> StepLabelsOf(int64_t id)
    {
        std::vector<QString> labels;
        storage::BindInt(1, static_cast<int32_t>(id));
        if (storage::StartQuery(QStringLiteral("SELECT label FROM steps WHERE development_id = ? ORDER BY position, id")))
            while (storage::NextRow())
                labels.push_back(storage::ColumnText(0));
        // Runs even when StartQuery fails, so the query is closed before the next bind.
        storage::FinishQuery();
        return labels;
    }
};

// A developer scenario with fixed film, developer, dilution and 20 °C; only the two memo times
// vary. That is why every expected text below begins with the same first line and origin
// temperature.
timer::DevelopmentRecord DeveloperScenario(int64_t origSec, int64_t lastSec)
{
    timer::DevelopmentRecord r;
    r.Film = QStringLiteral("HP5 Plus");
    r.Developer = QStringLiteral("ID-11");
    r.Dilution = QStringLiteral("1+1");
    r.TemperatureC = 20.0;
    r.MemoOrigSec = origSec;
    r.MemoLastSec = lastSec;
    return r;
}

// Each row traces the deviation rule. 390 to 420 s is +30/390 = 7.7 %, shown as +8 %. 390 to 389
// is -0.26 %, which rounds to 0, so no bracket appears. 200 to 201 is exactly +0.5 % and shows +1
// %, so a half rounds up. An origin of 0 drops both the origin line and the deviation. A last time
// of 0 drops the last-time line.
TEST(DescribeScenario, DeveloperScenarioLinesAndDeviationFromOrigin)
{
    const QString none = QStringLiteral("Aucun développement terminé pour l'instant.\n");
    const QString head = QStringLiteral("HP5 Plus - ID-11 1+1\nTemps d'origine : 06:30 (20 °C)\n");
    const struct {
        const char* Case;
        int64_t Orig;
        int64_t Last;
        QString Expected;
    } cases[] = {
        {"8 % longer", 390, 420, head + QStringLiteral("Dernier temps utilisé : 07:00  (+8 % par rapport à l'origine)\n") + none},
        {"under half a percent", 390, 389, head + QStringLiteral("Dernier temps utilisé : 06:29\n") + none},
        {"8 % shorter", 390, 360, head + QStringLiteral("Dernier temps utilisé : 06:00  (-8 % par rapport à l'origine)\n") + none},
        {"same time", 390, 390, head + QStringLiteral("Dernier temps utilisé : 06:30\n") + none},
        {"exactly half a percent", 200, 201,
         QStringLiteral("HP5 Plus - ID-11 1+1\nTemps d'origine : 03:20 (20 °C)\n"
                        "Dernier temps utilisé : 03:21  (+1 % par rapport à l'origine)\n") + none},
        {"no origin time: no deviation", 0, 420,
         QStringLiteral("HP5 Plus - ID-11 1+1\nDernier temps utilisé : 07:00\n") + none},
        {"nothing developed yet", 0, 0, QStringLiteral("HP5 Plus - ID-11 1+1\n") + none},
    };
    // The case name is printed with any failure, so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(editing::DescribeScenario(DeveloperScenario(c.Orig, c.Last)), c.Expected) << c.Case;
}

// The first line joins film, developer and dilution. An empty dilution drops its space, and an
// empty developer also drops the " - " separator. A record with nothing set still gives an empty
// first line before the closing sentence.
TEST(DescribeScenario, FirstLineAndLastDevelopment)
{
    timer::DevelopmentRecord r = DeveloperScenario(0, 0);
    r.Dilution.clear();
    EXPECT_TRUE(editing::DescribeScenario(r).startsWith(QStringLiteral("HP5 Plus - ID-11\n")));
    r.Developer.clear();
    EXPECT_TRUE(editing::DescribeScenario(r).startsWith(QStringLiteral("HP5 Plus\n")));
    // A scenario whose development time is gone.
    EXPECT_EQ(editing::DescribeScenario(timer::DevelopmentRecord{}),
              QStringLiteral("\nAucun développement terminé pour l'instant.\n"));

    // With a last date set, the closing sentence becomes the last development's date. A last
    // temperature adds " à 20.25 °C", and a temperature of 0 drops that part.
    r = DeveloperScenario(0, 0);
    r.MemoLastDate = 1'700'000'000;   // 14/11/2023 22:13, already local
    r.MemoLastTemp = 20.25;
    EXPECT_TRUE(editing::DescribeScenario(r).endsWith(
        QStringLiteral("\nDernier développement : 14/11/2023 à 22:13 à 20.25 °C\n")));
    r.MemoLastTemp = 0;
    EXPECT_TRUE(editing::DescribeScenario(r).endsWith(QStringLiteral("\nDernier développement : 14/11/2023 à 22:13\n")));
}

// A process (ProcKind 1) shows neither the film nor the memo's last time. It shows the target
// temperature with its tolerance, and the notes as written, angle brackets included. A tolerance
// of 0 drops the "(± …)" part, and a target of 0 drops the whole temperature line even while a
// tolerance is set.
TEST(DescribeScenario, ProcessScenario)
{
    timer::DevelopmentRecord r;
    r.ProcKind = 1;
    r.Film = QStringLiteral("ignored");
    r.MemoLastSec = 600;   // a process has no developer time to show
    r.TargetTemp = 38;
    r.TempTol = 0.3;
    r.Notes = QStringLiteral("C-41 <maison>");
    EXPECT_EQ(editing::DescribeScenario(r),
              QStringLiteral("Procédé (suite seule, sans révélateur)\nTempérature cible : 38 °C (± 0.3 °C)\n"
                             "Notes : C-41 <maison>\nAucun développement terminé pour l'instant.\n"));
    r.TempTol = 0;
    r.Notes.clear();
    EXPECT_EQ(editing::DescribeScenario(r),
              QStringLiteral("Procédé (suite seule, sans révélateur)\nTempérature cible : 38 °C\n"
                             "Aucun développement terminé pour l'instant.\n"));
    r.TargetTemp = 0;
    r.TempTol = 0.3;
    EXPECT_EQ(editing::DescribeScenario(r),
              QStringLiteral("Procédé (suite seule, sans révélateur)\nAucun développement terminé pour l'instant.\n"));
}

// Every temperature of the description (the manager's detail and the memo's) as stored: with one
// decimal, or two when the value has two.
TEST(DescribeScenario, TemperaturesAndToleranceAsStored)
{
    // Each value goes into the target, the tolerance and the last temperature at once, so one
    // expected text with %1 checks all three formats. For example, 38 prints as "38" and 20.25
    // keeps both decimals.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{0.15, "0.15"}, {0.3, "0.3"}, {37.8, "37.8"}, {20.25, "20.25"}, {38, "38"}};
    for (const auto& c : cases) {
        const QString t = QString::fromLatin1(c.Text);
        timer::DevelopmentRecord process;
        process.ProcKind = 1;
        process.TargetTemp = c.Value;
        process.TempTol = c.Value;
        process.MemoLastDate = 1'700'000'000;
        process.MemoLastTemp = c.Value;
        EXPECT_EQ(editing::DescribeScenario(process),
                  QStringLiteral("Procédé (suite seule, sans révélateur)\nTempérature cible : %1 °C (± %1 °C)\n"
                                 "Dernier développement : 14/11/2023 à 22:13 à %1 °C\n").arg(t))
            << c.Value;
        // An origin of 390 s with no last time: the origin line carries the temperature, and no
        // last-time line follows.
        timer::DevelopmentRecord developer = DeveloperScenario(390, 0);
        developer.TemperatureC = c.Value;
        developer.MemoLastDate = 1'700'000'000;
        developer.MemoLastTemp = c.Value;
        EXPECT_EQ(editing::DescribeScenario(developer),
                  QStringLiteral("HP5 Plus - ID-11 1+1\nTemps d'origine : 06:30 (%1 °C)\n"
                                 "Dernier développement : 14/11/2023 à 22:13 à %1 °C\n").arg(t))
            << c.Value;
    }
    // Target and tolerance differ here (one decimal against two), so each is formatted on its own
    // and not copied from the other.
    timer::DevelopmentRecord c41;
    c41.ProcKind = 1;
    c41.TargetTemp = 37.8;
    c41.TempTol = 0.15;
    EXPECT_TRUE(editing::DescribeScenario(c41).contains(QStringLiteral("Température cible : 37.8 °C (± 0.15 °C)\n")));
}

// A last date the calendar cannot show (a damaged row) is no last development at all.
TEST(DescribeScenario, DateOutsideTheCalendarIsNoDevelopment)
{
    // Three dates far beyond what the calendar can show. Each must make the description fall back
    // to the no-development sentence, as if no date were set.
    const int64_t dates[] = {std::numeric_limits<int64_t>::max(), 253402300800, 9000000000000000000};
    for (const int64_t date : dates) {
        timer::DevelopmentRecord r = DeveloperScenario(0, 0);
        r.MemoLastDate = date;
        r.MemoLastTemp = 20;
        EXPECT_TRUE(editing::DescribeScenario(r).endsWith(QStringLiteral("\nAucun développement terminé pour l'instant.\n")))
            << editing::DescribeScenario(r).toStdString();
        // The date formatter agrees with the description and gives the same dash it gives for an
        // unset date.
        EXPECT_EQ(editing::FormatMemoDate(date), QStringLiteral("-")) << date;
    }
}

// A value of 0 or below is unset and shows "-". Otherwise the text is day/month/year, "à", then
// hours:minutes, with zero padding. The last case adds 7 * 60 = 420 s and so shows minute 07.
TEST(FormatMemoDate, DashWhenUnsetElseLocalDate)
{
    EXPECT_EQ(editing::FormatMemoDate(0), QStringLiteral("-"));
    EXPECT_EQ(editing::FormatMemoDate(-3600), QStringLiteral("-"));
    EXPECT_EQ(editing::FormatMemoDate(1'700'000'000), QStringLiteral("14/11/2023 à 22:13"));
    EXPECT_EQ(editing::FormatMemoDate(946'684'800 + 7 * 60), QStringLiteral("01/01/2000 à 00:07"));
}

// Scenarios are added out of their expected order. Active ones come first, by sort_order and then
// by name: Zulu (1), Alpha (2), Bravo (2). The two set aside follow, also by sort_order: X-ray (0)
// before Yankee (9), even though X-ray's 0 is lower than every active one.
TEST_F(ScenarioManagerDataTest, EveryScenarioActiveFirstBySortOrderThenName)
{
    const int64_t b = AddScenario(QStringLiteral("Bravo"), 2);
    const int64_t a = AddScenario(QStringLiteral("Alpha"), 2);
    const int64_t z = AddScenario(QStringLiteral("Zulu"), 1);
    const int64_t asideLate = AddScenario(QStringLiteral("Yankee"), 9);
    const int64_t asideEarly = AddScenario(QStringLiteral("X-ray"), 0);
    Exec(QStringLiteral("UPDATE developments SET active = 0 WHERE id = ?"), asideLate);
    Exec(QStringLiteral("UPDATE developments SET active = 0 WHERE id = ?"), asideEarly);
    // Only Bravo gets a step, so its list entry must total that step's 400 s.
    AddStep(b, 1, QStringLiteral("Révélateur"), 400, 2);

    // Starts with three default records; finding exactly the five ids at positions 0 to 4 shows
    // the loader replaces the contents rather than appending.
    std::vector<timer::DevelopmentRecord> list(3);   // emptied first
    ASSERT_EQ(editing::LoadAllScenarios(list), 5);
    const int64_t expected[] = {z, a, b, asideEarly, asideLate};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].Id, expected[i]) << i;
    EXPECT_EQ(list[2].TotalSec, 400);
    EXPECT_EQ(list[3].Active, 0);
}

// Temperatures another program stored that are no temperature are described as none: no "inf",
// no made-up "0 °C", the rest of the memo as stored.
TEST_F(ScenarioManagerDataTest, TemperaturesThatAreNoNumberAreDescribedAsNone)
{
    // A developer time of 600 s at 20 °C for the developer scenario, and a process scenario that
    // the description later shows as a process. Tolerances are set on both so that only the
    // unreadable temperatures can explain what goes missing.
    const int64_t devTime = AddDevTime(QStringLiteral("ID-11"), QStringLiteral("HP5 Plus"), QStringLiteral("1+1"), 20, 600);
    const int64_t scenario = AddScenario(QStringLiteral("HP5"), 1, devTime);
    const int64_t process = AddScenario(QStringLiteral("C-41"), 2, 0, 1, 38);
    storage::BindInt(1, static_cast<int32_t>(scenario));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_orig_sec = 600, memo_last_sec = 660, "
                                              "memo_last_date = 1700000000, temp_tol = 0.5 WHERE id = ?")), 1);
    storage::BindInt(1, static_cast<int32_t>(process));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET temp_tol = 0.3 WHERE id = ?")), 1);
    // Each unreadable kind of temperature is written into three columns at once: the developer
    // time's temperature, the memo's last temperature and the process's target. Every column must
    // then disappear from the text. The origin line loses "(20 °C)", the last-development line
    // keeps only its date, and the process loses its whole target line despite its 0.3 tolerance.
    for (const auto& c : testsupport::UnreadableTemperatures()) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?", c, devTime));
        ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE developments SET memo_last_temp = ? WHERE id = ?", c,
                                                  scenario));
        ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE developments SET target_temp = ? WHERE id = ?", c,
                                                  process));
        timer::DevelopmentRecord r;
        ASSERT_EQ(timer::LoadDevelopment(scenario, r), 1);
        // The origin is 600 s and the last time 660 s, so the deviation is +60/600 = +10 %. These
        // lines stay exactly as they are with a readable temperature.
        EXPECT_EQ(editing::DescribeScenario(r),
                  QStringLiteral("HP5 Plus - ID-11 1+1\nTemps d'origine : 10:00\nDernier temps utilisé : 11:00  "
                                 "(+10 % par rapport à l'origine)\n"
                                 "Dernier développement : ") + editing::FormatMemoDate(1700000000) + QLatin1Char('\n'));
        ASSERT_EQ(timer::LoadDevelopment(process, r), 1);
        EXPECT_EQ(editing::DescribeScenario(r),
                  QStringLiteral("Procédé (suite seule, sans révélateur)\nAucun développement terminé pour l'instant.\n"));
    }
}

// Matching ignores letter case but needs the whole name, so "Tri-X" alone matches nothing. The
// second argument leaves one id out, so a scenario renamed to its own name counts 0.
TEST_F(ScenarioManagerDataTest, NameTakenWhateverTheCaseOfItsLetters)
{
    const int64_t id = AddScenario(QStringLiteral("Tri-X Rodinal"), 1);
    EXPECT_EQ(editing::CountScenariosNamed(QStringLiteral("tri-x RODINAL"), 0), 1);
    EXPECT_EQ(editing::CountScenariosNamed(QStringLiteral("Tri-X Rodinal"), 0), 1);
    EXPECT_EQ(editing::CountScenariosNamed(QStringLiteral("Tri-X Rodinal"), id), 0);   // itself left out
    EXPECT_EQ(editing::CountScenariosNamed(QStringLiteral("Tri-X"), 0), 0);
}

// The source is set aside and carries a full memo, notes, temperatures and a suite. The copy must
// come out active, keep the settings, the developer time, the suite and the origin time, and clear
// the rest of the memo.
TEST_F(ScenarioManagerDataTest, CopyKeepsSettingsAndSuiteButHasItsOwnStepsAndAFreshMemo)
{
    const int64_t devTime = AddDevTime(QStringLiteral("Xtol"), QStringLiteral("Delta 400"), QStringLiteral("1+1"), 20.0, 600);
    const int64_t other = AddScenario(QStringLiteral("Autre"), 7);
    const int64_t source = AddScenario(QStringLiteral("Delta"), 3, devTime);
    std::vector<storage::StepDef> suite(1);
    suite[0].Label = QStringLiteral("Fixateur");
    suite[0].DurationSec = 300;
    // A one-step suite of 300 s. The copy's total 960 s is its own 60 + 600 plus this 300.
    const int64_t seq = storage::CreateSequence(QStringLiteral("Suite N&B"), suite, 1);
    ASSERT_GT(seq, 0);
    storage::BindInt(1, static_cast<int32_t>(seq));
    storage::BindInt(2, static_cast<int32_t>(source));
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "UPDATE developments SET sequence_id = ?, active = 0, target_temp = 20.5, temp_tol = 0.5, "
                  "notes = 'n', memo_orig_sec = 590, memo_last_sec = 610, memo_last_temp = 21.5, "
                  "memo_last_date = 5000000000, memo_films = 3, memo_note = 'm' WHERE id = ?")),
              1);
    AddStep(source, 1, QStringLiteral("Prémouillage"), 60, 1);
    // The developer step gets an agitation plan so the copy can be checked for carrying it over;
    // the plan's interval reads back as 60 s.
    AddStep(source, 2, QStringLiteral("Révélateur"), 600, 2, Plan(2, 30, 60, 10, 0));
    (void)other;

    // "Autre" holds sort_order 7, the highest, so the copy is placed after it at 8 and not next to
    // its source at 3.
    const int64_t copy = editing::CopyScenario(source, QStringLiteral("Delta (copie)"));
    ASSERT_GT(copy, 0);
    ASSERT_NE(copy, source);
    timer::DevelopmentRecord c;
    ASSERT_EQ(timer::LoadDevelopment(copy, c), 1);
    EXPECT_EQ(c.Name, QStringLiteral("Delta (copie)"));
    EXPECT_EQ(c.Active, 1);
    EXPECT_EQ(c.DevTimeId, devTime);
    EXPECT_EQ(c.SequenceId, seq);
    EXPECT_DOUBLE_EQ(c.TargetTemp, 20.5);
    EXPECT_DOUBLE_EQ(c.TempTol, 0.5);
    EXPECT_EQ(c.Notes, QStringLiteral("n"));
    EXPECT_EQ(c.MemoOrigSec, 590);
    EXPECT_EQ(c.MemoLastSec, 0);
    EXPECT_DOUBLE_EQ(c.MemoLastTemp, 0);
    EXPECT_EQ(c.MemoLastDate, 0);
    EXPECT_EQ(c.MemoFilms, 0);
    EXPECT_EQ(c.MemoNote, QString());
    EXPECT_EQ(c.TotalSec, 960);
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(sort_order) FROM developments")), 8);
    storage::BindInt(1, static_cast<int32_t>(copy));
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT sort_order FROM developments WHERE id = ?")), 8);

    // Its own steps: changing the source's leaves the copy's alone.
    EXPECT_EQ(StepLabelsOf(copy), StepLabelsOf(source));
    // The source's step labels are rewritten after the copy. The copy keeps the old ones, so its
    // steps are separate rows and not shared with the source.
    Exec(QStringLiteral("UPDATE steps SET label = 'changé' WHERE development_id = ?"), source);
    EXPECT_EQ(StepLabelsOf(copy), (std::vector<QString>{QStringLiteral("Prémouillage"), QStringLiteral("Révélateur")}));
    std::vector<storage::StepDef> copied;
    testsupport::LoadReadableStepsOfDevelopment(copy, copied);
    // Index 1 is the copied developer step; its kind and agitation interval are compared with what
    // AddStep and Plan gave the source.
    ASSERT_EQ(copied.size(), 3u);   // two own steps and the shared suite
    EXPECT_EQ(copied[1].Agit.EverySec, 60);
    EXPECT_EQ(copied[1].Kind, 2);
}

// Row counts are taken before three copies that must each fail with 0. Afterwards no development
// or step may have been added, and no transaction may be left open.
TEST_F(ScenarioManagerDataTest, FailedCopyWritesNothing)
{
    const int64_t source = AddScenario(QStringLiteral("Delta"), 1);
    AddStep(source, 1, QStringLiteral("Révélateur"), 600, 2);
    const int64_t taken = AddScenario(QStringLiteral("Pris"), 2);
    (void)taken;
    const int rows = Count(QStringLiteral("SELECT COUNT(*) FROM developments"));
    const int steps = Count(QStringLiteral("SELECT COUNT(*) FROM steps"));

    // The exact name of another scenario, and a source that no longer exists (the last insert id
    // then still names the scenario inserted before).
    EXPECT_EQ(editing::CopyScenario(source, QStringLiteral("Pris")), 0);
    // The id 9999 names no scenario here, so the copy has nothing to read and must not insert a
    // row.
    EXPECT_EQ(editing::CopyScenario(9999, QStringLiteral("Fantôme")), 0);
    // A step that cannot be copied: the development row goes too.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER no_steps BEFORE INSERT ON steps BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    // The trigger refuses every step insert. The copy's development row, inserted before its
    // steps, must be undone with them, and the counts below prove it.
    EXPECT_EQ(editing::CopyScenario(source, QStringLiteral("Sans étapes")), 0);

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments")), rows);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM steps")), steps);
    EXPECT_FALSE(storage::TransactionIsOpen());
}

// A deletion takes the scenario's steps and its row together, leaves every other scenario's steps
// alone, and on failure keeps both.
TEST_F(ScenarioManagerDataTest, DeletionRemovesStepsAndRowTogether)
{
    const int64_t keep = AddScenario(QStringLiteral("Garder"), 1);
    AddStep(keep, 1, QStringLiteral("Révélateur"), 300, 2);
    const int64_t gone = AddScenario(QStringLiteral("Supprimer"), 2);
    AddStep(gone, 1, QStringLiteral("Révélateur"), 300, 2);
    AddStep(gone, 2, QStringLiteral("Fixateur"), 300, 0);

    // "Supprimer" has two steps and "Garder" one; afterwards only Garder's single step remains.
    ASSERT_TRUE(editing::DeleteScenarioWithItsSteps(gone));
    storage::BindInt(1, static_cast<int32_t>(gone));
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments WHERE id = ?")), 0);
    EXPECT_EQ(StepLabelsOf(gone).size(), 0u);
    EXPECT_EQ(StepLabelsOf(keep).size(), 1u);

    // The row cannot go: its steps stay with it.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER keep_rows BEFORE DELETE ON developments BEGIN SELECT RAISE(ABORT, 'kept'); END")),
              1);
    // The trigger makes the row deletion abort. The steps, deleted earlier in the same
    // transaction, must come back, so Garder still has one step and no transaction is left open.
    EXPECT_FALSE(editing::DeleteScenarioWithItsSteps(keep));
    EXPECT_EQ(StepLabelsOf(keep).size(), 1u);
    EXPECT_FALSE(storage::TransactionIsOpen());
}

// Both scenarios get the same full memo, so any write that reaches the wrong row shows up on
// "Autre".
TEST_F(ScenarioManagerDataTest, MemoWriters)
{
    const int64_t id = AddScenario(QStringLiteral("Memo"), 1);
    const int64_t other = AddScenario(QStringLiteral("Autre"), 2);
    const QString update = QStringLiteral(
        "UPDATE developments SET memo_orig_sec = 590, memo_last_sec = 610, memo_last_temp = 21.5, "
        "memo_last_date = 5000000000, memo_films = 3, memo_note = 'garder' WHERE id = ?");
    Exec(update, id);
    Exec(update, other);

    editing::SetMemoFilms(id, 7);
    EXPECT_EQ(ReadMemo(id).Films, 7);
    // A negative film count is stored as 0.
    editing::SetMemoFilms(id, -1);
    EXPECT_EQ(ReadMemo(id).Films, 0);

    // The note keeps a non-breaking space and a line break as given. It is saved before the reset,
    // and reading it back afterwards shows that the reset leaves the note alone.
    editing::SaveMemoNote(id, QStringLiteral("Dév. 20\u00a0°C\nligne 2"));
    // Clears the last time, temperature and date and the film count, and keeps the origin time,
    // 590 here.
    editing::ResetMemoStatistics(id);
    const Memo memo = ReadMemo(id);
    EXPECT_EQ(memo.OrigSec, 590);
    EXPECT_EQ(memo.LastSec, 0);
    EXPECT_DOUBLE_EQ(memo.LastTemp, 0);
    EXPECT_EQ(memo.LastDate, 0);
    EXPECT_EQ(memo.Films, 0);
    timer::DevelopmentRecord r;
    ASSERT_EQ(timer::LoadDevelopment(id, r), 1);
    EXPECT_EQ(r.MemoNote, QStringLiteral("Dév. 20\u00a0°C\nligne 2"));
    // The other scenario is untouched.
    EXPECT_EQ(ReadMemo(other).Films, 3);
    ASSERT_EQ(timer::LoadDevelopment(other, r), 1);
    EXPECT_EQ(r.MemoNote, QStringLiteral("garder"));
}

using testsupport::WorkMeter;

// Scenarios up to `count`, each with four steps of its own, every other one on a suite of three.
void GrowScenarios(int count, int64_t suite)
{
    // The recursive query numbers new scenarios from the current row count + 1 up to count.
    // Calling it with 100 and then 400 therefore adds 100 and then 300. Scenarios with even
    // numbers get the suite (?2); odd ones get NULL from the CASE.
    storage::BindInt(1, count);
    storage::BindInt(2, static_cast<int32_t>(suite));
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT (SELECT COUNT(*) FROM developments) + 1 UNION ALL "
                  "SELECT i + 1 FROM n WHERE i < ?1) "
                  "INSERT INTO developments (name, sort_order, sequence_id) "
                  "SELECT 'Scénario ' || i, i, CASE WHEN i % 2 = 0 THEN ?2 END FROM n")),
              1);
    // Gives four steps, of 60, 120, 180 and 240 s, only to developments that have none. The second
    // call leaves the first hundred as they are, and every grown scenario's own steps total 600 s.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "WITH p(p) AS (VALUES (1), (2), (3), (4)) "
                  "INSERT INTO steps (development_id, position, label, duration_sec, kind) "
                  "SELECT d.id, p.p, 'Étape ' || p.p, 60 * p.p, 0 FROM developments d, p "
                  "WHERE NOT EXISTS (SELECT 1 FROM steps s WHERE s.development_id = d.id) ORDER BY d.id, p.p")),
              1);
}

// Every look-up of the scenarios, measured on 100 and on 400 of them: a list of all of them does
// four times the work at most (one pass, not one pass per scenario), a look-up of one of them the
// same work. Each step list and each suite is read by its owner's id through an index.
TEST_F(ScenarioManagerDataTest, ScenarioLookUpsGrowWithTheCountNotItsSquare)
{
    // Three 30-second steps, so a scenario on this suite has 600 + 90 s and 4 + 3 = 7 steps.
    std::vector<storage::StepDef> suiteSteps(3);
    for (size_t i = 0; i < suiteSteps.size(); ++i) {
        suiteSteps[i].Label = QStringLiteral("Suite ") + QString::number(i);
        suiteSteps[i].DurationSec = 30;
    }
    const int64_t suite = storage::CreateSequence(QStringLiteral("Suite mesurée"), suiteSteps, 1);
    ASSERT_GT(suite, 0);

    // Each look-up is run once at each size. Small and Large hold the work the meter counts for
    // it.
    struct LookUp {
        const char* Name;
        bool OverAll;   // reads every scenario
        std::function<void()> Action;
        int64_t Small = 0;
        int64_t Large = 0;
    };
    // Captured by reference: the one-scenario look-ups read it only when run, after it is set
    // below.
    int64_t middle = 0;   // a scenario of both sizes, on the suite
    std::vector<LookUp> lookUps = {
        {"manager's list", true,
         [] {
             std::vector<timer::DevelopmentRecord> list;
             EXPECT_GE(editing::LoadAllScenarios(list), 100);
         }},
        {"manager's list rows", true,
         [] {
             tools::CompactRows rows;
             editing::LoadScenarioListRows(rows);
         }},
        {"active scenarios (chooser)", true,
         [] {
             std::vector<storage::NamedId> list;
             EXPECT_GE(timer::LoadActiveDevelopments(list), 100);
         }},
        {"one scenario", false,
         [&middle] {
             timer::DevelopmentRecord record;
             EXPECT_EQ(timer::LoadDevelopment(middle, record), 1);
             EXPECT_EQ(record.TotalSec, 600 + 90);
         }},
        {"its steps", false,
         [&middle] {
             std::vector<storage::StepDef> steps;
             EXPECT_EQ(testsupport::LoadReadableStepsOfDevelopment(middle, steps), 7);
         }},
        {"Left / Right", false, [] { EXPECT_EQ(timer::SelectDevelopmentAt(40), 1); }},
        {"copy and deletion", true,
         [&middle] {
             // The copy is deleted in its own transaction, so the row count is back to 100 before
             // the second GrowScenarios numbers from 101.
             const int64_t copy = editing::CopyScenario(middle, QStringLiteral("Copie mesurée"));
             EXPECT_GT(copy, 0);
             storage::BeginTransaction();
             EXPECT_EQ(editing::DeleteScenarioRows(copy), 1);
             EXPECT_TRUE(storage::CommitTransaction());
         }},
    };
    GrowScenarios(100, suite);
    ASSERT_EQ(timer::ReloadActiveDevelopments(), 100);
    // "Scénario 50" has an even number, so it is on the suite at both sizes; its total and step
    // count are checked inside the look-ups.
    middle = Count(QStringLiteral("SELECT id FROM developments WHERE name = 'Scénario 50'"));
    ASSERT_GT(middle, 0);
    WorkMeter meter;
    for (LookUp& l : lookUps)
        l.Small = meter.Of(l.Action);
    // Grows from 100 to 400 scenarios, four times as many, which is the ratio the limits below are
    // set against.
    GrowScenarios(400, suite);
    ASSERT_EQ(timer::ReloadActiveDevelopments(), 400);
    for (LookUp& l : lookUps)
        l.Large = meter.Of(l.Action);
    // Small must be above 0 for the ratio. A look-up over all scenarios may grow by less than 5
    // (for example 1000 then at most 4999), and a single-scenario look-up by less than 1.5.
    for (const LookUp& l : lookUps) {
        ASSERT_GT(l.Small, 0) << l.Name;
        const double growth = static_cast<double>(l.Large) / static_cast<double>(l.Small);
        EXPECT_LT(growth, l.OverAll ? 5.0 : 1.5) << l.Name << ": " << l.Small << " then " << l.Large << " steps";
    }
}

} // namespace

// A total that is a sum of stored durations, even -1 (a table without the check on durations), is
// a time; only a step that cannot be read makes the list say "illisible".
TEST_F(ScenarioManagerDataTest, OnlyAStepThatCannotBeReadMakesTheTotalUnreadable)
{
    // Two scenarios: one whose only step lasts -1 s, which the checks on durations would refuse,
    // and one whose step duration is text.
    const int64_t negative = AddScenario(QStringLiteral("Négatif"), 1);
    const int64_t broken = AddScenario(QStringLiteral("Illisible"), 2);
    // Written by a program that does not check durations.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = ON")), 1);
    Exec(QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) "
                        "VALUES (?, 1, 'Moins une', -1, 0)"),
         negative);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = OFF")), 1);
    Exec(QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) "
                        "VALUES (?, 1, 'Texte', 'une minute', 0)"),
         broken);
    tools::CompactRows rows;
    ASSERT_TRUE(editing::LoadScenarioListRows(rows));
    // Finds a scenario's row by id and returns its fourth column, the total. "absent" tells a
    // missing row apart from any total text.
    const auto totalOf = [&rows](int64_t id) {
        for (size_t i = 0; i < rows.Ids.size(); ++i)
            if (rows.Ids[i] == id)
                return tools::CellText(rows, i, 3);
        return QStringLiteral("absent");
    };
    // -1 s is a readable sum, so it gets a time, not "illisible". The full record also keeps -1
    // and gives no unreadable-steps notice.
    EXPECT_NE(totalOf(negative), QStringLiteral("illisible"));
    EXPECT_NE(totalOf(negative), QStringLiteral("absent"));
    EXPECT_EQ(totalOf(broken), QStringLiteral("illisible"));
    timer::DevelopmentRecord record;
    ASSERT_EQ(timer::LoadDevelopment(negative, record), 1);
    EXPECT_EQ(record.TotalSec, -1);
    EXPECT_EQ(editing::UnreadableStepsNotice(record), QString());
}

// The total is the scenario's own steps plus its suite's, exact at the largest durations; a step
// that cannot be read, on either side, marks it unreadable, and a value too large to add up
// never fails the list (the whole list and one scenario agree).
TEST_F(ScenarioManagerDataTest, TotalsAddBothSidesAndAnyUnreadableStepMarksThem)
{
    // Builds a suite whose steps have the given durations, and returns CreateSequence's result,
    // checked to be above 0.
    const auto suiteOf = [](const QString& name, std::vector<int64_t> seconds) {
        std::vector<storage::StepDef> steps(seconds.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i].Label = QStringLiteral("Bain ") + QString::number(i + 1);
            steps[i].DurationSec = seconds[i];
        }
        return storage::CreateSequence(name, steps, 1);
    };
    // 60 + 2147483647 = 2147483707, just past 32 bits, so the total must be kept in 64 bits.
    const int64_t plainSuite = suiteOf(QStringLiteral("Suite lisible"), {60, 2147483647});
    const int64_t brokenSuite = suiteOf(QStringLiteral("Suite illisible"), {60, 120});
    ASSERT_GT(plainSuite, 0);
    ASSERT_GT(brokenSuite, 0);
    // A scheduled plan's number that is not whole, in the suite only.
    Exec(QStringLiteral("UPDATE sequence_steps SET agit_mode = 2, agit_every_sec = 1.5 WHERE sequence_id = ? "
                        "AND position = 2"),
         brokenSuite);

    struct Case {
        const char* Name;
        int64_t Suite;
        std::vector<QString> OwnDurations;   // SQL literals
        int64_t Total;
    };
    // The total value both loaders use for a scenario with any step they cannot read.
    const int64_t unreadable = timer::kTotalOfUnreadableSteps;
    // Worked totals: 300 + 2147483647 = 2147483947; both sides 2147483707 + 2147483647 =
    // 4294967354. A single own duration of 2147483648 is already unreadable. Two int64 maxima
    // overflow when added and must also give unreadable, not an error.
    const Case cases[] = {
        {"nothing at all", 0, {}, 0},
        {"own steps only", 0, {QStringLiteral("300"), QStringLiteral("2147483647")}, 2147483947},
        {"suite only", plainSuite, {}, 2147483707},
        {"both sides", plainSuite, {QStringLiteral("2147483647")}, 4294967354},
        {"an own step of text", plainSuite, {QStringLiteral("300"), QStringLiteral("'trois'")}, unreadable},
        {"an own fraction", 0, {QStringLiteral("300.5")}, unreadable},
        {"beyond 32 bits", 0, {QStringLiteral("2147483648")}, unreadable},
        {"too large to add up", 0, {QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775807")},
         unreadable},
        {"the suite's step only", brokenSuite, {QStringLiteral("300")}, unreadable},
    };
    std::vector<int64_t> ids;
    int order = 0;
    for (const Case& c : cases) {
        // Sort orders 1, 2, 3… in case order, and all scenarios are active, so the list's order
        // matches the cases.
        const int64_t id = AddScenario(QString::fromUtf8(c.Name), ++order);
        ids.push_back(id);
        if (c.Suite > 0) {
            storage::BindInt(1, static_cast<int32_t>(c.Suite));
            storage::BindInt(2, static_cast<int32_t>(id));
            ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?")), 1);
        }
        int position = 0;
        // Each duration is spliced in as a literal, so text and fractions are stored as written
        // and not converted by a bound parameter.
        for (const QString& duration : c.OwnDurations)
            Exec(QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) VALUES (?, ")
                     + QString::number(++position) + QStringLiteral(", 'Étape', ") + duration + QStringLiteral(", 0)"),
                 id);
    }
    std::vector<timer::DevelopmentRecord> list;
    ASSERT_EQ(editing::LoadAllScenarios(list), static_cast<int>(std::size(cases)));
    // The overflowing sum must not leave a database error behind.
    ASSERT_EQ(storage::LastDbErrorCode(), 0) << storage::LastDbErrorText().toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(list[i].Id, ids[i]);
        EXPECT_EQ(list[i].TotalSec, cases[i].Total);
        timer::DevelopmentRecord one;
        ASSERT_EQ(timer::LoadDevelopment(ids[i], one), 1);
        EXPECT_EQ(one.TotalSec, cases[i].Total);
    }

    // The manager's list reads fewer columns: it shows what the full records hold, row for row.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0, memo_films = 7 WHERE name = "
                                              "'both sides'; UPDATE developments SET proc_kind = 1 WHERE name = "
                                              "'suite only'")),
              1);
    ASSERT_EQ(editing::LoadAllScenarios(list), static_cast<int>(std::size(cases)));
    tools::CompactRows shown;
    ASSERT_TRUE(editing::LoadScenarioListRows(shown));
    ASSERT_EQ(shown.Ids.size(), list.size());
    // Each row's five cells are rebuilt from the full record: name, active or set aside, process
    // or developer, total or "illisible", then films. The lighter list must agree cell for cell.
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].Name.toStdString());
        EXPECT_EQ(shown.Ids[i], list[i].Id);
        const QStringList expected{list[i].Name, list[i].Active != 0 ? QStringLiteral("actif") : QStringLiteral("de côté"),
                                   list[i].ProcKind == 1 ? QStringLiteral("Procédé") : QStringLiteral("Révélateur"),
                                   list[i].TotalSec == timer::kTotalOfUnreadableSteps ? QStringLiteral("illisible")
                                                                                      : timer::FormatDuration(list[i].TotalSec),
                                   QString::number(list[i].MemoFilms)};
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells << tools::CellText(shown, i, column);
        EXPECT_EQ(cells, expected);
    }
    // Setting 'both sides' aside moves it from fourth to last.
    EXPECT_EQ(list.back().Name, QStringLiteral("both sides")) << "set aside: listed last";
}
