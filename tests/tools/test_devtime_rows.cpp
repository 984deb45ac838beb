/*
 * Exercises the dev-time row helpers against a temporary empty database. It covers the label
 * builders for tagged dilutions and pushed ISOs, the default agitation text, lookup by exact
 * conditions and loading of sibling rows. It also covers saving with name creation and purge,
 * numbered duplicates, deletion that keeps developers holding user coefficients, duration updates,
 * the filtered list order, form reading and the import texts. The fixture tests start from an
 * empty dev_times table with unused names purged, so every name that Names reports comes from rows
 * the test itself saved. Label, form and import tests need no database and use plain TEST.
 */
#include "tools/DevTimeRows.h"

#include <climits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "tests/support/TempDatabase.h"

// Readable failure messages for texts (defined with the correction tests).
void PrintTo(const QString& text, std::ostream* os);

namespace {

using storage::DevTimeRow;

// Fills only the six content fields and leaves Id alone; tests pass the target id to
// SaveDevTimeRow as a separate argument.
DevTimeRow Row(const char* developer, const char* film, const char* dilution, const char* iso, double temp,
               int64_t sec)
{
    DevTimeRow r;
    r.Developer = QString::fromUtf8(developer);
    r.Film = QString::fromUtf8(film);
    r.Dilution = QString::fromUtf8(dilution);
    r.Iso = QString::fromUtf8(iso);
    r.TemperatureC = temp;
    r.DurationSec = sec;
    return r;
}

// Returns every name of the given table sorted by SQL ORDER BY. The table name is pasted into the
// statement, so only the literal table names used by these tests go in. If StartQuery fails the
// list stays empty, and FinishQuery runs only after a successful start.
QStringList Names(const char* table)
{
    QStringList names;
    if (storage::StartQuery(QStringLiteral("SELECT name FROM ") + QString::fromLatin1(table)
                            + QStringLiteral(" ORDER BY name"))) {
        while (storage::NextRow())
            names << storage::ColumnText(0);
        storage::FinishQuery();
    }
    return names;
}

// Flattens each row to "developer|film|dilution", so that one QStringList comparison checks both
// which rows came back and their order.
QStringList Dilutions(const std::vector<DevTimeRow>& rows)
{
    QStringList out;
    for (const DevTimeRow& r : rows)
        out << r.Developer + QLatin1Char('|') + r.Film + QLatin1Char('|') + r.Dilution;
    return out;
}

// Gives each TEST_F a fresh empty temporary database, plus a helper that saves new rows and
// reports refusals.
class DevTimeRowsTest : public ::testing::Test {
protected:
    // ASSERT_TRUE stops the test before any write if the temporary database did not open. Rows are
    // deleted before the purge, so the purge sees no row using any film or developer.
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
        tools::PurgeUnusedFilmsAndDevelopers();
    }
    // Existing id 0 asks SaveDevTimeRow for a new row. A refusal returns 0, and the failure
    // message carries the dilution because several rows in these tests differ only by dilution.
    int64_t Add(const DevTimeRow& r)
    {
        const int64_t id = tools::SaveDevTimeRow(0, r);
        EXPECT_GT(id, 0) << r.Dilution.toStdString();
        return id;
    }
    // The Empty seed starts the database with no rows, so counts and name lists depend only on
    // what each test adds.
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
};

