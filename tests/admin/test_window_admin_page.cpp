// The administration page driven through its controls: the access word on the A key, paging,
// search, sort, the grid's texts, a table whose names hold quotes, and the main window
// brought back to the database after the page closes.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/admin/AdminWindowTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using admintest::Exec;
using admintest::ChooseTable;
using admintest::Boxes;
using admintest::LastBoxText;
using testsupport::SaveWindowArtifact;
using platform::dialogscript::QueueInput;

namespace {

QString StatusShown()
{
    return platform::MillisecondClock() < timer::StatusExpiresMs ? timer::StatusText : QString();
}

QStringList GridColumn(int column)
{
    QStringList out;
    QTableWidget* grid = admin::AdminWindow->Grid;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, column) ? grid->item(r, column)->text() : QStringLiteral("<none>"));
    return out;
}

QString PagingState()
{
    const admin::AdminPageWindow& w = *admin::AdminWindow;
    QString s;
    for (QPushButton* b : {w.FirstPageButton, w.PreviousPageButton, w.NextPageButton, w.LastPageButton})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}


} // namespace

class AdminPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void accessWord_data();
    void accessWord();
    void pageOpensOnTheFirstTableWithEveryControl();
    void pagingThroughTwoHundredFiftyRows();
    void searchAndClear();
    void sortAndDirection();
    void gridShowsNullAndLineBreaksOnOneLine();
    void namesHoldingQuotes();
    void errorBoxEndsWithTheDatabaseText();
    void mainWindowFollowsTheDatabaseAfterThePageCloses();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

void AdminPageTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    admin::ResetAdminState();
    // As the program registers the A key.
    timer::WindowCommands = {};
    timer::WindowCommands.OpenAdministration = [] { admin::OpenAdministrationFromMain(); };
}

void AdminPageTest::cleanup()
{
    admin::DestroyAdminPageWindow();
    admin::ResetAdminState();
    timer::WindowCommands = {};
    db_.reset();
    env_.reset();
}

void AdminPageTest::accessWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("status");
    const QString wrong = QStringLiteral("Mot de confirmation incorrect : administration non ouverte");
    QTest::newRow("exact") << "CONFIRMEZACCES" << true << true << QString();
    QTest::newRow("lower case with spaces") << "  confirmezacces " << true << true << QString();
    QTest::newRow("wrong word") << "CONFIRMEZ" << true << false << wrong;
    QTest::newRow("right word, box closed") << "CONFIRMEZACCES" << false << false << wrong;
    QTest::newRow("empty, box closed") << "" << false << false << wrong;
    QTest::newRow("empty with OK") << "  " << true << false << QString();
}

void AdminPageTest::accessWord()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(bool, opens);
    QFETCH(QString, status);
    Environment::OpenWindow();
    QueueInput(typed, confirmed);
    bool opened = false;
    QString title;
    QTimer::singleShot(0, [&] {
        opened = admin::AdminWindow != nullptr;
        if (opened) {
            title = admin::AdminWindow->Dialog->windowTitle();
            admin::AdminWindow->CloseButton->click();
        }
    });
    PressKey(Qt::Key_A);
    QCoreApplication::processEvents();
    QCOMPARE(opened, opens);
    if (opens)
        QCOMPARE(title, QStringLiteral("Administration de la base"));
    QVERIFY(admin::AdminWindow == nullptr);
    QCOMPARE(StatusShown(), status);
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].Headline, QStringLiteral("Administration de la base"));
    QCOMPARE(shown[0].Text, QStringLiteral("ATTENTION : cette page donne un accès direct à toutes les tables.\n"
                                           "Les opérations sont délicates et IRRÉVERSIBLES.\n\n"
                                           "Pour continuer, tapez le mot CONFIRMEZACCES :"));
}

