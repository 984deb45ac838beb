#include "platform/Sound.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>

#include "platform/Files.h"

namespace platform {

namespace {

// Cue sounds last seconds; anything far larger is not one of ours and is not loaded into memory.
constexpr int64_t kMaxWavBytes = 64 * 1024 * 1024;

uint16_t Le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t Le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16)
           | (static_cast<uint32_t>(u[3]) << 24);
}

void PutLe16(QByteArray& b, uint16_t v)
{
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>((v >> 8) & 0xff));
}

void PutLe32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct WavLayout {
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
    qsizetype DataOffset = 0;
    qsizetype DataBytes = 0;
};

// Checks the RIFF structure ourselves, so that a truncated or corrupt file is refused before
// SDL reads a byte of it: every chunk must lie inside the buffer.
bool ReadWavLayout(const QByteArray& bytes, WavLayout& out)
{
    const qsizetype size = bytes.size();
    const char* p = bytes.constData();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    bool haveData = false;
    qsizetype pos = 12;
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const char* chunk = p + pos;
        const uint32_t chunkSize = Le32(chunk + 4);
        const qsizetype body = pos + 8;
        if (static_cast<uint64_t>(chunkSize) > static_cast<uint64_t>(size - body))
            return false;   // the chunk runs past the end of the file
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || haveFormat)
                return false;
            const char* f = p + body;
            uint16_t tag = Le16(f);
            const uint16_t channels = Le16(f + 2);
            const uint32_t rate = Le32(f + 4);
            const uint16_t align = Le16(f + 12);
            const uint16_t bits = Le16(f + 14);
            if (tag == 0xFFFE) {
                // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes hold the real tag.
                if (chunkSize < 40 || Le16(f + 16) < 22)
                    return false;
                tag = Le16(f + 24);
            }
            if (tag != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 8)
                return false;
            if (rate < 1000 || rate > 384000 || align != channels * (bits / 8))
                return false;
            out.Channels = channels;
            out.Rate = rate;
            out.Bits = bits;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (haveData)
                return false;
            out.DataOffset = body;
            out.DataBytes = static_cast<qsizetype>(chunkSize);
            haveData = true;
        }
        pos = body + static_cast<qsizetype>(chunkSize) + (chunkSize & 1u);
    }
    if (!haveFormat || !haveData)
        return false;
    const qsizetype frameBytes = static_cast<qsizetype>(out.Channels) * (out.Bits / 8);
    out.DataBytes -= out.DataBytes % frameBytes;   // a partial last frame is dropped
    return out.DataBytes > 0;
}

// A minimal, well-formed copy of the file for SDL: one fmt chunk and one data chunk.
QByteArray CanonicalWav(const QByteArray& bytes, const WavLayout& layout)
{
    const uint16_t align = static_cast<uint16_t>(layout.Channels * (layout.Bits / 8));
    QByteArray b;
    b.reserve(44 + layout.DataBytes);
    b.append("RIFF", 4);
    PutLe32(b, static_cast<uint32_t>(36 + layout.DataBytes));
    b.append("WAVEfmt ", 8);
    PutLe32(b, 16);
    PutLe16(b, 1);
    PutLe16(b, layout.Channels);
    PutLe32(b, layout.Rate);
    PutLe32(b, layout.Rate * align);
    PutLe16(b, align);
    PutLe16(b, layout.Bits);
    b.append("data", 4);
    PutLe32(b, static_cast<uint32_t>(layout.DataBytes));
    b.append(bytes.constData() + layout.DataOffset, layout.DataBytes);
    return b;
}

// Frees what SDL_LoadWAV_RW allocated.
struct SdlWavBuffer {
    Uint8* Data = nullptr;
    Uint32 Length = 0;
    ~SdlWavBuffer() { SDL_FreeWAV(Data); }
};

struct SdlBuffer {
    Uint8* Data = nullptr;
    ~SdlBuffer() { SDL_free(Data); }
};

// The SDL audio device and the sounds loaded for it.
class SdlSoundBackend : public SoundBackend {
public:
    // The audio thread must not outlive the sounds it reads.
    ~SdlSoundBackend() override { ShutDown(); }

    bool Init() override
    {
        if (m_device != 0)
            return true;
        // Otherwise SDL takes over SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlSoundBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to the device's own format behind the callback.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // Opened paused: our mixer is called only while a cue plays (see Play); SDL's own thread
        // runs either way.
        m_paused = true;
        return true;
    }

