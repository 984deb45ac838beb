#include "storage/DevTimes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>

#include "storage/Db.h"
#include "storage/Parsers.h"
#include "storage/Schema.h"

namespace storage {

namespace {

// Binds the five values of a development time's key to marks 1 to 5.
void BindDevTimeKey(int64_t filmId, int64_t developerId, const QString& dilution, const QString& iso,
                    double temperatureC)
{
    BindInt(1, static_cast<int32_t>(filmId));
    BindInt(2, static_cast<int32_t>(developerId));
    BindText(3, dilution);
    BindText(4, iso);
    BindDouble(5, temperatureC);
}

struct LetterDilution {
    char Letter;
    double Factor;
};

constexpr LetterDilution kLetterDilutions[] = {
    {'a', 16}, {'b', 32}, {'c', 20}, {'d', 40}, {'e', 48}, {'f', 80}, {'g', 120}, {'h', 64},
};

bool IsSpaceChar(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

} // namespace

void DefaultDeveloperCoefficients(DeveloperCoefficients& coefficients)
{
    coefficients = DeveloperCoefficients{};
}

CoefficientRange RangeOf(Coefficient coefficient)
{
    switch (coefficient) {
    case Coefficient::TempCoeffPct: return {0, 20};
    case Coefficient::RotaryReduction: return {0.3, 1.5};
    case Coefficient::PushFactor: return {1, 3};
    case Coefficient::PullFactor: return {0.3, 1.2};
    case Coefficient::DilutionExponent: return {0, 2.5};
    }
    return {};
}

bool IsInRange(Coefficient coefficient, double value)
{
    const CoefficientRange range = RangeOf(coefficient);
    return value >= range.Low && value <= range.High;   // false for NaN
}

double ValueOf(const DeveloperCoefficients& coefficients, Coefficient coefficient)
{
    switch (coefficient) {
    case Coefficient::TempCoeffPct: return coefficients.TempCoeffPct;
    case Coefficient::RotaryReduction: return coefficients.RotaryReduction;
    case Coefficient::PushFactor: return coefficients.PushFactor;
    case Coefficient::PullFactor: return coefficients.PullFactor;
    case Coefficient::DilutionExponent: return coefficients.DilutionExponent;
    }
    return 0;
}

bool LoadDeveloperCoefficients(const QString& developerName, DeveloperCoefficients& coefficients)
{
    DefaultDeveloperCoefficients(coefficients);
    BindText(1, developerName);
    if (!StartQuery(QStringLiteral(
            "SELECT temp_coeff_pct, rotary_reduction, push_factor, pull_factor, dilution_exponent, "
            "auto_corr, stock_film_pct, coeff_validated FROM developers WHERE name = ?")))
        return false;
    if (NextRow()) {
        // A stored value that is no number (infinite, from another program) is as unreadable
        // as a missing one: the default stands, and no window shows "inf".
        const auto read = [](int column, double& target) {
            const double value = ColumnDouble(column);
            if (std::isfinite(value))
                target = value;
        };
        read(0, coefficients.TempCoeffPct);
        read(1, coefficients.RotaryReduction);
        read(2, coefficients.PushFactor);
        read(3, coefficients.PullFactor);
        read(4, coefficients.DilutionExponent);
        coefficients.AutoCorr = ColumnInt64(5) != 0 ? 1 : 0;
        read(6, coefficients.StockFilmPct);
        coefficients.CoeffValidated = ColumnInt64(7) != 0 ? 1 : 0;
    }
    const bool read = LastDbErrorCode() == 0;
    FinishQuery();
    if (!read)
        DefaultDeveloperCoefficients(coefficients);
    return read;
}

bool LoadDevTime(int64_t id, DevTimeRow& row)
{
    if (!FitsInt32(id))
        return false;
    BindInt(1, static_cast<int32_t>(id));
    if (!StartQuery(QStringLiteral(
            "SELECT t.id, d.name, f.name, t.dilution, t.iso, t.temperature_c, t.duration_sec "
            "FROM dev_times t JOIN films f ON f.id = t.film_id "
            "JOIN developers d ON d.id = t.developer_id WHERE t.id = ?")))
        return false;
    const bool found = NextRow();
    if (found)
        ReadDevTimeRow(row);
    FinishQuery();
    return found;
}

void ReadDevTimeRow(DevTimeRow& row)
{
    row.Id = ColumnId(0);
    row.Developer = ColumnText(1);
    row.Film = ColumnText(2);
    row.Dilution = ColumnText(3);
    row.Iso = ColumnText(4);
    // No number stands in for a temperature that cannot be read: the windows show none, and a
    // correction from it cannot be computed.
    row.TemperatureC = ColumnTemperature(5, std::numeric_limits<double>::quiet_NaN());
    row.DurationSec = ColumnInt(6);
}

int64_t GetOrCreateNamedId(NamedTable table, const QString& name)
{
    // The table name comes from the schema, never from outside.
    const QString tableName = TableName(table == NamedTable::Films ? Table::Films : Table::Developers);
    BindText(1, name);
    // An existing name is ignored, not refused: a failure here is the database's (full, locked),
    // and its error must stay readable for the caller.
    if (!ExecSql(QStringLiteral("INSERT OR IGNORE INTO ") + tableName + QStringLiteral(" (name) VALUES (?)")))
        return 0;
    BindText(1, name);
    if (!StartQuery(QStringLiteral("SELECT id FROM ") + tableName + QStringLiteral(" WHERE name = ?")))
        return 0;
    // A row whose id exceeds 32 bits is no usable row: 0, never the row at the clamped id.
    const int64_t id = NextRow() ? ColumnId(0) : 0;
    FinishQuery();
    return id;
}

int64_t ExistingDevTimeDuration(int64_t filmId, int64_t developerId, const QString& dilution,
                                const QString& iso, double temperatureC)
{
    if (!FitsInt32(filmId) || !FitsInt32(developerId))
        return -1;
    BindDevTimeKey(filmId, developerId, dilution, iso, temperatureC);
    if (!StartQuery(QStringLiteral(
            "SELECT duration_sec FROM dev_times WHERE film_id = ? AND developer_id = ? "
            "AND dilution = ? AND iso = ? AND temperature_c = ?")))
        return -1;
    const int64_t duration = NextRow() ? ColumnInt(0) : -1;
    FinishQuery();
    return duration;
}

int UpsertDevTime(int64_t filmId, int64_t developerId, const QString& dilution, const QString& iso,
                  double temperatureC, int64_t durationSec)
{
    return UpsertDevTimeReporting(filmId, developerId, dilution, iso, temperatureC, durationSec)
            != DevTimeWrite::Failed
        ? 1 : 0;
}

DevTimeWrite UpsertDevTimeReporting(int64_t filmId, int64_t developerId, const QString& dilution,
                                    const QString& iso, double temperatureC, int64_t durationSec,
                                    int64_t newRowId)
{
    // A duration that does not fit the column's 32-bit reading is refused, never wrapped.
    if (!FitsInt32(filmId) || !FitsInt32(developerId) || !FitsInt32(durationSec) || !DbHandle())
        return DevTimeWrite::Failed;
    BindDevTimeKey(filmId, developerId, dilution, iso, temperatureC);
    BindInt(6, static_cast<int32_t>(durationSec));
    if (newRowId != 0)
        BindInt64(7, newRowId);
    // An update keeps last_insert_rowid as it was; only an insertion sets it to the new id.
    sqlite3_set_last_insert_rowid(DbHandle(), 0);
    const bool ran = newRowId == 0
        ? ExecSql(QStringLiteral(
              "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
              "VALUES (?, ?, ?, ?, ?, ?) "
              "ON CONFLICT (film_id, developer_id, dilution, iso, temperature_c) "
              "DO UPDATE SET duration_sec = excluded.duration_sec "
              "WHERE duration_sec <> excluded.duration_sec"))
        : ExecSql(QStringLiteral(
              "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec, id) "
              "VALUES (?, ?, ?, ?, ?, ?, ?) "
              "ON CONFLICT (film_id, developer_id, dilution, iso, temperature_c) "
              "DO UPDATE SET duration_sec = excluded.duration_sec "
              "WHERE duration_sec <> excluded.duration_sec"));
    if (!ran)
        return DevTimeWrite::Failed;
    if (ChangedRows() == 0)
        return DevTimeWrite::Unchanged;
    return sqlite3_last_insert_rowid(DbHandle()) != 0 ? DevTimeWrite::Added : DevTimeWrite::Updated;
}

int DevTimesExistForPair(int64_t filmId, int64_t developerId)
{
    if (!FitsInt32(filmId) || !FitsInt32(developerId))
        return 0;
    BindInt(1, static_cast<int32_t>(filmId));
    BindInt(2, static_cast<int32_t>(developerId));
    // The unique key begins with these two columns: one seek in its index.
    if (!StartQuery(QStringLiteral("SELECT 1 FROM dev_times WHERE film_id = ? AND developer_id = ? LIMIT 1")))
        return -1;
    const bool found = NextRow();
    const bool failed = !found && LastDbErrorCode() != 0;
    FinishQuery();
    return failed ? -1 : found ? 1 : 0;
}

namespace {

// Rows per insert statement: each statement costs its own start and end (the id sequence of
// the table is read and written once per statement), shared here by the rows it carries.
constexpr size_t kRowsPerInsert = 100;

QString MultiRowInsertText(size_t rows, bool withIds)
{
    QString sql = withIds
        ? QStringLiteral("INSERT INTO dev_times (id, film_id, developer_id, dilution, iso, temperature_c, "
                         "duration_sec) VALUES ")
        : QStringLiteral("INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, "
                         "duration_sec) VALUES ");
    const QString marks = withIds ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?, ?)");
    for (size_t i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += marks;
    }
    return sql;
}

} // namespace

int64_t NextDevTimeId()
{
    // AUTOINCREMENT: past both the largest id in the table and the largest it ever gave. A table
    // made without it (by another program) keeps no such sequence.
    if (!StartQuery(QStringLiteral(
            "SELECT (SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'dev_times') "
            "LIKE '%AUTOINCREMENT%', "
            "MAX(COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'dev_times'), 0), "
            "COALESCE((SELECT MAX(id) FROM dev_times), 0))")))
        return 0;
    const bool sequenced = NextRow() && ColumnInt64(0) == 1;
    const int64_t largest = sequenced ? ColumnInt64(1) : -1;
    FinishQuery();
    return largest >= 0 && largest < INT64_MAX ? largest + 1 : 0;
}

bool ReserveDevTimeIds(int64_t lastGiven)
{
    // The sequence row exists once the table has given an id; before that it is created.
    BindInt64(1, lastGiven);
    return ExecSql(QStringLiteral(
               "UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'dev_times' AND seq < ?1; "
               "INSERT INTO sqlite_sequence (name, seq) SELECT 'dev_times', ?1 "
               "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'dev_times')"))
        == 1;
}

bool InsertNewDevTimes(const std::vector<DevTimeValues>& rows, size_t first, size_t count)
{
    if (first > rows.size() || count > rows.size() - first)
        return false;
    const bool withIds = count > 0 && rows[first].Id != 0;
    for (size_t i = first; i < first + count; ++i) {
        const DevTimeValues& row = rows[i];
        // A duration that does not fit the column's 32-bit reading is refused, never wrapped.
        if (!FitsInt32(row.FilmId) || !FitsInt32(row.DeveloperId) || !FitsInt32(row.DurationSec)
            || row.Id < 0 || (row.Id != 0) != withIds)
            return false;
    }
    // Several statements make one group: a refusal in a later one must undo the earlier ones.
    const bool grouped = count > kRowsPerInsert;
    if (grouped && !BeginSavepoint())
        return false;
    static const QString fullText = MultiRowInsertText(kRowsPerInsert, false);
    static const QString fullTextWithIds = MultiRowInsertText(kRowsPerInsert, true);
    const int valuesPerRow = withIds ? 7 : 6;
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(kRowsPerInsert, count - done);
        for (size_t k = 0; k < n; ++k) {
            const DevTimeValues& row = rows[first + done + k];
            int mark = static_cast<int>(k) * valuesPerRow;
            if (withIds)
                BindInt64(++mark, row.Id);
            BindInt(mark + 1, static_cast<int32_t>(row.FilmId));
            BindInt(mark + 2, static_cast<int32_t>(row.DeveloperId));
            BindTextUtf8(mark + 3, row.Dilution);
            BindTextUtf8(mark + 4, row.Iso);
            BindDouble(mark + 5, row.TemperatureC);
            BindInt(mark + 6, static_cast<int32_t>(row.DurationSec));
        }
        const QString text = n < kRowsPerInsert ? MultiRowInsertText(n, withIds)
            : withIds                           ? fullTextWithIds
                                                : fullText;
        if (!ExecSql(text)) {
            if (grouped)
                RollbackToSavepoint();
            return false;
        }
        done += n;
    }
    return !grouped || ReleaseSavepoint();
}