void AdminPageTest::pageOpensOnTheFirstTableWithEveryControl()
{
    QVERIFY(admintest::MakeNumberedTable(12));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    QCOMPARE(w.Dialog->size(), QSize(1110, 626));
    QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Administration de la base"));
    QCOMPARE(w.TableCombo->count(), 13);
    QCOMPARE(w.TableCombo->currentText(), QStringLiteral("csv_imports"));
    QCOMPARE(admin::AdminTable, QStringLiteral("csv_imports"));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  0 ligne(s)"));
    QCOMPARE(PagingState(), QStringLiteral("0000"));
    QCOMPARE(w.RowsPerPageCombo->currentText(), QStringLiteral("100"));

    const struct {
        QPushButton* Button;
        const char* Caption;
        QRect Place;
    } buttons[] = {
        {w.SearchButton, "Rechercher", {592, 46, 90, 26}},
        {w.ClearSearchButton, "Effacer", {688, 46, 70, 26}},
        {w.LastPageButton, ">>", {142, 388, 40, 28}},
        {w.DeleteButton, "Supprimer la sélection", {388, 426, 190, 30}},
        {w.IntegrityButton, "Vérifier l'intégrité", {362, 468, 170, 30}},
        {w.ResetButton, "Réinitialiser les données...", {870, 468, 230, 30}},
        {w.ExportTableButton, "Exporter la table...", {10, 506, 175, 30}},
        {w.ImportTableButton, "Importer dans la table...", {189, 506, 175, 30}},
        {w.ExportAllButton, "Exporter tout...", {368, 506, 175, 30}},
        {w.ImportFolderButton, "Importer un dossier...", {547, 506, 175, 30}},
        {w.ExportDevTimesButton, "Exporter les temps...", {726, 506, 190, 30}},
        {w.ReimportResourcesButton, "Réimporter ressources", {920, 506, 180, 30}},
        {w.ExportDevSuitesButton, "Exporter dév. + suites...", {10, 544, 230, 30}},
        {w.ImportDevSuitesButton, "Importer dév. + suites...", {246, 544, 230, 30}},
        {w.CloseButton, "Fermer", {970, 584, 130, 32}},
    };
    for (const auto& b : buttons) {
        QCOMPARE(b.Button->text(), QString::fromUtf8(b.Caption));
        QCOMPARE(b.Button->geometry(), b.Place);
        QVERIFY(!b.Button->autoDefault());
    }
    QVERIFY(w.ExportAllButton->toolTip().contains(QStringLiteral("&lt;table&gt;.csv")));

    ChooseTable(QStringLiteral("t"));
    QCOMPARE(admin::AdminTable, QStringLiteral("t"));
    QCOMPARE(w.Grid->columnCount(), 5);
    QCOMPARE(w.Grid->horizontalHeaderItem(1)->text(), QStringLiteral("name"));
    QCOMPARE(w.Grid->columnWidth(0), 90);
    QCOMPARE(w.Grid->columnWidth(1), 240);
    QCOMPARE(w.Grid->columnWidth(2), 130);
    QCOMPARE(w.SortCombo->count(), 6);
    QCOMPARE(w.SortCombo->itemText(0), QStringLiteral("(ordre d'insertion)"));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  12 ligne(s)"));
    w.Grid->selectRow(3);
    QCOMPARE(w.Grid->item(3, 0)->data(Qt::UserRole).toLongLong(), 4);
    QVERIFY(SaveWindowArtifact(w.Dialog.get(), QStringLiteral("admin_page")));
}

void AdminPageTest::pagingThroughTwoHundredFiftyRows()
{
    QVERIFY(admintest::MakeNumberedTable(250));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 3  -  250 ligne(s)"));
    QCOMPARE(PagingState(), QStringLiteral("0011"));
    QCOMPARE(w.Grid->rowCount(), 100);

    w.NextPageButton->click();
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 2 / 3  -  250 ligne(s)"));
    QCOMPARE(PagingState(), QStringLiteral("1111"));
    QCOMPARE(GridColumn(0).first(), QStringLiteral("101"));

    w.LastPageButton->click();
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 3 / 3  -  250 ligne(s)"));
    QCOMPARE(PagingState(), QStringLiteral("1100"));
    QCOMPARE(w.Grid->rowCount(), 50);
    QCOMPARE(GridColumn(0).first(), QStringLiteral("201"));
    QCOMPARE(GridColumn(0).last(), QStringLiteral("250"));
    QCOMPARE(admin::AdminPageRows.back().Id, 250);

    w.PreviousPageButton->click();
    QCOMPARE(admin::AdminPage, 1);
    w.FirstPageButton->click();
    QCOMPARE(admin::AdminPage, 0);

    // Another rows-per-page choice goes back to the first page and is kept for the next opening.
    w.LastPageButton->click();
    w.RowsPerPageCombo->setCurrentIndex(w.RowsPerPageCombo->findText(QStringLiteral("50")));
    QCOMPARE(timer::AdminRowsPerPage, 50);
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 5  -  250 ligne(s)"));
    admin::AdminPageWindow& again = admin::BuildAdminPageWindow(nullptr);
    QCOMPARE(again.RowsPerPageCombo->currentText(), QStringLiteral("50"));
}

