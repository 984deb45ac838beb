// The wizard's logic without its window: the readers of the page controls, the proposed time,
// the development-time row a new scenario uses, its steps and its save.
#include <gtest/gtest.h>

#include <utility>

#include <QDir>
#include <QFile>

#include "editing/EditorState.h"
#include "editing/WizardProposal.h"
#include "editing/WizardState.h"
#include "platform/Dialogs.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "tests/editing/WizardTestSupport.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/StoredTemperatures.h"
#include "tests/support/TempDatabase.h"
#include "tools/Calculations.h"
#include "tools/DevTimeRows.h"

using editing::WizardChoices;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using storage::DevTimeRow;
using storage::StepDef;
using wizardtest::AddDevTime;
using wizardtest::CountRows;
using wizardtest::Step;

namespace {

// Conditions as typed on page 2; suite page and name left at their opening values.
WizardChoices Conditions(const QString& temperature, const QString& dilution, int agitation = 0, int pushPull = 0)
{
    // Only the page-2 fields are set here. The pre-soak text gets a readable value, so in
    // StepsOfTheScenario only PrewashOn and the typed text decide the pre-soak step.
    WizardChoices c;
    c.TemperatureText = temperature;
    c.DilutionText = dilution;
    c.AgitationIndex = agitation;
    c.PushPullIndex = pushPull;
    c.PrewashText = QStringLiteral("01:00");
    return c;
}

// "label|seconds|kind|mode;init;every;dur;mid" of each step of the list.
QStringList Describe(const std::vector<StepDef>& steps)
{
    // One string per step, so a QStringList comparison shows every field of every step at once in
    // a failure message. The agitation fields follow the fixed order given above.
    QStringList out;
    for (const StepDef& s : steps)
        out << s.Label + QLatin1Char('|') + QString::number(s.DurationSec) + QLatin1Char('|') + QString::number(s.Kind)
                   + QLatin1Char('|') + QString::number(s.Agit.Mode) + QLatin1Char(';') + QString::number(s.Agit.InitSec)
                   + QLatin1Char(';') + QString::number(s.Agit.EverySec) + QLatin1Char(';')
                   + QString::number(s.Agit.DurSec) + QLatin1Char(';') + QString::number(s.Agit.MidSec);
    return out;
}

// Reads only the steps stored under this development id, in position order. The save tests use it
// to show which steps belong to the scenario itself and which come from its suite.
QStringList StoredSteps(int64_t developmentId)
{
    QStringList rows;
    // The parameter is bound before StartQuery, the order every query in this file uses. The id is
    // narrowed to 32 bits, which holds for the few rows of a fresh test database.
    storage::BindInt(1, static_cast<int32_t>(developmentId));
    storage::StartQuery(QStringLiteral(
        "SELECT label, duration_sec, kind FROM steps WHERE development_id = ? ORDER BY position"));
    while (storage::NextRow())
        rows << storage::ColumnText(0) + QLatin1Char('|') + QString::number(storage::ColumnInt(1)) + QLatin1Char('|')
                    + QString::number(storage::ColumnInt(2));
    // Ends the query even when no row was read; each StartQuery in this file is paired with
    // FinishQuery.
    storage::FinishQuery();
    return rows;
}

// Each test gets its own empty temporary database, scripted dialog boxes and freshly reset wizard
// globals. The fixture adds three time rows and one suite, so ids start from the same state every
// time.
class WizardLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any table is touched when the temporary database
        // could not be opened.
        ASSERT_TRUE(db_.Ok());
        // The wizard keeps its choices in namespace-level globals such as WizardRow, WizardSteps
        // and WizardIsProcess. Resetting them here and in TearDown keeps one test's row or steps
        // out of the next.
        editing::ResetWizardState();
        // With scripting on, boxes are not shown. Each one takes the next queued answer and is
        // recorded for Shown(), which is what the tests compare.
        platform::dialogscript::Enable(true);
        platform::dialogscript::Clear();
        // The worked example's row, a published row of the same film at 22 °C, and another film.
        base_ = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("1+1"),
                           QStringLiteral("400"), 20, 390);
        // Same developer, film, dilution and ISO as base_ but at 22 °C with 330 s. When 22 °C is
        // typed, the scenario uses this row's own time rather than a computed one.
        warm_ = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("1+1"),
                           QStringLiteral("400"), 22, 330);
        // A different film whose dilution is "Stock". It shows that a typed " STOCK " matches it
        // without regard to case or surrounding spaces.
        stock_ = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Pan 100"), QStringLiteral("Stock"),
                            QStringLiteral("100"), 20, 450);
        suite_ = storage::CreateSequence(QStringLiteral("Arrêt et fixage"),
                                         {Step(QStringLiteral("Arrêt"), 60), Step(QStringLiteral("Fixateur"), 300)}, 0);
        ASSERT_GT(suite_, 0);
        // Fills the list that WizardSuiteId indexes. In ReadersOfThePageControls only page index 1
        // gives suite_, while indices 0, -1 and 2 give 0.
        storage::LoadSequenceList(editing::WizardSuites);
    }

    void TearDown() override
    {
        // An answer still queued means a box the test expected never appeared. This check catches
        // that for every test.
        EXPECT_EQ(platform::dialogscript::PendingAnswers(), 0);
        platform::dialogscript::Clear();
        platform::dialogscript::Enable(false);
        editing::ResetWizardState();
    }

    // What leaving page 1 on that row does.
    void Choose(int64_t id)
    {
        // Loading fails for an unknown id, and the ASSERT then stops the test before any wizard
        // state is built on a missing row.
        ASSERT_TRUE(storage::LoadDevTime(id, editing::WizardRow));
        editing::WizardRowChosen = 1;
        // The sibling list is built from the row just loaded, so it must come after LoadDevTime.
        tools::LoadSiblingDevTimes(editing::WizardRow, editing::WizardSiblingRows);
    }

    // What leaving page 3 does for a black-and-white scenario.
    void LeaveSuitePage(const WizardChoices& c)
    {
        DevTimeRow row;
        // The third argument 0 resolves without writing: RowTheScenarioUses checks that the
        // dev_times count stays the same. A return of 1 means a row with a computable time was
        // found or built.
        ASSERT_EQ(editing::ResolveWizardDevTime(c, row, 0), 1);
        // The steps built here are what SaveWizardScenario saves later, so each save test calls
        // this before saving.
        editing::BuildWizardSteps(c, row);
    }

    // One "Headline: Text" entry per box, in the order the boxes came, so a test can compare both
    // the number and the wording of the questions asked.
    QStringList ShownTexts() const
    {
        QStringList texts;
        for (const auto& shown : platform::dialogscript::Shown())
            texts << shown.Headline + QStringLiteral(": ") + shown.Text;
        return texts;
    }

    // Seed::Empty starts without published rows, so the only rows are those SetUp and the tests
    // add.
    testsupport::TempDatabase db_{testsupport::TempDatabase::Seed::Empty};
    int64_t base_ = 0, warm_ = 0, stock_ = 0, suite_ = 0;
};

