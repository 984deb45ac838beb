// The development-times importer on arbitrary files, against a real database.
#include <cstdint>
#include <cstdlib>

#include "csvimport/DevTimesImport.h"
#include "csvimport/ResourceImport.h"
#include "fuzz/FuzzDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::OpenDatabaseOnce();
    const QString path = fuzzsupport::WriteInput(data, size, QStringLiteral("Fuzz.csv"));
    csvimport::SniffCsvKind(path);

    csvimport::DevTimeCounters counters;
    const int result = csvimport::ImportDevTimesCsv(path, QStringLiteral("Fuzz"), counters);
    fuzzsupport::CheckNoOpenTransaction();
    if (counters.Imported != counters.Added + counters.Updated + counters.Unchanged) {
        std::abort();
    }
    if (result == 0 && (counters.Imported != 0 || counters.Unreadable != 0 || counters.ZeroTime != 0)) {
        std::abort();
    }
    // Every stored duration fits the column's 32-bit range and is positive.
    if (storage::QueryScalarInt(QStringLiteral(
            "SELECT COUNT(*) FROM dev_times WHERE duration_sec < 1 OR duration_sec > 2147483647")) != 0) {
        std::abort();
    }
    if (storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")) != counters.Added) {
        std::abort();   // the tables were emptied before this input
    }

    // Again, now that every name is stored: each line compares with the table, nothing is new.
    csvimport::DevTimeCounters again;
    if (csvimport::ImportDevTimesCsv(path, QStringLiteral("Fuzz"), again) != result || again.Added != 0
        || again.Imported != counters.Imported) {
        std::abort();
    }
    fuzzsupport::CheckNoOpenTransaction();

    // The same file through the resource path, which decides its kind itself.
    csvimport::ImportCounters all;
    csvimport::ImportResourceCsvFile(path, 1, all);
    fuzzsupport::CheckNoOpenTransaction();
    storage::ExecSql(QStringLiteral(
        "DELETE FROM dev_times; DELETE FROM films; DELETE FROM developers; "
        "DELETE FROM sequence_steps; DELETE FROM sequences"));
    return 0;
}
