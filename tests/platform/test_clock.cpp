#include <cstdlib>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "tests/support/TestFiles.h"

using namespace platform;

namespace {

// Puts the process in a time zone far from UTC, so a formatter that applies the local zone shows it.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tz.emplace("TZ", "JST-9");
        tzset();
        ResetLocalUtcOffset();
    }
    void TearDown() override
    {
        SetClockSource(nullptr);
        m_tz.reset();
        tzset();
        ResetLocalUtcOffset();
    }
    std::optional<testsupport::ScopedEnv> m_tz;
};

TEST_F(ClockTest, FormatsMasksAsUtcWithZeroPadding)
{
    struct Case { int64_t Value; const char* Mask; const char* Expected; };
    const Case cases[] = {
        {1709622489, "%yyyy%mm%dd_%hh%ii%ss", "20240305_070809"},
        {0, "%yyyy%mm%dd_%hh%ii%ss", "19700101_000000"},
        {946684799, "%dd/%mm/%yyyy %hh:%ii", "31/12/1999 23:59"},
        // Unknown codes and a lone "%" are copied as they are.
        {946684799, "100% %x %y%yyyy%", "100% %x %y1999%"},
        {946684799, "", ""},
        {4102444800, "%yyyy-%mm-%dd", "2100-01-01"},   // beyond 2038
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLocalEpoch(c.Value, QString::fromLatin1(c.Mask)), QString::fromLatin1(c.Expected))
            << c.Mask << " of " << c.Value;
}

// A value the calendar cannot show (beyond year 9999, before year 1, a damaged row's extremes)
// is no date: an empty text, never "00/00/0000 à -1:-1".
TEST_F(ClockTest, ValuesOutsideTheCalendarAreNoDate)
{
    struct Case { int64_t Value; bool Calendar; const char* Expected; };
    const Case cases[] = {
        {253402300799, true, "31/12/9999 à 23:59"},
        {253402300800, false, ""},
        {-62135596800, true, "01/01/0001 à 00:00"},
        {-62135596801, false, ""},
        {-86400, true, "31/12/1969 à 00:00"},
        {std::numeric_limits<int64_t>::max(), false, ""},
        {std::numeric_limits<int64_t>::min(), false, ""},
        {9000000000000000000, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCalendarEpoch(c.Value), c.Calendar) << c.Value;
        EXPECT_EQ(FormatLocalEpoch(c.Value, QStringLiteral("%dd/%mm/%yyyy à %hh:%ii")), QString::fromUtf8(c.Expected))
            << c.Value;
    }
}

// Both editions: a date after January 2038 is formatted, read back and stored as a file date.
TEST_F(ClockTest, DatesAfter2038RoundTrip)
{
    const int64_t newYear2040 = 2208988800;   // 2040-01-01 00:00:00
    SetLocalUtcOffsetSeconds(3600);
    const QString stamp = FormatLocalEpoch(newYear2040 + LocalUtcOffsetSeconds(), QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"));
    EXPECT_EQ(stamp, QStringLiteral("20400101_010000"));
    QDateTime back = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd_HHmmss"));
    back.setTimeSpec(Qt::UTC);
    EXPECT_EQ(back.toSecsSinceEpoch() - LocalUtcOffsetSeconds(), newYear2040);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x"));
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "x"));
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(newYear2040);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(FileModifiedUtc(path), newYear2040);
}

TEST_F(ClockTest, LocalEpochAddsTheZoneOffsetReadOnce)
{
    FakeClock fake;
    fake.Utc = 1709622489;
    SetClockSource(&fake);
    EXPECT_EQ(LocalUtcOffsetSeconds(), 9 * 3600);
    EXPECT_EQ(LocalEpochSeconds(), 1709622489 + 9 * 3600);
    // Shown with the mask, the local epoch gives the local wall-clock time, offset applied once.
    EXPECT_EQ(FormatLocalEpoch(LocalEpochSeconds(), QStringLiteral("%hh:%ii")), QStringLiteral("16:08"));

    // The offset of the start stays, whatever the zone does later.
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(LocalUtcOffsetSeconds(), 9 * 3600);
    ResetLocalUtcOffset();
    EXPECT_EQ(LocalUtcOffsetSeconds(), 0);

    SetLocalUtcOffsetSeconds(-5 * 3600);
    EXPECT_EQ(LocalEpochSeconds(), 1709622489 - 5 * 3600);
}

TEST_F(ClockTest, FakeClockDrivesEveryReading)
{
    FakeClock fake;
    SetClockSource(&fake);
    EXPECT_EQ(MillisecondClock(), 1000);
    EXPECT_EQ(UtcSeconds(), 1'700'000'000);
    EXPECT_EQ(SleepCountingSeconds(), 1000);

    // Awake: the second clocks follow the whole seconds the millisecond clock passes.
    fake.AdvanceMs(1500);
    EXPECT_EQ(MillisecondClock(), 2500);
    EXPECT_EQ(UtcSeconds(), 1'700'000'001);
    EXPECT_EQ(SleepCountingSeconds(), 1001);
    fake.AdvanceMs(500);
    EXPECT_EQ(UtcSeconds(), 1'700'000'002);
    int64_t ms = fake.Ms;
    for (int i = 0; i < 100; ++i)
        fake.AdvanceMs(100);   // ten seconds in tenths, as the 100 ms timer sees them
    EXPECT_EQ(MillisecondClock(), ms + 10'000);
    EXPECT_EQ(UtcSeconds(), 1'700'000'012);

    // Asleep: only the millisecond clock stands still.
    ms = MillisecondClock();
    fake.SleepSeconds(600);
    EXPECT_EQ(MillisecondClock(), ms);
    EXPECT_EQ(UtcSeconds(), 1'700'000'612);
    EXPECT_EQ(SleepCountingSeconds(), 1612);
}

TEST_F(ClockTest, SystemClocksCountFromTheFirstReading)
{
    FakeClock fake;
    fake.Ms = 50'000'000;
    SetClockSource(&fake);
    SetClockSource(nullptr);   // back to the system clocks, origin reset
    const int64_t first = MillisecondClock();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 1000);
    int64_t last = first;
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = MillisecondClock();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_LE(std::llabs(UtcSeconds() - static_cast<int64_t>(std::time(nullptr))), 2);
    const int64_t boot = SleepCountingSeconds();
    EXPECT_GT(boot, 0);
    EXPECT_GE(SleepCountingSeconds(), boot);
}

} // namespace