TEST_F(WizardLogicTest, ReadersOfThePageControls)
{
    // The row is chosen first because the unreadable or out-of-range cases below fall back to 20,
    // which is also the chosen row's temperature.
    Choose(base_);
    struct Case {
        const char* typed;
        double temperature;   // what the proposal uses
        bool passesPage;      // what leaving page 2 accepts
    };
    // The proposal takes only values from 0 to 60 inclusive, read with a comma or a point, with
    // spaces and "°C" ignored; anything else proposes 20. Leaving the page is a separate rule:
    // text that reads as a number not below -100 passes, even 75 or 1e400, while empty, "-", "abc"
    // and -150 do not.
    const Case cases[] = {
        {"22", 22, true},     {"21,5", 21.5, true},  {" 19.5 °C", 19.5, true}, {"0", 0, true},
        {"60", 60, true},     {"75", 20, true},      {"-3", 20, true},         {"60.01", 20, true},
        {"1e400", 20, true},  {"abc", 20, false},    {"", 20, false},          {"-", 20, false},
        {"-150", 20, false},  {"-100", 20, true},
    };
    for (const Case& c : cases) {
        const WizardChoices choices = Conditions(QString::fromUtf8(c.typed), QString());
        EXPECT_DOUBLE_EQ(editing::WizardTemperature(choices), c.temperature) << c.typed;
        EXPECT_EQ(editing::WizardTemperatureReadable(choices.TemperatureText), c.passesPage) << c.typed;
    }

    // Push/pull positions 1 to 3 give +1 to +3 stops, 4 and 5 give -1 and -2, and 0, -1 and 6 give
    // none.
    const std::pair<int, int> stops[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {5, -2}, {6, 0}};
    for (const auto& [position, expected] : stops)
        EXPECT_EQ(editing::WizardPushPullStops(Conditions(QString(), QString(), 0, position)), expected) << position;
    // Agitation index -1 gives preset 1 and index 4 gives preset 5.
    EXPECT_EQ(editing::WizardAgitationPreset(Conditions(QString(), QString(), -1)), 1);
    EXPECT_EQ(editing::WizardAgitationPreset(Conditions(QString(), QString(), 4)), 5);

    // The dilution is trimmed. Blank text gives "1+1", the chosen row's dilution.
    EXPECT_EQ(editing::WizardDilution(Conditions(QString(), QStringLiteral("  1+3 "))), QStringLiteral("1+3"));
    EXPECT_EQ(editing::WizardDilution(Conditions(QString(), QStringLiteral("   "))), QStringLiteral("1+1"));

    WizardChoices suite = Conditions(QString(), QString());
    // Indexed by p + 1, so the first entry is for SuiteIndex -1.
    const int64_t expected[] = {0, 0, suite_, 0};
    for (int p = -1; p <= 2; ++p) {
        suite.SuiteIndex = p;
        EXPECT_EQ(editing::WizardSuiteId(suite), expected[p + 1]) << p;
    }
}

// The table row's temperature in the proposal line as stored, with one decimal or two.
TEST_F(WizardLogicTest, ProposalShowsTheRowsTemperatureAsStored)
{
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{0.15, "0.15"}, {0.3, "0.3"}, {37.8, "37.8"}, {20.25, "20.25"}, {38, "38"}};
    // Every case adds its own row and chooses it, and the same value is typed back in. All factors
    // then stay at 1 and the time stays at 06:30 (390 s), so only the way the table temperature is
    // written can differ.
    for (const auto& c : cases) {
        const int64_t id = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Chaud"), QStringLiteral("1+1"),
                                      QStringLiteral("400"), c.Value, 390);
        ASSERT_GT(id, 0) << c.Value;
        Choose(id);
        editing::WizardProposalTexts texts;
        ASSERT_TRUE(editing::ComposeWizardProposal(
            Conditions(tools::FormatTrimmedNumber(c.Value, 3), QStringLiteral("1+1")), texts));
        EXPECT_EQ(texts.Proposal, QStringLiteral("Temps proposé : 06:30   (table : 06:30 à %1 °C)")
                                      .arg(QString::fromLatin1(c.Text)))
            << c.Value;
    }
}

