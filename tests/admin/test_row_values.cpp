// How the row editor binds typed values, reads rows back by rowid, and inserts, updates and
// deletes rows: defaults, NULL, numbers with a comma, refused text in number columns,
// constraints, 64-bit rowids and all-or-nothing deletions.
#include <gtest/gtest.h>

#include "admin/AdminPageData.h"
#include "admin/RowEditorData.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/support/TempDatabase.h"

using admintest::Column;
using admintest::Exec;

namespace {

// Fixture for every test: table v has an integer key, a NOT NULL text column with a default, an
// integer with a default, REAL, NUMERIC, an untyped column, a BLOB and a UNIQUE VARCHAR, so that
// one table reaches each binding rule. gtest builds the fixture, and so db_, for each test.
class RowValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AdminTable, AdminColumns and AdminLastError are namespace-scope state shared by every
        // test, so ResetAdminState runs both before the table is made and again in TearDown.
        ASSERT_TRUE(db_.Ok());
        admin::ResetAdminState();
        ASSERT_TRUE(Exec(QStringLiteral(
            "CREATE TABLE v (id INTEGER PRIMARY KEY, label TEXT NOT NULL DEFAULT 'none', qty INTEGER DEFAULT 5, "
            "price REAL, amount NUMERIC, untyped, blob_col BLOB, code VARCHAR(10) UNIQUE)")));
        // Select must follow the CREATE because With copies AdminColumns; tests that drop or add
        // tables call Select again before building values.
        Select(QStringLiteral("v"));
    }
    void TearDown() override { admin::ResetAdminState(); }

    // Sets the table first, then fills AdminColumns from that table's declared columns; later
    // helpers and editor calls read both.
    void Select(const QString& table)
    {
        admin::AdminTable = table;
        admin::LoadTableColumns(table, admin::AdminColumns);
    }

    // Copies the selected table's columns, clears every value, then sets the named ones in the
    // order given, so a later pair wins. Unknown names are ignored. A column left empty counts as
    // not filled, so the insert falls back to its default.
    std::vector<admin::AdminColumn> With(std::initializer_list<std::pair<const char*, QString>> values)
    {
        std::vector<admin::AdminColumn> columns = admin::AdminColumns;
        admin::ClearColumnValues(columns);
        for (const auto& [name, value] : values)
            for (auto& c : columns)
                if (c.Name == QLatin1String(name))
                    c.Value = value;
        return columns;
    }

    // typeof and value of one cell of the last row.
    QString Cell(const char* column)
    {
        // Builds typeof(col) || ':' || value, with COALESCE turning NULL into an empty suffix, so
        // NULL reads as "null:" and 12 stored as an integer reads as "integer:12". ORDER BY rowid
        // DESC LIMIT 1 picks the newest row; value(0) gives an empty string when there is none.
        const QStringList out = Column(QStringLiteral("SELECT typeof(") + QLatin1String(column) + QStringLiteral(
                                           ") || ':' || COALESCE(CAST(") + QLatin1String(column)
                                       + QStringLiteral(" AS TEXT), '') FROM v ORDER BY rowid DESC LIMIT 1"));
        return out.value(0);
    }

    testsupport::TempDatabase db_;
};

// Classification uses only the declared type and the pk index, with no database access. Any
// nonzero pk with an INTEGER type counts as a key, in any case ("int", pk 2). A TEXT pk does not,
// and NUMERIC and BLOB are neither text nor number.
TEST_F(RowValues, ColumnKinds)
{
    const struct {
        const char* Type;
        int Pk;
        bool Key, Text, Number;
    } cases[] = {
        {"INTEGER", 1, true, false, true},  {"INTEGER", 0, false, false, true}, {"int", 2, true, false, true},
        {"TEXT", 1, false, true, false},    {"", 0, false, true, false},        {"VARCHAR(10)", 0, false, true, false},
        {"CLOB", 0, false, true, false},    {"REAL", 0, false, false, true},    {"DOUBLE", 0, false, false, true},
        {"FLOAT", 0, false, false, true},   {"NUMERIC", 0, false, false, false}, {"BLOB", 0, false, false, false},
        {"CHARINT", 0, false, true, true},  // INT wins SQLite's affinity, CHAR makes it a text column here
    };
    for (const auto& c : cases) {
        admin::AdminColumn column{QStringLiteral("c"), QString::fromLatin1(c.Type), 0, c.Pk, QString()};
        EXPECT_EQ(admin::IsIntegerKey(column), c.Key) << c.Type;
        EXPECT_EQ(admin::IsTextColumn(column), c.Text) << c.Type;
        EXPECT_EQ(admin::IsNumberColumn(column), c.Number) << c.Type;
    }
}

