// A new database: its tables, columns, constraints and sample scenario.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/Migration.h"
#include "storage/Schema.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TestFiles.h"

using namespace storage;

namespace {

struct Column {
    QString Name;
    QString Type;
    int NotNull;
    QString Default;   // "NULL" when the column has no default
    int Pk;
    bool operator==(const Column&) const = default;
};

// Lets googletest print a Column in failure messages.
void PrintTo(const Column& c, std::ostream* os)
{
    *os << c.Name.toStdString() << " " << c.Type.toStdString() << " notnull=" << c.NotNull
        << " default=" << c.Default.toStdString() << " pk=" << c.Pk;
}

// The table name is bound as parameter 1 before StartQuery, the order every query in this file
// follows. A failed query or an unknown table gives an empty vector. A NULL default is mapped to
// the text "NULL", so the result does not depend on what ColumnText returns for NULL. ORDER BY cid
// keeps the declaration order.
std::vector<Column> TableInfo(const QString& table)
{
    std::vector<Column> columns;
    BindText(1, table);
    // "notnull" is quoted because it is an SQL keyword.
    if (StartQuery("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid")) {
        while (NextRow())
            columns.push_back({ColumnText(0), ColumnText(1), ColumnInt(2),
                               ColumnIsNull(3) ? QString("NULL") : ColumnText(3), ColumnInt(4)});
        // FinishQuery is called only when StartQuery succeeded.
        FinishQuery();
    }
    return columns;
}

struct ForeignKey {
    QString From;
    QString Table;
    QString To;
    QString OnDelete;
    bool operator==(const ForeignKey&) const = default;
};

void PrintTo(const ForeignKey& f, std::ostream* os)
{
    *os << f.From.toStdString() << " -> " << f.Table.toStdString() << "(" << f.To.toStdString()
        << ") ON DELETE " << f.OnDelete.toStdString();
}

std::vector<ForeignKey> ForeignKeys(const QString& table)
{
    std::vector<ForeignKey> keys;
    BindText(1, table);
    // "from", "table" and "to" are SQL keywords, hence the quotes.
    if (StartQuery("SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?) ORDER BY id")) {
        while (NextRow())
            keys.push_back({ColumnText(0), ColumnText(1), ColumnText(2), ColumnText(3)});
        FinishQuery();
    }
    return keys;
}

// Short for the text TableInfo gives a column without a default.
const QString N = "NULL";

// The tables and columns of a new database, in order.
const std::map<QString, std::vector<Column>>& ExpectedSchema()
{
    // Built once and shared by every test. std::map iterates in key order, which for these
    // lowercase ASCII names matches UserTables' ORDER BY name, so the two lists compare directly.
    // Defaults are compared as text, so a stored "7" would not match "7.000".
    static const std::map<QString, std::vector<Column>> schema = {
        {"developers",
         {{"id", "INTEGER", 0, N, 1},
          {"name", "TEXT", 1, N, 0},
          {"temp_coeff_pct", "REAL", 1, "7.000", 0},
          {"rotary_reduction", "REAL", 1, "0.850", 0},
          {"push_factor", "REAL", 1, "1.230", 0},
          {"pull_factor", "REAL", 1, "0.800", 0},
          {"dilution_exponent", "REAL", 1, "0.760", 0},
          {"auto_corr", "INTEGER", 1, "1", 0},
          {"stock_film_pct", "REAL", 1, "0", 0},
          {"coeff_validated", "INTEGER", 1, "0", 0},
          {"coeff_user", "INTEGER", 1, "0", 0}}},
        {"films", {{"id", "INTEGER", 0, N, 1}, {"name", "TEXT", 1, N, 0}}},
        {"dev_times",
         {{"id", "INTEGER", 0, N, 1},
          {"film_id", "INTEGER", 1, N, 0},
          {"developer_id", "INTEGER", 1, N, 0},
          {"dilution", "TEXT", 1, "''", 0},
          {"iso", "TEXT", 1, "''", 0},
          {"temperature_c", "REAL", 1, N, 0},
          {"duration_sec", "INTEGER", 1, N, 0}}},
        {"sequences",
         {{"id", "INTEGER", 0, N, 1},
          {"name", "TEXT", 1, N, 0},
          {"sort_order", "INTEGER", 1, "0", 0},
          {"user_modified", "INTEGER", 1, "0", 0}}},
        {"sequence_steps",
         {{"id", "INTEGER", 0, N, 1},
          {"sequence_id", "INTEGER", 1, N, 0},
          {"position", "INTEGER", 1, "0", 0},
          {"label", "TEXT", 1, N, 0},
          {"duration_sec", "INTEGER", 1, N, 0},
          {"agit_mode", "INTEGER", 1, "0", 0},
          {"agit_init_sec", "INTEGER", 1, "0", 0},
          {"agit_every_sec", "INTEGER", 1, "0", 0},
          {"agit_dur_sec", "INTEGER", 1, "0", 0},
          {"agit_mid_sec", "INTEGER", 1, "0", 0}}},
        {"developments",
         {{"id", "INTEGER", 0, N, 1},
          {"name", "TEXT", 1, N, 0},
          {"sort_order", "INTEGER", 1, "0", 0},
          {"dev_time_id", "INTEGER", 0, N, 0},
          {"sequence_id", "INTEGER", 0, N, 0},
          {"active", "INTEGER", 1, "1", 0},
          {"proc_kind", "INTEGER", 1, "0", 0},
          {"target_temp", "REAL", 1, "0", 0},
          {"temp_tol", "REAL", 1, "0", 0},
          {"notes", "TEXT", 1, "''", 0},
          {"memo_orig_sec", "INTEGER", 1, "0", 0},
          {"memo_last_sec", "INTEGER", 1, "0", 0},
          {"memo_last_temp", "REAL", 1, "0", 0},
          {"memo_last_date", "INTEGER", 1, "0", 0},
          {"memo_films", "INTEGER", 1, "0", 0},
          {"memo_note", "TEXT", 1, "''", 0}}},
        {"steps",
         {{"id", "INTEGER", 0, N, 1},
          {"development_id", "INTEGER", 1, N, 0},
          {"position", "INTEGER", 1, "0", 0},
          {"label", "TEXT", 1, N, 0},
          {"duration_sec", "INTEGER", 1, N, 0},
          {"agit_mode", "INTEGER", 1, "0", 0},
          {"agit_init_sec", "INTEGER", 1, "0", 0},
          {"agit_every_sec", "INTEGER", 1, "0", 0},
          {"agit_dur_sec", "INTEGER", 1, "0", 0},
          {"agit_mid_sec", "INTEGER", 1, "0", 0},
          {"kind", "INTEGER", 1, "0", 0}}},
        {"settings", {{"setting_key", "TEXT", 0, N, 1}, {"setting_value", "TEXT", 0, N, 0}}},
        {"run_state",
         {{"id", "INTEGER", 0, N, 1},
          {"development_id", "INTEGER", 1, N, 0},
          {"selected_index", "INTEGER", 1, "0", 0},
          {"running_index", "INTEGER", 1, "-1", 0},
          {"end_epoch", "INTEGER", 1, "0", 0},
          {"saved_at", "INTEGER", 1, "0", 0}}},
        {"run_steps",
         {{"position", "INTEGER", 0, N, 1},
          {"remaining_sec", "INTEGER", 1, "0", 0},
          {"finished", "INTEGER", 1, "0", 0},
          {"duration_sec", "INTEGER", 1, "0", 0}}},
        {"run_log",
         {{"id", "INTEGER", 0, N, 1},
          {"finished_at", "INTEGER", 1, N, 0},
          {"scenario_id", "INTEGER", 0, N, 0},
          {"scenario_name", "TEXT", 1, "''", 0},
          {"step_label", "TEXT", 1, "''", 0},
          {"chem_kind", "TEXT", 1, "'other'", 0},
          {"duration_sec", "INTEGER", 1, "0", 0},
          {"temp_c", "REAL", 1, "0", 0},
          {"developer", "TEXT", 1, "''", 0},
          {"film", "TEXT", 1, "''", 0},
          {"dilution", "TEXT", 1, "''", 0},
          {"corrected", "INTEGER", 1, "0", 0}}},
        {"csv_imports",
         {{"file_name", "TEXT", 0, N, 1},
          {"fingerprint", "TEXT", 1, N, 0},
          {"imported", "INTEGER", 1, "0", 0},
          {"skipped", "INTEGER", 1, "0", 0},
          {"imported_at", "INTEGER", 1, "0", 0}}},
    };
    return schema;
}

// sqlite_sequence is made by SQLite itself for tables that use AUTOINCREMENT, so it is left out of
// the comparison.
std::vector<QString> UserTables()
{
    std::vector<QString> names;
    if (StartQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                   "ORDER BY name")) {
        while (NextRow())
            names.push_back(ColumnText(0));
        FinishQuery();
    }
    return names;
}

} // namespace

