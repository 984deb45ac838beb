// The coefficients importer on arbitrary text, against a real database.
#include <cstdint>
#include <cstdlib>
#include <QByteArray>

#include "csvimport/CoefficientsImport.h"
#include "csvimport/Csv.h"
#include "fuzz/FuzzDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::OpenDatabaseOnce();
    // The first byte chooses whether user edits are protected; some developers carry the mark.
    const int protect = size > 0 && (data[0] & 1) ? 1 : 0;
    storage::ExecSql(QStringLiteral(
        "INSERT OR IGNORE INTO developers (name, coeff_user) VALUES ('Rodinal', 1), ('D-76', 0)"));
    const QString text = csvimport::DecodeTextBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    csvimport::ImportCounters counters;
    csvimport::ImportCoefficientsCsv(text, protect, counters);
    fuzzsupport::CheckNoOpenTransaction();
    if (counters.Report.count(QChar(u'\n')) > 12 || counters.FilesFailed > 1) {
        std::abort();
    }
    // Whatever was written lies within the accepted ranges.
    if (storage::QueryScalarInt(QStringLiteral(
            "SELECT COUNT(*) FROM developers WHERE NOT (temp_coeff_pct BETWEEN 0 AND 20 "
            "AND rotary_reduction BETWEEN 0.3 AND 1.5 AND push_factor BETWEEN 1 AND 3 "
            "AND pull_factor BETWEEN 0.3 AND 1.2 AND dilution_exponent BETWEEN 0 AND 2.5 "
            "AND auto_corr IN (0, 1))")) != 0) {
        std::abort();
    }
    storage::ExecSql(QStringLiteral("DELETE FROM developers"));
    return 0;
}