TEST_F(WizardLogicTest, WorkedExampleProposal)
{
    editing::WizardProposalTexts texts;
    // No row has been chosen yet after the reset in SetUp, so composing fails and the texts are
    // not usable.
    EXPECT_FALSE(editing::ComposeWizardProposal(Conditions(QStringLiteral("22"), QStringLiteral("1+3"), 1, 1), texts));

    Choose(base_);
    const WizardChoices example = Conditions(QStringLiteral("22"), QStringLiteral("1+3"), 1, 1);
    ASSERT_TRUE(editing::ComposeWizardProposal(example, texts));
    // The factors are shown with two decimals. Multiplying the shown values, 390 × 0.86 × 1.69 ×
    // 0.85 × 1.23, gives about 593 s, so the 597 s (09:57) proposed cannot come from the rounded
    // factors.
    EXPECT_EQ(texts.Proposal, QStringLiteral("Temps proposé : 09:57   (table : 06:30 à 20 °C)"));
    EXPECT_EQ(texts.Factors, QStringLiteral("Facteurs : température x0.86  |  dilution x1.69  |  agitation x0.85  |  "
                                            "poussée / retrait x1.23"));
    const QStringList notes = texts.Notes.split(QLatin1Char('\n'));
    // The notes come in the same order as the factors: dilution, agitation, push/pull.
    ASSERT_EQ(notes.size(), 4);   // three notes, each ending with a line feed
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Dilution estimée avec un exposant générique (0.76)")));
    EXPECT_TRUE(notes[1].startsWith(QStringLiteral("Agitation rotative")));
    EXPECT_TRUE(notes[2].startsWith(QStringLiteral("Poussée / retrait")));
    EXPECT_EQ(notes[3], QString());

    DevTimeRow row;
    // Id 0 means the row exists only in memory. Its dilution gains " (rotatif)" for the rotary
    // agitation, and its ISO becomes 800 with "(push +1)" for one stop of push. The temperature is
    // the typed 22 °C and the time is the 597 s proposed.
    ASSERT_EQ(editing::ResolveWizardDevTime(example, row, 0), 1);
    EXPECT_EQ(row.Id, 0);
    EXPECT_EQ(row.Developer, QStringLiteral("Dev A"));
    EXPECT_EQ(row.Film, QStringLiteral("Test 400"));
    EXPECT_EQ(row.Dilution, QStringLiteral("1+3 (rotatif)"));
    EXPECT_EQ(row.Iso, QStringLiteral("800 (push +1)"));
    EXPECT_DOUBLE_EQ(row.TemperatureC, 22);
    EXPECT_EQ(row.DurationSec, 597);

    // Unchanged conditions: every factor 1, the table's time, no note.
    ASSERT_TRUE(editing::ComposeWizardProposal(Conditions(QStringLiteral("20"), QStringLiteral("1+1")), texts));
    EXPECT_EQ(texts.Proposal, QStringLiteral("Temps proposé : 06:30   (table : 06:30 à 20 °C)"));
    EXPECT_EQ(texts.Factors, QStringLiteral("Facteurs : température x1.00  |  dilution x1.00  |  agitation x1.00  |  "
                                            "poussée / retrait x1.00"));
    EXPECT_EQ(texts.Notes, QString());
}

// A published row whose stored temperature is no temperature: no correction can start from it,
// so the proposal is the window's hint, never a time or a factor from "inf" or a made-up 0 °C.
TEST_F(WizardLogicTest, RowWithATemperatureThatIsNoNumberProposesNoTime)
{
    // Each case writes the temperature straight into the row through its own connection. Choose is
    // called again afterwards so the wizard reads the value just stored.
    for (const auto& c : testsupport::UnreadableTemperatures()) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(testsupport::StoreTemperature(db_.Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?", c,
                                                  base_));
        Choose(base_);
        editing::WizardProposalTexts texts;
        // Composing still succeeds, because a row is chosen; only the time and the factors are
        // replaced by the uncomputable text.
        ASSERT_TRUE(editing::ComposeWizardProposal(Conditions(QStringLiteral("20"), QStringLiteral("1+1")), texts));
        EXPECT_EQ(texts.Proposal, QStringLiteral("Temps proposé : impossible à calculer"));
        EXPECT_EQ(texts.Factors, editing::WizardUncomputableTimeText());
    }
}