TEST(NewDatabase, HasExactlyTheTwelveTablesWithTheirColumns)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // Names come out of the map in sorted order, matching the order of UserTables.
    std::vector<QString> expectedNames;
    for (const auto& [name, columns] : ExpectedSchema())
        expectedNames.push_back(name);
    // Exact equality, so an extra or a missing table fails as well as a renamed one.
    EXPECT_EQ(UserTables(), expectedNames);
    for (const auto& [name, columns] : ExpectedSchema())
        EXPECT_EQ(TableInfo(name), columns) << "table " << name.toStdString();
    // Nothing beyond the tables but the indexes of the step look-ups: no view, no trigger.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('view', 'trigger')"), 0);
    std::vector<QString> indexes;
    if (StartQuery("SELECT m.name || ' ON ' || m.tbl_name || ' (' || group_concat(i.name, ', ') || ')' "
                   "FROM sqlite_master m, pragma_index_info(m.name) i "
                   "WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\' GROUP BY m.name ORDER BY m.name")) {
        while (NextRow())
            indexes.push_back(ColumnText(0));
        FinishQuery();
    }
    EXPECT_EQ(indexes, (std::vector<QString>{QStringLiteral("sequence_steps_sequence ON sequence_steps (sequence_id, position)"),
                                             QStringLiteral("steps_development ON steps (development_id, position)")}));
}

