/*
 * Checks the compact row store and its helpers against the database they stand beside. LikeMatches
 * is compared with the database's own LIKE for every pattern against every text. Cell formatting
 * and elision are compared with fixed texts. The development-time loaders must list rows in the
 * order an equivalent ORDER BY query returns. Each database test opens an empty TempDatabase,
 * deletes dev_times and purges unused films and developers before saving its own rows through
 * SaveDevTimeRow, so every id, name and order comes from the test alone. Queries run as bind,
 * StartQuery, NextRow, column read, FinishQuery.
 */
#include "tools/CompactList.h"

#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include "storage/Db.h"
#include "tests/support/StoredTemperatures.h"
#include "tests/support/TempDatabase.h"
#include "tools/DevTimeList.h"
#include "tools/DevTimeRows.h"

// Defined in test_correction.cpp; declaring it here lets gtest print QString values readably when
// an EXPECT_EQ on texts fails in this file.
void PrintTo(const QString& text, std::ostream* os);

namespace {

using tools::CompactRows;

// What the database answers for text LIKE pattern; -1 when it refuses the pattern.
int DatabaseLike(const QString& pattern, const QString& text)
{
    // The text goes to placeholder 1 and the pattern to placeholder 2, because the statement reads
    // "? LIKE ?" with the text on the left; swapping them would test the reverse question.
    storage::BindText(1, text);
    storage::BindText(2, pattern);
    // A statement the database will not start, such as one with an overlong pattern, yields -1 so
    // the caller can tell a refusal from a plain non-match.
    if (!storage::StartQuery(QStringLiteral("SELECT ? LIKE ?")))
        return -1;
    // No row also counts as a refusal; otherwise the column is 1 or 0, the same scale the test
    // maps LikeMatches' bool onto.
    const int answer = storage::NextRow() ? storage::ColumnInt(0) : -1;
    storage::FinishQuery();
    return answer;
}

// The filter answers as the database's LIKE does, for every pattern against every text.
TEST(CompactListTest, LikeAnswersAsTheDatabase)
{
    // The database is needed only to evaluate LIKE, so no seed data is loaded.
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    // The texts cover the empty text, ASCII case, literal underscore and percent, accented letters
    // in both cases, characters outside the basic plane at either end, a long run that forces
    // backtracking, and letters with unusual case mappings (dotted and dotless I, sharp s, the
    // Kelvin sign, Greek).
    const QStringList texts{
        QString(), QStringLiteral("x"), QStringLiteral("Tri-X 400"), QStringLiteral("tri_x"), QStringLiteral("HP5+"),
        QStringLiteral("Ilford Delta 100"), QStringLiteral("ÉTÉ"), QStringLiteral("été"), QStringLiteral("a%b"),
        QStringLiteral("abcabc"), QStringLiteral("aXbXc"), QStringLiteral("😀x"), QStringLiteral("x😀"),
        QStringLiteral("aaaaaaaaab"), QStringLiteral("Ab"), QStringLiteral("\u00c9clair"), QStringLiteral("Stra\u00dfe"),
        QStringLiteral("\u0130lford"), QStringLiteral("\u0131lford"), QStringLiteral("Ilford"), QStringLiteral("\u212a"),
        QStringLiteral("\u03a9\u03bc\u03ad\u03b3\u03b1")};
    // The patterns cover wildcards alone and doubled, ASCII and non-ASCII case differences,
    // anchored prefixes and suffixes, several % segments that must backtrack, and folded forms
    // such as "strasse" for a sharp s.
    const QStringList patterns{
        QString(), QStringLiteral("%"), QStringLiteral("%%"), QStringLiteral("_"), QStringLiteral("__"),
        QStringLiteral("%tri%"), QStringLiteral("%TRI%"), QStringLiteral("%_%"), QStringLiteral("t_i%"),
        QStringLiteral("%é%"), QStringLiteral("%É%"), QStringLiteral("%x"), QStringLiteral("a_c"),
        QStringLiteral("%a%b%c"), QStringLiteral("%😀%"), QStringLiteral("_x"), QStringLiteral("x_"),
        QStringLiteral("%%x%"), QStringLiteral("a%c%"), QStringLiteral("%abc"), QStringLiteral("%a%a%a%b"),
        QStringLiteral("%i_%"), QStringLiteral("d%1"), QStringLiteral("%%%"), QStringLiteral("aB"),
        QStringLiteral("%b%"), QStringLiteral("%x 4%"), QStringLiteral("%\u00e9clair%"), QStringLiteral("%ECLAIR%"),
        QStringLiteral("%strasse%"), QStringLiteral("%STRA\u00dfE%"), QStringLiteral("%ILF%"), QStringLiteral("%ilford"),
        QStringLiteral("k"), QStringLiteral("%\u03c9\u03bc%")};
    // 35 patterns against 22 texts gives 770 comparisons. The message names the pair, so a failure
    // points at the exact pattern and text.
    for (const QString& pattern : patterns)
        for (const QString& text : texts)
            EXPECT_EQ(tools::LikeMatches(pattern, text) ? 1 : 0, DatabaseLike(pattern, text))
                << "pattern " << pattern.toStdString() << " text " << text.toStdString();
}

// Pins the length boundary. A 50002-character pattern is refused by the database and must match
// nothing in LikeMatches, even against a text it would otherwise match. A 50000-character pattern
// must still match.
TEST(CompactListTest, APatternTheDatabaseRefusesMatchesNothing)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    const QString tooLong = QStringLiteral("%") + QString(50000, QLatin1Char('a')) + QStringLiteral("%");
    EXPECT_EQ(DatabaseLike(tooLong, QStringLiteral("a")), -1);
    EXPECT_FALSE(tools::LikeMatches(tooLong, QString(50000, QLatin1Char('a'))));
    const QString longest = QStringLiteral("%") + QString(49998, QLatin1Char('a')) + QStringLiteral("%");
    EXPECT_TRUE(tools::LikeMatches(longest, QString(49998, QLatin1Char('a'))));
}

