#pragma once
// The yardstick of the import benchmarks: the sqlite3 shell's .import of a ";" CSV file (header
// line skipped) into a plain table, in a new database.
#include <cstdio>
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

// Milliseconds the shell takes to run with these arguments; -1 when it cannot run, fails or says
// anything (any output is a complaint, for instance about a line cut into the wrong columns).
inline double TimeShellRun(const QString& shell, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(shell, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000)) {
        std::fprintf(stderr, "cannot run %s\n", qPrintable(shell));
        return -1;
    }
    const qint64 ns = timer.nsecsElapsed();
    const QByteArray complaints = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !complaints.isEmpty()) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(shell), complaints.left(500).constData());
        return -1;
    }
    return static_cast<double>(ns) / 1e6;
}

// Milliseconds of the shell's .import of csvPath into a new database at dbPath, after running
// createTable; -1 on failure. The time counts only if countQuery (run afterwards) answers
// expectedRows, that is, if the shell stored every line.
inline double TimeShellImport(const QString& shell, const QString& dbPath, const QString& createTable,
                              const QString& tableName, const QString& csvPath, const QString& countQuery,
                              int expectedRows)
{
    const QStringList arguments{
        dbPath,
        QStringLiteral("-cmd"),
        createTable,
        QStringLiteral("-cmd"),
        QStringLiteral(".mode csv"),
        QStringLiteral("-cmd"),
        QStringLiteral(".separator ;"),
        QStringLiteral(".import --skip 1 ") + csvPath + QLatin1Char(' ') + tableName,
    };
    const double ms = TimeShellRun(shell, arguments);
    if (ms < 0)
        return -1;
    QProcess count;
    count.setProcessChannelMode(QProcess::MergedChannels);
    count.start(shell, QStringList{dbPath, countQuery});
    if (!count.waitForFinished(60000) || count.readAll().trimmed() != QByteArray::number(expectedRows)) {
        std::fprintf(stderr, "%s did not import every line\n", qPrintable(shell));
        return -1;
    }
    return ms;
}

} // namespace bench