TEST(NewDatabase, TableEnumMatchesTheDatabase)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // Twelve entries, the same count as ExpectedSchema.
    ASSERT_EQ(AllTables().size(), 12u);
    for (Table table : AllTables()) {
        const QString name = TableName(table);
        EXPECT_EQ(ExpectedSchema().count(name), 1u) << name.toStdString();
        // back starts as Settings, so a lookup that returned true without writing it would fail
        // for every other table.
        Table back = Table::Settings;
        ASSERT_TRUE(TableFromName(name, back));
        EXPECT_EQ(back, table);
    }
    Table unused = Table::Settings;
    // Only the exact names of the enum are accepted: a system table, a different letter case or a
    // name with SQL appended are all refused.
    EXPECT_FALSE(TableFromName("sqlite_master", unused));
    EXPECT_FALSE(TableFromName("Films", unused));   // exact names only
    EXPECT_FALSE(TableFromName("films; DROP TABLE films", unused));
}

TEST(NewDatabase, ForeignKeysAsDeclared)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    EXPECT_EQ(ForeignKeys("dev_times"),
              (std::vector<ForeignKey>{{"developer_id", "developers", "id", "CASCADE"},
                                       {"film_id", "films", "id", "CASCADE"}}));
    EXPECT_EQ(ForeignKeys("sequence_steps"),
              (std::vector<ForeignKey>{{"sequence_id", "sequences", "id", "CASCADE"}}));
    EXPECT_EQ(ForeignKeys("developments"),
              (std::vector<ForeignKey>{{"sequence_id", "sequences", "id", "SET NULL"},
                                       {"dev_time_id", "dev_times", "id", "SET NULL"}}));
    EXPECT_EQ(ForeignKeys("steps"),
              (std::vector<ForeignKey>{{"development_id", "developments", "id", "CASCADE"}}));
    EXPECT_EQ(ForeignKeys("run_state"),
              (std::vector<ForeignKey>{{"development_id", "developments", "id", "CASCADE"}}));
    EXPECT_TRUE(ForeignKeys("run_log").empty());
    // Foreign keys are enforced on this connection; the cascade and SET NULL results in the later
    // tests depend on it.
    EXPECT_EQ(QueryScalarInt("PRAGMA foreign_keys"), 1);
}