TEST_F(WizardLogicTest, RowTheScenarioUses)
{
    struct Case {
        const char* what;
        bool stockRow;        // choose the Stock row of the other film instead of the example's
        const char* temperature;
        const char* dilution;
        int agitation;
        int pushPull;
        int64_t reuses;       // -1 the chosen row, -2 the published row at 22 °C, 0 a new row
        const char* rowDilution;
        const char* rowIso;
        double rowTemperature;
        int64_t rowSeconds;
    };
    // A row is reused when nothing that changes the time or the label changes. That covers 0.0005
    // °C away, a temperature outside 0–60 (treated as unreadable), an empty dilution, and the
    // manual agitations at indices 2 to 4. A new row is built for 0.1 °C away (387 s), 0 °C (1665
    // s), rotary (390 × 0.85 ≈ 332 s), push +1 (390 × 1.23 ≈ 480 s) and pull -1 (312 s). At 22 °C
    // the published 330 s wins over a computed time.
    const Case cases[] = {
        {"unchanged", false, "20", "1+1", 0, 0, -1, "1+1", "400", 20, 390},
        {"empty dilution", false, "20", "", 0, 0, -1, "1+1", "400", 20, 390},
        {"case and spaces", true, "20", " STOCK ", 0, 0, -1, "Stock", "100", 20, 450},
        {"0.0005 away", false, "20.0005", "1+1", 0, 0, -1, "1+1", "400", 20, 390},
        {"75 is mistyped", false, "75", "1+1", 0, 0, -1, "1+1", "400", 20, 390},
        {"-3 is mistyped", false, "-3", "1+1", 0, 0, -1, "1+1", "400", 20, 390},
        {"spaced", false, "20", "1+1", 2, 0, -1, "1+1", "400", 20, 390},
        {"semi-stand", false, "20", "1+1", 3, 0, -1, "1+1", "400", 20, 390},
        {"stand", false, "20", "1+1", 4, 0, -1, "1+1", "400", 20, 390},
        {"0.1 away", false, "20.1", "1+1", 0, 0, 0, "1+1", "400", 20.1, 387},
        {"0 used as typed", false, "0", "1+1", 0, 0, 0, "1+1", "400", 0, 1665},
        {"rotary, nothing else", false, "20", "1+1", 1, 0, 0, "1+1 (rotatif)", "400", 20, 332},
        {"push", false, "20", "1+1", 0, 1, 0, "1+1", "800 (push +1)", 20, 480},
        {"pull", false, "20", "1+1", 0, 4, 0, "1+1", "200 (pull -1)", 20, 312},
        {"another published temperature", false, "22", "1+1", 0, 0, -2, "1+1", "400", 22, 330},
    };
    for (const Case& c : cases) {
        Choose(c.stockRow ? stock_ : base_);
        const int before = CountRows(QStringLiteral("dev_times"));
        DevTimeRow row;
        ASSERT_EQ(editing::ResolveWizardDevTime(Conditions(QString::fromUtf8(c.temperature), QString::fromUtf8(c.dilution),
                                                            c.agitation, c.pushPull),
                                                 row, 0),
                  1)
            << c.what;
        // Computed after Choose so that -1 stands for whichever row this case chose, stock_ or
        // base_.
        const int64_t wanted = c.reuses == -1 ? editing::WizardRow.Id : c.reuses == -2 ? warm_ : 0;
        EXPECT_EQ(row.Id, wanted) << c.what;
        EXPECT_EQ(row.Dilution, QString::fromUtf8(c.rowDilution)) << c.what;
        EXPECT_EQ(row.Iso, QString::fromUtf8(c.rowIso)) << c.what;
        EXPECT_NEAR(row.TemperatureC, c.rowTemperature, 1e-9) << c.what;
        EXPECT_EQ(row.DurationSec, c.rowSeconds) << c.what;
        // With 0 as the last argument nothing is written in any case, even when a new row is
        // built.
        EXPECT_EQ(CountRows(QStringLiteral("dev_times")), before) << c.what;
    }
}

TEST_F(WizardLogicTest, RotaryOrPushNeverReuseTheRowEvenWhenTheTimeStays)
{
    // Without automatic corrections neither changes the time; the row still must say how the
    // film is developed.
    storage::DeveloperCoefficients manual;
    // With automatic corrections off for this developer, every factor is 1 and the time stays at
    // 390 s. The setting is written to this test's database only.
    manual.AutoCorr = 0;
    ASSERT_TRUE(tools::WriteDeveloperCoefficients(QStringLiteral("Dev A"), manual));
    Choose(base_);
    const std::pair<int, int> conditions[] = {{1, 0}, {0, 1}};
    const char* const labels[][2] = {{"1+1 (rotatif)", "400"}, {"1+1", "800 (push +1)"}};
    for (int i = 0; i < 2; ++i) {
        DevTimeRow row;
        ASSERT_EQ(editing::ResolveWizardDevTime(
                      Conditions(QStringLiteral("20"), QStringLiteral("1+1"), conditions[i].first, conditions[i].second),
                      row, 0),
                  1);
        EXPECT_EQ(row.Id, 0) << i;
        EXPECT_EQ(row.Dilution, QString::fromUtf8(labels[i][0])) << i;
        EXPECT_EQ(row.Iso, QString::fromUtf8(labels[i][1])) << i;
        EXPECT_EQ(row.DurationSec, 390) << i;
    }
}

TEST_F(WizardLogicTest, CorrectedRowIsInsertedOnceAndFoundAfterwards)
{
    Choose(base_);
    const WizardChoices warmer = Conditions(QStringLiteral("20.1"), QStringLiteral("1+1"));
    const int before = CountRows(QStringLiteral("dev_times"));
    DevTimeRow first;
    // With 1 as the last argument the corrected row is written at once and gets a real id.
    ASSERT_EQ(editing::ResolveWizardDevTime(warmer, first, 1), 1);
    EXPECT_GT(first.Id, 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), before + 1);
    DevTimeRow second;
    // The second resolve finds the row the first one wrote, so the same conditions never insert a
    // duplicate.
    ASSERT_EQ(editing::ResolveWizardDevTime(warmer, second, 1), 1);
    EXPECT_EQ(second.Id, first.Id);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), before + 1);

    // A stored row for the corrected conditions wins with its own time, whatever the proposal.
    const int64_t own = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("1+1 (rotatif)"),
                                   QStringLiteral("400"), 20, 300);
    DevTimeRow rotary;
    ASSERT_EQ(editing::ResolveWizardDevTime(Conditions(QStringLiteral("20"), QStringLiteral("1+1"), 1), rotary, 1), 1);
    EXPECT_EQ(rotary.Id, own);
    EXPECT_EQ(rotary.DurationSec, 300);
}

