/*
 * Decides from a step's agitation plan and its elapsed seconds whether agitation is due now and
 * for how long, or how soon it next starts, and drives the cues of the running step from that.
 * RefreshAgitation fills RunningAgitation through ComputeAgitation, then starts or stops
 * keep-awake and the looping melody only when the wanted state changes. Sound handles are shared
 * globals set by LoadSounds; a handle of 0 means not loaded, and the players then start an
 * external command instead.
 */
#include "timer/Agitation.h"

#include <algorithm>

#include "platform/Process.h"
#include "storage/Paths.h"
#include "timer/Countdown.h"
#include "timer/RunSteps.h"

namespace timer {

namespace {

void StartFallback(platform::ExternalCommand which)
{
    platform::StartProcessDetached(platform::CommandFor(which));
}

// A missing sound still gives a cue: the external command is started detached instead.
void PlayOnceOrFallback(platform::SoundHandle sound, platform::ExternalCommand fallback)
{
    if (sound != 0)
        platform::PlaySound(sound, false);
    else
        StartFallback(fallback);
}

void FreeOne(platform::SoundHandle& sound)
{
    if (sound == 0)
        return;
    platform::StopSound(sound);
    platform::FreeSound(sound);
    sound = 0;
}

} // namespace

// With mode 2, RemainingSec is set when a burst is active and NextInSec otherwise, -1 when no
// later burst both starts and ends within the step.
void ComputeAgitation(const storage::AgitationPlan& plan, int64_t durationSec, int64_t elapsedSec,
                      AgitationState& out)
{
    out = AgitationState{};
    const int64_t e = elapsedSec < 0 ? 0 : elapsedSec;
    const int64_t d = durationSec;
    if (plan.Mode == 1) {
        out.Active = 1;
        return;
    }
    if (plan.Mode != 2)
        return;

    int64_t r = 0;
    int64_t next = -1;
    // Start burst.
    if (plan.InitSec > 0 && e < plan.InitSec) {
        out.Active = 1;
        r = plan.InitSec - e;
    }
    // Periodic bursts on the multiples of the period strictly after the start burst, skipped
    // when they would not end by the end of the step.
    if (plan.EverySec > 0 && plan.DurSec > 0) {
        // k counts whole periods elapsed. With InitSec=30, EverySec=60, DurSec=10, d=300 and
        // e=125: k=2, s=120, 130<=300 and 125<130, so the burst is active with 5 s left.
        const int64_t k = e / plan.EverySec;
        if (k >= 1) {
            const int64_t s = k * plan.EverySec;
            if (s > plan.InitSec && s + plan.DurSec <= d && e < s + plan.DurSec) {
                out.Active = 1;
                r = std::max(r, s + plan.DurSec - e);
            }
        }
        int64_t n = (k + 1) * plan.EverySec;
        // With InitSec=90, EverySec=60 and e=10, n=60 lies inside the start burst, so n becomes
        // (1+1)*60=120.
        if (n <= plan.InitSec) {
            // The first multiple strictly after the start burst, without looping over periods.
            n = (plan.InitSec / plan.EverySec + 1) * plan.EverySec;
        }
        if (n + plan.DurSec <= d)
            next = n - e;
    }
    // Mid-step burst, centred on the middle of the step.
    if (plan.MidSec > 0) {
        // Half the slack centres the burst: d=300 and MidSec=20 give g=140, active from 140 to 160
        // s; a burst longer than the step starts at 0.
        int64_t g = (d - plan.MidSec) / 2;
        if (g < 0)
            g = 0;
        if (g <= e && e < g + plan.MidSec) {
            out.Active = 1;
            r = std::max(r, g + plan.MidSec - e);
        } else if (e < g && (next < 0 || g - e < next)) {
            next = g - e;
        }
    }
    if (out.Active == 1)
        out.RemainingSec = r;
    else
        out.NextInSec = next;
}

void RefreshAgitation()
{
    RunningAgitation = AgitationState{};
    RunningAgitationMode = 0;
    if (RunningStepIndex >= 0 && RunningStepIndex < RunStepCount()) {
        const RunStep& step = RunSteps[static_cast<size_t>(RunningStepIndex)];
        RunningAgitationMode = step.Agit.Mode;
        ComputeAgitation(step.Agit, step.DurationSec, step.DurationSec - step.RemainingSec, RunningAgitation);
    }
    // Only planned bursts (mode 2) play the melody; continuous agitation and mute keep it silent.
    // MelodyPlaying makes the start and the stop happen once per change, not on every tick.
    const bool melodyWanted = RunningAgitation.Active == 1 && RunningAgitationMode == 2 && MelodyMuted == 0;
    SetKeepAwake(RunningStepIndex >= 0 ? 1 : 0);
    if (melodyWanted && MelodyPlaying == 0) {
        StartMelody();
        MelodyPlaying = 1;
    } else if (!melodyWanted && MelodyPlaying == 1) {
        StopMelody();
        MelodyPlaying = 0;
    }
}

// 120 gives "2 min", while 60 and 90 stay "60 s" and "90 s".
QString FormatAgitationSeconds(int64_t seconds)
{
    if (seconds >= 120 && seconds % 60 == 0)
        return QString::number(seconds / 60) + QStringLiteral(" min");
    return QString::number(seconds) + QStringLiteral(" s");
}

QString DescribeAgitation(const storage::AgitationPlan& plan)
{
    if (plan.Mode == 1)
        return QStringLiteral("Continue");
    if (plan.Mode != 2)
        return QStringLiteral("Aucune");
    QString text;
    if (plan.InitSec > 0)
        text = FormatAgitationSeconds(plan.InitSec) + QStringLiteral(" au début");
    if (plan.EverySec > 0 && plan.DurSec > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", puis ");
        text += FormatAgitationSeconds(plan.DurSec) + QStringLiteral(" toutes les ")
              + FormatAgitationSeconds(plan.EverySec);
    }
    if (plan.MidSec > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(" + ");
        text += FormatAgitationSeconds(plan.MidSec) + QStringLiteral(" à mi-parcours");
    }
    if (text.isEmpty())
        text = QStringLiteral("Planifiée (aucune phase)");
    return text;
}

