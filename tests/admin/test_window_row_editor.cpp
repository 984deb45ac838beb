// The row editor through the page's buttons: the form's layout, adding, modifying, duplicating
// and deleting rows, values that must survive an edit of another column, and the error boxes
// of refused values, foreign keys, a locked database and an over-long value.
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/RowEditor.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/admin/AdminWindowTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;
using admintest::Column;
using admintest::Exec;
using admintest::ChooseTable;
using admintest::Boxes;
using admintest::LastBoxText;
using testsupport::SaveWindowArtifact;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;

namespace {

// Acts on the form once it runs; the action ends it with OK or Annuler.
void WhenFormOpens(std::function<void(admin::RowEditorWindow&)> action)
{
    // The zero-delay timer fires only once an event loop turns, which happens while the form
    // opened by the following click is running, so the action sees the open form rather than
    // running before the click.
    QTimer::singleShot(0, [action] {
        // No form is open when the page refused or skipped the action; the action is then dropped,
        // which is how actionsActOnlyOnRowsAsShown sees formShown stay false.
        if (admin::OpenRowEditor == nullptr)
            return;
        action(*admin::OpenRowEditor);
    });
}

// Finds the position of a column by exact, case-sensitive name in the form's Columns list; that
// position also indexes Fields and Labels. Returns -1 when the table has no such column.
int FieldOf(const admin::RowEditorWindow& form, const QString& column)
{
    for (size_t i = 0; i < form.Columns->size(); ++i)
        if ((*form.Columns)[i].Name == column)
            return static_cast<int>(i);
    // -1 lets callers test whether a column exists, as refusedEdits does before filling name.
    return -1;
}

// Sets the text of the field for one column as a user would type it; the change is only written
// once the test clicks OK.
void Type(admin::RowEditorWindow& form, const QString& column, const QString& text)
{
    const int i = FieldOf(form, column);
    // A missing column fails the test and returns from this helper, so setText is never reached
    // with index -1.
    QVERIFY(i >= 0);
    // The index is cast to size_t only after the check, so the value is never negative here.
    form.Fields[static_cast<size_t>(i)]->setText(text);
}



} // namespace

// Each slot runs against a fresh temporary database and a freshly built admin page, set up by init
// and torn down by cleanup, so no slot sees another's rows.
class RowEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formLayout_data();
    void formLayout();
    void addWithDefaultsAndCancel();
    void modifyWritesOnlyChangedColumns();
    void duplicateGetsANewKeyAndKeepsStoredTexts();
    void deleteAsksAndCountsTheSelectedRows();
    void nothingSelected_data();
    void nothingSelected();
    void refusedEdits_data();
    void refusedEdits();
    void longValuesSurvive();
    void rowsAddressedThroughAFreeRowidName_data();
    void rowsAddressedThroughAFreeRowidName();
    void tableWithoutUsableRowidIsOnlyShown_data();
    void tableWithoutUsableRowidIsOnlyShown();
    void actionsActOnlyOnRowsAsShown_data();
    void actionsActOnlyOnRowsAsShown();
    void untouchedFieldsKeepValueAndType();

private:
    // Created first in init and released last in cleanup.
    std::unique_ptr<Environment> env_;
    // Recreated for every slot, so each test starts from the same four rows of t.
    std::unique_ptr<testsupport::TempDatabase> db_;
};

// Order matters: the database must exist before t is created, and t must exist before the page is
// built and t is chosen, so that the grid shows its four rows.
void RowEditorTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Clears page state left by an earlier slot before any page is built.
    admin::ResetAdminState();
    // id is an INTEGER PRIMARY KEY, so the next added row takes id 5; qty defaults to 3, which the
    // add test expects when its field is left empty.
    QVERIFY(Exec(QStringLiteral(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER DEFAULT 3, price REAL, note TEXT)")));
    // Binds parameter 1 of the next Exec, so the name of row 1 holds a real newline that the form
    // must show and write back unchanged.
    storage::BindText(1, QStringLiteral("two\nlines"));
    // Row 1's note is the four-letter text NULL, row 2's note is a real SQL NULL, and row 2's
    // price 0.30000000000000004 equals 0.1 + 0.2 in doubles; later checks rely on each of these.
    QVERIFY(Exec(QStringLiteral("INSERT INTO t VALUES (1, ?, 1, 0.1, 'NULL'), (2, 'b', 2, 0.30000000000000004, NULL), "
                                "(3, 'c', 3, NULL, 'x'), (4, 'd', 4, NULL, 'y')")));
    // No parent window is passed.
    admin::BuildAdminPageWindow(nullptr);
    // Every slot starts with t chosen; slots that need another table choose it themselves.
    ChooseTable(QStringLiteral("t"));
}

// Teardown runs in the reverse order of init: the page goes before the database it reads.
void RowEditorTest::cleanup()
{
    admin::DestroyAdminPageWindow();
    admin::ResetAdminState();
    db_.reset();
    env_.reset();
}

// The visible height follows the column count: 10 columns give 34 * 10 + 10 = 350; 20 columns
// would need 690, so the area is held at 460 and scrolls.
void RowEditorTest::formLayout_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("visible");
    QTest::newRow("ten columns") << 10 << 350;
    QTest::newRow("twenty columns scroll") << 20 << 460;
}

