/*
 * Holds the program's clocks behind a ClockSource that can be swapped: each free function reads
 * the test source when one is set, else the system clocks. MillisecondClock subtracts an origin
 * taken at its first system reading, and SetClockSource clears that origin so the next reading
 * restarts at zero. The local UTC offset is read from the system once and cached until a test pins
 * it or ResetLocalUtcOffset clears it. FormatLocalEpoch checks the value against the calendar
 * range, then expands the mask's codes from the UTC date and time.
 */
#include "platform/Clock.h"

#include <ctime>
#include <QDateTime>
#include <QTimeZone>

#if defined(__APPLE__)
#include <mach/mach_time.h>
#endif

// Every edition counts seconds in 64 bits, so dates after January 2038 work (the 32-bit x86
// edition is built with _TIME_BITS=64).
static_assert(sizeof(time_t) >= 8, "time_t must hold dates after 2038");

namespace platform {

namespace {

// The clocks of the running computer.
struct SystemClock : ClockSource {
    int64_t MonotonicMs() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Whole milliseconds from seconds and nanoseconds, truncated: 5 s and 999,999,999 ns give
        // 5999.
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    }
    int64_t SleepCountingSeconds() override
    {
#if defined(__APPLE__)
        // The timebase is fetched once, at the first call; the 128-bit product keeps ticks times
        // numer from overflowing 64 bits before the division.
        static mach_timebase_info_data_t base = [] {
            mach_timebase_info_data_t b{};
            mach_timebase_info(&b);
            return b;
        }();
        const unsigned __int128 ns =
            static_cast<unsigned __int128>(mach_continuous_time()) * base.numer / base.denom;
        return static_cast<int64_t>(ns / 1'000'000'000u);
#else
        timespec ts{};
        // CLOCK_BOOTTIME, unlike CLOCK_MONOTONIC, keeps counting while the computer sleeps.
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return static_cast<int64_t>(ts.tv_sec);
#endif
    }
    int64_t UtcSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
};

// Globals of the clock module.
SystemClock g_systemClock;
ClockSource* g_source = nullptr;          // nullptr: the system clocks
bool g_originTaken = false;
int64_t g_originMs = 0;
bool g_offsetKnown = false;
int64_t g_utcOffset = 0;

ClockSource& Source() { return g_source != nullptr ? *g_source : g_systemClock; }

int64_t SystemLocalOffset()
{
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<int64_t>(now.offsetFromUtc());
}

QString Padded(int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

void FakeClock::AdvanceMs(int64_t ms)
{
    Ms += ms;
    // The second clocks follow the whole seconds that passed on the millisecond clock.
    const int64_t before = (Ms - ms) / 1000;
    const int64_t after = Ms / 1000;
    // Only whole-second boundaries crossed count: Ms 1900 advanced by 200 gives before 1, after 2,
    // so Boot and Utc gain 1, while 1000 advanced by 500 adds nothing.
    Boot += after - before;
    Utc += after - before;
}

void SetClockSource(ClockSource* source)
{
    g_source = source;
    g_originTaken = false;
    g_originMs = 0;
}

int64_t MillisecondClock()
{
    // A test clock is read as it is: its readings are whatever the test set.
    if (g_source != nullptr)
        return g_source->MonotonicMs();
    const int64_t now = g_systemClock.MonotonicMs();
    // The first system reading becomes the origin, so it returns 0 and later readings count from
    // it.
    if (!g_originTaken) {
        g_originTaken = true;
        g_originMs = now;
    }
    return now - g_originMs;
}

int64_t SleepCountingSeconds() { return Source().SleepCountingSeconds(); }

int64_t UtcSeconds() { return Source().UtcSeconds(); }

int64_t LocalUtcOffsetSeconds()
{
    // Cached at the first call: a zone change afterwards is not seen until ResetLocalUtcOffset.
    if (!g_offsetKnown) {
        g_utcOffset = SystemLocalOffset();
        g_offsetKnown = true;
    }
    return g_utcOffset;
}

void SetLocalUtcOffsetSeconds(int64_t offset)
{
    g_utcOffset = offset;
    g_offsetKnown = true;
}

void ResetLocalUtcOffset() { g_offsetKnown = false; }

int64_t LocalEpochSeconds() { return UtcSeconds() + LocalUtcOffsetSeconds(); }

bool IsCalendarEpoch(int64_t localEpoch)
{
    constexpr int64_t kFirst = -62135596800;   // 0001-01-01 00:00:00
    constexpr int64_t kLast = 253402300799;    // 9999-12-31 23:59:59
    return localEpoch >= kFirst && localEpoch <= kLast;
}

QString FormatLocalEpoch(int64_t localEpoch, const QString& mask)
{
    // Outside years 1 to 9999 the result is empty instead of a date that would not fit four
    // digits.
    if (!IsCalendarEpoch(localEpoch))
        return QString();
    // The value already holds the zone's offset: shown as UTC so it is not applied twice.
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(localEpoch, QTimeZone::utc());
    const QDate d = dt.date();
    const QTime t = dt.time();
    struct Field { const char* Code; int64_t Value; int Width; };
    const Field fields[] = {
        {"%yyyy", d.year(), 4}, {"%mm", d.month(), 2}, {"%dd", d.day(), 2},
        {"%hh", t.hour(), 2},   {"%ii", t.minute(), 2}, {"%ss", t.second(), 2},
    };
    QString out;
    out.reserve(mask.size() + 8);
    qsizetype i = 0;
    while (i < mask.size()) {
        bool matched = false;
        if (mask.at(i) == QLatin1Char('%')) {
            for (const Field& f : fields) {
                const QLatin1String code(f.Code);
                // Codes are tried in the table's order at each '%'; an unknown code such as "%x"
                // falls through and its characters are copied one by one. With 2024-03-05,
                // "%yyyy-%mm" gives "2024-03".
                if (QStringView(mask).mid(i).startsWith(code)) {
                    // rightJustified pads but never cuts, so year 987 shows as "0987".
                    out += Padded(f.Value, f.Width);
                    i += code.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            out += mask.at(i);
            ++i;
        }
    }
    return out;
}

} // namespace platform