// The tags come in a fixed order (rotary, prewash, factor) and are joined by ", ". Prewash is
// shown only together with rotary, as the "1+1", 0, 1 case gives a bare "1+1". A factor within
// rounding of 1 (1.0004) adds no tag, while any other factor, 0 included, is written with two
// decimals. An empty dilution leaves only the parenthesised tags, or nothing at all.
TEST(DevTimeLabelsTest, TaggedDilutionLabelWritesTheConditions)
{
    struct Case {
        const char* Dilution;
        int Rotary;
        int Prewash;
        double Factor;
        const char* Expected;
    };
    const Case cases[] = {
        {"1+1", 0, 0, 1.0004, "1+1"},
        {"1+1", 0, 0, 0.9, "1+1 (x0.90)"},
        {"Stock", 1, 0, 1.1, "Stock (rotatif, x1.10)"},
        {"1+1", 1, 1, 1, "1+1 (rotatif, prémouillage)"},
        {"1+1", 0, 1, 1, "1+1"},
        {"1+1", 0, 0, 0, "1+1 (x0.00)"},
        {"1+1", 1, 1, 1.25, "1+1 (rotatif, prémouillage, x1.25)"},
        {"", 1, 0, 1, "(rotatif)"},
        {"", 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        // The expected text names the case that failed.
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(tools::TaggedDilutionLabel(QString::fromUtf8(c.Dilution), c.Rotary, c.Prewash, c.Factor),
                  QString::fromUtf8(c.Expected));
    }
}

// The first number in the text is scaled by 2 to the power of the stops and rounded. For example
// 125 at -1 is 62.5 and is written as 63, and 1600 at -2 is 400. The text around the number is
// kept, so "ISO 100/21°" becomes "ISO 400/21°". Text with no digits is kept and only tagged. Zero
// stops returns the input exactly, spaces included. A positive count is tagged "push +n" and a
// negative one "pull -n".
TEST(DevTimeLabelsTest, PushedIsoLabelScalesTheFirstNumber)
{
    struct Case {
        const char* Iso;
        int Stops;
        const char* Expected;
    };
    const Case cases[] = {
        {"400", 1, "800 (push +1)"},
        {"400", -1, "200 (pull -1)"},
        {"125", -1, "63 (pull -1)"},
        {"ISO 100/21°", 2, "ISO 400/21° (push +2)"},
        {"inconnu", 1, "inconnu (push +1)"},
        {"", 1, "(push +1)"},
        {"400", 0, "400"},
        {"  400 ", 0, "  400 "},
        {"1600", -2, "400 (pull -2)"},
        {"100", 3, "800 (push +3)"},
        // Many digits: a large number, no overflow.
        {"99999999999999999999", 1, "200000000000000000000 (push +1)"},
    };
    // The twenty-nine-digit case goes through a double: 99999999999999999999 reads as 1e20, and
    // doubling gives 2e20, which is why the result ends in zeros rather than in 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(tools::PushedIsoLabel(QString::fromUtf8(c.Iso), c.Stops), QString::fromUtf8(c.Expected));
    }
    // More digits than any double holds: no number to write ("inf"), the text stays, tagged.
    const QString digits(400, QLatin1Char('9'));
    EXPECT_EQ(tools::PushedIsoLabel(digits, 1), digits + QStringLiteral(" (push +1)"));
    // The same holds when the unwritable number sits between other text: the prefix and suffix are
    // kept, and a negative count still gives the pull tag.
    EXPECT_EQ(tools::PushedIsoLabel(QStringLiteral("ISO ") + digits + QStringLiteral("/21"), -2),
              QStringLiteral("ISO ") + digits + QStringLiteral("/21 (pull -2)"));
}

// Presets 1 and 2 must write as these exact five semicolon-separated integers. The correction
// window stores an agitation default in this same five-integer form under agit_dev_default.
TEST(DevTimeLabelsTest, DefaultAgitationTextIsFiveIntegers)
{
    storage::AgitationPlan plan;
    storage::FillAgitationPreset(1, plan);
    EXPECT_EQ(tools::DefaultAgitationText(plan), QStringLiteral("2;60;60;10;0"));
    storage::FillAgitationPreset(2, plan);
    EXPECT_EQ(tools::DefaultAgitationText(plan), QStringLiteral("1;0;0;0;0"));
}

