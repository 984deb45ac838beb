#pragma once
// What the window benchmarks share: their database, kept between runs while it holds the rows
// asked for (so a run measures the window, not the filling), else made again and filled; their
// clock and report lines; their main procedure.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <initializer_list>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "storage/Db.h"
#include "storage/Migration.h"

namespace bench {

// Opens the database at `path`; it is reused when `countQuery` answers `expected`, else it is
// emptied with `clearSql` and filled by `fill`. False when it cannot be opened or filled.
inline bool OpenFilledDatabase(const QString& path, const QString& countQuery, int expected, const QString& clearSql,
                               const std::function<bool()>& fill)
{
    // As the program does: the copies made before a deletion go beside this database.
    storage::DatabasePath = path;
    if (QFile::exists(path)) {
        if (storage::OpenAndMigrateDatabase(path) == 1 && storage::QueryScalarInt(countQuery) == expected)
            return true;
        storage::ShutDownDatabase();
        QFile::remove(path);
    }
    if (storage::OpenAndMigrateDatabase(path) != 1)
        return false;
    storage::ExecSql(clearSql);
    return fill();
}

// Milliseconds that `action` takes.
inline double Ms(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A figure of the report: one decimal, right-aligned in 7 characters.
inline QString Number(double value)
{
    return QString::number(value, 'f', 1).rightJustified(7);
}

// One line of the report, written at once (a long run shows its sizes as they end).
inline void Print(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Lets the window lay itself out and paint before the clock is read.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The main procedure of a window benchmark, offscreen: with `option` and a size it measures that
// size; without, it runs itself once per size in a child process, so that each size starts
// from a fresh process (memory measures included). 0 when every size measured.
inline int MeasureEachSizeInAChild(int argc, char** argv, const QString& option, std::initializer_list<int> sizes,
                                   const std::function<int(int)>& measure)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(option);
    if (at >= 0 && at + 1 < args.size())
        return measure(args[at + 1].toInt());
    int status = 0;
    for (int size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {option, QString::number(size)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            status = 1;
    }
    return status;
}

} // namespace bench
