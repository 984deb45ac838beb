#include "timer/Format.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "timer/State.h"

namespace timer {

QString TwoDigits(int64_t value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString FormatDuration(int64_t seconds)
{
    const int64_t s = seconds < 0 ? 0 : seconds;
    const int64_t h = s / 3600;
    const int64_t m = (s % 3600) / 60;
    const int64_t r = s % 60;
    if (h > 0)
        return TwoDigits(h) + QLatin1Char(':') + TwoDigits(m) + QLatin1Char(':') + TwoDigits(r);
    return TwoDigits(m) + QLatin1Char(':') + TwoDigits(r);
}

QString FormatOneDecimal(double value)
{
    // A value that is no number is shown as none, never as a temperature of 0.
    if (!std::isfinite(value))
        return QString();
    // std::to_chars rounds the exact binary value, ties to even, and never uses the locale.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

void ShowStatus(const QString& text)
{
    StatusText = text;
    // During the start-up the window is not drawn yet, or lies under the start-up's boxes (the
    // first-run notice, the resume question): the 3 s start when the main loop runs.
    StatusAwaitsMainLoop = StartUpInProgress;
    StatusExpiresMs = StartUpInProgress == 1 ? std::numeric_limits<int64_t>::max()
                                             : platform::MillisecondClock() + 3000;
}

void StartAwaitingStatus()
{
    if (StatusAwaitsMainLoop == 0)
        return;
    StatusAwaitsMainLoop = 0;
    StatusExpiresMs = platform::MillisecondClock() + 3000;
}

} // namespace timer