TEST_F(DevTimeRowsTest, FindDevTimeRowMatchesExactlyWithinAThousandthOfADegree)
{
    const int64_t id = Add(Row("Dev A", "Test 400", "1+1", "400", 20, 390));
    Add(Row("Dev A", "Test 400", "1+1", "400", 22, 330));
    struct Case {
        const char* Film;
        const char* Developer;
        const char* Dilution;
        const char* Iso;
        double Temp;
        bool Found;
    };
    const Case cases[] = {
        {"Test 400", "Dev A", "1+1", "400", 20, true},
        {"Test 400", "Dev A", "1+1", "400", 20.0009, true},
        {"Test 400", "Dev A", "1+1", "400", 20.002, false},
        // Names are unique without regard to case, so they are found that way too.
        {"test 400", "dev a", "1+1", "400", 20, true},
        {"Test 400", "Dev A", "1+1 ", "400", 20, false},
        {"Test 400", "Dev A", "1+1", "800", 20, false},
        {"Test 400", "Dev B", "1+1", "400", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Film) + "/" + c.Developer + "/" + c.Dilution + "/" + c.Iso);
        const int64_t found = tools::FindDevTimeRow(QString::fromUtf8(c.Film), QString::fromUtf8(c.Developer),
                                                    QString::fromUtf8(c.Dilution), QString::fromUtf8(c.Iso), c.Temp);
        // FindDevTimeRow returns 0 when no row matches.
        EXPECT_EQ(found, c.Found ? id : 0);
    }
}

// A sibling shares developer, film, ISO and temperature with the base row (within 0.001, so
// 20.0005 counts) but has another dilution. The base row itself and the rows differing in ISO,
// temperature, developer or film are all left out. The siblings come sorted by dilution, "1+0"
// before "1+3".
TEST_F(DevTimeRowsTest, SiblingsAreTheOtherDilutionsOfTheSameFilmDeveloperIsoAndTemperature)
{
    const int64_t base = Add(Row("Dev A", "Test 400", "1+1", "400", 20, 390));
    Add(Row("Dev A", "Test 400", "1+3", "400", 20, 600));
    Add(Row("Dev A", "Test 400", "1+0", "400", 20.0005, 300));
    Add(Row("Dev A", "Test 400", "1+9", "800", 20, 900));
    Add(Row("Dev A", "Test 400", "1+4", "400", 21, 700));
    Add(Row("Dev B", "Test 400", "1+4", "400", 20, 700));
    Add(Row("Dev A", "Other", "1+4", "400", 20, 700));
    DevTimeRow baseRow;
    ASSERT_TRUE(storage::LoadDevTime(base, baseRow));
    // The stale entry proves that LoadSiblingDevTimes replaces the vector instead of appending to
    // it.
    std::vector<DevTimeRow> siblings{Row("x", "x", "stale", "", 0, 1)};
    tools::LoadSiblingDevTimes(baseRow, siblings);
    EXPECT_EQ(Dilutions(siblings), (QStringList{QStringLiteral("Dev A|Test 400|1+0"), QStringLiteral("Dev A|Test 400|1+3")}));
    ASSERT_EQ(siblings.size(), 2u);
    // siblings[1] is the "1+3" row, so its 600 s shows that durations are loaded along with the
    // names.
    EXPECT_EQ(siblings[1].DurationSec, 600);
}