// Builds the form directly from a column list, without the page, so only its layout is checked.
void RowEditorTest::formLayout()
{
    QFETCH(int, columns);
    QFETCH(int, visible);
    std::vector<admin::AdminColumn> list;
    // The id column has 1 in the fourth member and the name column has 1 in the third. The labels
    // checked below show these as PK and NOT NULL, with the type lower-cased.
    list.push_back({QStringLiteral("id"), QStringLiteral("INTEGER"), 0, 1, QStringLiteral("5")});
    list.push_back({QStringLiteral("name"), QStringLiteral("TEXT"), 1, 0, QStringLiteral("n")});
    // Pads the list with untyped columns named after their index: c2, c3 and so on.
    while (static_cast<int>(list.size()) < columns)
        list.push_back({QStringLiteral("c") + QString::number(list.size()), QString(), 0, 0, QString()});
    // Checks both modes. The key field is read-only only when the flag is 0.
    for (int addFlag : {0, 1}) {
        auto form = admin::BuildRowEditorWindow(nullptr, QStringLiteral("Titre"), list, addFlag);
        // With ten columns this gives 580 by 460.
        QCOMPARE(form->Dialog->size(), QSize(580, visible + 110));
        QCOMPARE(form->Scroll->geometry(), QRect(10, 10, 560, visible));
        // Each row takes 34 pixels plus a 10-pixel margin. With twenty columns the content is 690
        // high inside a 460-high area.
        QCOMPARE(form->Scroll->widget()->height(), 34 * columns + 10);
        QCOMPARE(form->Labels[0]->text(), QStringLiteral("id  [integer, PK]"));
        QCOMPARE(form->Labels[1]->text(), QStringLiteral("name  [text, NOT NULL]"));
        // A column with no type and no flags shows its bare name, with no bracket.
        QCOMPARE(form->Labels[2]->text(), QStringLiteral("c2"));
        // Rows step by 34 pixels, so the second field sits at y 42.
        QCOMPARE(form->Fields[1]->geometry(), QRect(228, 42, 290, 26));
        QCOMPARE(form->Fields[0]->isReadOnly(), addFlag == 0);
        // The buttons sit 66 pixels below the scroll area's height, at y 416 for ten columns, with
        // OK to the left of Annuler.
        QCOMPARE(form->OkButton->geometry(), QRect(380, visible + 66, 90, 30));
        QCOMPARE(form->CancelButton->geometry(), QRect(480, visible + 66, 90, 30));
        // Saves a single screenshot, from the ten-column modify form.
        if (columns == 10 && addFlag == 0)
            QVERIFY(SaveWindowArtifact(form->Dialog.get(), QStringLiteral("admin_row_editor")));
    }
}

// An added row takes database defaults for every field left empty. With only name typed, the row
// gets id 5, qty 3 and a NULL price, which COALESCE shows as a dash.
void RowEditorTest::addWithDefaultsAndCancel()
{
    QString title;
    WhenFormOpens([&title](admin::RowEditorWindow& form) {
        title = form.Dialog->windowTitle();
        // Add mode shows every field empty, including those with a default or the key.
        for (QLineEdit* field : form.Fields)
            QVERIFY(field->text().isEmpty());
        Type(form, QStringLiteral("name"), QStringLiteral("new"));
        form.OkButton->click();
    });
    // The click opens the form; the queued action then types the name and presses OK.
    admin::AdminWindow->AddButton->click();
    QCOMPARE(title, QStringLiteral("Ajouter une ligne - t"));
    QCOMPARE(Column(QStringLiteral("SELECT id || ' ' || name || ' ' || qty || ' ' || COALESCE(price, '-') FROM t "
                                   "WHERE id = 5")),
             QStringList{"5 new 3 -"});
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Ligne ajoutée dans t."));
    // The page's row count follows the insert, going from 4 to 5.
    QCOMPARE(admin::AdminRowCount, 5);

    // Cancel writes nothing, so the count stays at 5.
    WhenFormOpens([](admin::RowEditorWindow& form) {
        Type(form, QStringLiteral("name"), QStringLiteral("never"));
        form.CancelButton->click();
    });
    admin::AdminWindow->AddButton->click();
    // Must still be 5 after the cancelled form.
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{"5"});
}

