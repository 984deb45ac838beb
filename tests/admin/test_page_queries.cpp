// The table browser's queries: table and column lists, paging, search, sort and the cell texts,
// on tables made for each case (names with quotes included).
#include <gtest/gtest.h>

#include "admin/AdminPageData.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/support/TempDatabase.h"

using admintest::Exec;

namespace {

// Fixture for the table-browser query tests: db_ gives each test its own temporary database, and
// ResetAdminState runs in both SetUp and TearDown so that whatever it clears is cleared on both
// sides of every test.
class PageQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table list and column checks below depend on the schema of this database, so a
        // database that did not open stops the test here.
        ASSERT_TRUE(db_.Ok());
        admin::ResetAdminState();
    }
    void TearDown() override { admin::ResetAdminState(); }

    // Reduces page rows to their Id field, which these tests expect to be the rowid. The
    // expectations then compare only which rows came back and in what order, not their cell texts.
    std::vector<int64_t> Ids(const std::vector<storage::NamedId>& rows)
    {
        std::vector<int64_t> ids;
        for (const auto& r : rows)
            ids.push_back(r.Id);
        return ids;
    }

    testsupport::TempDatabase db_;
};

// Each name is wrapped in double quotes and every inner quote is doubled. For example a"b becomes
// "a""b", and a name of two quotes becomes six quotes. The empty name gives a pair of quotes, and
// "x y;--" is only wrapped, so spaces and semicolons stay as they are.
TEST_F(PageQueries, QuoteIdentifierDoublesEveryQuote)
{
    const struct {
        const char* Name;
        const char* Quoted;
    } cases[] = {{"dev_times", "\"dev_times\""}, {"", "\"\""}, {"a\"b", "\"a\"\"b\""}, {"\"\"", "\"\"\"\"\"\""},
                 {"x y;--", "\"x y;--\""}};
    for (const auto& c : cases)
        EXPECT_EQ(admin::QuoteIdentifier(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Quoted)) << c.Name;
}

TEST_F(PageQueries, TablesByNameWithoutSqliteOwnAndColumnsInTableOrder)
{
    std::vector<storage::NamedId> tables;
    // ListTables returns the count and fills one entry per table with Id 0. The names come back
    // sorted by name, and the expected list holds none of SQLite's own tables.
    const int count = admin::ListTables(tables);
    QStringList names;
    for (const auto& t : tables) {
        names << t.Name;
        EXPECT_EQ(t.Id, 0);
    }
    EXPECT_EQ(count, 12);
    EXPECT_EQ(names, (QStringList{"csv_imports", "dev_times", "developers", "developments", "films", "run_log",
                                  "run_state", "run_steps", "sequence_steps", "sequences", "settings", "steps"}));

    std::vector<admin::AdminColumn> columns;
    // The return value is the column count, and the vector holds the columns in table order, so
    // index 5 is the sixth declared column. Pk and NotNull are numbers, and a table-level integer
    // key reports NotNull 0.
    ASSERT_EQ(admin::LoadTableColumns(QStringLiteral("dev_times"), columns), 7);
    EXPECT_EQ(columns[0].Name, "id");
    EXPECT_EQ(columns[0].Type, "INTEGER");
    EXPECT_EQ(columns[0].Pk, 1);
    EXPECT_EQ(columns[0].NotNull, 0);
    EXPECT_EQ(columns[5].Name, "temperature_c");
    EXPECT_EQ(columns[5].Type, "REAL");
    EXPECT_EQ(columns[5].NotNull, 1);
    EXPECT_EQ(columns[5].Pk, 0);
    // Loading the columns leaves Value empty; only the column description is filled.
    EXPECT_TRUE(columns[5].Value.isEmpty());

    // The vector still held the dev_times columns from the previous call, so an unknown table must
    // both return 0 and empty the vector.
    EXPECT_EQ(admin::LoadTableColumns(QStringLiteral("no_such_table"), columns), 0);
    EXPECT_TRUE(columns.empty());
}

