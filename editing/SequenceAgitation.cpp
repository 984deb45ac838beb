// The agitation box's preset lookup and the reading and checking of the agitation dialog's fields.
#include "editing/EditorState.h"
#include "storage/Parsers.h"

namespace editing {

// Tries presets 0 through 6 in order and returns the first whose plan equals the given one, so a
// plan matching two presets gets the lower index; -1 for any other plan.
int AgitationPresetIndex(const AgitationPlan& plan)
{
    for (int preset = 0; preset <= 6; ++preset) {
        AgitationPlan candidate;
        storage::FillAgitationPreset(preset, candidate);
        if (storage::AgitationPlansEqual(candidate, plan))
            return preset;
    }
    return -1;
}

int64_t ParseAgitationField(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return 0;
    return storage::ParseDuration(t, 1);
}

int ReadAgitationFieldTexts(int64_t mode, const QString& burstText, const QString& agitationText,
                            const QString& periodText, const QString& midText, AgitationPlan& plan)
{
    int64_t init = ParseAgitationField(burstText);
    int64_t dur = ParseAgitationField(agitationText);
    int64_t every = ParseAgitationField(periodText);
    int64_t mid = ParseAgitationField(midText);
    int result = 1;
    // A negative field is held at 0 and makes the result 0, but the plan is still filled, with the
    // other fields as read.
    for (int64_t* value : {&init, &dur, &every, &mid}) {
        if (*value < 0) {
            *value = 0;
            result = 0;
        }
    }
    // The plan takes its values in the order burst, period, duration, middle, not in the order of
    // the texts.
    storage::InitAgitationPlan(plan, mode, init, every, dur, mid);
    return result;
}

QString ValidateAgitationPlan(const AgitationPlan& plan)
{
    // Only mode 2 is checked; any other mode passes whatever its fields hold.
    if (plan.Mode != 2)
        return {};
    if (plan.InitSec == 0 && plan.EverySec == 0 && plan.DurSec == 0 && plan.MidSec == 0)
        return QStringLiteral("Indiquez au moins une phase d'agitation (au début, régulière ou à mi-parcours).");
    // Period and duration go together: a period of 30 s with a duration of 0 is refused.
    if ((plan.EverySec > 0 && plan.DurSec == 0) || (plan.EverySec == 0 && plan.DurSec > 0))
        return QStringLiteral("Pour une agitation régulière, indiquez à la fois la durée et la période.");
    // With a period of 30 s, a duration of 30 s is refused and one of 10 s passes.
    if (plan.EverySec > 0 && plan.DurSec >= plan.EverySec)
        return QStringLiteral("La durée de chaque agitation doit être inférieure à la période.");
    return {};
}

} // namespace editing
