#pragma once
// Small helpers shared by the importer tests: files written byte for byte, and database reads.
#include <cstdint>
#include <ostream>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "storage/Db.h"
#include "tests/support/TestFiles.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace csvtest {

inline QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QStringLiteral("/") + name;
    EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes)) << path.toStdString();
    return path;
}

inline QString WriteText(const QString& folder, const QString& name, const QString& text)
{
    return WriteFile(folder, name, text.toUtf8());
}

// UTF-16 little-endian with its byte-order mark.
inline QByteArray Utf16LeWithMark(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// First column of the first row as a 64-bit integer, with up to two text parameters.
inline int64_t QueryInt(const QString& sql, const QString& a = QString(), const QString& b = QString())
{
    if (!a.isNull()) {
        storage::BindText(1, a);
    }
    if (!b.isNull()) {
        storage::BindText(2, b);
    }
    int64_t value = -12345;
    if (storage::StartQuery(sql) && storage::NextRow()) {
        value = storage::ColumnInt64(0);
    }
    storage::FinishQuery();
    return value;
}

inline QString QueryText(const QString& sql, const QString& a = QString())
{
    if (!a.isNull()) {
        storage::BindText(1, a);
    }
    QString value = QStringLiteral("<no row>");
    if (storage::StartQuery(sql) && storage::NextRow()) {
        value = storage::ColumnText(0);
    }
    storage::FinishQuery();
    return value;
}

inline QStringList QueryColumn(const QString& sql)
{
    QStringList values;
    if (storage::StartQuery(sql)) {
        while (storage::NextRow()) {
            values.append(storage::ColumnText(0));
        }
    }
    storage::FinishQuery();
    return values;
}

inline int64_t CountRows(const QString& table)
{
    // Table names here are fixed literals of the tests.
    return QueryInt(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

} // namespace csvtest
