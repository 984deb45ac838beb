#pragma once
// Reference data in the formats of the resource CSV files: development times as one file per
// developer, or the three files Revelateurs.csv, Coefficients.csv and Suites.csv, each written
// so that the resource importers read it back as the same data; and the import of such files
// from any folder.
#include <cstdint>
#include <vector>
#include <QString>

#include "csvimport/ImportReport.h"
#include "storage/Agitation.h"

namespace admin {

// Whole minutes on at least two digits, ":", seconds on two: 390 gives "06:30", 6000 "100:00".
QString FormatMinSec(int64_t seconds);
// Minutes without padding, ":", seconds on two, " min": 390 gives "6:30 min".
QString FormatMinSecWithUnit(int64_t seconds);
// Exactly two decimals, "." as separator, the exact value rounded (a tie to the even digit).
QString FormatTwoDecimals(double value);
// What the resource files write for a temperature (as shown, timer::FormatTemperature: 20, 37.8,
// 20.25) and a coefficient (two decimals) when that text reads back as the value; otherwise the
// shortest plain decimal text that does (20.125, 7.125), so an export imported back changes
// nothing.
QString ExactTemperatureText(double value);
QString ExactCoefficientText(double value);
// "Continue" (mode 1), "Programmée" (mode 2), "Aucune" otherwise.
QString AgitationModeWord(const storage::AgitationPlan& plan);
// The number when above 0, else "".
QString PositiveIntOrEmpty(int64_t value);

// A developer whose file is not named as it is (a name no file can bear whole, or one that
// another developer's file has without regard to case): the file carries the developer's name
// in a first column "Révélateur", so that its times are read back under that name.
struct RenamedDeveloper {
    QString Developer;
    QString FileName;   // with ".csv"
};

// One file per developer that has development times, named after the developer (SafeFileName)
// in the folder. The number of files, or -1 when the times cannot be read or a file cannot be
// written (the files written before are deleted again). Two developers whose names give the
// same file name (without regard to case) get distinct files: a name that is a file name as it
// is keeps it, the others get " (2)", " (3)"... before ".csv" in name order (cut to fit a file
// name); renamed, when given, receives every developer whose file name is not its name.
// Every text field must read back as itself (the importers trim every field and read the times
// files line by line): a name with spaces at either end, a blank name, a line break fails the
// export as an unwritable value does.
// Every writer fails, as a write error does, on a stored value its format cannot carry as it
// is: a duration or agitation number that is not a whole number of 32 bits (or a duration below
// 1 s), a temperature or coefficient that is no finite number; problem, when given, then
// receives a sentence naming the file, its line, the column and the value.
int64_t WriteDevTimesPerDeveloper(const QString& folder, QString* problem = nullptr,
                                  std::vector<RenamedDeveloper>* renamed = nullptr);
// Each: the number of data lines written, or -1 when the file cannot be created or written
// whole, or the data cannot be read.
int64_t WriteDevelopersCsv(const QString& path, QString* problem = nullptr);
int64_t WriteCoefficientsCsv(const QString& path, QString* problem = nullptr);
int64_t WriteSuitesCsv(const QString& path, QString* problem = nullptr);
// Revelateurs.csv, Coefficients.csv and Suites.csv in the folder, in that order: 3, or -1 at
// the first that fails (the later ones are not written, the earlier ones deleted again).
int64_t WriteResourceCsvFiles(const QString& folder, QString* problem = nullptr);

// Imports the resource CSV files of the folder as the start-up import orders them, every file
// whatever its fingerprint, recording none. False when the folder cannot be listed.
bool ImportResourceFilesOfFolder(const QString& folder, int protectUserEdits, csvimport::ImportCounters& counters);

} // namespace admin