// Modify writes back only the columns whose text changed; untouched columns keep their stored
// value and type.
void RowEditorTest::modifyWritesOnlyChangedColumns()
{
    // Grid row 0 is id 1, the row whose name holds a newline and whose note is the text NULL.
    admin::AdminWindow->Grid->selectRow(0);
    QStringList shown;
    WhenFormOpens([&shown](admin::RowEditorWindow& form) {
        shown << form.Dialog->windowTitle();
        // The form's Columns carry the stored values, so the newline and the text NULL appear as
        // stored.
        for (const auto& c : *form.Columns)
            shown << c.Value;
        // In modify mode the key cannot be edited.
        QVERIFY(form.Fields[0]->isReadOnly());
        // The spaces around 9 must not reach the database: the expected row reads qty as 9.
        Type(form, QStringLiteral("qty"), QStringLiteral(" 9 "));
        form.OkButton->click();
    });
    // A double click modifies as the button does.
    admin::AdminWindow->Grid->cellDoubleClicked(0, 1);
    QCOMPARE(shown, (QStringList{"Modifier une ligne - t", "1", "two\nlines", "1", "0.1", "NULL"}));
    // Note must still be text reading NULL, not an SQL NULL, and name keeps its newline, because
    // neither field was written.
    QCOMPARE(Column(QStringLiteral("SELECT name || '|' || qty || '|' || price || '|' || typeof(note) || ':' || note "
                                   "FROM t WHERE id = 1")),
             QStringList{"two\nlines|9|0.1|text:NULL"});
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Ligne modifiée dans t."));
    // The grid is reread after the write, so qty in column 2 now shows 9.
    QCOMPARE(admin::AdminWindow->Grid->item(0, 2)->text(), QStringLiteral("9"));

    // Full precision and NULL kept when another column changes; NULL typed gives NULL.
    admin::AdminWindow->Grid->selectRow(1);
    WhenFormOpens([](admin::RowEditorWindow& form) {
        Type(form, QStringLiteral("name"), QStringLiteral("bb"));
        // NULL typed into a field stores an SQL NULL, so typeof(qty) reads null.
        Type(form, QStringLiteral("qty"), QStringLiteral("NULL"));
        form.OkButton->click();
    });
    admin::AdminWindow->ModifyButton->click();
    QCOMPARE(Column(QStringLiteral("SELECT name || '|' || typeof(qty) || '|' || (price = 0.1 + 0.2) || '|' || "
                                   "typeof(note) FROM t WHERE id = 2")),
             QStringList{"bb|null|1|null"});
}

// Duplicate opens the form filled from the selected row, with the key field empty and editable,
// and inserts a new row.
void RowEditorTest::duplicateGetsANewKeyAndKeepsStoredTexts()
{
    admin::AdminWindow->Grid->selectRow(0);
    // Starts as ? so a form that never ran can't pass as an empty key.
    QString keyShown = QStringLiteral("?");
    WhenFormOpens([&keyShown](admin::RowEditorWindow& form) {
        keyShown = form.Fields[0]->text();
        QVERIFY(!form.Fields[0]->isReadOnly());
        Type(form, QStringLiteral("qty"), QStringLiteral("7"));
        form.OkButton->click();
    });
    admin::AdminWindow->DuplicateButton->click();
    // An empty key lets the database choose one, here id 5.
    QCOMPARE(keyShown, QString());
    // Name keeps its newline and price keeps 0.1 from row 1; only qty takes the typed 7.
    QCOMPARE(Column(QStringLiteral("SELECT id || '|' || name || '|' || qty || '|' || price FROM t WHERE id = 5")),
             QStringList{"5|two\nlines|7|0.1"});
    // A duplicate reports the same status as an add.
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Ligne ajoutée dans t."));
}

// Selects grid rows 0, 2 and 3, which are ids 1, 3 and 4.
void RowEditorTest::deleteAsksAndCountsTheSelectedRows()
{
    QTableWidget* grid = admin::AdminWindow->Grid;
    grid->selectRow(0);
    // Select with Rows adds to the current selection instead of replacing it.
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Answers the confirmation box with No; the box counts the 3 rows and nothing is deleted.
    QueueAnswer(BoxAnswer::No);
    admin::AdminWindow->DeleteButton->click();
    // LastBoxText joins the box title and its text with " | ".
    QCOMPARE(LastBoxText(), QStringLiteral("Supprimer | Supprimer 3 ligne(s) de la table « t » ?\n\nCette opération "
                                           "est IRRÉVERSIBLE. Les lignes liées peuvent être supprimées en cascade."));
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{"4"});

    // The same three rows, answered Yes: only id 2 remains.
    QueueAnswer(BoxAnswer::Yes);
    admin::AdminWindow->DeleteButton->click();
    QCOMPARE(Column(QStringLiteral("SELECT id FROM t")), QStringList{"2"});
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("3 ligne(s) supprimée(s) de t."));
    // The grid is reread after the delete and shows the one remaining row.
    QCOMPARE(grid->rowCount(), 1);
}

