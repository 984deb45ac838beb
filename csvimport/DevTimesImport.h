#pragma once
// Import of one development-times CSV file into dev_times.
#include <cstdint>
#include <QString>

namespace csvimport {

// What one development-times import did; all set to 0 at the start of every call.
struct DevTimeCounters {
    int64_t Imported = 0;     // lines written (Added + Updated + Unchanged)
    int64_t Unreadable = 0;   // lines refused (film, time or temperature unusable) or not written
    int64_t ZeroTime = 0;     // lines refused because their time is zero
    int64_t Added = 0;
    int64_t Updated = 0;
    int64_t Unchanged = 0;
};

// Reads the file line by line (its own separator rule and header words) and writes every
// readable line in one transaction. developerName serves for lines that name no developer.
// 1 when the file was read (even when no line could be imported); 0 when its text is empty,
// the developer name is empty, or the database refused the file (its COMMIT failed, or a line
// met a full disk, another program's lock or a damaged file, which stops the file at once):
// then nothing has been written, every counter is 0, and for a refusal DatabaseRefusedFile()
// (ImportReport.h) is true. Must not be called inside a transaction.
int ImportDevTimesCsv(const QString& path, const QString& developerName, DevTimeCounters& counters);

} // namespace csvimport
