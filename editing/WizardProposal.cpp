#include "editing/WizardProposal.h"

#include <cmath>

#include "editing/EditorState.h"
#include "editing/WizardState.h"
#include "platform/Dialogs.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "storage/Parsers.h"
#include "timer/Format.h"
#include "timer/RunSteps.h"
#include "tools/Calculations.h"
#include "tools/DevTimeRows.h"

namespace editing {

namespace {

const QString kHeadline = QStringLiteral("Assistant");

// Dilutions compare trimmed and without regard to case ("Stock" is " stock ").
QString ComparableDilution(const QString& dilution)
{
    return dilution.trimmed().toLower();
}

QString TwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

void Refuse(QWidget* parent, const QString& text, platform::BoxIcon icon)
{
    platform::ShowMessageBox(parent, kHeadline, text, icon, platform::BoxButtons::Ok);
}

// 0 when the text holds no number or a negative one: a process's target and tolerance.
double NonNegativeOrZero(const QString& text)
{
    const double x = tools::ParseNumberField(text);
    return tools::IsValidNumber(x) && x >= 0 ? x : 0.0;
}

} // namespace

int64_t WizardSuiteId(const WizardChoices& choices)
{
    const int p = choices.SuiteIndex;
    if (p <= 0 || p > static_cast<int>(WizardSuites.size()))
        return 0;
    return WizardSuites[static_cast<size_t>(p - 1)].Id;
}

QString WizardDilution(const WizardChoices& choices)
{
    const QString typed = choices.DilutionText.trimmed();
    return typed.isEmpty() ? WizardRow.Dilution : typed;
}

bool WizardTemperatureReadable(const QString& text)
{
    const double x = tools::ParseNumberField(text);
    return tools::IsValidNumber(x) && x >= -100.0;
}

double WizardTemperature(const WizardChoices& choices)
{
    const double x = tools::ParseNumberField(choices.TemperatureText);
    // Outside 0..60 °C the bath is certainly mistyped: the published temperature stands.
    if (!tools::IsValidNumber(x) || !(x >= 0.0) || !(x <= 60.0))
        return WizardRow.TemperatureC;
    return x;
}

int WizardPushPullStops(const WizardChoices& choices)
{
    switch (choices.PushPullIndex) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return -1;
    case 5: return -2;
    default: return 0;
    }
}

int WizardAgitationPreset(const WizardChoices& choices)
{
    if (choices.AgitationIndex < 0)
        return 1;
    return choices.AgitationIndex + 1;
}

void GatherWizardCorrection(const WizardChoices& choices, tools::CorrectionInput& input)
{
    input.BaseSec = WizardRow.DurationSec;
    input.BaseTempC = WizardRow.TemperatureC;
    input.TempC = WizardTemperature(choices);
    input.BaseDilution = WizardRow.Dilution;
    input.Dilution = WizardDilution(choices);
    input.Rotary = choices.AgitationIndex == WizardRotaryIndex ? 1 : 0;
    // The wizard's pre-soak never shortens a rotary development.
    input.LongPrewash = 0;
    input.PushPullStops = WizardPushPullStops(choices);
    input.ManualFactor = 1.0;
    input.AgitationPreset = WizardAgitationPreset(choices);
    tools::FillPublishedTimeAndSiblingExponent(input, WizardRow, WizardSiblingRows);
    storage::LoadDeveloperCoefficients(WizardRow.Developer, input.Coeffs);
}

QString WizardUncomputableTimeText()
{
    return tools::UncomputableTimeText();
}

bool WizardTimeComputable(const WizardChoices& choices)
{
    tools::CorrectionInput input;
    GatherWizardCorrection(choices, input);
    tools::CorrectionResult result;
    tools::ComputeCorrection(input, result);
    return result.ResultSec > 0;
}

