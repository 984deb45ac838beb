/*
 * Reads and writes the dev_times table through storage's statement calls: marks are bound with the
 * Bind calls, then a statement runs with StartQuery/NextRow/FinishQuery or with ExecSql. Saving
 * first turns the developer and film names into ids, creating them when needed, then inserts or
 * updates. It then purges unused films and developers while keeping the failure's error code for
 * reporting. The file also builds the labels of corrected rows (dilution tags, pushed ISO), the
 * text of the default agitation setting, the manager form's checks and the CSV import's texts.
 */
#include "tools/DevTimeRows.h"

#include <cmath>

#include "storage/Db.h"
#include "storage/Parsers.h"
#include "tools/DevTimeList.h"

namespace tools {

namespace {

// Its columns are id, developer name, film name, dilution, ISO, temperature and duration.
// ReadDevTimeRows reads queries started with this list.
const QString kRowColumns = QStringLiteral(
    "SELECT t.id, d.name, f.name, t.dilution, t.iso, t.temperature_c, t.duration_sec "
    "FROM dev_times t JOIN films f ON f.id = t.film_id JOIN developers d ON d.id = t.developer_id ");

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whole number as digits, without exponent whatever its size.
QString WholeNumberText(double x)
{
    // 1e20 gives "100000000000000000000" rather than "1e+20".
    return QString::number(x, 'f', 0);
}

// Fills the list from the query started just before.
void ReadDevTimeRows(std::vector<storage::DevTimeRow>& list)
{
    // Each row goes through storage::ReadDevTimeRow on a fresh DevTimeRow, then is appended.
    while (storage::NextRow()) {
        storage::DevTimeRow row;
        storage::ReadDevTimeRow(row);
        list.push_back(row);
    }
    // Ends the statement even when it gave no row.
    storage::FinishQuery();
}

// Binds film id, developer id, dilution, ISO, temperature and duration to marks 1 to 6.
void BindDevTimeValues(int64_t filmId, int64_t developerId, const storage::DevTimeRow& row)
{
    // The 32-bit casts depend on WriteDevTimeRow having checked every value with FitsInt32 first.
    storage::BindInt(1, static_cast<int32_t>(filmId));
    storage::BindInt(2, static_cast<int32_t>(developerId));
    storage::BindText(3, row.Dilution);
    storage::BindText(4, row.Iso);
    storage::BindDouble(5, row.TemperatureC);
    storage::BindInt(6, static_cast<int32_t>(row.DurationSec));
}

// existingId 0 inserts a row and a positive id updates that row. Returns the row's id, or 0 for a
// refused value or a failed statement.
int64_t WriteDevTimeRow(int64_t existingId, const storage::DevTimeRow& row)
{
    // A duration the 32-bit column cannot hold would be stored wrapped; an id outside that
    // range names no row.
    if (row.DurationSec <= 0 || !storage::FitsInt32(row.DurationSec) || !storage::FitsInt32(existingId)
        || existingId < 0 || !std::isfinite(row.TemperatureC))
        return 0;
    // The names are resolved before any mark is bound, because BindDevTimeValues needs both ids
    // and these calls may create a developer or film row.
    const int64_t developerId = storage::GetOrCreateNamedId(storage::NamedTable::Developers, row.Developer);
    const int64_t filmId = storage::GetOrCreateNamedId(storage::NamedTable::Films, row.Film);
    // A non-positive id means the name could not be found or created. An id above 32 bits cannot
    // be bound.
    if (developerId <= 0 || filmId <= 0 || !storage::FitsInt32(developerId) || !storage::FitsInt32(filmId))
        return 0;
    BindDevTimeValues(filmId, developerId, row);
    if (existingId > 0) {
        // Mark 7 is the WHERE id, after the six values bound above.
        storage::BindInt(7, static_cast<int32_t>(existingId));
        if (!storage::ExecSql(QStringLiteral(
                "UPDATE dev_times SET film_id = ?, developer_id = ?, dilution = ?, iso = ?, "
                "temperature_c = ?, duration_sec = ? WHERE id = ?")))
            return 0;
        // An id that names no row changed nothing: that is no save.
        return storage::ChangedRows() > 0 ? existingId : 0;
    }
    if (!storage::ExecSql(QStringLiteral(
            "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
            "VALUES (?, ?, ?, ?, ?, ?)")))
        return 0;
    // A failed INSERT, such as one refused for an identical row, returns 0 above, so the value
    // here is the new row's id.
    return storage::LastInsertId();
}

} // namespace

// Matches the names with "=" and the temperature within 0.001: 20.0004 finds a row stored at 20.
// Only the first row found is returned.
int64_t FindDevTimeRow(const QString& film, const QString& developer, const QString& dilution,
                       const QString& iso, double temperatureC)
{
    storage::BindText(1, film);
    storage::BindText(2, developer);
    storage::BindText(3, dilution);
    storage::BindText(4, iso);
    storage::BindDouble(5, temperatureC);
    if (!storage::StartQuery(QStringLiteral(
            "SELECT t.id FROM dev_times t JOIN films f ON f.id = t.film_id "
            "JOIN developers d ON d.id = t.developer_id WHERE f.name = ? AND d.name = ? "
            "AND t.dilution = ? AND t.iso = ? AND ABS(t.temperature_c - ?) < 0.001")))
        return 0;
    // A query with no row gives 0.
    const int64_t id = storage::NextRow() ? storage::ColumnInt(0) : 0;
    storage::FinishQuery();
    return id;
}

// Dilution is not compared, so the list holds the other dilutions of the same film, developer, ISO
// and temperature. The t.id <> ? mark leaves out the row itself.
void LoadSiblingDevTimes(const storage::DevTimeRow& row, std::vector<storage::DevTimeRow>& list)
{
    list.clear();
    storage::BindText(1, row.Film);
    storage::BindText(2, row.Developer);
    storage::BindText(3, row.Iso);
    storage::BindDouble(4, row.TemperatureC);
    storage::BindInt(5, storage::ClampToInt32(row.Id));
    if (!storage::StartQuery(kRowColumns + QStringLiteral(
            "WHERE f.name = ? AND d.name = ? AND t.iso = ? AND ABS(t.temperature_c - ?) < 0.001 "
            "AND t.id <> ? ORDER BY t.dilution")))
        return;
    ReadDevTimeRows(list);
}

bool SetDevTimeDuration(int64_t id, int64_t seconds)
{
    if (seconds <= 0 || !storage::FitsInt32(seconds) || !storage::FitsInt32(id))
        return false;
    storage::BindInt(1, static_cast<int32_t>(seconds));
    storage::BindInt(2, static_cast<int32_t>(id));
    // Counts as done when the statement ran, whether or not any row had that id.
    return storage::ExecSql(QStringLiteral("UPDATE dev_times SET duration_sec = ? WHERE id = ?")) != 0;
}

bool WriteDeveloperCoefficients(const QString& developerName, const storage::DeveloperCoefficients& c)
{
    storage::BindDouble(1, c.TempCoeffPct);
    storage::BindDouble(2, c.RotaryReduction);
    storage::BindDouble(3, c.PushFactor);
    storage::BindDouble(4, c.PullFactor);
    storage::BindDouble(5, c.DilutionExponent);
    // The flags are stored as 0 or 1 whatever nonzero value the struct holds.
    storage::BindInt(6, c.AutoCorr != 0 ? 1 : 0);
    storage::BindDouble(7, c.StockFilmPct);
    storage::BindInt(8, c.CoeffValidated != 0 ? 1 : 0);
    storage::BindText(9, developerName);
    return storage::ExecSql(QStringLiteral(
               "UPDATE developers SET temp_coeff_pct = ?, rotary_reduction = ?, push_factor = ?, "
               "pull_factor = ?, dilution_exponent = ?, auto_corr = ?, stock_film_pct = ?, "
               "coeff_validated = ?, coeff_user = 1 WHERE name = ?"))
        != 0;
}

QString DefaultAgitationText(const storage::AgitationPlan& plan)
{
    const QChar sep = QLatin1Char(';');
    // Mode 1, Init 30, Every 60, Dur 10 and Mid 0 give "1;30;60;10;0".
    return QString::number(plan.Mode) + sep + QString::number(plan.InitSec) + sep
        + QString::number(plan.EverySec) + sep + QString::number(plan.DurSec) + sep
        + QString::number(plan.MidSec);
}

void StoreDefaultAgitation(const storage::AgitationPlan& plan)
{
    storage::WriteSetting(QStringLiteral("agit_dev_default"), DefaultAgitationText(plan));
}

// "1+1" with rotary, pre-soak and factor 1.1 gives "1+1 (rotatif, prémouillage, x1.10)". A
// pre-soak without rotary adds no tag. A factor of 1.0004 adds none.
QString TaggedDilutionLabel(const QString& dilution, int rotary, int prewash, double factor)
{
    QString tags;
    if (rotary) {
        tags = QStringLiteral("rotatif");
        if (prewash)
            tags += QStringLiteral(", prémouillage");
    }
    if (std::fabs(factor - 1) > 0.0005) {
        if (!tags.isEmpty())
            tags += QStringLiteral(", ");
        tags += QLatin1Char('x') + QString::number(factor, 'f', 2);
    }
    if (tags.isEmpty())
        return dilution;
    // Trimming handles an empty dilution: rotary alone gives "(rotatif)" instead of " (rotatif)".
    return (dilution + QStringLiteral(" (") + tags + QLatin1Char(')')).trimmed();
}

QString PushedIsoLabel(const QString& iso, int stops)
{
    if (stops == 0)
        return iso;
    // The stop count keeps its own sign for a pull: -1 is written "pull -1".
    const QString tag = stops > 0 ? QStringLiteral("push +") + QString::number(stops)
                                  : QStringLiteral("pull ") + QString::number(stops);
    const QString suffix = QStringLiteral(" (") + tag + QLatin1Char(')');
    qsizetype start = 0;
    // Finds the first run of ASCII digits. "EI 400/27°" gives the run "400" from index 3 to 6.
    while (start < iso.size() && !IsAsciiDigit(iso.at(start)))
        ++start;
    if (start >= iso.size())
        return (iso + suffix).trimmed();
    qsizetype end = start;
    while (end < iso.size() && IsAsciiDigit(iso.at(end)))
        ++end;
    // Read as a double: an ISO of many digits gives a large number, never an overflow.
    const double n = storage::ReadDecimalNumber(QStringView(iso).mid(start, end - start));
    // ldexp multiplies by 2 to the power stops. A push is an exact doubling, "400" +1 giving 800.
    // A pull is rounded to the nearest whole number: "125" -2 gives 31.25, then floor(31.75) = 31.
    const double scaled = stops > 0 ? std::ldexp(n, stops) : std::floor(std::ldexp(n, stops) + 0.5);
    // Digits beyond any double give no number to write: the text stays as it is, tagged.
    if (!std::isfinite(scaled))
        return (iso + suffix).trimmed();
    // The text around the number stays: "EI 400/27°" +1 gives "EI 800/27° (push +1)".
    return iso.left(start) + WholeNumberText(scaled) + iso.mid(end) + suffix;
}

int64_t SaveDevTimeRow(int64_t existingId, const storage::DevTimeRow& row)
{
    const int64_t id = WriteDevTimeRow(existingId, row);
    // Why the write failed stays readable for the box that says so, past the clean-up's statements.
    const int code = storage::LastDbErrorCode();
    const QString cause = storage::LastDbErrorText();
    // The purge runs on failure too. A developer or film created by the name lookup before a
    // refused insert is removed again, unless the user saved its coefficients.
    PurgeUnusedFilmsAndDevelopers();
    // A refusal without a database error, such as a zero duration, records nothing.
    if (id == 0 && code != 0)
        storage::RecordOutsideFailure(code, cause);
    return id;
}

// Reads the source row's dilution, then copies the row with an INSERT ... SELECT under the first
// copy tag that the insert accepts.
int64_t DuplicateDevTimeRow(int64_t id)
{
    if (!storage::FitsInt32(id) || id <= 0)
        return 0;
    storage::BindInt(1, static_cast<int32_t>(id));
    if (!storage::StartQuery(QStringLiteral("SELECT dilution FROM dev_times WHERE id = ?")))
        return 0;
    if (!storage::NextRow()) {
        storage::FinishQuery();
        return 0;
    }
    const QString dilution = storage::ColumnText(0);
    storage::FinishQuery();
    // Each failed insert moves to the next tag. With "1+1 (copie)" already present, "1+1 (copie
    // 2)" is tried next. After 50 failures, 0 is returned.
    for (int n = 1; n <= 50; ++n) {
        const QString tag = n == 1 ? QStringLiteral(" (copie)")
                                   : QStringLiteral(" (copie ") + QString::number(n) + QLatin1Char(')');
        // Trimmed, so an empty dilution gives "(copie)".
        storage::BindText(1, (dilution + tag).trimmed());
        storage::BindInt(2, static_cast<int32_t>(id));
        if (storage::ExecSql(QStringLiteral(
                "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
                "SELECT film_id, developer_id, ?, iso, temperature_c, duration_sec FROM dev_times WHERE id = ?"))
            && storage::ChangedRows() > 0)
            return storage::LastInsertId();
    }
    return 0;
}

void DeleteDevTimeRow(int64_t id)
{
    // The purge below runs even when the id cannot be bound.
    if (storage::FitsInt32(id)) {
        storage::BindInt(1, static_cast<int32_t>(id));
        storage::ExecSql(QStringLiteral("DELETE FROM dev_times WHERE id = ?"));
    }
    PurgeUnusedFilmsAndDevelopers();
}

void PurgeUnusedFilmsAndDevelopers()
{
    // Films go first, then developers. Each DELETE keeps only the names that some dev_times row
    // refers to.
    storage::ExecSql(QStringLiteral("DELETE FROM films WHERE id NOT IN (SELECT film_id FROM dev_times)"));
    // Coefficients the user saved live only in the developer's row: the import at start would
    // never bring them back, so such a developer stays without development times.
    storage::ExecSql(QStringLiteral(
        "DELETE FROM developers WHERE id NOT IN (SELECT developer_id FROM dev_times) AND coeff_user = 0"));
}

// The load's result is not checked: a failed read gives an empty list. Filtering runs in memory on
// the compact rows.
void LoadDevTimesFiltered(const QString& filter, std::vector<storage::DevTimeRow>& list)
{
    list.clear();
    CompactRows rows;
    LoadAllDevTimeRows(rows);
    for (int32_t row : AllDevTimesMatching(rows, filter))
        list.push_back(DevTimeRowAt(rows, static_cast<size_t>(row)));
}

void LoadFilmList(std::vector<storage::NamedId>& list)
{
    storage::LoadNamedIdList(storage::NamedTable::Films, list);
}

QString ReadDevTimeFormTexts(const DevTimeFormTexts& form, storage::DevTimeRow& row)
{
    row.Developer = form.Developer.trimmed();
    row.Film = form.Film.trimmed();
    row.Dilution = form.Dilution.trimmed();
    row.Iso = form.Iso.trimmed();
    // Every field is parsed before any check, so the row holds all the form's values even when a
    // refusal is returned.
    row.TemperatureC = storage::ParseNumber(form.Temperature);
    row.DurationSec = storage::ParseDuration(form.Time, 60);
    if (row.Developer.isEmpty() || row.Film.isEmpty())
        return QStringLiteral("Indiquez au moins un révélateur et un film.");
    // A number too long for a double reads as infinite: no temperature either.
    if (!(row.TemperatureC >= -100) || !std::isfinite(row.TemperatureC))
        return QStringLiteral("Température invalide (ex. 20 ou 20 °C).");
    if (row.DurationSec <= 0)
        return QStringLiteral("Temps invalide (ex. 6:30, 9 min, 7.5 min, 45 s).\nUn nombre seul est compté en minutes.");
    return QString();
}

// "/data/Rodinal.csv" gives "Rodinal", and a path with no "/" is taken whole. In "Dev 1.5 min" the
// part after the dot holds a space, so the name stays "Dev 1.5 min".
QString DefaultDeveloperNameForFile(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && !name.mid(dot + 1).contains(QLatin1Char(' ')))
        name.truncate(dot);
    return name;
}

// The report names the imported and unreadable lines. The ZeroTime counter is not part of it.
QString DevTimesImportReport(const csvimport::DevTimeCounters& counters, const QString& developerName)
{
    return QString::number(counters.Imported) + QStringLiteral(" temps importés pour « ") + developerName
        + QStringLiteral(" ».\n") + QString::number(counters.Unreadable)
        + QStringLiteral(" ligne(s) ignorée(s) (film, temps ou température illisibles).");
}

} // namespace tools