// Each case inserts a new row and reads the tested cell back. Number columns are trimmed and read
// a comma as the decimal point, so price " 1,5 " becomes real 1.5 and qty "1e3" becomes integer
// 1000. For amount "4,0", the value 4.0 is stored by NUMERIC affinity as integer 4.
TEST_F(RowValues, TypedTextIsStoredByTheColumnsRule)
{
    const struct {
        const char* Column;
        const char* Typed;
        const char* Stored;   // typeof:value
    } cases[] = {
        {"untyped", "NULL", "null:"},
        {"qty", "NULL", "null:"},
        {"label", "null", "text:null"},        // only upper-case NULL is NULL
        {"untyped", "  kept  ", "text:  kept  "},
        {"label", "a, b", "text:a, b"},        // a text column keeps commas and spaces
        {"price", " 1,5 ", "real:1.5"},
        {"qty", " 12 ", "integer:12"},
        {"qty", "1e3", "integer:1000"},
        {"amount", "2,50", "real:2.5"},
        {"amount", "4,0", "integer:4"},        // and 4.0 as an integer
        {"amount", "null", "text:null"},       // a NUMERIC column keeps text it cannot read
        {"amount", " 3,25 ", "real:3.25"},     // NUMERIC: declared as a number
        // Neither a text nor a number column: kept as typed, a comma is no decimal comma there.
        {"blob_col", " x,y ", "text: x,y "},
    };
    for (const auto& c : cases) {
        // label gets "row" so the NOT NULL column is always set; when the case's own column is
        // label, its pair comes second and overrides it.
        const auto columns = With({{"label", QStringLiteral("row")}, {c.Column, QString::fromUtf8(c.Typed)}});
        // ASSERT stops at the first refused insert and prints AdminLastError, since later cases
        // would otherwise read an older row.
        ASSERT_TRUE(admin::InsertRowFromValues(QStringLiteral("v"), columns))
            << c.Column << " " << c.Typed << " " << admin::AdminLastError.toStdString();
        EXPECT_EQ(Cell(c.Column), QString::fromUtf8(c.Stored)) << c.Column << " " << c.Typed;
    }
}

// Types of NUMERIC affinity that are no numbers (dates, JSON, booleans) keep what was typed;
// DECIMAL is declared as a number.
TEST_F(RowValues, ACommaIsADecimalCommaInNumberColumnsOnly)
{
    // Every declared type here has NUMERIC affinity by SQLite's rules, yet only DECIMAL reads a
    // comma as the decimal point; DATE, JSON, BOOLEAN and DATETIME keep the typed text unchanged.
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE v; CREATE TABLE v (id INTEGER PRIMARY KEY, label TEXT, dec DECIMAL(10,2), "
                                    "when_col DATE, doc JSON, flag BOOLEAN, stamp DATETIME)")));
    Select(QStringLiteral("v"));
    const struct {
        const char* Column;
        const char* Typed;
        const char* Stored;
    } cases[] = {
        {"dec", "7,5", "real:7.5"},
        {"when_col", "17/12/2026, 10:00", "text:17/12/2026, 10:00"},
        {"doc", " [1,2] ", "text: [1,2] "},
        {"flag", "1,5", "text:1,5"},
        {"stamp", "2026-12-17 10:00:00,5", "text:2026-12-17 10:00:00,5"},
    };
    for (const auto& c : cases) {
        const auto columns = With({{"label", QStringLiteral("row")}, {c.Column, QString::fromUtf8(c.Typed)}});
        ASSERT_TRUE(admin::InsertRowFromValues(QStringLiteral("v"), columns)) << admin::AdminLastError.toStdString();
        EXPECT_EQ(Cell(c.Column), QString::fromUtf8(c.Stored)) << c.Column;
        // A modification binds the same way.
        const int64_t rowid = Column(QStringLiteral("SELECT max(rowid) FROM v")).value(0).toLongLong();
        std::vector<admin::AdminColumn> changed;
        // The update sends only the tested column, with ",0" appended, e.g. "7,5" becomes "7,5,0".
        // It must succeed for each case, including dec, where the text is no longer one number.
        for (const auto& column : With({{c.Column, QString::fromUtf8(c.Typed) + QStringLiteral(",0")}}))
            if (column.Name == QLatin1String(c.Column))
                changed.push_back(column);
        EXPECT_TRUE(admin::UpdateRowByRowid(QStringLiteral("v"), rowid, changed)) << admin::AdminLastError.toStdString();
    }
    // Only doc is checked after the updates: its leading and trailing spaces survive, with ",0"
    // added.
    EXPECT_EQ(Column(QStringLiteral("SELECT doc FROM v WHERE doc IS NOT NULL")), QStringList{QStringLiteral(" [1,2] ,0")});
}