// The button index picks from the array in nothingSelected. Modify and duplicate need one row;
// delete needs one or more.
void RowEditorTest::nothingSelected_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("box");
    QTest::newRow("modify") << 0 << "Modifier | Sélectionnez d'abord une ligne dans la grille.";
    QTest::newRow("duplicate") << 1 << "Dupliquer | Sélectionnez d'abord une ligne dans la grille.";
    QTest::newRow("delete") << 2 << "Supprimer | Sélectionnez d'abord une ou plusieurs lignes dans la grille.";
}

void RowEditorTest::nothingSelected()
{
    QFETCH(int, button);
    QFETCH(QString, box);
    QPushButton* buttons[] = {admin::AdminWindow->ModifyButton, admin::AdminWindow->DuplicateButton,
                              admin::AdminWindow->DeleteButton};
    // Answers the warning box that replaces the action.
    QueueAnswer(BoxAnswer::Ok);
    buttons[button]->click();
    QCOMPARE(LastBoxText(), box);
    // The nothing-selected warning uses the Caution icon; refusals in refusedEdits use Stop.
    QCOMPARE(platform::dialogscript::Shown().back().Icon, platform::BoxIcon::Caution);
}

// Tables steps and dev_times are not created here; they come with the temporary database.
void RowEditorTest::refusedEdits_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mode");   // 0 modify the first row, 1 add
    QTest::addColumn<QString>("box");
    // Database refusals show this line, a blank line, and then the database's own message.
    const QString modify = QStringLiteral(
        "Modification impossible | La base a refusé la modification (contrainte non respectée ?).\n\n");
    const QString add = QStringLiteral("Ajout impossible | La base a refusé la ligne (contrainte non respectée ?).\n\n");
    // The program's own check: its line alone, the database never saw the value.
    QTest::newRow("letters in an integer column")
        << "t" << "qty" << "abc" << 0 << QStringLiteral("Modification impossible | La colonne « qty » attend un nombre : « abc » refusé.");
    // A unit after the number is refused for a REAL column too, on add as well as modify.
    QTest::newRow("letters in a real column on add")
        << "t" << "price" << "1.5 mm" << 1 << QStringLiteral("Ajout impossible | La colonne « price » attend un nombre : « 1.5 mm » refusé.");
    // duration_sec only takes whole numbers within the signed 32-bit range. So 0.5, 2.5 and 1,234
    // are refused by the program before the database sees them.
    const QString wholeSeconds = QStringLiteral(" attend un entier de -2147483648 à 2147483647 : « ");
    QTest::newRow("half a second in a step")
        << "steps" << "duration_sec" << "0.5" << 0
        << QStringLiteral("Modification impossible | La colonne « duration_sec »") + wholeSeconds + QStringLiteral("0.5 » refusé.");
    QTest::newRow("a fraction in a development time")
        << "dev_times" << "duration_sec" << "2.5" << 0
        << QStringLiteral("Modification impossible | La colonne « duration_sec »") + wholeSeconds + QStringLiteral("2.5 » refusé.");
    QTest::newRow("a decimal comma in a development time")
        << "dev_times" << "duration_sec" << "1,234" << 0
        << QStringLiteral("Modification impossible | La colonne « duration_sec »") + wholeSeconds + QStringLiteral("1,234 » refusé.");
    QTest::newRow("a fraction in a step added")
        << "steps" << "duration_sec" << "2.5" << 1
        << QStringLiteral("Ajout impossible | La colonne « duration_sec »") + wholeSeconds + QStringLiteral("2.5 » refusé.");
    // Typing NULL gives an SQL NULL, which the database refuses for name with its NOT NULL
    // message.
    QTest::newRow("NOT NULL") << "t" << "name" << "NULL" << 0 << modify + QStringLiteral("NOT NULL constraint failed: t.name");
    // No row has id 999, so the database refuses the reference with its foreign key message.
    QTest::newRow("foreign key") << "steps" << "development_id" << "999" << 0
                                 << modify + QStringLiteral("FOREIGN KEY constraint failed");
    // 0 is a whole number and passes the program's check, so the refusal comes from the table's
    // CHECK.
    QTest::newRow("check") << "steps" << "duration_sec" << "0" << 0
                           << modify + QStringLiteral("CHECK constraint failed: duration_sec > 0");
}

