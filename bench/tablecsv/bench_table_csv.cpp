// Fills dev_times with 100,000 rows, exports the table with ExportTableToCsv and has the sqlite3
// shell write the same table as CSV (".mode csv", ".separator ;", ".once FILE", SELECT *),
// imports the file back into the same table in merge mode with ImportCsvFileIntoTable (every row
// already holds its values), then again after every row was changed (every row rewritten), then
// has the sqlite3 shell .import the same file into a plain table of the same columns. Each round
// times all five; the ratios pair the times of one round and the median over the rounds is
// printed, each on a line of its own: "export ratio: R" (ExportTableToCsv / the shell's CSV
// output), "changed ratio: R" (the merge where every row changed / .import), and last
// "ratio: R" (the merge / .import). The best time of each is printed too.
// Usage: bench_table_csv [path of the sqlite3 shell, default "sqlite3"]
#include <algorithm>
#include <cstdio>
#include <vector>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include "admin/TableCsv.h"
#include "bench/support/ShellImport.h"
#include "storage/Db.h"
#include "storage/Migration.h"

namespace {

const int kRows = 100000;
const int kRounds = 5;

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

// Milliseconds of the shell's CSV output of the table into csvPath; -1 on failure.
double TimeShellExport(const QString& shell, const QString& dbPath, const QString& csvPath)
{
    return bench::TimeShellRun(shell, QStringList{dbPath,
                                                  QStringLiteral("-cmd"), QStringLiteral(".mode csv"),
                                                  QStringLiteral("-cmd"), QStringLiteral(".separator ;"),
                                                  QStringLiteral("-cmd"), QStringLiteral(".once ") + csvPath,
                                                  QStringLiteral("SELECT * FROM dev_times")});
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    double shellExportBest = -1;
    std::vector<double> exportRatios;
    std::vector<double> changedRatios;
    std::vector<double> mergeRatios;
    for (int round = 1; round <= kRounds; ++round) {
        const QString csvPath = dir.filePath(QStringLiteral("dev_times") + QString::number(round) + QStringLiteral(".csv"));
        QElapsedTimer timer;
        timer.start();
        const int64_t written = admin::ExportTableToCsv(QStringLiteral("dev_times"), csvPath);
        const double exported = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double shellExported = TimeShellExport(shell, dir.filePath(QStringLiteral("bench.db")),
                                                     dir.filePath(QStringLiteral("shell") + QString::number(round)
                                                                  + QStringLiteral(".csv")));
        if (shellExported < 0)
            return 1;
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
        std::printf("round %d: ExportTableToCsv %s ms, sqlite3 CSV output %s ms, ImportCsvFileIntoTable (merge) %s ms, "
                    "(merge, every row changed) %s ms, sqlite3 .import %s ms\n",
                    round, qPrintable(Ms(exported)), qPrintable(Ms(shellExported)), qPrintable(Ms(merged)),
                    qPrintable(Ms(changed)), qPrintable(Ms(theirs)));
        exportRatios.push_back(exported / shellExported);
        changedRatios.push_back(changed / theirs);
        mergeRatios.push_back(merged / theirs);
        shellExportBest = shellExportBest < 0 ? shellExported : std::min(shellExportBest, shellExported);
        changedBest = changedBest < 0 ? changed : std::min(changedBest, changed);
        exportBest = exportBest < 0 ? exported : std::min(exportBest, exported);
        importBest = importBest < 0 ? merged : std::min(importBest, merged);
        shellBest = shellBest < 0 ? theirs : std::min(shellBest, theirs);
    }
    storage::ShutDownDatabase();
    std::printf("rows: %d, best of %d rounds\n", kRows, kRounds);
    std::printf("ExportTableToCsv: %s ms\n", qPrintable(Ms(exportBest)));
    std::printf("ImportCsvFileIntoTable (merge): %s ms\n", qPrintable(Ms(importBest)));
    std::printf("sqlite3 CSV output: %s ms\n", qPrintable(Ms(shellExportBest)));
    std::printf("ImportCsvFileIntoTable (merge, every row changed): %s ms\n", qPrintable(Ms(changedBest)));
    std::printf("sqlite3 .import: %s ms\n", qPrintable(Ms(shellBest)));
    const auto line = [](const char* name, const std::vector<double>& ratios) {
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%s: %s (min %s, max %s over %d rounds)\n", name, qPrintable(QString::number(Median(ratios), 'f', 2)),
                    qPrintable(QString::number(*low, 'f', 2)), qPrintable(QString::number(*high, 'f', 2)), kRounds);
    };
    line("export ratio", exportRatios);
    line("changed ratio", changedRatios);
    line("ratio", mergeRatios);
    return 0;
}