// With({}) fills nothing, so the declared defaults apply: label 'none', qty 5, price NULL. With
// price "3" only price is named, stored as real 3.0, and ids 1 and 2 are generated.
TEST_F(RowValues, InsertNamesOnlyFilledColumnsOrUsesDefaultValues)
{
    ASSERT_TRUE(admin::InsertRowFromValues(QStringLiteral("v"), With({})));
    EXPECT_EQ(Cell("label"), "text:none");
    EXPECT_EQ(Cell("qty"), "integer:5");
    EXPECT_EQ(Cell("price"), "null:");

    ASSERT_TRUE(admin::InsertRowFromValues(QStringLiteral("v"), With({{"price", QStringLiteral("3")}})));
    EXPECT_EQ(Cell("label"), "text:none");
    EXPECT_EQ(Cell("qty"), "integer:5");
    EXPECT_EQ(Cell("price"), "real:3.0");
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM v ORDER BY id")), (QStringList{"1", "2"}));
}

// Text a number column cannot read is refused before anything is written, with a message naming
// the column. Lower-case "null" is plain text, and "1,5,2" has two commas. Upper-case NULL reaches
// SQLite and fails label's NOT NULL constraint.
TEST_F(RowValues, RefusedValuesWriteNothingAndSayWhy)
{
    const struct {
        const char* Column;
        const char* Typed;
        const char* Reason;
    } cases[] = {
        {"qty", "abc", "« qty » attend un nombre"},
        {"price", "12 kg", "« price » attend un nombre"},
        {"qty", "null", "« qty » attend un nombre"},
        {"price", "1,5,2", "« price » attend un nombre"},
        {"label", "NULL", "NOT NULL constraint failed"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that contains() sees only this attempt's message.
        admin::AdminLastError.clear();
        EXPECT_FALSE(admin::InsertRowFromValues(QStringLiteral("v"), With({{c.Column, QString::fromUtf8(c.Typed)}})))
            << c.Typed;
        EXPECT_TRUE(admin::AdminLastError.contains(QString::fromUtf8(c.Reason))) << admin::AdminLastError.toStdString();
    }
    // A count of zero shows that none of the refused inserts left a row.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM v")), QStringList{"0"});

    // code is UNIQUE: the first "A" is accepted and the second returns SQLite's constraint text.
    ASSERT_TRUE(admin::InsertRowFromValues(QStringLiteral("v"), With({{"code", QStringLiteral("A")}})));
    EXPECT_FALSE(admin::InsertRowFromValues(QStringLiteral("v"), With({{"code", QStringLiteral("A")}})));
    EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("UNIQUE constraint failed")));
}

