#include "storage/Migration.h"

#include <vector>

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
    if (platform::KindOfPath(path) != platform::FileKind::Missing)
        return OpenConnection(path);
    if (CreateConnection(path))
        return true;
    // Another program may have created the file in the meantime: use it, never replace it.
    if (platform::KindOfPath(path) == platform::FileKind::File)
        return OpenConnection(path);
    return false;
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

struct ScenarioRow {
    int Id = 0;
    QString Name;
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
    std::vector<NamedId> suites;
    LoadSequenceList(suites);

    std::vector<ScenarioRow> scenarios;
    if (StartQuery(QStringLiteral("SELECT id, name FROM developments WHERE sequence_id IS NULL"))) {
        while (NextRow())
            scenarios.push_back({ColumnInt(0), ColumnText(1)});
        FinishQuery();
    }

    for (const ScenarioRow& scenario : scenarios) {
        std::vector<StepDef> steps;
        LoadStepsOfDevelopment(scenario.Id, steps);
        for (const NamedId& suite : suites) {
            std::vector<StepDef> suiteSteps;
            LoadStepsOfSequence(suite.Id, suiteSteps);
            if (!EndsWithSuite(steps, suiteSteps))
                continue;
            // Both changes or neither: a scenario must not lose its steps without gaining the link.
            BeginTransaction();
            BindInt(1, scenario.Id);
            BindInt(2, static_cast<int32_t>(suiteSteps.size()));
            bool ok = ExecSql(QStringLiteral("DELETE FROM steps WHERE id IN (SELECT id FROM steps WHERE "
                                             "development_id = ? ORDER BY position DESC, id DESC LIMIT ?)")) == 1;
            if (ok) {
                BindInt(1, static_cast<int32_t>(suite.Id));
                BindInt(2, scenario.Id);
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
    ExecSql(QStringLiteral("PRAGMA foreign_keys = ON"));
    ExecSql(QStringLiteral("PRAGMA busy_timeout = 5000"));
    if (HoldsLegacySchema()) {
        LegacySchemaFound = 1;
        ShutDownDatabase();
        return 0;
    }

    CreateTables();
    MigrateDeveloperCoefficients();
    AddColumnIfMissing(Table::Developments, QStringLiteral("dev_time_id"),
                       QStringLiteral("INTEGER REFERENCES dev_times(id) ON DELETE SET NULL"));
    AddColumnIfMissing(Table::Sequences, QStringLiteral("user_modified"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    const char* const developmentColumns[][2] = {
        {"active", "INTEGER NOT NULL DEFAULT 1"},
        {"proc_kind", "INTEGER NOT NULL DEFAULT 0"},
        {"target_temp", "REAL NOT NULL DEFAULT 0"},
        {"temp_tol", "REAL NOT NULL DEFAULT 0"},
        {"notes", "TEXT NOT NULL DEFAULT ''"},
        {"memo_orig_sec", "INTEGER NOT NULL DEFAULT 0"},
        {"memo_last_sec", "INTEGER NOT NULL DEFAULT 0"},
        {"memo_last_temp", "REAL NOT NULL DEFAULT 0"},
        {"memo_last_date", "INTEGER NOT NULL DEFAULT 0"},
        {"memo_films", "INTEGER NOT NULL DEFAULT 0"},
        {"memo_note", "TEXT NOT NULL DEFAULT ''"},
    };
    for (const auto& column : developmentColumns)
        AddColumnIfMissing(Table::Developments, QString::fromLatin1(column[0]), QString::fromLatin1(column[1]));
    AddColumnIfMissing(Table::RunSteps, QStringLiteral("duration_sec"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    AddColumnIfMissing(Table::Developments, QStringLiteral("sequence_id"),
                       QStringLiteral("INTEGER REFERENCES sequences(id) ON DELETE SET NULL"));
    AddStepKinds();

    if (CountDevelopments() == 0)
        InsertSampleData();
    return 1;
}

} // namespace storage
