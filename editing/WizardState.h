#pragma once
// Process-wide state of the new-scenario wizard, in one place. The lists are refilled each time
// the wizard opens or a page fills them; the flags are reset by RunWizard.
#include <cstdint>
#include <vector>

#include "storage/DevTimes.h"
#include "storage/Steps.h"

namespace editing {

struct WizardWindow;

// Pages, in the order the wizard can show them.
enum WizardPageNumber : int {
    WizardPageKind = 0,        // black and white or a complete process
    WizardPageDevTime = 1,     // developer, film and the published row
    WizardPageConditions = 2,  // bath temperature, dilution, agitation, push or pull
    WizardPageSuite = 3,       // the baths after the developer, the pre-soak
    WizardPageSummary = 4      // name and save
};

extern int WizardPage;               // page shown, 0..4
extern int WizardIsProcess;          // 1 when page 0 was left with a complete process chosen
extern int WizardRowChosen;          // 1 while WizardRow holds the row chosen on page 1
extern storage::DevTimeRow WizardRow;
extern int WizardOpenEditorAfter;    // ended by "save, then open the full editor"
extern int WizardWantsFullEditor;    // ended by "full editor" (nothing saved)
// Developer drop-down item i is element i.
extern std::vector<storage::NamedId> WizardDevelopers;
// The other published rows of the chosen row's film, developer and ISO at its temperature.
extern std::vector<storage::DevTimeRow> WizardSiblingRows;
// Suite drop-down item i + 1 is element i (item 0 is "no suite").
extern std::vector<storage::NamedId> WizardSuites;
// The scenario's steps, built when the suite page is left.
extern std::vector<storage::StepDef> WizardSteps;
// The steps of the chosen suite that could not be read when WizardSteps was built.
extern std::vector<storage::UnreadableStep> WizardUnreadableSteps;

// The wizard while it runs modal (RunWizard), else nullptr.
extern WizardWindow* ActiveWizard;

// Back to the values the program starts with (lists emptied, flags 0, first page).
void ResetWizardState();

} // namespace editing
