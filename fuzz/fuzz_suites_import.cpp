// The suites importer on arbitrary text, against a real database.
#include <cstdint>
#include <cstdlib>
#include <QByteArray>

#include "csvimport/Csv.h"
#include "csvimport/SuitesImport.h"
#include "fuzz/FuzzDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::OpenDatabaseOnce();
    const int protect = size > 0 && (data[0] & 1) ? 1 : 0;
    const QString text = csvimport::DecodeTextBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    csvimport::ImportCounters counters;
    csvimport::ImportSuitesCsv(text, protect, counters);
    fuzzsupport::CheckNoOpenTransaction();
    if (counters.Report.count(QChar(u'\n')) > 12 || counters.FilesFailed > 1) {
        std::abort();
    }
    if (storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequences")) != counters.SuitesAdded) {
        std::abort();   // the table was emptied before this input
    }
    // A second import of the same text finds every suite it wrote unchanged.
    csvimport::ImportCounters again;
    csvimport::ImportSuitesCsv(text, protect, again);
    fuzzsupport::CheckNoOpenTransaction();
    if (again.SuitesAdded != 0 || again.SuitesUpdated != 0 || again.SuitesUnchanged != counters.SuitesAdded) {
        std::abort();
    }
    storage::ExecSql(QStringLiteral("DELETE FROM sequence_steps; DELETE FROM sequences"));
    return 0;
}
