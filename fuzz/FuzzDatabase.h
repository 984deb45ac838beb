#pragma once
// A migrated database in a temporary folder, opened once per fuzzing process, with the
// journal kept in memory so that every input costs little.
#include <cstdint>
#include <cstdlib>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "storage/Db.h"
#include "storage/Migration.h"

namespace fuzzsupport {

inline QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline void OpenDatabaseOnce()
{
    static bool opened = false;
    if (opened) {
        return;
    }
    opened = true;
    if (!Folder().isValid() || storage::OpenAndMigrateDatabase(Folder().filePath(QStringLiteral("fuzz.db"))) != 1) {
        std::abort();
    }
    storage::ExecSql(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    storage::ExecSql(QStringLiteral("PRAGMA synchronous = OFF"));
}

// The input as a file, for the importers that read a path.
inline QString WriteInput(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = Folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::abort();
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

// Every importer must leave the connection outside any transaction, whatever it read.
inline void CheckNoOpenTransaction()
{
    if (sqlite3_get_autocommit(storage::DbHandle()) == 0) {
        std::abort();
    }
}

} // namespace fuzzsupport
