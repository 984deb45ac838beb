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

#include <QElapsedTimer>

#include "admin/AdminPage.h"
#include "admin/AdminPageData.h"
#include "admin/AdminPageState.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/admin/BusyTestSupport.h"
#include "tests/admin/AdminWindowTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/WorkMeter.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using admintest::Column;
using admintest::Exec;
using admintest::ChooseTable;
using admintest::Boxes;
using admintest::LastBoxText;
using testsupport::SaveWindowArtifact;
using platform::dialogscript::QueueInput;

namespace {

// The status text counts as shown only while the millisecond clock is below its expiry; after that
// this returns an empty string, which is what the window would display.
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

// One character per paging button, in the order first, previous, next, last: "1" if enabled, "0"
// if not. For example, "0011" is the first of several pages.
QString PagingState()
{
    const admin::AdminPageWindow& w = *admin::AdminWindow;
    QString s;
    for (QPushButton* b : {w.FirstPageButton, w.PreviousPageButton, w.NextPageButton, w.LastPageButton})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

using testsupport::WorkMeter;

// Table "m": 1,000 rows whose sort keys repeat, hold NULLs and mix numbers and texts.
bool MakeMixedTable()
{
    // k has no declared type, so it can hold NULLs, texts and integers side by side. For each id
    // i: every 11th gets NULL; otherwise every 7th gets "t" plus i%5 (i=14 gives "t4"); otherwise
    // i%13. label alternates "Row"/"row" and compares without case. r is NULL on every 9th row,
    // otherwise (i%17)/4.0, so i=3 gives 0.75.
    if (!Exec(QStringLiteral("CREATE TABLE m (id INTEGER PRIMARY KEY, k, label TEXT COLLATE NOCASE, r REAL)")))
        return false;
    // All 1,000 inserts run in one transaction. The first failure rolls everything back, so the
    // table is either filled completely or left empty.
    storage::BeginTransaction();
    for (int i = 1; i <= 1000; ++i) {
        // The four values are bound before each Exec, which uses them for the placeholders of the
        // INSERT below.
        storage::BindInt(1, i);
        if (i % 11 == 0)
            storage::BindNull(2);
        else if (i % 7 == 0)
            storage::BindText(2, QStringLiteral("t") + QString::number(i % 5));
        else
            storage::BindInt(2, i % 13);
        storage::BindText(3, (i % 2 ? QStringLiteral("Row ") : QStringLiteral("row ")) + QString::number(i % 50));
        if (i % 9 == 0)
            storage::BindNull(4);
        else
            storage::BindDouble(4, (i % 17) / 4.0);
        if (!Exec(QStringLiteral("INSERT INTO m VALUES (?, ?, ?, ?)"))) {
            storage::RollbackTransaction();
            return false;
        }
    }
    return storage::CommitTransaction();
}

// Ids of the rows on the page currently loaded, in display order.
std::vector<int64_t> PageIds()
{
    std::vector<int64_t> ids;
    for (const storage::NamedId& row : admin::AdminPageRows)
        ids.push_back(row.Id);
    return ids;
}

} // namespace

// Qt Test case. Each private slot is a test, and each test runs between init and cleanup with a
// fresh environment and database.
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
    void runKeptUnlessTheDatabaseChanged_data();
    void runKeptUnlessTheDatabaseChanged();
    void pageOpenedUnderAnotherProgramsLockSaysSoAndListsTheTablesLater();
    void keyAUnderAnotherProgramsLockWaitsOnceAndKeepsTheRun();
    void sortedAndSearchedPagesMatchTheOffsetPages_data();
    void sortedAndSearchedPagesMatchTheOffsetPages();
    void pagingASortedTableReadsOnlyThePage();
    void searchReadsTheTableOnce();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

// Every test starts from a new environment, a new temporary database, reset page state and a busy
// wait of 100 for page actions.
void AdminPageTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    admin::ResetAdminState();
    admin::AdminActionBusyWaitMs = 100;
    // As the program registers the A key.
    timer::WindowCommands = {};
    timer::WindowCommands.OpenAdministration = [] { admin::OpenAdministrationFromMain(); };
}

