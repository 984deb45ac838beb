#pragma once
// Import of the folder of resource CSV files (development times, coefficients, suites), with
// MD5 fingerprints in csv_imports so that unchanged files are skipped.
#include <cstdint>
#include <QString>

#include "csvimport/ImportReport.h"

namespace csvimport {

// What a folder import does with the MD5 fingerprints kept in csv_imports.
enum class FingerprintPolicy {
    SkipUnchanged,    // a file whose stored fingerprint is unchanged is skipped; the others recorded
    ImportAllRecord,  // every file imported, fingerprints recorded
    Ignore,           // every file imported; no fingerprint computed, compared or recorded
};

// A file name a folder import takes: extension "csv" in any case, not hidden (no leading ".").
bool IsCsvName(const QString& name);

// The argument "csv=", else the setting csv_import_dir, else the "csv" folder of the resources.
QString ResourceCsvFolder();

// Imports every CSV file of the import folder: development times first, then coefficients,
// then suites and unrecognised files. force 1 imports unchanged files too; protectUserEdits 1
// keeps suites and coefficients changed in the application. Everything lands in run.
// Must not be called inside a transaction.
void ImportResourceCsvFolder(int force, int protectUserEdits, ImportRun& run);

// Imports the CSV files of any folder in the same order (names without regard to case, then
// development times, coefficients, the rest), adding to counters, which are not reset.
// fileCount and unchangedCount receive the files listed and skipped. False when the folder
// cannot be listed (nothing imported). Must not be called inside a transaction.
bool ImportCsvFilesOfFolder(const QString& folder, FingerprintPolicy policy, int protectUserEdits,
                            ImportCounters& counters, int64_t& fileCount, int64_t& unchangedCount);

// Kind of a file from its first 2000 bytes read as UTF-8 (CsvKind values).
int SniffCsvKind(const QString& path);
// Kind from the first record of a decoded text (CsvKind values).
int CsvKindOfHeader(const QString& text);
// Imports one file of any kind; returns the kind decided from its decoded text (0 when empty
// or not recognised).
int ImportResourceCsvFile(const QString& path, int protectUserEdits, ImportCounters& counters);

// The stored fingerprint of a file name; empty when there is none.
QString StoredFingerprint(const QString& fileName);
// Stores (or replaces) the file's row; a failure is ignored.
void RecordCsvImport(const QString& fileName, const QString& fingerprint, int64_t imported, int64_t skipped);

} // namespace csvimport