TEST_F(WizardLogicTest, TimeTooLargeForADurationMakesNoRow)
{
    Choose(base_);
    // Shown as a time that cannot be computed, never as 00:00.
    editing::WizardProposalTexts texts;
    // A dilution this large gives a time that cannot be stored as a duration.
    const WizardChoices huge = Conditions(QStringLiteral("20"), QStringLiteral("1+999999999999"));
    ASSERT_TRUE(editing::ComposeWizardProposal(huge, texts));
    EXPECT_EQ(texts.Proposal, QStringLiteral("Temps proposé : impossible à calculer"));
    EXPECT_FALSE(texts.Factors.contains(QStringLiteral("00:00")));
    EXPECT_FALSE(editing::WizardTimeComputable(huge));
    EXPECT_TRUE(editing::WizardTimeComputable(Conditions(QStringLiteral("20"), QStringLiteral("1+3"))));

    const int before = CountRows(QStringLiteral("dev_times"));
    // The resolve fails with 0 whether writing is asked or not, and the count after the loop shows
    // that neither call wrote a row.
    for (int insert : {0, 1}) {
        DevTimeRow row;
        EXPECT_EQ(editing::ResolveWizardDevTime(Conditions(QStringLiteral("20"), QStringLiteral("1+999999999999")), row,
                                                insert),
                  0);
    }
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), before);
}

TEST_F(WizardLogicTest, StepsOfTheScenario)
{
    Choose(base_);
    WizardChoices c = Conditions(QStringLiteral("20"), QStringLiteral("1+1"), 1);
    // Index 1 is suite_, whose two steps follow the scenario's own steps.
    c.SuiteIndex = 1;
    struct Case {
        int on;
        const char* typed;
        int64_t seconds;   // -1: no pre-soak step
    };
    // A bare number is minutes on this page.
    const Case cases[] = {{1, "5", 300}, {1, "0:30", 30}, {1, "abc", 60}, {1, "0", 60}, {1, "", 60}, {0, "5", -1}};
    for (const Case& k : cases) {
        c.PrewashOn = k.on;
        c.PrewashText = QString::fromUtf8(k.typed);
        DevTimeRow row;
        ASSERT_EQ(editing::ResolveWizardDevTime(c, row, 0), 1);
        editing::BuildWizardSteps(c, row);
        QStringList expected;
        // -1 marks the case without a pre-soak step, so only positive seconds add one.
        if (k.seconds > 0)
            expected << QStringLiteral("Prémouillage|") + QString::number(k.seconds) + QStringLiteral("|1|0;0;0;0;0");
        expected << QStringLiteral("Révélateur Dev A 1+1 (rotatif)|332|2|1;0;0;0;0")
                 << QStringLiteral("Arrêt|60|0|0;0;0;0;0") << QStringLiteral("Fixateur|300|0|0;0;0;0;0");
        EXPECT_EQ(Describe(editing::WizardSteps), expected) << k.typed;
    }

    // A process: the suite alone, whatever the pre-soak and the row say.
    editing::WizardIsProcess = 1;
    // The chosen table row is passed rather than the resolved one; for a process only the suite's
    // steps are built.
    editing::BuildWizardSteps(c, editing::WizardRow);
    EXPECT_EQ(Describe(editing::WizardSteps),
              (QStringList{QStringLiteral("Arrêt|60|0|0;0;0;0;0"), QStringLiteral("Fixateur|300|0|0;0;0;0;0")}));
}

TEST_F(WizardLogicTest, SaveUnchangedConditionsUsesTheChosenRow)
{
    Choose(base_);
    // Agitation index 2, spaced manual agitation, keeps the chosen row: no correction applies and
    // the label stays "1+1".
    WizardChoices c = Conditions(QStringLiteral("20"), QStringLiteral("1+1"), 2);
    c.SuiteIndex = 1;
    c.NameText = QStringLiteral("  Test 400 maison  ");
    // Notes are the scenario's whatever its kind; a target temperature only a process has.
    c.NotesText = QStringLiteral("  Cuve Paterson  ");
    c.TargetTempText = QStringLiteral("20");
    c.ToleranceText = QStringLiteral("0.5");
    LeaveSuitePage(c);
    const int rows = CountRows(QStringLiteral("dev_times"));
    // A null parent is passed for the boxes; with scripting on, none are really shown.
    const int64_t id = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(id, 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows);
    EXPECT_EQ(ShownTexts(), QStringList{});

    storage::BindInt(1, static_cast<int32_t>(id));
    ASSERT_TRUE(storage::StartQuery(QStringLiteral(
        "SELECT name, dev_time_id, sequence_id, proc_kind, memo_orig_sec, active, notes, target_temp, temp_tol "
        "FROM developments WHERE id = ?")));
    ASSERT_TRUE(storage::NextRow());
    EXPECT_EQ(storage::ColumnText(0), QStringLiteral("Test 400 maison"));
    EXPECT_EQ(storage::ColumnInt(1), base_);
    EXPECT_EQ(storage::ColumnInt(2), suite_);
    // proc_kind 0 is the black-and-white kind, and memo_orig_sec holds the row's 390 s.
    EXPECT_EQ(storage::ColumnInt(3), 0);
    EXPECT_EQ(storage::ColumnInt(4), 390);
    EXPECT_EQ(storage::ColumnInt(5), 1);
    EXPECT_EQ(storage::ColumnText(6), QStringLiteral("Cuve Paterson"));
    // Target temperature and tolerance are stored as 0 for this kind even though 20 and 0.5 were
    // typed, while the trimmed notes are kept.
    EXPECT_EQ(storage::ColumnDouble(7), 0.0);
    EXPECT_EQ(storage::ColumnDouble(8), 0.0);
    storage::FinishQuery();
    // The suite's steps come from the suite: only the developer step is the scenario's own.
    EXPECT_EQ(StoredSteps(id), QStringList{QStringLiteral("Révélateur Dev A 1+1|390|2")});
    // The spaced manual agitation becomes the default of the next developer step.
    EXPECT_EQ(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QStringLiteral("2;30;60;5;0"));
}

