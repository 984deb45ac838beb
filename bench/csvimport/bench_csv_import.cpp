// Imports a generated development-times file of 100,000 lines into a new database with
// ImportDevTimesCsv, then has the sqlite3 shell .import the same file into a plain table of
// the same columns, and prints both times (best of three rounds). Last line: "ratio: N.NN"
// (ours / the shell's).
// Before that summary it imports a suites file of 20,000 suites of 3 steps each into a new
// database with ImportSuitesCsv and prints its time (best of three); it fails above one second.
// Usage: bench_csv_import [path of the sqlite3 shell, default "sqlite3"]
//        bench_csv_import --ours-only [rounds]: only our development-times import, for a profiler
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "csvimport/DevTimesImport.h"
#include "csvimport/SuitesImport.h"
#include "bench/support/ShellImport.h"
#include "storage/Db.h"
#include "storage/Migration.h"

namespace {

const int kLines = 100000;
const int kRounds = 3;

// 10 developers x 50 films x 5 dilutions x 8 exposure indexes x 5 temperatures = 100,000 keys.
QByteArray GenerateFile()
{
    static const char* const kDilutions[] = {"stock", "1+1", "1+3", "1+9", "1+25"};
    static const int kIsos[] = {25, 50, 100, 200, 400, 800, 1600, 3200};
    static const int kTemperatures[] = {18, 20, 21, 22, 24};
    QByteArray out("R\xC3\xA9v\xC3\xA9lateur;Film;ISO;Dilution;Temps;Temp\xC3\xA9rature\n");
    out.reserve(kLines * 48);
    int line = 0;
    for (int d = 0; d < 10; ++d) {
        for (int f = 0; f < 50; ++f) {
            for (const char* dilution : kDilutions) {
                for (int iso : kIsos) {
                    for (int temperature : kTemperatures) {
                        const int seconds = 180 + (line * 7) % 1200;
                        out += "Developer " + QByteArray::number(d) + ";Film " + QByteArray::number(f) + ";"
                            + QByteArray::number(iso) + ";" + dilution + ";" + QByteArray::number(seconds / 60) + ":"
                            + QByteArray::number(seconds % 60).rightJustified(2, '0') + ";"
                            + QByteArray::number(temperature) + "\n";
                        ++line;
                    }
                }
            }
        }
    }
    return out;
}

const int kSuites = 20000;
const int kStepsPerSuite = 3;

// 20,000 suites of three steps, one line per step, the lines of each suite together.
QString GenerateSuitesText()
{
    QString out = QStringLiteral("Suite;Ordre;\u00c9tape;Dur\u00e9e;Agitation\n");
    out.reserve(kSuites * kStepsPerSuite * 36);
    static const char* const kLabels[] = {"Arr\u00eat", "Fixateur", "Lavage"};
    for (int s = 0; s < kSuites; ++s) {
        for (int step = 0; step < kStepsPerSuite; ++step) {
            out += QStringLiteral("Suite ") + QString::number(s) + QChar(u';') + QString::number(step + 1) + QChar(u';')
                + QString::fromUtf8(kLabels[step]) + QChar(u';') + QString::number(1 + (s + step) % 10)
                + QStringLiteral(";continue\n");
        }
    }
    return out;
}

// Milliseconds of one suites import into a new database; -1 on failure.
double TimeSuitesImport(const QString& folder, const QString& text, int round)
{
    const QString dbPath = folder + QStringLiteral("/suites") + QString::number(round) + QStringLiteral(".db");
    if (storage::OpenAndMigrateDatabase(dbPath) != 1) {
        std::fprintf(stderr, "cannot create the database\n");
        return -1;
    }
    const int before = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequences"));
    csvimport::ImportCounters counters;
    csvimport::ResetImportCounters(counters);
    QElapsedTimer timer;
    timer.start();
    csvimport::ImportSuitesCsv(text, 1, counters);
    const qint64 ns = timer.nsecsElapsed();
    const int suites = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequences")) - before;
    const int steps = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequence_steps"));
    storage::ShutDownDatabase();
    if (counters.SuitesAdded != kSuites || suites != kSuites || steps < kSuites * kStepsPerSuite) {
        std::fprintf(stderr, "the suites import stored %d of %d suites\n", suites, kSuites);
        return -1;
    }
    return static_cast<double>(ns) / 1e6;
}

// Milliseconds of one import into a new database; -1 on failure.
double TimeOurImport(const QString& folder, const QString& csvPath, int round)
{
    const QString dbPath = folder + QStringLiteral("/ours") + QString::number(round) + QStringLiteral(".db");
    if (storage::OpenAndMigrateDatabase(dbPath) != 1) {
        std::fprintf(stderr, "cannot create the database\n");
        return -1;
    }
    csvimport::DevTimeCounters counters;
    QElapsedTimer timer;
    timer.start();
    const int result = csvimport::ImportDevTimesCsv(csvPath, QStringLiteral("Bench"), counters);
    const qint64 ns = timer.nsecsElapsed();
    const int stored = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM dev_times"));
    storage::ShutDownDatabase();
    if (result != 1 || counters.Added != kLines || stored != kLines) {
        std::fprintf(stderr, "our import stored %d of %d lines\n", stored, kLines);
        return -1;
    }
    return static_cast<double>(ns) / 1e6;
}

// Milliseconds of the shell's .import of the same file into a plain table of the file's own
// columns, in a new database; -1 on failure.
double TimeShellImport(const QString& shell, const QString& folder, const QString& csvPath, int round)
{
    const QString dbPath = folder + QStringLiteral("/shell") + QString::number(round) + QStringLiteral(".db");
    return bench::TimeShellImport(shell, dbPath,
                                  QStringLiteral("CREATE TABLE dev_times_plain (developer TEXT, film TEXT, iso TEXT, dilution TEXT, duration TEXT, temperature TEXT);"),
                                  QStringLiteral("dev_times_plain"), csvPath,
                                  QStringLiteral("SELECT COUNT(*) FROM dev_times_plain WHERE temperature IS NOT NULL;"), kLines);
}

// Processor time (user + system) in milliseconds of this process or of its finished children.
double CpuMs(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
        + (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

QString Ms(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    const bool oursOnly = argc > 1 && QByteArray(argv[1]) == "--ours-only";
    const QString shell = argc > 1 && !oursOnly ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite3");
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString csvPath = dir.filePath(QStringLiteral("times.csv"));
    {
        QFile file(csvPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(GenerateFile()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(csvPath));
            return 1;
        }
    }

    if (oursOnly) {
        const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : kRounds;
        for (int round = 1; round <= rounds; ++round) {
            const double ours = TimeOurImport(dir.path(), csvPath, round);
            if (ours < 0) {
                return 1;
            }
            std::printf("round %d: ImportDevTimesCsv %s ms\n", round, qPrintable(Ms(ours)));
        }
        return 0;
    }

    // Alternate rounds so that both sides meet the same load; keep each side's best time.
    double oursBest = -1;
    double theirsBest = -1;
    for (int round = 1; round <= kRounds; ++round) {
        const double cpuBefore = CpuMs(RUSAGE_SELF);
        const double ours = TimeOurImport(dir.path(), csvPath, round);
        const double oursCpu = CpuMs(RUSAGE_SELF) - cpuBefore;
        const double childrenBefore = CpuMs(RUSAGE_CHILDREN);
        const double theirs = TimeShellImport(shell, dir.path(), csvPath, round);
        const double theirsCpu = CpuMs(RUSAGE_CHILDREN) - childrenBefore;
        if (ours < 0 || theirs < 0) {
            return 1;
        }
        // Processor times are shown for reference: on a busy machine they vary less than the
        // elapsed times (ours includes opening the new database, the shell's its second run).
        std::printf("round %d: ImportDevTimesCsv %s ms (processor %s ms), sqlite3 .import %s ms (processor %s ms)\n",
                    round, qPrintable(Ms(ours)), qPrintable(Ms(oursCpu)), qPrintable(Ms(theirs)),
                    qPrintable(Ms(theirsCpu)));
        oursBest = oursBest < 0 ? ours : std::min(oursBest, ours);
        theirsBest = theirsBest < 0 ? theirs : std::min(theirsBest, theirs);
    }

    const QString suitesText = GenerateSuitesText();
    double suitesBest = -1;
    for (int round = 1; round <= kRounds; ++round) {
        const double ms = TimeSuitesImport(dir.path(), suitesText, round);
        if (ms < 0) {
            return 1;
        }
        suitesBest = suitesBest < 0 ? ms : std::min(suitesBest, ms);
    }
    std::printf("ImportSuitesCsv: %d suites of %d steps in %s ms (best of %d)\n", kSuites, kStepsPerSuite,
                qPrintable(Ms(suitesBest)), kRounds);
    if (suitesBest > 1000) {
        std::fprintf(stderr, "the suites import took more than a second\n");
        return 1;
    }

    std::printf("lines: %d, best of %d rounds\n", kLines, kRounds);
    std::printf("ImportDevTimesCsv: %s ms\n", qPrintable(Ms(oursBest)));
    std::printf("sqlite3 .import: %s ms\n", qPrintable(Ms(theirsBest)));
    std::printf("ratio: %s\n", qPrintable(QString::number(oursBest / theirsBest, 'f', 2)));
    return 0;
}
