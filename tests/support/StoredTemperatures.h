#pragma once
// Temperatures another program may leave in a REAL column, written through a second connection
// with the sqlite3 C API (the program's own writes refuse them):
//
//   for (const auto& c : testsupport::UnreadableTemperatures())
//       ASSERT_TRUE(testsupport::StoreTemperature(db.Path(), "UPDATE dev_times SET temperature_c = ?", c));
//
// A NaN is bound as a double: SQLite stores it as NULL, so a NOT NULL column refuses it.
#include <cmath>
#include <limits>
#include <vector>

#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace testsupport {

struct StoredTemperature {
    const char* Name;
    double Number;        // bound as a double unless Text is set
    const char* Text;     // bound as a text when not null
};

// inf, -inf, below -100 °C and a text in a REAL column; NaN (stored as NULL) comes separately.
inline const std::vector<StoredTemperature>& UnreadableTemperatures()
{
    static const std::vector<StoredTemperature> cases = {
        {"inf", std::numeric_limits<double>::infinity(), nullptr},
        {"-inf", -std::numeric_limits<double>::infinity(), nullptr},
        {"-150", -150, nullptr},
        {"-100.5", -100.5, nullptr},
        {"text abc", 0, "abc"},
    };
    return cases;
}

inline StoredTemperature StoredNaN()
{
    return {"NaN", std::numeric_limits<double>::quiet_NaN(), nullptr};
}

// Runs `sql` with its first parameter bound to the case's value and the second, when there is
// one, to `id`. True when the statement changed at least one row.
inline bool StoreTemperature(const QString& path, const char* sql, const StoredTemperature& value, int64_t id = 0)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    if (ok) {
        if (value.Text != nullptr)
            sqlite3_bind_text(statement, 1, value.Text, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_double(statement, 1, value.Number);
        if (sqlite3_bind_parameter_count(statement) >= 2)
            sqlite3_bind_int64(statement, 2, id);
        ok = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) > 0;
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return ok;
}

} // namespace testsupport
