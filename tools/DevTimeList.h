#pragma once
// The lists of development times, read in one query into compact rows: the manager's list of
// every row, and the list of one developer's rows that the editor and the wizard show.
#include <cstdint>
#include <vector>

#include <QString>

#include "storage/DevTimes.h"
#include "tools/CompactList.h"

namespace tools {

// "Révélateur", "Film", "Dilution", "ISO", "Température", "Temps".
std::vector<ListColumn> AllDevTimeColumns();
// "Film", "Dilution", "ISO", "Température", "Temps".
std::vector<ListColumn> DeveloperDevTimeColumns();

// Every development time, ordered by developer, film, dilution and temperature, in the columns
// of AllDevTimeColumns. The rows are emptied first and stay empty when the query fails. False
// when the read failed (another program's lock, a damaged file): the empty rows are no answer.
bool LoadAllDevTimeRows(CompactRows& rows);
// The development times of one developer, ordered by film, dilution and temperature, in the
// columns of DeveloperDevTimeColumns. False when the read failed.
bool LoadDeveloperDevTimeRows(int64_t developerId, CompactRows& rows);

// The rows a list filter shows: those whose film (or developer, for the manager's list) contains
// the filter, trimmed of spaces, as the database's LIKE reads "%" + filter + "%".
std::vector<int32_t> AllDevTimesMatching(const CompactRows& rows, const QString& filter);
std::vector<int32_t> DeveloperDevTimesMatching(const CompactRows& rows, const QString& filter);

// The row as a DevTimeRow, from rows of either list (no developer in a developer's list).
storage::DevTimeRow DevTimeRowAt(const CompactRows& rows, size_t row);

} // namespace tools