TEST_F(RowValues, ReadBackKeepsStoredValuesExactly)
{
    // These fill the two ? placeholders of the Exec below, in order.
    storage::BindText(1, QStringLiteral("two\nlines"));
    storage::BindDouble(2, 0.1 + 0.2);
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO v (label, qty, price, untyped, amount) VALUES (?, NULL, ?, 'NULL', 7)")));
    std::vector<admin::AdminColumn> columns;
    ASSERT_TRUE(admin::ReadRowValues(QStringLiteral("v"), 1, columns));
    QStringList values;
    for (const auto& c : columns)
        values << c.Value;
    // Values follow the table's column order. A real NULL (qty, blob_col, code) and the text
    // 'NULL' in untyped read back alike as "NULL". The double 0.1 + 0.2 keeps all 17 digits, and
    // the newline survives.
    EXPECT_EQ(values, (QStringList{"1", "two\nlines", "NULL", "0.30000000000000004", "7", "NULL", "NULL", "NULL"}));

    // A rowid with no row returns false, and the error carries that rowid.
    EXPECT_FALSE(admin::ReadRowValues(QStringLiteral("v"), 99, columns));
    EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("99")));
}

TEST_F(RowValues, UpdateWritesGivenColumnsButNeverTheKey)
{
    storage::BindText(1, QStringLiteral("keep\r\nme"));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO v (id, label, qty, untyped) VALUES (7, ?, 1, 'NULL')")));
    std::vector<admin::AdminColumn> changed;
    // changed holds id then qty, in table order; id is given 99 on purpose.
    for (const auto& c : With({{"id", QStringLiteral("99")}, {"qty", QStringLiteral("42")}}))
        if (c.Name == "id" || c.Name == "qty")
            changed.push_back(c);
    ASSERT_TRUE(admin::UpdateRowByRowid(QStringLiteral("v"), 7, changed));
    // id stays 7 although 99 was sent, so the key is never written. label and untyped were not in
    // the list and keep their text, including \r\n.
    EXPECT_EQ(Column(QStringLiteral("SELECT id || '|' || label || '|' || qty || '|' || untyped FROM v")),
              QStringList{"7|keep\r\nme|42|NULL"});
    // An empty change list still succeeds.
    EXPECT_TRUE(admin::UpdateRowByRowid(QStringLiteral("v"), 7, {}));

    EXPECT_FALSE(admin::UpdateRowByRowid(QStringLiteral("v"), 8, changed));   // no such row
    // changed[1] is qty; "abc" is refused and the stored 42 stays.
    changed[1].Value = QStringLiteral("abc");
    EXPECT_FALSE(admin::UpdateRowByRowid(QStringLiteral("v"), 7, changed));
    EXPECT_EQ(Column(QStringLiteral("SELECT qty FROM v")), QStringList{"42"});
}

TEST_F(RowValues, ForeignKeysRefuseEditsAndDeletionsAreAllOrNothing)
{
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT); "
        "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id)); "
        "INSERT INTO parent VALUES (1, 'a'), (2, 'b'), (3, 'c'); INSERT INTO child VALUES (1, 2)")));
    Select(QStringLiteral("child"));
    std::vector<admin::AdminColumn> columns = admin::AdminColumns;
    // columns[1] is parent_id; 9 names no parent, and the refusal shows that foreign keys are
    // enforced on this connection.
    columns[1].Value = QStringLiteral("9");
    EXPECT_FALSE(admin::UpdateRowByRowid(QStringLiteral("child"), 1, {columns[1]}));
    EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("FOREIGN KEY constraint failed")));
    EXPECT_EQ(Column(QStringLiteral("SELECT parent_id FROM child")), QStringList{"2"});

    admin::AdminLastError.clear();
    // Parent 2 is still referenced, so the whole batch fails with -1, and rows 1 and 3 are not
    // deleted either. No transaction may stay open afterwards.
    EXPECT_EQ(admin::DeleteRowsByRowid(QStringLiteral("parent"), {1, 2, 3}), -1);
    EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("FOREIGN KEY constraint failed")));
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM parent ORDER BY id")), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(storage::TransactionIsOpen());

    // Rowid 77 matches nothing and is not an error; the count is 2, for rows actually removed.
    EXPECT_EQ(admin::DeleteRowsByRowid(QStringLiteral("parent"), {1, 3, 77}), 2);
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM parent")), QStringList{"2"});
}