// Saving a new row creates its developer and film. Saving over an existing id rewrites every field
// and purges the names the row no longer uses. Each refused save must return 0 and leave the
// names, the row count and the stored duration unchanged. This means a "New dev" or "New film"
// created while attempting a refused save must be purged again.
TEST_F(DevTimeRowsTest, SaveCreatesNamesUpdatesAndPurgesWhatARefusedSaveCreated)
{
    const int64_t id = Add(Row("Dev A", "Test 400", "Stock", "400", 20, 450));
    EXPECT_EQ(Names("developers"), QStringList{QStringLiteral("Dev A")});
    EXPECT_EQ(Names("films"), QStringList{QStringLiteral("Test 400")});

    // Modifying the row to new names drops the old ones.
    EXPECT_EQ(tools::SaveDevTimeRow(id, Row("Dev B", "Film B", "1+1", "200", 20.25, 500)), id);
    DevTimeRow back;
    ASSERT_TRUE(storage::LoadDevTime(id, back));
    EXPECT_EQ(back.Developer, QStringLiteral("Dev B"));
    EXPECT_EQ(back.Film, QStringLiteral("Film B"));
    EXPECT_EQ(back.Dilution, QStringLiteral("1+1"));
    EXPECT_EQ(back.Iso, QStringLiteral("200"));
    EXPECT_DOUBLE_EQ(back.TemperatureC, 20.25);
    EXPECT_EQ(back.DurationSec, 500);
    EXPECT_EQ(Names("developers"), QStringList{QStringLiteral("Dev B")});
    EXPECT_EQ(Names("films"), QStringList{QStringLiteral("Film B")});

    // Refused saves: an identical row, durations the column cannot hold, an id naming no row.
    struct Case {
        const char* What;
        int64_t Existing;
        DevTimeRow Row;
    };
    // "Identical row" repeats the stored conditions with another duration, so the conditions alone
    // cause the conflict. A duration of 0 and a duration of INT32_MAX + 1 are both refused. An id
    // that names no row is refused, and so is an id beyond 32 bits.
    const Case refused[] = {
        {"identical row", 0, Row("Dev B", "Film B", "1+1", "200", 20.25, 10)},
        {"zero time", 0, Row("New dev", "New film", "1+1", "200", 20, 0)},
        {"above 32 bits", 0, Row("New dev", "New film", "1+1", "200", 20, int64_t(INT32_MAX) + 1)},
        {"missing id", id + 1000, Row("New dev", "New film", "1+1", "200", 20, 60)},
        {"id beyond 32 bits", int64_t(INT32_MAX) + 5, Row("New dev", "New film", "1+1", "200", 20, 60)},
    };
    // The checks run after every case, so a refused save cannot leave names or rows behind for the
    // next case to hide.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(tools::SaveDevTimeRow(c.Existing, c.Row), 0);
        EXPECT_EQ(Names("developers"), QStringList{QStringLiteral("Dev B")});
        EXPECT_EQ(Names("films"), QStringList{QStringLiteral("Film B")});
        EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 1);
    }
    // The stored row still holds the 500 s from the last accepted save.
    ASSERT_TRUE(storage::LoadDevTime(id, back));
    EXPECT_EQ(back.DurationSec, 500);
}

// Each copy keeps every field and marks its dilution: " (copie)" the first time, then " (copie
// 2)". This keeps the copies from clashing with the original's conditions. An empty dilution
// becomes "(copie)" with no leading space. An id naming no row, and id 0, return 0.
TEST_F(DevTimeRowsTest, DuplicateNumbersItsCopiesAndKeepsTheRest)
{
    const int64_t id = Add(Row("Dev A", "Test 400", "1+4", "400", 20, 450));
    const int64_t first = tools::DuplicateDevTimeRow(id);
    const int64_t second = tools::DuplicateDevTimeRow(id);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    DevTimeRow a, b;
    ASSERT_TRUE(storage::LoadDevTime(first, a));
    ASSERT_TRUE(storage::LoadDevTime(second, b));
    EXPECT_EQ(a.Dilution, QStringLiteral("1+4 (copie)"));
    EXPECT_EQ(b.Dilution, QStringLiteral("1+4 (copie 2)"));
    EXPECT_EQ(a.Developer, QStringLiteral("Dev A"));
    EXPECT_EQ(a.Film, QStringLiteral("Test 400"));
    EXPECT_EQ(a.Iso, QStringLiteral("400"));
    EXPECT_DOUBLE_EQ(a.TemperatureC, 20);
    EXPECT_EQ(a.DurationSec, 450);

    const int64_t empty = Add(Row("Dev A", "Test 400", "", "400", 20, 450));
    DevTimeRow c;
    ASSERT_TRUE(storage::LoadDevTime(tools::DuplicateDevTimeRow(empty), c));
    EXPECT_EQ(c.Dilution, QStringLiteral("(copie)"));

    EXPECT_EQ(tools::DuplicateDevTimeRow(id + 1000), 0);
    EXPECT_EQ(tools::DuplicateDevTimeRow(0), 0);
}

