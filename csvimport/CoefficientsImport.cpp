/*
 * Imports developer coefficients from CSV text: the header is matched against alias lists to find
 * the columns, and each later record is read into a DeveloperCoefficients that starts from
 * defaults, checked against every coefficient's range, and written to the developers row found or
 * created by name. All rows of one file go through one transaction; a database failure that ends
 * work rolls it back, puts CoeffsUpdated and CoeffsKept back to their values before the file and
 * counts the file as failed. A row marked as edited by the user is kept when protectUserEdits is
 * 1; otherwise it is overwritten and its mark cleared, and rows whose values did not change are
 * not rewritten. The result is 0 on every path, so outcomes are read from counters.
 */
#include "csvimport/CoefficientsImport.h"

#include <limits>

#include "csvimport/ImportReport.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Parsers.h"

namespace csvimport {

namespace {

// Compared with what ParseDecimalOrMissing returns, to tell a field without a readable number from
// a value.
const double kMissing = -999999999.0;

} // namespace

// Header order wins over alias order: the first column matching any alias is returned, -1 when
// none does. The aliases are compared as written, so they must already be in the form
// NormaliseHeader gives.
int64_t FindColumnByAliases(const CsvFields& header, const QString& aliases)
{
    const QStringList names = aliases.split(QChar(u'|'));
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString folded = NormaliseHeader(header.at(i));
        for (const QString& alias : names) {
            if (folded == alias) {
                return static_cast<int64_t>(i);
            }
        }
    }
    return -1;
}

