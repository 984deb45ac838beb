/*
 * Tests for DecodeWavBytes and DecodeWavFile, which turn RIFF WAVE data into a PcmSound of
 * interleaved 16-bit stereo at kMixRate. Small helpers write the little-endian chunks by hand, so
 * a test can set any header field. WavFormat defaults to 16-bit stereo PCM at 44100 Hz, and Wav
 * wraps one fmt chunk and one data chunk in a RIFF header. The tests check that matching input is
 * kept exactly and that mono, 8-bit and other rates are converted. They also check that extra
 * chunks are skipped and that bad, cut-off or randomly changed input is refused, leaving
 * out.Samples empty.
 */
#include <cmath>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "platform/Environment.h"
#include "platform/Sound.h"
#include "tests/support/TestFiles.h"

using namespace platform;

namespace {

void Put16(QByteArray& b, int v)
{
    // Little-endian, low byte first: 0x1234 gives 34 12. Masking keeps the two's-complement low
    // bytes of negative values, so -1 gives ff ff.
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>((v >> 8) & 0xff));
}

void Put32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct WavFormat {
    int Tag = 1;
    int Channels = 2;
    uint32_t Rate = 44100;
    int Bits = 16;
    // With -1, FormatBody computes channels * bits / 8, for example 2 * 16 / 8 = 4. Any other
    // value is written as given, to build inconsistent headers.
    int Align = -1;   // -1: consistent with the rest
};

QByteArray Chunk(const char* id, const QByteArray& body)
{
    QByteArray b(id, 4);
    // The size written excludes the pad byte.
    Put32(b, static_cast<uint32_t>(body.size()));
    b += body;
    // For example, the 7-byte LIST body takes one pad byte, 8 + 7 + 1 = 16 bytes in all.
    if (body.size() % 2 != 0)
        b.append('\0');   // RIFF pads odd chunks
    return b;
}

QByteArray FormatBody(const WavFormat& f)
{
    const int align = f.Align >= 0 ? f.Align : f.Channels * f.Bits / 8;
    QByteArray b;
    Put16(b, f.Tag);
    Put16(b, f.Channels);
    Put32(b, f.Rate);
    // The byte rate is rate * align: 44100 * 4 = 176400 by default.
    Put32(b, f.Rate * static_cast<uint32_t>(align));
    Put16(b, align);
    Put16(b, f.Bits);
    return b;
}

QByteArray Riff(const QByteArray& chunks)
{
    QByteArray b("RIFF", 4);
    // The RIFF size counts "WAVE" and the chunks, not the 8 bytes of the RIFF id and size.
    Put32(b, static_cast<uint32_t>(4 + chunks.size()));
    return b + QByteArray("WAVE", 4) + chunks;
}

QByteArray Wav(const WavFormat& f, const QByteArray& data)
{
    return Riff(Chunk("fmt ", FormatBody(f)) + Chunk("data", data));
}

QByteArray Samples16(const std::vector<int>& values)
{
    QByteArray b;
    for (int v : values)
        Put16(b, v);
    return b;
}

TEST(WavTest, SixteenBitStereoAtTheMixRateIsKeptExactly)
{
    const std::vector<int> values = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    PcmSound out;
    // {} is the default format; the 8 values are 4 stereo frames at 44100 Hz, so nothing needs
    // converting.
    ASSERT_TRUE(DecodeWavBytes(Wav({}, Samples16(values)), out));
    ASSERT_EQ(out.Samples.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(out.Samples[i], values[i]) << i;
    // Frames counts stereo pairs: 8 samples / 2 = 4.
    EXPECT_EQ(out.Frames(), 4);
}

TEST(WavTest, MonoAndEightBitBecomeSixteenBitStereo)
{
    WavFormat mono;
    mono.Channels = 1;
    PcmSound out;
    ASSERT_TRUE(DecodeWavBytes(Wav(mono, Samples16({1000, -2000, 3000})), out));
    ASSERT_EQ(out.Frames(), 3);
    // SDL's channel conversion goes through floating point: within a step or two of the source.
    EXPECT_NEAR(out.Samples[2], -2000, 2);
    EXPECT_EQ(out.Samples[3], out.Samples[2]);   // both channels carry the mono sample
    EXPECT_NEAR(out.Samples[4], 3000, 2);

    // Unsigned 8-bit: 0x80 is silence, 0x00 the most negative, 0xff nearly the most positive.
    WavFormat eight = mono;
    eight.Bits = 8;
    ASSERT_TRUE(DecodeWavBytes(Wav(eight, QByteArray("\x80\x00\xff\xc0", 4)), out));
    ASSERT_EQ(out.Frames(), 4);
    EXPECT_EQ(out.Samples[0], 0);
    EXPECT_LE(out.Samples[2], -32000);
    EXPECT_GE(out.Samples[4], 32000);
    // 0xc0 lies 64 steps above silence, and 64 scaled by 256 is 16384, which sets these bounds.
    EXPECT_GT(out.Samples[6], 15000);
    EXPECT_LT(out.Samples[6], 17000);
    EXPECT_EQ(out.Samples[6], out.Samples[7]);
}

TEST(WavTest, OtherRatesAreResampledWithoutLosingTheEnd)
{
    // A 0.15 s beep recorded at 22.05 kHz and 48 kHz must still last 0.15 s at 44.1 kHz.
    for (uint32_t rate : {22050u, 48000u, 8000u}) {
        WavFormat f;
        f.Channels = 1;
        f.Rate = rate;
        // rate * 15 / 100 frames make 0.15 s: 3307 at 22050 Hz, 7200 at 48000 Hz, 1200 at 8000 Hz.
        const int frames = static_cast<int>(rate * 15 / 100);
        std::vector<int> values;
        for (int i = 0; i < frames; ++i)
            values.push_back(static_cast<int>(10000 * std::sin(2 * M_PI * 440.0 * i / rate)));
        PcmSound out;
        ASSERT_TRUE(DecodeWavBytes(Wav(f, Samples16(values)), out)) << rate;
        // 0.15 * 44100 = 6615 frames, within 1%, about 66 frames.
        const double expected = 0.15 * kMixRate;
        EXPECT_NEAR(static_cast<double>(out.Frames()), expected, expected * 0.01) << rate;
        // The tone is still there near the end, not cut to silence.
        int peak = 0;
        // This scans the left channel from 90% to 95% of the length, where the tone of amplitude
        // 10000 must still peak above 8000.
        for (int64_t i = out.Frames() * 9 / 10; i < out.Frames() * 95 / 100; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(out.Samples[i * 2])));
        EXPECT_GT(peak, 8000) << rate;
    }
}