TEST(NewDatabase, SampleScenarioHasItsFourSteps)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    ASSERT_EQ(CountDevelopments(), 1);
    // The IS NULL expressions return 1 or 0, so ColumnInt checks that the sample has no
    // development time and no suite.
    ASSERT_TRUE(StartQuery("SELECT id, name, sort_order, dev_time_id IS NULL, sequence_id IS NULL, active, "
                           "proc_kind FROM developments"));
    ASSERT_TRUE(NextRow());
    const int id = ColumnInt(0);
    EXPECT_EQ(ColumnText(1), QString("Développement N&B (exemple)"));
    EXPECT_EQ(ColumnInt(2), 1);
    EXPECT_EQ(ColumnInt(3), 1);
    EXPECT_EQ(ColumnInt(4), 1);
    EXPECT_EQ(ColumnInt(5), 1);
    EXPECT_EQ(ColumnInt(6), 0);
    FinishQuery();

    // One step of the sample. Durations are in seconds, for example 390 is 6 min 30 s; Mode to Mid
    // follow the agit_ columns in order.
    struct Row {
        int Position;
        QString Label;
        int Duration, Mode, Init, Every, Dur, Mid, Kind;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    // Binds the sample's id before the step query, as in TableInfo.
    BindInt(1, id);
    ASSERT_TRUE(StartQuery("SELECT position, label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, "
                           "agit_dur_sec, agit_mid_sec, kind FROM steps WHERE development_id = ? ORDER BY position"));
    while (NextRow())
        rows.push_back({ColumnInt(0), ColumnText(1), ColumnInt(2), ColumnInt(3), ColumnInt(4), ColumnInt(5),
                        ColumnInt(6), ColumnInt(7), ColumnInt(8)});
    FinishQuery();
    const std::vector<Row> expected = {
        {1, "Révélateur", 390, 2, 60, 60, 10, 0, 2},
        {2, "Bain d'arrêt", 30, 1, 0, 0, 0, 0, 0},
        {3, "Fixateur", 300, 2, 60, 60, 10, 0, 0},
        {4, "Lavage", 600, 0, 0, 0, 0, 0, 0},
    };
    // Compared as whole vectors, so order, count and every field must match.
    EXPECT_TRUE(rows == expected);
}

TEST(NewDatabase, OpeningAgainChangesNothing)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // Closed first, so the bytes read are the complete file on disk.
    db.Close();
    const QByteArray before = testsupport::FileBytes(db.Path());
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(db.Reopen());
    EXPECT_EQ(CountDevelopments(), 1);
    db.Close();
    // Reopening a migrated database that still has a scenario must write nothing: no migration
    // step and no sample.
    EXPECT_TRUE(testsupport::FileBytes(db.Path()) == before);
}

