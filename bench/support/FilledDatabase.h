#pragma once
// The database of a window benchmark: kept between runs while it holds the rows asked for (so a
// run measures the window, not the filling), else made again and filled.
#include <functional>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include "storage/Db.h"
#include "storage/Migration.h"

namespace bench {

// Opens the database at `path`; it is reused when `countQuery` answers `expected`, else it is
// emptied with `clearSql` and filled by `fill`. False when it cannot be opened or filled.
inline bool OpenFilledDatabase(const QString& path, const QString& countQuery, int expected, const QString& clearSql,
                               const std::function<bool()>& fill)
{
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

// Lets the window lay itself out and paint before the clock is read.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace bench
