#pragma once
// The logic behind the new-scenario wizard: the readers of its page controls, the proposed time
// of the conditions page, the development-time row the new scenario uses, its steps and its save.
// The window hands its controls' contents over in a WizardChoices, so all of this runs and is
// tested without widgets.
#include <cstdint>
#include <QString>

#include "storage/DevTimes.h"
#include "tools/Correction.h"

class QWidget;

namespace editing {

// What the page controls hold, read by the window each time the logic needs it.
struct WizardChoices {
    // Conditions page.
    QString TemperatureText;
    QString DilutionText;
    int AgitationIndex = 0;   // position in the agitation drop-down, -1 none
    int PushPullIndex = 0;    // position in the push/pull drop-down, -1 none
    // Suite page.
    int SuiteIndex = 0;       // position in the suite drop-down (0 "no suite"), -1 none
    QString SuiteText;        // caption of that item
    int PrewashOn = 0;
    QString PrewashText;
    QString TargetTempText;
    QString ToleranceText;
    QString NotesText;
    // Summary page.
    QString NameText;
};

// Position of "Rotative (Jobo, continue)" in the agitation drop-down.
constexpr int WizardRotaryIndex = 1;

// Id of the suite chosen on the suite page, 0 for none.
int64_t WizardSuiteId(const WizardChoices& choices);
// The typed dilution, trimmed; the chosen row's when nothing is typed.
QString WizardDilution(const WizardChoices& choices);
// True when the temperature field holds a temperature at all (a number, not below -100 °C).
bool WizardTemperatureReadable(const QString& text);
// The typed bath temperature when it lies between 0 and 60 °C, else the chosen row's.
double WizardTemperature(const WizardChoices& choices);
// -2..+3 stops.
int WizardPushPullStops(const WizardChoices& choices);
// Agitation preset 1..5 (1 when nothing is chosen).
int WizardAgitationPreset(const WizardChoices& choices);

// The correction input of the chosen row under the current choices.
void GatherWizardCorrection(const WizardChoices& choices, tools::CorrectionInput& input);

// The three texts of the conditions page.
struct WizardProposalTexts {
    QString Proposal;
    QString Factors;
    QString Notes;
};
// False, with the texts untouched, while no row is chosen. A corrected time too large to be a
// duration shows as such, never as a time.
bool ComposeWizardProposal(const WizardChoices& choices, WizardProposalTexts& texts);
// False when the chosen row corrected for the choices is too large to be a duration.
bool WizardTimeComputable(const WizardChoices& choices);
// What the conditions page says of such a time, and why it is not left.
QString WizardUncomputableTimeText();

// The development-time row the scenario uses: the chosen row when nothing changes its time,
// else a stored row for the actual conditions, else a new one (Id 0), inserted when `insert`
// is 1. 0 when the insert fails, or when the corrected time cannot be a duration.
int ResolveWizardDevTime(const WizardChoices& choices, storage::DevTimeRow& row, int insert);

// Rebuilds WizardSteps: the suite alone for a process; else the optional pre-soak (a bare
// number in minutes), the developer step of the resolved row with the chosen agitation, and
// the suite.
void BuildWizardSteps(const WizardChoices& choices, const storage::DevTimeRow& row);

// Asks what must be asked, writes the scenario and returns its id; 0 when refused, answered
// No, or failed (the boxes have `parent` as their window).
int64_t SaveWizardScenario(const WizardChoices& choices, QWidget* parent);

} // namespace editing