void RowEditorTest::refusedEdits()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(int, mode);
    QFETCH(QString, box);
    // dev_times may start empty. One developer, one film and one dev_times row joining them are
    // inserted, so that selecting grid row 0 has a row to modify. Inserting only when the table is
    // empty keeps later data rows from adding more.
    if (table == u"dev_times" && Column(QStringLiteral("SELECT COUNT(*) FROM dev_times")) == QStringList{QStringLiteral("0")}) {
        QVERIFY(Exec(QStringLiteral(
            "INSERT INTO developers (name) VALUES ('Rodinal'); INSERT INTO films (name) VALUES ('HP5');"
            "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
            "SELECT f.id, d.id, '1+50', '400', 20, 660 FROM films f, developers d LIMIT 1")));
    }
    ChooseTable(table);
    // Snapshots the whole table and its count, to prove below that a refusal writes nothing.
    const QStringList before = Column(QStringLiteral("SELECT * FROM ") + table);
    const QStringList beforeCount = Column(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    admin::AdminWindow->Grid->selectRow(0);
    // Copies column and typed into the lambda, because it runs after this line.
    WhenFormOpens([column, typed](admin::RowEditorWindow& form) {
        // When a name field exists and the second field is empty, as in add mode, name is filled.
        // A refusal then comes only from the column under test and not from name's NOT NULL.
        if (FieldOf(form, QStringLiteral("name")) >= 0 && form.Fields[1]->text().isEmpty())
            Type(form, QStringLiteral("name"), QStringLiteral("filled"));
        Type(form, column, typed);
        form.OkButton->click();
    });
    // Answers the error box the refusal shows.
    QueueAnswer(BoxAnswer::Ok);
    (mode == 0 ? admin::AdminWindow->ModifyButton : admin::AdminWindow->AddButton)->click();
    QCOMPARE(LastBoxText(), box);
    QCOMPARE(platform::dialogscript::Shown().back().Icon, platform::BoxIcon::Stop);
    QCOMPARE(Column(QStringLiteral("SELECT * FROM ") + table), before);
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM ") + table), beforeCount);
    // A refused edit leaves the status line empty.
    QCOMPARE(admin::AdminWindow->Status->text(), QString());
}

void RowEditorTest::longValuesSurvive()
{
    // Longer than a one-line field holds by default.
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("\nend");
    // Binds the long text as parameter 1 of the next Exec, then refreshes the page so the grid and
    // form read it.
    storage::BindText(1, longText);
    QVERIFY(Exec(QStringLiteral("UPDATE t SET note = ? WHERE id = 3")));
    admin::RefreshAdminPage();
    admin::AdminWindow->Grid->selectRow(2);
    WhenFormOpens([](admin::RowEditorWindow& form) {
        // Only qty is typed; note, the 40004-character text with a newline, must be written back
        // whole or not at all.
        Type(form, QStringLiteral("qty"), QStringLiteral("30"));
        form.OkButton->click();
    });
    admin::AdminWindow->ModifyButton->click();
    QCOMPARE(Column(QStringLiteral("SELECT note FROM t WHERE id = 3")), QStringList{longText});

    // Typed at full length.
    const QString typed = QString(50000, QLatin1Char('y'));
    admin::AdminWindow->Grid->selectRow(2);
    WhenFormOpens([typed](admin::RowEditorWindow& form) {
        Type(form, QStringLiteral("note"), typed);
        form.OkButton->click();
    });
    admin::AdminWindow->ModifyButton->click();
    QCOMPARE(Column(QStringLiteral("SELECT length(note) FROM t WHERE id = 3")), QStringList{"50000"});

    // Beyond what the database takes: its own refusal, nothing written.
    sqlite3_limit(storage::DbHandle(), SQLITE_LIMIT_LENGTH, 60000);
    admin::AdminWindow->Grid->selectRow(2);
    WhenFormOpens([](admin::RowEditorWindow& form) {
        Type(form, QStringLiteral("note"), QString(70000, QLatin1Char('z')));
        form.OkButton->click();
    });
    QueueAnswer(BoxAnswer::Ok);
    // The click runs the form; the limit is restored right after, before the checks, so a failing
    // check cannot leave the lower limit for later steps.
    admin::AdminWindow->ModifyButton->click();
    sqlite3_limit(storage::DbHandle(), SQLITE_LIMIT_LENGTH, 1000000000);
    // The box ends with the database's own message.
    QVERIFY2(LastBoxText().endsWith(QStringLiteral("string or blob too big")), qPrintable(LastBoxText()));
    // The refused write left the earlier 50000-character note in place.
    QCOMPARE(Column(QStringLiteral("SELECT length(note) FROM t WHERE id = 3")), QStringList{"50000"});

    // A locked database: the database's text, nothing written.
    {
        // For this block, another holder keeps a write lock on the database file; Locked confirms
        // the lock was taken before the add is tried.
        admintest::WriteLockHolder lock(db_->Path());
        QVERIFY(lock.Locked());
        WhenFormOpens([](admin::RowEditorWindow& form) {
            Type(form, QStringLiteral("name"), QStringLiteral("locked out"));
            form.OkButton->click();
        });
        QueueAnswer(BoxAnswer::Ok);
        // Add needs no selected row, so no selection is made here.
        admin::AdminWindow->AddButton->click();
        // The database's locked message follows the program's line and a blank line.
        QVERIFY2(LastBoxText().endsWith(QStringLiteral("\n\ndatabase is locked")), qPrintable(LastBoxText()));
    }
    // Still four rows, because the add was refused while the lock was held.
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{"4"});
}

