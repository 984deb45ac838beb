#include "admin/RowEditorData.h"

#include <charconv>
#include <cmath>

#include <QRegularExpression>
#include <QStringList>

#include "admin/AdminPageData.h"
#include "storage/Db.h"

namespace admin {

namespace {

const QString kNullWord = QStringLiteral("NULL");

// The text a number column is given: trimmed, with a decimal comma read as a point.
QString NumberText(const QString& text)
{
    QString out = text.trimmed();
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

// A real at full precision, written the way SQLite writes one ("5.0", "0.30000000000000004").
QString RealText(double value, const QString& fallback)
{
    if (!std::isfinite(value))
        return fallback;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return fallback;
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString MissingRowText(int64_t rowid)
{
    return QStringLiteral("La ligne (rowid ") + QString::number(rowid) + QStringLiteral(") n'existe plus.");
}

bool ValuesAccepted(const std::vector<const AdminColumn*>& columns)
{
    for (const AdminColumn* column : columns) {
        QString reason;
        if (!ColumnValueAccepted(column->Value, *column, &reason)) {
            AdminLastError = reason;
            return false;
        }
    }
    return true;
}

} // namespace

bool IsIntegerKey(const AdminColumn& column)
{
    return column.Pk != 0 && column.Type.toUpper().contains(QStringLiteral("INT"));
}

bool IsTextColumn(const AdminColumn& column)
{
    const QString type = column.Type.toUpper();
    return type.isEmpty() || type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("TEXT"))
        || type.contains(QStringLiteral("CLOB"));
}

bool IsNumberColumn(const AdminColumn& column)
{
    // SQLite's order of affinity rules: INT first, then the text words, then BLOB, then REAL.
    const QString type = column.Type.toUpper();
    if (type.contains(QStringLiteral("INT")))
        return true;
    if (IsTextColumn(column) || type.contains(QStringLiteral("BLOB")))
        return false;
    return type.contains(QStringLiteral("REAL")) || type.contains(QStringLiteral("FLOA"))
        || type.contains(QStringLiteral("DOUB"));
}

void BindColumnValue(int position, const QString& text, const AdminColumn& column)
{
    const int mark = position + 1;
    if (text == kNullWord)
        storage::BindNull(mark);
    else if (text.isEmpty() && !IsTextColumn(column))
        storage::BindNull(mark);
    else if (IsTextColumn(column))
        storage::BindText(mark, text);
    else
        storage::BindText(mark, NumberText(text));
}

bool ColumnValueAccepted(const QString& text, const AdminColumn& column, QString* reason)
{
    if (!IsNumberColumn(column) || text == kNullWord || text.isEmpty())
        return true;
    // What SQLite's numeric affinity turns into a number; anything else would be stored as text
    // in a column the program reads as a number.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString value = NumberText(text);
    if (number.match(value).hasMatch())
        return true;
    if (reason != nullptr)
        *reason = QStringLiteral("La colonne « ") + column.Name + QStringLiteral(" » attend un nombre : « ")
            + text + QStringLiteral(" » refusé.");
    return false;
}

void ClearColumnValues(std::vector<AdminColumn>& columns)
{
    for (AdminColumn& column : columns)
        column.Value.clear();
}

// The name that addresses the table's rows (a column may be named rowid); false, with the
// reason in AdminLastError, for a table whose rows have no usable rowid.
bool RowAddress(const QString& table, QString& name)
{
    name = RowidNameOf(table);
    if (name.isEmpty())
        AdminLastError = QStringLiteral("La table n'a pas de rowid utilisable : ses lignes ne peuvent pas être désignées.");
    return !name.isEmpty();
}

bool ReadRowValues(const QString& table, int64_t rowid, std::vector<AdminColumn>& columns)
{
    columns = AdminColumns;
    ClearColumnValues(columns);
    if (columns.empty())
        return true;
    QStringList cells;
    for (const AdminColumn& column : columns) {
        const QString quoted = QuoteIdentifier(column.Name);
        cells << QStringLiteral("typeof(") + quoted + QLatin1Char(')') << quoted;
    }
    QString address;
    if (!RowAddress(table, address))
        return false;
    storage::BindInt64(1, rowid);
    if (!storage::StartQuery(QStringLiteral("SELECT ") + cells.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                             + QuoteIdentifier(table) + QStringLiteral(" WHERE ") + address
                             + QStringLiteral(" = ?"))) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    if (!storage::NextRow()) {
        const QString error = storage::LastDbErrorText();
        AdminLastError = error.isEmpty() ? MissingRowText(rowid) : error;
        return false;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const int typeColumn = static_cast<int>(2 * i);
        const QString type = storage::ColumnText(typeColumn);
        const QString text = storage::ColumnText(typeColumn + 1);
        if (type == QLatin1String("null"))
            columns[i].Value = kNullWord;
        else if (type == QLatin1String("real"))
            columns[i].Value = RealText(storage::ColumnDouble(typeColumn + 1), text);
        else
            columns[i].Value = text;
    }
    storage::FinishQuery();
    return true;
}

bool InsertRowFromValues(const QString& table, const std::vector<AdminColumn>& columns)
{
    std::vector<const AdminColumn*> given;
    for (const AdminColumn& column : columns)
        if (!column.Value.isEmpty())
            given.push_back(&column);
    if (!ValuesAccepted(given))
        return false;
    QString sql;
    if (given.empty()) {
        sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (size_t i = 0; i < given.size(); ++i) {
            names << QuoteIdentifier(given[i]->Name);
            marks << QStringLiteral("?");
            BindColumnValue(static_cast<int>(i), given[i]->Value, *given[i]);
        }
        sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" (")
            + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
            + QLatin1Char(')');
    }
    if (storage::ExecSql(sql) != 1) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    return true;
}

bool UpdateRowByRowid(const QString& table, int64_t rowid, const std::vector<AdminColumn>& columns)
{
    std::vector<const AdminColumn*> written;
    for (const AdminColumn& column : columns)
        if (!IsIntegerKey(column))
            written.push_back(&column);
    if (written.empty())
        return true;
    if (!ValuesAccepted(written))
        return false;
    QString address;
    if (!RowAddress(table, address))
        return false;
    QStringList assignments;
    for (size_t i = 0; i < written.size(); ++i) {
        assignments << QuoteIdentifier(written[i]->Name) + QStringLiteral(" = ?");
        BindColumnValue(static_cast<int>(i), written[i]->Value, *written[i]);
    }
    storage::BindInt64(static_cast<int>(written.size()) + 1, rowid);
    if (storage::ExecSql(QStringLiteral("UPDATE ") + QuoteIdentifier(table) + QStringLiteral(" SET ")
                         + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + address
                         + QStringLiteral(" = ?"))
        != 1) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    // A row deleted meanwhile (by the other program) was not modified.
    if (storage::ChangedRows() == 0) {
        AdminLastError = MissingRowText(rowid);
        return false;
    }
    return true;
}

int DeleteRowsByRowid(const QString& table, const std::vector<int64_t>& rowids)
{
    QString address;
    if (!RowAddress(table, address))
        return -1;
    const QString sql = QStringLiteral("DELETE FROM ") + QuoteIdentifier(table) + QStringLiteral(" WHERE ") + address
        + QStringLiteral(" = ?");
    int deleted = 0;
    storage::BeginTransaction();
    for (int64_t rowid : rowids) {
        storage::BindInt64(1, rowid);
        if (storage::ExecSql(sql) != 1) {
            AdminLastError = storage::LastDbErrorText();
            storage::RollbackTransaction();
            return -1;
        }
        deleted += storage::ChangedRows();
    }
    if (!storage::CommitTransaction()) {
        AdminLastError = storage::LastDbErrorText();
        return -1;
    }
    return deleted;
}

} // namespace admin