TEST(WavTest, OtherChunksOddSizesAndExtensibleFormatAreRead)
{
    // A LIST chunk of odd size before the data, then a trailing chunk after it.
    WavFormat f;
    const QByteArray data = Samples16({11, -11, 22, -22});
    // The 7-byte LIST body forces the reader to skip a pad byte, and the cue chunk after the data
    // must be ignored.
    const QByteArray bytes = Riff(Chunk("fmt ", FormatBody(f)) + Chunk("LIST", QByteArray("INFOabc", 7))
                                  + Chunk("data", data) + Chunk("cue ", QByteArray(12, '\0')));
    PcmSound out;
    ASSERT_TRUE(DecodeWavBytes(bytes, out));
    ASSERT_EQ(out.Frames(), 2);
    // Samples[3] is the right channel of frame 1.
    EXPECT_EQ(out.Samples[3], -22);

    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
    WavFormat ext = f;
    ext.Tag = 0xFFFE;
    QByteArray fmt = FormatBody(ext);
    // The extension follows: a size of 22, 16 valid bits, channel mask 3, then the 16-byte
    // sub-format identifier.
    Put16(fmt, 22);
    Put16(fmt, 16);
    Put32(fmt, 3);
    fmt += QByteArray("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    ASSERT_TRUE(DecodeWavBytes(Riff(Chunk("fmt ", fmt) + Chunk("data", data)), out));
    EXPECT_EQ(out.Frames(), 2);

    // A partial last frame is dropped rather than read past.
    ASSERT_TRUE(DecodeWavBytes(Wav(f, data + QByteArray("\x05\x00", 2)), out));
    EXPECT_EQ(out.Frames(), 2);
}

TEST(WavTest, CorruptHeadersAreRefused)
{
    const QByteArray data = Samples16({1, 2, 3, 4});
    // with applies one change to the default format and builds the file around it.
    auto with = [&](auto change) {
        WavFormat f;
        change(f);
        return Wav(f, data);
    };
    struct Case { const char* What; QByteArray Bytes; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", QByteArray("RIFX") + Wav({}, data).mid(4)},
        {"not WAVE", Wav({}, data).left(8) + "AVI " + Wav({}, data).mid(12)},
        {"text file", QByteArray("id;name\n1;Rodinal\n")},
        {"float samples", with([](WavFormat& f) { f.Tag = 3; })},
        {"compressed", with([](WavFormat& f) { f.Tag = 2; })},
        {"24-bit", with([](WavFormat& f) { f.Bits = 24; })},
        {"zero channels", with([](WavFormat& f) { f.Channels = 0; })},
        {"zero rate", with([](WavFormat& f) { f.Rate = 0; })},
        {"absurd rate", with([](WavFormat& f) { f.Rate = 0xffffffffu; })},
        {"wrong block align", with([](WavFormat& f) { f.Align = 1; })},
        {"no data chunk", Riff(Chunk("fmt ", FormatBody({})))},
        {"no fmt chunk", Riff(Chunk("data", data))},
        {"data before a short fmt", Riff(Chunk("data", data) + Chunk("fmt ", FormatBody({}).left(14)))},
        {"empty data", Wav({}, QByteArray())},
        {"less than one frame", Wav({}, QByteArray("\x01\x00", 2))},
    };
    for (const Case& c : cases) {
        PcmSound out;
        // The buffer is filled beforehand, so a failure that leaves old samples behind shows up.
        out.Samples = {1, 2};
        EXPECT_FALSE(DecodeWavBytes(c.Bytes, out)) << c.What;
        EXPECT_TRUE(out.Samples.empty()) << c.What;
    }
}

TEST(WavTest, EveryTruncationIsRefusedWithoutReadingPastTheEnd)
{
    std::vector<int> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(i * 100 - 10000);
    const QByteArray whole = Wav({}, Samples16(values));
    PcmSound out;
    ASSERT_TRUE(DecodeWavBytes(whole, out));
    // Every length from 0 to size - 1 must be refused, including cuts between chunks and inside a
    // frame.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        // A copy of exactly n bytes, so AddressSanitizer sees any read beyond it.
        const QByteArray cut(whole.constData(), n);
        ASSERT_FALSE(DecodeWavBytes(cut, out)) << "accepted a file cut at " << n << " bytes";
    }
    // A data chunk that claims more than the file holds.
    QByteArray lying = whole;
    // The header is 12 bytes of RIFF/WAVE, then 24 of fmt, then the data id at bytes 36..39, so
    // bytes 40 and 41 are the low half of the data size. Setting them to ff turns the 400 real
    // bytes into a claim of 65535.
    lying[40] = static_cast<char>(0xff);
    lying[41] = static_cast<char>(0xff);
    EXPECT_FALSE(DecodeWavBytes(lying, out));
}

