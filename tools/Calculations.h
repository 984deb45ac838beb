#pragma once
// Darkroom arithmetic behind the tools window and the time correction, and the reading of
// the number fields of the tool windows, the scenario editor and the wizard. Values in,
// values out: no database, window or global.
#include <cstdint>
#include <QString>

namespace tools {

// What a number field that holds no number reads as.
constexpr double InvalidNumber = -999999999.0;

// The three volumes of a dilution 1 + R, in the unit the known volume was given in.
struct DilutionVolumes {
    double Stock = 0;   // stock solution
    double Water = 0;   // water
    double Final = 0;   // working solution: stock + water
};

// Fixer capacity, film counts in 135-36 equivalents.
struct CapacityResult {
    double TotalEq = 0;            // what the whole volume can fix
    double UsedEq = 0;             // already passed through the bath
    double RemainingEq = 0;        // still possible, never below 0
    double RemainingInFormat = 0;  // the same in films of the chosen format
    double LitresNeeded = 0;       // fixer needed for the films to develop now
};

// Keeps only digits, ".", "," and "-" of the text and reads them as a decimal number
// ("," counts as "."); InvalidNumber when nothing, or only "-", is kept.
double ParseNumberField(const QString& text);
// True for a value read from a field that held a number (false for InvalidNumber and NaN).
bool IsValidNumber(double x);
// Fixed notation with `decimals` decimals (0 to 512), then trailing zeros and point removed.
// A value that rounds to zero prints without a sign; an infinite value or NaN prints as an
// empty text.
QString FormatTrimmedNumber(double x, int decimals);

// known: 0 the stock volume, 1 the water volume, 2 the final volume.
DilutionVolumes SplitDilution(int known, double volume, double ratio);

double MlToFlOz(double ml, int uk);
double FlOzToMl(double flOz, int uk);
double CelsiusToFahrenheit(double celsius);
double FahrenheitToCelsius(double fahrenheit);

// Film formats by their position in the tools window's format list:
// 0 135-36, 1 135-24, 2 120, 3 4x5 in sheet, 4 8x10 in sheet.
double FilmFormatEquivalent(int format);
CapacityResult ComputeFixerCapacity(int format, double litres, double perLitre, double alreadyProcessed,
                                    double toDevelopNow);

// Factor on the development time: push^stops for a push, pull^-stops for a pull.
double PushPullFactor(int stops, double pushFactor, double pullFactor);

// "+30", "-0:45", "1 min": signed whole seconds; an unreadable text gives 0.
double ParseSignedSeconds(const QString& text);

// (1 - pct/100)^(actual - reference), the base held at 0.05 or more.
double TemperatureFactor(double referenceC, double actualC, double pctPerDegree);

// x rounded half away from zero, at least 1; 0 when it cannot be a duration: not a number,
// or above 2,147,483,647 s.
int64_t RoundedDurationSeconds(double x);

// base x factor x (1 + adjust/100) + added, rounded half away from zero, at least 1.
// A factor that is not above 0 counts as 1. 0 when the time cannot be represented:
// not a number, or above 2,147,483,647 s.
int64_t CorrectedSeconds(double baseSec, double factor, double adjustPct, double addedSec);

} // namespace tools