// In each case a column takes one or two of SQLite's rowid names, but at least one alias still
// reaches the real rowid. The rowid column repeats 1, or is generated as 1 for every row, so it
// cannot tell rows apart.
void RowEditorTest::rowsAddressedThroughAFreeRowidName_data()
{
    QTest::addColumn<QString>("create");
    QTest::newRow("a column named rowid") << "CREATE TABLE rid (rowid INTEGER, v TEXT); "
                                             "INSERT INTO rid VALUES (1, 'a'), (1, 'b'), (2, 'c')";
    QTest::newRow("columns named ROWID and _rowid_")
        << "CREATE TABLE rid (ROWID INTEGER, _rowid_ TEXT, v TEXT); "
           "INSERT INTO rid VALUES (1, 'x', 'a'), (1, 'x', 'b'), (2, 'y', 'c')";
    QTest::newRow("a generated column named rowid")
        << "CREATE TABLE rid (v TEXT, rowid INTEGER AS (1)); INSERT INTO rid (v) VALUES ('a'), ('b'), ('c')";
}

void RowEditorTest::rowsAddressedThroughAFreeRowidName()
{
    QFETCH(QString, create);
    // The page is built again after the table exists, so it can choose the new table.
    QVERIFY(Exec(create));
    admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("rid"));
    QTableWidget* grid = admin::AdminWindow->Grid;
    QCOMPARE(grid->rowCount(), 3);
    // A free alias remains, so the page allows writes.
    QVERIFY(admin::AdminWindow->DeleteButton->isEnabled());

    // Deleting row "a" deletes it alone, though its rowid column repeats.
    grid->selectRow(0);
    QueueAnswer(BoxAnswer::Yes);
    admin::AdminWindow->DeleteButton->click();
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("1 ligne(s) supprimée(s) de rid."));
    // Only a is gone; b shares the column value 1 but survives.
    QCOMPARE(Column(QStringLiteral("SELECT v FROM rid ORDER BY v")), (QStringList{"b", "c"}));

    // Modifying row "b" changes it alone; so does the stored value read for the form.
    grid->selectRow(0);
    QString shownV;
    WhenFormOpens([&shownV](admin::RowEditorWindow& form) {
        shownV = form.Fields[static_cast<size_t>(FieldOf(form, QStringLiteral("v")))]->text();
        Type(form, QStringLiteral("v"), QStringLiteral("B"));
        form.OkButton->click();
    });
    admin::AdminWindow->ModifyButton->click();
    // The form shows b, read from the chosen row and not from c or a row sharing its rowid column
    // value.
    QCOMPARE(shownV, QStringLiteral("b"));
    QCOMPARE(Column(QStringLiteral("SELECT v FROM rid ORDER BY v")), (QStringList{"B", "c"}));

    // Sorted by the column named rowid, equal values keep the table's order.
    admin::AdminWindow->SortCombo->setCurrentIndex(1);
    QCOMPARE(grid->rowCount(), 2);
}

// In both tables no rowid can be reached: all three names are columns holding equal values, or the
// table is WITHOUT ROWID. So the page can show rows but not address them.
void RowEditorTest::tableWithoutUsableRowidIsOnlyShown_data()
{
    QTest::addColumn<QString>("create");
    QTest::newRow("rowid, _rowid_ and oid are columns")
        << "CREATE TABLE ro (rowid INTEGER, _rowid_ INTEGER, oid INTEGER, v TEXT); "
           "INSERT INTO ro VALUES (1, 1, 1, 'b'), (1, 1, 1, 'a')";
    QTest::newRow("WITHOUT ROWID") << "CREATE TABLE ro (v TEXT PRIMARY KEY, n INTEGER) WITHOUT ROWID; "
                                      "INSERT INTO ro VALUES ('b', 1), ('a', 1)";
}