    void ShutDown() override
    {
        if (m_device == 0)
            return;
        m_idleCheck.reset();
        SDL_CloseAudioDevice(m_device);   // the callback has ended when this returns
        m_device = 0;
        m_paused = false;
        m_mixer = Mixer();
        m_sounds.clear();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    SoundHandle Load(const QString& path) override
    {
        if (m_device == 0)
            return 0;
        auto sound = std::make_unique<PcmSound>();
        if (!DecodeWavFile(path, *sound))
            return 0;
        const SoundHandle handle = ++m_lastHandle;
        m_sounds[handle] = std::move(sound);
        return handle;
    }

    void Play(SoundHandle sound, bool looped) override
    {
        const PcmSound* pcm = Find(sound);
        if (pcm == nullptr)
            return;
        SDL_LockAudioDevice(m_device);
        m_mixer.Play(pcm, looped);
        SDL_UnlockAudioDevice(m_device);
        // The device resumes with the cue: its first frames go into the very next buffer, as they
        // would on a device left running.
        if (m_paused) {
            SDL_PauseAudioDevice(m_device, 0);
            m_paused = false;
        }
        WatchForSilence();
    }

    void Stop(SoundHandle sound) override
    {
        const PcmSound* pcm = Find(sound);
        if (pcm == nullptr)
            return;
        SDL_LockAudioDevice(m_device);
        m_mixer.Stop(pcm);
        SDL_UnlockAudioDevice(m_device);
    }

    void Free(SoundHandle sound) override
    {
        const auto it = m_sounds.find(sound);
        if (it == m_sounds.end())
            return;
        // A playing sound is stopped first: the audio thread must not read freed samples.
        SDL_LockAudioDevice(m_device);
        m_mixer.Stop(it->second.get());
        SDL_UnlockAudioDevice(m_device);
        m_sounds.erase(it);
    }

private:
    // While the device runs, it is looked at twice a second; once no voice is left (the last
    // frames of a cue already handed to the device play out), it is paused. SDL's audio thread
    // keeps running while the device is paused (it hands the device silence of its own); the
    // pause only spares our mixer's callback, called for every buffer otherwise.
    void WatchForSilence()
    {
        if (QCoreApplication::instance() == nullptr)
            return;   // without an event loop to look again, the device is simply left running
        if (!m_idleCheck) {
            m_idleCheck = std::make_unique<QTimer>();
            m_idleCheck->setInterval(500);
            QObject::connect(m_idleCheck.get(), &QTimer::timeout, [this] { PauseWhenSilent(); });
        }
        if (!m_idleCheck->isActive())
            m_idleCheck->start();
    }

    void PauseWhenSilent()
    {
        if (m_device == 0 || m_paused) {
            if (m_idleCheck)
                m_idleCheck->stop();
            return;
        }
        SDL_LockAudioDevice(m_device);
        const bool silent = m_mixer.ActiveVoices() == 0;
        SDL_UnlockAudioDevice(m_device);
        if (!silent)
            return;
        SDL_PauseAudioDevice(m_device, 1);
        m_paused = true;
        m_idleCheck->stop();
    }

    static void SDLCALL Callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlSoundBackend*>(userdata);
        self->m_mixer.Render(reinterpret_cast<int16_t*>(stream), len / 4);
    }

    const PcmSound* Find(SoundHandle sound) const
    {
        if (m_device == 0)
            return nullptr;
        const auto it = m_sounds.find(sound);
        return it == m_sounds.end() ? nullptr : it->second.get();
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_paused = false;
    std::unique_ptr<QTimer> m_idleCheck;
    Mixer m_mixer;
    SoundHandle m_lastHandle = 0;
    std::map<SoundHandle, std::unique_ptr<PcmSound>> m_sounds;
};

// Globals of the sound module.
SdlSoundBackend g_sdlBackend;
SoundBackend* g_backend = nullptr;   // nullptr: SDL
bool g_outputAvailable = false;      // the last InitSoundFacility found a sound output

SoundBackend& Backend() { return g_backend != nullptr ? *g_backend : g_sdlBackend; }

} // namespace

