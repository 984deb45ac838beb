/*
 * Checks how the editor builds a step list from its choices: an optional pre-soak, a developer row
 * and a suite. It also checks how the developer's default agitation is read from the
 * "agit_dev_default" setting, how a scenario is named from its row, and how a hand-edited list is
 * told from a rebuilt one. The tests share the EditingTest fixture and change the database
 * directly through storage helpers. SequenceDiffersFromChoices rebuilds from the current setting,
 * row and suite on each call, so a change to any of them, or to the list, makes a built list
 * differ. StoreDeveloperAgitationDefault feeds the setting that later builds read.
 */
#include <limits>

#include "editing/EditorState.h"
#include "tests/editing/ScenarioFixtures.h"

namespace {

using namespace scenariotest;
using editing::BuildScenarioSequence;

// One row of the default-agitation table: the setting's text and the plan
// DefaultDeveloperAgitation must give for it.
struct DefaultCase {
    const char* Text;   // nullptr: the setting is absent
    AgitationPlan Expected;
};

// Compares all five fields one by one and tags each failure with `what`, so a table row or step
// can be identified.
void ExpectSamePlan(const AgitationPlan& actual, const AgitationPlan& expected, const QString& what)
{
    // Every field, not the mode-aware equality: the numbers of other modes must be zero.
    EXPECT_EQ(actual.Mode, expected.Mode) << what.toStdString();
    EXPECT_EQ(actual.InitSec, expected.InitSec) << what.toStdString();
    EXPECT_EQ(actual.EverySec, expected.EverySec) << what.toStdString();
    EXPECT_EQ(actual.DurSec, expected.DurSec) << what.toStdString();
    EXPECT_EQ(actual.MidSec, expected.MidSec) << what.toStdString();
}

class SequenceTest : public EditingTest {};

// DefaultDeveloperAgitation falls back to preset 1 when the setting is absent, empty or lacks
// exactly four ';', and also for the short-burst text. Otherwise each number is read leniently.
// Surrounding blanks and a '+' or 's' are accepted, an unreadable or empty number gives 0 instead
// of failing, -5 is kept, and an overlong number clamps to the int64 maximum. Modes 0 and 1 zero
// all four numbers.
TEST_F(SequenceTest, DeveloperDefaultIsReadFromTheSettingText)
{
    const AgitationPlan p1 = Preset(1);
    const DefaultCase cases[] = {
        {nullptr, p1},
        {"", p1},
        {"2;60;60;10;0", p1},
        {"2;30;60;5;0", AgitationPlan{2, 30, 60, 5, 0}},
        {"2;10;60;10;0", p1},                      // the short-burst preset reads as the usual one
        {"1;5;5;5;5", AgitationPlan{1, 0, 0, 0, 0}},
        {"0;5;5;5;5", AgitationPlan{0, 0, 0, 0, 0}},
        {"2;60;60;10", p1},                        // three separators
        {"2;60;60;10;0;", p1},                     // five separators
        {"x", p1},
        {"2;x;60;10;0", AgitationPlan{2, 0, 60, 10, 0}},
        {"2; 45s;60;10;0", AgitationPlan{2, 45, 60, 10, 0}},
        {"2;\t+20;60;10;7", AgitationPlan{2, 20, 60, 10, 7}},
        {"2;;60;10;0", AgitationPlan{2, 0, 60, 10, 0}},
        {"2;-5;60;10;0", AgitationPlan{2, -5, 60, 10, 0}},
        {"2;99999999999999999999999;60;10;0",
         AgitationPlan{2, std::numeric_limits<int64_t>::max(), 60, 10, 0}},
    };
    for (const DefaultCase& c : cases) {
        // The setting is removed each round, so the absent case is truly absent and no earlier
        // row's text carries over.
        storage::ExecSql(QStringLiteral("DELETE FROM settings WHERE setting_key = 'agit_dev_default'"));
        if (c.Text != nullptr)
            storage::WriteSetting(QStringLiteral("agit_dev_default"), QString::fromUtf8(c.Text));
        // The 7s show that every field is overwritten, including on the fallback path.
        AgitationPlan plan{7, 7, 7, 7, 7};
        editing::DefaultDeveloperAgitation(plan);
        ExpectSamePlan(plan, c.Expected, QString::fromUtf8(c.Text ? c.Text : "(absent)"));
    }
}

// The build replaces what the vector held; the "ancienne" step is gone. It then lays out a
// pre-soak of kind 1 with the given seconds and preset 0, and a developer of kind 2 with the row's
// duration, a label made from developer and dilution, and the setting's plan. The suite's steps
// follow in stored order with their own kinds and plans. The result 1 and the filled `loaded` row
// show the developer row was found.
TEST_F(SequenceTest, BuildsPresoakDeveloperAndSuiteInThatOrder)
{
    storage::WriteSetting(QStringLiteral("agit_dev_default"), QStringLiteral("2;30;60;5;0"));
    const int64_t row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"),
                                QStringLiteral("400"), 20, 360);
    const int64_t suite = Suite(QStringLiteral("Fin"), {Step(QStringLiteral("Arrêt"), 30, 0, Preset(2)),
                                                        Step(QStringLiteral("Fixateur"), 300, 0, Preset(1))});
    std::vector<StepDef> steps{Step(QStringLiteral("ancienne"), 5)};
    storage::DevTimeRow loaded;
    ASSERT_EQ(BuildScenarioSequence(steps, 1, 90, row, suite, loaded, unreadable_), 1);

    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(Labels(steps), (QStringList{QStringLiteral("Prémouillage"), QStringLiteral("Révélateur HC-110 B"),
                                          QStringLiteral("Arrêt"), QStringLiteral("Fixateur")}));
    const int64_t kinds[] = {1, 2, 0, 0};
    const int64_t seconds[] = {90, 360, 30, 300};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].Kind, kinds[i]) << i;
        EXPECT_EQ(steps[i].DurationSec, seconds[i]) << i;
    }
    ExpectSamePlan(steps[0].Agit, Preset(0), QStringLiteral("pre-soak"));
    ExpectSamePlan(steps[1].Agit, AgitationPlan{2, 30, 60, 5, 0}, QStringLiteral("developer"));
    ExpectSamePlan(steps[2].Agit, Preset(2), QStringLiteral("suite step"));
    ExpectSamePlan(steps[3].Agit, Preset(1), QStringLiteral("suite step"));
    EXPECT_EQ(loaded.Id, row);
    EXPECT_EQ(loaded.Film, QStringLiteral("Tri-X"));
    EXPECT_EQ(loaded.DurationSec, 360);
}

