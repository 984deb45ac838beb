#pragma once
// Loads of steps for tests whose stored steps are all readable: the count loaded, or -1 when a
// step could not be read (so that a count compared with the expected one fails).
#include <cstdint>
#include <vector>

#include "storage/Steps.h"

namespace testsupport {

inline int LoadReadableStepsOfDevelopment(int64_t developmentId, std::vector<storage::StepDef>& list)
{
    std::vector<storage::UnreadableStep> unreadable;
    const int count = storage::LoadStepsOfDevelopment(developmentId, list, unreadable);
    return unreadable.empty() ? count : -1;
}

inline int LoadReadableStepsOfSequence(int64_t sequenceId, std::vector<storage::StepDef>& list)
{
    std::vector<storage::UnreadableStep> unreadable;
    const int count = storage::LoadStepsOfSequence(sequenceId, list, unreadable);
    return unreadable.empty() ? count : -1;
}

} // namespace testsupport
