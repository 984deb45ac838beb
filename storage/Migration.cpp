#include "storage/Migration.h"

#include <vector>

#include <sqlite3.h>

#include "platform/Files.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/Steps.h"

namespace storage {

// Globals of the migration module.
int LegacySchemaFound = 0;

namespace {

// The older schema has a table "steps" without "agit_mode"; it is never migrated.
bool HoldsLegacySchema()
{
    const int stepsTables = QueryScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'steps'"));
    if (stepsTables <= 0)
        return false;
    return !ColumnExists(Table::Steps, QStringLiteral("agit_mode"));
}

bool OpenOrCreate(const QString& path)
{
    // A device or a pipe (/dev/null...) is no database file: its writes would vanish.
    const platform::FileKind kind = platform::KindOfPath(path);
    if (kind == platform::FileKind::Other)
        return false;
    if (kind != platform::FileKind::Missing)
        return OpenConnection(path);
    if (CreateConnection(path))
        return true;
    // Another program may have created the file in the meantime: use it, never replace it.
    if (platform::KindOfPath(path) == platform::FileKind::File)
        return OpenConnection(path);
    return false;
}

// A write that is rolled back: a database file that opened read-write may still be unwritable
// (its folder write-protected, so no journal can be made; another program's lock). Nothing of
// it stays in the file. A full disk is no reason to refuse: the timer still counts without
// writing, and the import and the run state cope with their own failures.
bool CanWrite()
{
    BeginTransaction();
    if (!TransactionIsOpen())
        return false;
    const bool wrote = ExecSql(QStringLiteral("CREATE TABLE velorane_write_check (x INTEGER)")) == 1;
    const bool diskFull = !wrote && LastDbErrorCode() == SQLITE_FULL;
    RollbackTransaction();
    return (wrote || diskFull) && !TransactionIsOpen();
}

// Before steps had a kind: mark pre-soak and first developer steps, then link suites.
void AddStepKinds()
{
    if (ColumnExists(Table::Steps, QStringLiteral("kind")))
        return;
    ExecSql(QStringLiteral("ALTER TABLE steps ADD COLUMN kind INTEGER NOT NULL DEFAULT 0"));
    ExecSql(QStringLiteral("UPDATE steps SET kind = 1 WHERE label = 'Prémouillage'"));
    ExecSql(QStringLiteral(
        "UPDATE steps SET kind = 2 WHERE label LIKE 'Révélateur%' AND position = (SELECT MIN(s2.position) "
        "FROM steps s2 WHERE s2.development_id = steps.development_id AND s2.label LIKE 'Révélateur%')"));
    LinkLegacySequences();
}

// Columns that older databases lack, added in this order when missing.
struct AddedColumn {
    Table Owner;
    const char* Name;
    const char* Declaration;
};

const AddedColumn kAddedColumns[] = {
    {Table::Developments, "dev_time_id", "INTEGER REFERENCES dev_times(id) ON DELETE SET NULL"},
    {Table::Sequences, "user_modified", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "active", "INTEGER NOT NULL DEFAULT 1"},
    {Table::Developments, "proc_kind", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "target_temp", "REAL NOT NULL DEFAULT 0"},
    {Table::Developments, "temp_tol", "REAL NOT NULL DEFAULT 0"},
    {Table::Developments, "notes", "TEXT NOT NULL DEFAULT ''"},
    {Table::Developments, "memo_orig_sec", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "memo_last_sec", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "memo_last_temp", "REAL NOT NULL DEFAULT 0"},
    {Table::Developments, "memo_last_date", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "memo_films", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "memo_note", "TEXT NOT NULL DEFAULT ''"},
    {Table::RunSteps, "duration_sec", "INTEGER NOT NULL DEFAULT 0"},
    {Table::Developments, "sequence_id", "INTEGER REFERENCES sequences(id) ON DELETE SET NULL"},
};

// True when the scenario's last suite.size() steps equal the suite's steps (kind not compared).
bool EndsWithSuite(const std::vector<StepDef>& scenario, const std::vector<StepDef>& suite)
{
    const size_t d = scenario.size();
    const size_t s = suite.size();
    if (s == 0 || s >= d)
        return false;
    for (size_t i = 0; i < s; ++i) {
        const StepDef& a = scenario[d - s + i];
        const StepDef& b = suite[i];
        if (a.Label != b.Label || a.DurationSec != b.DurationSec || !AgitationPlansEqual(a.Agit, b.Agit))
            return false;
    }
    return true;
}

} // namespace

bool ColumnExists(Table table, const QString& column)
{
    BindText(1, TableName(table));
    BindText(2, column);
    return QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?")) > 0;
}

void AddColumnIfMissing(Table table, const QString& column, const QString& declaration)
{
    if (ColumnExists(table, column))
        return;
    ExecSql(QStringLiteral("ALTER TABLE ") + TableName(table) + QStringLiteral(" ADD COLUMN ") + column +
            QStringLiteral(" ") + declaration);
}

void AddDeveloperRealColumn(const QString& column, double defaultValue)
{
    AddColumnIfMissing(Table::Developers, column,
                       QStringLiteral("REAL NOT NULL DEFAULT ") + QString::number(defaultValue, 'f', 3));
}

void MigrateDeveloperCoefficients()
{
    AddDeveloperRealColumn(QStringLiteral("temp_coeff_pct"), 7.0);
    AddDeveloperRealColumn(QStringLiteral("rotary_reduction"), 0.85);
    AddDeveloperRealColumn(QStringLiteral("push_factor"), 1.23);
    AddDeveloperRealColumn(QStringLiteral("pull_factor"), 0.8);
    AddDeveloperRealColumn(QStringLiteral("dilution_exponent"), 0.76);
    AddColumnIfMissing(Table::Developers, QStringLiteral("auto_corr"), QStringLiteral("INTEGER NOT NULL DEFAULT 1"));
    AddColumnIfMissing(Table::Developers, QStringLiteral("stock_film_pct"), QStringLiteral("REAL NOT NULL DEFAULT 0"));
    AddColumnIfMissing(Table::Developers, QStringLiteral("coeff_validated"),
                       QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    if (ColumnExists(Table::Developers, QStringLiteral("coeff_user")))
        return;
    ExecSql(QStringLiteral("ALTER TABLE developers ADD COLUMN coeff_user INTEGER NOT NULL DEFAULT 0"));
    // Coefficients that differ from this reference set count as set by hand.
    ExecSql(QStringLiteral("UPDATE developers SET coeff_user = 1 WHERE ABS(temp_coeff_pct - 8.8) > 0.001 OR "
                           "ABS(rotary_reduction - 0.85) > 0.001 OR ABS(push_factor - 1.25) > 0.001 OR "
                           "ABS(pull_factor - 0.85) > 0.001 OR ABS(dilution_exponent - 0.5) > 0.001"));
}

void LinkLegacySequences()
{
    if (QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments WHERE sequence_id IS NULL")) == 0)
        return;
    // Every scenario is compared with every suite: read each suite's steps once.
    std::vector<NamedId> suites;
    LoadSequenceList(suites);
    std::vector<std::vector<StepDef>> suiteSteps(suites.size());
    for (size_t i = 0; i < suites.size(); ++i) {
        std::vector<UnreadableStep> unreadable;
        LoadStepsOfSequence(suites[i].Id, suiteSteps[i], unreadable);
        // A suite holding a step that cannot be read is not the steps it shows: no scenario is
        // linked to it (an empty list matches none).
        if (!unreadable.empty())
            suiteSteps[i].clear();
    }

    std::vector<int> scenarios;
    if (StartQuery(QStringLiteral("SELECT id FROM developments WHERE sequence_id IS NULL"))) {
        while (NextRow()) {
            const int64_t id = ColumnId(0);
            if (id > 0)
                scenarios.push_back(static_cast<int>(id));
        }
        FinishQuery();
    }

    for (const int scenarioId : scenarios) {
        std::vector<StepDef> steps;
        std::vector<UnreadableStep> unreadable;
        // The last rows by position are deleted below: with a row left out of the list (or a
        // list that could not be read) they would not be the steps compared.
        if (LoadStepsOfDevelopment(scenarioId, steps, unreadable) < 0 || !unreadable.empty())
            continue;
        for (size_t i = 0; i < suites.size(); ++i) {
            if (!EndsWithSuite(steps, suiteSteps[i]))
                continue;
            // Both changes or neither: a scenario must not lose its steps without gaining the link.
            if (!BeginTransaction())
                break;
            BindInt(1, scenarioId);
            BindInt(2, static_cast<int32_t>(suiteSteps[i].size()));
            bool ok = ExecSql(QStringLiteral("DELETE FROM steps WHERE id IN (SELECT id FROM steps WHERE "
                                             "development_id = ? ORDER BY position DESC, id DESC LIMIT ?)")) == 1;
            if (ok) {
                BindInt(1, static_cast<int32_t>(suites[i].Id));
                BindInt(2, scenarioId);
                ok = ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?")) == 1;
            }
            if (ok)
                CommitTransaction();
            else
                RollbackTransaction();
            break;
        }
    }
}

int OpenAndMigrateDatabase(const QString& path)
{
    ShutDownDatabase();
    // Cleared on entry so a failure to open is never taken for the older schema of an earlier call.
    LegacySchemaFound = 0;
    if (!OpenOrCreate(path))
        return 0;
    const auto refuse = [] {
        ShutDownDatabase();
        return 0;
    };
    // The opening's first read already waited out the busy time-out: one wait is enough.
    if (LastDbErrorCode() != 0 && LastErrorEndsWork())
        return refuse();
    if (HoldsLegacySchema()) {
        LegacySchemaFound = 1;
        return refuse();
    }
    if (LastErrorEndsWork() || !CanWrite() || !CreateTables())
        return refuse();

    MigrateDeveloperCoefficients();
    for (const AddedColumn& column : kAddedColumns)
        AddColumnIfMissing(column.Owner, QString::fromLatin1(column.Name), QString::fromLatin1(column.Declaration));
    AddStepKinds();
    CreateIndexes();

    // A count that failed is no empty table: seeding a damaged or locked database would write
    // into a file that must stay as it is.
    const int scenarios = CountDevelopments();
    if (DatabaseDamageSeen() || LastDbErrorCode() != 0)
        return refuse();
    if (scenarios == 0)
        InsertSampleData();
    return 1;
}

} // namespace storage
