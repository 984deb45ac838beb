#pragma once
// Forgiving, locale-free readers for durations and numbers typed by users or read from CSV.
#include <cstdint>
#include <QString>
#include <QStringView>

namespace storage {

// The longest leading part that forms a number: an optional "-", digits, at most one "."
// and further digits. A text that does not begin with a number reads as 0. No exponent,
// no hexadecimal, no "inf"/"nan", no leading spaces: independent of the C locale.
double ReadDecimalNumber(QStringView text);

// Whole seconds, or -1 for an unreadable or non-positive duration (also above 2,147,483,647 s).
// defaultUnit: 60 when a bare number means minutes, 1 when it means seconds.
int64_t ParseDuration(const QString& text, int defaultUnit);
// Keeps only the digits, ".", "," and "-" of the text and reads them as a decimal number
// ("," counts as "."); `missing` when nothing, or only "-", is kept, or when the number is too
// long for a double (no infinite value ever comes out).
double ParseNumberOr(const QString& text, double missing);
// ParseNumberOr with -999 for a missing number.
double ParseNumber(const QString& text);
// -999999999 for a text without any digit, or with too many for a double.
double ParseDecimalOrMissing(const QString& text);

} // namespace storage