// A CompactRows holds one CellKind per column. AddRow starts a row with the given id, and the Put
// calls, which take no row index, fill the row just added.
TEST(CompactListTest, TextsAreStoredOnceAndNumbersShownAsTheWindowsShowThem)
{
    CompactRows rows;
    rows.Kinds = {tools::CellKind::Text, tools::CellKind::Temperature, tools::CellKind::Duration,
                  tools::CellKind::Count};
    tools::AddRow(rows, 7);
    tools::PutText(rows, 0, QStringLiteral("Rodinal"));
    tools::PutNumber(rows, 1, 20.25);
    tools::PutInteger(rows, 2, 3900);
    tools::PutInteger(rows, 3, 12);
    tools::AddRow(rows, 8);
    tools::PutText(rows, 0, QStringLiteral("Rodinal"));
    // The second identical name adds no entry to Texts, so the pool stays at its initial empty
    // text plus one name.
    EXPECT_EQ(rows.Texts.size(), 2u);   // the empty text and one name for both rows
    // Kinds decide the display: a temperature gets " °C" with no trailing zeros; a duration of
    // 3900 s, which is 1 h 5 min, shows as "01:05:00"; a count shows bare.
    const QStringList first{tools::CellText(rows, 0, 0), tools::CellText(rows, 0, 1), tools::CellText(rows, 0, 2),
                            tools::CellText(rows, 0, 3)};
    EXPECT_EQ(first, (QStringList{QStringLiteral("Rodinal"), QStringLiteral("20.25 °C"), QStringLiteral("01:05:00"),
                                  QStringLiteral("12")}));
    // Cells never set read as nothing.
    EXPECT_EQ(tools::CellText(rows, 1, 1), QStringLiteral("0 °C"));
    // Row 1 was given only its text, so its numeric cells read as zero in their kinds' formats.
    EXPECT_EQ(tools::CellText(rows, 1, 3), QStringLiteral("0"));
    // Only rows 0 and 1 exist, so asking for row 2 gives the empty text rather than failing.
    EXPECT_EQ(tools::CellText(rows, 2, 0), QString());
}