TEST_F(DevTimeRowsTest, DuplicateGivesUpAfterFiftyCopies)
{
    const int64_t id = Add(Row("Dev A", "Test 400", "1+4", "400", 20, 450));
    // The first call yields "(copie)" and the later ones "(copie 2)" through "(copie 50)", so
    // fifty copies exist after this loop.
    for (int n = 1; n <= 50; ++n)
        ASSERT_GT(tools::DuplicateDevTimeRow(id), 0) << n;
    const int before = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times"));
    // The 51st attempt must return 0 and add no row; the count taken just before proves nothing
    // was inserted.
    EXPECT_EQ(tools::DuplicateDevTimeRow(id), 0);
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")), before);
    EXPECT_EQ(tools::FindDevTimeRow(QStringLiteral("Test 400"), QStringLiteral("Dev A"),
                                    QStringLiteral("1+4 (copie 50)"), QStringLiteral("400"), 20) > 0, true);
}

// Deleting both rows empties dev_times, and the purge then drops Film A, Film B and Dev A. Dev B
// stays because coefficients were written for it. Its values come back as written, with coeff_user
// set to 1.
TEST_F(DevTimeRowsTest, DeleteAndPurgeKeepDevelopersWithTheUsersCoefficients)
{
    const int64_t a = Add(Row("Dev A", "Film A", "1+1", "400", 20, 450));
    const int64_t b = Add(Row("Dev B", "Film B", "1+1", "400", 20, 450));
    // The values differ from the defaults the correction window shows (7 %/°C, automatic on), so a
    // reset to defaults would fail the checks.
    storage::DeveloperCoefficients mine;
    mine.TempCoeffPct = 9.5;
    mine.AutoCorr = 0;
    mine.StockFilmPct = 2.5;
    mine.CoeffValidated = 1;
    ASSERT_TRUE(tools::WriteDeveloperCoefficients(QStringLiteral("Dev B"), mine));

    tools::DeleteDevTimeRow(a);
    tools::DeleteDevTimeRow(b);
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 0);
    EXPECT_EQ(Names("developers"), QStringList{QStringLiteral("Dev B")});
    EXPECT_TRUE(Names("films").isEmpty());

    storage::DeveloperCoefficients back;
    storage::LoadDeveloperCoefficients(QStringLiteral("Dev B"), back);
    EXPECT_DOUBLE_EQ(back.TempCoeffPct, 9.5);
    EXPECT_EQ(back.AutoCorr, 0);
    EXPECT_DOUBLE_EQ(back.StockFilmPct, 2.5);
    EXPECT_EQ(back.CoeffValidated, 1);
    EXPECT_EQ(storage::QueryScalarInt(QStringLiteral("SELECT coeff_user FROM developers WHERE name = 'Dev B'")), 1);

    // Deleting a missing row still purges and reports nothing.
    tools::DeleteDevTimeRow(12345);
    EXPECT_EQ(Names("developers"), QStringList{QStringLiteral("Dev B")});
}

// WriteDeveloperCoefficients returns true even though no developer row exists and none is created,
// so true means the write ran, not that a row changed.
TEST_F(DevTimeRowsTest, WriteCoefficientsOfAnUnknownDeveloperRunsAndChangesNothing)
{
    EXPECT_TRUE(tools::WriteDeveloperCoefficients(QStringLiteral("Nobody"), storage::DeveloperCoefficients{}));
    EXPECT_TRUE(Names("developers").isEmpty());
}

// The duration must lie between 1 and INT32_MAX. Each refusal returns false and leaves the stored
// value at the last accepted 500.
TEST_F(DevTimeRowsTest, SetDevTimeDurationRefusesWhatTheColumnCannotHold)
{
    const int64_t id = Add(Row("Dev A", "Film A", "1+1", "400", 20, 450));
    EXPECT_TRUE(tools::SetDevTimeDuration(id, 500));
    EXPECT_FALSE(tools::SetDevTimeDuration(id, 0));
    EXPECT_FALSE(tools::SetDevTimeDuration(id, int64_t(INT32_MAX) + 1));
    DevTimeRow back;
    ASSERT_TRUE(storage::LoadDevTime(id, back));
    EXPECT_EQ(back.DurationSec, 500);
}

