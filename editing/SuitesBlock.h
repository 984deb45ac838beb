#pragma once
// Which steps of a sequence belong to the suite it references. Each step carries the mark
// FromSuite: the steps a scenario's list took from its suite when it was loaded or built, and
// the steps added by hand after one of them. The scenario's own steps (of any kind) carry no
// mark and are never written into the shared suite.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/Agitation.h"

namespace editing {

// A copy of the step's label, duration and agitation as a step of kind 0 from the suite.
storage::StepDef AsSuiteStep(const storage::StepDef& step);
// The steps of the list marked as the suite's, in order, each as a suite step.
std::vector<storage::StepDef> MarkedSuiteSteps(const std::vector<storage::StepDef>& steps);
// Number of steps of the list marked as the suite's.
size_t CountMarkedSuiteSteps(const std::vector<storage::StepDef>& steps);
// For a list with no marked step: marks the steps of kind 0 that follow its last pre-soak or
// developer step (all of them when it has neither). Returns the number of steps marked.
size_t MarkStepsAfterDeveloper(std::vector<storage::StepDef>& steps);

} // namespace editing