// A row whose fields are all empty after trimming, or that has no fields at all, counts as blank.
bool IsBlankRow(const CsvFields& fields)
{
    for (const QString& field : fields) {
        if (!field.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

// Skips spaces only, then an optional sign, then reads digits up to the first other character:
// "12abc" gives 12, " -3" gives -3, and "" or "abc" gives 0.
int64_t LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text.at(i) == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < size && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    while (i < size && text.at(i) >= u'0' && text.at(i) <= u'9') {
        const int digit = text.at(i).unicode() - u'0';
        // Saturates instead of overflowing: once the value reaches the int64 maximum it stays
        // there, and a "-" then gives its negative.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        ++i;
    }
    return negative ? -value : value;
}

int ImportCoefficientsCsv(const QString& text, int protectUserEdits, ImportCounters& counters)
{
    CsvCursor cursor;
    CsvFields header;
    if (!StartCsvText(text, cursor, header)) {
        return 0;
    }
    const int64_t colName = FindColumnByAliases(header, QStringLiteral("revelateur|developer|developpeur"));
    const int64_t colTemp = FindColumnByAliases(header, QStringLiteral("temp_pct_par_c|temp_pct"));
    const int64_t colRotary = FindColumnByAliases(header, QStringLiteral("rotatif|rotatif_facteur"));
    const int64_t colPush = FindColumnByAliases(header, QStringLiteral("push_par_stop|push"));
    const int64_t colPull = FindColumnByAliases(header, QStringLiteral("pull_par_stop|pull"));
    const int64_t colExponent = FindColumnByAliases(header, QStringLiteral("exposant_dilution|exposant"));
    const int64_t colAuto = FindColumnByAliases(header, QStringLiteral("corrections_auto|correction_auto"));
    // Only the developer name and temperature columns are required; any other missing column
    // leaves its default.
    if (colName < 0 || colTemp < 0) {
        AddReportLine(counters, QStringLiteral("Coefficients : colonnes Révélateur et Temp_pct_par_C obligatoires."));
        ++counters.FilesFailed;
        return 0;
    }

    // Blank records are counted too, so a reported number is the record's position, with the
    // header as 1.
    int64_t recordNumber = 1;   // the header is record 1
    const int64_t updatedBefore = counters.CoeffsUpdated;
    const int64_t keptBefore = counters.CoeffsKept;
    const bool begun = storage::BeginTransaction();
    // A full disk, another program's lock or a damaged file would fail every later line too:
    // the file stops there, nothing of it is kept, and it is tried again at the next start.
    const auto refuse = [&] {
        if (storage::TransactionIsOpen()) {
            storage::RollbackTransaction();
        }
        NoteDatabaseRefusal();
        counters.CoeffsUpdated = updatedBefore;
        counters.CoeffsKept = keptBefore;
        ++counters.FilesFailed;
        return 0;
    };
    if (!begun) {
        return refuse();
    }
    CsvFields fields;
    while (ReadCsvRecord(cursor, fields)) {
        ++recordNumber;
        // A blank record is skipped without a report line.
        if (IsBlankRow(fields)) {
            continue;
        }
        const QString name = FieldAt(fields, colName).trimmed();
        storage::DeveloperCoefficients coefficients;
        storage::DefaultDeveloperCoefficients(coefficients);
        // Kept even when missing, so that the validity check below rejects the row.
        coefficients.TempCoeffPct = storage::ParseDecimalOrMissing(FieldAt(fields, colTemp));
        // A column the file lacks (-1) reads as an empty field: its default stays.
        const auto optional = [&fields](int64_t column, double& target) {
            const double value = storage::ParseDecimalOrMissing(FieldAt(fields, column));
            if (value != kMissing) {
                target = value;
            }
        };
        optional(colRotary, coefficients.RotaryReduction);
        optional(colPush, coefficients.PushFactor);
        optional(colPull, coefficients.PullFactor);
        optional(colExponent, coefficients.DilutionExponent);
        // -1 leaves auto_corr untouched; a non-empty field gives 1 when its leading integer is
        // non-zero, so "2" gives 1 and "0" or "non" gives 0.
        int autoCorrections = -1;
        if (colAuto >= 0) {
            const QString field = FieldAt(fields, colAuto).trimmed();
            if (!field.isEmpty()) {
                autoCorrections = LeadingInteger(field) != 0 ? 1 : 0;
            }
        }

        bool valid = !name.isEmpty() && coefficients.TempCoeffPct != kMissing;
        // Defaults are checked too, and a single value out of range rejects the whole row.
        for (const storage::Coefficient coefficient : storage::kCoefficients) {
            valid = valid && storage::IsInRange(coefficient, storage::ValueOf(coefficients, coefficient));
        }
        if (!valid) {
            AddReportLine(counters, QStringLiteral("Coefficients : ligne ") + QString::number(recordNumber)
                                        + QStringLiteral(" ignorée (valeurs absentes ou hors limites)."));
            continue;
        }

        const int64_t id = storage::GetOrCreateNamedId(storage::NamedTable::Developers, name);
        if (id <= 0) {
            if (storage::LastErrorEndsWork()) {
                return refuse();
            }
            // A failed look-up that does not end the work skips the row without a report line.
            continue;   // the developer could not be found nor created: nothing written
        }

        // The five values are bound, not written into the statement: no locale or quoting hazard.
        // The comparison and the update take them in the same order, the id last.
        const auto bindValues = [&coefficients, id]() {
            storage::BindDouble(1, coefficients.TempCoeffPct);
            storage::BindDouble(2, coefficients.RotaryReduction);
            storage::BindDouble(3, coefficients.PushFactor);
            storage::BindDouble(4, coefficients.PullFactor);
            storage::BindDouble(5, coefficients.DilutionExponent);
            storage::BindInt64(6, id);
        };
        int userMark = 0;
        bool changed = true;
        bindValues();
        // A single read gives the user mark and the summed gap to the file's values; a gap of
        // 0.0005 or less counts as unchanged, so 1.5004 over 1.5 is not rewritten. With no row
        // found, changed stays true and userMark 0.
        if (storage::StartQuery(QStringLiteral(
                "SELECT coeff_user, ABS(temp_coeff_pct - ?) + ABS(rotary_reduction - ?) + ABS(push_factor - ?) "
                "+ ABS(pull_factor - ?) + ABS(dilution_exponent - ?) FROM developers WHERE id = ?"))) {
            if (storage::NextRow()) {
                userMark = storage::ColumnInt(0);
                changed = storage::ColumnDouble(1) > 0.0005;
            }
        }
        // Called even when StartQuery fails, before the error check.
        storage::FinishQuery();
        if (storage::LastErrorEndsWork()) {
            return refuse();
        }

        // A protected row is counted as kept and also keeps its auto_corr, since this skips the
        // update below.
        if (userMark != 0 && protectUserEdits == 1) {
            ++counters.CoeffsKept;
            continue;
        }
        // A user-marked row is rewritten even with equal values, to clear coeff_user.
        if (changed || userMark != 0) {
            bindValues();
            if (storage::ExecSql(QStringLiteral(
                    "UPDATE developers SET temp_coeff_pct = ?, rotary_reduction = ?, push_factor = ?, "
                    "pull_factor = ?, dilution_exponent = ?, coeff_user = 0 WHERE id = ?")) == 1) {
                ++counters.CoeffsUpdated;
            } else if (storage::LastErrorEndsWork()) {
                return refuse();
            }
        }
        // Written whether or not the coefficients changed.
        if (autoCorrections == 0 || autoCorrections == 1) {
            storage::BindInt(1, autoCorrections);
            storage::BindInt64(2, id);
            if (!storage::ExecSql(QStringLiteral("UPDATE developers SET auto_corr = ? WHERE id = ?"))
                && storage::LastErrorEndsWork()) {
                return refuse();
            }
        }
    }
    if (!storage::CommitTransaction()) {
        NoteDatabaseRefusal();
        // Rolled back: nothing of this file is stored. Counting it as failed keeps its fingerprint
        // out of csv_imports, so it is tried again.
        counters.CoeffsUpdated = updatedBefore;
        counters.CoeffsKept = keptBefore;
        ++counters.FilesFailed;
    }
    return 0;
}

} // namespace csvimport
