#pragma once
// Another program that holds the whole database (BEGIN EXCLUSIVE in a second connection): the
// program's connection cannot even read it until the holder is destroyed.
#include <QString>
#include <sqlite3.h>

namespace admintest {

class ExclusiveLockHolder {
public:
    explicit ExclusiveLockHolder(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveLockHolder() { Release(); }
    ExclusiveLockHolder(const ExclusiveLockHolder&) = delete;
    ExclusiveLockHolder& operator=(const ExclusiveLockHolder&) = delete;
    bool Locked() const { return locked_; }
    void Release()
    {
        if (db_ != nullptr) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        locked_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace admintest