TEST_F(PageQueries, PagingCountsAndClampsNothingButReturnsTheAskedSlice)
{
    ASSERT_TRUE(admintest::MakeNumberedTable(250));
    std::vector<admin::AdminColumn> columns;
    admin::LoadTableColumns(QStringLiteral("t"), columns);
    EXPECT_EQ(admin::CountAdminRows(QStringLiteral("t"), columns, QString()), 250);

    std::vector<storage::NamedId> rows;
    // The arguments are table, columns, search, sort column, descending, offset and limit. Offset
    // 200 with limit 100 on 250 rows gives rowids 201 to 250, so only 50 rows come back, and
    // neither the offset nor the limit is clamped.
    ASSERT_TRUE(admin::LoadAdminPage(QStringLiteral("t"), columns, QString(), QString(), false, 200, 100, rows));
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front().Id, 201);
    EXPECT_EQ(rows.back().Id, 250);
    // Name holds the row's cells as one text; SplitGridRow gives one string per column back, with
    // numbers in their text form, as row 201 shows.
    EXPECT_EQ(admin::SplitGridRow(rows.front().Name),
              (QStringList{"201", "row 201", "5", "50.25", "note 201"}));
}

TEST_F(PageQueries, SearchMatchesTextFormOfAnyColumnWithWildcardsAndNeverNull)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE s (a TEXT, b INTEGER, c REAL)")));
    // Rowids 1 to 6 follow the insertion order. Row 4 is NULL in every column, and row 5 holds the
    // text 'NULL' rather than a NULL.
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO s VALUES ('Alpha', 10, NULL), ('a%c', NULL, 2.5), ('abc', 7, NULL), (NULL, NULL, NULL), "
        "('NULL', 105, 1.0), ('ÉTÉ', 3, 0.5)")));
    std::vector<admin::AdminColumn> columns;
    admin::LoadTableColumns(QStringLiteral("s"), columns);
    const struct {
        const char* Search;
        std::vector<int64_t> Rowids;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"   ", {1, 2, 3, 4, 5, 6}},
        {"alpha", {1}},                 // ASCII letters without regard to case
        {"  ALP  ", {1}},               // trimmed
        {"10", {1, 5}},                 // integers by their text; 105 contains 10
        {"2.5", {2}},                   // reals by their text
        {"1.0", {5}},
        {"a_c", {2, 3}},                // "_" stands for any one character
        {"a%c", {2, 3}},                // "%" for any run of characters
        {"%", {1, 2, 3, 5, 6}},         // the all-NULL row never matches
        {"NULL", {5}},                  // the text only: NULL cells do not match
        {"été", {}},                    // non-ASCII letters keep their case
        {"ÉTÉ", {6}},
    };
    for (const auto& c : cases) {
        const QString search = QString::fromUtf8(c.Search);
        std::vector<storage::NamedId> rows;
        // Offset 0 and limit 100 cover all six rows, so the page holds every match in rowid order.
        ASSERT_TRUE(admin::LoadAdminPage(QStringLiteral("s"), columns, search, QString(), false, 0, 100, rows))
            << c.Search;
        EXPECT_EQ(Ids(rows), c.Rowids) << c.Search;
        // The count with the same search must equal the page size, so counting and paging filter
        // rows the same way.
        EXPECT_EQ(admin::CountAdminRows(QStringLiteral("s"), columns, search), static_cast<int>(c.Rowids.size()))
            << c.Search;
    }
}

TEST_F(PageQueries, SortKeepsEqualValuesInRowidOrderBothWays)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE o (k INTEGER, v TEXT)")));
    // Rowids 1 to 5 hold k = 2, 1, 2, 1, 3. Sorting by k ascending gives k=1 → 2, 4, then k=2 → 1,
    // 3, then 5. Sorting descending gives 5, then 1, 3, then 2, 4, with equal keys still in
    // ascending rowid order. For v descending, z, y, x, w, v gives 3, 2, 1, 4, 5.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO o VALUES (2, 'x'), (1, 'y'), (2, 'z'), (1, 'w'), (3, 'v')")));
    std::vector<admin::AdminColumn> columns;
    admin::LoadTableColumns(QStringLiteral("o"), columns);
    const struct {
        const char* Sort;
        bool Descending;
        std::vector<int64_t> Rowids;
    } cases[] = {
        {"", false, {1, 2, 3, 4, 5}},
        {"", true, {1, 2, 3, 4, 5}},   // insertion order ignores the direction
        {"k", false, {2, 4, 1, 3, 5}},
        {"k", true, {5, 1, 3, 2, 4}},
        {"v", true, {3, 2, 1, 4, 5}},
    };
    for (const auto& c : cases) {
        std::vector<storage::NamedId> rows;
        ASSERT_TRUE(admin::LoadAdminPage(QStringLiteral("o"), columns, QString(), QString::fromUtf8(c.Sort),
                                         c.Descending, 0, 100, rows));
        EXPECT_EQ(Ids(rows), c.Rowids) << c.Sort << c.Descending;
    }
}

