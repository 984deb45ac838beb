#pragma once
// Process-wide state of the time tools, in one place. The windows refill it at every opening.
#include <cstdint>
#include <vector>
#include <QString>

#include "storage/DevTimes.h"

namespace tools {

// ---- Tools window, Correction tab
extern int64_t ToolsCorrectedSec;      // corrected time last computed; 0 when none
extern double ToolsActualTempC;        // actual temperature of that computation; 0 when not applied
extern QString ToolsDeveloperName;     // developer whose coefficients the tab uses; empty = defaults

// ---- Time-correction window
extern storage::DevTimeRow CorrectionBaseRow;                   // the row being corrected
extern std::vector<storage::DevTimeRow> CorrectionSiblingRows;  // its other dilutions

} // namespace tools