TEST_F(WizardLogicTest, SaveChangedConditionsInsertsOneRowOnly)
{
    Choose(base_);
    WizardChoices c = Conditions(QStringLiteral("20.1"), QStringLiteral("1+1"));
    c.NameText = QStringLiteral("Premier");
    // At 20.1 °C resolving builds a new 387 s row. LeaveSuitePage does not write it; the save
    // does.
    LeaveSuitePage(c);
    const int rows = CountRows(QStringLiteral("dev_times"));
    const int64_t first = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(first, 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows + 1);
    // After this save the highest id is the row it inserted, and the scenario must refer to that
    // row.
    const int64_t made = storage::QueryScalarInt(QStringLiteral("SELECT MAX(id) FROM dev_times"));
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT dev_time_id FROM developments WHERE id = ")
                                      + QString::number(first)),
              made);
    EXPECT_EQ(StoredSteps(first), QStringList{QStringLiteral("Révélateur Dev A 1+1|387|2")});

    c.NameText = QStringLiteral("Second");
    // Same conditions under a new name: the save finds the row inserted for the first scenario, so
    // dev_times still has only one row more.
    LeaveSuitePage(c);
    const int64_t second = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(second, first);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows + 1);
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT dev_time_id FROM developments WHERE id = ")
                                      + QString::number(second)),
              made);
}

TEST_F(WizardLogicTest, OneHourQuestion)
{
    // 4235 s x 0.85 = 3600 s: a one-hour developer step once rotary.
    const int64_t slow = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Lent 50"), QStringLiteral("1+100"),
                                    QStringLiteral("50"), 20, 4235);
    Choose(slow);
    WizardChoices rotary = Conditions(QStringLiteral("20"), QStringLiteral("1+100"), 1);
    rotary.NameText = QStringLiteral("Lent");
    LeaveSuitePage(rotary);
    // 4235 × 0.85 = 3599.75, rounded to 3600 s.
    ASSERT_EQ(editing::WizardSteps.front().DurationSec, 3600);
    const int rows = CountRows(QStringLiteral("dev_times"));
    const int scenarios = CountRows(QStringLiteral("developments"));
    // No answers the one-hour question. The save returns 0 before writing anything, so the
    // question comes before the corrected row is inserted.
    QueueAnswer(BoxAnswer::No);
    EXPECT_EQ(editing::SaveWizardScenario(rotary, nullptr), 0);
    ASSERT_EQ(platform::dialogscript::Shown().size(), 1u);
    const auto& asked = platform::dialogscript::Shown().front();
    EXPECT_EQ(asked.Headline, QStringLiteral("Temps d'1 heure : à vérifier"));
    EXPECT_TRUE(asked.Text.startsWith(QStringLiteral("Le temps du révélateur est de 01:00:00 (1 h)")));
    EXPECT_TRUE(asked.Text.endsWith(QStringLiteral("\n\nEnregistrer quand même ?")));
    EXPECT_EQ(asked.Buttons, platform::BoxButtons::YesNo);
    // Nothing was written before the answer: not even the corrected row.
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows);
    EXPECT_EQ(CountRows(QStringLiteral("developments")), scenarios);

    // Yes saves, and the corrected row is written by this save.
    QueueAnswer(BoxAnswer::Yes);
    EXPECT_GT(editing::SaveWizardScenario(rotary, nullptr), 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows + 1);

    // Stand agitation: no question for a step of more than one hour.
    platform::dialogscript::Clear();
    // Stand agitation (index 4) keeps the 4235 s of the table, which is more than an hour.
    WizardChoices stand = Conditions(QStringLiteral("20"), QStringLiteral("1+100"), 4);
    stand.NameText = QStringLiteral("Lent stand");
    LeaveSuitePage(stand);
    EXPECT_GT(editing::SaveWizardScenario(stand, nullptr), 0);
    EXPECT_EQ(ShownTexts(), QStringList{});
}

