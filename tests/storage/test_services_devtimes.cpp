/*
 * Checks how free-text dilutions become numeric factors, and how development times and developer
 * coefficients are stored and read back, each database test running against a fresh, empty
 * temporary database. The dilution tests call pure functions with tables of inputs and expected
 * outputs. The DevTimesTest fixture opens the database, and Count reads one integer from a query.
 * The database tests cover several behaviours: name lookup that ignores case, coefficients with
 * per-field defaults, and upserts keyed on film, developer, dilution, ISO and temperature. They
 * also cover how unusable stored temperatures read, and batched inserts that succeed or fail as a
 * whole.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "tests/support/StoredTemperatures.h"
#include "tests/support/TempDatabase.h"

namespace {

using storage::NamedTable;

// The cases trace the rules. Stock, neat and pure read as 1, even with a ratio after them. For
// "a+b", "a:b" and "a/b" the factor is (a+b)/a, so "1+9" gives 10, "1/4" gives 5, and "1,5+1"
// gives 2.5/1.5 with a decimal comma. Text before or after a ratio is ignored, as in "Rodinal
// 1+50" giving 51. A missing or zero first number, no separator, a minus sign or an exponent gives
// 0. A lone "." reads as zero, so "2+." gives (2+0)/2 = 1.
TEST(DilutionFactorTest, ReadsDilutionsAsPeopleWriteThem)
{
    // Pairs an input text with the factor the test expects for it.
    struct Case {
        const char* Text;
        double Factor;
    };
    const Case cases[] = {
        {"Stock", 1},
        {"  NEAT  ", 1},
        {"pure", 1},
        {"pur", 1},
        {"stock 1+1", 1},
        {"1+9", 10},
        {"1 + 9", 10},
        {"1:9", 10},
        {"1/9", 10},
        {"1:31", 32},
        {"1/4", 5},
        {"1,5+1", 2.5 / 1.5},
        {"B", 32},
        {"Dil. h", 64},
        {"dil h", 64},
        {"dilution g", 120},
        {"DILUTION  A", 16},
        {"1+", 0},
        {"+9", 0},
        {"0+9", 0},
        {"19", 0},
        {"x", 0},
        {"1-9", 0},
        {"1+9 (remarque)", 10},
        {"", 0},
        {"   ", 0},
        {"bb", 0},
        {"i", 0},
        {"Rodinal 1+50", 51},
        {"1 : 1", 2},
        {".+9", 0},
        {"2+.", 1},
        {"1e1+9", 0},
    };
    for (const Case& c : cases) {
        // Labels any failure with the input text, so one failing case among many can be found.
        SCOPED_TRACE(c.Text);
        EXPECT_DOUBLE_EQ(storage::DilutionFactor(QString::fromUtf8(c.Text)), c.Factor);
    }
}

// 400 nines exceed the double range of about 1.8e308. Read as infinity, they would give inf/inf =
// NaN for the third text, so the test requires a finite, non-negative result for each of the three
// forms.
TEST(DilutionFactorTest, HugeNumbersGiveAFiniteResult)
{
    const QString huge(400, QLatin1Char('9'));
    for (const QString& text : {huge + QStringLiteral("+1"), QStringLiteral("1+") + huge,
                                huge + QStringLiteral(":") + huge}) {
        const double factor = storage::DilutionFactor(text);
        EXPECT_TRUE(std::isfinite(factor)) << factor;
        EXPECT_GE(factor, 0);
    }
}

// The letter table is a 16, b 32, c 20, d 40, e 48, f 80, g 120 and h 64. Case, surrounding spaces
// and a "dil." prefix are ignored, while two letters, an unknown letter, a bare prefix or a digit
// give 0.
TEST(DilutionFactorTest, LetterDilutions)
{
    struct Case {
        const char* Text;
        double Factor;
    };
    const Case cases[] = {
        {"a", 16}, {"b", 32}, {"c", 20}, {"d", 40}, {"e", 48}, {"f", 80}, {"g", 120}, {"h", 64},
        {" H ", 64}, {"dil.b", 32}, {"dil. b", 32}, {"bb", 0}, {"i", 0}, {"dilution", 0}, {"dil.", 0},
        {"1", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_DOUBLE_EQ(storage::NamedDilutionFactor(QString::fromUtf8(c.Text)), c.Factor);
    }
    // Digits and the comma count as number characters and the minus sign does not, which is why
    // "1-9" above gives 0.
    EXPECT_TRUE(storage::IsNumberChar(QLatin1Char('7')));
    EXPECT_TRUE(storage::IsNumberChar(QLatin1Char(',')));
    EXPECT_FALSE(storage::IsNumberChar(QLatin1Char('-')));
}

// Each test gets its own TempDatabase, so rows never carry over between tests.
class DevTimesTest : public ::testing::Test {
protected:
    // Stops the test before any storage call if the temporary database did not open.
    void SetUp() override { ASSERT_TRUE(db.Ok()); }
    int Count(const QString& sql) { return storage::QueryScalarInt(sql); }

    // Seeded empty, every table starts with no rows, which is why the id sequence later starts at
    // 1.
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
};

// The same film name in another case returns the same id and adds no row. The same text under
// Developers gets its own row in a separate table.
TEST_F(DevTimesTest, GetOrCreateNamedIdFindsNamesWithoutRegardToCase)
{
    const int64_t film = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("Tri-X 400"));
    ASSERT_GT(film, 0);
    EXPECT_EQ(storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("TRI-X 400")), film);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM films")), 1);

    const int64_t developer = storage::GetOrCreateNamedId(NamedTable::Developers, QStringLiteral("Tri-X 400"));
    ASSERT_GT(developer, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developers")), 1);
    // A new developer gets the column defaults.
    storage::DeveloperCoefficients c;
    // Preset to -1 so the test shows that loading overwrites the field rather than leaving it.
    c.TempCoeffPct = -1;
    storage::LoadDeveloperCoefficients(QStringLiteral("tri-x 400"), c);
    EXPECT_DOUBLE_EQ(c.TempCoeffPct, 7);
    EXPECT_DOUBLE_EQ(c.DilutionExponent, 0.76);
    EXPECT_EQ(c.AutoCorr, 1);
}

// For an unknown name every field is reset to its default, including those preset to 99, 0 and 1,
// so no stale caller value survives. A stored row is then found by name regardless of case.
TEST_F(DevTimesTest, DeveloperCoefficientsComeFromTheRowOrTheDefaults)
{
    storage::DeveloperCoefficients c;
    c.TempCoeffPct = 99;
    c.AutoCorr = 0;
    c.CoeffValidated = 1;
    storage::LoadDeveloperCoefficients(QStringLiteral("Inconnu"), c);
    EXPECT_DOUBLE_EQ(c.TempCoeffPct, 7);
    EXPECT_DOUBLE_EQ(c.RotaryReduction, 0.85);
    EXPECT_DOUBLE_EQ(c.PushFactor, 1.23);
    EXPECT_DOUBLE_EQ(c.PullFactor, 0.8);
    EXPECT_DOUBLE_EQ(c.DilutionExponent, 0.76);
    EXPECT_EQ(c.AutoCorr, 1);
    EXPECT_DOUBLE_EQ(c.StockFilmPct, 0);
    EXPECT_EQ(c.CoeffValidated, 0);

    // ExecSql is expected to report one affected row for the insert.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "INSERT INTO developers (name, temp_coeff_pct, rotary_reduction, push_factor, pull_factor, "
                  "dilution_exponent, auto_corr, stock_film_pct, coeff_validated) "
                  "VALUES ('Xtol', 8.5, 0.9, 1.3, 0.75, 0.5, 0, 2.5, 5)")), 1);
    storage::LoadDeveloperCoefficients(QStringLiteral("XTOL"), c);
    EXPECT_DOUBLE_EQ(c.TempCoeffPct, 8.5);
    EXPECT_DOUBLE_EQ(c.RotaryReduction, 0.9);
    EXPECT_DOUBLE_EQ(c.PushFactor, 1.3);
    EXPECT_DOUBLE_EQ(c.PullFactor, 0.75);
    EXPECT_DOUBLE_EQ(c.DilutionExponent, 0.5);
    EXPECT_EQ(c.AutoCorr, 0);
    EXPECT_DOUBLE_EQ(c.StockFilmPct, 2.5);
    EXPECT_EQ(c.CoeffValidated, 1);   // any non-zero value reads as 1

    // Values another program stored that are no numbers read as the defaults, one by one.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "UPDATE developers SET temp_coeff_pct = 1e999, push_factor = -1e999, stock_film_pct = 1e999 "
                  "WHERE name = 'Xtol'")), 1);
    // SQLite reads 1e999 as infinity, so the three updated columns hold non-finite values.
    storage::LoadDeveloperCoefficients(QStringLiteral("Xtol"), c);
    // Only the non-finite fields fall back (7, 1.23 and 0), while rotary reduction and pull factor
    // keep their stored 0.9 and 0.75.
    EXPECT_DOUBLE_EQ(c.TempCoeffPct, 7);
    EXPECT_DOUBLE_EQ(c.RotaryReduction, 0.9);
    EXPECT_DOUBLE_EQ(c.PushFactor, 1.23);
    EXPECT_DOUBLE_EQ(c.PullFactor, 0.75);
    EXPECT_DOUBLE_EQ(c.StockFilmPct, 0);
}

// ExistingDevTimeDuration gives -1 when no row has the key. A second upsert with the same key
// changes only the duration and keeps the row and its id, while 20.5 instead of 20.0 makes a
// second row.
TEST_F(DevTimesTest, UpsertKeepsTheRowAndItsId)
{
    const int64_t film = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("HP5+"));
    const int64_t dev = storage::GetOrCreateNamedId(NamedTable::Developers, QStringLiteral("ID-11"));
    const QString dil = QStringLiteral("1+1");
    const QString iso = QStringLiteral("400");

    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, dil, iso, 20.0), -1);
    ASSERT_EQ(storage::UpsertDevTime(film, dev, dil, iso, 20.0, 780), 1);
    // With a single row in the table, this query returns that row's id.
    const int firstId = Count(QStringLiteral("SELECT id FROM dev_times"));
    ASSERT_GT(firstId, 0);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, dil, iso, 20.0), 780);

    ASSERT_EQ(storage::UpsertDevTime(film, dev, dil, iso, 20.0, 840), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT id FROM dev_times")), firstId);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, dil, iso, 20.0), 840);

    // Another temperature is another row; temperatures compare as numbers.
    ASSERT_EQ(storage::UpsertDevTime(film, dev, dil, iso, 20.5, 720), 1);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, dil, iso, 20.5), 720);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 2);

    // LoadDevTime fills Film and Developer with names rather than ids, and returns the temperature
    // and duration as stored.
    storage::DevTimeRow row;
    ASSERT_TRUE(storage::LoadDevTime(firstId, row));
    EXPECT_EQ(row.Id, firstId);
    EXPECT_EQ(row.Developer, QStringLiteral("ID-11"));
    EXPECT_EQ(row.Film, QStringLiteral("HP5+"));
    EXPECT_EQ(row.Dilution, dil);
    EXPECT_EQ(row.Iso, iso);
    EXPECT_DOUBLE_EQ(row.TemperatureC, 20.0);
    EXPECT_EQ(row.DurationSec, 840);
}

// A temperature another program stored that is no usable number reads as none (NaN), never
// as 0 or as an infinite value a window would show; the rest of the row reads as stored.
TEST_F(DevTimesTest, StoredTemperatureThatIsNoNumberReadsAsNone)
{
    const int64_t film = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("HP5+"));
    const int64_t dev = storage::GetOrCreateNamedId(NamedTable::Developers, QStringLiteral("ID-11"));
    ASSERT_EQ(storage::UpsertDevTime(film, dev, QStringLiteral("1+1"), QStringLiteral("400"), 20.0, 780), 1);
    const int id = Count(QStringLiteral("SELECT id FROM dev_times"));
    ASSERT_GT(id, 0);
    // Each unreadable value is written through StoreTemperature at the database's path, then read
    // back through LoadDevTime with the same row id.
    for (const auto& c : testsupport::UnreadableTemperatures()) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?", c, id));
        storage::DevTimeRow row;
        ASSERT_TRUE(storage::LoadDevTime(id, row));
        EXPECT_TRUE(std::isnan(row.TemperatureC)) << row.TemperatureC;
        EXPECT_EQ(row.DurationSec, 780);
        EXPECT_EQ(row.Film, QStringLiteral("HP5+"));
    }
    // The limit itself and a whole number are temperatures.
    const struct {
        testsupport::StoredTemperature Stored;
        double Read;
    } readable[] = {{{"-100", -100, nullptr}, -100}, {{"21", 21, nullptr}, 21}, {{"19.5", 19.5, nullptr}, 19.5}};
    for (const auto& c : readable) {
        SCOPED_TRACE(c.Stored.Name);
        ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?",
                                                  c.Stored, id));
        storage::DevTimeRow row;
        ASSERT_TRUE(storage::LoadDevTime(id, row));
        EXPECT_DOUBLE_EQ(row.TemperatureC, c.Read);
    }
}

// NaN reaches a column as NULL (a table another program declared without NOT NULL, a join):
// unreadable like the others, and the caller's stand-in is what comes back.
TEST_F(DevTimesTest, ColumnTemperatureGivesTheStandInForWhatIsNoTemperature)
{
    // NULL, text, a blob, plus or minus infinity and anything below -100 (even -100.000001) give
    // the fallback -7. From -100 up the value reads as stored, and 0 reads as 0, not as missing.
    const struct {
        const char* Sql;
        double Read;
    } cases[] = {
        {"SELECT NULL", -7},           {"SELECT 'abc'", -7},      {"SELECT x'3230'", -7},
        {"SELECT 1e999", -7},          {"SELECT -1e999", -7},     {"SELECT -150", -7},
        {"SELECT -100.000001", -7},    {"SELECT -100", -100},     {"SELECT 20", 20},
        {"SELECT 20.25", 20.25},       {"SELECT 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        // StartQuery, NextRow, ColumnTemperature and FinishQuery work on one current query, so
        // each case finishes its query before the next one starts.
        ASSERT_TRUE(storage::StartQuery(QString::fromLatin1(c.Sql)));
        ASSERT_TRUE(storage::NextRow());
        EXPECT_DOUBLE_EQ(storage::ColumnTemperature(0, -7), c.Read);
        storage::FinishQuery();
    }
    // BindDouble is called before StartQuery, the order this test uses for the NaN to reach the ?
    // parameter.
    storage::BindDouble(1, testsupport::StoredNaN().Number);
    ASSERT_TRUE(storage::StartQuery(QStringLiteral("SELECT ?")));
    ASSERT_TRUE(storage::NextRow());
    EXPECT_DOUBLE_EQ(storage::ColumnTemperature(0, -7), -7);
    // Asking for a column the result does not have also yields the fallback.
    EXPECT_DOUBLE_EQ(storage::ColumnTemperature(1, -7), -7);   // no such column
    storage::FinishQuery();
}

// A first write reports Added, an identical one Unchanged, and a new duration Updated while the
// row id stays the same.
TEST_F(DevTimesTest, ReportingUpsertTellsWhatItDid)
{
    using storage::DevTimeWrite;
    const int64_t film = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("Tri-X"));
    const int64_t dev = storage::GetOrCreateNamedId(NamedTable::Developers, QStringLiteral("D-76"));
    const QString dil = QStringLiteral("stock");
    const QString iso = QStringLiteral("400");

    EXPECT_EQ(storage::UpsertDevTimeReporting(film, dev, dil, iso, 20.0, 405), DevTimeWrite::Added);
    const int id = Count(QStringLiteral("SELECT id FROM dev_times"));
    EXPECT_EQ(storage::UpsertDevTimeReporting(film, dev, dil, iso, 20.0, 405), DevTimeWrite::Unchanged);
    EXPECT_EQ(storage::UpsertDevTimeReporting(film, dev, dil, iso, 20.0, 420), DevTimeWrite::Updated);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, dil, iso, 20.0), 420);
    EXPECT_EQ(Count(QStringLiteral("SELECT id FROM dev_times")), id);

    // An insertion into another table just before must not make an update look like an addition,
    // nor an addition whose id equals that other row's id look like an update.
    const int64_t otherFilm = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("FP4"));
    EXPECT_EQ(storage::UpsertDevTimeReporting(film, dev, dil, iso, 20.0, 430), DevTimeWrite::Updated);
    // Adds a films row just before the next addition, so its id is the most recent insertion when
    // the dev time is written.
    storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("Pan F"));
    EXPECT_EQ(storage::UpsertDevTimeReporting(otherFilm, dev, dil, iso, 20.0, 480), DevTimeWrite::Added);

    EXPECT_EQ(storage::UpsertDevTimeReporting(film, dev, dil, iso, 20.0, 0), DevTimeWrite::Failed);
    // 1 << 32 is 4294967296, which would become 0 if cut to 32 bits. It is refused like 0, and the
    // stored 430 stays.
    EXPECT_EQ(storage::UpsertDevTimeReporting(film, dev, dil, iso, 20.0, int64_t{1} << 32), DevTimeWrite::Failed);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, dil, iso, 20.0), 430);
}

// Lookups match the dilution text with case, and 20.1 does not match 20.0. Film id (1 << 32) +
// film would equal film if cut to 32 bits, so it must still miss.
TEST_F(DevTimesTest, LookupsOfMissingOrRefusedRows)
{
    const int64_t film = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("FP4"));
    const int64_t dev = storage::GetOrCreateNamedId(NamedTable::Developers, QStringLiteral("D-76"));
    ASSERT_EQ(storage::UpsertDevTime(film, dev, QStringLiteral("stock"), QStringLiteral("125"), 20.0, 480), 1);

    // Texts of the key compare exactly, case included.
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, QStringLiteral("Stock"), QStringLiteral("125"), 20.0), -1);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film, dev, QStringLiteral("stock"), QStringLiteral("125"), 20.1), -1);
    EXPECT_EQ(storage::ExistingDevTimeDuration(film + 100, dev, QStringLiteral("stock"), QStringLiteral("125"), 20.0), -1);
    EXPECT_EQ(storage::ExistingDevTimeDuration((int64_t{1} << 32) + film, dev, QStringLiteral("stock"),
                                               QStringLiteral("125"), 20.0), -1);

    const int rows = Count(QStringLiteral("SELECT COUNT(*) FROM dev_times"));
    EXPECT_EQ(storage::UpsertDevTime(film, dev, QStringLiteral("1+1"), QStringLiteral("125"), 20.0, 0), 0);
    EXPECT_EQ(storage::UpsertDevTime(film, dev, QStringLiteral("1+1"), QStringLiteral("125"), 20.0,
                                     int64_t{1} << 32), 0);   // never wrapped into a small time
    // No developer has id 9999 in this database, so the upsert writes nothing and returns 0.
    EXPECT_EQ(storage::UpsertDevTime(film, 9999, QStringLiteral("1+1"), QStringLiteral("125"), 20.0, 480), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM dev_times")), rows);

    storage::DevTimeRow row;
    row.Film = QStringLiteral("untouched");
    // A failed load returns false and leaves the caller's row as it was.
    EXPECT_FALSE(storage::LoadDevTime(9999, row));
    EXPECT_EQ(row.Film, QStringLiteral("untouched"));
}

} // namespace

// New rows many per statement: each under its own id, and all or none of them.
TEST_F(DevTimesTest, NewRowsGoInTogetherOrNotAtAll)
{
    const int64_t film = storage::GetOrCreateNamedId(NamedTable::Films, QStringLiteral("HP5"));
    const int64_t dev = storage::GetOrCreateNamedId(NamedTable::Developers, QStringLiteral("Rodinal"));
    // The empty database starts its dev-time id sequence at 1.
    ASSERT_EQ(storage::NextDevTimeId(), 1);
    // 250 rows with ids 10, 12, and so on up to 508, ISO texts "0" to "249" and durations 600 to
    // 849.
    std::vector<storage::DevTimeValues> rows(250);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Id = 10 + static_cast<int64_t>(i) * 2;
        rows[i].FilmId = film;
        rows[i].DeveloperId = dev;
        rows[i].Dilution = QByteArrayLiteral("1+25");
        rows[i].Iso = QByteArray::number(static_cast<int>(i));
        rows[i].TemperatureC = 20;
        rows[i].DurationSec = 600 + static_cast<int64_t>(i);
    }
    // The last row repeats the key of the first: it fails in the third statement, and the two
    // statements before it are undone too.
    rows.back().Iso = rows.front().Iso;
    // The arguments are the rows, the first index and a count; here all 250 are passed. The
    // failure leaves no rows and no open transaction.
    EXPECT_FALSE(storage::InsertNewDevTimes(rows, 0, rows.size()));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 0);
    EXPECT_FALSE(storage::TransactionIsOpen());

    rows.back().Iso = QByteArrayLiteral("6400");
    // Rows 1 to 249 go in; the first row, with ISO "0", is left out.
    ASSERT_TRUE(storage::InsertNewDevTimes(rows, 1, rows.size() - 1));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 249);
    // Id 12 is rows[1], with ISO "1" and duration 601.
    EXPECT_EQ(Count(QStringLiteral("SELECT duration_sec FROM dev_times WHERE id = 12 AND iso = '1'")), 601);
    // The highest id written is 10 + 249 * 2 = 508, so the next id is 509.
    EXPECT_EQ(storage::NextDevTimeId(), 10 + 249 * 2 + 1);

    // The sequence only ever rises, and rows without ids take it up from there; rows with and
    // without ids do not mix.
    ASSERT_TRUE(storage::ReserveDevTimeIds(5000));
    // Reserving 5000 moved the next id to 5001, and a smaller reservation afterwards does not
    // lower it.
    ASSERT_TRUE(storage::ReserveDevTimeIds(20));
    EXPECT_EQ(storage::NextDevTimeId(), 5001);
    rows.front().Id = 0;
    // rows[0] now has no id while rows[1] has 12, so this mixed pair is refused. Inserting rows[0]
    // alone then takes id 5001.
    EXPECT_FALSE(storage::InsertNewDevTimes(rows, 0, 2));
    ASSERT_TRUE(storage::InsertNewDevTimes(rows, 0, 1));
    EXPECT_EQ(Count(QStringLiteral("SELECT id FROM dev_times WHERE iso = '0'")), 5001);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 250);
}