// The page window is destroyed first, while the database and environment it was built on still
// exist; the environment is released last.
void AdminPageTest::cleanup()
{
    admin::DestroyAdminPageWindow();
    admin::ResetAdminState();
    timer::WindowCommands = {};
    db_.reset();
    env_.reset();
}

// Columns: the text typed, whether the input box was confirmed, whether the page must open, and
// the status expected afterwards. Case and surrounding spaces are ignored. The right word in a
// closed box is refused like a wrong word. A blank word with OK neither opens the page nor leaves
// a status.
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
    // The typed text and the confirm choice are queued for the scripted input box before the A key
    // is pressed.
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(bool, opens);
    QFETCH(QString, status);
    Environment::OpenWindow();
    QueueInput(typed, confirmed);
    bool opened = false;
    QString title;
    // Queued before the key press, this runs inside the page's own event loop once the page is
    // open: it records the title and closes the page through its button. When the page never
    // opens, processEvents below runs it instead.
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
    // Exactly one prompt is shown in every row, with the same warning text, whatever the user
    // answers.
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].Headline, QStringLiteral("Administration de la base"));
    QCOMPARE(shown[0].Text, QStringLiteral("ATTENTION : cette page donne un accès direct à toutes les tables.\n"
                                           "Les opérations sont délicates et IRRÉVERSIBLES.\n\n"
                                           "Pour continuer, tapez le mot CONFIRMEZACCES :"));
}

void AdminPageTest::pageOpensOnTheFirstTableWithEveryControl()
{
    // Table t with 12 rows. The combo then lists 13 tables: the data tables, the technical ones
    // and t.
    QVERIFY(admintest::MakeNumberedTable(12));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    QCOMPARE(w.Dialog->size(), QSize(1110, 626));
    QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Administration de la base"));
    QCOMPARE(w.TableCombo->count(), 13);
    // The page opens on csv_imports, which is empty here, so there is one page of zero rows and
    // all four paging buttons are disabled.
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
        // No button may be auto-default. Otherwise pressing Return in a field of the dialog could
        // press a button instead of running the search.
        QVERIFY(!b.Button->autoDefault());
    }
    // The tooltip is rich text, so the angle brackets of "<table>.csv" are stored escaped.
    QVERIFY(w.ExportAllButton->toolTip().contains(QStringLiteral("&lt;table&gt;.csv")));

    ChooseTable(QStringLiteral("t"));
    QCOMPARE(admin::AdminTable, QStringLiteral("t"));
    QCOMPARE(w.Grid->columnCount(), 5);
    QCOMPARE(w.Grid->horizontalHeaderItem(1)->text(), QStringLiteral("name"));
    QCOMPARE(w.Grid->columnWidth(0), 90);
    QCOMPARE(w.Grid->columnWidth(1), 240);
    QCOMPARE(w.Grid->columnWidth(2), 130);
    // 6 = the "insertion order" entry plus one entry for each of t's five columns.
    QCOMPARE(w.SortCombo->count(), 6);
    QCOMPARE(w.SortCombo->itemText(0), QStringLiteral("(ordre d'insertion)"));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  12 ligne(s)"));
    w.Grid->selectRow(3);
    // The first cell of each row carries the row's id under Qt::UserRole: grid row 3 is id 4.
    QCOMPARE(w.Grid->item(3, 0)->data(Qt::UserRole).toLongLong(), 4);
    QVERIFY(SaveWindowArtifact(w.Dialog.get(), QStringLiteral("admin_page")));
}

