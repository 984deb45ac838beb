#include "storage/Parsers.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <QString>

namespace {

struct DurationCase {
    const char16_t* Text;
    int DefaultUnit;
    int64_t Expected;
};

TEST(ParseDuration, ReadsTheUsualForms)
{
    const DurationCase cases[] = {
        {u"6", 60, 360},
        {u"6", 1, 6},
        {u"6,5", 60, 390},
        {u"6.5 min", 60, 390},
        {u"6.5 min", 1, 390},
        {u"7mn", 60, 420},
        {u"7mn", 1, 420},
        {u"2 minutes", 60, 120},   // "min" wins over the final "s"
        {u"90 s", 60, 90},
        {u"90 sec", 60, 90},
        {u"90s", 60, 90},
        {u"90 s", 1, 90},
        {u"90 SEC", 60, 90},       // case does not matter
        {u"3 hours", 60, 3},       // any text ending in "s" counts as seconds
        {u"  6  ", 60, 360},
        {u"1:30", 60, 90},
        {u"1:30", 1, 90},
        {u"1:30 min", 60, 90},     // the unit plays no part with ":"
        {u"1:02:03", 60, 3723},
        {u"5'30", 60, 330},
        {u"5\u201930", 60, 330},
        {u"5'", 60, 300},          // empty seconds field
        {u"0:00", 60, 0},
        {u"1:90", 60, 150},        // fields are not limited to 59
        {u":30", 60, 30},
        {u"1.9:30", 60, 90},       // a field is read as a whole number
        {u"1:,5", 60, 60},
        {u"1:2:3:4", 60, -1},
        {u"5'30''", 60, -1},
        {u"0", 60, -1},
        {u"abc", 60, -1},
        {u"", 60, -1},
        {u"    ", 60, -1},
        {u"-5", 60, 300},          // the minus sign is dropped
        {u"0.01", 60, 1},
        {u"0.005", 60, 0},         // only the value before rounding is tested
        {u"2.5", 1, 3},            // halves go up
        {u"2.49", 1, 2},
        {u"20 °C", 1, 20},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(storage::ParseDuration(text, c.DefaultUnit), c.Expected)
            << "text \"" << text.toStdString() << "\" unit " << c.DefaultUnit;
    }
}

TEST(ParseDuration, RefusesDurationsBeyondThe32BitRange)
{
    const DurationCase cases[] = {
        {u"2147483647", 1, 2147483647},
        {u"2147483648", 1, -1},
        {u"9999999999", 1, -1},
        {u"35791394", 60, 2147483640},
        {u"35791395", 60, -1},
        {u"596523:14:07", 60, 2147483647},
        {u"596523:14:08", 60, -1},
        {u"35791394:07", 60, 2147483647},
        {u"99999999999999999999999:00", 60, -1},
        {u"1:99999999999999999999999999", 60, -1},
        {u"1:2:99999999999999999999999999999999", 60, -1},
        {u"2147483647.4", 1, 2147483647},
        {u"2147483647.5", 1, -1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(storage::ParseDuration(text, c.DefaultUnit), c.Expected)
            << "text \"" << text.toStdString() << "\"";
    }
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
    EXPECT_EQ(storage::ParseDuration(huge, 60), -1);
    EXPECT_EQ(storage::ParseDuration(huge + QStringLiteral(" s"), 60), -1);
    EXPECT_EQ(storage::ParseDuration(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1"), 60), -1);
}

TEST(ParseDuration, ReadsForeignNumberSyntaxWithTheFixedGrammar)
{
    // Letters and signs are dropped before the number is read, so none of these reach a
    // library number reader.
    EXPECT_EQ(storage::ParseDuration(QStringLiteral("1e1"), 1), 11);
    EXPECT_EQ(storage::ParseDuration(QStringLiteral("0x2"), 1), 2);
    EXPECT_EQ(storage::ParseDuration(QStringLiteral("inf"), 1), -1);
    EXPECT_EQ(storage::ParseDuration(QStringLiteral("nan"), 1), -1);
    EXPECT_EQ(storage::ParseDuration(QStringLiteral("6,5,5"), 60), 390);
}

struct NumberCase {
    const char16_t* Text;
    double Expected;
};

TEST(ParseNumber, ReadsTheNumberCharactersInOrder)
{
    const NumberCase cases[] = {
        {u"20 °C", 20},
        {u"-3,5", -3.5},
        {u"1.2.3", 1.2},
        {u"12-5", 12},
        {u"--", 0},
        {u"abc", -999},
        {u"-", -999},
        {u" - ", -999},
        {u"", -999},
        {u"-999", -999},
        {u"  42  ", 42},
        {u".5", 0.5},
        {u"-.5", -0.5},
        {u".", 0},
        {u"5.", 5},
        {u"1e1", 11},
        {u"0x2", 2},
        {u"inf", -999},
        {u"nan", -999},
        {u"9999999999", 9999999999.0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_DOUBLE_EQ(storage::ParseNumber(text), c.Expected) << "text \"" << text.toStdString() << "\"";
    }
}

TEST(ParseDecimalOrMissing, KeepsALeadingMinusOnlyAndJoinsDigits)
{
    const NumberCase cases[] = {
        {u"1,5", 1.5},
        {u"-0.8", -0.8},
        {u"12-5", 125},
        {u"1 234,5", 1234.5},
        {u"abc", -999999999},
        {u".", -999999999},
        {u"", -999999999},
        {u"-", -999999999},
        {u"0", 0},
        {u"  7 ", 7},
        {u"x-3", -3},          // dropped letters do not count as taken
        {u"1e1", 11},
        {u"0x2", 2},
        {u"inf", -999999999},
        {u"nan", -999999999},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_DOUBLE_EQ(storage::ParseDecimalOrMissing(text), c.Expected) << "text \"" << text.toStdString() << "\"";
    }
}

TEST(ReadDecimalNumber, ReadsOnlyTheLeadingDecimalNumber)
{
    const NumberCase cases[] = {
        {u"12.5abc", 12.5},
        {u"-7", -7},
        {u"3.25.1", 3.25},
        {u"0.1", 0.1},
        {u"007", 7},
        {u"1e1", 1},       // no exponent
        {u"0x2", 0},       // no hexadecimal
        {u"inf", 0},
        {u"nan", 0},
        {u"-inf", 0},
        {u" 5", 0},        // no leading spaces
        {u"+5", 0},        // no plus sign
        {u"--5", 0},
        {u"", 0},
        {u"-", 0},
        {u"abc", 0},
        {u"\u0665", 0},    // digits of other scripts are not digits here
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_DOUBLE_EQ(storage::ReadDecimalNumber(text), c.Expected) << "text \"" << text.toStdString() << "\"";
    }
}

TEST(ReadDecimalNumber, ConvertsExactlyWhateverTheLocale)
{
    auto check = [] {
        // A correctly rounded conversion: the same double the compiler makes of the literal.
        EXPECT_EQ(storage::ReadDecimalNumber(u"0.1"), 0.1);
        EXPECT_EQ(storage::ReadDecimalNumber(u"29.5735295625"), 29.5735295625);
        EXPECT_EQ(storage::ReadDecimalNumber(u"123456789.987654321"), 123456789.987654321);
        EXPECT_EQ(storage::ReadDecimalNumber(u"9007199254740993"), 9007199254740992.0);
        EXPECT_EQ(storage::ParseNumber(QStringLiteral("6,5")), 6.5);
        EXPECT_TRUE(std::signbit(storage::ReadDecimalNumber(u"-0")));
    };
    check();
    // Under a locale whose decimal separator is "," the C library readers would stop at
    // the "."; ours must not. Only checked where such a locale is installed.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            check();
            break;
        }
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ReadDecimalNumber, VeryLongNumbersGiveAFiniteOrInfiniteValue)
{
    const QString zeros400(400, QLatin1Char('0'));
    const double huge = storage::ReadDecimalNumber(QStringLiteral("1") + zeros400);
    EXPECT_TRUE(std::isinf(huge));
    EXPECT_GT(huge, 0);
    EXPECT_TRUE(std::isinf(storage::ReadDecimalNumber(QStringLiteral("-1") + zeros400)));
    EXPECT_LT(storage::ReadDecimalNumber(QStringLiteral("-1") + zeros400), 0);

    const double large = storage::ReadDecimalNumber(QStringLiteral("1") + QString(300, QLatin1Char('0')));
    EXPECT_TRUE(std::isfinite(large));
    EXPECT_DOUBLE_EQ(large, 1e300);

    // Leading zeros do not count towards the size.
    EXPECT_EQ(storage::ReadDecimalNumber(zeros400 + QStringLiteral("5")), 5.0);
    // A value below the smallest double reads as 0, not as infinity.
    EXPECT_EQ(storage::ReadDecimalNumber(QStringLiteral("0.") + zeros400 + QStringLiteral("1")), 0.0);
    EXPECT_EQ(storage::ReadDecimalNumber(QStringLiteral("1.") + zeros400 + QStringLiteral("1")), 1.0);

}

// The readers of typed and imported numbers never hand out an infinite value: a number too long
// for a double is as unreadable as a text without digits.
TEST(ParseNumber, NumbersTooLongForADoubleAreUnreadable)
{
    const QString zeros400(400, QLatin1Char('0'));
    const QString nines400(400, QLatin1Char('9'));
    struct Case {
        QString Text;
        double Number;      // ParseNumber
        double Decimal;     // ParseDecimalOrMissing
    };
    const Case cases[] = {
        {QStringLiteral("1") + zeros400, -999, -999999999},
        {QStringLiteral("-1") + zeros400, -999, -999999999},
        {nines400 + QStringLiteral(" °C"), -999, -999999999},
        {QStringLiteral("1") + zeros400.left(300), 1e300, 1e300},
        {QStringLiteral("-1") + zeros400.left(300), -1e300, -1e300},
        {zeros400 + QStringLiteral("7,5"), 7.5, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.size());
        const double number = storage::ParseNumber(c.Text);
        const double decimal = storage::ParseDecimalOrMissing(c.Text);
        EXPECT_DOUBLE_EQ(number, c.Number);
        EXPECT_DOUBLE_EQ(decimal, c.Decimal);
        EXPECT_TRUE(std::isfinite(number) && std::isfinite(decimal));
    }
    EXPECT_EQ(storage::ParseNumberOr(nines400, 42.0), 42.0);
    // Durations were already refused beyond 32 bits; an overflowing text stays refused.
    EXPECT_EQ(storage::ParseDuration(nines400, 60), -1);
    EXPECT_EQ(storage::ParseDuration(nines400 + QStringLiteral(" s"), 1), -1);
}

} // namespace