void RowEditorTest::tableWithoutUsableRowidIsOnlyShown()
{
    QFETCH(QString, create);
    QVERIFY(Exec(create));
    admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("ro"));
    admin::AdminPageWindow& w = *admin::AdminWindow;
    // The status line explains why the page won't write, and the rows are still counted and shown.
    QCOMPARE(w.Status->text(), QStringLiteral("Table sans rowid utilisable : lignes en lecture seule sur cette page."));
    QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 / 1  -  2 ligne(s)"));
    QCOMPARE(w.Grid->rowCount(), 2);
    // Each of the four row buttons is disabled.
    for (QPushButton* button : {w.AddButton, w.ModifyButton, w.DuplicateButton, w.DeleteButton})
        QVERIFY(!button->isEnabled());
    QVERIFY(SaveWindowArtifact(w.Dialog.get(), QStringLiteral("admin_page_read_only")));
    // Sorted and searched, still shown.
    w.SortCombo->setCurrentIndex(w.SortCombo->findText(QStringLiteral("v")));
    w.Descending->setChecked(true);
    int vColumn = 0;
    // Finds v's grid column by its header, because v is fourth in one table and first in the
    // other.
    while (w.Grid->horizontalHeaderItem(vColumn)->text() != QStringLiteral("v"))
        ++vColumn;
    QCOMPARE(w.Grid->item(0, vColumn)->text(), QStringLiteral("b"));
    // Searching for a leaves the one matching row.
    w.SearchField->setText(QStringLiteral("a"));
    w.SearchButton->click();
    QCOMPARE(w.Grid->rowCount(), 1);
    // A double click opens nothing and changes nothing.
    w.Grid->selectRow(0);
    // A double click on a read-only table opens no form and no box, so the list of shown boxes
    // stays empty.
    w.Grid->cellDoubleClicked(0, 0);
    QVERIFY(platform::dialogscript::Shown().empty());
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM ro")), QStringList{"2"});
    // Another table is writable again, and the status line no longer says otherwise.
    ChooseTable(QStringLiteral("t"));
    QVERIFY(w.ModifyButton->isEnabled());
    QCOMPARE(w.Status->text(), QString());
}

// Each case changes the rows behind the page after it read them. The page must then reread and
// write nothing.
void RowEditorTest::actionsActOnlyOnRowsAsShown_data()
{
    QTest::addColumn<int>("action");        // 0 delete rows 1 and 4, 1 modify row 4, 2 duplicate row 4
    QTest::addColumn<bool>("formOpen");     // the change comes while the form is open
    QTest::addColumn<QString>("change");    // what another program does once the page has read the rows
    // Deleting id 4 and inserting a new row gives it id 4 again, because 3 is then the largest
    // key. So the same rowid now holds a different row.
    const QString replaced = QStringLiteral("DELETE FROM t WHERE id = 4; INSERT INTO t (name, qty) VALUES ('IMPORTANT', 9)");
    // The note y becomes a BLOB with the same bytes, so only its type differs from what the page
    // read.
    const QString typeOnly = QStringLiteral("UPDATE t SET note = CAST(note AS BLOB) WHERE id = 4");
    const QString gone = QStringLiteral("DELETE FROM t WHERE id = 4");
    QTest::newRow("delete: the row replaced under its rowid") << 0 << false << replaced;
    QTest::newRow("delete: a value changed in type only") << 0 << false << typeOnly;
    QTest::newRow("delete: the row gone") << 0 << false << gone;
    QTest::newRow("modify: the row replaced before the form") << 1 << false << replaced;
    QTest::newRow("modify: the row replaced while the form is open") << 1 << true << replaced;
    QTest::newRow("modify: a type changed while the form is open") << 1 << true << typeOnly;
    QTest::newRow("duplicate: the row replaced while the form is open") << 2 << true << replaced;
    QTest::newRow("duplicate: the row gone before the form") << 2 << false << gone;
}

