#pragma once
// Agitation schedules of steps, the numbered agitation presets, step definitions and the
// sample scenario that a database without any scenario receives.
#include <cstdint>
#include <QString>

namespace storage {

// Agitation schedule of one step, in seconds. Mode: 0 none, 1 continuous, 2 scheduled.
// Unless Mode is 2 the four numbers are 0 when the plan was set through InitAgitationPlan;
// a plan read from the database keeps whatever mode it holds.
struct AgitationPlan {
    int64_t Mode = 0;
    int64_t InitSec = 0;    // initial agitation from the start of the step
    int64_t EverySec = 0;   // period of the periodic agitation
    int64_t DurSec = 0;     // length of each periodic agitation
    int64_t MidSec = 0;     // one agitation around the middle of the step
};

// One step of a sequence (scenario, suite, editor sequence, wizard proposal).
// Kind: 0 other (suite steps, hand-added steps), 1 pre-soak, 2 developer.
// FromSuite marks, in a scenario's list, the steps that its suite supplies (set when the list
// is loaded or built from the suite, carried along while it is edited); it is never stored:
// a scenario's suite steps live in sequence_steps, its own steps in steps.
struct StepDef {
    QString Label;
    int64_t DurationSec = 0;
    int64_t Kind = 0;
    AgitationPlan Agit;
    bool FromSuite = false;
};

// Sets Mode; the four numbers from the arguments when mode is 2, else 0.
void InitAgitationPlan(AgitationPlan& plan, int64_t mode, int64_t init, int64_t every, int64_t dur,
                       int64_t mid);
void CopyAgitationPlan(AgitationPlan& target, const AgitationPlan& source);
// Different modes: unequal. Equal modes other than 2: equal whatever the numbers.
// Mode 2: equal only when the four numbers are equal.
bool AgitationPlansEqual(const AgitationPlan& a, const AgitationPlan& b);

// Presets 0..6 (0 none, 1 60/60/10, 2 continuous, 3 30/60/5, 4 60 + 10 mid, 5 30 initial only,
// 6 10/60/10); any other number gives preset 0. The two names are the same operation.
void FillAgitationPreset(int preset, AgitationPlan& plan);
void ApplyAgitationPreset(int preset, AgitationPlan& plan);

// Number of scenarios ("SELECT COUNT(*) FROM developments").
int CountDevelopments();
// Inserts a scenario with every other column at its default; its id, or 0 on failure.
int InsertDevelopment(const QString& name, int sortOrder);
// Inserts one step of a scenario; true when it was inserted (a value outside the 32-bit range
// is refused by the table). Callers that do not check it stay silent on a failure.
bool InsertStep(int developmentId, int position, const QString& label, int64_t durationSec,
                const AgitationPlan& plan, int64_t kind);
// Inserts the sample scenario and its four steps; no step when the scenario cannot be inserted,
// and none after the first step refused. True when the scenario and every step were inserted
// (callers inside a transaction roll back on false; the others may ignore it).
bool InsertSampleData();

} // namespace storage
