#pragma once
// Import of a developer-coefficients CSV text, and the column, row and number readers that the
// coefficients and suites importers share.
#include <cstdint>
#include <QString>

#include "csvimport/Csv.h"
#include "csvimport/ImportReport.h"

namespace csvimport {

// Writes the coefficients of every valid line, inside one transaction. With protectUserEdits 1
// a developer whose coefficients were changed in the application keeps them. Adds to
// CoeffsUpdated, CoeffsKept and FilesFailed and writes report lines. Always returns 0.
// Must not be called inside a transaction.
int ImportCoefficientsCsv(const QString& text, int protectUserEdits, ImportCounters& counters);

// Index of the leftmost header field whose normalised form equals one of the aliases
// (written normalised, separated by "|"); -1 when none does.
int64_t FindColumnByAliases(const CsvFields& header, const QString& aliases);

// True when every field is empty after trimming (also for no field at all).
bool IsBlankRow(const CsvFields& fields);

// The whole number a field begins with (leading spaces skipped, an optional sign); 0 when it
// does not begin with a number. Values beyond the 64-bit range stop at its bounds.
int64_t LeadingInteger(const QString& text);

} // namespace csvimport
