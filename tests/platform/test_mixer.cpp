/*
 * Tests for the Mixer, which adds the frames of up to kMaxVoices playing PcmSound voices into
 * interleaved 16-bit stereo blocks. Each test builds sounds whose frames can be recognised by
 * their values and starts voices with Play, one-shot or looped. It then pulls output through
 * Render in chosen block sizes, one block after another, and checks every frame, the count of
 * active voices, saturation and the voice limit. Each test keeps its sounds alive for as long as
 * the mixer that plays them.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/Sound.h"

using namespace platform;

namespace {

// A stereo sound whose frame i holds (base + i, -(base + i)), so every frame is recognisable.
PcmSound Ramp(int frames, int base)
{
    PcmSound s;
    // Samples are interleaved left, right: for frames 3 and base 1 the vector is 1, -1, 2, -2, 3,
    // -3.
    for (int i = 0; i < frames; ++i) {
        s.Samples.push_back(static_cast<int16_t>(base + i));
        s.Samples.push_back(static_cast<int16_t>(-(base + i)));
    }
    return s;
}

// Every frame holds the same pair, for tests where only the sum of the voices matters.
PcmSound Constant(int frames, int16_t left, int16_t right)
{
    PcmSound s;
    for (int i = 0; i < frames; ++i) {
        s.Samples.push_back(left);
        s.Samples.push_back(right);
    }
    return s;
}

// Renders in the given block sizes, one after another, as the audio thread would ask.
std::vector<int16_t> RenderBlocks(Mixer& mixer, const std::vector<int>& blocks)
{
    // The blocks are joined in order, so the result is one continuous stream that can be checked
    // frame by frame.
    std::vector<int16_t> out;
    for (int n : blocks) {
        // The value 12345 never appears in any expected output here, so a sample that Render
        // leaves unwritten shows up as a mismatch. This includes the silence after the voices end.
        std::vector<int16_t> block(static_cast<size_t>(n) * 2, 12345);   // stale data in the buffer
        mixer.Render(block.data(), n);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST(MixerTest, OneShotVoicePlaysEachFrameOnceThenEnds)
{
    const PcmSound sound = Ramp(100, 1);
    Mixer mixer;
    // The second argument false makes the voice one-shot; true means Play found a free slot.
    ASSERT_TRUE(mixer.Play(&sound, false));
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    // 30 + 256 = 286 frames. The first block stops inside the sound at frame 29, and the second
    // holds frames 30..99 followed by 186 frames of silence.
    const std::vector<int16_t> out = RenderBlocks(mixer, {30, 256});
    for (int i = 0; i < 286; ++i) {
        // Frame i of Ramp(100, 1) holds 1 + i, so frame 99 is 100 and frame 100 onward must be 0.
        const int expected = i < 100 ? 1 + i : 0;
        ASSERT_EQ(out[i * 2], expected) << "frame " << i;
        ASSERT_EQ(out[i * 2 + 1], -expected) << "frame " << i;
    }
    EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(MixerTest, VoiceEndingExactlyAtTheBlockEndIsReleased)
{
    const PcmSound sound = Ramp(64, 1);
    Mixer mixer;
    mixer.Play(&sound, false);
    // The sound's 64 frames exactly fill this block, so the voice has to be released here, not
    // left for a later Render to find empty.
    RenderBlocks(mixer, {64});
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    const std::vector<int16_t> after = RenderBlocks(mixer, {16});
    // 16 frames times 2 channels gives 32 zero samples.
    EXPECT_EQ(after, std::vector<int16_t>(32, 0));
}

TEST(MixerTest, LoopedVoiceWrapsWithoutGapOrRepeat)
{
    // Block sizes smaller, equal to and many times larger than the sound.
    const std::vector<std::vector<int>> schedules = {{37, 1, 256, 99, 1000}, {100, 100, 100}, {7, 450, 3}};
    // Each schedule gets a new sound and a new mixer, so the wrap always starts at frame 0.
    for (const auto& blocks : schedules) {
        const PcmSound sound = Ramp(100, 1);
        Mixer mixer;
        mixer.Play(&sound, true);
        const std::vector<int16_t> out = RenderBlocks(mixer, blocks);
        for (size_t i = 0; i < out.size() / 2; ++i) {
            // Output frame i must be sound frame i % 100. For example, output frame 137 holds 1 +
            // 37 = 38.
            const int expected = 1 + static_cast<int>(i % 100);
            ASSERT_EQ(out[i * 2], expected) << "frame " << i;
            ASSERT_EQ(out[i * 2 + 1], -expected) << "frame " << i;
        }
        // A looped voice never ends by itself.
        EXPECT_EQ(mixer.ActiveVoices(), 1);
    }
    // A one-frame loop is a constant.
    const PcmSound one = Constant(1, 5, -5);
    Mixer mixer;
    mixer.Play(&one, true);
    // That is 703 frames of a one-frame sound, so the voice wraps on every frame.
    const std::vector<int16_t> out = RenderBlocks(mixer, {3, 700});
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 5);
        ASSERT_EQ(out[i + 1], -5);
    }
}

TEST(MixerTest, StopSilencesAtOnceAndOnlyThatSound)
{
    const PcmSound melody = Constant(1000, 100, 100);
    const PcmSound bell = Constant(1000, 7, 7);
    Mixer mixer;
    mixer.Play(&melody, true);
    mixer.Play(&melody, false);
    mixer.Play(&bell, false);
    std::vector<int16_t> out = RenderBlocks(mixer, {10});
    // Two melody voices and the bell add up: 100 + 100 + 7 = 207.
    EXPECT_EQ(out[0], 207);
    // Stop removes every voice of that sound, the looped one and the one-shot alike, leaving only
    // the bell.
    mixer.Stop(&melody);
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    out = RenderBlocks(mixer, {10});
    for (int16_t s : out)
        ASSERT_EQ(s, 7);
    mixer.Stop(&bell);
    // Stopping a sound a second time, or stopping nullptr, must change nothing.
    mixer.Stop(&bell);
    mixer.Stop(nullptr);
    out = RenderBlocks(mixer, {10});
    EXPECT_EQ(out, std::vector<int16_t>(20, 0));
    EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(MixerTest, VoicesAddAndSaturateAtTheSixteenBitRange)
{
    struct Case { int16_t A; int16_t B; int16_t Expected; };
    const Case cases[] = {
        {100, 200, 300},
        {20000, 20000, 32767},
        {-20000, -20000, -32768},
        {32767, 1, 32767},
        {-32768, -1, -32768},
        {32767, -32768, -1},
    };
    for (const Case& c : cases) {
        // b swaps a's channels, so both the left and the right sum are A + B.
        const PcmSound a = Constant(8, c.A, c.B);
        const PcmSound b = Constant(8, c.B, c.A);
        Mixer mixer;
        mixer.Play(&a, false);
        mixer.Play(&b, false);
        const std::vector<int16_t> out = RenderBlocks(mixer, {8});
        for (int16_t s : out)
            ASSERT_EQ(s, c.Expected) << c.A << " + " << c.B;
    }
    // Many loud voices at once still saturate instead of wrapping around.
    const PcmSound loud = Constant(4, 30000, -30000);
    // 32 voices of 30000 (kMaxVoices, as the next test expects) sum to ±960000, which must clamp
    // to the int16 limits.
    Mixer mixer;
    for (int i = 0; i < kMaxVoices; ++i)
        mixer.Play(&loud, false);
    const std::vector<int16_t> out = RenderBlocks(mixer, {4});
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST(MixerTest, AtMostThirtyTwoVoices)
{
    const PcmSound shortOne = Constant(10, 1, 1);
    const PcmSound longOne = Constant(100000, 1, 1);
    Mixer mixer;
    ASSERT_TRUE(mixer.Play(&shortOne, false));
    // The count starts at 1 because the short voice already holds one slot.
    for (int i = 1; i < kMaxVoices; ++i)
        ASSERT_TRUE(mixer.Play(&longOne, true)) << "voice " << i + 1;
    EXPECT_EQ(mixer.ActiveVoices(), 32);
    // A 33rd voice is refused, and the voices already playing are left as they were.
    EXPECT_FALSE(mixer.Play(&longOne, false));
    EXPECT_EQ(mixer.ActiveVoices(), 32);
    const std::vector<int16_t> out = RenderBlocks(mixer, {20});
    // Each of the 32 voices adds 1, so frame 0 is 32.
    EXPECT_EQ(out[0], 32);
    // Sample 38 is the left channel of frame 19. The 10-frame short voice ended after frame 9, so
    // 31 voices remain.
    EXPECT_EQ(out[38], 31);   // the short voice ended and freed its place
    EXPECT_TRUE(mixer.Play(&longOne, false));
    EXPECT_EQ(mixer.ActiveVoices(), 32);

    const PcmSound empty;
    Mixer idle;
    // An empty sound and a null pointer both give no voice.
    EXPECT_FALSE(idle.Play(&empty, true));
    EXPECT_FALSE(idle.Play(nullptr, false));
    EXPECT_EQ(idle.ActiveVoices(), 0);
}

} // namespace
