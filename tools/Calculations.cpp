#include "tools/Calculations.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "storage/Parsers.h"

namespace tools {

namespace {

constexpr double kUsFluidOunceMl = 29.5735295625;
constexpr double kUkFluidOunceMl = 28.4130625;
constexpr double kLargestSeconds = 2147483647.0;   // what a 32-bit duration column holds

} // namespace

double ParseNumberField(const QString& text)
{
    return storage::ParseNumberOr(text, InvalidNumber);
}

bool IsValidNumber(double x)
{
    return x > -999999998.0;
}

QString FormatTrimmedNumber(double x, int decimals)
{
    // A value that is no number is shown as none: a field would otherwise offer "+Infinity" for
    // editing, and a result line a number that means nothing.
    if (!std::isfinite(x))
        return QString();
    decimals = std::clamp(decimals, 0, 512);

    // std::to_chars is locale-free and rounds the exact binary value, an exact tie going to
    // the even digit. 309 integer digits at most, a sign, a point and the decimals.
    char buffer[1024];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));

    // "-0.00" is shown as a plain zero: a minus sign in front of nothing reads as an error.
    if (text.startsWith(QLatin1Char('-'))) {
        bool onlyZeros = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('0') && text[i] != QLatin1Char('.')) {
                onlyZeros = false;
                break;
            }
        }
        if (onlyZeros)
            text.remove(0, 1);
    }
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

DilutionVolumes SplitDilution(int known, double volume, double ratio)
{
    DilutionVolumes d;
    switch (known) {
    case 0:
        d.Stock = volume;
        break;
    case 1:
        d.Stock = ratio > 0 ? volume / ratio : 0.0;
        break;
    case 2:
        d.Stock = volume / (1 + ratio);
        break;
    default:
        d.Stock = 0;
        break;
    }
    d.Water = d.Stock * ratio;
    d.Final = d.Stock * (1 + ratio);
    return d;
}

double MlToFlOz(double ml, int uk)
{
    return ml / (uk != 0 ? kUkFluidOunceMl : kUsFluidOunceMl);
}

double FlOzToMl(double flOz, int uk)
{
    return flOz * (uk != 0 ? kUkFluidOunceMl : kUsFluidOunceMl);
}

double CelsiusToFahrenheit(double celsius)
{
    return (9 * celsius) / 5 + 32;
}

double FahrenheitToCelsius(double fahrenheit)
{
    return ((fahrenheit - 32) * 5) / 9;
}

double FilmFormatEquivalent(int format)
{
    switch (format) {
    case 1:
        return 2.0 / 3.0;   // 135-24
    case 3:
        return 0.25;        // 4x5 in sheet
    default:
        return 1.0;         // 135-36, 120, 8x10 in sheet, anything else
    }
}

CapacityResult ComputeFixerCapacity(int format, double litres, double perLitre, double alreadyProcessed,
                                    double toDevelopNow)
{
    const double e = FilmFormatEquivalent(format);
    CapacityResult r;
    r.TotalEq = litres * perLitre;
    r.UsedEq = alreadyProcessed * e;
    r.RemainingEq = r.TotalEq - r.UsedEq;
    if (r.RemainingEq < 0)
        r.RemainingEq = 0;
    r.RemainingInFormat = r.RemainingEq / e;
    r.LitresNeeded = perLitre > 0 ? toDevelopNow * e / perLitre : 0.0;
    return r;
}

double PushPullFactor(int stops, double pushFactor, double pullFactor)
{
    // The exponent goes through double: negating the most negative int is undefined.
    if (stops > 0)
        return std::pow(pushFactor, static_cast<double>(stops));
    if (stops < 0)
        return std::pow(pullFactor, -static_cast<double>(stops));
    return 1.0;
}

double ParseSignedSeconds(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return 0.0;
    double sign = 1.0;
    if (rest.startsWith(QLatin1Char('-'))) {
        sign = -1.0;
        rest.remove(0, 1);
    } else if (rest.startsWith(QLatin1Char('+'))) {
        rest.remove(0, 1);
    }
    const int64_t seconds = storage::ParseDuration(rest, 1);
    if (seconds <= 0)
        return 0.0;
    return sign * static_cast<double>(seconds);
}

double TemperatureFactor(double referenceC, double actualC, double pctPerDegree)
{
    double base = 1 - pctPerDegree / 100;
    if (base < 0.05)
        base = 0.05;
    return std::pow(base, actualC - referenceC);
}

int64_t RoundedDurationSeconds(double x)
{
    if (std::isnan(x))
        return 0;
    if (x < 1)
        x = 1;
    const double rounded = std::floor(x + 0.5);
    // Checked while still a double: a time beyond a 32-bit duration is refused rather than
    // wrapped or converted with undefined behaviour.
    if (rounded > kLargestSeconds)
        return 0;
    return static_cast<int64_t>(rounded);
}

int64_t CorrectedSeconds(double baseSec, double factor, double adjustPct, double addedSec)
{
    if (!(factor > 0))
        factor = 1;
    return RoundedDurationSeconds(baseSec * factor * (1 + adjustPct / 100) + addedSec);
}

} // namespace tools
