// The developer agitation of a saved scenario becomes the default of the next developer step.
#include "editing/EditorState.h"
#include "tools/DevTimeRows.h"

namespace editing {

void StoreDeveloperAgitationDefault(const std::vector<StepDef>& steps)
{
    for (const StepDef& step : steps) {
        if (step.Kind == 2) {
            tools::StoreDefaultAgitation(step.Agit);
            return;
        }
    }
}

} // namespace editing
