// Building a scenario's step list from the editor's and the wizard's choices, the default
// agitation of a new developer step, the automatic scenario name, and the hand-edit test.
#include <limits>
#include <cmath>
#include <QStringList>

#include "editing/EditorState.h"
#include "editing/SuitesBlock.h"
#include "storage/Db.h"
#include "timer/Format.h"

namespace editing {

namespace {

constexpr int64_t kDefaultPrewashSec = 60;

// The C library's text-to-integer reading without its undefined overflow: leading spaces and
// tabs skipped, an optional sign, the decimal digits up to the first other character; no digit
// reads 0. A value beyond the 64-bit range is held at its limit.
int64_t LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        const int digit = c - u'0';
        // Accumulate on the sign's side so the lowest value is reachable.
        if (negative) {
            if (value < (kMin + digit) / 10)
                return kMin;
            value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10)
                return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

QString WithoutTrailingSpaces(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

void ReadDeveloperAgitationText(const QString& text, AgitationPlan& plan)
{
    if (text.count(QLatin1Char(';')) != 4) {
        storage::FillAgitationPreset(1, plan);
        return;
    }
    const QStringList fields = text.split(QLatin1Char(';'));
    storage::InitAgitationPlan(plan, LeadingInteger(fields.at(0)), LeadingInteger(fields.at(1)),
                               LeadingInteger(fields.at(2)), LeadingInteger(fields.at(3)),
                               LeadingInteger(fields.at(4)));
    // The short 10 s burst is not kept as a developer default: it reads as the usual preset.
    AgitationPlan preset6;
    storage::FillAgitationPreset(6, preset6);
    if (storage::AgitationPlansEqual(plan, preset6))
        storage::FillAgitationPreset(1, plan);
}

void DefaultDeveloperAgitation(AgitationPlan& plan)
{
    ReadDeveloperAgitationText(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), plan);
}

int BuildScenarioSequence(std::vector<StepDef>& steps, int prewashOn, int64_t prewashSec,
                          int64_t devTimeId, int64_t suiteId, DevTimeRow& row,
                          std::vector<storage::UnreadableStep>& unreadable)
{
    steps.clear();
    int result = 0;
    if (prewashOn != 0) {
        StepDef step;
        step.Label = QStringLiteral("Prémouillage");
        step.DurationSec = prewashSec > 0 ? prewashSec : kDefaultPrewashSec;
        step.Kind = 1;
        storage::FillAgitationPreset(0, step.Agit);
        steps.push_back(step);
    }
    if (devTimeId > 0 && storage::LoadDevTime(devTimeId, row)) {
        StepDef step;
        step.Label = WithoutTrailingSpaces(QStringLiteral("Révélateur ") + row.Developer + QLatin1Char(' ')
                                           + row.Dilution);
        step.DurationSec = row.DurationSec;
        step.Kind = 2;
        DefaultDeveloperAgitation(step.Agit);
        steps.push_back(step);
        result = 1;
    }
    unreadable.clear();
    if (suiteId > 0) {
        std::vector<StepDef> suite;
        storage::LoadStepsOfSequence(suiteId, suite, unreadable);
        for (const StepDef& s : suite)
            steps.push_back(AsSuiteStep(s));
    }
    return result;
}

QString AutoScenarioName(const DevTimeRow& row)
{
    QString name = row.Film + QStringLiteral(" - ") + (row.Developer + QLatin1Char(' ') + row.Dilution).trimmed();
    if (!row.Iso.isEmpty())
        name += QStringLiteral(" - ") + row.Iso;
    // A temperature that could not be read gives the name no temperature, not a made-up one.
    if (std::isfinite(row.TemperatureC))
        name += QStringLiteral(" - ") + timer::FormatTemperature(row.TemperatureC) + QStringLiteral(" °C");
    return name;
}

int SequenceDiffersFromChoices(const std::vector<StepDef>& steps, int prewashOn, int64_t prewashSec,
                               int64_t devTimeId, int64_t suiteId)
{
    std::vector<StepDef> built;
    DevTimeRow row;
    std::vector<storage::UnreadableStep> unreadable;
    BuildScenarioSequence(built, prewashOn, prewashSec, devTimeId, suiteId, row, unreadable);
    return CompareStepDefs(steps, built);
}

int IsSequenceHandModified()
{
    return SequenceDiffersFromChoices(EditorSteps, EditorPrewashOn, EditorPrewashSec, EditorDevTimeId,
                                      EditorSuiteId);
}

int CompareStepDefs(const std::vector<StepDef>& a, const std::vector<StepDef>& b)
{
    if (a.size() != b.size())
        return 1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Label != b[i].Label || a[i].DurationSec != b[i].DurationSec || a[i].Kind != b[i].Kind
            || !storage::AgitationPlansEqual(a[i].Agit, b[i].Agit))
            return 1;
    }
    return 0;
}

} // namespace editing
