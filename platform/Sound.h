#pragma once
// Cue sounds over SDL2 audio: one device, WAVs decoded to memory, a mixer of at most 32 voices.
#include <cstdint>
#include <vector>
#include <QString>

namespace platform {

using SoundHandle = int;   // 0 = none

// What plays the sounds underneath; tests substitute a recording sink.
struct SoundBackend {
    virtual ~SoundBackend() = default;
    virtual bool Init() = 0;                       // false: no device
    virtual void ShutDown() = 0;
    virtual SoundHandle Load(const QString& path) = 0;  // 0 when unreadable
    virtual void Play(SoundHandle sound, bool looped) = 0;
    virtual void Stop(SoundHandle sound) = 0;
    virtual void Free(SoundHandle sound) = 0;
};

void SetSoundBackend(SoundBackend* backend);   // nullptr restores SDL
bool InitSoundFacility();
void ShutDownSoundFacility();
// True between an InitSoundFacility that found a sound output and the shutdown: without one no
// cue file can play and every cue falls back to the system-sound program.
bool SoundOutputAvailable();
SoundHandle LoadSound(const QString& path);
void PlaySound(SoundHandle sound, bool looped);
void StopSound(SoundHandle sound);
void FreeSound(SoundHandle sound);

// The mixer, usable offline: 44.1 kHz, 16-bit, stereo interleaved.
constexpr int kMixRate = 44100;
constexpr int kMaxVoices = 32;

struct PcmSound {
    std::vector<int16_t> Samples;   // interleaved stereo
    int64_t Frames() const { return static_cast<int64_t>(Samples.size() / 2); }
};

// Decodes an 8- or 16-bit PCM WAV and converts it to the mixer's format; false when unreadable.
bool DecodeWavFile(const QString& path, PcmSound& out);
bool DecodeWavBytes(const QByteArray& bytes, PcmSound& out);

class Mixer {
public:
    // The mixer keeps a pointer to the sound; it must outlive its voices.
    // Each call starts a voice of its own; false when all voices are busy or the sound is empty.
    bool Play(const PcmSound* sound, bool looped);
    // Stops every voice of the sound.
    void Stop(const PcmSound* sound);
    int ActiveVoices() const;
    // Writes the sum of every voice into out (frames × 2 samples), saturating at the 16-bit
    // range; silence when no voice plays. A one-shot voice is released after its last frame.
    void Render(int16_t* out, int frames);
private:
    struct Voice { const PcmSound* Sound = nullptr; int64_t Pos = 0; bool Looped = false; };
    Voice Voices[kMaxVoices];
};

} // namespace platform
