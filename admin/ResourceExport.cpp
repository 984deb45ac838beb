#include "admin/ResourceExport.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>
#include <QStringList>

#include "admin/TableCsvFile.h"
#include "csvimport/ResourceImport.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "storage/Paths.h"
#include "storage/Steps.h"
#include "timer/Format.h"

namespace admin {

namespace {

// The last column tells whether the duration and the temperature can be written as they are
// (see TimeValuesWritable).
const QString kTimesQuery = QStringLiteral(
    "SELECT d.name, f.name, t.dilution, t.iso, t.temperature_c, t.duration_sec, "
    "typeof(t.duration_sec) = 'integer' AND typeof(t.temperature_c) IN ('integer', 'real') FROM dev_times t "
    "JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id "
    "ORDER BY d.name COLLATE NOCASE, f.name COLLATE NOCASE, t.dilution, t.temperature_c");
const QString kDevelopersQuery = QStringLiteral(
    "SELECT d.name, f.name, t.iso, t.dilution, t.duration_sec, t.temperature_c, "
    "typeof(t.duration_sec) = 'integer' AND typeof(t.temperature_c) IN ('integer', 'real') FROM dev_times t "
    "JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id "
    "ORDER BY d.name COLLATE NOCASE, f.name COLLATE NOCASE, t.dilution, t.temperature_c");
const QString kCoefficientsQuery = QStringLiteral(
    "SELECT name, temp_coeff_pct, rotary_reduction, push_factor, pull_factor, dilution_exponent, auto_corr, "
    "typeof(temp_coeff_pct) IN ('integer', 'real') AND typeof(rotary_reduction) IN ('integer', 'real') "
    "AND typeof(push_factor) IN ('integer', 'real') AND typeof(pull_factor) IN ('integer', 'real') "
    "AND typeof(dilution_exponent) IN ('integer', 'real') AND typeof(auto_corr) = 'integer' "
    "FROM developers ORDER BY name COLLATE NOCASE");

const QString kSemicolon = QStringLiteral(";");

// A load of the storage layer leaves an error text exactly when its query failed.
bool LastQueryFailed()
{
    return !storage::LastDbErrorText().isEmpty();
}

// A development time the resource formats carry as it is: a whole duration the times importer
// reads back (1 s up to the 32-bit limit) and a finite temperature it accepts (from -100 °C).
// Anything else would be written as another value (a clamped duration, "0 °C").
bool TimeValuesWritable(int durationColumn, int temperatureColumn, int typesColumn)
{
    if (storage::ColumnInt(typesColumn) == 0)
        return false;
    const int64_t seconds = storage::ColumnInt64(durationColumn);
    const double temperature = storage::ColumnDouble(temperatureColumn);
    return seconds >= 1 && storage::FitsInt32(seconds) && std::isfinite(temperature) && temperature >= -100;
}

// Runs the query and writes one line per row with lineOfRow, which returns false for a row
// the format cannot carry; -1 on any failure (no file is left then).
template <typename LineOfRow>
int64_t WriteQueryFile(const QString& path, const QString& header, const QString& query, LineOfRow lineOfRow)
{
    std::unique_ptr<CsvFile> file = CreateCsvFile(path);
    if (!file)
        return -1;
    WriteCsvLine(*file, header);
    if (!storage::StartQuery(query)) {
        storage::FinishQuery();
        return -1;
    }
    int64_t lines = 0;
    QString line;
    while (storage::NextRow()) {
        if (!lineOfRow(line)) {
            storage::FinishQuery();
            return -1;
        }
        WriteCsvLine(*file, line);
        ++lines;
    }
    const bool failed = LastQueryFailed();
    storage::FinishQuery();
    if (failed || !CloseCsvFile(*file))
        return -1;
    return lines;
}

} // namespace

QString FormatMinSec(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return timer::TwoDigits(seconds / 60) + QLatin1Char(':') + timer::TwoDigits(seconds % 60);
}

QString FormatMinSecWithUnit(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QString::number(seconds / 60) + QLatin1Char(':') + timer::TwoDigits(seconds % 60) + QStringLiteral(" min");
}

QString FormatTwoDecimals(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    // std::to_chars rounds the exact binary value, ties to even, and never uses the locale.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return QStringLiteral("0.00");
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

QString AgitationModeWord(const storage::AgitationPlan& plan)
{
    switch (plan.Mode) {
    case 1:
        return QStringLiteral("Continue");
    case 2:
        return QStringLiteral("Programmée");
    default:
        return QStringLiteral("Aucune");
    }
}

QString PositiveIntOrEmpty(int64_t value)
{
    return value > 0 ? QString::number(value) : QString();
}

int64_t WriteDevTimesPerDeveloper(const QString& folder)
{
    if (!storage::StartQuery(kTimesQuery)) {
        storage::FinishQuery();
        return -1;
    }
    int64_t files = 0;
    std::unique_ptr<CsvFile> file;
    QString openDeveloper;
    QStringList written;
    const auto fail = [&written] {
        storage::FinishQuery();
        RemoveWrittenFiles(written);
        return int64_t{-1};
    };
    while (storage::NextRow()) {
        if (!TimeValuesWritable(5, 4, 6))
            return fail();
        const QString developer = storage::ColumnText(0);
        if (!file || developer != openDeveloper) {
            if (file) {
                if (!CloseCsvFile(*file))
                    return fail();
                written << file->Path;
            }
            file = CreateCsvFile(storage::JoinPath(folder, storage::SafeFileName(developer) + QStringLiteral(".csv")));
            if (!file)
                return fail();
            openDeveloper = developer;
            ++files;
            WriteCsvLine(*file, QStringLiteral("Film;Dilution;ISO;Temps;Température"));
        }
        const QStringList fields{
            QuoteCsvField(storage::ColumnText(1)),
            QuoteCsvField(storage::ColumnText(2)),
            QuoteCsvField(storage::ColumnText(3)),
            FormatMinSecWithUnit(storage::ColumnInt64(5)),
            timer::FormatOneDecimal(storage::ColumnDouble(4)) + QStringLiteral(" °C"),
        };
        WriteCsvLine(*file, fields.join(kSemicolon));
    }
    if (LastQueryFailed() || (file && !CloseCsvFile(*file)))
        return fail();
    storage::FinishQuery();
    return files;
}

int64_t WriteDevelopersCsv(const QString& path)
{
    return WriteQueryFile(path, QStringLiteral("Révélateur;Film;ISO;Dilution;Temps;Température"), kDevelopersQuery, [](QString& line) {
        if (!TimeValuesWritable(4, 5, 6))
            return false;
        const QStringList fields{
            QuoteCsvField(storage::ColumnText(0)),
            QuoteCsvField(storage::ColumnText(1)),
            QuoteCsvField(storage::ColumnText(2)),
            QuoteCsvField(storage::ColumnText(3)),
            FormatMinSec(storage::ColumnInt64(4)),
            timer::FormatOneDecimal(storage::ColumnDouble(5)) + QStringLiteral("°"),
        };
        line = fields.join(kSemicolon);
        return true;
    });
}

int64_t WriteCoefficientsCsv(const QString& path)
{
    return WriteQueryFile(
        path, QStringLiteral("Révélateur;Temp_pct_par_C;Rotatif;Push_par_stop;Pull_par_stop;Exposant_dilution;Corrections_auto"),
        kCoefficientsQuery, [](QString& line) {
            // A coefficient that is not a finite number, or a flag beyond 32 bits, would be
            // written as another value.
            if (storage::ColumnInt(7) == 0 || !storage::FitsInt32(storage::ColumnInt64(6)))
                return false;
            QStringList fields{QuoteCsvField(storage::ColumnText(0))};
            for (int column = 1; column <= 5; ++column) {
                const double value = storage::ColumnDouble(column);
                if (!std::isfinite(value))
                    return false;
                fields << FormatTwoDecimals(value);
            }
            fields << QString::number(storage::ColumnInt64(6));
            line = fields.join(kSemicolon);
            return true;
        });
}

int64_t WriteSuitesCsv(const QString& path)
{
    std::unique_ptr<CsvFile> file = CreateCsvFile(path);
    if (!file)
        return -1;
    WriteCsvLine(*file, QStringLiteral("Suite;Ordre;Étape;Durée;Agitation;Début;Toutes;Pendant;Milieu"));
    std::vector<storage::NamedId> suites;
    storage::LoadSequenceList(suites);
    if (LastQueryFailed())
        return -1;
    // The suites and steps the program cannot read (an id or a value beyond 32 bits) are left out
    // of the lists: the file would silently lack them.
    if (storage::QueryScalarInt64(QStringLiteral("SELECT COUNT(*) FROM sequences")) != static_cast<int64_t>(suites.size()))
        return -1;
    int64_t lines = 0;
    std::vector<storage::StepDef> steps;
    for (const storage::NamedId& suite : suites) {
        storage::LoadStepsOfSequence(suite.Id, steps);
        if (LastQueryFailed())
            return -1;
        storage::BindInt64(1, suite.Id);
        if (storage::QueryScalarInt64(QStringLiteral("SELECT COUNT(*) FROM sequence_steps WHERE sequence_id = ?"))
            != static_cast<int64_t>(steps.size()))
            return -1;
        int64_t rank = 0;
        for (const storage::StepDef& step : steps) {
            QStringList fields{QuoteCsvField(suite.Name), QString::number(++rank), QuoteCsvField(step.Label),
                               FormatMinSec(step.DurationSec), AgitationModeWord(step.Agit)};
            if (step.Agit.Mode == 2) {
                fields << PositiveIntOrEmpty(step.Agit.InitSec) << PositiveIntOrEmpty(step.Agit.EverySec)
                       << PositiveIntOrEmpty(step.Agit.DurSec) << PositiveIntOrEmpty(step.Agit.MidSec);
            } else {
                fields << QString() << QString() << QString() << QString();
            }
            WriteCsvLine(*file, fields.join(kSemicolon));
            ++lines;
        }
    }
    if (!CloseCsvFile(*file))
        return -1;
    return lines;
}

int64_t WriteResourceCsvFiles(const QString& folder)
{
    const QString developers = storage::JoinPath(folder, QStringLiteral("Revelateurs.csv"));
    const QString coefficients = storage::JoinPath(folder, QStringLiteral("Coefficients.csv"));
    if (WriteDevelopersCsv(developers) < 0)
        return -1;
    if (WriteCoefficientsCsv(coefficients) < 0) {
        RemoveWrittenFiles({developers});
        return -1;
    }
    if (WriteSuitesCsv(storage::JoinPath(folder, QStringLiteral("Suites.csv"))) < 0) {
        RemoveWrittenFiles({developers, coefficients});
        return -1;
    }
    return 3;
}

bool ImportResourceFilesOfFolder(const QString& folder, int protectUserEdits, csvimport::ImportCounters& counters)
{
    int64_t fileCount = 0;
    int64_t unchangedCount = 0;
    return csvimport::ImportCsvFilesOfFolder(folder, csvimport::FingerprintPolicy::Ignore, protectUserEdits, counters,
                                             fileCount, unchangedCount);
}

} // namespace admin