bool DecodeWavBytes(const QByteArray& bytes, PcmSound& out)
{
    out.Samples.clear();
    WavLayout layout;
    if (bytes.size() > kMaxWavBytes || !ReadWavLayout(bytes, layout))
        return false;
    const QByteArray canonical = CanonicalWav(bytes, layout);

    SDL_AudioSpec spec{};
    SdlWavBuffer wav;
    SDL_RWops* rw = SDL_RWFromConstMem(canonical.constData(), static_cast<int>(canonical.size()));
    if (rw == nullptr)
        return false;
    if (SDL_LoadWAV_RW(rw, 1, &spec, &wav.Data, &wav.Length) == nullptr || wav.Length == 0)
        return false;

    SDL_AudioCVT cvt{};
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, kMixRate);
    if (built < 0)
        return false;
    if (built == 0) {
        out.Samples.resize(wav.Length / sizeof(int16_t));
        std::memcpy(out.Samples.data(), wav.Data, out.Samples.size() * sizeof(int16_t));
    } else {
        const int64_t room = static_cast<int64_t>(wav.Length) * cvt.len_mult;
        if (cvt.len_mult <= 0 || room > INT32_MAX)
            return false;
        SdlBuffer buffer;
        buffer.Data = static_cast<Uint8*>(SDL_calloc(static_cast<size_t>(room), 1));
        if (buffer.Data == nullptr)
            return false;
        std::memcpy(buffer.Data, wav.Data, wav.Length);
        cvt.buf = buffer.Data;
        cvt.len = static_cast<int>(wav.Length);
        if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0 || cvt.len_cvt > room)
            return false;
        out.Samples.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
        std::memcpy(out.Samples.data(), buffer.Data, out.Samples.size() * sizeof(int16_t));
    }
    if (out.Samples.size() % 2 != 0)
        out.Samples.pop_back();
    return !out.Samples.empty();
}

bool DecodeWavFile(const QString& path, PcmSound& out)
{
    out.Samples.clear();
    const int64_t size = FileSizeBytes(path);
    if (size <= 0 || size > kMaxWavBytes)
        return false;
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    return DecodeWavBytes(bytes, out);
}

bool Mixer::Play(const PcmSound* sound, bool looped)
{
    if (sound == nullptr || sound->Frames() <= 0)
        return false;
    for (Voice& v : Voices) {
        if (v.Sound == nullptr) {
            v.Sound = sound;
            v.Pos = 0;
            v.Looped = looped;
            return true;
        }
    }
    return false;
}

void Mixer::Stop(const PcmSound* sound)
{
    for (Voice& v : Voices) {
        if (v.Sound == sound)
            v = Voice();
    }
}

int Mixer::ActiveVoices() const
{
    return static_cast<int>(std::count_if(std::begin(Voices), std::end(Voices),
                                          [](const Voice& v) { return v.Sound != nullptr; }));
}

void Mixer::Render(int16_t* out, int frames)
{
    if (out == nullptr || frames <= 0)
        return;
    constexpr int kChunk = 512;
    int32_t sum[kChunk * 2];
    for (int start = 0; start < frames; start += kChunk) {
        const int n = std::min(kChunk, frames - start);
        std::fill(sum, sum + n * 2, 0);
        for (Voice& v : Voices) {
            if (v.Sound == nullptr)
                continue;
            const int16_t* samples = v.Sound->Samples.data();
            const int64_t total = v.Sound->Frames();
            int i = 0;
            while (i < n) {
                if (v.Pos >= total) {
                    if (!v.Looped) {
                        v = Voice();
                        break;
                    }
                    v.Pos = 0;   // the loop continues on the very next frame: no gap
                }
                const int64_t run = std::min<int64_t>(n - i, total - v.Pos);
                const int16_t* src = samples + v.Pos * 2;
                int32_t* dst = sum + i * 2;
                for (int64_t k = 0; k < run * 2; ++k)
                    dst[k] += src[k];
                i += static_cast<int>(run);
                v.Pos += run;
            }
            if (v.Sound != nullptr && !v.Looped && v.Pos >= total)
                v = Voice();
        }
        int16_t* dst = out + static_cast<ptrdiff_t>(start) * 2;
        for (int k = 0; k < n * 2; ++k)
            dst[k] = static_cast<int16_t>(std::clamp<int32_t>(sum[k], INT16_MIN, INT16_MAX));
    }
}

void SetSoundBackend(SoundBackend* backend)
{
    g_backend = backend;
    g_outputAvailable = false;
}

bool InitSoundFacility()
{
    g_outputAvailable = Backend().Init();
    return g_outputAvailable;
}

void ShutDownSoundFacility()
{
    Backend().ShutDown();
    g_outputAvailable = false;
}

bool SoundOutputAvailable() { return g_outputAvailable; }

SoundHandle LoadSound(const QString& path) { return Backend().Load(path); }

void PlaySound(SoundHandle sound, bool looped)
{
    if (sound != 0)
        Backend().Play(sound, looped);
}

void StopSound(SoundHandle sound)
{
    if (sound != 0)
        Backend().Stop(sound);
}

void FreeSound(SoundHandle sound)
{
    if (sound != 0)
        Backend().Free(sound);
}

} // namespace platform
