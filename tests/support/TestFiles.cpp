/*
 * Helpers that read and write files, build raw databases, and swap environment variables or
 * program arguments for tests. Each scoped object saves the current value in its constructor and
 * puts it back in its destructor, so objects in one scope restore in reverse order.
 */
#include "tests/support/TestFiles.h"

#include <QFile>
#include <sqlite3.h>

#include "platform/Environment.h"

namespace testsupport {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return file.write(bytes) == bytes.size();
}

bool MakeRawDatabase(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed here too.
        sqlite3_close_v2(db);
        return false;
    }
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), old_(qgetenv(name)), hadValue_(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::ScopedEnv(const char* name)
    : name_(name), old_(qgetenv(name)), hadValue_(qEnvironmentVariableIsSet(name))
{
    qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue_)
        qputenv(name_.constData(), old_);
    else
        qunsetenv(name_.constData());
}

ScopedArguments::ScopedArguments(const QStringList& args) : old_(platform::RawProgramArguments())
{
    platform::SetRawProgramArguments(args);
}

ScopedArguments::~ScopedArguments()
{
    platform::SetRawProgramArguments(old_);
}

} // namespace testsupport
