#pragma once
// The program's clocks, injectable so that countdown tests take no real time.
#include <cstdint>
#include <QString>

namespace platform {

// What the clocks read underneath. The system source is used unless a test sets another.
struct ClockSource {
    virtual ~ClockSource() = default;
    // Monotonic milliseconds that stand still while the computer sleeps (any origin).
    virtual int64_t MonotonicMs() = 0;
    // Seconds that keep counting during sleep but ignore wall-clock changes (any origin).
    virtual int64_t SleepCountingSeconds() = 0;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t UtcSeconds() = 0;
};

// Test clock: every reading is whatever the test set.
struct FakeClock : ClockSource {
    int64_t Ms = 1000;
    int64_t Boot = 1000;
    int64_t Utc = 1'700'000'000;
    int64_t MonotonicMs() override { return Ms; }
    int64_t SleepCountingSeconds() override { return Boot; }
    int64_t UtcSeconds() override { return Utc; }
    // Time passing while awake: all three clocks move.
    void AdvanceMs(int64_t ms);
    // The computer sleeps: the millisecond clock stands still, the others move.
    void SleepSeconds(int64_t s) { Boot += s; Utc += s; }
};

// nullptr restores the system clocks. The millisecond clock origin is reset.
void SetClockSource(ClockSource* source);

// Milliseconds since the first reading in the process (or since the last SetClockSource).
// A source set by a test is read unchanged, so a FakeClock's Ms is what the program sees.
int64_t MillisecondClock();
int64_t SleepCountingSeconds();
int64_t UtcSeconds();
// UTC seconds + the time zone's offset from UTC, read once at the first call.
int64_t LocalEpochSeconds();
int64_t LocalUtcOffsetSeconds();
// Tests may pin the offset; the system one is read again after ResetLocalUtcOffset().
void SetLocalUtcOffsetSeconds(int64_t offset);
void ResetLocalUtcOffset();

// True when the local-epoch value is a moment of the calendar the program shows: from
// 0001-01-01 00:00:00 to 9999-12-31 23:59:59 (a four-digit year).
bool IsCalendarEpoch(int64_t localEpoch);

// Formats a local-epoch value with a mask such as "%yyyy%mm%dd_%hh%ii%ss"
// (%yyyy year, %mm month, %dd day, %hh hour, %ii minute, %ss second, zero-padded;
// any other character is copied). The value is shown as UTC so the offset is not applied twice.
// A value outside the calendar (IsCalendarEpoch) is no date: the result is empty, and the
// caller shows what it shows when there is no date.
QString FormatLocalEpoch(int64_t localEpoch, const QString& mask);

} // namespace platform