// The development-time lists (the manager's, the editor's and the wizard's) show each
// temperature as stored, with one decimal or two.
TEST(CompactListTest, TemperaturesAsStoredInEveryList)
{
    // All three development-time lists share these loaders, so checking the full list and one
    // developer's list covers the temperature formatting they show.
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
    // After the purge only this test's one developer and one film exist, so the lookup of the
    // developer by name below finds exactly that one.
    tools::PurgeUnusedFilmsAndDevelopers();
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{0.15, "0.15 °C"}, {0.3, "0.3 °C"}, {37.8, "37.8 °C"}, {20.25, "20.25 °C"}, {38, "38 °C"}};
    for (const auto& c : cases) {
        storage::DevTimeRow row;
        row.Developer = QStringLiteral("Dev");
        row.Film = QStringLiteral("Film");
        row.TemperatureC = c.Value;
        row.DurationSec = 600;
        // An id of 0 asks for a new row, and a positive return is the saved row's id.
        ASSERT_GT(tools::SaveDevTimeRow(0, row), 0);
    }
    CompactRows all;
    ASSERT_TRUE(tools::LoadAllDevTimeRows(all));
    CompactRows ofDeveloper;
    storage::StartQuery(QStringLiteral("SELECT id FROM developers WHERE name = 'Dev'"));
    // Falls back to 0 when the name is not found, which would make the developer's list empty and
    // fail the comparison below.
    const int64_t developer = storage::NextRow() ? storage::ColumnInt64(0) : 0;
    storage::FinishQuery();
    ASSERT_TRUE(tools::LoadDeveloperDevTimeRows(developer, ofDeveloper));
    QStringList shownAll;
    QStringList shownOfDeveloper;
    // The temperature is column 4 in the full list but column 3 in a developer's list, which has
    // no developer column.
    for (size_t r = 0; r < tools::RowCount(all); ++r)
        shownAll << tools::CellText(all, r, 4);
    for (size_t r = 0; r < tools::RowCount(ofDeveloper); ++r)
        shownOfDeveloper << tools::CellText(ofDeveloper, r, 3);
    // Sorted because this test checks only the formatting; listing order is checked in
    // RowsInTheDatabaseOrder.
    shownAll.sort();
    shownOfDeveloper.sort();
    const QStringList expected{QStringLiteral("0.15 °C"), QStringLiteral("0.3 °C"), QStringLiteral("20.25 °C"),
                               QStringLiteral("37.8 °C"), QStringLiteral("38 °C")};
    EXPECT_EQ(shownAll, expected);
    EXPECT_EQ(shownOfDeveloper, expected);
}