void AdminPageTest::searchAndClear()
{
    QVERIFY(admintest::MakeNumberedTable(250));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    w.LastPageButton->click();

    // Return in the field runs the search from the first page.
    w.SearchField->setFocus();
    QTest::keyClicks(w.SearchField, QStringLiteral(" row 2_0 "));
    QTest::keyClick(w.SearchField, Qt::Key_Return);
    QCOMPARE(GridColumn(0), (QStringList{"200", "210", "220", "230", "240", "250"}));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  6 ligne(s)"));

    w.SearchField->setText(QStringLiteral("NULL"));
    w.SearchButton->click();
    QCOMPARE(admin::AdminRowCount, 0);

    w.ClearSearchButton->click();
    QCOMPARE(w.SearchField->text(), QString());
    QCOMPARE(admin::AdminRowCount, 250);

    // Another table empties the search.
    w.SearchField->setText(QStringLiteral("zzz"));
    w.SearchButton->click();
    ChooseTable(QStringLiteral("sequences"));
    QCOMPARE(w.SearchField->text(), QString());
}

void AdminPageTest::sortAndDirection()
{
    QVERIFY(admintest::MakeNumberedTable(20));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    w.SortCombo->setCurrentIndex(w.SortCombo->findText(QStringLiteral("qty")));
    QCOMPARE(GridColumn(0).mid(0, 4), (QStringList{"7", "14", "1", "8"}));
    w.Descending->setChecked(true);
    QCOMPARE(GridColumn(0).mid(0, 4), (QStringList{"6", "13", "20", "5"}));
    w.SortCombo->setCurrentIndex(0);
    QCOMPARE(GridColumn(0).mid(0, 3), (QStringList{"1", "2", "3"}));
    // Choosing another table resets the sort but keeps the direction box.
    w.SortCombo->setCurrentIndex(2);
    ChooseTable(QStringLiteral("films"));
    QCOMPARE(w.SortCombo->currentIndex(), 0);
    QVERIFY(w.Descending->isChecked());
}

void AdminPageTest::gridShowsNullAndLineBreaksOnOneLine()
{
    QVERIFY(Exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, extra REAL)")));
    storage::BindText(1, QStringLiteral("first\r\nsecond\nthird"));
    QVERIFY(Exec(QStringLiteral("INSERT INTO notes VALUES (1, ?, NULL), (2, 'NULL', 1.5)")));
    admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("notes"));
    QCOMPARE(GridColumn(1), (QStringList{"first second third", "NULL"}));
    QCOMPARE(GridColumn(2), (QStringList{"NULL", "1.5"}));
}

void AdminPageTest::namesHoldingQuotes()
{
    QVERIFY(Exec(QStringLiteral("CREATE TABLE \"say \"\"hi\"\"\" (\"wo\"\"rd\" TEXT); "
                                "INSERT INTO \"say \"\"hi\"\"\" VALUES ('b'), ('a'), ('c')")));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("say \"hi\""));
    QCOMPARE(w.Grid->horizontalHeaderItem(0)->text(), QStringLiteral("wo\"rd"));
    w.SortCombo->setCurrentIndex(1);
    QCOMPARE(GridColumn(0), (QStringList{"a", "b", "c"}));
    w.SearchField->setText(QStringLiteral("b"));
    w.SearchButton->click();
    QCOMPARE(GridColumn(0), QStringList{"b"});
}

void AdminPageTest::errorBoxEndsWithTheDatabaseText()
{
    admin::BuildAdminPageWindow(nullptr);
    admin::AdminLastError = QStringLiteral("disk I/O error");
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
    admin::ShowAdminError(QStringLiteral("Titre"), QStringLiteral("Texte."));
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].Headline, QStringLiteral("Titre"));
    QCOMPARE(shown[0].Text, QStringLiteral("Texte.\n\ndisk I/O error"));
    QCOMPARE(shown[0].Icon, platform::BoxIcon::Stop);

    admin::ShowAdminStatus(QStringLiteral("Fait."));
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Fait."));
}

void AdminPageTest::mainWindowFollowsTheDatabaseAfterThePageCloses()
{
    const int64_t second = AddScenario(QStringLiteral("C-41"), 2);
    AddStep(second, 1, QStringLiteral("Révélateur"), 195, 2);
    QCOMPARE(timer::SelectDevelopmentById(second), 1);
    Environment::OpenWindow();
    QueueInput(QStringLiteral("CONFIRMEZACCES"), true);
    QTimer::singleShot(0, [second] {
        // The scenario shown on the main window is deleted on the page.
        storage::BindInt64(1, second);
        storage::ExecSql(QStringLiteral("DELETE FROM developments WHERE id = ?"));
        admin::AdminWindow->Dialog->close();
    });
    PressKey(Qt::Key_A);
    QVERIFY(timer::CurrentDevelopmentId != second);
    QCOMPARE(timer::CurrentDevelopmentId, SampleScenarioId());
}

QTEST_MAIN(AdminPageTest)
#include "test_window_admin_page.moc"
