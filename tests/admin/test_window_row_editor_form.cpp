// The row editor's form: its scrollbar shows only when the fields do not fit the visible part.
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "admin/AdminPageState.h"
#include "admin/RowEditor.h"
#include "tests/support/WindowArtifacts.h"

class RowEditorFormTest : public QObject {
    Q_OBJECT

private slots:
    void scrollbarOnlyWhenTheFieldsDoNotFit_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("two columns") << 2 << 34 * 2 + 10 + 110 << false;
        QTest::newRow("ten columns") << 10 << 350 + 110 << false;
        QTest::newRow("thirteen columns, just under the cap") << 13 << 34 * 13 + 10 + 110 << false;
        QTest::newRow("twenty columns") << 20 << 460 + 110 << true;
    }

    void scrollbarOnlyWhenTheFieldsDoNotFit()
    {
        QFETCH(int, columns);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        std::vector<admin::AdminColumn> list;
        for (int i = 0; i < columns; ++i) {
            admin::AdminColumn column;
            column.Name = QStringLiteral("colonne_") + QString::number(i);
            column.Type = i == 0 ? QStringLiteral("INTEGER") : QStringLiteral("TEXT");
            column.Pk = i == 0 ? 1 : 0;
            column.Value = QStringLiteral("valeur ") + QString::number(i);
            list.push_back(column);
        }
        auto w = admin::BuildRowEditorWindow(nullptr, QStringLiteral("Modifier la ligne"), list, 0);
        w->Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->Dialog.get()));
        QCOMPARE(w->Dialog->size(), QSize(580, height));
        QCOMPARE(w->Scroll->geometry(), QRect(10, 10, 560, height - 110));
        QCOMPARE(w->Scroll->verticalScrollBar()->isVisible(), scrolls);
        QVERIFY(!w->Scroll->horizontalScrollBar()->isVisible());
        testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("row-editor-") + QString::number(columns));
    }
};

QTEST_MAIN(RowEditorFormTest)
#include "test_window_row_editor_form.moc"
