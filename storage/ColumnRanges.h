#pragma once
// Which columns of the program's own tables the program reads and writes as 32-bit integers
// (ids and the ids that refer to them, positions, seconds, counts and flags). Epoch columns
// (end_epoch, saved_at, finished_at, memo_last_date, imported_at) are 64-bit integers.
// A value beyond 32 bits in a 32-bit column would be clamped or dropped when the program reads
// it back, and a fraction in any of these columns would be cut to its whole part, so whatever
// writes such a column by hand (the row editor, the table import) refuses both.
#include <QString>

namespace storage {

// True for a 32-bit column of one of the program's tables; names compare without regard to
// case, as SQLite's do.
bool IsInt32Column(const QString& table, const QString& column);
// True for a column of one of the program's tables that the program reads as an integer,
// 32-bit (IsInt32Column) or 64-bit (the epoch columns).
bool IsIntegerColumn(const QString& table, const QString& column);

} // namespace storage