TEST_F(WizardLogicTest, ProcessScenario)
{
    // The process flag is set without choosing a row, and the steps are built from an empty row. A
    // process needs neither.
    editing::WizardIsProcess = 1;
    WizardChoices c = Conditions(QString(), QString());
    c.SuiteIndex = 1;
    c.SuiteText = QStringLiteral("Arrêt et fixage");
    c.PrewashOn = 1;
    c.PrewashText = QStringLiteral("5");
    c.TargetTempText = QStringLiteral("abc");
    c.ToleranceText = QStringLiteral("-3");
    c.NotesText = QStringLiteral("  kit C-41  ");
    c.NameText = QStringLiteral("C-41 maison");
    editing::BuildWizardSteps(c, DevTimeRow{});
    const int rows = CountRows(QStringLiteral("dev_times"));
    const int64_t id = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(id, 0);
    EXPECT_EQ(ShownTexts(), QStringList{});
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows);
    storage::BindInt(1, static_cast<int32_t>(id));
    ASSERT_TRUE(storage::StartQuery(QStringLiteral(
        "SELECT proc_kind, dev_time_id IS NULL, sequence_id, target_temp, temp_tol, notes, memo_orig_sec "
        "FROM developments WHERE id = ?")));
    ASSERT_TRUE(storage::NextRow());
    EXPECT_EQ(storage::ColumnInt(0), 1);
    // For a process, dev_time_id is NULL and memo_orig_sec is 0, and no time row is added.
    EXPECT_EQ(storage::ColumnInt(1), 1);
    EXPECT_EQ(storage::ColumnInt(2), suite_);
    EXPECT_EQ(storage::ColumnDouble(3), 0.0);
    EXPECT_EQ(storage::ColumnDouble(4), 0.0);
    EXPECT_EQ(storage::ColumnText(5), QStringLiteral("kit C-41"));
    EXPECT_EQ(storage::ColumnInt(6), 0);
    storage::FinishQuery();
    // Every step comes from the suite; a process changes no developer agitation.
    EXPECT_EQ(StoredSteps(id), QStringList{});
    // The agitation default stays unset, because a process saves no developer step.
    EXPECT_EQ(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QString());

    // Readable values are kept.
    c.TargetTempText = QStringLiteral("38");
    // A comma is read as a decimal point for the tolerance, and "0,15" is stored as 0.15. A new
    // name is given so the save asks no replace question.
    c.ToleranceText = QStringLiteral("0,15");
    c.NameText = QStringLiteral("C-41 bis");
    const int64_t other = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(other, 0);
    storage::BindInt(1, static_cast<int32_t>(other));
    ASSERT_TRUE(storage::StartQuery(QStringLiteral("SELECT target_temp, temp_tol FROM developments WHERE id = ?")));
    ASSERT_TRUE(storage::NextRow());
    EXPECT_DOUBLE_EQ(storage::ColumnDouble(0), 38);
    EXPECT_DOUBLE_EQ(storage::ColumnDouble(1), 0.15);
    storage::FinishQuery();
}

TEST_F(WizardLogicTest, NameRefusedOrReplaced)
{
    Choose(base_);
    WizardChoices c = Conditions(QStringLiteral("20"), QStringLiteral("1+1"));
    LeaveSuitePage(c);

    // A blank name is refused with one box, answered Ok, and nothing is saved.
    c.NameText = QStringLiteral("   ");
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveWizardScenario(c, nullptr), 0);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Assistant: Donnez un nom au scénario.")});

    c.NameText = QStringLiteral("Maison");
    const int64_t old = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(old, 0);
    const int scenarios = CountRows(QStringLiteral("developments"));

    // No: nothing changes.
    platform::dialogscript::Clear();
    // Saving again under the same name asks whether to replace; No returns 0 and leaves the count
    // of scenarios unchanged.
    QueueAnswer(BoxAnswer::No);
    EXPECT_EQ(editing::SaveWizardScenario(c, nullptr), 0);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Scénario existant: Un scénario nommé « Maison » existe déjà.\n"
                                                       "Le remplacer ?")});
    EXPECT_EQ(CountRows(QStringLiteral("developments")), scenarios);

    // A name differing in letter case is another scenario.
    platform::dialogscript::Clear();
    // Names differing only in letter case are compared as different, so no question is asked.
    c.NameText = QStringLiteral("maison");
    EXPECT_GT(editing::SaveWizardScenario(c, nullptr), 0);
    EXPECT_EQ(ShownTexts(), QStringList{});

    // Yes: a backup first, then the old scenario is replaced by a new one.
    c.NameText = QStringLiteral("Maison");
    // Yes makes an automatic backup file and removes the old scenario along with its steps.
    // FindScenarioByName then gives the new id, which is greater than the old one.
    QueueAnswer(BoxAnswer::Yes);
    const int64_t replacing = editing::SaveWizardScenario(c, nullptr);
    ASSERT_GT(replacing, old);
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments WHERE id = ")
                                      + QString::number(old)),
              0);
    EXPECT_EQ(StoredSteps(old), QStringList{});
    EXPECT_EQ(editing::FindScenarioByName(QStringLiteral("Maison")), replacing);
    const QStringList backups = QDir(db_.Folder() + QStringLiteral("/backups"))
                                    .entryList({QStringLiteral("*_auto_*remplacement*")}, QDir::Files);
    EXPECT_EQ(backups.size(), 1);

    // No copy possible (a file where the backups folder goes): asked first; No replaces nothing.
    QDir(db_.Folder() + QStringLiteral("/backups")).removeRecursively();
    QFile blocker(db_.Folder() + QStringLiteral("/backups"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::dialogscript::Clear();
    // Two answers: Yes to the replace question, then No to going on without a backup. The
    // replacing scenario made earlier stays in place.
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::No);
    EXPECT_EQ(editing::SaveWizardScenario(c, nullptr), 0);
    EXPECT_EQ(ShownTexts().last(), QStringLiteral("Sauvegarde impossible: La sauvegarde automatique a échoué.\n\n"
                                                  "unable to create the backups folder ")
                                       + db_.Folder()
                                       + QStringLiteral("/backups: File exists\n\n"
                                                        "Continuer le remplacement du scénario SANS sauvegarde ?"));
    EXPECT_EQ(editing::FindScenarioByName(QStringLiteral("Maison")), replacing);

    // Conditions that make a corrected time row: No leaves that row unwritten as well.
    const int rows = CountRows(QStringLiteral("dev_times"));
    // At 21 °C a corrected row is needed. The blocking file is still there, so the backup question
    // comes again, and No must leave that row unwritten too.
    WizardChoices corrected = Conditions(QStringLiteral("21"), QStringLiteral("1+1"));
    LeaveSuitePage(corrected);
    corrected.NameText = QStringLiteral("Maison");
    platform::dialogscript::Clear();
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::No);
    EXPECT_EQ(editing::SaveWizardScenario(corrected, nullptr), 0);
    EXPECT_EQ(ShownTexts().size(), 2);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows);
    EXPECT_EQ(editing::FindScenarioByName(QStringLiteral("Maison")), replacing);
    // Yes: the row and the scenario are written.
    platform::dialogscript::Clear();
    // Yes to both questions writes the corrected row and the new scenario, even without a backup.
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Yes);
    EXPECT_GT(editing::SaveWizardScenario(corrected, nullptr), replacing);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows + 1);
}

