#include "admin/MaintenanceData.h"

#include <vector>

#include "admin/AdminPageData.h"
#include "admin/AdminPageState.h"
#include "storage/Agitation.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "storage/Steps.h"

namespace admin {

namespace {

// How many foreign-key violations the integrity report lists one by one.
constexpr int kListedViolations = 10;

// One clean-up step: the statement, and the report label that is followed by its changed-row
// count.
struct OrphanStatement {
    const char* Sql;
    const char* Label;
};

// The order matters. Orphan times are deleted before films and developers without times, so a film
// or developer whose only times were orphans also goes in the same run. Scenario links are cleared
// after those times are gone.
const OrphanStatement kOrphanStatements[] = {
    {"DELETE FROM steps WHERE development_id NOT IN (SELECT id FROM developments)",
     "Étapes de scénario orphelines : "},
    {"DELETE FROM sequence_steps WHERE sequence_id NOT IN (SELECT id FROM sequences)",
     "Étapes de suite orphelines : "},
    {"DELETE FROM dev_times WHERE film_id NOT IN (SELECT id FROM films) "
     "OR developer_id NOT IN (SELECT id FROM developers)",
     "Temps sans film ou révélateur : "},
    {"UPDATE developments SET dev_time_id = NULL "
     "WHERE dev_time_id IS NOT NULL AND dev_time_id NOT IN (SELECT id FROM dev_times)",
     "Scénarios liés à un temps disparu (lien retiré) : "},
    {"DELETE FROM films WHERE id NOT IN (SELECT film_id FROM dev_times)", "Films sans aucun temps : "},
    {"DELETE FROM developers WHERE id NOT IN (SELECT developer_id FROM dev_times)",
     "Révélateurs sans aucun temps : "},
};

// Preset is an index into the three plans that SeedDefaultSuites builds, so it must stay within
// 0..2.
struct SuiteStep {
    const char* Label;
    int64_t Seconds;
    int Preset;   // 2 continuous, 1 scheduled, 0 none
};

struct DefaultSuite {
    const char* Name;
    int SortOrder;
    std::vector<SuiteStep> Steps;
};

// Built on the first call and kept for the program's life. SortOrder and the step order become the
// stored order and positions.
const std::vector<DefaultSuite>& DefaultSuites()
{
    static const std::vector<DefaultSuite> suites = {
        {"Arrêt + Fixateur simple + Rinçage 10 min", 1,
         {{"Bain d'arrêt", 30, 2}, {"Fixateur", 300, 1}, {"Rinçage", 600, 0}}},
        {"Arrêt + Fixateur double (2 x 3 min) + Rinçage 10 min", 2,
         {{"Bain d'arrêt", 30, 2}, {"Fixateur 1", 180, 1}, {"Fixateur 2", 180, 1}, {"Rinçage", 600, 0}}},
        {"Arrêt + Fixateur simple + Rinçage en 3 bains (5/10/20 inversions)", 3,
         {{"Bain d'arrêt", 30, 2},
          {"Fixateur", 300, 1},
          {"Rinçage 1 (5 inversions)", 60, 0},
          {"Rinçage 2 (10 inversions)", 60, 0},
          {"Rinçage 3 (20 inversions)", 60, 0}}},
    };
    return suites;
}

} // namespace

QString CopyDatabaseToBackup(QString* failure)
{
    const QString databasePath = storage::DatabasePath;
    // With no database path there is nothing to copy: the result is empty text, and failure gets a
    // fixed reason.
    if (databasePath.isEmpty()) {
        if (failure != nullptr)
            *failure = QStringLiteral("no database file to copy");
        return {};
    }
    const QString target = storage::BesideCopyPath(databasePath);
    return storage::CopyOpenDatabase(target, failure) ? target : QString();
}

int ChangedRowCount(const QString& sql)
{
    // A statement that fails gives 0, not -1. Callers tell a failure apart from "nothing changed"
    // by the error text. After a success, changes() counts the rows of this statement only.
    if (storage::ExecSql(sql) != 1) {
        AdminLastError = storage::LastDbErrorText();
        return 0;
    }
    return storage::QueryScalarInt(QStringLiteral("SELECT changes()"));
}

OrphanCleanUp DeleteOrphanRows()
{
    OrphanCleanUp result;
    int64_t total = 0;
    int index = 0;
    for (const OrphanStatement& statement : kOrphanStatements) {
        const QString label = QString::fromUtf8(statement.Label);
        const int count = ChangedRowCount(QString::fromUtf8(statement.Sql));
        // The error text is read again after each statement, because ChangedRowCount returns 0
        // both on failure and when no row matched.
        const bool failed = !storage::LastDbErrorText().isEmpty();
        // A failure that does not end the work only marks its own line; the next statements still
        // run.
        if (failed && storage::LastErrorEndsWork()) {
            // Every later statement would meet the same lock or damage.
            result.Stopped = true;
            result.StoppedAt = index;
            result.StoppedLabel = label;
            // Every label ends with " : ", so chopping 3 characters leaves the bare label for the
            // stop message.
            result.StoppedLabel.chop(3);   // " : "
            break;
        }
        total += count;
        result.Report += label + QString::number(count);
        if (failed)
            result.Report += QStringLiteral(" (échec : ") + storage::LastDbErrorText() + QLatin1Char(')');
        result.Report += QLatin1Char('\n');
        ++index;
    }
    // Example: counts 3, 0, 2, 0, 1, 0 give six lines, then "Total : 6 ligne(s) traitée(s).".
    result.Report += QStringLiteral("\nTotal : ") + QString::number(total) + QStringLiteral(" ligne(s) traitée(s).");
    return result;
}

QString CheckIntegrity()
{
    QString report = QStringLiteral("Intégrité SQLite : ");
    QString rows;
    bool checked = storage::StartQuery(QStringLiteral("PRAGMA integrity_check"));
    if (checked) {
        while (storage::NextRow())
            rows += storage::ColumnText(0) + QLatin1Char(' ');
        storage::FinishQuery();
        // A check that stops on a lock or a damaged page is no check.
        checked = storage::LastDbErrorText().isEmpty();
    }
    if (checked) {
        report += rows;
    } else {
        // A busy base adds the sentence that explains the lock before the database's own words.
        const QString reason = storage::LastErrorIsBusy()
            ? storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText()
            : storage::LastDbErrorText();
        report += QStringLiteral("contrôle impossible (") + reason + QLatin1Char(')');
    }

    int violations = 0;
    QString listed;
    if (storage::StartQuery(QStringLiteral("PRAGMA foreign_key_check"))) {
        while (storage::NextRow()) {
            // Every violation is counted, but only the first kListedViolations are listed.
            // Example: 13 violations print "13 violation(s)." followed by 10 lines of table, rowid
            // and parent table.
            if (violations < kListedViolations)
                listed += QStringLiteral("\n  - table ") + storage::ColumnText(0) + QStringLiteral(", rowid ")
                    + storage::ColumnText(1) + QStringLiteral(" -> ") + storage::ColumnText(2);
            ++violations;
        }
        storage::FinishQuery();
    }
    report += QStringLiteral("\nClés étrangères : ");
    if (violations > 0)
        report += QString::number(violations) + QStringLiteral(" violation(s).") + listed;
    else
        report += QStringLiteral("aucune violation.");
    return report;
}

bool CompactDatabase()
{
    if (storage::ExecSql(QStringLiteral("VACUUM")) != 1) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    return true;
}

bool EmptyTable(const QString& table)
{
    // Both deletes share one transaction, so a failed row delete rolls back before anything is
    // kept.
    if (!storage::BeginTransaction()) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    if (storage::ExecSql(QStringLiteral("DELETE FROM ") + QuoteIdentifier(table)) != 1) {
        AdminLastError = storage::LastDbErrorText();
        storage::RollbackTransaction();
        return false;
    }
    // The table name is bound as parameter 1 of the next statement.
    storage::BindText(1, table);
    // The result is ignored: sqlite_sequence exists only once an AUTOINCREMENT table does, and a
    // missing row means there is no counter to restart.
    storage::ExecSql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
    if (!storage::CommitTransaction()) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    return true;
}

bool ResetToSampleData()
{
    // The open state is checked instead of the returned value, so nothing runs outside a
    // transaction.
    storage::BeginTransaction();
    if (!storage::TransactionIsOpen()) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    const auto fail = [] {
        AdminLastError = storage::LastDbErrorText();
        storage::RollbackTransaction();
        return false;
    };
    // Listed inside the transaction: a list that could not be read empties nothing and seeds
    // nothing over the old contents.
    std::vector<storage::NamedId> tables;
    if (ListTables(tables) < 0)
        return fail();
    for (const storage::NamedId& table : tables)
        if (storage::ExecSql(QStringLiteral("DELETE FROM ") + QuoteIdentifier(table.Name)) != 1)
            return fail();
    // Absent until a table with AUTOINCREMENT exists; nothing to restart then.
    storage::ExecSql(QStringLiteral("DELETE FROM sqlite_sequence"));
    // The seeding belongs to the same transaction: a crash before the commit leaves the old
    // contents, never an empty base or a suite cut short (the seeding would not repair it,
    // since it runs only when no suite exists).
    if (!SeedDefaultSuites()) {
        // SeedDefaultSuites has already set AdminLastError, so only the rollback is needed here.
        storage::RollbackTransaction();
        return false;
    }
    // After every table is emptied, the count is 0, so the sample scenario is always inserted
    // within this reset.
    if (storage::CountDevelopments() == 0 && !storage::InsertSampleData())
        return fail();
    if (!storage::CommitTransaction()) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    return true;
}

int CountSuites()
{
    return storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequences"));
}

bool SeedDefaultSuites()
{
    // Any existing suite means no seeding at all; an empty suites table seeds all three.
    if (CountSuites() > 0)
        return true;
    storage::AgitationPlan plans[3];
    // One plan per preset, built once and shared by every step that uses that preset.
    for (int preset = 0; preset < 3; ++preset)
        storage::ApplyAgitationPreset(preset, plans[preset]);
    for (const DefaultSuite& suite : DefaultSuites()) {
        // A non-positive id means the insert was refused.
        const int64_t id = storage::InsertSequence(QString::fromUtf8(suite.Name), suite.SortOrder);
        if (id <= 0) {
            AdminLastError = storage::LastDbErrorText();
            return false;
        }
        // Positions restart at 1 in each suite, following the order of its step list.
        int position = 1;
        for (const SuiteStep& step : suite.Steps) {
            if (!storage::InsertSequenceStep(id, position++, QString::fromUtf8(step.Label), step.Seconds,
                                             plans[step.Preset])) {
                AdminLastError = storage::LastDbErrorText();
                return false;
            }
        }
    }
    return true;
}

} // namespace admin