// The result is 1 only when the developer row was loaded; pre-soak and suite steps don't affect
// it. An enabled pre-soak of 0 s or -1 s becomes 60 s, and a disabled one ignores its time. An
// empty dilution leaves no trailing text in the label. A deleted row or an unknown suite just
// drops its steps, and negative ids give an empty list.
TEST_F(SequenceTest, ChoicesTable)
{
    const int64_t row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"),
                                QStringLiteral("400"), 20, 360);
    const int64_t noDilution = DevTime(QStringLiteral("Rodinal"), QStringLiteral("FP4"), QString(), QString(), 20, 540);
    const int64_t deleted = DevTime(QStringLiteral("Xtol"), QStringLiteral("HP5"), QStringLiteral("1+1"),
                                    QString(), 20, 600);
    // Parameter 1 is bound before ExecSql runs the statement that uses it. The id is narrowed to
    // 32 bits, which these small row ids fit.
    storage::BindInt(1, static_cast<int32_t>(deleted));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM dev_times WHERE id = ?")), 1);
    const int64_t suite = Suite(QStringLiteral("Fin"), {Step(QStringLiteral("Fixateur"), 300)});

    struct Case {
        const char* What;
        int PrewashOn;
        int64_t PrewashSec;
        int64_t DevTimeId;
        int64_t SuiteId;
        int Result;
        QStringList Labels;
        std::vector<int64_t> Seconds;
    };
    const Case cases[] = {
        {"nothing chosen", 0, 0, 0, 0, 0, {}, {}},
        {"pre-soak of 0 s", 1, 0, 0, 0, 0, {QStringLiteral("Prémouillage")}, {60}},
        {"unreadable pre-soak", 1, -1, 0, 0, 0, {QStringLiteral("Prémouillage")}, {60}},
        {"pre-soak off ignores its time", 0, 45, 0, 0, 0, {}, {}},
        {"empty dilution", 0, 0, noDilution, 0, 1, {QStringLiteral("Révélateur Rodinal")}, {540}},
        {"row deleted", 1, 30, deleted, suite, 0, {QStringLiteral("Prémouillage"), QStringLiteral("Fixateur")}, {30, 300}},
        {"suite that does not exist", 0, 0, row, suite + 100, 1, {QStringLiteral("Révélateur HC-110 B")}, {360}},
        {"negative ids", 0, 0, -row, -suite, 0, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<StepDef> steps;
        storage::DevTimeRow loaded;
        EXPECT_EQ(BuildScenarioSequence(steps, c.PrewashOn, c.PrewashSec, c.DevTimeId, c.SuiteId, loaded, unreadable_), c.Result)
            << c.What;
        EXPECT_EQ(Labels(steps), c.Labels) << c.What;
        std::vector<int64_t> seconds;
        for (const StepDef& s : steps)
            seconds.push_back(s.DurationSec);
        EXPECT_EQ(seconds, c.Seconds) << c.What;
    }
}

