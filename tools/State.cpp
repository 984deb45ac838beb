/*
 * Defines the tools' shared state; the two numbers start at zero and the name and list start
 * empty.
 */
#include "tools/State.h"

namespace tools {

int64_t ToolsCorrectedSec = 0;
double ToolsActualTempC = 0;
QString ToolsDeveloperName;

storage::DevTimeRow CorrectionBaseRow;
std::vector<storage::DevTimeRow> CorrectionSiblingRows;

} // namespace tools