TEST_F(WizardLogicTest, FailedWritesAreReported)
{
    Choose(base_);
    WizardChoices c = Conditions(QStringLiteral("21"), QStringLiteral("1+1"));
    c.NameText = QStringLiteral("Refusé");
    LeaveSuitePage(c);
    const int rows = CountRows(QStringLiteral("dev_times"));
    const int scenarios = CountRows(QStringLiteral("developments"));

    // The corrected row cannot be inserted: nothing is saved.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER no_times BEFORE INSERT ON dev_times BEGIN SELECT RAISE(ABORT, 'no'); END")),
              1);
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveWizardScenario(c, nullptr), 0);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Assistant: La ligne de temps n'a pas pu être enregistrée.\n\nno")});
    EXPECT_EQ(platform::dialogscript::Shown().back().Icon, platform::BoxIcon::Stop);
    EXPECT_EQ(CountRows(QStringLiteral("developments")), scenarios);
    // The trigger is dropped so that the second part fails on the scenario insert and not again on
    // the row.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DROP TRIGGER no_times")), 1);

    // The scenario cannot be written: the row inserted before stays, the scenario does not.
    platform::dialogscript::Clear();
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER no_scenarios BEFORE INSERT ON developments BEGIN SELECT RAISE(ABORT, 'no'); END")),
              1);
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveWizardScenario(c, nullptr), 0);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Assistant: Le scénario n'a pas pu être enregistré.\n\nno")});
    EXPECT_EQ(CountRows(QStringLiteral("developments")), scenarios);
    // The row written before the failed scenario insert is kept. The agitation default stays
    // unset, because the save stopped before writing it.
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows + 1);
    EXPECT_EQ(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QString());
}

// Another program holding the database: the save waits once, then says why nothing was saved,
// whatever the kind of scenario and whether a corrected row was needed; nothing is written.
TEST_F(WizardLogicTest, SaveKeptOutByAnotherProgramSaysSo)
{
    const QString busy =
        QStringLiteral("\n\nLa base de données est occupée par un autre programme.\ndatabase is locked");
    struct Case {
        const char* What;
        int Process;
        QString Temperature;
    };
    const Case cases[] = {
        {"black and white, the chosen row", 0, QStringLiteral("20")},
        {"black and white, a corrected row", 0, QStringLiteral("21")},
        {"process", 1, QStringLiteral("20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        platform::dialogscript::Clear();
        // The process flag is a global that carries over between iterations, so it is set for
        // every case.
        editing::WizardIsProcess = c.Process;
        Choose(base_);
        WizardChoices choices = Conditions(c.Temperature, QStringLiteral("1+1"));
        choices.SuiteIndex = 1;
        choices.NameText = QStringLiteral("Du soir");
        if (c.Process == 0)
            LeaveSuitePage(choices);
        else
            editing::BuildWizardSteps(choices, editing::WizardRow);
        const int scenarios = CountRows(QStringLiteral("developments"));
        const int rows = CountRows(QStringLiteral("dev_times"));
        {
            testsupport::OtherProgramLock lock(db_.Path());
            ASSERT_TRUE(lock.Locked());
            // Shortens the busy wait for the length of this block, so the single wait before the
            // box stays brief.
            storage::BusyWaitScope quick(200);
            QueueAnswer(BoxAnswer::Ok);
            EXPECT_EQ(editing::SaveWizardScenario(choices, nullptr), 0);
        }
        EXPECT_EQ(ShownTexts(),
                  QStringList{QStringLiteral("Assistant: Le scénario n'a pas pu être enregistré.") + busy});
        EXPECT_EQ(platform::dialogscript::Shown().back().Icon, platform::BoxIcon::Stop);
        EXPECT_EQ(CountRows(QStringLiteral("developments")), scenarios);
        EXPECT_EQ(CountRows(QStringLiteral("dev_times")), rows);
    }
}

} // namespace
