/*
 * Unit tests for the pure calculations behind the tools' tabs: reading numbers and signed
 * durations from typed text, formatting numbers with trimmed decimals, splitting a dilution, unit
 * conversions, fixer bath capacity, push/pull and temperature factors, and the final corrected
 * development time. Most tests run a table of inputs and expected results through one function in
 * a loop. Each failure streams its input so the failing row can be found. No window or database is
 * involved; every function is called directly with plain values.
 */
#include "tools/Calculations.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <QString>

namespace {

// Infinity and NaN are fed to the functions to check how values that are not numbers are refused
// or passed through.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a run of n zero digits, used to make numbers longer than a double can hold.
QString Zeros(int n)
{
    return QString(n, QLatin1Char('0'));
}

// One row of a parsing table: the typed text and the value it must read as.
struct FieldCase {
    QString Text;
    double Expected;
};

TEST(ParseNumberField, ReadsTypedNumbers)
{
    // Blank text, a lone sign, letters, "inf" and "nan" are unreadable. Comma and dot both serve
    // as the decimal mark. Spaces, a unit and characters such as ":" or "x" between digits are
    // passed over, so "12 500 ml" reads 12500 and "6:30" reads 630. Reading ends at a second
    // decimal mark ("1.2.3" gives 1.2) and, as "5-2" shows, at a minus after digits. Text equal to
    // the invalid mark reads as invalid.
    const FieldCase cases[] = {
        {QStringLiteral(""), tools::InvalidNumber},
        {QStringLiteral("-"), tools::InvalidNumber},
        {QStringLiteral(" - "), tools::InvalidNumber},
        {QStringLiteral("abc"), tools::InvalidNumber},
        {QStringLiteral("inf"), tools::InvalidNumber},
        {QStringLiteral("nan"), tools::InvalidNumber},
        {QStringLiteral("1,5"), 1.5},
        {QStringLiteral("-2,25"), -2.25},
        {QStringLiteral("+3"), 3},
        {QStringLiteral("12 500 ml"), 12500},
        {QStringLiteral("6:30"), 630},
        {QStringLiteral("1e3"), 13},
        {QStringLiteral("0x2"), 2},
        {QStringLiteral("1.2.3"), 1.2},
        {QStringLiteral("5-2"), 5},
        {QStringLiteral("--5"), 0},
        {QStringLiteral("."), 0},
        {QStringLiteral("20 °C"), 20},
        {QStringLiteral("  0.85  "), 0.85},
        {QStringLiteral("-999999999"), tools::InvalidNumber},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tools::ParseNumberField(c.Text), c.Expected) << "text \"" << c.Text.toStdString() << "\"";
}

// A number with too many digits for a double would read as infinite: it is unreadable, as
// letters are, so that no tab ever computes with it.
TEST(ParseNumberField, NumbersTooLongForADoubleAreUnreadable)
{
    // One followed by 400 zeros overflows with or without a sign, as do 400 nines, even after
    // other digits and before a unit; 1 with 300 zeros still fits and reads 1e300. Leading zeros
    // add nothing, and digits far past a double's precision drop out, so "1,000…1" reads 1. A
    // value too small for a double reads 0 and stays valid.
    const FieldCase cases[] = {
        {QStringLiteral("1") + Zeros(400), tools::InvalidNumber},
        {QStringLiteral("-1") + Zeros(400), tools::InvalidNumber},
        {QString(400, QLatin1Char('9')), tools::InvalidNumber},
        {QStringLiteral("1 ") + QString(400, QLatin1Char('9')) + QStringLiteral(" ml"), tools::InvalidNumber},
        {QStringLiteral("1") + Zeros(300), 1e300},
        {QStringLiteral("9999999999"), 9999999999.0},
        {Zeros(400) + QStringLiteral("5"), 5},
        {QStringLiteral("1,") + Zeros(400) + QStringLiteral("1"), 1},
        {QStringLiteral("0.") + Zeros(400) + QStringLiteral("1"), 0},
    };
    // Each row is also checked for a finite result and for validity that agrees with whether the
    // expected value is the invalid mark, so an overflow can never pass as infinity.
    for (const auto& c : cases) {
        const double read = tools::ParseNumberField(c.Text);
        EXPECT_DOUBLE_EQ(read, c.Expected) << "text of " << c.Text.size() << " characters";
        EXPECT_TRUE(std::isfinite(read));
        EXPECT_EQ(tools::IsValidNumber(read), c.Expected != tools::InvalidNumber);
    }
}

// The cut-off lies between -999999998, which is refused, and -999999997.5, which is accepted; NaN
// and minus infinity are refused, while plus infinity counts as valid.
TEST(IsValidNumber, AcceptsEverythingAboveTheInvalidMark)
{
    EXPECT_FALSE(tools::IsValidNumber(tools::InvalidNumber));
    EXPECT_FALSE(tools::IsValidNumber(-999999999));
    EXPECT_FALSE(tools::IsValidNumber(-999999998));
    EXPECT_FALSE(tools::IsValidNumber(kNaN));
    EXPECT_FALSE(tools::IsValidNumber(-kInf));
    EXPECT_TRUE(tools::IsValidNumber(-999999997.5));
    EXPECT_TRUE(tools::IsValidNumber(0));
    EXPECT_TRUE(tools::IsValidNumber(-1));
    EXPECT_TRUE(tools::IsValidNumber(kInf));
}

// One formatting row: the value, the number of decimals and the exact expected text.
struct FormatCase {
    double Value;
    int Decimals;
    const char* Expected;
};

TEST(FormatTrimmedNumber, FormatsAndTrims)
{
    // Rounding to Decimals happens before trailing zeros and a trailing point are dropped, so 3
    // with 2 decimals gives "3" and 2.5 gives "2.5"; any result that rounds to zero carries no
    // minus sign.
    const FormatCase cases[] = {
        {3, 2, "3"},
        {2.5, 2, "2.5"},
        {100, 1, "100"},
        {1250, 0, "1250"},
        {10, 0, "10"},            // nothing is trimmed without decimals
        {0.004, 2, "0"},
        {-0.0, 1, "0"},
        {-0.004, 2, "0"},         // rounds to zero: no lone minus sign
        {-1.5, 1, "-1.5"},
        {-1.25, 3, "-1.25"},
        {1.23, 2, "1.23"},
        {0.85, 2, "0.85"},
        {7, 2, "7"},
        {3.3814022, 2, "3.38"},
        {0.125, 2, "0.12"},       // an exact tie goes to the even digit
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {1.005, 2, "1"},          // the stored double is just below 1.005
        {2.7, -3, "3"},           // negative decimals count as 0
        {1e21, 0, "1000000000000000000000"},
        {kInf, 2, ""},            // no number is shown for a value that is none
        {-kInf, 0, ""},
        {kNaN, 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tools::FormatTrimmedNumber(c.Value, c.Decimals), QString::fromUtf8(c.Expected))
            << c.Value << " with " << c.Decimals;
    }
}

TEST(FormatTrimmedNumber, HoldsTheLongestTexts)
{
    // 0.1 is stored as a binary fraction whose exact decimal expansion ends after 55 digits;
    // more than 512 decimals are limited to 512.
    EXPECT_EQ(tools::FormatTrimmedNumber(0.1, 600), QStringLiteral("0.1000000000000000055511151231257827021181583404541015625"));
    // -DBL_MAX printed in full is a minus sign and 309 digits, 310 characters. Asking for 512
    // decimals adds nothing, because every decimal is a trimmed zero.
    const QString largest = tools::FormatTrimmedNumber(-DBL_MAX, 0);
    EXPECT_EQ(largest.size(), 310);
    EXPECT_TRUE(largest.startsWith(QStringLiteral("-17976931348623157")));
    EXPECT_EQ(tools::FormatTrimmedNumber(-DBL_MAX, 512), largest);
    // The smallest subnormal double has no non-zero digit within 100 decimals, so it rounds to "0"
    // there, while 512 decimals show its leading zeros.
    EXPECT_EQ(tools::FormatTrimmedNumber(DBL_TRUE_MIN, 512).left(10), QStringLiteral("0.00000000"));
    EXPECT_EQ(tools::FormatTrimmedNumber(DBL_TRUE_MIN, 100), QStringLiteral("0"));
}

TEST(SplitDilution, WorksFromEachKnownVolume)
{
    struct Case {
        int Known;
        double Volume, Ratio, Stock, Water, Final;
    };
    // Known picks which volume is given. With 0 it is the stock and water = ratio × stock, so 10
    // at ratio 25 gives 250 water and 260 in all. With 1 it is the water and stock = water ÷
    // ratio, so 300 at 3 gives 100 and 400. With 2 it is the final volume and stock = final ÷ (1 +
    // ratio), so 500 at 4 gives 100 and 400. With water known, a ratio of 0 or -2 gives all zeros,
    // as does a Known of 3 or -1.
    const Case cases[] = {
        {1, 500, 0, 0, 0, 0},
        {2, 500, 4, 100, 400, 500},
        {0, 10, 25, 10, 250, 260},
        {0, 100, 3, 100, 300, 400},
        {1, 300, 3, 100, 300, 400},
        {1, 300, -2, 0, 0, 0},
        {3, 100, 3, 0, 0, 0},
        {-1, 100, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const tools::DilutionVolumes d = tools::SplitDilution(c.Known, c.Volume, c.Ratio);
        EXPECT_DOUBLE_EQ(d.Stock, c.Stock) << "known " << c.Known << " ratio " << c.Ratio;
        EXPECT_DOUBLE_EQ(d.Water, c.Water) << "known " << c.Known << " ratio " << c.Ratio;
        EXPECT_DOUBLE_EQ(d.Final, c.Final) << "known " << c.Known << " ratio " << c.Ratio;
    }
}

TEST(Conversions, FluidOuncesAndTemperatures)
{
    // Flag 0 uses the US fluid ounce of 29.5735295625 ml and any other flag the UK one of
    // 28.4130625 ml, so 100 ml is 3.38 US or 3.52 UK fl oz.
    EXPECT_DOUBLE_EQ(tools::MlToFlOz(29.5735295625, 0), 1);
    EXPECT_DOUBLE_EQ(tools::MlToFlOz(28.4130625, 1), 1);
    EXPECT_DOUBLE_EQ(tools::MlToFlOz(28.4130625, 7), 1);   // any non-zero flag means UK
    EXPECT_DOUBLE_EQ(tools::FlOzToMl(2, 0), 59.147059125);
    EXPECT_DOUBLE_EQ(tools::FlOzToMl(2, 1), 56.826125);
    EXPECT_EQ(tools::FormatTrimmedNumber(tools::MlToFlOz(100, 0), 2), QStringLiteral("3.38"));
    EXPECT_EQ(tools::FormatTrimmedNumber(tools::MlToFlOz(100, 1), 2), QStringLiteral("3.52"));
    EXPECT_EQ(tools::FormatTrimmedNumber(tools::FlOzToMl(1, 0), 1), QStringLiteral("29.6"));

    EXPECT_DOUBLE_EQ(tools::CelsiusToFahrenheit(20), 68);
    EXPECT_DOUBLE_EQ(tools::CelsiusToFahrenheit(100), 212);
    EXPECT_DOUBLE_EQ(tools::CelsiusToFahrenheit(-40), -40);
    EXPECT_DOUBLE_EQ(tools::FahrenheitToCelsius(68), 20);
    EXPECT_DOUBLE_EQ(tools::FahrenheitToCelsius(212), 100);
    EXPECT_DOUBLE_EQ(tools::FahrenheitToCelsius(-40), -40);
    EXPECT_EQ(tools::FormatTrimmedNumber(tools::CelsiusToFahrenheit(20), 1), QStringLiteral("68"));
    EXPECT_TRUE(std::isinf(tools::CelsiusToFahrenheit(kInf)));
}

TEST(FixerCapacity, FormatEquivalents)
{
    // Format 1 counts as two thirds and format 3 as a quarter; every other index tried here,
    // negative ones included, counts as 1.
    EXPECT_EQ(tools::FilmFormatEquivalent(0), 1.0);
    EXPECT_EQ(tools::FilmFormatEquivalent(1), 0.6666666666666666);
    EXPECT_EQ(tools::FilmFormatEquivalent(2), 1.0);
    EXPECT_EQ(tools::FilmFormatEquivalent(3), 0.25);
    EXPECT_EQ(tools::FilmFormatEquivalent(4), 1.0);
    EXPECT_EQ(tools::FilmFormatEquivalent(5), 1.0);
    EXPECT_EQ(tools::FilmFormatEquivalent(-1), 1.0);
    EXPECT_EQ(tools::FilmFormatEquivalent(INT_MIN), 1.0);
}

TEST(FixerCapacity, ComputesTheBath)
{
    struct Case {
        int Format;
        double Litres, PerLitre, Already, Now;
        double Total, Used, Remaining, InFormat, Needed;
    };
    // Columns are format, bath litres, capacity per litre, amount already fixed and amount to fix
    // now, then the expected results. The second row traces it: total 1 × 24 = 24, used 56 × 0.25
    // = 14, remaining 24 − 14 = 10. That is 10 ÷ 0.25 = 40 in that format, and fixing 8 now needs
    // 8 × 0.25 ÷ 24 litres. A capacity per litre of 0 or -5 gives 0 litres needed rather than a
    // division by it.
    const Case cases[] = {
        {0, 1, 24, 30, 0, 24, 30, 0, 0, 0},               // remaining never below 0
        {3, 1, 24, 56, 8, 24, 14, 10, 40, 8 * 0.25 / 24},
        {0, 1, 0, 0, 1, 0, 0, 0, 0, 0},                   // no capacity per litre
        {0, 1, -5, 0, 1, -5, 0, 0, 0, 0},
        {0, 1, 24, 0, 1, 24, 0, 24, 24, 1.0 / 24},        // the window's opening values
        {1, 2, 24, 3, 6, 48, 2, 46, 69, 4.0 / 24},
    };
    for (const auto& c : cases) {
        const tools::CapacityResult r = tools::ComputeFixerCapacity(c.Format, c.Litres, c.PerLitre, c.Already, c.Now);
        EXPECT_DOUBLE_EQ(r.TotalEq, c.Total) << "format " << c.Format;
        EXPECT_DOUBLE_EQ(r.UsedEq, c.Used) << "format " << c.Format;
        EXPECT_DOUBLE_EQ(r.RemainingEq, c.Remaining) << "format " << c.Format;
        EXPECT_DOUBLE_EQ(r.RemainingInFormat, c.InFormat) << "format " << c.Format;
        EXPECT_DOUBLE_EQ(r.LitresNeeded, c.Needed) << "format " << c.Format;
    }
    // The opening values need 1 ÷ 24 ≈ 0.0417 litres, shown as "0.04" with 2 decimals and as 42
    // millilitres.
    const tools::CapacityResult opening = tools::ComputeFixerCapacity(0, 1, 24, 0, 1);
    EXPECT_EQ(tools::FormatTrimmedNumber(opening.LitresNeeded, 2), QStringLiteral("0.04"));
    EXPECT_EQ(tools::FormatTrimmedNumber(opening.LitresNeeded * 1000, 0), QStringLiteral("42"));
}

TEST(PushPullFactor, RaisesThePerStopFactor)
{
    // Positive stops raise the first factor to their count (1.23² = 1.5129), negative stops raise
    // the second to theirs (0.8³ = 0.512), and 0 stops give 1.
    EXPECT_NEAR(tools::PushPullFactor(2, 1.23, 0.8), 1.5129, 1e-12);
    EXPECT_DOUBLE_EQ(tools::PushPullFactor(-1, 1.23, 0.8), 0.8);
    EXPECT_DOUBLE_EQ(tools::PushPullFactor(0, 1.23, 0.8), 1);
    EXPECT_DOUBLE_EQ(tools::PushPullFactor(1, 1.23, 0.8), 1.23);
    EXPECT_NEAR(tools::PushPullFactor(-3, 1.23, 0.8), 0.512, 1e-12);
    // Extreme stop counts stay defined.
    EXPECT_DOUBLE_EQ(tools::PushPullFactor(INT_MIN, 1.23, 1), 1);
    // A per-stop factor below 1 taken INT_MIN times underflows to 0, and 1.23 taken INT_MAX times
    // overflows to infinity.
    EXPECT_DOUBLE_EQ(tools::PushPullFactor(INT_MIN, 1.23, 0.8), 0);
    EXPECT_TRUE(std::isinf(tools::PushPullFactor(INT_MAX, 1.23, 0.8)));
}

TEST(ParseSignedSeconds, ReadsSignedDurationsInSeconds)
{
    // A leading sign applies to the whole duration, so "-1:30" gives -90. "m:ss" counts minutes
    // and seconds, a bare number is seconds and "1 min" reads 60. Blank text, a lone sign and
    // letters read as 0.
    const FieldCase cases[] = {
        {QStringLiteral("+30"), 30},
        {QStringLiteral("-0:45"), -45},
        {QStringLiteral("-1:30"), -90},
        {QStringLiteral("30"), 30},
        {QStringLiteral("0:45"), 45},
        {QStringLiteral("1 min"), 60},
        {QStringLiteral("  -20  "), -20},
        {QStringLiteral(""), 0},
        {QStringLiteral("   "), 0},
        {QStringLiteral("+"), 0},
        {QStringLiteral("-"), 0},
        {QStringLiteral("0"), 0},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("-9999999999"), 0},   // beyond a 32-bit duration: unreadable
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools::ParseSignedSeconds(c.Text), c.Expected) << "text \"" << c.Text.toStdString() << "\"";
    // Checked with signbit because -0 compares equal to 0, so the table above cannot tell them
    // apart.
    EXPECT_FALSE(std::signbit(tools::ParseSignedSeconds(QStringLiteral("-abc"))));
}

TEST(TemperatureFactor, FollowsThePercentPerDegree)
{
    EXPECT_DOUBLE_EQ(tools::TemperatureFactor(20, 20, 7), 1);
    // The factor is 1 − percent/100 raised to actual − base: at 7 %, two degrees warmer gives
    // 0.93² = 0.8649, and two cooler gives its inverse, about 1.1562.
    EXPECT_NEAR(tools::TemperatureFactor(20, 22, 7), 0.8649, 1e-12);
    EXPECT_NEAR(tools::TemperatureFactor(20, 18, 7), 1 / 0.8649, 1e-12);
    EXPECT_NEAR(tools::TemperatureFactor(20, 18, 7), 1.1562, 1e-4);
    // The per-degree base never drops below 0.05, so 200 % gives 0.05⁴ and 95 % gives 0.05, while
    // a negative percent lifts it above 1: −10 % gives 1.1.
    EXPECT_NEAR(tools::TemperatureFactor(20, 24, 200), std::pow(0.05, 4), 1e-18);   // base held at 0.05
    EXPECT_NEAR(tools::TemperatureFactor(20, 21, 95), 0.05, 1e-15);
    EXPECT_NEAR(tools::TemperatureFactor(20, 21, -10), 1.1, 1e-12);                  // no upper limit
    // Such extreme factors reach CorrectedSeconds, where a factor of 0 counts as 1 and an infinite
    // one is refused.
    EXPECT_DOUBLE_EQ(tools::TemperatureFactor(20, 1e308, 7), 0);
    EXPECT_TRUE(std::isinf(tools::TemperatureFactor(20, -kInf, 7)));
}

TEST(CorrectedSeconds, RoundsAndKeepsAtLeastOneSecond)
{
    struct Case {
        double Base, Factor, Adjust, Added;
        int64_t Expected;
    };
    // The result is base × factor × (1 + adjust/100) + added, rounded half up and held at 1 or
    // more. So 100 × 0.9 + 0.5 = 90.5 gives 91, 390 × 0.8649 = 337.3 gives 337, and 10 − 60 gives
    // 1, as does an added minus infinity. A factor of 0, below 0 or NaN counts as 1, and
    // 2147483647 seconds is still accepted.
    const Case cases[] = {
        {0, 1, 0, 0, 1},
        {390, 0, 0, 0, 390},           // a factor 0 counts as 1
        {390, -2, 0, 0, 390},
        {390, kNaN, 0, 0, 390},
        {100, 1, -10, 0.5, 91},        // 90.5 rounds up
        {100, 1, 0, 0.49, 100},
        {10, 1, 0, -60, 1},
        {390 * 0.8649, 1, 0, 0, 337},
        {390, 1.1, 0, 0, 429},
        {390, 1, -200, 0, 1},
        {100, 1, 0, -kInf, 1},
        {2147483647, 1, 0, 0, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tools::CorrectedSeconds(c.Base, c.Factor, c.Adjust, c.Added), c.Expected)
            << c.Base << " x " << c.Factor << " " << c.Adjust << " % + " << c.Added;
    }
}

TEST(CorrectedSeconds, RefusesTimesNoDurationCanHold)
{
    // A result above 2147483647 or not finite gives 0 rather than a clamped time; 2147483647 + 0.5
    // rounds up to 2147483648 and is refused. Every accepted time is at least 1, so 0 always marks
    // a refusal. An adjust of -100 makes the multiplier 0, and infinity times 0 is NaN.
    EXPECT_EQ(tools::CorrectedSeconds(2147483647, 1, 0, 0.5), 0);
    EXPECT_EQ(tools::CorrectedSeconds(2147483648.0, 1, 0, 0), 0);
    EXPECT_EQ(tools::CorrectedSeconds(1e300, 1e300, 0, 0), 0);
    EXPECT_EQ(tools::CorrectedSeconds(kInf, 1, 0, 0), 0);
    EXPECT_EQ(tools::CorrectedSeconds(kInf, 1, -100, 0), 0);   // infinity x 0
    EXPECT_EQ(tools::CorrectedSeconds(kNaN, 1, 0, 0), 0);
    EXPECT_EQ(tools::CorrectedSeconds(100, 1, 0, kNaN), 0);
    EXPECT_EQ(tools::CorrectedSeconds(390, kInf, 0, 0), 0);
    EXPECT_EQ(tools::CorrectedSeconds(390, 1, kInf, 0), 0);
}

} // namespace
