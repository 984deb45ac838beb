/*
 * Tests the storage layer's step loading and suite writing against a temporary empty database.
 * Small helpers build agitation plans and step definitions. The fixture writes suites and their
 * steps straight into the tables and links a scenario to a suite, so each test controls exactly
 * what is stored. The tests cover several behaviours: the order in which a scenario's run is
 * assembled, how lists are sorted, whether suite creation and replacement happen whole or not at
 * all, and how stored values the program cannot read are reported at their places. Each parameter
 * is bound by index just before the statement that uses it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "tests/support/StepLoads.h"
#include "tests/support/TempDatabase.h"

namespace {

using storage::AgitationPlan;
using storage::NamedId;
using storage::StepDef;

// Arguments go to InitAgitationPlan in the order mode, start, interval, duration, middle. In these
// tests mode 2 is the scheduled plan whose four numbers are kept, and mode 0 or 1 plans have their
// numbers dropped on loading.
AgitationPlan Plan(int64_t mode, int64_t init, int64_t every, int64_t dur, int64_t mid)
{
    AgitationPlan plan;
    storage::InitAgitationPlan(plan, mode, init, every, dur, mid);
    return plan;
}

// Kind defaults to 0 and the plan to a default one, so most tests give only a label and a
// duration.
StepDef Step(const QString& label, int64_t seconds, AgitationPlan plan = {}, int64_t kind = 0)
{
    StepDef step;
    step.Label = label;
    step.DurationSec = seconds;
    step.Kind = kind;
    step.Agit = plan;
    return step;
}

// Keeps the loader's order, so a test can compare a whole sorted list in one expectation.
std::vector<QString> Names(const std::vector<NamedId>& list)
{
    std::vector<QString> names;
    for (const NamedId& item : list)
        names.push_back(item.Name);
    return names;
}

// Returns the first column of the query as an int. A comparison such as "group_concat(...) =
// '1,2,3'" comes back as 1 or 0.
int Count(const QString& sql)
{
    return storage::QueryScalarInt(sql);
}

// Every test starts from an empty seeded database. SetUp stops the test early if it could not be
// opened.
class StepsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.Ok()); }

    // A suite written straight into the tables, as an import or an older version left it.
    int64_t RawSuite(const QString& name, int sortOrder)
    {
        // Goes around CreateSequence, so the row gets only a name and a sort order. Tests rely on
        // that to set sort orders freely.
        storage::BindText(1, name);
        storage::BindInt(2, sortOrder);
        EXPECT_EQ(storage::ExecSql(QStringLiteral("INSERT INTO sequences (name, sort_order) VALUES (?, ?)")), 1);
        return storage::LastInsertId();
    }
    void RawSuiteStep(int64_t suiteId, int position, const QString& label, int seconds, int mode, int init,
                      int every, int dur, int mid)
    {
        // The ids in these tests stay small, so narrowing them to 32 bits for binding loses
        // nothing.
        storage::BindInt(1, static_cast<int32_t>(suiteId));
        storage::BindInt(2, position);
        storage::BindText(3, label);
        storage::BindInt(4, seconds);
        storage::BindInt(5, mode);
        storage::BindInt(6, init);
        storage::BindInt(7, every);
        storage::BindInt(8, dur);
        storage::BindInt(9, mid);
        EXPECT_EQ(storage::ExecSql(QStringLiteral(
                      "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec, agit_mode, "
                      "agit_init_sec, agit_every_sec, agit_dur_sec, agit_mid_sec) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
                  1);
    }
    // Parameter 1 is the suite and parameter 2 the scenario, matching the order of the two
    // placeholders.
    void LinkSuite(int64_t scenarioId, int64_t suiteId)
    {
        storage::BindInt(1, static_cast<int32_t>(suiteId));
        storage::BindInt(2, static_cast<int32_t>(scenarioId));
        EXPECT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?")), 1);
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
};

TEST_F(StepsTest, AScenarioLoadsItsOwnStepsThenItsSuiteSteps)
{
    const int scenario = storage::InsertDevelopment(QStringLiteral("HP5 ID-11"), 1);
    ASSERT_GT(scenario, 0);
    // Positions out of insertion order, and a 0 s row that a run must never show.
    storage::InsertStep(scenario, 2, QStringLiteral("Révélateur"), 60, Plan(2, 60, 60, 10, 0), 2);
    storage::InsertStep(scenario, 1, QStringLiteral("Prémouillage"), 45, Plan(0, 0, 0, 0, 0), 1);
    // The 0-second row can only be stored with the table's checks turned off. The count of 3 below
    // confirms it was written.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = ON")), 1);
    storage::InsertStep(scenario, 3, QStringLiteral("Vide"), 0, Plan(0, 0, 0, 0, 0), 0);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = OFF")), 1);
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM steps")), 3);

    // The suite rows are stored with positions 2 then 1, out of insertion order. The loader must
    // order them by position, not by row order.
    const int64_t suite = RawSuite(QStringLiteral("Arrêt-fixage"), 1);
    // A continuous plan stored with stray numbers: they are dropped on loading.
    RawSuiteStep(suite, 2, QStringLiteral("Fixateur"), 300, 2, 30, 60, 5, 0);
    RawSuiteStep(suite, 1, QStringLiteral("Bain d'arrêt"), 30, 1, 9, 9, 9, 9);
    LinkSuite(scenario, suite);

    // The vector starts with a stale entry to show that loading replaces its contents rather than
    // appending. The expected 4 is traced as follows: the scenario's own steps come first by
    // position (Prémouillage, then Révélateur), the 0 s row is left out, and the suite's two steps
    // follow.
    std::vector<StepDef> steps{Step(QStringLiteral("stale"), 1)};
    ASSERT_EQ(testsupport::LoadReadableStepsOfDevelopment(scenario, steps), 4);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].Label, QStringLiteral("Prémouillage"));
    EXPECT_EQ(steps[0].Kind, 1);
    EXPECT_EQ(steps[1].Label, QStringLiteral("Révélateur"));
    EXPECT_EQ(steps[1].DurationSec, 60);
    EXPECT_EQ(steps[1].Kind, 2);
    EXPECT_TRUE(storage::AgitationPlansEqual(steps[1].Agit, Plan(2, 60, 60, 10, 0)));
    EXPECT_EQ(steps[2].Label, QStringLiteral("Bain d'arrêt"));
    EXPECT_EQ(steps[2].Kind, 0);
    // The mode 1 plan stored with 9s in every number loads with those numbers at 0.
    EXPECT_EQ(steps[2].Agit.Mode, 1);
    EXPECT_EQ(steps[2].Agit.InitSec, 0);
    EXPECT_EQ(steps[2].Agit.MidSec, 0);
    EXPECT_EQ(steps[3].Label, QStringLiteral("Fixateur"));
    EXPECT_EQ(steps[3].DurationSec, 300);
    EXPECT_EQ(steps[3].Kind, 0);
    EXPECT_EQ(steps[3].Agit.EverySec, 60);

    std::vector<StepDef> suiteSteps;
    // The suite alone yields just its own two steps.
    EXPECT_EQ(testsupport::LoadReadableStepsOfSequence(suite, suiteSteps), 2);
}

TEST_F(StepsTest, MissingScenariosAndSuitesLoadWhatExists)
{
    const int scenario = storage::InsertDevelopment(QStringLiteral("Orphelin"), 1);
    storage::InsertStep(scenario, 1, QStringLiteral("Révélateur"), 420, Plan(0, 0, 0, 0, 0), 2);
    // A link to a suite that no longer exists (written with the foreign keys off).
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF")), 1);
    // The suite id 999 can only be stored while foreign keys are off. Loading then finds the
    // scenario's own step and nothing for the suite.
    LinkSuite(scenario, 999);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA foreign_keys = ON")), 1);

    std::vector<StepDef> steps;
    EXPECT_EQ(testsupport::LoadReadableStepsOfDevelopment(scenario, steps), 1);
    // An unknown scenario returns 0 and also empties the vector left over from the previous load.
    EXPECT_EQ(testsupport::LoadReadableStepsOfDevelopment(12345, steps), 0);
    EXPECT_TRUE(steps.empty());
    // An id beyond 32 bits must not wrap around onto an existing scenario.
    EXPECT_EQ(testsupport::LoadReadableStepsOfDevelopment((int64_t{1} << 32) + scenario, steps), 0);
    steps.push_back(Step(QStringLiteral("stale"), 1));
    // A missing suite empties a non-empty vector as well.
    EXPECT_EQ(testsupport::LoadReadableStepsOfSequence(999, steps), 0);
    EXPECT_TRUE(steps.empty());
}

TEST_F(StepsTest, ListsAreSortedAsTheWindowsShowThem)
{
    // Expected order is by sort order first, then by name. Zinc has order 1, and Alpha and Beta
    // share order 2, so they are sorted by name.
    RawSuite(QStringLiteral("Zinc"), 1);
    RawSuite(QStringLiteral("Beta"), 2);
    RawSuite(QStringLiteral("Alpha"), 2);
    std::vector<NamedId> suites;
    EXPECT_EQ(storage::LoadSequenceList(suites), 3);
    EXPECT_EQ(Names(suites), (std::vector<QString>{QStringLiteral("Zinc"), QStringLiteral("Alpha"),
                                                   QStringLiteral("Beta")}));
    EXPECT_GT(suites[0].Id, 0);

    // The expected order acros, delta 100, FP4, Tri-X ignores letter case.
    for (const char* film : {"Tri-X", "delta 100", "FP4", "acros"})
        storage::GetOrCreateNamedId(storage::NamedTable::Films, QString::fromLatin1(film));
    std::vector<NamedId> films;
    storage::LoadNamedIdList(storage::NamedTable::Films, films);
    EXPECT_EQ(Names(films), (std::vector<QString>{QStringLiteral("acros"), QStringLiteral("delta 100"),
                                                  QStringLiteral("FP4"), QStringLiteral("Tri-X")}));

    storage::GetOrCreateNamedId(storage::NamedTable::Developers, QStringLiteral("Rodinal"));
    storage::GetOrCreateNamedId(storage::NamedTable::Developers, QStringLiteral("ID-11"));
    // The stale entry must be gone after loading, leaving only the two developers by name.
    std::vector<NamedId> developers{NamedId{7, QStringLiteral("stale")}};
    storage::LoadDeveloperList(developers);
    EXPECT_EQ(Names(developers), (std::vector<QString>{QStringLiteral("ID-11"), QStringLiteral("Rodinal")}));
}

TEST_F(StepsTest, CreateSequenceWritesTheSuiteWithItsSteps)
{
    // The existing suite at sort order 4 makes the new one take 5. The empty one then takes 6, and
    // NextSequenceSortOrder reports 7.
    RawSuite(QStringLiteral("Ancienne"), 4);
    const std::vector<StepDef> steps{
        Step(QStringLiteral("Bain d'arrêt"), 30, Plan(1, 0, 0, 0, 0), 2),   // the kind is not stored
        Step(QStringLiteral("Fixateur"), 300, Plan(2, 30, 60, 5, 0)),
        Step(QStringLiteral("Lavage"), 600),
    };
    // Any nonzero last argument marks the suite as modified by the user. Here 7 reads back as 1,
    // and 0 reads back as 0 further down.
    const int64_t id = storage::CreateSequence(QStringLiteral("Fin N&B"), steps, 7);
    ASSERT_GT(id, 0);
    // The lookup is by name regardless of case, so "fin n&b" finds "Fin N&B".
    EXPECT_EQ(storage::FindSequenceByName(QStringLiteral("fin n&b")), id);
    EXPECT_EQ(storage::SequenceIsUserModified(id), 1);
    storage::BindInt(1, static_cast<int32_t>(id));
    EXPECT_EQ(Count(QStringLiteral("SELECT sort_order FROM sequences WHERE id = ?")), 5);
    EXPECT_TRUE(storage::SequenceStepsEqual(id, steps));
    storage::BindInt(1, static_cast<int32_t>(id));
    // Steps are stored at positions 1, 2, 3 in list order. The kind of the first step is not
    // stored, and SequenceStepsEqual above ignores it.
    EXPECT_EQ(Count(QStringLiteral("SELECT group_concat(position, ',') = '1,2,3' FROM "
                                   "(SELECT position FROM sequence_steps WHERE sequence_id = ? ORDER BY position)")),
              1);

    // A suite with no steps is still created and loads zero steps.
    const int64_t empty = storage::CreateSequence(QStringLiteral("Vide"), {}, 0);
    ASSERT_GT(empty, 0);
    EXPECT_EQ(storage::SequenceIsUserModified(empty), 0);
    std::vector<StepDef> loaded;
    EXPECT_EQ(testsupport::LoadReadableStepsOfSequence(empty, loaded), 0);
    EXPECT_EQ(storage::NextSequenceSortOrder(), 7);
}

TEST_F(StepsTest, AFailedCreationLeavesNoTrace)
{
    const int64_t existing = storage::CreateSequence(QStringLiteral("Fixage"), {Step(QStringLiteral("Fixateur"), 300)}, 0);
    ASSERT_GT(existing, 0);
    const int suitesBefore = Count(QStringLiteral("SELECT COUNT(*) FROM sequences"));
    const int stepsBefore = Count(QStringLiteral("SELECT COUNT(*) FROM sequence_steps"));

    struct Case {
        const char* Name;
        std::vector<StepDef> Steps;
    };
    // Each case must fail, for these reasons: a name already used, a 0-second step, a duration of
    // 2^32 seconds, or an agitation start of 2^40. In the cases with more than one step, valid
    // steps come before the failing one, so a partial write would show in the counts.
    const Case cases[] = {
        {"Fixage", {Step(QStringLiteral("Lavage"), 600)}},                                  // name taken
        {"Zéro", {Step(QStringLiteral("Lavage"), 600), Step(QStringLiteral("Vide"), 0)}},   // refused step
        {"Trop long", {Step(QStringLiteral("Lavage"), 600), Step(QStringLiteral("Énorme"), int64_t{1} << 32)}},
        {"Agitation", {Step(QStringLiteral("Lavage"), 600, Plan(2, int64_t{1} << 40, 0, 0, 0))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(storage::CreateSequence(QString::fromUtf8(c.Name), c.Steps, 1), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences")), suitesBefore);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), stepsBefore);
    }
    // Even the failed creation that reused this suite's name, with flag 1, left the existing
    // suite's flag at 0.
    EXPECT_EQ(storage::SequenceIsUserModified(existing), 0);
    // No transaction is left open behind a failure.
    EXPECT_GT(storage::CreateSequence(QStringLiteral("Après"), {Step(QStringLiteral("Lavage"), 600)}, 0), 0);
}

TEST_F(StepsTest, ReplaceSequenceStepsRewritesOrKeepsTheSuiteWhole)
{
    const std::vector<StepDef> original{Step(QStringLiteral("Bain d'arrêt"), 30), Step(QStringLiteral("Fixateur"), 300)};
    const int64_t id = storage::CreateSequence(QStringLiteral("Fixage"), original, 0);
    ASSERT_GT(id, 0);
    const int scenario = storage::InsertDevelopment(QStringLiteral("Avec suite"), 1);
    storage::InsertStep(scenario, 1, QStringLiteral("Révélateur"), 400, Plan(0, 0, 0, 0, 0), 2);
    // Linking a scenario lets the test check that a run built later reads the replaced suite.
    LinkSuite(scenario, id);

    // A failing step: the old steps and the old flag stay.
    const std::vector<StepDef> broken{Step(QStringLiteral("Lavage"), 600), Step(QStringLiteral("Vide"), 0)};
    // The second step lasts 0 s, so the whole replacement is refused. The original steps and the
    // flag stay as they were.
    EXPECT_EQ(storage::ReplaceSequenceSteps(id, broken, 1), 0);
    EXPECT_TRUE(storage::SequenceStepsEqual(id, original));
    EXPECT_EQ(storage::SequenceIsUserModified(id), 0);

    const std::vector<StepDef> replacement{Step(QStringLiteral("Lavage"), 600, Plan(2, 10, 60, 10, 0))};
    EXPECT_EQ(storage::ReplaceSequenceSteps(id, replacement, 1), 1);
    EXPECT_TRUE(storage::SequenceStepsEqual(id, replacement));
    EXPECT_EQ(storage::SequenceIsUserModified(id), 1);
    std::vector<StepDef> run;
    // The run holds the scenario's Révélateur plus the one suite step, hence 2, with the suite
    // step at index 1.
    EXPECT_EQ(testsupport::LoadReadableStepsOfDevelopment(scenario, run), 2);   // the scenario sees the new suite
    EXPECT_EQ(run[1].Label, QStringLiteral("Lavage"));

    // Replacing with no steps succeeds, empties the suite and sets the flag back to 0.
    EXPECT_EQ(storage::ReplaceSequenceSteps(id, {}, 0), 1);
    std::vector<StepDef> none;
    EXPECT_EQ(testsupport::LoadReadableStepsOfSequence(id, none), 0);
    EXPECT_EQ(storage::SequenceIsUserModified(id), 0);

    // Steps for a suite that does not exist cannot be attached to anything.
    EXPECT_EQ(storage::ReplaceSequenceSteps(4242, replacement, 1), 0);
    // The count reads 0 because the suite above was emptied and nothing was attached to suite
    // 4242.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), 0);
}

TEST_F(StepsTest, SuiteWritesRefuseToRunInsideAnotherTransaction)
{
    const int64_t id = storage::CreateSequence(QStringLiteral("Fixage"), {Step(QStringLiteral("Fixateur"), 300)}, 0);
    // The caller opens a transaction and writes in it before asking for suite writes.
    storage::BeginTransaction();
    storage::BindText(1, QStringLiteral("Ilford HP5"));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("INSERT INTO films (name) VALUES (?)")), 1);
    // Both writes return 0 while the caller's transaction is open. The caller can still commit its
    // own insert afterwards, and neither suite write leaves anything behind.
    EXPECT_EQ(storage::CreateSequence(QStringLiteral("Dedans"), {Step(QStringLiteral("Lavage"), 0)}, 1), 0);
    EXPECT_EQ(storage::ReplaceSequenceSteps(id, {Step(QStringLiteral("Lavage"), 0)}, 1), 0);
    // The caller's transaction is still open and commits its own work.
    EXPECT_TRUE(storage::CommitTransaction());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM films WHERE name = 'Ilford HP5'")), 1);
    EXPECT_EQ(storage::FindSequenceByName(QStringLiteral("Dedans")), 0);
    EXPECT_TRUE(storage::SequenceStepsEqual(id, {Step(QStringLiteral("Fixateur"), 300)}));
}

TEST_F(StepsTest, SequenceStepsEqualComparesLabelDurationAndPlan)
{
    const std::vector<StepDef> stored{Step(QStringLiteral("Fixateur"), 300, Plan(1, 0, 0, 0, 0)),
                                      Step(QStringLiteral("Lavage"), 600, Plan(2, 30, 60, 5, 0))};
    const int64_t id = storage::CreateSequence(QStringLiteral("Fixage"), stored, 0);
    ASSERT_GT(id, 0);

    struct Case {
        const char* What;
        std::vector<StepDef> Steps;
        bool Equal;
    };
    // Comparison checks label with case, duration, each agitation number and the number of steps.
    // The kind is ignored, as the "kind ignored" case shows.
    const Case cases[] = {
        {"same", stored, true},
        {"kind ignored", {Step(QStringLiteral("Fixateur"), 300, Plan(1, 0, 0, 0, 0), 2),
                          Step(QStringLiteral("Lavage"), 600, Plan(2, 30, 60, 5, 0), 1)}, true},
        {"label case", {Step(QStringLiteral("fixateur"), 300, Plan(1, 0, 0, 0, 0)), stored[1]}, false},
        {"duration", {Step(QStringLiteral("Fixateur"), 301, Plan(1, 0, 0, 0, 0)), stored[1]}, false},
        {"mid agitation", {stored[0], Step(QStringLiteral("Lavage"), 600, Plan(2, 30, 60, 5, 1))}, false},
        {"shorter", {stored[0]}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(storage::SequenceStepsEqual(id, c.Steps), c.Equal);
    }
    // Suite 999 has no steps, so it equals an empty list. It is also reported as not modified, and
    // an unknown name gives id 0.
    EXPECT_TRUE(storage::SequenceStepsEqual(999, {}));   // two empty sequences
    EXPECT_EQ(storage::SequenceIsUserModified(999), 0);
    EXPECT_EQ(storage::FindSequenceByName(QStringLiteral("Inconnue")), 0);
}

} // namespace

// Each round builds a scenario with three steps and a suite with three steps. It then spoils
// position 2 in both tables, so loading gives 4 readable steps and 2 reports.
TEST_F(StepsTest, StoredValuesTheProgramCannotReadAreSaidNotSkippedOrRounded)
{
    // Each column of a step in turn holds a value the program cannot read: beyond 32 bits (it
    // must not be held at 2,147,483,647, 68 years), a fraction in a whole-number column (1.5
    // must not become 1), a text where a number belongs. The step is not in the list: it is
    // reported with its scenario, suite, place, row and column, and the steps around it load.
    struct Case {
        const char* Column;
        const char* Value;   // SQL
        const char* Shown;   // as the report gives it
    };
    // The third column is the text the report gives: a text value shows without its SQL quotes,
    // and a blob shows by its size.
    const Case cases[] = {
        {"duration_sec", "3000000000", "3000000000"}, {"agit_init_sec", "3000000000", "3000000000"},
        {"agit_every_sec", "9000000000", "9000000000"}, {"agit_dur_sec", "-3000000000", "-3000000000"},
        {"agit_mid_sec", "3000000000", "3000000000"}, {"agit_mode", "3000000000", "3000000000"},
        {"agit_every_sec", "1.5", "1.5"},            {"duration_sec", "90.25", "90.25"},
        {"agit_mode", "'deux'", "deux"},             {"agit_init_sec", "'60 s'", "60 s"},
        {"label", "x'00ff'", "BLOB de 2 octet(s)"},
    };
    // The round number keeps scenario and suite names distinct, so a report naming the wrong
    // scenario would show.
    int round = 0;
    for (const Case& c : cases) {
        const QString column = QString::fromLatin1(c.Column);
        SCOPED_TRACE(column.toStdString() + " = " + c.Value);
        ++round;
        const QString name = QStringLiteral("Scénario ") + QString::number(round);
        const int scenario = storage::InsertDevelopment(name, 1);
        const int64_t suite = RawSuite(QStringLiteral("Suite ") + QString::number(round), 1);
        for (int position = 1; position <= 3; ++position) {
            storage::InsertStep(scenario, position, QStringLiteral("Étape %1").arg(position), 60 * position,
                                Plan(0, 0, 0, 0, 0), 0);
            RawSuiteStep(suite, position, QStringLiteral("Suite %1").arg(position), 60 * position, 0, 0, 0, 0, 0);
        }
        LinkSuite(scenario, suite);
        // Written as another program would, the table's checks aside.
        ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = ON")), 1);
        for (const char* table : {"steps", "sequence_steps"}) {
            // The four agitation numbers count in a scheduled plan only.
            const QString scheduled = column.startsWith(QStringLiteral("agit_")) && column != u"agit_mode"
                ? QStringLiteral("agit_mode = 2, ")
                : QString();
            ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE ") + QString::fromLatin1(table) + QStringLiteral(" SET ")
                                       + scheduled + column + QStringLiteral(" = ") + QString::fromLatin1(c.Value)
                                       + QStringLiteral(" WHERE position = 2")),
                      1);
        }
        ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = OFF")), 1);
        std::vector<StepDef> steps;
        std::vector<storage::UnreadableStep> unreadable;
        ASSERT_EQ(storage::LoadStepsOfDevelopment(scenario, steps, unreadable), 4);
        std::vector<QString> labels;
        for (const StepDef& step : steps) {
            labels.push_back(step.Label);
            // No readable step may carry a clamped or rounded value. Their durations are 60 and
            // 180.
            EXPECT_LT(step.DurationSec, 1000);
        }
        EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Étape 1"), QStringLiteral("Étape 3"),
                                                QStringLiteral("Suite 1"), QStringLiteral("Suite 3")}));
        // The scenario's own row is reported first, with SequenceId 0. The suite's row follows,
        // with the suite's id.
        ASSERT_EQ(unreadable.size(), 2u);
        for (const storage::UnreadableStep& step : unreadable) {
            EXPECT_EQ(step.DevelopmentId, scenario);
            EXPECT_EQ(step.ScenarioName, name);
            EXPECT_EQ(step.Number, 2);
            EXPECT_EQ(step.Column, column);
            EXPECT_EQ(step.Value, QString::fromUtf8(c.Shown));
            const QString text = storage::DescribeUnreadableStep(step);
            EXPECT_TRUE(text.contains(QStringLiteral("« ") + name + QStringLiteral(" »"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("étape 2"))) << text.toStdString();
            EXPECT_TRUE(text.contains(column)) << text.toStdString();
        }
        EXPECT_EQ(unreadable[0].SequenceId, 0);
        EXPECT_EQ(unreadable[1].SequenceId, suite);
        EXPECT_TRUE(storage::DescribeUnreadableStep(unreadable[1]).contains(QStringLiteral("sequence_steps")));
        // Put back at their places, the steps name the positions of a run built before.
        const bool labelRefused = column == u"label";
        // StepLabelsInPlace rebuilds the full run of six in place order. When the label itself is
        // the unreadable column, that place holds an empty string.
        EXPECT_EQ(storage::StepLabelsInPlace(steps, unreadable),
                  (std::vector<QString>{QStringLiteral("Étape 1"), labelRefused ? QString() : QStringLiteral("Étape 2"),
                                        QStringLiteral("Étape 3"), QStringLiteral("Suite 1"),
                                        labelRefused ? QString() : QStringLiteral("Suite 2"), QStringLiteral("Suite 3")}));

        // The suite alone says the same of its step, and equals no list.
        std::vector<StepDef> suiteSteps;
        // The same report vector is reused. Loading the suite replaces its two entries with the
        // suite's one.
        ASSERT_EQ(storage::LoadStepsOfSequence(suite, suiteSteps, unreadable), 2);
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].Column, column);
        EXPECT_FALSE(storage::SequenceStepsEqual(suite, suiteSteps));

        // The SQL rule finds the same rows as the loaders.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM steps s WHERE ")
                        + storage::UnreadableStepCondition(QStringLiteral("s"), true)),
                  1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequence_steps x WHERE ")
                        + storage::UnreadableStepCondition(QStringLiteral("x"), false)),
                  1);
        // Both tables are cleared because the UPDATEs above filter only on position. Leftover rows
        // from an earlier round would be spoiled again and raise the counts above 1.
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM developments; DELETE FROM sequences")), 1);
    }
}

TEST_F(StepsTest, UnreadableStepsAreSetBackAtTheirPlacesInTheRun)
{
    // A 0 s row is in no run, readable or not; unreadable rows first, last and side by side keep
    // their places; a suite's follow the scenario's own steps.
    const int scenario = storage::InsertDevelopment(QStringLiteral("Places"), 1);
    // Each row pairs a label with the raw SQL put into duration_sec. The values 1.5, 'x', 2.5 and
    // 9000000000 are unreadable, and 0 is readable but kept out of any run.
    const char* rows[][2] = {{"A", "1.5"}, {"Vide", "0"}, {"B", "60"}, {"C", "'x'"}, {"D", "2.5"},
                             {"Vide illisible", "0"}, {"E", "60"}, {"F", "9000000000"}};
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = ON")), 1);
    int position = 0;
    for (const auto& row : rows) {
        ++position;
        storage::InsertStep(scenario, position, QString::fromUtf8(row[0]), 60, Plan(0, 0, 0, 0, 0), 0);
        // The step is first inserted with a valid 60 s, then its duration is overwritten with the
        // raw value.
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE steps SET duration_sec = ") + QString::fromLatin1(row[1])
                                   + QStringLiteral(" WHERE position = ") + QString::number(position)),
                  1);
    }
    // Readable duration of 0, unreadable kind: reported, and in no run.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE steps SET kind = 0.5 WHERE position = 6")), 1);
    const int64_t suite = RawSuite(QStringLiteral("Fin"), 1);
    RawSuiteStep(suite, 1, QStringLiteral("G"), 30, 0, 0, 0, 0, 0);
    RawSuiteStep(suite, 2, QStringLiteral("H"), 30, 0, 0, 0, 0, 0);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE sequence_steps SET duration_sec = 'x' WHERE position = 1")), 1);
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA ignore_check_constraints = OFF")), 1);
    LinkSuite(scenario, suite);

    std::vector<StepDef> steps;
    std::vector<storage::UnreadableStep> unreadable;
    // Readable steps in a run are B and E from the scenario and H from the suite, hence 3. The six
    // reports are A, C, D, Vide illisible, F and G. Index 3 is Vide illisible, with ListIndex -1
    // because a 0 s step has no place in a run.
    ASSERT_EQ(storage::LoadStepsOfDevelopment(scenario, steps, unreadable), 3);
    ASSERT_EQ(unreadable.size(), 6u);
    EXPECT_EQ(unreadable[3].Label, QStringLiteral("Vide illisible"));
    EXPECT_EQ(unreadable[3].ListIndex, -1);
    // Vide illisible is reported but left out of the places, so the run reads A to H.
    EXPECT_EQ(storage::StepLabelsInPlace(steps, unreadable),
              (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                    QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H")}));
}

TEST_F(StepsTest, AKindThatIsNotAWholeNumberMakesTheStepUnreadable)
{
    const int scenario = storage::InsertDevelopment(QStringLiteral("Genre"), 1);
    storage::InsertStep(scenario, 1, QStringLiteral("Révélateur"), 420, Plan(0, 0, 0, 0, 0), 2);
    // A kind of 1.5 alone makes the only step unreadable, so the load returns 0.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE steps SET kind = 1.5")), 1);
    std::vector<StepDef> steps;
    std::vector<storage::UnreadableStep> unreadable;
    EXPECT_EQ(storage::LoadStepsOfDevelopment(scenario, steps, unreadable), 0);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].Column, QStringLiteral("kind"));
    EXPECT_EQ(unreadable[0].Value, QStringLiteral("1.5"));
    // Every value readable again: nothing is reported, and a later load empties the report.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE steps SET kind = 2")), 1);
    // The reload clears the earlier report rather than keeping the stale entry.
    EXPECT_EQ(storage::LoadStepsOfDevelopment(scenario, steps, unreadable), 1);
    EXPECT_TRUE(unreadable.empty());
    // The numbers of a plan that is not scheduled are dropped on loading, whatever they hold.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE steps SET agit_mode = 1, agit_every_sec = 2.5")), 1);
    EXPECT_EQ(storage::LoadStepsOfDevelopment(scenario, steps, unreadable), 1);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM steps s WHERE ")
                    + storage::UnreadableStepCondition(QStringLiteral("s"), true)),
              0);
}