int InitSounds()
{
    if (!platform::InitSoundFacility())
        return 0;
    LoadSounds(QString());
    return 1;
}

int LoadSounds(const QString& folder)
{
    FreeSounds();
    ShortSound = LoadSoundFile(QStringLiteral("short.wav"), folder);
    LongSound = LoadSoundFile(QStringLiteral("long.wav"), folder);
    MelodySound = LoadSoundFile(QStringLiteral("melody.wav"), folder);
    // 1 only when the short and long sounds loaded; a missing melody still counts, since
    // StartMelody falls back to a command.
    return ShortSound != 0 && LongSound != 0 ? 1 : 0;
}

platform::SoundHandle LoadSoundFile(const QString& name, const QString& folder)
{
    const QString path = storage::LocateResourceFile(name, folder);
    if (path.isEmpty())
        return 0;
    return platform::LoadSound(path);
}

void FreeSounds()
{
    FreeOne(ShortSound);
    FreeOne(LongSound);
    FreeOne(MelodySound);
}

void StartMelody()
{
    if (MelodySound != 0)
        platform::PlaySound(MelodySound, true);
    else
        StartFallback(platform::ExternalCommand::MelodyFallback);
}

void StopMelody()
{
    if (MelodySound != 0)
        platform::StopSound(MelodySound);
}

void PlayEndSound()
{
    PlayOnceOrFallback(LongSound, platform::ExternalCommand::EndFallback);
}

void StopEndSound()
{
    if (LongSound != 0)
        platform::StopSound(LongSound);
}

void PlayCountdownBeep()
{
    PlayOnceOrFallback(ShortSound, platform::ExternalCommand::BeepFallback);
}

// Refreshing at once starts or stops the melody now rather than at the next tick.
void ToggleMute()
{
    MelodyMuted = 1 - MelodyMuted;
    RefreshAgitation();
}

} // namespace timer