TEST(CompactListTest, LongTextsAreCutForTheScreen)
{
    struct Case {
        QString Text;
        QString Shown;
    };
    // A text of exactly kCellTextLimit characters is the longest shown uncut.
    const QString limit(tools::kCellTextLimit, QLatin1Char('a'));
    const QString ellipsis(QChar(0x2026));
    // A character outside the basic plane is never cut in half.
    const QString pairAtTheCut = QString(tools::kCellTextLimit - 1, QLatin1Char('a')) + QStringLiteral("😀b");
    // Short and exactly-at-limit texts are unchanged with no ellipsis. Longer ones, one character
    // over or five million over, are cut to kCellTextLimit characters plus U+2026.
    const Case cases[] = {
        {QStringLiteral("HP5+"), QStringLiteral("HP5+")},
        {limit, limit},
        {limit + QStringLiteral("b"), limit + ellipsis},
        {QString(5000000, QLatin1Char('f')), QString(tools::kCellTextLimit, QLatin1Char('f')) + ellipsis},
        {pairAtTheCut, QString(tools::kCellTextLimit - 1, QLatin1Char('a')) + ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::ElidedCellText(c.Text), c.Shown);
}

// One query fills the manager's list in the manager's order; the filter picks the rows whose
// developer or film matches, in that order.
TEST(CompactListTest, DevTimeListsInOrderAndFiltered)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
    tools::PurgeUnusedFilmsAndDevelopers();
    struct Line {
        const char* Developer;
        const char* Film;
        const char* Dilution;
        double Temp;
    };
    // Five rows from two developers. One developer has two rows for the same film at 18 and 20 °C,
    // so temperature decides their order. One film name holds a literal underscore.
    const Line lines[] = {{"Rodinal", "Tri_X", "1+50", 20}, {"ID-11", "HP5+", "1+1", 20},
                          {"ID-11", "Delta 100", "Stock", 20.25}, {"ID-11", "HP5+", "1+1", 18},
                          {"Rodinal", "Delta 100", "1+25", 20}};
    for (const Line& l : lines) {
        storage::DevTimeRow row;
        row.Developer = QString::fromUtf8(l.Developer);
        row.Film = QString::fromUtf8(l.Film);
        row.Dilution = QString::fromUtf8(l.Dilution);
        row.TemperatureC = l.Temp;
        row.DurationSec = 600;
        ASSERT_GT(tools::SaveDevTimeRow(0, row), 0);
    }
    CompactRows rows;
    // The full list orders by developer, film, dilution and then temperature, as the expected
    // lists below show.
    tools::LoadAllDevTimeRows(rows);
    // Formats each row index a matcher returns as developer|film|temperature from columns 0, 1 and
    // 4, keeping the matcher's order.
    const auto listed = [&rows](const std::vector<int32_t>& shown) {
        QStringList out;
        for (int32_t r : shown)
            out << tools::CellText(rows, static_cast<size_t>(r), 0) + QLatin1Char('|')
                       + tools::CellText(rows, static_cast<size_t>(r), 1) + QLatin1Char('|')
                       + tools::CellText(rows, static_cast<size_t>(r), 4);
        return out;
    };
    // A filter of spaces only lists every row in the full list's order.
    EXPECT_EQ(listed(tools::AllDevTimesMatching(rows, QStringLiteral("  "))),
              (QStringList{QStringLiteral("ID-11|Delta 100|20.25 °C"), QStringLiteral("ID-11|HP5+|18 °C"),
                           QStringLiteral("ID-11|HP5+|20 °C"), QStringLiteral("Rodinal|Delta 100|20 °C"),
                           QStringLiteral("Rodinal|Tri_X|20 °C")}));
    // The filter is trimmed and matched without ASCII case against developer or film, so " delta "
    // finds the two rows whose film contains "Delta".
    EXPECT_EQ(listed(tools::AllDevTimesMatching(rows, QStringLiteral(" delta "))),
              (QStringList{QStringLiteral("ID-11|Delta 100|20.25 °C"), QStringLiteral("Rodinal|Delta 100|20 °C")}));
    EXPECT_EQ(listed(tools::AllDevTimesMatching(rows, QStringLiteral("rod"))).size(), 2);
    // Every row's developer or film name has an i followed by some other character, but only one
    // holds a literal "i_". A count of 5 shows the underscore acts as LIKE's one-character
    // wildcard.
    EXPECT_EQ(listed(tools::AllDevTimesMatching(rows, QStringLiteral("i_"))).size(), 5);

    storage::StartQuery(QStringLiteral("SELECT id FROM developers WHERE name = 'Rodinal'"));
    const int64_t rodinal = storage::NextRow() ? storage::ColumnInt64(0) : 0;
    storage::FinishQuery();
    CompactRows own;
    // In a developer's list column 0 is the film, and ListedRow maps a listing position to the
    // stored row index.
    tools::LoadDeveloperDevTimeRows(rodinal, own);
    ASSERT_EQ(tools::RowCount(own), 2u);
    EXPECT_EQ(tools::CellText(own, tools::ListedRow(own, 0), 0), QStringLiteral("Delta 100"));
    EXPECT_EQ(tools::CellText(own, tools::ListedRow(own, 1), 0), QStringLiteral("Tri_X"));
    // DeveloperDevTimesMatching returns stored row indices, so the expectation is built through
    // ListedRow. Only the film at listing position 1 contains an x.
    EXPECT_EQ(tools::DeveloperDevTimesMatching(own, QStringLiteral("X")),
              (std::vector<int32_t>{static_cast<int32_t>(tools::ListedRow(own, 1))}));
    // The developer's name is no film.
    EXPECT_TRUE(tools::DeveloperDevTimesMatching(own, QStringLiteral("rodinal")).empty());
}