void AdminPageTest::pagingThroughTwoHundredFiftyRows()
{
    QVERIFY(admintest::MakeNumberedTable(250));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    // 250 rows at 100 per page give 3 pages, (250 + 99) / 100.
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 3  -  250 ligne(s)"));
    QCOMPARE(PagingState(), QStringLiteral("0011"));
    QCOMPARE(w.Grid->rowCount(), 100);

    w.NextPageButton->click();
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 2 / 3  -  250 ligne(s)"));
    QCOMPARE(PagingState(), QStringLiteral("1111"));
    QCOMPARE(GridColumn(0).first(), QStringLiteral("101"));

    w.LastPageButton->click();
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 3 / 3  -  250 ligne(s)"));
    // On the last page only the first and previous buttons stay enabled, and the page holds the
    // remaining 50 rows, ids 201 to 250.
    QCOMPARE(PagingState(), QStringLiteral("1100"));
    QCOMPARE(w.Grid->rowCount(), 50);
    QCOMPARE(GridColumn(0).first(), QStringLiteral("201"));
    QCOMPARE(GridColumn(0).last(), QStringLiteral("250"));
    QCOMPARE(admin::AdminPageRows.back().Id, 250);

    w.PreviousPageButton->click();
    // AdminPage counts from zero: "Page 2" is 1.
    QCOMPARE(admin::AdminPage, 1);
    w.FirstPageButton->click();
    QCOMPARE(admin::AdminPage, 0);

    // Another rows-per-page choice goes back to the first page and is kept for the next opening.
    w.LastPageButton->click();
    // Changing the rows per page from the last page goes back to page 1, now of 5 (250 / 50). The
    // choice is stored in timer::AdminRowsPerPage, and a rebuilt page reads it back.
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
    // The spaces around the text are dropped, and the underscore stands for any single character:
    // "row 2_0" finds ids 200 to 250 by tens.
    QTest::keyClicks(w.SearchField, QStringLiteral(" row 2_0 "));
    // Return in the field runs the search just as the button does.
    QTest::keyClick(w.SearchField, Qt::Key_Return);
    QCOMPARE(GridColumn(0), (QStringList{"200", "210", "220", "230", "240", "250"}));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  6 ligne(s)"));

    w.SearchField->setText(QStringLiteral("NULL"));
    w.SearchButton->click();
    QCOMPARE(admin::AdminRowCount, 0);

    // Clearing empties the field and brings the count back to the full 250.
    w.ClearSearchButton->click();
    QCOMPARE(w.SearchField->text(), QString());
    QCOMPARE(admin::AdminRowCount, 250);

    // Another table empties the search.
    w.SearchField->setText(QStringLiteral("zzz"));
    w.SearchButton->click();
    // Choosing another table drops the search text.
    ChooseTable(QStringLiteral("sequences"));
    QCOMPARE(w.SearchField->text(), QString());
}

void AdminPageTest::sortAndDirection()
{
    QVERIFY(admintest::MakeNumberedTable(20));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    // Choosing a sort column reorders the grid at once, without pressing Search.
    w.SortCombo->setCurrentIndex(w.SortCombo->findText(QStringLiteral("qty")));
    QCOMPARE(GridColumn(0).mid(0, 4), (QStringList{"7", "14", "1", "8"}));
    w.Descending->setChecked(true);
    QCOMPARE(GridColumn(0).mid(0, 4), (QStringList{"6", "13", "20", "5"}));
    // Index 0 is insertion order, so the ids come back ascending.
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
    // The body holds both a CRLF and an LF line break. The extra column of row 1 is an SQL NULL,
    // while the body of row 2 is the text 'NULL'.
    storage::BindText(1, QStringLiteral("first\r\nsecond\nthird"));
    QVERIFY(Exec(QStringLiteral("INSERT INTO notes VALUES (1, ?, NULL), (2, 'NULL', 1.5)")));
    admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("notes"));
    // Each line break is shown as one space, so a cell stays on one line. A NULL and the text
    // 'NULL' look the same in the grid.
    QCOMPARE(GridColumn(1), (QStringList{"first second third", "NULL"}));
    QCOMPARE(GridColumn(2), (QStringList{"NULL", "1.5"}));
}

void AdminPageTest::namesHoldingQuotes()
{
    // Quotes inside identifiers are doubled in SQL. The page must show the names with single
    // quotes and still quote them correctly for its own sort and search.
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
    // The last database error is appended to the box text after a blank line, and the box uses the
    // Stop icon.
    admin::AdminLastError = QStringLiteral("disk I/O error");
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
    admin::ShowAdminError(QStringLiteral("Titre"), QStringLiteral("Texte."));
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].Headline, QStringLiteral("Titre"));
    QCOMPARE(shown[0].Text, QStringLiteral("Texte.\n\ndisk I/O error"));
    QCOMPARE(shown[0].Icon, platform::BoxIcon::Stop);

    // Status messages go to the page's status label.
    admin::ShowAdminStatus(QStringLiteral("Fait."));
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Fait."));
}