TEST_F(RowValues, CascadedRowsAreNotCountedAndLargeRowidsAreAddressed)
{
    // developments and steps come with db_'s own schema. Deleting one development removes every
    // step through the cascade, yet the returned count stays 1.
    const int scenario = storage::QueryScalarInt(QStringLiteral("SELECT MIN(id) FROM developments"));
    const int steps = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM steps"));
    ASSERT_GT(steps, 0);
    EXPECT_EQ(admin::DeleteRowsByRowid(QStringLiteral("developments"), {scenario}), 1);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM steps")), QStringList{"0"});

    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE big (x TEXT)")));
    // 6,000,000,000 is above the 32-bit range, so the rowid must pass as 64 bits through read,
    // update and delete. Row 1 'near' checks that only one row is touched.
    storage::BindInt64(1, 6'000'000'000LL);
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO big (rowid, x) VALUES (?, 'far'), (1, 'near')")));
    Select(QStringLiteral("big"));
    std::vector<admin::AdminColumn> columns;
    ASSERT_TRUE(admin::ReadRowValues(QStringLiteral("big"), 6'000'000'000LL, columns));
    // big declares no key column, so columns[0] is x.
    EXPECT_EQ(columns[0].Value, "far");
    columns[0].Value = QStringLiteral("moved");
    ASSERT_TRUE(admin::UpdateRowByRowid(QStringLiteral("big"), 6'000'000'000LL, columns));
    EXPECT_EQ(admin::DeleteRowsByRowid(QStringLiteral("big"), {6'000'000'000LL}), 1);
    EXPECT_EQ(Column(QStringLiteral("SELECT x FROM big")), QStringList{"near"});
}

// A generated or hidden column takes the name it has: rows are then addressed through the next
// free name, and one deletion removes one row.
TEST_F(RowValues, AGeneratedColumnNamedRowidIsNotTakenForTheRowid)
{
    // The generated column called rowid is 1 in every row, so addressing rows through it would
    // match all three. RowidNameOf moves to _rowid_, and deleting 'b' removes only that row.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aa_notes (txt TEXT, rowid INTEGER AS (1)); "
                                    "INSERT INTO aa_notes (txt) VALUES ('a'), ('b'), ('c')")));
    Select(QStringLiteral("aa_notes"));
    EXPECT_EQ(admin::RowidNameOf(QStringLiteral("aa_notes")), QStringLiteral("_rowid_"));
    const qlonglong second = Column(QStringLiteral("SELECT _rowid_ FROM aa_notes WHERE txt = 'b'")).value(0).toLongLong();
    EXPECT_EQ(admin::DeleteRowsByRowid(QStringLiteral("aa_notes"), {second}), 1);
    EXPECT_EQ(Column(QStringLiteral("SELECT txt FROM aa_notes ORDER BY txt")), (QStringList{"a", "c"}));
    std::vector<admin::AdminColumn> columns;
    // Rowid 1 is the real row id of 'a', the first row inserted into the empty table.
    ASSERT_TRUE(admin::ReadRowValues(QStringLiteral("aa_notes"), 1, columns));
    columns[0].Value = QStringLiteral("A");
    ASSERT_TRUE(admin::UpdateRowByRowid(QStringLiteral("aa_notes"), 1, columns));
    EXPECT_EQ(Column(QStringLiteral("SELECT txt FROM aa_notes ORDER BY txt")), (QStringList{"A", "c"}));
}

TEST_F(RowValues, LockedDatabaseRefusesWithItsTextAndWritesNothing)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO v (id, label) VALUES (1, 'a'), (2, 'b')")));
    {
        // Holds a write lock on db_'s file until the block ends; the insert and the delete must
        // both be refused while it lasts.
        admintest::WriteLockHolder lock(db_.Path());
        ASSERT_TRUE(lock.Locked());
        EXPECT_FALSE(admin::InsertRowFromValues(QStringLiteral("v"), With({{"label", QStringLiteral("c")}})));
        EXPECT_TRUE(admin::AdminLastError.contains(QStringLiteral("locked"))) << admin::AdminLastError.toStdString();
        // The delete returns -1 and leaves no transaction open; after the lock is released, rows a
        // and b are unchanged.
        EXPECT_EQ(admin::DeleteRowsByRowid(QStringLiteral("v"), {1, 2}), -1);
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT label FROM v ORDER BY id")), (QStringList{"a", "b"}));
}

} // namespace