// Temperatures another program stored that are no temperature show as none, in both lists,
// and come after every number when the rows are ordered by temperature.
TEST(CompactListTest, TemperaturesThatAreNoNumberShowAsNoneAndComeLast)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
    tools::PurgeUnusedFilmsAndDevelopers();
    // Eight rows at 30 °C down to 23 °C. Their ids are kept so selected rows can be rewritten
    // directly in the database afterwards.
    std::vector<int64_t> ids;
    // One film, developer and dilution: only the temperature orders the rows.
    for (int i = 0; i < 8; ++i) {
        storage::DevTimeRow row;
        row.Developer = QStringLiteral("ID-11");
        row.Film = QStringLiteral("HP5+");
        row.Dilution = QStringLiteral("1+1");
        row.TemperatureC = 30 - i;
        row.DurationSec = 600;
        ids.push_back(tools::SaveDevTimeRow(0, row));
        ASSERT_GT(ids.back(), 0);
    }
    // Rows 0, 2, 4, 6, 7 get what is no temperature; 29, 27 and 25 stay.
    const auto& unreadable = testsupport::UnreadableTemperatures();
    // One index per unreadable value; the loop takes unreadable[k] into row spoilt[k].
    const size_t spoilt[] = {0, 2, 4, 6, 7};
    for (size_t k = 0; k < unreadable.size(); ++k)
        ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?",
                                                  unreadable[k], ids[spoilt[k]]))
            << unreadable[k].Name;
    CompactRows all;
    tools::LoadAllDevTimeRows(all);
    CompactRows own;
    // After the purge only one developer exists, so the bare SELECT returns its id.
    tools::LoadDeveloperDevTimeRows(storage::QueryScalarInt64(QStringLiteral("SELECT id FROM developers")), own);
    // The same check runs on both lists, with the temperature in column 4 of the full list and
    // column 3 of the developer's list.
    for (const auto& [rows, column] : {std::pair<const CompactRows*, int>{&all, 4}, {&own, 3}}) {
        ASSERT_EQ(tools::RowCount(*rows), 8u);
        QStringList shown;
        for (size_t r = 0; r < 8; ++r)
            shown << tools::CellText(*rows, tools::ListedRow(*rows, r), column);
        // The three readable temperatures come first, in ascending order, followed by five empty
        // cells, one for each unreadable value.
        EXPECT_EQ(shown, (QStringList{QStringLiteral("25 °C"), QStringLiteral("27 °C"), QStringLiteral("29 °C"),
                                      QString(), QString(), QString(), QString(), QString()}));
    }
}

