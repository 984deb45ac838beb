#pragma once
// Reading and selecting the rows of a list view as a user sees them.
#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

namespace testsupport {

inline int ListRowCount(const QTableView* list)
{
    return list->model()->rowCount();
}

inline QString ListCellText(const QTableView* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

inline QStringList ListColumnTexts(const QTableView* list, int column)
{
    QStringList texts;
    for (int row = 0; row < ListRowCount(list); ++row)
        texts << ListCellText(list, row, column);
    return texts;
}

inline QStringList ListRowTexts(const QTableView* list, int row)
{
    QStringList cells;
    for (int column = 0; column < list->model()->columnCount(); ++column)
        cells << ListCellText(list, row, column);
    return cells;
}

// The row id a list keeps with each row.
inline qlonglong ListRowId(const QTableView* list, int row)
{
    return list->model()->index(row, 0).data(Qt::UserRole).toLongLong();
}

} // namespace testsupport