// The list is ordered by developer regardless of case, then film, then dilution, then temperature.
// For example Adox comes before b-dev, which comes before ID-11; in plain binary order ID-11 would
// come before b-dev. Within Adox, Delta comes before HP5, and within HP5, 1+0 comes before the two
// 1+1 rows. The filter is trimmed, a blank filter lists everything, and it matches a part of the
// developer or film name regardless of case. Since "_" and "%" act as wildcards, "a%x" matches
// Adox.
TEST_F(DevTimeRowsTest, FilterMatchesFilmOrDeveloperAndOrdersTheList)
{
    Add(Row("b-dev", "Zeta", "1+1", "400", 20, 450));
    Add(Row("Adox", "HP5", "1+1", "400", 22, 400));
    Add(Row("Adox", "HP5", "1+1", "400", 20, 450));
    Add(Row("Adox", "HP5", "1+0", "400", 24, 450));
    Add(Row("Adox", "Delta", "Stock", "100", 20, 450));
    Add(Row("ID-11", "Tri_X", "1+1", "400", 20, 450));
    struct Case {
        const char* Filter;
        QStringList Expected;
    };
    const QString adoxDelta = QStringLiteral("Adox|Delta|Stock");
    const QString hp0 = QStringLiteral("Adox|HP5|1+0");
    const QString hp1 = QStringLiteral("Adox|HP5|1+1");
    const QString idTri = QStringLiteral("ID-11|Tri_X|1+1");
    const QString bdev = QStringLiteral("b-dev|Zeta|1+1");
    const Case cases[] = {
        // Names sort as they compare: without regard to case.
        {"", {adoxDelta, hp0, hp1, hp1, bdev, idTri}},
        {"   ", {adoxDelta, hp0, hp1, hp1, bdev, idTri}},
        {"hp", {hp0, hp1, hp1}},
        {" ADOX ", {adoxDelta, hp0, hp1, hp1}},
        {"zeta", {bdev}},
        {"i_", {idTri}},          // "_" is any one character
        {"a%x", {adoxDelta, hp0, hp1, hp1}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        // A stale entry is placed in the vector so that each call must replace the list, not
        // append to it.
        std::vector<DevTimeRow> rows{Row("stale", "stale", "", "", 0, 1)};
        tools::LoadDevTimesFiltered(QString::fromUtf8(c.Filter), rows);
        EXPECT_EQ(Dilutions(rows), c.Expected);
    }
    // Same dilution: the temperature decides.
    std::vector<DevTimeRow> rows;
    tools::LoadDevTimesFiltered(QStringLiteral("HP5"), rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[1].TemperatureC, 20);
    EXPECT_DOUBLE_EQ(rows[2].TemperatureC, 22);
}

// An empty message means success. Otherwise the message of the first failed check is returned,
// with names checked before temperature and temperature before time, so an all-empty form reports
// the names. Dilution and ISO are trimmed, and Id is never touched. The temperature accepts a
// decimal comma and a "°C" suffix, down to exactly -100. A bare time counts as minutes (7 gives
// 420 s), and "6:30" gives 390 s. The time must be positive and fit 32 bits: 35791394 × 60 =
// 2147483640 fits, but 35791395 × 60 = 2147483700 exceeds 2147483647 and is refused.
TEST(DevTimeFormTest, ReadsAndChecksTheForm)
{
    const QString names = QStringLiteral("Indiquez au moins un révélateur et un film.");
    const QString temp = QStringLiteral("Température invalide (ex. 20 ou 20 °C).");
    const QString time = QStringLiteral("Temps invalide (ex. 6:30, 9 min, 7.5 min, 45 s).\nUn nombre seul est compté en minutes.");
    struct Case {
        const char* Developer;
        const char* Film;
        const char* Temperature;
        const char* Time;
        QString Message;
        double Temp;
        int64_t Sec;
    };
    const Case cases[] = {
        {"Dev", "Film", "20", "7", QString(), 20, 420},
        {"Dev", "Film", "20 °C", "45 s", QString(), 20, 45},
        {"Dev", "Film", "20,5", "6:30", QString(), 20.5, 390},
        {"Dev", "Film", "-100", "6:30", QString(), -100, 390},
        {"Dev", "Film", "-0", "6:30", QString(), 0, 390},
        {" ", "Film", "20", "6:30", names, 0, 0},
        {"Dev", "", "20", "6:30", names, 0, 0},
        {"", "", "", "", names, 0, 0},
        {"Dev", "Film", "-100.5", "6:30", temp, 0, 0},
        {"Dev", "Film", "", "6:30", temp, 0, 0},
        {"Dev", "Film", "abc", "6:30", temp, 0, 0},
        {"Dev", "Film", "-", "6:30", temp, 0, 0},
        {"Dev", "Film", "20", "", time, 0, 0},
        {"Dev", "Film", "20", "abc", time, 0, 0},
        {"Dev", "Film", "20", "-0", time, 0, 0},
        {"Dev", "Film", "20", "0", time, 0, 0},
        {"Dev", "Film", "20", "99999999", time, 0, 0},
        // Letters are dropped: 1400 minutes.
        {"Dev", "Film", "20", "1e400", QString(), 20, 84000},
        {"Dev", "Film", "1e400", "6:30", QString(), 1400, 390},
        {"Dev", "Film", "20", "35791394", QString(), 20, 2147483640},
        {"Dev", "Film", "20", "35791395", time, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Developer) + "|" + c.Film + "|" + c.Temperature + "|" + c.Time);
        tools::DevTimeFormTexts form;
        form.Developer = QString::fromUtf8(c.Developer);
        form.Film = QString::fromUtf8(c.Film);
        // The padded dilution and ISO must come back trimmed as "1+1" and "400".
        form.Dilution = QStringLiteral(" 1+1 ");
        form.Iso = QStringLiteral(" 400");
        form.Temperature = QString::fromUtf8(c.Temperature);
        form.Time = QString::fromUtf8(c.Time);
        DevTimeRow row;
        // The preset id is there to show that reading the form never changes Id.
        row.Id = 77;
        EXPECT_EQ(tools::ReadDevTimeFormTexts(form, row), c.Message);
        EXPECT_EQ(row.Id, 77);
        if (c.Message.isEmpty()) {
            EXPECT_EQ(row.Developer, QString::fromUtf8(c.Developer));
            EXPECT_EQ(row.Dilution, QStringLiteral("1+1"));
            EXPECT_EQ(row.Iso, QStringLiteral("400"));
            EXPECT_DOUBLE_EQ(row.TemperatureC, c.Temp);
            EXPECT_EQ(row.DurationSec, c.Sec);
        }
    }
}

