#include "admin/AdminPageData.h"

#include <QStringList>

#include "storage/Db.h"

namespace admin {

namespace {

// CR LF first, so a Windows line break gives one space, not two.
QString OnOneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

QString QuoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int ListTables(std::vector<storage::NamedId>& list)
{
    list.clear();
    if (!storage::StartQuery(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        return 0;
    while (storage::NextRow())
        list.push_back({0, storage::ColumnText(0)});
    storage::FinishQuery();
    if (!storage::LastDbErrorText().isEmpty())
        list.clear();
    return static_cast<int>(list.size());
}

int LoadTableColumns(const QString& table, std::vector<AdminColumn>& columns)
{
    columns.clear();
    storage::BindText(1, table);
    if (!storage::StartQuery(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)")))
        return 0;
    while (storage::NextRow()) {
        AdminColumn column;
        column.Name = storage::ColumnText(0);
        column.Type = storage::ColumnText(1);
        column.NotNull = storage::ColumnInt(2);
        column.Pk = storage::ColumnInt(3);
        columns.push_back(column);
    }
    storage::FinishQuery();
    return static_cast<int>(columns.size());
}

QString BuildSearchClause(const std::vector<AdminColumn>& columns, const QString& search)
{
    if (search.trimmed().isEmpty() || columns.empty())
        return {};
    QStringList conditions;
    for (const AdminColumn& column : columns)
        conditions << QStringLiteral("CAST(") + QuoteIdentifier(column.Name) + QStringLiteral(" AS TEXT) LIKE ?");
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));
}

void BindSearchPattern(const std::vector<AdminColumn>& columns, const QString& search)
{
    const QString trimmed = search.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    for (size_t i = 0; i < columns.size(); ++i)
        storage::BindText(static_cast<int>(i) + 1, pattern);
}

int CountAdminRows(const QString& table, const std::vector<AdminColumn>& columns, const QString& search)
{
    BindSearchPattern(columns, search);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table)
        + BuildSearchClause(columns, search);
    if (!storage::StartQuery(sql)) {
        AdminLastError = storage::LastDbErrorText();
        return 0;
    }
    int64_t count = 0;
    if (storage::NextRow())
        count = storage::ColumnInt64(0);
    storage::FinishQuery();
    if (!storage::LastDbErrorText().isEmpty()) {
        AdminLastError = storage::LastDbErrorText();
        return 0;
    }
    return storage::ClampToInt32(count);
}

bool LoadAdminPage(const QString& table, const std::vector<AdminColumn>& columns, const QString& search,
                   const QString& sortColumn, bool descending, int64_t offset, int64_t limit,
                   std::vector<storage::NamedId>& rows)
{
    QString sql = QStringLiteral("SELECT rowid");
    for (const AdminColumn& column : columns)
        sql += QStringLiteral(", COALESCE(CAST(") + QuoteIdentifier(column.Name) + QStringLiteral(" AS TEXT), 'NULL')");
    sql += QStringLiteral(" FROM ") + QuoteIdentifier(table) + BuildSearchClause(columns, search);
    if (sortColumn.isEmpty())
        sql += QStringLiteral(" ORDER BY rowid");
    else
        sql += QStringLiteral(" ORDER BY ") + QuoteIdentifier(sortColumn)
            + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + QStringLiteral(", rowid");
    sql += QStringLiteral(" LIMIT ") + QString::number(limit) + QStringLiteral(" OFFSET ") + QString::number(offset);

    rows.clear();
    BindSearchPattern(columns, search);
    if (!storage::StartQuery(sql)) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    const int cellCount = static_cast<int>(columns.size());
    QString joined;
    while (storage::NextRow()) {
        joined.clear();
        for (int c = 0; c < cellCount; ++c) {
            if (c > 0)
                joined += kGridColumnSeparator;
            joined += OnOneLine(storage::ColumnText(c + 1));
        }
        rows.push_back({storage::ColumnInt64(0), joined});
    }
    storage::FinishQuery();
    if (!storage::LastDbErrorText().isEmpty()) {
        AdminLastError = storage::LastDbErrorText();
        rows.clear();
        return false;
    }
    return true;
}

QStringList SplitGridRow(const QString& joined)
{
    return joined.split(kGridColumnSeparator);
}

} // namespace admin
