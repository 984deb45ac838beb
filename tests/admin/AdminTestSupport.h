#pragma once
// Shared set-up of the administration tests: a temporary database, small tables made for the
// case at hand, a second connection that holds the database locked, and a way to act inside
// a window while it runs modally.
#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include "storage/Db.h"

namespace admintest {

// Runs the statements on the program's connection; false on the first failure.
inline bool Exec(const QString& sql)
{
    return storage::ExecSql(sql) == 1;
}

// Table "t" (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, note TEXT)
// with rows id 1..count, name "row <id>", qty id % 7, price id / 4, note NULL on every tenth row.
inline bool MakeNumberedTable(int count)
{
    if (!Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER, "
                             "price REAL, note TEXT)")))
        return false;
    storage::BeginTransaction();
    for (int i = 1; i <= count; ++i) {
        storage::BindInt(1, i);
        storage::BindText(2, QStringLiteral("row ") + QString::number(i));
        storage::BindInt(3, i % 7);
        storage::BindDouble(4, i / 4.0);
        if (i % 10 == 0)
            storage::BindNull(5);
        else
            storage::BindText(5, QStringLiteral("note ") + QString::number(i));
        if (!Exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"))) {
            storage::RollbackTransaction();
            return false;
        }
    }
    return storage::CommitTransaction();
}

// The first column of every row of the query, as text.
inline QStringList Column(const QString& sql)
{
    QStringList out;
    if (!storage::StartQuery(sql))
        return {QStringLiteral("<error: ") + storage::LastDbErrorText() + QLatin1Char('>')};
    while (storage::NextRow())
        out << (storage::ColumnIsNull(0) ? QStringLiteral("<null>") : storage::ColumnText(0));
    storage::FinishQuery();
    return out;
}

// A second connection to the database file that holds the write lock (BEGIN IMMEDIATE) until
// it is destroyed; the program's connection waits only briefly for it.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const QString& path, int programWaitMs = 50)
    {
        storage::SetStatementBusyWaitMs(programWaitMs);
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLockHolder()
    {
        if (db_ != nullptr) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
        }
        storage::SetStatementBusyWaitMs(5000);
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;
    bool Locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace admintest