bool IsNumberChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char(',');
}

double NamedDilutionFactor(const QString& text)
{
    QString t = text.trimmed().toLower();
    if (t.startsWith(QLatin1String("dilution ")))
        t = t.mid(9).trimmed();
    else if (t.startsWith(QLatin1String("dil.")) || t.startsWith(QLatin1String("dil ")))
        t = t.mid(4).trimmed();
    if (t.size() != 1)
        return 0;
    for (const LetterDilution& d : kLetterDilutions)
        if (t.at(0) == QLatin1Char(d.Letter))
            return d.Factor;
    return 0;
}

double DilutionFactor(const QString& text)
{
    const QString t = text.trimmed().toLower();
    const qsizetype n = t.size();
    if (n == 0)
        return 0;
    if (t.startsWith(QLatin1String("stock")) || t.startsWith(QLatin1String("pur"))
        || t.startsWith(QLatin1String("neat")))
        return 1;
    const double named = NamedDilutionFactor(t);
    if (named > 0)
        return named;

    qsizetype i = 0;
    while (i < n && !IsNumberChar(t.at(i)))
        ++i;
    const qsizetype firstStart = i;
    while (i < n && IsNumberChar(t.at(i)))
        ++i;
    QString first = t.mid(firstStart, i - firstStart);
    while (i < n && IsSpaceChar(t.at(i)))
        ++i;
    if (i >= n)
        return 0;
    const QChar sign = t.at(i);
    if (sign != QLatin1Char('+') && sign != QLatin1Char(':') && sign != QLatin1Char('/'))
        return 0;
    ++i;
    while (i < n && IsSpaceChar(t.at(i)))
        ++i;
    const qsizetype secondStart = i;
    while (i < n && IsNumberChar(t.at(i)))
        ++i;
    QString second = t.mid(secondStart, i - secondStart);
    if (first.isEmpty() || second.isEmpty())
        return 0;

    const double a = ReadDecimalNumber(first.replace(QLatin1Char(','), QLatin1Char('.')));
    const double b = ReadDecimalNumber(second.replace(QLatin1Char(','), QLatin1Char('.')));
    if (!(a > 0))
        return 0;
    const double factor = (a + b) / a;
    // A number too long for a double (hundreds of digits) gives no usable ratio.
    return std::isfinite(factor) ? factor : 0;
}

} // namespace storage