void AdminPageTest::mainWindowFollowsTheDatabaseAfterThePageCloses()
{
    // SelectDevelopmentById returns 1 here, and the main window shows the new scenario when the
    // page opens.
    const int64_t second = AddScenario(QStringLiteral("C-41"), 2);
    AddStep(second, 1, QStringLiteral("Révélateur"), 195, 2);
    QCOMPARE(timer::SelectDevelopmentById(second), 1);
    Environment::OpenWindow();
    QueueInput(QStringLiteral("CONFIRMEZACCES"), true);
    // Runs inside the page's event loop: the scenario is deleted while the page is open, then the
    // page is closed.
    QTimer::singleShot(0, [second] {
        // The scenario shown on the main window is deleted on the page.
        storage::BindInt64(1, second);
        storage::ExecSql(QStringLiteral("DELETE FROM developments WHERE id = ?"));
        admin::AdminWindow->Dialog->close();
    });
    PressKey(Qt::Key_A);
    // After the page closes, the main window no longer shows the deleted scenario and falls back
    // to the sample scenario.
    QVERIFY(timer::CurrentDevelopmentId != second);
    QCOMPARE(timer::CurrentDevelopmentId, SampleScenarioId());
}

void AdminPageTest::runKeptUnlessTheDatabaseChanged_data()
{
    // Each row names a change made while the page is open, and whether the paused run must survive
    // it. Only a change to the scenario's own row or its steps restarts the run, whether the page
    // made it or another connection did; a change to its memo columns does not.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing changed") << QString() << true;
    QTest::newRow("only read and copied") << QStringLiteral("read") << true;
    QTest::newRow("an import refused at its third line, rolled back") << QStringLiteral("cancelled import") << true;
    QTest::newRow("another table changed on the page") << QStringLiteral("page") << true;
    QTest::newRow("another table changed by another program") << QStringLiteral("other") << true;
    QTest::newRow("the scenario's memo changed") << QStringLiteral("memo") << true;
    QTest::newRow("the scenario's row changed on the page") << QStringLiteral("row") << false;
    QTest::newRow("one of its steps changed on the page") << QStringLiteral("step") << false;
    QTest::newRow("the scenario changed by another program") << QStringLiteral("other row") << false;
}

