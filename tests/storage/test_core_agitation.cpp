// Agitation plans, presets and the insertion of scenarios and steps.
#include <gtest/gtest.h>

#include "storage/Agitation.h"
#include "storage/Db.h"
#include "tests/support/TempDatabase.h"

using namespace storage;

namespace {

AgitationPlan Plan(int64_t mode, int64_t init, int64_t every, int64_t dur, int64_t mid)
{
    AgitationPlan p;
    p.Mode = mode;
    p.InitSec = init;
    p.EverySec = every;
    p.DurSec = dur;
    p.MidSec = mid;
    return p;
}

// Compares every field, whatever the mode, so the tests see exactly what a call stored;
// AgitationPlansEqual is the mode-aware comparison.
bool SameFields(const AgitationPlan& a, const AgitationPlan& b)
{
    return a.Mode == b.Mode && a.InitSec == b.InitSec && a.EverySec == b.EverySec && a.DurSec == b.DurSec &&
           a.MidSec == b.MidSec;
}

} // namespace

TEST(Agitation, InitKeepsNumbersOnlyForScheduledPlans)
{
    // Starting from all 9s shows that each call overwrites every field, not just the ones its mode
    // uses.
    AgitationPlan p = Plan(9, 9, 9, 9, 9);
    // Only mode 2 keeps the numbers it is given; modes 1 and 0 get zeros here.
    InitAgitationPlan(p, 1, 30, 60, 5, 10);
    EXPECT_TRUE(SameFields(p, Plan(1, 0, 0, 0, 0)));
    InitAgitationPlan(p, 2, 30, 60, 5, 10);
    EXPECT_TRUE(SameFields(p, Plan(2, 30, 60, 5, 10)));
    InitAgitationPlan(p, 0, 30, 60, 5, 10);
    EXPECT_TRUE(SameFields(p, Plan(0, 0, 0, 0, 0)));
    // A mode the program never produces is kept, with zeros.
    InitAgitationPlan(p, 7, 30, 60, 5, 10);
    EXPECT_TRUE(SameFields(p, Plan(7, 0, 0, 0, 0)));

    AgitationPlan copy;
    CopyAgitationPlan(copy, Plan(2, 1, 2, 3, 4));
    EXPECT_TRUE(SameFields(copy, Plan(2, 1, 2, 3, 4)));
}

