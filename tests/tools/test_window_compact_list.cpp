// The list view over compact rows: what a cell shows, the row id it carries, the selection by id,
// and the last column's share of the box.
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include "tools/CompactList.h"

namespace {

// Both columns are text, matching the two Kinds set in Rows.
std::vector<tools::ListColumn> Columns()
{
    return {{QStringLiteral("Nom"), tools::CellKind::Text}, {QStringLiteral("Temps"), tools::CellKind::Text}};
}

// Ids start at 100, so source row i carries id 100 + i; for example row 3 carries 103. AddRow must
// come before the PutText calls, which fill the row just added.
tools::CompactRows Rows(int count, const QString& lastCell)
{
    tools::CompactRows rows;
    rows.Kinds = {tools::CellKind::Text, tools::CellKind::Text};
    for (int i = 0; i < count; ++i) {
        tools::AddRow(rows, 100 + i);
        tools::PutText(rows, 0, QStringLiteral("ligne ") + QString::number(i));
        tools::PutText(rows, 1, lastCell);
    }
    return rows;
}

} // namespace

class CompactListViewTest : public QObject {
    Q_OBJECT

private slots:
    void lastColumnNeverNarrowerThanItsContent_data();
    void lastColumnNeverNarrowerThanItsContent();
    void selectionFollowsTheRowIdThroughAFilter();
};

// The list is 300 px wide. A 200 px first column leaves room for a short last cell; sixty W's do
// not fit; and a 330 px first column overflows by itself.
void CompactListViewTest::lastColumnNeverNarrowerThanItsContent_data()
{
    QTest::addColumn<QString>("lastCell");
    QTest::addColumn<int>("firstWidth");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short cells: the rest of the box") << QStringLiteral("06:30") << 200 << true;
    QTest::newRow("wide cells: their width, and a scroll bar") << QString(60, QLatin1Char('W')) << 200 << false;
    QTest::newRow("first column widened by the user") << QStringLiteral("06:30") << 330 << false;
}

void CompactListViewTest::lastColumnNeverNarrowerThanItsContent()
{
    QFETCH(QString, lastCell);
    QFETCH(int, firstWidth);
    QFETCH(bool, fits);
    QWidget window;
    window.resize(360, 260);
    tools::CompactListModel model(Columns(), &window);
    model.SetRows(Rows(30, lastCell));
    // The columns start at widths 200 and 60, and the list is placed at 10,10 with a size of 300 ×
    // 200 inside the window.
    QTableView* list = tools::PlaceRowList(&window, &model, {200, 60}, 10, 10, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The section is resized after the window is shown, as a user would do, and the check below
    // requires the width to stay as set.
    list->horizontalHeader()->resizeSection(0, firstWidth);
    QHeaderView* header = list->horizontalHeader();
    const int content = list->fontMetrics().horizontalAdvance(lastCell);
    // Thirty rows overflow the 200 px height, so the vertical bar appears. The QTRY macros wait
    // for the layout to settle.
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    QTRY_COMPARE(list->horizontalScrollBar()->isVisible(), !fits);
    QCOMPARE(header->sectionSize(0), firstWidth);
    // The last column is never narrower than its text. When everything fits, it fills exactly what
    // the first column leaves of the viewport.
    QVERIFY(header->sectionSize(1) >= content);
    if (fits)
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), list->viewport()->width());
}

void CompactListViewTest::selectionFollowsTheRowIdThroughAFilter()
{
    QWidget window;
    tools::CompactListModel model(Columns(), &window);
    model.SetRows(Rows(5, QStringLiteral("x")));
    QTableView* list = tools::PlaceRowList(&window, &model, {200, 60}, 0, 0, 300, 200);
    QCOMPARE(model.index(3, 1).data(Qt::UserRole).toLongLong(), 103);
    // ShowRows takes source row positions in display order. Shown row 2 is source row 3, so it
    // carries id 103, while id 100 (source row 0) is hidden and gives -1.
    model.ShowRows({4, 1, 3});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("ligne 4"));
    QCOMPARE(model.RowOfId(103), 2);
    QCOMPARE(model.RowOfId(100), -1);
    tools::SelectViewRowQuietly(list, model.RowOfId(103));
    QCOMPARE(tools::SelectedRowId(list), int64_t(103));
    // Row -1 clears the selection, after which the selected id reads 0 and the selected row reads
    // -1.
    tools::SelectViewRowQuietly(list, -1);
    QCOMPARE(tools::SelectedRowId(list), int64_t(0));
    QCOMPARE(tools::SelectedViewRow(list), -1);
}

QTEST_MAIN(CompactListViewTest)
#include "test_window_compact_list.moc"