// A trailing ".csv" is removed and the directory is dropped, even one named "csv.d". Dots inside a
// name stay, as in "Dev 1.5 min" and "HC-110 dil. B", and "Xtol.tar.csv" keeps ".tar". A dot-file
// such as ".hidden" gives an empty name.
TEST(DevTimesImportTextsTest, DefaultNameAndReport)
{
    struct Case {
        const char* Path;
        const char* Name;
    };
    const Case cases[] = {
        {"/home/u/csv/Rodinal.csv", "Rodinal"},
        {"/home/u/csv/HC-110 dil. B.csv", "HC-110 dil. B"},
        {"/home/u/csv/Dev 1.5 min", "Dev 1.5 min"},
        {"/home/u/csv.d/ID11", "ID11"},
        {"/home/u/.hidden", ""},
        {"Xtol.tar.csv", "Xtol.tar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(tools::DefaultDeveloperNameForFile(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Name));
    }
    csvimport::DevTimeCounters counters;
    counters.Imported = 12;
    counters.Unreadable = 3;
    // The report gives the imported count with the developer name on one line, and the count of
    // unreadable lines on the next.
    EXPECT_EQ(tools::DevTimesImportReport(counters, QStringLiteral("Rodinal")),
              QStringLiteral("12 temps importés pour « Rodinal ».\n3 ligne(s) ignorée(s) (film, temps ou température illisibles)."));
}

} // namespace
