#pragma once
// Number formatters used by every window, and the main window's status line.
#include <cstdint>
#include <QString>

namespace timer {

// At least two digits, a leading zero added below 10.
QString TwoDigits(int64_t value);
// Negative values count as 0; HH:MM:SS from one hour up (hours on at least two digits, never
// shortened), else MM:SS.
QString FormatDuration(int64_t seconds);
// One decimal (nearest tenth, an exact tie to the even tenth), "." as separator, no sign on a
// negative zero, a trailing ".0" dropped; an infinite value or NaN gives an empty text.
QString FormatOneDecimal(double value);
// A temperature or a tolerance as shown: with one decimal (FormatOneDecimal) when that text reads
// back as the value, else with two (0.15, 20.25) when that text does, else rounded to two
// decimals (20.13 for 20.127); empty for an infinite value or NaN.
QString FormatTemperature(double value);
// The usual text of a value when it reads back as that very value, otherwise the shortest plain
// decimal text that does (no exponent: 7.125, 0.000...1): what a file must hold for the value
// to come back unchanged.
QString ExactDecimalText(double value, const QString& usual);
// Shows the text in the status line for 3 s; during the start-up, for 3 s from the main loop's
// first tick.
void ShowStatus(const QString& text);
// The main loop runs: a status shown during the start-up starts its 3 s now.
void StartAwaitingStatus();

} // namespace timer