// Closing the page starts a fresh run only when the current scenario itself changed.
void AdminPageTest::runKeptUnlessTheDatabaseChanged()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    const int64_t id = AddScenario(QStringLiteral("HP5 ID-11"), 2);
    AddStep(id, 1, QStringLiteral("Prémouillage"), 60, 1);
    AddStep(id, 2, QStringLiteral("Révélateur"), 600, 2);
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    Environment::OpenWindow();
    // The developer step paused at 06:48.
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Space);
    env_->Clock.AdvanceMs(192000);
    PressKey(Qt::Key_Space);
    QVERIFY(timer::IsCountdownRunning() == 0);
    QCOMPARE(timer::SelectedStepIndex, 1);
    QCOMPARE(timer::RunSteps[1].RemainingSec, int64_t(408));
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM run_state")), QStringList{"1"});

    QueueInput(QStringLiteral("CONFIRMEZACCES"), true);
    const QString path = db_->Path();
    const QString csv = db_->Folder() + QStringLiteral("/films.csv");
    QStringList boxes;
    QTimer::singleShot(0, [&, id] {
        // Makes the change through a separate SQLite connection, the way another program would,
        // without going through the page's own connection. Results of the calls are not checked.
        const auto inAnother = [&path](const char* sql) {
            sqlite3* other = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
            sqlite3_close_v2(other);
        };
        const QString where = QStringLiteral(" WHERE development_id = ") + QString::number(id);
        if (change == QStringLiteral("read")) {
            admin::AdminWindow->SortCombo->setCurrentIndex(1);
            admin::AdminWindow->SearchField->setText(QStringLiteral("x"));
            admin::AdminWindow->SearchButton->click();
            // The queued OK answers the box that follows the backup.
            platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
            admin::AdminWindow->BackupButton->click();
        } else if (change == QStringLiteral("cancelled import")) {
            // Two rows written, then the third refused: the whole import is rolled back.
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("id;name\n500;Pan F\n501;Delta 400\n502;pan f\n");
            file.close();
            // The three-row file is written first, then films is chosen; the queued path and
            // answers then drive the import dialog through to its refusal.
            ChooseTable(QStringLiteral("films"));
            platform::dialogscript::QueuePath(csv);
            platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);   // add or update
            platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);    // "Import annulé"
            admin::AdminWindow->ImportTableButton->click();
            boxes = Boxes();
        } else if (change == QStringLiteral("page")) {
            Exec(QStringLiteral("UPDATE films SET name = name"));
            Exec(QStringLiteral("INSERT INTO films (name) VALUES ('Tri-X')"));
        } else if (change == QStringLiteral("other")) {
            inAnother("INSERT INTO films (name) VALUES ('Delta')");
        } else if (change == QStringLiteral("memo")) {
            Exec(QStringLiteral("UPDATE developments SET memo_films = 3, memo_note = 'bain neuf' WHERE id = ")
                 + QString::number(id));
        } else if (change == QStringLiteral("row")) {
            Exec(QStringLiteral("UPDATE developments SET notes = 'dilué' WHERE id = ") + QString::number(id));
        } else if (change == QStringLiteral("step")) {
            Exec(QStringLiteral("UPDATE steps SET duration_sec = 540") + where + QStringLiteral(" AND position = 2"));
        } else if (change == QStringLiteral("other row")) {
            inAnother(qPrintable(QStringLiteral("UPDATE developments SET name = 'HP5 ID-11 1+1' WHERE id = ")
                                 + QString::number(id)));
        }
        admin::AdminWindow->Dialog->close();
    });
    PressKey(Qt::Key_A);
    // The last box must be the cancellation, and none of the rows with ids from 500 may remain.
    if (change == QStringLiteral("cancelled import")) {
        QVERIFY2(!boxes.isEmpty() && boxes.last().startsWith(QStringLiteral("Import annulé | ")),
                 qPrintable(boxes.join(QLatin1Char('\n'))));
        QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM films WHERE id >= 500")), QStringList{"0"});
    }
    QCOMPARE(timer::CurrentDevelopmentId, id);
    QCOMPARE(timer::SelectedStepIndex, kept ? 1 : 0);
    // A kept run still has step 1 selected with 408 s left. A restarted run goes back to step 0
    // with step 1 at its full length from the database: 540 after the step change, otherwise 600.
    // Its run_state row is gone.
    QCOMPARE(timer::RunSteps[1].RemainingSec, kept ? int64_t(408) : int64_t(change == "step" ? 540 : 600));
    QCOMPARE(Column(QStringLiteral("SELECT selected_index FROM run_state")),
             kept ? QStringList{"1"} : QStringList{});
    // What the main window shows of the scenario follows the database either way.
    if (change == QStringLiteral("memo"))
        QCOMPARE(timer::CurrentDevelopment.MemoFilms, int64_t(3));
    if (change == QStringLiteral("other row"))
        QCOMPARE(timer::CurrentDevelopmentName, QStringLiteral("HP5 ID-11 1+1"));
}

void AdminPageTest::pageOpenedUnderAnotherProgramsLockSaysSoAndListsTheTablesLater()
{
    QVERIFY(admintest::MakeNumberedTable(3));
    // The lock is taken after the table is made, so the page opens on a database it cannot read.
    admintest::ExclusiveLockHolder lock(db_->Path());
    QVERIFY(lock.Locked());
    QElapsedTimer elapsed;
    elapsed.start();
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    // One wait of the opening, not one per statement.
    QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
    const QString busy = QStringLiteral("La base de données est occupée par un autre programme. database is locked");
    QCOMPARE(w.Status->text(), busy);
    // Under the lock the page lists no table at all, and it shows the busy sentence followed by
    // SQLite's own text.
    QCOMPARE(w.TableCombo->count(), 0);
    QVERIFY(SaveWindowArtifact(w.Dialog.get(), QStringLiteral("admin_page_busy")));

    // Still held: the next action says so again.
    w.SearchButton->click();
    QCOMPARE(w.Status->text(), busy);
    QCOMPARE(w.TableCombo->count(), 0);

    // Once the lock is gone, the next action lists the tables and shows the first.
    lock.Release();
    // Any later action, here Search, tries the listing again. Once the lock is gone it fills the
    // combo and shows the first table, as on a normal opening.
    w.SearchButton->click();
    QCOMPARE(w.TableCombo->count(), 13);
    QCOMPARE(admin::AdminTable, QStringLiteral("csv_imports"));
    QCOMPARE(w.Status->text(), QString());
    ChooseTable(QStringLiteral("t"));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  3 ligne(s)"));

    // A table shown, then the lock taken again: the refresh says so and keeps the columns.
    admintest::ExclusiveLockHolder again(db_->Path());
    QVERIFY(again.Locked());
    w.NextPageButton->setEnabled(true);
    w.SearchField->setText(QStringLiteral("row"));
    // With a table on screen, a refresh that meets the lock only shows the busy status. After the
    // release, the same search shows the table's three rows again.
    w.SearchButton->click();
    QCOMPARE(w.Status->text(), busy);
    again.Release();
    w.SearchButton->click();
    QCOMPARE(w.Status->text(), QString());
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  3 ligne(s)"));
}

