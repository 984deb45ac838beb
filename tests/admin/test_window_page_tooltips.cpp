// The tool tips of the page's CSV buttons: a tip that names "<table>" shows that word and keeps
// to one line, as the other tips do.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;

namespace {

// The label of the tip on show, once Qt has sized it.
QLabel* ShowTip(QPushButton* button)
{
    // The tip is placed 5 pixels inside the button so the point lies over it. showText returns
    // nothing, so the label has to be found afterwards among the top-level widgets.
    QToolTip::showText(button->mapToGlobal(QPoint(5, 5)), button->toolTip(), button);
    QLabel* tip = nullptr;
    (void)QTest::qWaitFor([&tip] {
        // inherits matches by class name, so the tip label is found without its class being
        // included. If several visible tips exist, the last one in the list is kept.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = qobject_cast<QLabel*>(w);
        return tip != nullptr;
    });
    return tip;
}

} // namespace

class PageTooltipsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gets a fresh environment, database and page state, so nothing leaks from the row
    // before. The window is shown so that mapToGlobal gives a point over the visible button.
    void init()
    {
        env_ = std::make_unique<Environment>();
        db_ = std::make_unique<testsupport::TempDatabase>();
        QVERIFY(db_->Ok());
        admin::ResetAdminState();
        admin::BuildAdminPageWindow(nullptr);
        admin::AdminWindow->Dialog->show();
    }

    // Teardown runs in reverse order of init. The tip is hidden first so the next row cannot find
    // this row's label still visible.
    void cleanup()
    {
        QToolTip::hideText();
        admin::DestroyAdminPageWindow();
        admin::ResetAdminState();
        db_.reset();
        env_.reset();
    }

    // Each row gives a button's visible text and the plain words its tip must show. The first two
    // rows contain "<table>", which could make Qt read the tip as HTML and drop that word.
    void tipsShowOnOneLine_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("words");
        QTest::newRow("Exporter tout...") << QStringLiteral("Exporter tout...")
                                          << QStringLiteral("Un fichier <table>.csv par table de données, dans un "
                                                            "sous-dossier daté");
        QTest::newRow("Importer un dossier...")
            << QStringLiteral("Importer un dossier...")
            << QStringLiteral("Importe les fichiers <table>.csv d'un dossier, parents avant enfants, en une transaction");
        QTest::newRow("Exporter la table...") << QStringLiteral("Exporter la table...")
                                              << QStringLiteral("Écrit la table affichée dans un fichier CSV (UTF-8, "
                                                                "séparateur ;)");
    }

    void tipsShowOnOneLine()
    {
        QFETCH(QString, button);
        QFETCH(QString, words);
        QPushButton* target = nullptr;
        // When several buttons match, the last one wins. A button missing from the dialog fails
        // the row at the QVERIFY below.
        for (QPushButton* b : admin::AdminWindow->Dialog->findChildren<QPushButton*>())
            if (b->text() == button)
                target = b;
        QVERIFY(target != nullptr);
        QLabel* tip = ShowTip(target);
        QVERIFY(tip != nullptr);
        // The text is reduced to what a reader sees: it is kept as is when plain, and otherwise
        // parsed as HTML. That way an escaped "&lt;table&gt;" compares equal to the words, but a
        // swallowed tag does not.
        const QString shown = tip->textFormat() == Qt::PlainText || !Qt::mightBeRichText(tip->text())
            ? tip->text()
            : [&] {
                  QTextDocument document;
                  document.setHtml(tip->text());
                  return document.toPlainText();
              }();
        QCOMPARE(shown, words);
        const QFontMetrics metrics(tip->font());
        // With a line spacing of 16 pixels, the tip must be under 2 × 16 + 12 = 44 pixels tall. On
        // failure, the message gives the tip's actual size.
        QVERIFY2(tip->height() < 2 * metrics.lineSpacing() + 12,
                 qPrintable(QStringLiteral("tip %1 x %2").arg(tip->width()).arg(tip->height())));
        // The tip must be at least as wide as the words, so they were not wrapped onto a narrower
        // label.
        QVERIFY(tip->width() >= metrics.horizontalAdvance(words));
        // For example, "Exporter tout..." loses its dots and becomes "Exporter_tout", giving
        // admin-tip-Exporter_tout.png.
        QString name = button;
        name.remove(QLatin1Char('.')).replace(QLatin1Char(' '), QLatin1Char('_'));
        tip->grab().save(testsupport::ArtifactsDir() + QStringLiteral("/admin-tip-") + name + QStringLiteral(".png"));
    }

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

QTEST_MAIN(PageTooltipsTest)
#include "test_window_page_tooltips.moc"