TEST(Agitation, PlansEqual)
{
    struct Case {
        AgitationPlan A, B;
        bool Equal;
    };
    // Each case is checked in both argument orders below, so the equality must also be symmetric.
    const Case cases[] = {
        {Plan(1, 0, 0, 0, 0), Plan(1, 5, 6, 7, 8), true},    // continuous: numbers do not count
        {Plan(0, 1, 0, 0, 0), Plan(0, 0, 0, 0, 0), true},
        {Plan(0, 0, 0, 0, 0), Plan(1, 0, 0, 0, 0), false},
        {Plan(2, 60, 60, 10, 0), Plan(2, 60, 60, 10, 0), true},
        {Plan(2, 60, 60, 10, 0), Plan(2, 60, 60, 10, 5), false}, // only MidSec differs
        {Plan(2, 60, 60, 10, 0), Plan(2, 30, 60, 10, 0), false},
        {Plan(2, 60, 60, 10, 0), Plan(2, 60, 30, 10, 0), false},
        {Plan(2, 60, 60, 10, 0), Plan(2, 60, 60, 5, 0), false},
        {Plan(2, 0, 0, 0, 0), Plan(0, 0, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgitationPlansEqual(c.A, c.B), c.Equal);
        EXPECT_EQ(AgitationPlansEqual(c.B, c.A), c.Equal);
    }
}

TEST(Agitation, Presets)
{
    // expected[i] is the plan that preset i must produce, for presets 0 to 6.
    const AgitationPlan expected[] = {
        Plan(0, 0, 0, 0, 0),  Plan(2, 60, 60, 10, 0), Plan(1, 0, 0, 0, 0), Plan(2, 30, 60, 5, 0),
        Plan(2, 60, 0, 0, 10), Plan(2, 30, 0, 0, 0),   Plan(2, 10, 60, 10, 0),
    };
    for (int preset = 0; preset < 7; ++preset) {
        // Fill and Apply each start from all 9s, so each must set all five fields on its own.
        AgitationPlan filled = Plan(9, 9, 9, 9, 9);
        FillAgitationPreset(preset, filled);
        EXPECT_TRUE(SameFields(filled, expected[preset])) << "preset " << preset;
        AgitationPlan applied = Plan(9, 9, 9, 9, 9);
        ApplyAgitationPreset(preset, applied);
        EXPECT_TRUE(SameFields(applied, expected[preset])) << "preset " << preset;
    }
    // Presets outside 0 to 6, negative ones included, must reset the plan to all zeros rather than
    // keep its earlier 2, 1, 2, 3, 4.
    for (int preset : {7, -1, 100, INT32_MIN}) {
        AgitationPlan p = Plan(2, 1, 2, 3, 4);
        FillAgitationPreset(preset, p);
        EXPECT_TRUE(SameFields(p, Plan(0, 0, 0, 0, 0))) << "preset " << preset;
    }
}

TEST(Agitation, InsertDevelopmentAndSteps)
{
    // A fresh empty database, so the count of developments starts at zero.
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    EXPECT_EQ(CountDevelopments(), 0);
    const int id = InsertDevelopment("Tri-X D-76 1+1", 3);
    ASSERT_GT(id, 0);
    // A second insertion under a taken name returns 0, and the count stays at 1.
    EXPECT_EQ(InsertDevelopment("Tri-X D-76 1+1", 4), 0);   // names are unique
    EXPECT_EQ(CountDevelopments(), 1);

    InsertStep(id, 1, "Révélateur", 585, Plan(2, 30, 60, 5, 0), 2);
    // Each of these three steps fails for its own reason, so the query below must find only step
    // 1; 3,000,000,000 is past the 32-bit limit of 2,147,483,647.
    InsertStep(id, 2, "Trop long", 3'000'000'000LL, Plan(0, 0, 0, 0, 0), 0);   // does not fit: no row
    InsertStep(id, 3, "Nul", 0, Plan(0, 0, 0, 0, 0), 0);                       // refused by the check
    InsertStep(999, 1, "Orphelin", 60, Plan(0, 0, 0, 0, 0), 0);                // no such scenario
    // The id is bound to the query's single placeholder before StartQuery runs it.
    BindInt(1, id);
    ASSERT_TRUE(StartQuery("SELECT position, label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, "
                           "agit_dur_sec, agit_mid_sec, kind FROM steps WHERE development_id = ?"));
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(ColumnInt(0), 1);
    EXPECT_EQ(ColumnText(1), QString("Révélateur"));
    EXPECT_EQ(ColumnInt(2), 585);
    EXPECT_EQ(ColumnInt(3), 2);
    EXPECT_EQ(ColumnInt(4), 30);
    EXPECT_EQ(ColumnInt(5), 60);
    EXPECT_EQ(ColumnInt(6), 5);
    EXPECT_EQ(ColumnInt(7), 0);
    // The kind column holds InsertStep's last argument, 2 for the first step.
    EXPECT_EQ(ColumnInt(8), 2);
    EXPECT_FALSE(NextRow());
    // Counting over all steps, not just this scenario's, also shows that the orphan step for 999
    // left no row.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps"), 1);
}

TEST(Agitation, SampleDataOnlyWhenItsNameIsFree)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    // The sample adds one development with four steps.
    InsertSampleData();
    EXPECT_EQ(CountDevelopments(), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps"), 4);
    // A second call finds the name taken and adds no step to anything.
    InsertSampleData();
    EXPECT_EQ(CountDevelopments(), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps"), 4);
}