void AdminPageTest::keyAUnderAnotherProgramsLockWaitsOnceAndKeepsTheRun()
{
    const int64_t id = AddScenario(QStringLiteral("HP5 ID-11"), 2);
    AddStep(id, 1, QStringLiteral("Révélateur"), 600, 2);
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    Environment::OpenWindow();
    PressKey(Qt::Key_Space);
    env_->Clock.AdvanceMs(192000);
    PressKey(Qt::Key_Space);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(408));

    // The wait is raised to 1000 for this test, so the time bound below can tell one wait from
    // two.
    admin::AdminActionBusyWaitMs = 1000;
    admintest::ExclusiveLockHolder lock(db_->Path());
    QVERIFY(lock.Locked());
    QueueInput(QStringLiteral("CONFIRMEZACCES"), true);
    QString status;
    // Inside the page's event loop: record the status while the lock is held, then close the page.
    QTimer::singleShot(0, [&status] {
        status = admin::AdminWindow->Status->text();
        admin::AdminWindow->Dialog->close();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    PressKey(Qt::Key_A);
    // One wait for the opening, none for the closing.
    QVERIFY2(elapsed.elapsed() < 1800, qPrintable(QString::number(elapsed.elapsed())));
    // The page opens busy, and closing it under the lock keeps the paused run, with the same
    // scenario and 408 s left.
    QCOMPARE(status, QStringLiteral("La base de données est occupée par un autre programme. database is locked"));
    QCOMPARE(timer::CurrentDevelopmentId, id);
    QCOMPARE(timer::RunSteps[0].RemainingSec, int64_t(408));
}

void AdminPageTest::sortedAndSearchedPagesMatchTheOffsetPages_data()
{
    // Each row is a sort column (empty for insertion order), a direction and a search text.
    // Together they cover mixed types, NULLs, case-free text and an empty result.
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("search");
    QTest::newRow("mixed keys ascending") << "k" << false << QString();
    QTest::newRow("mixed keys descending") << "k" << true << QString();
    QTest::newRow("text without case") << "label" << false << QString();
    QTest::newRow("reals with NULLs, descending") << "r" << true << QString();
    QTest::newRow("search in insertion order") << QString() << false << "1";
    QTest::newRow("search, sorted descending") << "label" << true << "row 1";
    QTest::newRow("search matching nothing") << "k" << false << "zzz";
}

void AdminPageTest::sortedAndSearchedPagesMatchTheOffsetPages()
{
    QFETCH(QString, sort);
    QFETCH(bool, descending);
    QFETCH(QString, search);
    QVERIFY(MakeMixedTable());
    // Set before the page is built, so it opens with 50 rows per page.
    timer::AdminRowsPerPage = 50;
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("m"));
    w.SortCombo->setCurrentIndex(sort.isEmpty() ? 0 : w.SortCombo->findText(sort));
    w.Descending->setChecked(descending);
    w.SearchField->setText(search);
    w.SearchButton->click();
    // The count read directly from the database must equal the one the page shows.
    const int count = admin::CountAdminRows(QStringLiteral("m"), admin::AdminColumns, search);
    QCOMPARE(admin::AdminRowCount, count);

    // What the page shows after each button, against the same page read with an offset.
    std::vector<storage::NamedId> expected;
    // Reads the current page again with a plain offset of AdminPage × 50 and a limit of 50, then
    // compares ids and names row by row with what the page holds. step names the move in the
    // failure message.
    const auto check = [&](const char* step) {
        admin::LoadAdminPage(QStringLiteral("m"), admin::AdminColumns, search, sort, descending,
                             int64_t{admin::AdminPage} * 50, 50, expected);
        QVERIFY2(admin::AdminPageRows.size() == expected.size(), step);
        for (size_t i = 0; i < expected.size(); ++i) {
            QVERIFY2(admin::AdminPageRows[i].Id == expected[i].Id, step);
            QVERIFY2(admin::AdminPageRows[i].Name == expected[i].Name, step);
        }
    };
    check("first");
    // At most three Next clicks, stopping as soon as Next is disabled, so short results are
    // handled too.
    for (int i = 0; i < 3 && w.NextPageButton->isEnabled(); ++i) {
        w.NextPageButton->click();
        check(">");
    }
    w.LastPageButton->click();
    check(">>");
    // The last page index is ceil(count / 50) − 1: 1,000 rows give 19, and 0 rows give max(0, −1)
    // = 0.
    QCOMPARE(admin::AdminPage, std::max(0, (count + 49) / 50 - 1));
    w.PreviousPageButton->click();
    check("<");
    // A row changed behind the page: the next page follows the database.
    QVERIFY(Exec(QStringLiteral("UPDATE m SET k = -1, label = 'a' WHERE id IN (5, 500)")));
    w.PreviousPageButton->click();
    check("< after a change");
    w.FirstPageButton->click();
    check("<<");
}