// The rows come in the order the database's ORDER BY gives: names without the case of ASCII
// letters, dilutions by character code, characters beyond the basic plane after all others.
TEST(CompactListTest, RowsInTheDatabaseOrder)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
    tools::PurgeUnusedFilmsAndDevelopers();
    // The names mix ASCII case, accented letters, a private-use character, a character beyond the
    // basic plane, punctuation that sorts between the letter cases ("_" and "["), and special case
    // mappings.
    const QStringList names{QStringLiteral("b"), QStringLiteral("B1"), QStringLiteral("a"), QStringLiteral("É"),
                            QStringLiteral("é2"), QStringLiteral("z"), QStringLiteral("😀"), QString(QChar(0xE000)),
                            QStringLiteral("_x"), QStringLiteral("["), QStringLiteral("Zz"), QStringLiteral("ab"),
                            QStringLiteral("\u00c9clair"), QStringLiteral("\u00e9clair"), QStringLiteral("Stra\u00dfe"),
                            QStringLiteral("STRASSE"), QStringLiteral("\u0130lford"), QStringLiteral("\u0131lford")};
    // The dilutions differ only by case, by a digit prefix ("1+1" and "1+10") or by being empty or
    // non-ASCII, so their order tests comparison by character code.
    const QStringList dilutions{QStringLiteral("1+1"), QStringLiteral("Stock"), QStringLiteral("stock"),
                                QStringLiteral("1+10"), QString(), QStringLiteral("😀"), QString(QChar(0xE000))};
    const double temperatures[] = {20, 18.5, -3};
    int n = 0;
    // 4 developers × 18 films × 7 dilutions gives 504 rows, saved in one transaction. The
    // temperature cycles through 20, 18.5 and -3 so it varies within each group.
    storage::BeginTransaction();
    for (const QString& developer : {names[0], names[5], names[9], names[10]})
        for (const QString& film : names)
            for (const QString& dilution : dilutions) {
                storage::DevTimeRow row;
                row.Developer = developer;
                row.Film = film;
                row.Dilution = dilution;
                row.TemperatureC = temperatures[n++ % 3];
                row.DurationSec = 60;
                ASSERT_GT(tools::SaveDevTimeRow(0, row), 0);
            }
    ASSERT_TRUE(storage::CommitTransaction());
    // The reference order is whatever the database returns for the same join with the given WHERE
    // and ORDER BY clauses.
    const auto databaseOrder = [](const QString& where, const QString& order) {
        std::vector<int64_t> ids;
        storage::StartQuery(QStringLiteral("SELECT t.id FROM dev_times t JOIN films f ON f.id = t.film_id "
                                           "JOIN developers d ON d.id = t.developer_id ")
                            + where + QStringLiteral(" ORDER BY ") + order);
        while (storage::NextRow())
            ids.push_back(storage::ColumnInt64(0));
        storage::FinishQuery();
        return ids;
    };
    // Turns a loaded list into ids in listing order through ListedRow, ready to compare with the
    // query's ids.
    const auto listed = [](const CompactRows& rows) {
        std::vector<int64_t> ids;
        for (size_t k = 0; k < tools::RowCount(rows); ++k)
            ids.push_back(rows.Ids[tools::ListedRow(rows, k)]);
        return ids;
    };
    CompactRows rows;
    tools::LoadAllDevTimeRows(rows);
    EXPECT_EQ(listed(rows), databaseOrder(QString(), QStringLiteral("d.name, f.name, t.dilution, t.temperature_c")));
    const int64_t developer = storage::QueryScalarInt(QStringLiteral("SELECT id FROM developers WHERE name = 'z'"));
    // The bind must precede the lambda's StartQuery. QueryScalarInt returns an int, which is
    // narrowed again here for BindInt.
    storage::BindInt(1, static_cast<int32_t>(developer));
    const std::vector<int64_t> own = databaseOrder(QStringLiteral("WHERE t.developer_id = ?"),
                                                   QStringLiteral("f.name, t.dilution, t.temperature_c"));
    // Loads into the same rows the full list used. The comparison holds only if the load replaces
    // what rows held.
    tools::LoadDeveloperDevTimeRows(developer, rows);
    EXPECT_EQ(listed(rows), own);
}

} // namespace