TEST_F(PageQueries, CellsShowNullAsTextAndEveryLineBreakAsOneSpace)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE c (a TEXT, b TEXT)")));
    // These two bound values fill the two placeholders of the INSERT that Exec runs next.
    storage::BindText(1, QStringLiteral("one\r\ntwo\nthree\rfour\n\nfive"));
    storage::BindNull(2);
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO c VALUES (?, ?)")));
    std::vector<admin::AdminColumn> columns;
    admin::LoadTableColumns(QStringLiteral("c"), columns);
    std::vector<storage::NamedId> rows;
    ASSERT_TRUE(admin::LoadAdminPage(QStringLiteral("c"), columns, QString(), QString(), false, 0, 100, rows));
    ASSERT_EQ(rows.size(), 1u);
    // Each "\r\n", "\n" and "\r" becomes one space, so "\n\n" becomes two spaces: "four  five".
    // The NULL cell is shown as the text NULL.
    EXPECT_EQ(admin::SplitGridRow(rows[0].Name), (QStringList{"one two three four  five", "NULL"}));
}

TEST_F(PageQueries, NamesHoldingQuotesAreAddressedAndLargeRowidsKept)
{
    // The table we"ird and the column co"l are written in SQL with doubled quotes; the admin calls
    // below take the bare names.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE \"we\"\"ird\" (\"co\"\"l\" TEXT, n INTEGER)")));
    // A rowid of 5,000,000,000 does not fit in 32 bits; binding it as int64 makes it the first
    // row's rowid, while the second row gets rowid 1.
    storage::BindInt64(1, 5'000'000'000LL);
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO \"we\"\"ird\" (rowid, \"co\"\"l\", n) VALUES (?, 'b', 2), "
                                    "(1, 'a', 1)")));
    std::vector<storage::NamedId> tables;
    admin::ListTables(tables);
    ASSERT_TRUE(std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.Name == "we\"ird"; }));

    const QString table = QStringLiteral("we\"ird");
    std::vector<admin::AdminColumn> columns;
    ASSERT_EQ(admin::LoadTableColumns(table, columns), 2);
    EXPECT_EQ(columns[0].Name, "co\"l");
    EXPECT_EQ(admin::CountAdminRows(table, columns, QStringLiteral("b")), 1);
    std::vector<storage::NamedId> rows;
    ASSERT_TRUE(admin::LoadAdminPage(table, columns, QString(), QStringLiteral("co\"l"), true, 0, 100, rows));
    // Sorting descending on co"l puts 'b' (rowid 5e9) before 'a' (rowid 1), and Id keeps the full
    // 64-bit value.
    ASSERT_EQ(Ids(rows), (std::vector<int64_t>{5'000'000'000LL, 1}));
}

TEST_F(PageQueries, FailuresCountZeroLeaveTheListEmptyAndKeepTheError)
{
    // One made-up column x gives the query something to select and search in a table that does not
    // exist.
    std::vector<admin::AdminColumn> columns{{QStringLiteral("x"), QString(), 0, 0, QString()}};
    EXPECT_EQ(admin::CountAdminRows(QStringLiteral("gone"), columns, QString()), 0);
    // A failed count returns 0, and the SQLite error text is kept in AdminLastError.
    EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("no such table"))) << admin::AdminLastError.toStdString();

    // The error is cleared so the next check shows that LoadAdminPage sets an error of its own.
    admin::AdminLastError.clear();
    // The stale row checks that a failed load empties the list instead of leaving old rows.
    std::vector<storage::NamedId> rows{{1, QStringLiteral("stale")}};
    EXPECT_FALSE(admin::LoadAdminPage(QStringLiteral("gone"), columns, QString(), QString(), false, 0, 100, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(admin::AdminLastError.isEmpty());
}

} // namespace
