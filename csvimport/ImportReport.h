#pragma once
// What an import of resource CSV files did: counters, report lines and the texts built from them.
#include <cstdint>
#include <QString>

namespace csvimport {

// Kinds of resource CSV files.
enum CsvKind : int { CsvKindUnknown = 0, CsvKindDevTimes = 1, CsvKindCoefficients = 2, CsvKindSuites = 3 };

// The counters only grow during one import; ResetImportCounters starts them again.
struct ImportCounters {
    int64_t FilesProcessed = 0;
    int64_t DevTimesAdded = 0;
    int64_t DevTimesUpdated = 0;
    int64_t DevTimesUnchanged = 0;
    int64_t DevTimesUnreadable = 0;
    int64_t DevTimesZeroTime = 0;
    int64_t CoeffsUpdated = 0;
    int64_t CoeffsKept = 0;
    int64_t SuitesAdded = 0;
    int64_t SuitesUpdated = 0;
    int64_t SuitesUnchanged = 0;
    int64_t SuitesKept = 0;
    int64_t FilesFailed = 0;
    // At most 12 lines, each ended by "\n"; written by AddReportLine only. Plain text: the
    // lines carry names taken from files.
    QString Report;
};

// The result of one import of the resource CSV folder; the caller owns it.
struct ImportRun {
    QString Folder;
    int64_t FolderExists = 0;
    int64_t FileCount = 0;
    int64_t UnchangedCount = 0;
    ImportCounters Counters;
};

// When the database refuses a file's changes (its COMMIT fails, the disk is full, another
// program holds the database locked, the file is damaged) the importer notes it here, so that
// the file's report line says so instead of blaming the file. ClearDatabaseRefusal is called
// before each file; DatabaseRefusedFile tells whether the last file was refused, and
// DatabaseRefusalEndsImport whether the same failure would meet every further file.
void ClearDatabaseRefusal();
void NoteDatabaseRefusal();
bool DatabaseRefusedFile();
bool DatabaseRefusalEndsImport();
// The report line of a file whose changes the database refused.
QString DatabaseRefusalLine(const QString& fileName);

void ResetImportCounters(ImportCounters& counters);
// Appends the line and a line feed unless the report already holds 12 lines.
void AddReportLine(ImportCounters& counters, const QString& line);
// The multi-line report of the counters.
QString ImportReportText(const ImportCounters& counters);
// The text to show after a folder import: one line at start-up, else the report. Empty when
// there is nothing to say.
QString ImportSummaryText(const ImportRun& run, int atStartUp);

} // namespace csvimport