bool ComposeWizardProposal(const WizardChoices& choices, WizardProposalTexts& texts)
{
    if (WizardRowChosen == 0)
        return false;
    tools::CorrectionInput input;
    GatherWizardCorrection(choices, input);
    tools::CorrectionResult result;
    tools::ComputeCorrection(input, result);
    texts.Notes = result.Notes;
    if (result.ResultSec <= 0) {
        // No time at all rather than 00:00, and no factor that would read as one.
        texts.Proposal = QStringLiteral("Temps proposé : impossible à calculer");
        texts.Factors = WizardUncomputableTimeText();
        return true;
    }
    texts.Proposal = QStringLiteral("Temps proposé : ") + timer::FormatDuration(result.ResultSec)
        + QStringLiteral("   (table : ") + timer::FormatDuration(WizardRow.DurationSec)
        + (std::isfinite(WizardRow.TemperatureC)
               ? QStringLiteral(" à ") + timer::FormatTemperature(WizardRow.TemperatureC) + QStringLiteral(" °C)")
               : QStringLiteral(")"));
    texts.Factors = QStringLiteral("Facteurs : température x") + TwoDecimals(result.TempFactor)
        + QStringLiteral("  |  dilution x") + TwoDecimals(result.DilutionFactor)
        + QStringLiteral("  |  agitation x") + TwoDecimals(result.AgitationFactor)
        + QStringLiteral("  |  poussée / retrait x") + TwoDecimals(result.PushPullFactor);
    return true;
}

int ResolveWizardDevTime(const WizardChoices& choices, storage::DevTimeRow& row, int insert)
{
    tools::CorrectionInput input;
    GatherWizardCorrection(choices, input);
    tools::CorrectionResult result;
    tools::ComputeCorrection(input, result);

    // Nothing that changes the time: the published row itself.
    const bool unchanged = input.PushPullStops == 0 && input.Rotary == 0
        && std::abs(input.TempC - input.BaseTempC) < 0.001
        && ComparableDilution(input.Dilution) == ComparableDilution(input.BaseDilution)
        && result.ResultSec == WizardRow.DurationSec;
    if (unchanged) {
        row = WizardRow;
        return 1;
    }

    // A corrected time too large to be a duration must never become a row (nor a step of 0 s).
    if (result.ResultSec <= 0)
        return 0;

    storage::DevTimeRow made;
    made.Developer = WizardRow.Developer;
    made.Film = WizardRow.Film;
    made.Dilution = tools::TaggedDilutionLabel(input.Dilution, input.Rotary, 0, 1.0);
    made.Iso = tools::PushedIsoLabel(WizardRow.Iso, input.PushPullStops);
    made.TemperatureC = input.TempC;
    made.DurationSec = result.ResultSec;
    made.Id = 0;

    const int64_t stored = tools::FindDevTimeRow(made.Film, made.Developer, made.Dilution, made.Iso, made.TemperatureC);
    // A row that another program's lock kept from being looked up may exist: inserting one now
    // could make it twice.
    if (insert != 0 && storage::LastErrorIsBusy())
        return 0;
    if (stored > 0) {
        storage::DevTimeRow found;
        if (storage::LoadDevTime(stored, found)) {
            row = found;
            return 1;
        }
        if (insert != 0 && storage::LastErrorIsBusy())
            return 0;
    }

    row = made;
    if (insert == 0)
        return 1;
    const int64_t id = tools::SaveDevTimeRow(0, made);
    if (id <= 0)
        return 0;
    row.Id = id;
    return 1;
}

void BuildWizardSteps(const WizardChoices& choices, const storage::DevTimeRow& row)
{
    storage::DevTimeRow loaded;
    if (WizardIsProcess != 0) {
        BuildScenarioSequence(WizardSteps, 0, 0, 0, WizardSuiteId(choices), loaded, WizardUnreadableSteps);
        return;
    }
    // A bare number is minutes here: "5" is a five-minute pre-soak.
    const int64_t prewashSec = storage::ParseDuration(choices.PrewashText, 60);
    BuildScenarioSequence(WizardSteps, choices.PrewashOn != 0 ? 1 : 0, prewashSec, WizardRow.Id,
                          WizardSuiteId(choices), loaded, WizardUnreadableSteps);
    storage::AgitationPlan agitation;
    storage::FillAgitationPreset(WizardAgitationPreset(choices), agitation);
    for (storage::StepDef& step : WizardSteps) {
        if (step.Kind != 2)
            continue;
        step.DurationSec = row.DurationSec;
        step.Label = (QStringLiteral("Révélateur ") + row.Developer + QLatin1Char(' ') + row.Dilution).trimmed();
        step.Agit = agitation;
    }
}

