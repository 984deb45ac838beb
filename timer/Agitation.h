#pragma once
// When a running step must be agitated, the cues that say so, and plans described in words.
#include <cstdint>
#include <QString>

#include "platform/Sound.h"
#include "storage/Agitation.h"
#include "timer/State.h"

namespace timer {

void ComputeAgitation(const storage::AgitationPlan& plan, int64_t durationSec, int64_t elapsedSec,
                      AgitationState& out);
// Recomputes RunningAgitation, switches keep-awake and the melody on their edges.
void RefreshAgitation();
QString DescribeAgitation(const storage::AgitationPlan& plan);
QString FormatAgitationSeconds(int64_t seconds);

int InitSounds();
int LoadSounds(const QString& folder);
platform::SoundHandle LoadSoundFile(const QString& name, const QString& folder);
void FreeSounds();
void StartMelody();
void StopMelody();
void PlayEndSound();
void StopEndSound();
void PlayCountdownBeep();
void ToggleMute();

} // namespace timer
