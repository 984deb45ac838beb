#pragma once
// The reference base: development times (film x developer x dilution x ISO x temperature),
// the correction coefficients of each developer, and the reading of dilutions.
#include <cstdint>
#include <QByteArray>
#include <QChar>
#include <QString>
#include <vector>

#include "storage/Steps.h"   // NamedTable

namespace storage {

// One development time with the names of its developer and film.
struct DevTimeRow {
    int64_t Id = 0;
    QString Developer;
    QString Film;
    QString Dilution;
    QString Iso;
    double TemperatureC = 0;    // NaN when the stored temperature cannot be read
    int64_t DurationSec = 0;
};

// A developer's correction coefficients, with the defaults of the developers table.
struct DeveloperCoefficients {
    double TempCoeffPct = 7;
    double RotaryReduction = 0.85;
    double PushFactor = 1.23;
    double PullFactor = 0.8;
    double DilutionExponent = 0.76;
    int AutoCorr = 1;
    double StockFilmPct = 0;
    int CoeffValidated = 0;
};

void DefaultDeveloperCoefficients(DeveloperCoefficients& coefficients);

// The five correction coefficients that the coefficients file carries, in the order of the
// record and of the file's columns.
enum class Coefficient { TempCoeffPct, RotaryReduction, PushFactor, PullFactor, DilutionExponent };
inline constexpr Coefficient kCoefficients[] = {Coefficient::TempCoeffPct, Coefficient::RotaryReduction,
                                                Coefficient::PushFactor, Coefficient::PullFactor,
                                                Coefficient::DilutionExponent};
// Both ends included.
struct CoefficientRange {
    double Low = 0;
    double High = 0;
};
// The values a coefficient may take: what the coefficients file import accepts, and so what
// the correction window saves and the export writes, so that a saved coefficient always comes
// back from its own export. Temperature 0 to 20 % per °C, rotary 0.3 to 1.5, push 1 to 3 per
// stop, pull 0.3 to 1.2 per stop, dilution exponent 0 to 2.5.
CoefficientRange RangeOf(Coefficient coefficient);
// False for a value outside the range, and for NaN.
bool IsInRange(Coefficient coefficient, double value);
double ValueOf(const DeveloperCoefficients& coefficients, Coefficient coefficient);
// The developer's row (name without regard to case); the defaults when it has none. False when
// the read failed (another program's lock, a damaged file): the defaults then are no answer.
bool LoadDeveloperCoefficients(const QString& developerName, DeveloperCoefficients& coefficients);

// True and the row filled when the development time exists; else false and the row untouched.
bool LoadDevTime(int64_t id, DevTimeRow& row);
// Fills the row from the current row of a query whose columns are id, developer name,
// film name, dilution, ISO, temperature, duration.
void ReadDevTimeRow(DevTimeRow& row);

// Id of the developer or film of that name (found without regard to case), created when
// missing; 0 on failure.
int64_t GetOrCreateNamedId(NamedTable table, const QString& name);

// Seconds of the development time with exactly that key, or -1 when there is none.
int64_t ExistingDevTimeDuration(int64_t filmId, int64_t developerId, const QString& dilution,
                                const QString& iso, double temperatureC);
// Adds the development time or changes the duration of the row with the same key (which keeps
// its id). 1 on success.
int UpsertDevTime(int64_t filmId, int64_t developerId, const QString& dilution, const QString& iso,
                  double temperatureC, int64_t durationSec);

// What an upsert did to the table, for the import counters.
enum class DevTimeWrite { Failed, Added, Updated, Unchanged };
// The same upsert in one statement that also tells what it did: a row with the same duration
// is left as it is. Spares a large import the look-up of the previous duration on every line.
// A new row gets the id given when not 0 (an id no row holds), else the table's next one.
DevTimeWrite UpsertDevTimeReporting(int64_t filmId, int64_t developerId, const QString& dilution,
                                    const QString& iso, double temperatureC, int64_t durationSec,
                                    int64_t newRowId = 0);

// One development time to be written: its id, its key (film, developer, dilution, ISO,
// temperature) and its duration. Dilution and ISO in UTF-8, as they are bound. Id 0 lets the
// table number the row.
struct DevTimeValues {
    int64_t Id = 0;
    int64_t FilmId = 0;
    int64_t DeveloperId = 0;
    QByteArray Dilution;
    QByteArray Iso;
    double TemperatureC = 0;
    int64_t DurationSec = 0;
};

// 1 when the table holds a development time of that film and developer, 0 when it holds none,
// -1 when the database could not tell.
int DevTimesExistForPair(int64_t filmId, int64_t developerId);

// The id the table gives its next row: one past the largest it ever gave, whether that row
// still exists or not. 0 when the table keeps no such sequence (made without AUTOINCREMENT by
// another program) or the database could not tell.
int64_t NextDevTimeId();
// Makes the table's next id at least one past lastGiven, as if it had given that id. True on
// success.
bool ReserveDevTimeIds(int64_t lastGiven);

// Inserts rows[first] to rows[first + count - 1], in that order, several rows per statement:
// the cheap write of keys the table does not hold yet. Either every row has its Id or none has
// (the table then numbers them in that order). All or none: false when the database
// refused any of them (a key or id already stored, an unusable value, or the database's own
// failure), and then none of them was inserted.
bool InsertNewDevTimes(const std::vector<DevTimeValues>& rows, size_t first, size_t count);

// Total parts per part of stock ("stock" 1, "1+9" 10, "1:31" 32, "B" 32); 0 when unreadable.
double DilutionFactor(const QString& text);
// Factor of a letter dilution ("B", "dil. h", "dilution g"); 0 otherwise.
double NamedDilutionFactor(const QString& text);
// True for "0" to "9", "." and ",".
bool IsNumberChar(QChar c);

} // namespace storage
