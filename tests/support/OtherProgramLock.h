#pragma once
// Another program holding the database file: a second connection that runs its lock statements
// ("BEGIN EXCLUSIVE" by default, or a read transaction) and keeps the lock until Release or
// its end.
#include <cstdint>

#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace testsupport {

class OtherProgramLock {
public:
    explicit OtherProgramLock(const QString& path, const char* lockStatements = "BEGIN EXCLUSIVE")
    {
        locked_ = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
               && sqlite3_exec(db_, lockStatements, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherProgramLock()
    {
        Release();
        sqlite3_close_v2(db_);
    }
    OtherProgramLock(const OtherProgramLock&) = delete;
    OtherProgramLock& operator=(const OtherProgramLock&) = delete;

    bool Locked() const { return locked_; }
    void Release()
    {
        if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        locked_ = false;
    }
    // What the other program reads (it may read under its own lock); -1 on failure.
    int64_t Count(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace testsupport