int64_t SaveWizardScenario(const WizardChoices& choices, QWidget* parent)
{
    const QString name = choices.NameText.trimmed();
    if (name.isEmpty()) {
        Refuse(parent, QStringLiteral("Donnez un nom au scénario."), platform::BoxIcon::Caution);
        return 0;
    }

    // A suite with a step that cannot be read would give the new scenario a step it cannot run.
    {
        std::vector<storage::StepDef> suiteSteps;
        std::vector<storage::UnreadableStep> unreadable;
        if (WizardSuiteId(choices) > 0)
            storage::LoadStepsOfSequence(WizardSuiteId(choices), suiteSteps, unreadable);
        if (RefuseUnreadableSteps(parent, kHeadline, unreadable,
                                  QStringLiteral("le nouveau scénario ne pourrait pas être lancé.")))
            return 0;
    }

    // Another program's lock is waited for once for the whole save, not once per statement.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    const QString notSaved = QStringLiteral("Le scénario n'a pas pu être enregistré.");
    int64_t replaced = FindScenarioByName(name);
    // A name that could not be looked up is not taken for a free one.
    if (storage::LastErrorIsBusy()) {
        ShowActionFailure(parent, kHeadline, notSaved);
        return 0;
    }
    if (replaced > 0) {
        const platform::BoxAnswer answer = platform::ShowMessageBox(
            parent, QStringLiteral("Scénario existant"),
            QStringLiteral("Un scénario nommé « ") + name + QStringLiteral(" » existe déjà.\nLe remplacer ?"),
            platform::BoxIcon::Caution, platform::Question::ReplaceScenario);
        if (answer != platform::BoxAnswer::Yes)
            return 0;
    } else {
        replaced = 0;
    }

    if (WizardIsProcess == 0) {
        const QString warning = OneHourAgitationText(WizardSteps);
        if (!warning.isEmpty()) {
            const platform::BoxAnswer answer = platform::ShowMessageBox(
                parent, QStringLiteral("Temps d'1 heure : à vérifier"),
                warning + QStringLiteral("\n\nEnregistrer quand même ?"), platform::BoxIcon::Caution,
                platform::Question::SaveDespiteOneHourTimes);
            if (answer != platform::BoxAnswer::Yes)
                return 0;
        }
    }

    // The copy, and its question when it cannot be made, come before the first write: "No" to
    // going on without a copy leaves the database as it was, the corrected time row included.
    if (replaced > 0
        && !BackupBeforeAction(parent, QStringLiteral("remplacement scenario"), kHeadline, notSaved,
                               QStringLiteral("le remplacement du scénario")))
        return 0;

    timer::DevelopmentRecord record;
    timer::ClearDevelopmentRecord(record);
    record.Name = name;
    record.SequenceId = WizardSuiteId(choices);
    // What was typed as notes is kept whatever the kind.
    record.Notes = choices.NotesText.trimmed();

    if (WizardIsProcess != 0) {
        record.ProcKind = 1;
        record.DevTimeId = 0;
        record.TargetTemp = NonNegativeOrZero(choices.TargetTempText);
        record.TempTol = NonNegativeOrZero(choices.ToleranceText);
    } else {
        storage::DevTimeRow row;
        if (ResolveWizardDevTime(choices, row, 1) == 0) {
            ShowActionFailure(parent, kHeadline, QStringLiteral("La ligne de temps n'a pas pu être enregistrée."));
            return 0;
        }
        BuildWizardSteps(choices, row);
        record.ProcKind = 0;
        record.DevTimeId = row.Id;
        record.MemoOrigSec = DeveloperStepSeconds(WizardSteps);
    }

    const int64_t id = WriteScenario(record, WizardSteps, replaced);
    if (id <= 0) {
        ShowActionFailure(parent, kHeadline, notSaved);
        return 0;
    }

    // The editor's next developer step starts with the agitation chosen here.
    if (WizardIsProcess == 0)
        StoreDeveloperAgitationDefault(WizardSteps);
    return id;
}

} // namespace editing
