#pragma once
// Helpers of the CSV export and import tests: files byte for byte, whole tables as text, and a
// small fixture holding every data table with values that are hard to carry through a CSV file.
#include <cstdint>
#include <ostream>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "storage/Db.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TestFiles.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace csvtest {

inline QByteArray ReadBytes(const QString& path)
{
    return testsupport::FileBytes(path);
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    return testsupport::WriteFileBytes(path, bytes);
}

using admintest::Exec;

inline QStringList QueryColumn(const QString& sql)
{
    return admintest::Column(sql);
}

inline int64_t QueryInt(const QString& sql)
{
    const QStringList values = admintest::Column(sql);
    return values.size() == 1 ? values.front().toLongLong() : -12345;
}

// Every row of the table in rowid order (the rowid itself left out: a table without an integer
// key may number its rows again), each value through quote() so that types show:
// 'text', 7, 7.5, NULL.
inline QStringList TableRows(const QString& table)
{
    QStringList columns;
    storage::BindText(1, table);
    if (storage::StartQuery(QStringLiteral("SELECT name FROM pragma_table_info(?)"))) {
        while (storage::NextRow())
            columns << QStringLiteral("quote(\"") + storage::ColumnText(0) + QStringLiteral("\")");
    }
    storage::FinishQuery();
    if (columns.isEmpty())
        return {QStringLiteral("<no columns>")};
    return QueryColumn(QStringLiteral("SELECT ") + columns.join(QStringLiteral(" || '|' || "))
                       + QStringLiteral(" FROM \"") + table + QStringLiteral("\" ORDER BY rowid"));
}

const char* const kDataTables[] = {"developers", "films",        "dev_times", "sequences",
                                   "sequence_steps", "developments", "steps",     "settings"};

// Rows in every data table, with ";", double quotes, line feeds, carriage returns, accents,
// NULLs, reals and a key that is not an integer (settings).
inline bool FillDataTables()
{
    return Exec(QStringLiteral(
        "INSERT INTO developers (id, name, temp_coeff_pct, rotary_reduction) VALUES "
        "(11, 'Rodinal', 9.5, 0.85), (12, 'D-76 \"maison\"', 7, 0.9), (13, 'Xtol;1+1', 8.25, 0.8);"
        "INSERT INTO films (id, name) VALUES (21, 'HP5 Plus'), (22, 'Tri-X\n400'), (23, 'Foma\r\nPan; 100');"
        "INSERT INTO dev_times (id, film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "(31, 21, 11, '1+50', '400', 20, 660), (32, 22, 12, 'stock', '1600', 20.5, 1215), "
        "(33, 23, 13, '', '', 24.25, 390);"
        "INSERT INTO sequences (id, name, sort_order, user_modified) VALUES (41, 'Arrêt; fixateur', 1, 0), "
        "(42, 'Lavage \"Ilford\"', 2, 1);"
        "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec, agit_mode, agit_init_sec, "
        "agit_every_sec, agit_dur_sec, agit_mid_sec) VALUES (41, 1, 'Bain d''arrêt', 30, 1, 0, 0, 0, 0), "
        "(41, 2, 'Fixateur\n(neuf)', 300, 2, 30, 60, 10, 0), (42, 1, 'Rinçage', 600, 0, 0, 0, 0, 0);"
        "INSERT INTO developments (id, name, dev_time_id, sequence_id, target_temp, temp_tol, notes, memo_note) "
        "VALUES (51, 'HP5 au Rodinal', 31, 41, 20, 0.5, 'Notes \"a\";\r\nb', ''), "
        "(52, 'Tri-X poussé', 32, NULL, 20.5, 0.25, '', 'memo');"
        "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, kind) VALUES "
        "(51, 1, 'Prémouillage', 60, 0, 1), (51, 2, 'Révélateur', 660, 2, 2), (52, 1, 'Dév;\"x\"', 1215, 1, 2);"
        "INSERT OR REPLACE INTO settings (setting_key, setting_value) VALUES ('ui_scale', '1.25'), "
        "('note;\"x\"', 'ligne 1\nligne 2'), ('vide', NULL);"));
}

// Every data table filled with FillDataTables in an empty database, and a folder for files.
class DataTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(FillDataTables());
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
};

} // namespace csvtest
