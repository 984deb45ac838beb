/*
 * Defines the wizard's shared globals with the same starting values that ResetWizardState
 * restores, so each wizard built starts on page 0 with empty lists and every flag at 0.
 */
#include "editing/WizardState.h"

namespace editing {

int WizardPage = WizardPageKind;
int WizardIsProcess = 0;
int WizardRowChosen = 0;
storage::DevTimeRow WizardRow;
int WizardOpenEditorAfter = 0;
int WizardWantsFullEditor = 0;
std::vector<storage::NamedId> WizardDevelopers;
std::vector<storage::DevTimeRow> WizardSiblingRows;
std::vector<storage::NamedId> WizardSuites;
std::vector<storage::StepDef> WizardSteps;
std::vector<storage::UnreadableStep> WizardUnreadableSteps;
WizardWindow* ActiveWizard = nullptr;

void ResetWizardState()
{
    WizardPage = WizardPageKind;
    WizardIsProcess = 0;
    WizardRowChosen = 0;
    // A default-constructed row replaces the last chosen one, matching WizardRowChosen at 0.
    WizardRow = storage::DevTimeRow{};
    WizardOpenEditorAfter = 0;
    WizardWantsFullEditor = 0;
    WizardDevelopers.clear();
    WizardSiblingRows.clear();
    WizardSuites.clear();
    WizardSteps.clear();
    WizardUnreadableSteps.clear();
}

} // namespace editing
