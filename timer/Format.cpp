#include "timer/Format.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "storage/Parsers.h"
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

namespace {

// The finite value in fixed notation with that many decimals, "." as separator, no sign on a
// negative zero; "" when it cannot be written. std::to_chars rounds the exact binary value,
// ties to even, and never uses the locale.
QString FixedDecimals(double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (text.startsWith(QLatin1Char('-'))) {
        bool zero = true;
        for (qsizetype i = 1; i < text.size() && zero; ++i)
            zero = text[i] == QLatin1Char('0') || text[i] == QLatin1Char('.');
        if (zero)
            text.remove(0, 1);
    }
    return text;
}

// The program's own reader gives that very value back from the text.
bool ReadsBackAs(const QString& text, double value)
{
    return !text.isEmpty() && storage::ReadDecimalNumber(text) == value;
}

} // namespace

QString FormatOneDecimal(double value)
{
    // A value that is no number is shown as none, never as a temperature of 0.
    if (!std::isfinite(value))
        return QString();
    QString text = FixedDecimals(value, 1);
    if (text.isEmpty())
        return QStringLiteral("0");
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

QString FormatTemperature(double value)
{
    const QString oneDecimal = FormatOneDecimal(value);
    if (oneDecimal.isEmpty() || ReadsBackAs(oneDecimal, value))
        return oneDecimal;
    // A value set to the hundredth (a tolerance of 0.15, a bath at 20.25) is shown as it is;
    // finer ones to the nearest hundredth.
    const QString twoDecimals = FixedDecimals(value, 2);
    return twoDecimals.isEmpty() ? oneDecimal : twoDecimals;
}

QString ExactDecimalText(double value, const QString& usual)
{
    if (ReadsBackAs(usual, value))
        return usual;
    // Plain fixed notation: the importers read neither exponents nor anything but "." decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return usual;
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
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