void AdminPageTest::pagingASortedTableReadsOnlyThePage()
{
    // 20,000 rows at 100 per page make pages 0 to 199. That is why Last lands on 199 and Previous
    // on 198.
    QVERIFY(admintest::MakeNumberedTable(20000));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    w.SortCombo->setCurrentIndex(w.SortCombo->findText(QStringLiteral("qty")));
    QCOMPARE(admin::AdminRowCount, 20000);
    WorkMeter meter;
    const struct {
        QPushButton* Button;
        int Page;
    } clicks[] = {{w.NextPageButton, 1}, {w.NextPageButton, 2}, {w.LastPageButton, 199},
                  {w.PreviousPageButton, 198}, {w.FirstPageButton, 0}};
    for (const auto& click : clicks) {
        // The first Take resets the meter, so the Take after the click measures that click alone.
        meter.Take();
        click.Button->click();
        QCOMPARE(admin::AdminPage, click.Page);
        // Reading 100 rows by their rowid, not sorting 20,000 again.
        const int64_t work = meter.Take();
        QVERIFY2(work < 20000, qPrintable(QString::number(work)));
    }
    // The first page of the qty sort starts with id 7, as in sortAndDirection.
    QCOMPARE(PageIds().front(), int64_t(7));
}

void AdminPageTest::searchReadsTheTableOnce()
{
    QVERIFY(admintest::MakeNumberedTable(20000));
    admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
    WorkMeter meter;
    // Matches spread to the end of the table: the first page alone reads nearly all of it.
    const QString search = QStringLiteral("row 199");
    // One pass over the table, as the count alone takes.
    meter.Take();
    admin::CountAdminRows(QStringLiteral("t"), admin::AdminColumns, search);
    const int64_t onePass = meter.Take();
    w.SearchField->setText(search);
    w.SearchButton->click();
    // 111 matches: ids 199, 1990 to 1999 and 19900 to 19999.
    QCOMPARE(admin::AdminRowCount, 111);
    const int64_t searched = meter.Take();
    // The search, which counts and loads the first page, may cost at most 20% more than the count
    // alone.
    QVERIFY2(searched < onePass * 6 / 5, qPrintable(QString::number(searched) + " / " + QString::number(onePass)));
    // The pages of the same search do not read the table again.
    w.NextPageButton->click();
    QVERIFY(meter.Take() < onePass / 10);
    // The second page begins with the 101st match. The first 11 matches are 199 and 1990 to 1999,
    // so it is 19900 + 89 = 19989.
    QCOMPARE(PageIds().front(), int64_t(19989));
}

// Creates the application object the widgets need and runs every private slot as a test, with init
// before and cleanup after each.
QTEST_MAIN(AdminPageTest)
#include "test_window_admin_page.moc"