// Whichever action is taken, the table must end as the change left it, the page must reread, and
// no transaction may stay open.
void RowEditorTest::actionsActOnlyOnRowsAsShown()
{
    QFETCH(int, action);
    QFETCH(bool, formOpen);
    QFETCH(QString, change);
    admin::AdminPageWindow& w = *admin::AdminWindow;
    // Grid row 3 is id 4; for delete, grid row 0 (id 1) is added to the selection.
    w.Grid->selectRow(3);
    if (action == 0)
        w.Grid->selectionModel()->select(w.Grid->model()->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Without a form the change is made before the click, and the expected state is taken after
    // it.
    if (!formOpen)
        QVERIFY(Exec(change));
    // quote() makes the type of each value visible, so a type-only change shows in the comparison.
    const auto state = [] {
        return Column(QStringLiteral("SELECT id || '|' || name || '|' || quote(qty) || '|' || quote(price) || '|' || "
                                     "quote(note) FROM t ORDER BY id"));
    };
    QStringList expected = state();
    bool formShown = false;
    // With a form open, the change is made from inside the form and the expected state is taken
    // again, just before OK.
    WhenFormOpens([&](admin::RowEditorWindow& form) {
        formShown = true;
        if (formOpen) {
            QVERIFY(Exec(change));
            expected = state();
        }
        // The typed 77 must not be written, because the row changed under the form.
        if (action == 1)
            Type(form, QStringLiteral("qty"), QStringLiteral("77"));
        form.OkButton->click();
    });
    QueueAnswer(BoxAnswer::Yes);
    // The index picks the action: 0 delete, 1 modify, 2 duplicate.
    QPushButton* buttons[] = {w.DeleteButton, w.ModifyButton, w.DuplicateButton};
    buttons[action]->click();
    QCoreApplication::processEvents();   // the form's action runs now when no form opened
    // A form opens only when the change comes while it is open. When the change came first, the
    // page noticed it before opening any form.
    QCOMPARE(formShown, formOpen);
    QCOMPARE(state(), expected);
    QCOMPARE(w.Status->text(),
             QStringLiteral("Des lignes ont changé depuis l'affichage : la page a été relue, rien n'a été modifié."));
    // The refused action left no transaction open on the connection.
    QVERIFY(!storage::TransactionIsOpen());
    // Said of this table: the same table read again keeps it, another table does not.
    admin::SelectAdminTable(QStringLiteral("t"));
    QVERIFY(w.Status->text().startsWith(QStringLiteral("Des lignes ont changé")));
    ChooseTable(QStringLiteral("developers"));
    QCOMPARE(w.Status->text(), QString());
    ChooseTable(QStringLiteral("t"));
    QCOMPARE(w.Status->text(), QString());
    // The page shows the rows as they are now.
    QCOMPARE(w.Grid->rowCount(), static_cast<int>(expected.size()));
    // The replaced row shows in the fourth grid row, with IMPORTANT in the name column.
    if (change.contains(QStringLiteral("IMPORTANT")))
        QCOMPARE(w.Grid->item(3, 1)->text(), QStringLiteral("IMPORTANT"));
    // Acting again on what is now shown works.
    if (w.Grid->rowCount() == 4) {
        w.Grid->selectRow(3);
        QueueAnswer(BoxAnswer::Yes);
        w.DeleteButton->click();
        QCOMPARE(w.Status->text(), QStringLiteral("1 ligne(s) supprimée(s) de t."));
    }
}

// Fields the user did not touch are written back exactly as they were read, value and type.
void RowEditorTest::untouchedFieldsKeepValueAndType()
{
    // Each column holds a value whose type could be lost through text: a blob, the text NULL, an
    // empty blob, an empty string in a NUMERIC column, and an integer in a column with no type.
    QVERIFY(Exec(QStringLiteral("CREATE TABLE odd (id INTEGER PRIMARY KEY, b BLOB, t TEXT, e BLOB, n NUMERIC, u, note TEXT); "
                                "INSERT INTO odd VALUES (1, x'00FF41420A43', 'NULL', X'', '', 12, 'n')")));
    admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("odd"));
    const QString values = QStringLiteral("SELECT id || ':' || quote(b) || '|' || quote(t) || '|' || quote(e) || '|' || "
                                          "quote(n) || '|' || quote(u) || '|' || quote(note) FROM odd ORDER BY id");
    // The expected quoted values of b through u; each check appends the note column.
    const QString row = QStringLiteral("X'00FF41420A43'|'NULL'|X''|''|12|");

    admin::AdminWindow->Grid->selectRow(0);
    // OK with nothing typed duplicates the row with every column equal to the original except id.
    WhenFormOpens([](admin::RowEditorWindow& form) { form.OkButton->click(); });
    admin::AdminWindow->DuplicateButton->click();
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Ligne ajoutée dans odd."));
    QCOMPARE(Column(values), (QStringList{"1:" + row + "'n'", "2:" + row + "'n'"}));

    // A duplicate with one field typed: that field alone takes the typed text.
    admin::AdminWindow->Grid->selectRow(0);
    WhenFormOpens([](admin::RowEditorWindow& form) {
        Type(form, QStringLiteral("note"), QStringLiteral("copie"));
        form.OkButton->click();
    });
    admin::AdminWindow->DuplicateButton->click();
    // The third row is the new copy: only note differs.
    QCOMPARE(Column(values).value(2), "3:" + row + "'copie'");

    // Modifying another field leaves them as they are.
    admin::AdminWindow->Grid->selectRow(1);
    WhenFormOpens([](admin::RowEditorWindow& form) {
        Type(form, QStringLiteral("note"), QStringLiteral("m"));
        form.OkButton->click();
    });
    admin::AdminWindow->ModifyButton->click();
    QCOMPARE(admin::AdminWindow->Status->text(), QStringLiteral("Ligne modifiée dans odd."));
    // Blob, text, empty values and the integer are unchanged after the note edit.
    QCOMPARE(Column(values).value(1), "2:" + row + "'m'");
}

// Builds the application and runs every private slot in turn, with init and cleanup around each.
QTEST_MAIN(RowEditorTest)
#include "test_window_row_editor.moc"
