#pragma once
// Which columns of the program's own tables the program reads and writes as 32-bit integers
// (ids and the ids that refer to them, positions, seconds, counts and flags). Epoch columns
// (end_epoch, saved_at, finished_at, memo_last_date, imported_at) are 64-bit and not listed.
// A value beyond 32 bits in a listed column would be clamped or dropped when the program reads
// it back, so whatever writes such a column by hand (the row editor, the table import) refuses it.
#include <QString>

namespace storage {

// True for a 32-bit column of one of the program's tables; names compare without regard to
// case, as SQLite's do.
bool IsInt32Column(const QString& table, const QString& column);

} // namespace storage
