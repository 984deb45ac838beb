// The row editor's form: its scrollbar shows only when the fields do not fit the visible part;
// its labels share one font size and a name too long for it ends with "…".
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "admin/AdminPageState.h"
#include "admin/RowEditor.h"
#include "platform/Labels.h"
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

    // One column name a little too long, one far too long, the others short: every label takes
    // the size the first needs, and the second ends with "…" in that size.
    void labelsShareOneFontSize()
    {
        std::vector<admin::AdminColumn> list;
        const QStringList names = {QStringLiteral("id"), QStringLiteral("temperature_du_bain"),
                                   QStringLiteral("note"), QStringLiteral("colonne_") + QString(200, QLatin1Char('x'))};
        for (const QString& name : names) {
            admin::AdminColumn column;
            column.Name = name;
            column.Type = QStringLiteral("TEXT");
            column.NotNull = 1;
            list.push_back(column);
        }
        auto w = admin::BuildRowEditorWindow(nullptr, QStringLiteral("Ajouter une ligne"), list, 1);
        w->Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->Dialog.get()));
        testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("row-editor-long-names"));
        QCOMPARE(w->Labels.size(), size_t(4));
        const QFont first = w->Labels[0]->font();
        QVERIFY(first.pointSizeF() < QFont().pointSizeF());   // smaller than usual, for the second label
        QVERIFY(first.pointSizeF() > 7);                       // not the smallest, for the last one
        for (QLabel* label : w->Labels) {
            QCOMPARE(label->font().pointSizeF(), first.pointSizeF());
            const QString shown = platform::ShownLabelText(label);
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(shown) <= label->width(), qPrintable(shown));
        }
        QCOMPARE(platform::ShownLabelText(w->Labels[1]), w->Labels[1]->text());
        QVERIFY(platform::ShownLabelText(w->Labels[3]).endsWith(QStringLiteral("…")));
        QVERIFY(w->Labels[3]->text().endsWith(QStringLiteral("xxx  [text, NOT NULL]")));
    }
};

QTEST_MAIN(RowEditorFormTest)
#include "test_window_row_editor_form.moc"