TEST(NewDatabase, DeletingEveryScenarioBringsTheSampleBackAtTheNextStart)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // ExecSql returns 1 on success and 0 on refusal. Deleting the developments also removes their
    // steps through the cascade.
    ASSERT_EQ(ExecSql("DELETE FROM developments"), 1);
    ASSERT_TRUE(db.Reopen());
    EXPECT_EQ(CountDevelopments(), 1);
    // The sample comes back with all four of its steps.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps"), 4);
    // While a scenario exists, no sample is added.
    ASSERT_EQ(ExecSql("UPDATE developments SET name = 'Mon HC-110'"), 1);
    ASSERT_TRUE(db.Reopen());
    EXPECT_EQ(CountDevelopments(), 1);
}

TEST(NewDatabase, NamesAreUniqueAsEachTableSays)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    struct Case {
        const char* First;
        const char* Second;
        int SecondAccepted;
    };
    // Developers and films ignore letter case (ASCII); suites and scenarios do not.
    const Case cases[] = {
        {"INSERT INTO developers (name) VALUES ('Rodinal')", "INSERT INTO developers (name) VALUES ('RODINAL')", 0},
        {"INSERT INTO films (name) VALUES ('HP5 Plus')", "INSERT INTO films (name) VALUES ('hp5 plus')", 0},
        {"INSERT INTO sequences (name) VALUES ('Fin')", "INSERT INTO sequences (name) VALUES ('FIN')", 1},
        {"INSERT INTO developments (name) VALUES ('Essai')", "INSERT INTO developments (name) VALUES ('ESSAI')", 1},
        {"INSERT INTO sequences (name) VALUES ('Double')", "INSERT INTO sequences (name) VALUES ('Double')", 0},
    };
    // The first insert must succeed for the second result to mean anything; each case uses its own
    // names, so earlier cases cannot collide with later ones.
    for (const Case& c : cases) {
        ASSERT_EQ(ExecSql(c.First), 1) << c.First;
        EXPECT_EQ(ExecSql(c.Second), c.SecondAccepted) << c.Second;
    }
}

TEST(NewDatabase, ChecksRefuseBadRows)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // ExecSql runs several statements separated by semicolons in one call.
    ASSERT_EQ(ExecSql("INSERT INTO films (id, name) VALUES (1, 'F'); INSERT INTO developers (id, name) VALUES (1, 'D');"
                      "INSERT INTO sequences (id, name) VALUES (1, 'S')"),
              1);
    // The sample scenario, the only row in developments at this point.
    const int scenario = QueryScalarInt("SELECT id FROM developments");
    BindInt(1, scenario);
    ASSERT_EQ(ExecSql("INSERT INTO run_state (id, development_id) VALUES (1, ?)"), 1);
    BindInt(1, scenario);
    // A second saved run for the same scenario is refused even with a different id.
    EXPECT_EQ(ExecSql("INSERT INTO run_state (id, development_id) VALUES (2, ?)"), 0);
    // A zero duration is refused here, and in steps and sequence_steps below.
    EXPECT_EQ(ExecSql("INSERT INTO dev_times (film_id, developer_id, temperature_c, duration_sec) VALUES (1, 1, 20, 0)"),
              0);
    BindInt(1, scenario);
    EXPECT_EQ(ExecSql("INSERT INTO steps (development_id, label, duration_sec) VALUES (?, 'x', 0)"), 0);
    EXPECT_EQ(ExecSql("INSERT INTO sequence_steps (sequence_id, label, duration_sec) VALUES (1, 'x', 0)"), 0);
    // A reference to a row that does not exist is refused.
    EXPECT_EQ(ExecSql("INSERT INTO steps (development_id, label, duration_sec) VALUES (999, 'x', 10)"), 0);
    // The key of a development time compares the temperature as a number.
    ASSERT_EQ(ExecSql("INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
                      "VALUES (1, 1, '1+9', '400', 20, 600)"),
              1);
    EXPECT_EQ(ExecSql("INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
                      "VALUES (1, 1, '1+9', '400', 20.0, 700)"),
              0);
    // Only iso differs from the first row, so the row counts as new and is accepted.
    EXPECT_EQ(ExecSql("INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
                      "VALUES (1, 1, '1+9', '400ASA', 20, 700)"),
              1);
}