// AutoScenarioName joins the film, then the developer with its dilution, then the fourth text,
// then the temperature, using " - " between parts. It trims each part and drops empty ones. The
// temperature shows at most two decimals with trailing zeros removed: 20.123 gives 20.12 and 38
// gives 38. The row aggregate order is Id, developer, film, dilution, fourth text, temperature,
// duration.
TEST_F(SequenceTest, AutomaticNames)
{
    struct Case {
        storage::DevTimeRow Row;
        const char* Expected;
    };
    const Case cases[] = {
        {{1, "HC-110", "Tri-X", "B", "400", 20, 360}, "Tri-X - HC-110 B - 400 - 20 °C"},
        {{1, "HC-110", "Tri-X", "B", "", 20.5, 360}, "Tri-X - HC-110 B - 20.5 °C"},
        {{1, "Rodinal", "FP4", "", "", 24, 360}, "FP4 - Rodinal - 24 °C"},
        {{1, " Rodinal", "FP4", "1+50 ", "125", 19.96, 360}, "FP4 - Rodinal 1+50 - 125 - 19.96 °C"},
        // the temperature as stored, with one decimal or two
        {{1, "C-41", "Portra", "", "", 37.8, 195}, "Portra - C-41 - 37.8 °C"},
        {{1, "C-41", "Portra", "", "", 38, 195}, "Portra - C-41 - 38 °C"},
        {{1, "ID-11", "FP4", "", "", 20.25, 360}, "FP4 - ID-11 - 20.25 °C"},
        {{1, "ID-11", "FP4", "", "", 0.15, 360}, "FP4 - ID-11 - 0.15 °C"},
        {{1, "ID-11", "FP4", "", "", 0.3, 360}, "FP4 - ID-11 - 0.3 °C"},
        {{1, "ID-11", "FP4", "", "", 20.123, 360}, "FP4 - ID-11 - 20.12 °C"},
        // a temperature that could not be read gives no temperature, not "0 °C" or "inf °C"
        {{1, "Rodinal", "FP4", "1+50", "125", std::numeric_limits<double>::quiet_NaN(), 360},
         "FP4 - Rodinal 1+50 - 125"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editing::AutoScenarioName(c.Row), QString::fromUtf8(c.Expected));
}

TEST_F(SequenceTest, HandEditsAreFoundByRebuildingFromTheChoices)
{
    const int64_t row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"),
                                QStringLiteral("400"), 20, 360);
    const int64_t suite = Suite(QStringLiteral("Fin"), {Step(QStringLiteral("Fixateur"), 300, 0, Preset(2)),
                                                        Step(QStringLiteral("Lavage"), 600, 0, Preset(4))});
    std::vector<StepDef> built;
    storage::DevTimeRow loaded;
    // A pre-soak time of -1 is built as 60 s, as the choices table shows. Both comparisons below
    // pass the same -1, so they rebuild the same list.
    BuildScenarioSequence(built, 1, -1, row, suite, loaded, unreadable_);
    ASSERT_EQ(built.size(), 4u);

    struct Case {
        const char* What;
        void (*Edit)(std::vector<StepDef>&);
        int Differs;
    };
    // The built list is pre-soak (index 0), developer (1), a suite step with preset 2 (2) and a
    // suite step with preset 4 (3). Edits to numbers the plan's mode ignores don't count. A
    // mid-step change on the scheduled preset 4, a mode, a label's case, a duration, a kind, or
    // the count or order of steps does count.
    const Case cases[] = {
        {"unchanged", [](std::vector<StepDef>&) {}, 0},
        {"numbers of a continuous plan", [](std::vector<StepDef>& s) { s[2].Agit = AgitationPlan{1, 5, 6, 7, 8}; }, 0},
        {"numbers of a plan without agitation", [](std::vector<StepDef>& s) { s[0].Agit = AgitationPlan{0, 9, 0, 0, 0}; }, 0},
        {"mid-step of a scheduled plan", [](std::vector<StepDef>& s) { s[3].Agit.MidSec = 11; }, 1},
        {"mode", [](std::vector<StepDef>& s) { s[2].Agit = Preset(0); }, 1},
        {"label case", [](std::vector<StepDef>& s) { s[3].Label = QStringLiteral("lavage"); }, 1},
        {"duration", [](std::vector<StepDef>& s) { s[1].DurationSec += 1; }, 1},
        {"kind", [](std::vector<StepDef>& s) { s[2].Kind = 2; }, 1},
        {"step added", [](std::vector<StepDef>& s) { s.push_back(Step(QStringLiteral("Mouillant"), 60)); }, 1},
        {"step removed", [](std::vector<StepDef>& s) { s.pop_back(); }, 1},
        {"order", [](std::vector<StepDef>& s) { std::swap(s[2], s[3]); }, 1},
    };
    for (const Case& c : cases) {
        std::vector<StepDef> edited = built;
        c.Edit(edited);
        EXPECT_EQ(editing::SequenceDiffersFromChoices(edited, 1, -1, row, suite), c.Differs) << c.What;
        // The editor's own test reads the remembered choices.
        editing::EditorSteps = edited;
        editing::EditorPrewashOn = 1;
        editing::EditorPrewashSec = -1;
        editing::EditorDevTimeId = row;
        editing::EditorSuiteId = suite;
        EXPECT_EQ(editing::IsSequenceHandModified(), c.Differs) << c.What;
    }
}