TEST(WavTest, RandomCorruptionNeverCrashes)
{
    std::vector<int> values;
    for (int i = 0; i < 64; ++i)
        values.push_back(i * 500);
    WavFormat mono8;
    mono8.Channels = 1;
    mono8.Bits = 8;
    mono8.Rate = 11025;
    const QByteArray seeds[] = {Wav({}, Samples16(values)), Wav(mono8, QByteArray(100, '\x40'))};
    // A fixed seed gives every run the same changes, so a failure repeats.
    std::mt19937 rng(20240305);
    int accepted = 0;
    for (const QByteArray& seed : seeds) {
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = seed;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < flips; ++k)
                bytes[static_cast<qsizetype>(rng() % 44)] = static_cast<char>(rng() & 0xff);
            // About one round in four also cuts the file to a random shorter length.
            if (rng() % 4 == 0)
                bytes.truncate(static_cast<qsizetype>(rng() % bytes.size()));
            PcmSound out;
            // The copy holds exactly the used bytes, so a read past the end is caught as in the
            // truncation test.
            if (DecodeWavBytes(QByteArray(bytes.constData(), bytes.size()), out)) {
                ++accepted;
                // Output that was accepted must be non-empty and made of whole stereo frames.
                ASSERT_FALSE(out.Samples.empty());
                ASSERT_EQ(out.Samples.size() % 2, 0u);
            }
        }
    }
    EXPECT_GT(accepted, 0);   // harmless changes (rates, unused fields) still decode
}

TEST(WavTest, FilesOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/cue.wav");
    // Two samples make one stereo frame.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, Wav({}, Samples16({5, 6}))));
    PcmSound out;
    EXPECT_TRUE(DecodeWavFile(path, out));
    EXPECT_EQ(out.Frames(), 1);
    EXPECT_FALSE(DecodeWavFile(dir.path() + QStringLiteral("/missing.wav"), out));
    // A folder is refused, and so is an empty file below.
    EXPECT_FALSE(DecodeWavFile(dir.path(), out));
    ASSERT_TRUE(testsupport::WriteFileBytes(path, QByteArray()));
    EXPECT_FALSE(DecodeWavFile(path, out));
}

// The cue sounds shipped in resources/ (copied beside the test binaries by the build).
TEST(WavTest, ShippedCueSoundsHaveTheirShape)
{
    const QString folder = ProgramFolderPath() + QStringLiteral("resources/");
    struct Cue { const char* Name; double MinSec; double MaxSec; };
    const Cue cues[] = {{"short.wav", 0.1, 0.2}, {"long.wav", 1.0, 2.0}, {"melody.wav", 0.5, 4.0}};
    for (const Cue& c : cues) {
        PcmSound out;
        ASSERT_TRUE(DecodeWavFile(folder + QLatin1String(c.Name), out)) << c.Name;
        // Seconds are frames divided by kMixRate, since decoding has already converted every cue
        // to that rate.
        const double seconds = static_cast<double>(out.Frames()) / kMixRate;
        EXPECT_GE(seconds, c.MinSec) << c.Name;
        EXPECT_LE(seconds, c.MaxSec) << c.Name;
        int peak = 0;
        for (int16_t s : out.Samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000) << c.Name << " is nearly silent";
        EXPECT_LT(peak, 32767) << c.Name << " clips";
        // Starts and ends at (near) zero: no click at the start, at the end, or where a loop joins.
        for (int64_t i : {int64_t(0), out.Frames() - 1}) {
            EXPECT_LE(std::abs(static_cast<int>(out.Samples[i * 2])), 64) << c.Name << " frame " << i;
            EXPECT_LE(std::abs(static_cast<int>(out.Samples[i * 2 + 1])), 64) << c.Name << " frame " << i;
        }
    }
}

} // namespace