TEST(NewDatabase, DeletionsCascadeOrClearReferences)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // Two films, one developer, a development time for each film, a suite with two steps, two
    // scenarios linked to both, a step for each scenario, a saved run on scenario 21 and a log
    // entry naming 21.
    ASSERT_EQ(ExecSql("INSERT INTO films (id, name) VALUES (1, 'HP5'), (2, 'FP4');"
                      "INSERT INTO developers (id, name) VALUES (1, 'ID-11');"
                      "INSERT INTO dev_times (id, film_id, developer_id, temperature_c, duration_sec) "
                      "VALUES (10, 1, 1, 20, 600), (11, 2, 1, 20, 500);"
                      "INSERT INTO sequences (id, name) VALUES (5, 'Fin');"
                      "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec) "
                      "VALUES (5, 1, 'Fixateur', 300), (5, 2, 'Lavage', 600);"
                      "INSERT INTO developments (id, name, dev_time_id, sequence_id) VALUES (20, 'HP5 ID-11', 10, 5),"
                      " (21, 'FP4 ID-11', 11, 5);"
                      "INSERT INTO steps (development_id, position, label, duration_sec) VALUES (20, 1, 'Révélateur', 600),"
                      " (21, 1, 'Révélateur', 500);"
                      "INSERT INTO run_state (id, development_id) VALUES (1, 21);"
                      "INSERT INTO run_log (finished_at, scenario_id, scenario_name) VALUES (1700000000, 21, 'FP4 ID-11')"),
              1);

    // A film takes its development times along; the scenario stays, without a time.
    ASSERT_EQ(ExecSql("DELETE FROM films WHERE id = 1"), 1);
    // Deleting film 1 cascades to time 10, while scenario 20 keeps its row with dev_time_id set to
    // NULL; time 11 belongs to film 2 and is untouched.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM dev_times WHERE id = 10"), 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM developments WHERE id = 20 AND dev_time_id IS NULL"), 1);
    EXPECT_EQ(QueryScalarInt("SELECT dev_time_id FROM developments WHERE id = 21"), 11);

    // A suite takes its steps along; scenarios lose the link only.
    ASSERT_EQ(ExecSql("DELETE FROM sequences WHERE id = 5"), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM sequence_steps"), 0);
    // Both scenarios pointed at suite 5 and now have no suite.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM developments WHERE id IN (20, 21) AND sequence_id IS NULL"), 2);

    // A scenario takes its steps and the saved run along; the run log stays.
    ASSERT_EQ(ExecSql("DELETE FROM developments WHERE id = 21"), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps WHERE development_id = 21"), 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM steps WHERE development_id = 20"), 1);
    // The saved run referred to scenario 21 and went with it.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM run_state"), 0);
    // run_log has no foreign key, so its entry keeps scenario_id 21 after that scenario is gone.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM run_log WHERE scenario_id = 21"), 1);

    // A developer takes the remaining development times along.
    ASSERT_EQ(ExecSql("DELETE FROM developers WHERE id = 1"), 1);
    // Time 11 survived the film deletion and now goes with developer 1.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM dev_times"), 0);
}

TEST(NewDatabase, IdsAreNeverReused)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    ASSERT_EQ(ExecSql("INSERT INTO films (name) VALUES ('A')"), 1);
    const int first = LastInsertId();
    ASSERT_EQ(ExecSql("DELETE FROM films"), 1);
    ASSERT_EQ(ExecSql("INSERT INTO films (name) VALUES ('B')"), 1);
    // The table is empty again before the second insert, so without AUTOINCREMENT SQLite could
    // hand out the first id again; a larger id shows that deleted ids are not reused.
    EXPECT_GT(LastInsertId(), first);
}