// After each change the list is rebuilt, so each following check sees only the one new change.
// That shows the setting, the suite's stored steps and the row's duration are all read again at
// compare time.
TEST_F(SequenceTest, ListCountsAsChangedWhenWhatItWasBuiltFromChanges)
{
    const int64_t row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"),
                                QStringLiteral("400"), 20, 360);
    const int64_t suite = Suite(QStringLiteral("Fin"), {Step(QStringLiteral("Fixateur"), 300)});
    std::vector<StepDef> built;
    storage::DevTimeRow loaded;
    BuildScenarioSequence(built, 0, 0, row, suite, loaded, unreadable_);
    ASSERT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, suite), 0);

    storage::WriteSetting(QStringLiteral("agit_dev_default"), QStringLiteral("2;30;60;5;0"));
    // Writing the old text back restores equality, so only the setting's current value matters,
    // not its value at build time.
    EXPECT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, suite), 1) << "default agitation";
    storage::WriteSetting(QStringLiteral("agit_dev_default"), QStringLiteral("2;60;60;10;0"));
    EXPECT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, suite), 0);

    // The suite's stored fixing step goes from 300 s to 360 s, so the built list no longer matches
    // the suite.
    ASSERT_EQ(storage::ReplaceSequenceSteps(suite, {Step(QStringLiteral("Fixateur"), 360)}, 0), 1);
    EXPECT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, suite), 1) << "suite changed";
    BuildScenarioSequence(built, 0, 0, row, suite, loaded, unreadable_);

    storage::BindInt(1, static_cast<int32_t>(row));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE dev_times SET duration_sec = 420 WHERE id = ?")), 1);
    EXPECT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, suite), 1) << "row changed";
    BuildScenarioSequence(built, 0, 0, row, suite, loaded, unreadable_);

    storage::BindInt(1, static_cast<int32_t>(row));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM dev_times WHERE id = ?")), 1);
    // Once the row is gone, the rebuild drops the developer step that the built list still has.
    EXPECT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, suite), 1) << "row deleted";
}

} // namespace

namespace {

using namespace scenariotest;

class DefaultStoreTest : public EditingTest {};

// StoreDeveloperAgitationDefault copies the plan of the first kind-2 step into the setting. A list
// with no kind-2 step leaves the setting as it was. With two developers, the first one's preset 3
// wins over the second one's preset 5.
TEST_F(DefaultStoreTest, FirstDeveloperStepBecomesTheDefault)
{
    const QString key = QStringLiteral("agit_dev_default");
    storage::WriteSetting(key, QStringLiteral("2;60;60;10;0"));

    editing::StoreDeveloperAgitationDefault({Step(QStringLiteral("Prémouillage"), 60, 1, Preset(0)),
                                             Step(QStringLiteral("Lavage"), 60, 0, Preset(2))});
    EXPECT_EQ(storage::ReadSetting(key, QString()), QStringLiteral("2;60;60;10;0")) << "no developer step";

    editing::StoreDeveloperAgitationDefault({Step(QStringLiteral("Arrêt"), 30, 0, Preset(2)),
                                             Step(QStringLiteral("Révélateur A"), 600, 2, Preset(3)),
                                             Step(QStringLiteral("Révélateur B"), 600, 2, Preset(5))});
    AgitationPlan plan;
    editing::DefaultDeveloperAgitation(plan);
    EXPECT_EQ(editing::AgitationPresetIndex(plan), 3);

    // A list built before the change no longer equals what its choices build now.
    const int64_t row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"),
                                QStringLiteral("400"), 20, 360);
    std::vector<StepDef> built;
    storage::DevTimeRow loaded;
    // Suite id 0 adds no suite steps, so the list is just the developer step at index 0.
    editing::BuildScenarioSequence(built, 0, 0, row, 0, loaded, unreadable_);
    ASSERT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, 0), 0);
    std::vector<StepDef> saved = built;
    saved[0].Agit = Preset(4);
    editing::StoreDeveloperAgitationDefault(saved);
    // The stored default changed, so the older list now differs from a rebuild. The list whose
    // plan became the new default matches it.
    EXPECT_EQ(editing::SequenceDiffersFromChoices(built, 0, 0, row, 0), 1);
    EXPECT_EQ(editing::SequenceDiffersFromChoices(saved, 0, 0, row, 0), 0);
}

} // namespace
