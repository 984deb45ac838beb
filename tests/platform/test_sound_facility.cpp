/*
 * Tests for the sound facility functions, which pass their work to a SoundBackend: by default one
 * built on SDL's audio, or a substitute set with SetSoundBackend. SDL_AUDIODRIVER picks SDL's
 * driver. An unknown name makes InitSoundFacility fail, while "dummy" gives a device that lets
 * loading, playing and freeing run with no sound hardware. Handle 0 stands for no sound. Every
 * call has to accept 0, unknown handles and repeated stops or frees without crashing, and here
 * without printing anything. The cue sounds are read from the resources folder next to the
 * program.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "platform/Environment.h"
#include "platform/Sound.h"
#include "tests/platform/TestSupport.h"
#include "tests/support/TestFiles.h"

using namespace platform;
using testsupport::ScopedEnv;

namespace {

QString Cue(const char* name) { return ProgramFolderPath() + QStringLiteral("resources/") + QLatin1String(name); }

TEST(SoundFacilityTest, NoDeviceIsSilentAndLoadsNothing)
{
    QTemporaryDir dir;
    testsupport::CaptureFd err(2, dir.path() + QStringLiteral("/stderr"));
    testsupport::CaptureFd out(1, dir.path() + QStringLiteral("/stdout"));
    {
        // ScopedEnv sets the variable only for this block, and the facility is shut down inside
        // the block.
        ScopedEnv driver("SDL_AUDIODRIVER", "velorane_no_such_driver");
        EXPECT_FALSE(InitSoundFacility());
        // Without a device even a valid file loads to 0.
        const SoundHandle h = LoadSound(Cue("short.wav"));
        EXPECT_EQ(h, 0);
        PlaySound(h, false);
        // 42 was never handed out, so playing, stopping and freeing it must do nothing.
        PlaySound(42, true);
        StopSound(42);
        FreeSound(42);
        ShutDownSoundFacility();
    }
    EXPECT_TRUE(out.Finish().isEmpty());
    EXPECT_TRUE(err.Finish().isEmpty());
}

TEST(SoundFacilityTest, DummyDeviceLoadsPlaysStopsAndFrees)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(InitSoundFacility());
    EXPECT_TRUE(InitSoundFacility());   // a second start keeps the device
    QTemporaryDir dir;
    const QString corrupt = dir.path() + QStringLiteral("/short.wav");
    // These are only the first 16 bytes of a header, so the file cannot decode.
    ASSERT_TRUE(testsupport::WriteFileBytes(corrupt, QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16)));

    const SoundHandle beep = LoadSound(Cue("short.wav"));
    const SoundHandle melody = LoadSound(Cue("melody.wav"));
    EXPECT_NE(beep, 0);
    EXPECT_NE(melody, 0);
    EXPECT_NE(beep, melody);
    // A missing file, a cut-off header and a folder all give 0.
    EXPECT_EQ(LoadSound(dir.path() + QStringLiteral("/missing.wav")), 0);
    EXPECT_EQ(LoadSound(corrupt), 0);
    EXPECT_EQ(LoadSound(dir.path()), 0);

    PlaySound(melody, true);
    for (int i = 0; i < 40; ++i)
        PlaySound(beep, false);   // more than the voices: the extra ones are dropped
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    StopSound(beep);
    // Freeing a sound that is still playing must stop it before its samples are released.
    FreeSound(melody);   // still playing: stopped before its samples go
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    FreeSound(melody);   // already freed
    // Playing a freed handle must be ignored.
    PlaySound(melody, true);
    FreeSound(beep);
    ShutDownSoundFacility();
    ShutDownSoundFacility();
    // After shutdown even a valid cue gives 0.
    EXPECT_EQ(LoadSound(Cue("short.wav")), 0);   // closed: nothing loads
}

// Stands in for SDL in other modules' tests.
struct RecordingBackend : SoundBackend {
    std::vector<QString> Calls;
    bool Init() override
    {
        Calls.push_back(QStringLiteral("init"));
        return true;
    }
    void ShutDown() override { Calls.push_back(QStringLiteral("shutdown")); }
    SoundHandle Load(const QString& path) override
    {
        Calls.push_back(QStringLiteral("load ") + path);
        // 5 is the handle that the facility must pass back to the backend in the later calls.
        return 5;
    }
    void Play(SoundHandle s, bool looped) override
    {
        // Every call is recorded as text, so the whole sequence can be compared at once.
        Calls.push_back(QStringLiteral("play ") + QString::number(s) + (looped ? QStringLiteral(" looped") : QString()));
    }
    void Stop(SoundHandle s) override { Calls.push_back(QStringLiteral("stop ") + QString::number(s)); }
    void Free(SoundHandle s) override { Calls.push_back(QStringLiteral("free ") + QString::number(s)); }
};

TEST(SoundFacilityTest, SubstitutedBackendReceivesTheCalls)
{
    RecordingBackend rec;
    SetSoundBackend(&rec);
    EXPECT_TRUE(InitSoundFacility());
    const SoundHandle h = LoadSound(QStringLiteral("x.wav"));
    PlaySound(h, true);
    PlaySound(0, false);   // no sound: nothing reaches the backend
    StopSound(h);
    StopSound(0);
    FreeSound(h);
    FreeSound(0);
    ShutDownSoundFacility();
    SetSoundBackend(nullptr);
    // The list has no entries for the calls with handle 0, so the facility filters those out
    // before they reach the backend.
    const std::vector<QString> expected = {QStringLiteral("init"), QStringLiteral("load x.wav"),
                                           QStringLiteral("play 5 looped"), QStringLiteral("stop 5"),
                                           QStringLiteral("free 5"), QStringLiteral("shutdown")};
    EXPECT_EQ(rec.Calls, expected);
}

} // namespace
