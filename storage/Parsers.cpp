#include "storage/Parsers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include <QStringList>

namespace storage {

namespace {

constexpr int64_t kLargestDuration = 2147483647;   // seconds that fit a 32-bit column
// Whole-number fields are read with saturation: anything past this is already far
// beyond kLargestDuration, and capping keeps the sums below inside int64_t.
constexpr int64_t kFieldCap = 1000000000000LL;

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Leading digits of a field as a whole number; an empty field, or one that begins with
// anything else, reads 0.
int64_t ReadLeadingWholeNumber(QStringView field)
{
    int64_t value = 0;
    for (QChar c : field) {
        if (!IsAsciiDigit(c))
            break;
        if (value < kFieldCap)
            value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

double ReadDecimalNumber(QStringView text)
{
    // Collect the longest leading "-digits.digits" as plain ASCII, then convert it with
    // std::from_chars, which rounds exactly, ignores the C locale and reports a value out of
    // range instead of overflowing.
    std::string collected;
    collected.reserve(static_cast<size_t>(text.size()));
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    bool anyDigit = false;
    bool intPartNonZero = false;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
        collected.push_back(static_cast<char>(text[i].unicode()));
        anyDigit = true;
        if (text[i] != QLatin1Char('0'))
            intPartNonZero = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        collected.push_back('.');
        ++i;
        for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
            collected.push_back(static_cast<char>(text[i].unicode()));
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (collected.front() == '.')
        collected.insert(collected.begin(), '0');

    double value = 0.0;
    const char* first = collected.data();
    const char* last = first + collected.size();
    const std::errc ec = std::from_chars(first, last, value, std::chars_format::fixed).ec;
    if (ec == std::errc::result_out_of_range) {
        // Too many integer digits for a double means infinity; otherwise the value is
        // too small to represent and reads as zero.
        value = intPartNonZero ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int64_t ParseDuration(const QString& text, int defaultUnit)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return -1;

    int unit = defaultUnit;
    if (t.contains(QLatin1String("min")) || t.contains(QLatin1String("mn")))
        unit = 60;
    else if (t.contains(QLatin1String("sec")) || t.endsWith(QLatin1Char('s')))
        unit = 1;

    QString kept;
    kept.reserve(t.size());
    for (QChar c : t) {
        if (c == QChar(0x2019) || c == QLatin1Char('\''))
            c = QLatin1Char(':');
        if (IsAsciiDigit(c) || c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char(','))
            kept.append(c);
    }
    if (kept.isEmpty())
        return -1;

    if (kept.contains(QLatin1Char(':'))) {
        // Views into the kept text: the import reads thousands of these per file.
        const QList<QStringView> fields = QStringView(kept).split(QLatin1Char(':'));
        int64_t total = 0;
        if (fields.size() == 2) {
            total = ReadLeadingWholeNumber(fields[0]) * 60 + ReadLeadingWholeNumber(fields[1]);
        } else if (fields.size() == 3) {
            total = ReadLeadingWholeNumber(fields[0]) * 3600 + ReadLeadingWholeNumber(fields[1]) * 60
                + ReadLeadingWholeNumber(fields[2]);
        } else {
            return -1;
        }
        return total > kLargestDuration ? -1 : total;
    }

    kept.replace(QLatin1Char(','), QLatin1Char('.'));
    const double x = ReadDecimalNumber(kept);
    if (!(x > 0.0))
        return -1;
    const double seconds = std::floor(x * static_cast<double>(unit) + 0.5);
    // Checked as a double first: an infinite or out-of-range value must never reach the
    // integer conversion.
    if (!(seconds >= 0.0) || seconds > static_cast<double>(kLargestDuration))
        return -1;
    return static_cast<int64_t>(seconds);
}

double ParseNumberOr(const QString& text, double missing)
{
    QString kept;
    for (QChar c : text) {
        if (IsAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('-'))
            kept.append(c);
        else if (c == QLatin1Char(','))
            kept.append(QLatin1Char('.'));
    }
    if (kept.isEmpty() || kept == QLatin1String("-"))
        return missing;
    // Too many digits for a double: no value the program can hold, as unreadable as letters.
    const double value = ReadDecimalNumber(kept);
    return std::isfinite(value) ? value : missing;
}

double ParseNumber(const QString& text)
{
    return ParseNumberOr(text, -999.0);
}

double ParseDecimalOrMissing(const QString& text)
{
    QString kept;
    int digits = 0;
    for (QChar c : text) {
        if (IsAsciiDigit(c)) {
            kept.append(c);
            ++digits;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            kept.append(QLatin1Char('.'));
        } else if (c == QLatin1Char('-') && kept.isEmpty()) {
            kept.append(c);
        }
    }
    if (digits == 0)
        return -999999999.0;
    const double value = ReadDecimalNumber(kept);
    return std::isfinite(value) ? value : -999999999.0;
}

} // namespace storage
