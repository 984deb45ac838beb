#pragma once
// Which steps of a sequence belong to the suite it references. A scenario runs its own steps,
// then its suite's; in a sequence these suite steps form the trailing block of steps of kind 0.
// Steps of kind 0 before that block (a scenario's own rinse, a step added by hand between the
// developer and the suite) are the scenario's own and are never written into the shared suite.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/Agitation.h"

namespace editing {

// A copy of the step's label, duration and agitation as a step of kind 0.
storage::StepDef AsSuiteStep(const storage::StepDef& step);
// Number of steps of kind 0 at the end of the list (after its last step of another kind).
size_t TrailingSuiteRunLength(const std::vector<storage::StepDef>& steps);
// Number of steps at the end of the list that the suite supplies when the scenario references it:
// the suite's stored steps when the list ends with them, else the whole trailing run of kind 0;
// 0 when the suite id is not positive.
size_t SuiteBlockLength(const std::vector<storage::StepDef>& steps, int64_t suiteId);
// The steps of EditorSteps that a "change the suite everywhere" writes into EditorSuiteId: the
// trailing run of kind 0 without the leading steps that the edited scenario stores as its own
// (recognised by their labels, in order).
std::vector<storage::StepDef> EditorSuiteBlock();

} // namespace editing
