// Fills dev_times with 100,000 rows, exports the table with ExportTableToCsv, imports the file
// back into the same table in merge mode with ImportCsvFileIntoTable (every row already holds
// its values), then again after every row was changed (every row rewritten), then
// has the sqlite3 shell .import the same file into a plain table of the same columns. Prints
// the three times (best of three rounds). Last line: "ratio: N.NN" (our import / the shell's).
// Usage: bench_table_csv [path of the sqlite3 shell, default "sqlite3"]
#include <algorithm>
#include <cstdio>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "admin/TableCsv.h"
#include "bench/support/ShellImport.h"
#include "storage/Db.h"
#include "storage/Migration.h"

namespace {

const int kRows = 100000;
const int kRounds = 3;

// 10 developers x 50 films x 5 dilutions x 8 exposure indexes x 5 temperatures = 100,000 rows.
bool FillDevTimes()
{
    return storage::ExecSql(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
               "INSERT INTO films (id, name) SELECT i, 'Film ' || i FROM n;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
               "INSERT INTO developers (id, name) SELECT i, 'Developer ' || i FROM n;"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
               "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
               "SELECT 1 + (i / 200) % 50, 1 + (i / 10000) % 10, '1+' || ((i / 40) % 5), CAST(25 << ((i / 5) % 8) AS TEXT), 18 + (i % 5) * 1.5, 180 + (i * 7) % 1200 "
               "FROM n"))
        == 1;
}

double TimeShellImport(const QString& shell, const QString& folder, const QString& csvPath, int round)
{
    const QString dbPath = folder + QStringLiteral("/shell") + QString::number(round) + QStringLiteral(".db");
    return bench::TimeShellImport(shell, dbPath,
                                  QStringLiteral("CREATE TABLE dev_times_plain (id INTEGER, film_id INTEGER, developer_id INTEGER, dilution TEXT, iso TEXT, temperature_c REAL, duration_sec INTEGER);"),
                                  QStringLiteral("dev_times_plain"), csvPath,
                                  QStringLiteral("SELECT COUNT(*) FROM dev_times_plain WHERE duration_sec > 0;"), kRows);
}

QString Ms(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    const QString shell = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite3");
    QTemporaryDir dir;
    if (!dir.isValid() || storage::OpenAndMigrateDatabase(dir.filePath(QStringLiteral("bench.db"))) != 1 || !FillDevTimes()
        || storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")) != kRows) {
        std::fprintf(stderr, "cannot prepare the database\n");
        return 1;
    }
    double exportBest = -1;
    double importBest = -1;
    double shellBest = -1;
    double changedBest = -1;
    for (int round = 1; round <= kRounds; ++round) {
        const QString csvPath = dir.filePath(QStringLiteral("dev_times") + QString::number(round) + QStringLiteral(".csv"));
        QElapsedTimer timer;
        timer.start();
        const int64_t written = admin::ExportTableToCsv(QStringLiteral("dev_times"), csvPath);
        const double exported = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        admin::TableImportResult result;
        const bool imported = admin::ImportCsvFileIntoTable(QStringLiteral("dev_times"), csvPath, false, result);
        const double merged = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (written != kRows || !imported || result.Imported != kRows
            || storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")) != kRows) {
            std::fprintf(stderr, "round %d: exported %lld, imported %lld: %s\n", round, static_cast<long long>(written),
                         static_cast<long long>(result.Imported), qPrintable(result.Errors));
            return 1;
        }
        // The same file over rows that all differ from it: every row is written.
        if (storage::ExecSql(QStringLiteral("UPDATE dev_times SET duration_sec = duration_sec + 1")) != 1)
            return 1;
        timer.restart();
        admin::TableImportResult changedResult;
        const bool changedImported = admin::ImportCsvFileIntoTable(QStringLiteral("dev_times"), csvPath, false, changedResult);
        const double changed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!changedImported || changedResult.Imported != kRows)
            return 1;
        const double theirs = TimeShellImport(shell, dir.path(), csvPath, round);
        if (theirs < 0)
            return 1;
        std::printf("round %d: ExportTableToCsv %s ms, ImportCsvFileIntoTable (merge) %s ms, "
                    "(merge, every row changed) %s ms, sqlite3 .import %s ms\n",
                    round, qPrintable(Ms(exported)), qPrintable(Ms(merged)), qPrintable(Ms(changed)), qPrintable(Ms(theirs)));
        changedBest = changedBest < 0 ? changed : std::min(changedBest, changed);
        exportBest = exportBest < 0 ? exported : std::min(exportBest, exported);
        importBest = importBest < 0 ? merged : std::min(importBest, merged);
        shellBest = shellBest < 0 ? theirs : std::min(shellBest, theirs);
    }
    storage::ShutDownDatabase();
    std::printf("rows: %d, best of %d rounds\n", kRows, kRounds);
    std::printf("ExportTableToCsv: %s ms\n", qPrintable(Ms(exportBest)));
    std::printf("ImportCsvFileIntoTable (merge): %s ms\n", qPrintable(Ms(importBest)));
    std::printf("ImportCsvFileIntoTable (merge, every row changed): %s ms (ratio %s)\n", qPrintable(Ms(changedBest)),
                qPrintable(QString::number(changedBest / shellBest, 'f', 2)));
    std::printf("sqlite3 .import: %s ms\n", qPrintable(Ms(shellBest)));
    std::printf("ratio: %s\n", qPrintable(QString::number(importBest / shellBest, 'f', 2)));
    return 0;
}
