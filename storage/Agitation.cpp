/*
 * Builds agitation plans from a mode and four numbers or from the seven-row preset table, compares
 * them, and writes scenarios and their steps through the database layer's bind-then-execute calls.
 * The sample scenario takes its steps from a fixed table: each step's preset fills a plan, then
 * the step is inserted at the next position. The binds come before each ExecSql because they fill
 * its placeholders by position.
 */
#include "storage/Agitation.h"

#include "storage/Db.h"

namespace storage {

namespace {

struct Preset {
    int64_t Mode, InitSec, EverySec, DurSec, MidSec;
};

const Preset kPresets[] = {
    {0, 0, 0, 0, 0},     // 0: none
    {2, 60, 60, 10, 0},  // 1
    {1, 0, 0, 0, 0},     // 2: continuous
    {2, 30, 60, 5, 0},   // 3
    {2, 60, 0, 0, 10},   // 4
    {2, 30, 0, 0, 0},    // 5
    {2, 10, 60, 10, 0},  // 6
};

struct SampleStep {
    const char* Label;   // UTF-8
    int64_t DurationSec;
    int Preset;
    int64_t Kind;
};

const SampleStep kSampleSteps[] = {
    {"Révélateur", 390, 1, 2},
    {"Bain d'arrêt", 30, 2, 0},
    {"Fixateur", 300, 1, 0},
    {"Lavage", 600, 0, 0},
};

// The step columns are 32-bit; a value that does not fit is bound as NULL, so the NOT NULL
// column refuses the row instead of storing a wrapped number.
void BindInt32OrNull(int position, int64_t value)
{
    if (FitsInt32(value))
        BindInt(position, static_cast<int32_t>(value));
    else
        BindNull(position);
}

} // namespace

void InitAgitationPlan(AgitationPlan& plan, int64_t mode, int64_t init, int64_t every, int64_t dur,
                       int64_t mid)
{
    plan.Mode = mode;
    // Only mode 2 keeps its numbers; mode 0, mode 1 or any other value zeroes them, so plans of
    // those modes compare equal through AgitationPlansEqual.
    if (mode == 2) {
        plan.InitSec = init;
        plan.EverySec = every;
        plan.DurSec = dur;
        plan.MidSec = mid;
    } else {
        plan.InitSec = 0;
        plan.EverySec = 0;
        plan.DurSec = 0;
        plan.MidSec = 0;
    }
}

void CopyAgitationPlan(AgitationPlan& target, const AgitationPlan& source)
{
    target = source;
}

bool AgitationPlansEqual(const AgitationPlan& a, const AgitationPlan& b)
{
    if (a.Mode != b.Mode)
        return false;
    // Modes other than 2 ignore the numbers, so a plan read from the database with leftover values
    // still matches one built by InitAgitationPlan.
    if (a.Mode != 2)
        return true;
    return a.InitSec == b.InitSec && a.EverySec == b.EverySec && a.DurSec == b.DurSec && a.MidSec == b.MidSec;
}

void FillAgitationPreset(int preset, AgitationPlan& plan)
{
    const int count = static_cast<int>(sizeof(kPresets) / sizeof(kPresets[0]));
    // An index outside the table, such as -1 or 7, falls back to row 0, which gives mode 0 with
    // all four numbers 0.
    const Preset& p = (preset >= 0 && preset < count) ? kPresets[preset] : kPresets[0];
    InitAgitationPlan(plan, p.Mode, p.InitSec, p.EverySec, p.DurSec, p.MidSec);
}

void ApplyAgitationPreset(int preset, AgitationPlan& plan)
{
    FillAgitationPreset(preset, plan);
}

int CountDevelopments()
{
    return QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments"));
}

int InsertDevelopment(const QString& name, int sortOrder)
{
    BindText(1, name);
    BindInt(2, sortOrder);
    if (!ExecSql(QStringLiteral("INSERT INTO developments (name, sort_order) VALUES (?, ?)")))
        return 0;
    // A failed insert returns 0 before LastInsertId is read, so the caller's id <= 0 test catches
    // it.
    return LastInsertId();
}

bool InsertStep(int developmentId, int position, const QString& label, int64_t durationSec,
                const AgitationPlan& plan, int64_t kind)
{
    BindInt(1, developmentId);
    BindInt(2, position);
    BindText(3, label);
    BindInt32OrNull(4, durationSec);
    BindInt32OrNull(5, plan.Mode);
    BindInt32OrNull(6, plan.InitSec);
    BindInt32OrNull(7, plan.EverySec);
    BindInt32OrNull(8, plan.DurSec);
    BindInt32OrNull(9, plan.MidSec);
    BindInt32OrNull(10, kind);
    // True only when ExecSql reports 1; a NULL bound by BindInt32OrNull makes the NOT NULL column
    // refuse the row.
    return ExecSql(QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, "
                                  "agit_init_sec, agit_every_sec, agit_dur_sec, agit_mid_sec, kind) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) == 1;
}

bool InsertSampleData()
{
    const int id = InsertDevelopment(QStringLiteral("Développement N&B (exemple)"), 1);
    if (id <= 0)
        return false;
    // Positions start at 1 and rise only after a step is inserted, so the four sample steps take
    // positions 1 to 4.
    int position = 1;
    for (const SampleStep& step : kSampleSteps) {
        AgitationPlan plan;
        FillAgitationPreset(step.Preset, plan);
        // Stops at the first refusal, whose error text stays readable for the caller.
        if (!InsertStep(id, position, QString::fromUtf8(step.Label), step.DurationSec, plan, step.Kind))
            return false;
        ++position;
    }
    return true;
}

} // namespace storage
