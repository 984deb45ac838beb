// The scenario manager: its list and detail, copy, deletion, setting aside, loading, and what the
// main window shows once it has closed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "editing/ScenarioManager.h"
#include "editing/ScenarioManagerData.h"
#include "platform/BusyCursor.h"
#include "platform/Labels.h"
#include "storage/Db.h"
#include "tests/editing/ModalScript.h"
#include "tests/support/ListViews.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/WindowArtifacts.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using platform::BoxAnswer;
namespace ds = platform::dialogscript;

namespace {

// Returns every cell text of one list row, left to right, so a test can compare a whole row
// against the expected columns in one step.
QStringList RowTexts(const editing::ScenarioManagerWindow& w, int row)
{
    return testsupport::ListRowTexts(w.List, row);
}

// Reads the first column of every row, top to bottom, which gives the scenario names in the order
// the list shows them.
QStringList Names(const editing::ScenarioManagerWindow& w)
{
    return testsupport::ListColumnTexts(w.List, 0);
}

// Returns the name of the row whose stored id equals the id the window reports as selected, or an
// empty string if no row carries that id. Matching by id rather than by the view's current row
// also checks that the window's notion of the selection agrees with what the list shows.
QString SelectedName(const editing::ScenarioManagerWindow& w)
{
    const int64_t id = editing::SelectedScenarioId(w);
    // A linear scan is enough here, since the lists built by these tests hold a few dozen rows at
    // most.
    for (int r = 0; r < testsupport::ListRowCount(w.List); ++r)
        if (testsupport::ListRowId(w.List, r) == id)
            return testsupport::ListCellText(w.List, r, 0);
    return QString();
}

// Selects the first row whose name matches exactly, with the same case and spaces. If no row
// matches, the test fails, and QFAIL returns from this function, so the caller's later checks
// still run against the unchanged selection.
void SelectByName(editing::ScenarioManagerWindow& w, const QString& name)
{
    for (int r = 0; r < testsupport::ListRowCount(w.List); ++r)
        if (testsupport::ListCellText(w.List, r, 0) == name) {
            // Selecting the row, rather than only setting the current index, is what triggers the
            // window's selection handling, so the detail and the buttons update as they would for
            // a user.
            w.List->selectRow(r);   // as a click does
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row ") + name));
}

// True when the selected row lies whole inside the list's visible part.
bool SelectionInView(const editing::ScenarioManagerWindow& w)
{
    // An index that is not current gives an invalid rectangle, so with nothing selected this
    // returns false and never claims a hidden row is in view.
    const QRect row = w.List->visualRect(w.List->currentIndex());
    return row.isValid() && w.List->viewport()->rect().contains(row);
}

// Binds the two parameters in their order of appearance before running the statement, because
// ExecSql consumes the values bound since the previous call. Ids are narrowed to 32 bits, which
// holds for the small ids these tests create.
void SetActive(int64_t id, int active)
{
    storage::BindInt(1, active);
    storage::BindInt(2, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral("UPDATE developments SET active = ? WHERE id = ?"));
}

} // namespace

// Each slot runs against a fresh temporary database seeded by init(), so tests do not depend on
// one another's inserts, deletions or triggers.
class ScenarioManagerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listShowsEveryScenarioWithItsDetail();
    void busyCursorOnlyWhileTheListIsReadAndTheCopyMade();
    void duplicateProposesACopyNameAndRefusesATakenOne();
    void deleteBacksUpAndSelectsTheRowThatTookItsPlace();
    void deleteWithoutACopyAsksFirst();
    void setAsideAndReactivateKeepTheScenarioSelected();
    void actionsTheDatabaseRefusesAreSaidAndTheListStaysAsStored();
    void listNotReadUnderALockIsSaidAndKeptAsShown();
    void detailNotReadUnderALockSaysTheDatabaseIsBusy();
    void copyNameIsProposedAgainAfterACopyNotMade();
    void loadingASetAsideScenarioAsksToReactivateIt();
    void memoOpenedFromTheManagerMarksTheListChanged();
    void selectionStaysInViewAfterEveryRefill();
    void clickOnTheSelectedRowShowsTheStoredState();
    void totalOfLongStepsIsNotWrapped();
    void longDescriptionShowsWhereItIsCut();
    void mainWindowAfterTheManagerCloses();
    void keyGOpensTheManagerOnlyWhileNothingCounts();

private:
    // Owns the main-window environment that the timer and the manager act on; it is created before
    // the database in init() and destroyed after it in cleanup().
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    // Row ids of the four seeded scenarios, so checks can refer to them after names change or rows
    // move. process_ is the set-aside "Procédé" scenario with its own target temperature.
    int64_t alpha_ = 0, bravo_ = 0, charlie_ = 0, process_ = 0;
};

// Seeds four scenarios: Alpha, Bravo and Charlie are active, linked to one Tri-X 400 / Rodinal
// 1+50 time of 780 s at 20 °C, and each has two steps of 780 s and 300 s. C-41 maison is set aside
// and holds a single 195 s step.
void ScenarioManagerTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Empties steps before developments so that each test starts from exactly the four rows
    // inserted below, whatever the fresh database already held.
    storage::ExecSql(QStringLiteral("DELETE FROM steps; DELETE FROM developments"));
    // INSERT OR IGNORE keeps this from failing when the film or developer name already exists; the
    // subqueries below look both up by name either way.
    storage::ExecSql(QStringLiteral(
        "INSERT OR IGNORE INTO developers (name) VALUES ('Rodinal'); INSERT OR IGNORE INTO films (name) VALUES ('Tri-X 400')"));
    storage::ExecSql(QStringLiteral(
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "((SELECT id FROM films WHERE name = 'Tri-X 400'), (SELECT id FROM developers WHERE name = 'Rodinal'), "
        "'1+50', '400', 20, 780)"));
    // Holds the id of the dev_times row just inserted, which the three film scenarios share.
    const int64_t devTime = storage::LastInsertId();
    // The expected list order Bravo, Alpha, Charlie matches these second arguments 1, 2, 3, with
    // the set-aside scenario placed after every active one.
    alpha_ = AddScenario(QStringLiteral("Alpha"), 2, devTime);
    bravo_ = AddScenario(QStringLiteral("Bravo"), 1, devTime);
    charlie_ = AddScenario(QStringLiteral("Charlie"), 3, devTime);
    // No dev_times link is passed for this scenario, and the list and detail show it as "Procédé"
    // with no developer line.
    process_ = AddScenario(QStringLiteral("C-41 maison"), 4, 0, 1);
    for (int64_t id : {alpha_, bravo_, charlie_}) {
        AddStep(id, 1, QStringLiteral("Révélateur"), 780, 2);
        AddStep(id, 2, QStringLiteral("Fixateur"), 300, 0);
    }
    AddStep(process_, 1, QStringLiteral("Couleur"), 195, 0);
    // Gives Alpha a memo: original 780 s (13:00), last used 840 s (14:00), 4 films. The detail
    // derives the difference (840 − 780) / 780 ≈ 7.7 %, shown rounded as +8 %.
    storage::BindInt(1, static_cast<int32_t>(alpha_));
    storage::ExecSql(QStringLiteral(
        "UPDATE developments SET memo_orig_sec = 780, memo_last_sec = 840, memo_films = 4 WHERE id = ?"));
    // Links Bravo to a shared one-step suite, so its detail ends with the "Suite liée" line, and a
    // copy of Bravo shares the same suite.
    std::vector<storage::StepDef> suite(1);
    suite[0].Label = QStringLiteral("Lavage");
    suite[0].DurationSec = 600;
    const int64_t seq = storage::CreateSequence(QStringLiteral("Lavage Ilford"), suite, 1);
    storage::BindInt(1, static_cast<int32_t>(seq));
    storage::BindInt(2, static_cast<int32_t>(bravo_));
    storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?"));
    // Sets a target of 38 °C with a tolerance of ±0.3 and active = 0, which makes this scenario
    // the single set-aside row.
    storage::BindInt(1, static_cast<int32_t>(process_));
    storage::ExecSql(QStringLiteral("UPDATE developments SET target_temp = 38, temp_tol = 0.3, active = 0 WHERE id = ?"));
    // Makes Alpha the current scenario, which the manager selects when it opens and which the
    // main-window checks start from.
    QCOMPARE(timer::SelectDevelopmentById(alpha_), 1);
    Environment::OpenWindow();
}

// Restores the default command table so that the ManageScenarios handler installed by the key-G
// test cannot reach later tests.
void ScenarioManagerTest::cleanup()
{
    timer::WindowCommands = timer::WindowCommandTable{};
    db_.reset();
    env_.reset();
}

// Checks the layout, the row order, the columns and the detail text, first for an active film
// scenario and then for the set-aside process.
void ScenarioManagerTest::listShowsEveryScenarioWithItsDetail()
{
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Gestion des scénarios"));
    QCOMPARE(w->Dialog->size(), QSize(860, 560));
    QCOMPARE(w->List->geometry(), QRect(10, 10, 840, 290));
    QCOMPARE(w->Close->geometry(), QRect(740, 510, 110, 34));
    // Active scenarios come first in their stored order, and the set-aside one comes last.
    QCOMPARE(Names(*w), QStringList({QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Charlie"),
                                     QStringLiteral("C-41 maison")}));
    // Alpha's total is 780 + 300 = 1080 s, shown as 18:00; the last column is the memo's 4 films.
    // C-41 maison shows 195 s as 03:15 and 0 films, since it has no memo.
    QCOMPARE(RowTexts(*w, 1), QStringList({QStringLiteral("Alpha"), QStringLiteral("actif"), QStringLiteral("Révélateur"),
                                           QStringLiteral("18:00"), QStringLiteral("4")}));
    QCOMPARE(RowTexts(*w, 3), QStringList({QStringLiteral("C-41 maison"), QStringLiteral("de côté"),
                                           QStringLiteral("Procédé"), QStringLiteral("03:15"), QStringLiteral("0")}));
    // The current scenario is selected.
    QCOMPARE(SelectedName(*w), QStringLiteral("Alpha"));
    // The detail line "Temps d'origine" is read from the linked dev_times row (780 s, 20 °C), and
    // "Dernier temps utilisé" is read from Alpha's memo.
    QCOMPARE(w->Detail->text(), QStringLiteral("Tri-X 400 - Rodinal 1+50\nTemps d'origine : 13:00 (20 °C)\n"
                                               "Dernier temps utilisé : 14:00  (+8 % par rapport à l'origine)\n"
                                               "Aucun développement terminé pour l'instant.\n"));
    QCOMPARE(w->ToggleAside->text(), QStringLiteral("Mettre de côté"));

    // Selecting another row rebuilds the detail and the button captions from that scenario's
    // stored values.
    SelectByName(*w, QStringLiteral("Bravo"));
    QVERIFY(w->Detail->text().endsWith(
        QStringLiteral("Suite liée : Lavage Ilford (modifier la suite la modifie ici aussi)\n")));
    SelectByName(*w, QStringLiteral("C-41 maison"));
    QCOMPARE(w->Detail->text(), QStringLiteral("Procédé (suite seule, sans révélateur)\n"
                                               "Température cible : 38 °C (± 0.3 °C)\n"
                                               "Aucun développement terminé pour l'instant.\n"
                                               "Scénario mis de côté : absent de la liste S.\n"));
    QCOMPARE(w->ToggleAside->text(), QStringLiteral("Réactiver"));
    // A C-41 tolerance of 0.15 is shown as stored, not as 0.1.
    QVERIFY(storage::ExecSql(QStringLiteral(
        "UPDATE developments SET target_temp = 37.8, temp_tol = 0.15 WHERE name = 'C-41 maison'")));
    // The update is made behind the window, so the list is refilled before the detail can show it.
    // Passing 0 appears to keep the current selection, since the check below reselects by name
    // anyway.
    QVERIFY(editing::FillScenarioManagerList(*w, 0));
    SelectByName(*w, QStringLiteral("C-41 maison"));
    QVERIFY(w->Detail->text().startsWith(QStringLiteral("Procédé (suite seule, sans révélateur)\n"
                                                        "Température cible : 37.8 °C (± 0.15 °C)\n")));
    // Saves an image of the dialog for inspection; the test only requires that saving succeeds.
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("scenario_manager")));
}

// Each refused attempt is checked to leave the row count unchanged and the change flag at 0,
// before one valid name is accepted.
void ScenarioManagerTest::duplicateProposesACopyNameAndRefusesATakenOne()
{
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("Bravo"));
    // Row count before any attempt, the baseline that each refusal must keep.
    const int rows = testsupport::ListRowCount(w->List);

    // Closed without OK, an all-space name, a name taken in another case: nothing is copied.
    ds::QueueInput(QStringLiteral("Bravo (copie)"), false);
    // The input box is closed without OK, so no copy is made and no error box follows, which is
    // why no answer is queued for this attempt.
    w->Duplicate->click();
    QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Dupliquer le scénario"));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Nom de la copie :"));
    QCOMPARE(ds::Shown().back().InitialText, QStringLiteral("Bravo (copie)"));
    ds::QueueInput(QStringLiteral("   "), true);
    w->Duplicate->click();
    // The name is trimmed and compared without regard to case, so "  aLPHA " clashes with Alpha;
    // the error box quotes the name as typed, without the spaces.
    ds::QueueInput(QStringLiteral("  aLPHA "), true);
    ds::QueueAnswer(BoxAnswer::Ok);
    w->Duplicate->click();
    QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Dupliquer"));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Un scénario porte déjà ce nom : « aLPHA »."));
    QCOMPARE(int(ds::Shown().back().Icon), int(platform::BoxIcon::Caution));
    // None of the three attempts changed the list, so the manager must not tell the main window
    // that anything changed.
    QCOMPARE(testsupport::ListRowCount(w->List), rows);
    QCOMPARE(editing::ScenarioListChanged, 0);

    // The surrounding spaces are trimmed before the copy is stored, which is why the new row is
    // found as "Bravo 2".
    ds::QueueInput(QStringLiteral(" Bravo 2 "), true);
    w->Duplicate->click();
    QCOMPARE(testsupport::ListRowCount(w->List), rows + 1);
    QCOMPARE(SelectedName(*w), QStringLiteral("Bravo 2"));
    QCOMPARE(editing::ScenarioListChanged, 1);
    // Active, last of the active ones, the suite shared.
    QCOMPARE(Names(*w).indexOf(QStringLiteral("Bravo 2")), 3);
    QVERIFY(w->Detail->text().contains(QStringLiteral("Suite liée : Lavage Ilford")));
    QCOMPARE(ds::PendingAnswers(), 0);
}

// A confirmed deletion backs up the database, removes the steps with the scenario, and selects the
// row that moved into the deleted row's place.
void ScenarioManagerTest::deleteBacksUpAndSelectsTheRowThatTookItsPlace()
{
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("Alpha"));
    ds::QueueAnswer(BoxAnswer::No);
    w->Delete->click();
    QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Supprimer le scénario"));
    QCOMPARE(ds::Shown().back().Text,
             QStringLiteral("Supprimer définitivement le scénario :\n« Alpha »\n\nSon mémo (temps, nombre de films, "
                            "notes) sera perdu aussi.\nPour le garder sans l'encombrer, utilisez plutôt « Mettre de "
                            "côté ».\n\nUne sauvegarde de la base est faite avant. Supprimer ?"));
    // Answering No leaves all four rows.
    QCOMPARE(testsupport::ListRowCount(w->List), 4);

    ds::QueueAnswer(BoxAnswer::Yes);
    w->Delete->click();
    // Alpha was row 1; Charlie now occupies row 1, so Charlie becomes the selection.
    QCOMPARE(Names(*w), QStringList({QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("C-41 maison")}));
    QCOMPARE(SelectedName(*w), QStringLiteral("Charlie"));
    storage::BindInt(1, static_cast<int32_t>(alpha_));
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM steps WHERE development_id = ?")), 0);
    // The backup sits in a "backups" folder next to the database file; exactly one file whose name
    // contains "suppression_scenario" proves that a single copy was made for this deletion.
    const QDir backups(QFileInfo(storage::DatabasePath).absolutePath() + QStringLiteral("/backups"));
    QCOMPARE(backups.entryList({QStringLiteral("*suppression_scenario*.db")}, QDir::Files).size(), 1);
    QCOMPARE(editing::ScenarioListChanged, 1);

    // The last row: the new last row is selected; then none is left.
    SelectByName(*w, QStringLiteral("C-41 maison"));
    // C-41 maison is the last row; after its removal, Charlie is the last row and gets selected,
    // since no row took the deleted one's place.
    ds::QueueAnswer(BoxAnswer::Yes);
    w->Delete->click();
    QCOMPARE(SelectedName(*w), QStringLiteral("Charlie"));
    // The first pass removes Charlie and the second removes Bravo, each time selecting whatever
    // row is left.
    for (int i = 0; i < 2; ++i) {
        ds::QueueAnswer(BoxAnswer::Yes);
        w->Delete->click();
    }
    // With no rows, the detail is empty and every per-scenario button is off, while Tools and
    // Close, which need no selection, stay on.
    QCOMPARE(testsupport::ListRowCount(w->List), 0);
    QCOMPARE(w->Detail->text(), QString());
    for (QPushButton* b : {w->Load, w->Edit, w->Duplicate, w->Delete, w->ToggleAside, w->Memo})
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(w->Tools->isEnabled());
    QVERIFY(w->Close->isEnabled());
    QCOMPARE(ds::PendingAnswers(), 0);
}

// The deletion question promises a copy of the database: when none can be made (a file stands
// where the backups folder goes), the user is asked before the scenario goes.
void ScenarioManagerTest::deleteWithoutACopyAsksFirst()
{
    // Puts a plain file where the backups folder would be created, so creating the folder fails
    // with "File exists".
    const QString folder = QFileInfo(storage::DatabasePath).absolutePath() + QStringLiteral("/backups");
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("Alpha"));
    ds::QueueAnswer(BoxAnswer::Yes);
    // The first Yes confirms the deletion; the No answers the second box, which reports that the
    // backup failed.
    ds::QueueAnswer(BoxAnswer::No);
    w->Delete->click();
    // Exactly two boxes appear: the confirmation, then the backup failure.
    QCOMPARE(ds::Shown().size(), size_t(2));
    QCOMPARE(ds::Shown()[1].Headline, QStringLiteral("Sauvegarde impossible"));
    // The file in the folder's place is named.
    QCOMPARE(ds::Shown()[1].Text, QStringLiteral("La sauvegarde automatique a échoué.\n\nunable to create the backups "
                                                 "folder ") + folder + QStringLiteral(": File exists\n\nContinuer la "
                                                 "suppression du scénario SANS sauvegarde ?"));
    // Refusing to go on without a backup leaves the scenario, the selection and the change flag
    // untouched.
    QCOMPARE(testsupport::ListRowCount(w->List), 4);
    QCOMPARE(SelectedName(*w), QStringLiteral("Alpha"));
    QCOMPARE(editing::ScenarioListChanged, 0);

    // Yes to the deletion, and Yes again to deleting without a backup, removes Alpha.
    ds::QueueAnswer(BoxAnswer::Yes);
    ds::QueueAnswer(BoxAnswer::Yes);
    w->Delete->click();
    QCOMPARE(Names(*w), QStringList({QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("C-41 maison")}));
    QCOMPARE(editing::ScenarioListChanged, 1);
    QCOMPARE(ds::PendingAnswers(), 0);
    // Removes the blocking file so that it cannot affect later runs in the same temporary
    // location.
    QFile::remove(folder);
}

// Setting aside moves the row after the active ones, and reactivating puts it back in its stored
// order; the selection follows the scenario both times.
void ScenarioManagerTest::setAsideAndReactivateKeepTheScenarioSelected()
{
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("Bravo"));
    // Bravo moves from first to third, after Alpha and Charlie but before C-41 maison, and its
    // state column becomes "de côté".
    w->ToggleAside->click();
    QCOMPARE(Names(*w), QStringList({QStringLiteral("Alpha"), QStringLiteral("Charlie"), QStringLiteral("Bravo"),
                                     QStringLiteral("C-41 maison")}));
    QCOMPARE(SelectedName(*w), QStringLiteral("Bravo"));
    QCOMPARE(RowTexts(*w, 2).at(1), QStringLiteral("de côté"));
    QCOMPARE(w->ToggleAside->text(), QStringLiteral("Réactiver"));
    QCOMPARE(editing::ScenarioListChanged, 1);

    // Reactivating returns Bravo to the top, since its stored order, 1, is the lowest.
    w->ToggleAside->click();
    QCOMPARE(Names(*w).first(), QStringLiteral("Bravo"));
    QCOMPARE(SelectedName(*w), QStringLiteral("Bravo"));
    QCOMPARE(w->ToggleAside->text(), QStringLiteral("Mettre de côté"));
}

// Setting aside, reactivating (also by "Charger"), copying and deleting that the database
// refuses (a trigger standing for a full or damaged file) or that another program's lock keeps
// out: a box says so, and the list goes on showing what is stored.
void ScenarioManagerTest::actionsTheDatabaseRefusesAreSaidAndTheListStaysAsStored()
{
    // Text that follows the action's message when another program holds the database; the last
    // line is the database's own error text.
    const QString busy =
        QStringLiteral("\n\nLa base de données est occupée par un autre programme.\ndatabase is locked");
    const QString keepActive = QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE OF active ON developments BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString noCopy = QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON developments BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // One row per action: the scenario to select, the button reached through a pointer to member,
    // how the database refuses, the answers to queue, the copy name to type, and the box the
    // action must end on.
    struct Case {
        const char* What;
        QString Select;
        QPushButton* editing::ScenarioManagerWindow::*Button;
        QString Trigger;   // empty: another program holds the database instead
        // Answers for questions that come before the failure, such as the Yes to reactivate in the
        // case that loads a set-aside scenario.
        std::vector<BoxAnswer> Answers;
        QString Input;
        QString Headline;
        QString Message;
    };
    const QString asideNotDone = QStringLiteral("Le scénario n'a pas pu être mis de côté.");
    const QString notReactivated = QStringLiteral("Le scénario n'a pas pu être réactivé.");
    const QString notCopied = QStringLiteral("La copie n'a pas pu être créée.");
    // A refusal of the database is named by its own words.
    const QString refused = QStringLiteral("\n\nrefused");
    // Triggers cover refusal by the database itself; an empty Trigger means that a lock held by
    // another program makes the action fail.
    const Case cases[] = {
        {"set aside, refused", QStringLiteral("Bravo"), &editing::ScenarioManagerWindow::ToggleAside, keepActive, {}, {},
         QStringLiteral("Mettre de côté"), asideNotDone + refused},
        {"reactivate, refused", QStringLiteral("C-41 maison"), &editing::ScenarioManagerWindow::ToggleAside, keepActive,
         {}, {}, QStringLiteral("Réactiver"), notReactivated + refused},
        {"load a set-aside one, refused", QStringLiteral("C-41 maison"), &editing::ScenarioManagerWindow::Load,
         keepActive, {BoxAnswer::Yes}, {}, QStringLiteral("Charger"), notReactivated + refused},
        {"copy, refused", QStringLiteral("Bravo"), &editing::ScenarioManagerWindow::Duplicate, noCopy, {},
         QStringLiteral("Bravo bis"), QStringLiteral("Dupliquer"), notCopied + refused},
        {"set aside, locked", QStringLiteral("Bravo"), &editing::ScenarioManagerWindow::ToggleAside, {}, {}, {},
         QStringLiteral("Mettre de côté"), asideNotDone + busy},
        {"reactivate, locked", QStringLiteral("C-41 maison"), &editing::ScenarioManagerWindow::ToggleAside, {}, {}, {},
         QStringLiteral("Réactiver"), notReactivated + busy},
        {"copy, locked", QStringLiteral("Bravo"), &editing::ScenarioManagerWindow::Duplicate, {}, {}, {},
         QStringLiteral("Dupliquer"), notCopied + busy},
        {"load, locked", QStringLiteral("Alpha"), &editing::ScenarioManagerWindow::Load, {}, {}, {},
         QStringLiteral("Charger"), QStringLiteral("Le scénario n'a pas pu être chargé.") + busy},
        {"delete, locked", QStringLiteral("Bravo"), &editing::ScenarioManagerWindow::Delete, {}, {}, {},
         QStringLiteral("Supprimer le scénario"), QStringLiteral("Le scénario n'a pas pu être supprimé.") + busy},
    };
    // Each case builds its own window after clearing the recorded boxes, so the checks read only
    // this case's boxes.
    for (const Case& c : cases) {
        ds::Clear();
        auto w = editing::BuildScenarioManagerWindow(nullptr);
        w->Dialog->show();
        SelectByName(*w, c.Select);
        // Snapshot of every row, joined with '|', and of the toggle caption, taken before the
        // action so that "unchanged" can be checked column by column afterwards.
        const QStringList names = Names(*w);
        QStringList states;
        for (int r = 0; r < names.size(); ++r)
            states << RowTexts(*w, r).join(QLatin1Char('|'));
        const QString caption = w->ToggleAside->text();
        // Creating the trigger must report one success; otherwise the case would pass without any
        // refusal having taken place.
        if (!c.Trigger.isEmpty())
            QVERIFY2(storage::ExecSql(c.Trigger) == 1, c.What);
        {
            // The lock and the short busy wait live only in this block, so they end before the
            // trigger is dropped and before the row counts below are queried.
            std::unique_ptr<testsupport::OtherProgramLock> lock;
            if (c.Trigger.isEmpty()) {
                lock = std::make_unique<testsupport::OtherProgramLock>(db_->Path());
                QVERIFY2(lock->Locked(), c.What);
            }
            // A short wait keeps the test quick; the action's own wait is never longer.
            storage::BusyWaitScope quick(200);
            // Answers go into the queue in the order the boxes will appear, with the final Ok for
            // the error box.
            for (BoxAnswer a : c.Answers)
                ds::QueueAnswer(a);
            if (!c.Input.isEmpty())
                ds::QueueInput(c.Input, true);
            ds::QueueAnswer(BoxAnswer::Ok);
            ((*w).*(c.Button))->click();
        }
        // The trigger is dropped before the next case, whose own CREATE TRIGGER would otherwise
        // fail on the name "refuse".
        if (!c.Trigger.isEmpty())
            QVERIFY2(storage::ExecSql(QStringLiteral("DROP TRIGGER refuse")) == 1, c.What);
        QVERIFY2(!ds::Shown().empty(), c.What);
        QCOMPARE(ds::Shown().back().Headline, c.Headline);
        QCOMPARE(ds::Shown().back().Text, c.Message);
        QCOMPARE(int(ds::Shown().back().Icon), int(platform::BoxIcon::Stop));
        QCOMPARE(ds::PendingAnswers(), 0);
        // Nothing changed, and the list says so.
        QCOMPARE(Names(*w), names);
        for (int r = 0; r < names.size(); ++r)
            QCOMPARE(RowTexts(*w, r).join(QLatin1Char('|')), states.at(r));
        QCOMPARE(SelectedName(*w), c.Select);
        QCOMPARE(w->ToggleAside->text(), caption);
        QVERIFY2(w->Delete->isEnabled(), c.What);
        QCOMPARE(editing::ScenarioListChanged, 0);
        QCOMPARE(w->Result, int64_t(0));
        QVERIFY2(w->Dialog->isVisible(), c.What);
        // The stored rows still match init(): four scenarios, three of them active.
        QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments")), 4);
        QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments WHERE active = 1")), 3);
    }
}

// A list that could not be read is not an empty list: the opening says so, and a refill (after
// the memo or the editor) keeps the rows, the selection and the detail shown.
void ScenarioManagerTest::listNotReadUnderALockIsSaidAndKeptAsShown()
{
    // The message, and the box title "Gestion des scénarios" checked below, are the same whether
    // the list is read when the window opens or when it is refilled.
    const QString notRead = QStringLiteral("La liste des scénarios n'a pas pu être lue.\n\n"
                                           "La base de données est occupée par un autre programme.\n"
                                           "database is locked");
    // The false pass opens the window under the lock; the true pass opens it first and then
    // refills it under the lock.
    for (const bool refill : {false, true}) {
        ds::Clear();
        std::unique_ptr<editing::ScenarioManagerWindow> w;
        QStringList names;
        QString detail;
        // Only the refill pass has rows to keep, so for the opening pass names stays empty and the
        // window must show no rows.
        if (refill) {
            w = editing::BuildScenarioManagerWindow(nullptr);
            SelectByName(*w, QStringLiteral("Bravo"));
            names = Names(*w);
            detail = w->Detail->text();
        }
        testsupport::OtherProgramLock lock(db_->Path());
        QVERIFY(lock.Locked());
        bool filled = true;
        {
            storage::BusyWaitScope quick(200);
            ds::QueueAnswer(BoxAnswer::Ok);
            if (refill)
                filled = editing::FillScenarioManagerList(*w, 0);
            else
                w = editing::BuildScenarioManagerWindow(nullptr);
        }
        // A single Stop box appears in both passes, and a refill that fails returns false without
        // clearing the rows, the selection or the detail.
        QCOMPARE(ds::Shown().size(), size_t(1));
        QCOMPARE(ds::Shown()[0].Headline, QStringLiteral("Gestion des scénarios"));
        QCOMPARE(ds::Shown()[0].Text, notRead);
        QCOMPARE(int(ds::Shown()[0].Icon), int(platform::BoxIcon::Stop));
        QCOMPARE(Names(*w), names);
        if (refill) {
            QVERIFY(!filled);
            QCOMPARE(SelectedName(*w), QStringLiteral("Bravo"));
            QCOMPARE(w->Detail->text(), detail);
            QVERIFY(w->Delete->isEnabled());
        }
        // The lock is released before refilling, so the same window can show that the failure was
        // transient.
        lock.Release();
        // Once the lock is gone the list reads as stored.
        QVERIFY(editing::FillScenarioManagerList(*w, 0));
        QCOMPARE(Names(*w).size(), 4);
    }
}

// A scenario selected while another program holds the database is not one that is gone: the
// detail says the database is busy (no box for a mere selection), and the buttons stay off as
// for a scenario that cannot be read, until a selection reads it.
void ScenarioManagerTest::detailNotReadUnderALockSaysTheDatabaseIsBusy()
{
    ds::Clear();
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("Bravo"));
    const QString bravo = w->Detail->text();
    QVERIFY(!bravo.isEmpty());
    // Picks a row other than Bravo: the first row unless Bravo is first, otherwise the last; with
    // init's order this is C-41 maison.
    const QString other = Names(*w).front() != QStringLiteral("Bravo") ? Names(*w).front() : Names(*w).back();
    {
        testsupport::OtherProgramLock lock(db_->Path());
        QVERIFY(lock.Locked());
        storage::BusyWaitScope quick(200);
        // Only this selection runs under the lock, so the detail read fails while the list itself
        // was read earlier.
        SelectByName(*w, other);
    }
    QCOMPARE(SelectedName(*w), other);
    QCOMPARE(w->Detail->text(), QStringLiteral("La base de données est occupée par un autre programme.\n"
                                               "database is locked"));
    for (QPushButton* b : {w->Load, w->Edit, w->Duplicate, w->Delete, w->ToggleAside, w->Memo})
        QVERIFY(!b->isEnabled());
    // A selection that cannot be read is reported only in the detail, never in a box.
    QCOMPARE(ds::Shown().size(), size_t(0));

    // Selecting again once the lock is gone reads the detail and turns the buttons back on.
    SelectByName(*w, QStringLiteral("Bravo"));
    QCOMPARE(w->Detail->text(), bravo);
    QVERIFY(w->Delete->isEnabled());
}

// A copy that was refused (name taken) or failed keeps the name typed for it: the next copy of
// the same scenario proposes it; another scenario, or a copy made, goes back to "… (copie)".
void ScenarioManagerTest::copyNameIsProposedAgainAfterACopyNotMade()
{
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("Bravo"));
    // An insert trigger makes the copy fail after a name has been typed, so the name is kept for
    // the next attempt.
    QVERIFY(storage::ExecSql(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE INSERT ON developments BEGIN SELECT RAISE(ABORT, 'refused'); END")) == 1);
    ds::QueueInput(QStringLiteral("Bravo, mon tirage du soir"), true);
    ds::QueueAnswer(BoxAnswer::Ok);
    w->Duplicate->click();
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("La copie n'a pas pu être créée.\n\nrefused"));
    QVERIFY(storage::ExecSql(QStringLiteral("DROP TRIGGER refuse")) == 1);

    // Asked again: the typed name, which a refusal keeps as well.
    ds::QueueInput(QStringLiteral("alpha"), true);
    ds::QueueAnswer(BoxAnswer::Ok);
    w->Duplicate->click();
    // The second-to-last box is the name prompt, because the last one is the error it led to.
    QCOMPARE(ds::Shown().at(ds::Shown().size() - 2).InitialText, QStringLiteral("Bravo, mon tirage du soir"));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Un scénario porte déjà ce nom : « alpha »."));

    // Another scenario has its own proposal; closing the box without OK keeps the name.
    SelectByName(*w, QStringLiteral("Charlie"));
    // Closing the prompt for Charlie shows its own default proposal and must not erase the name
    // kept for Bravo.
    ds::QueueInput(QString(), false);
    w->Duplicate->click();
    QCOMPARE(ds::Shown().back().InitialText, QStringLiteral("Charlie (copie)"));
    SelectByName(*w, QStringLiteral("Bravo"));
    ds::QueueInput(QStringLiteral("Bravo 2"), true);
    w->Duplicate->click();
    // Back on Bravo, the prompt proposes "alpha", the name last refused for Bravo; typing "Bravo
    // 2" then makes the copy and selects it.
    QCOMPARE(ds::Shown().back().InitialText, QStringLiteral("alpha"));
    QCOMPARE(SelectedName(*w), QStringLiteral("Bravo 2"));

    // Made: the next copy of the same scenario proposes "… (copie)" again.
    SelectByName(*w, QStringLiteral("Bravo"));
    // Bravo is selected again after a copy was made, so the proposal returns to the default form.
    ds::QueueInput(QString(), false);
    w->Duplicate->click();
    QCOMPARE(ds::Shown().back().InitialText, QStringLiteral("Bravo (copie)"));
    QCOMPARE(ds::PendingAnswers(), 0);
}

void ScenarioManagerTest::loadingASetAsideScenarioAsksToReactivateIt()
{
    // The dialog is shown so that its visibility can show whether Load closed it.
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    w->Dialog->show();
    SelectByName(*w, QStringLiteral("C-41 maison"));
    const int row = w->List->currentIndex().row();

    ds::QueueAnswer(BoxAnswer::No);
    // A double click on any column starts the load; column 1 is used here.
    emit w->List->doubleClicked(w->List->model()->index(row, 1));
    QCOMPARE(static_cast<int>(ds::Shown().size()), 0);   // "Charger" runs as the next event
    // QTRY_COMPARE runs the event loop until the queued load runs and asks its question.
    QTRY_COMPARE(static_cast<int>(ds::Shown().size()), 1);
    QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Charger"));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Ce scénario est mis de côté. Le réactiver et le charger ?"));
    QCOMPARE(int(ds::Shown().back().Icon), int(platform::BoxIcon::None));
    QVERIFY(w->Dialog->isVisible());
    QCOMPARE(w->Result, int64_t(0));

    // Yes reactivates the scenario, stores its id in Result, and hides the dialog; the stored row
    // is then checked to be active.
    ds::QueueAnswer(BoxAnswer::Yes);
    w->Load->click();
    QCOMPARE(w->Result, process_);
    QVERIFY(!w->Dialog->isVisible());
    QCOMPARE(editing::ScenarioListChanged, 1);
    timer::DevelopmentRecord r;
    QCOMPARE(timer::LoadDevelopment(process_, r), 1);
    QCOMPARE(r.Active, int64_t(1));

    // Passing the loaded id makes it the main window's current scenario.
    editing::ReselectAfterScenarioManager(w->Result);
    QCOMPARE(timer::CurrentDevelopmentId, process_);
}

void ScenarioManagerTest::memoOpenedFromTheManagerMarksTheListChanged()
{
    // The memo is opened from the manager, which must own it and then refresh the list.
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    w->Dialog->show();
    SelectByName(*w, QStringLiteral("Alpha"));
    QWidget* memoParent = nullptr;
    // Registers a handler for the modal memo dialog: it records the memo's parent, presses "+"
    // once, then closes the memo.
    editingtest::WhenModalTitled(QStringLiteral("Mémo : Alpha"), [&](QDialog* d) {
        memoParent = d->parentWidget();
        editingtest::ButtonOf(d, QStringLiteral("+"))->click();
        d->close();
    });
    w->Memo->click();
    // The memo's parent is the manager dialog, so the memo stays above the manager.
    QCOMPARE(memoParent, static_cast<QWidget*>(w->Dialog.get()));
    QCOMPARE(editing::ScenarioListChanged, 1);
    QCOMPARE(SelectedName(*w), QStringLiteral("Alpha"));
    // Row 1 is Alpha; pressing "+" raised its film count from 4 to 5, and the refill shows the new
    // count.
    QCOMPARE(RowTexts(*w, 1).at(4), QStringLiteral("5"));
}

void ScenarioManagerTest::selectionStaysInViewAfterEveryRefill()
{
    // Enough scenarios for the list to scroll; the current one is the last.
    SetActive(process_, 1);
    // Thirty active scenarios with orders 10 to 39 come after the four seeded ones, which all
    // start active here; each name is zero-padded to two digits, so the last one is "Série 29".
    int64_t last = 0;
    for (int i = 0; i < 30; ++i) {
        last = AddScenario(QStringLiteral("Série %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i);
        AddStep(last, 1, QStringLiteral("Lavage"), 600, 0);
    }
    // Making the last scenario current means the manager opens with its bottom row selected, below
    // the first screenful.
    QCOMPARE(timer::SelectDevelopmentById(last), 1);

    auto w = editing::BuildScenarioManagerWindow(nullptr);
    w->Dialog->show();
    // The window must be exposed and its events processed before visualRect and the viewport's
    // geometry reflect the real layout.
    QVERIFY(QTest::qWaitForWindowExposed(w->Dialog.get()));
    QCoreApplication::processEvents();
    QCOMPARE(SelectedName(*w), QStringLiteral("Série 29"));
    QVERIFY(SelectionInView(*w));

    // A copy of the last row comes last: it is selected and shown, however often it is done.
    for (int copy = 1; copy <= 3; ++copy) {
        ds::QueueInput(QStringLiteral("Copie %1").arg(copy), true);
        w->Duplicate->click();
        QCOMPARE(SelectedName(*w), QStringLiteral("Copie %1").arg(copy));
        // Each copy lands on the final row, because a copy comes after every active scenario and
        // none is set aside here.
        QCOMPARE(w->List->currentIndex().row(), testsupport::ListRowCount(w->List) - 1);
        QVERIFY2(SelectionInView(*w), qPrintable(QString::number(copy)));
    }
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("scenario_manager_after_copy")));

    // From the top: setting aside moves the row to the end of the list, and the view follows it.
    w->List->scrollToTop();
    // Bravo is first in the list, so after scrolling to the top the selection starts in view.
    SelectByName(*w, QStringLiteral("Bravo"));
    w->ToggleAside->click();
    QCOMPARE(SelectedName(*w), QStringLiteral("Bravo"));
    QVERIFY(SelectionInView(*w));
    w->ToggleAside->click();
    // Reactivating returns Bravo to row 0, and the view must scroll back up to it.
    QCOMPARE(w->List->currentIndex().row(), 0);
    QVERIFY(SelectionInView(*w));
    QCOMPARE(ds::PendingAnswers(), 0);
}

void ScenarioManagerTest::clickOnTheSelectedRowShowsTheStoredState()
{
    // The window is exposed so that the row's on-screen position is real and the mouse click lands
    // on it.
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    w->Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w->Dialog.get()));
    SelectByName(*w, QStringLiteral("Bravo"));
    // Bravo's position is kept for both clicks below; neither change behind the window is followed
    // by a refill, so the row remains at the same place.
    const QPoint bravo = w->List->visualRect(w->List->currentIndex()).center();

    // Changed behind the window (another program on the same file): a click shows what is stored.
    storage::BindInt(1, static_cast<int32_t>(bravo_));
    storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0 WHERE id = ?"));
    // Clicking the row that is already selected still reads the stored state, so the detail and
    // the toggle caption show the scenario as set aside.
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, Qt::NoModifier, bravo);
    QCOMPARE(SelectedName(*w), QStringLiteral("Bravo"));
    QVERIFY(w->Detail->text().endsWith(QStringLiteral("Scénario mis de côté : absent de la liste S.\n")));
    QCOMPARE(w->ToggleAside->text(), QStringLiteral("Réactiver"));

    // Deleted behind the window: the same click leaves nothing to act on.
    storage::BindInt(1, static_cast<int32_t>(bravo_));
    storage::ExecSql(QStringLiteral("DELETE FROM developments WHERE id = ?"));
    // The row still shows, but the read finds no scenario, so the detail empties and every
    // per-scenario button turns off.
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, Qt::NoModifier, bravo);
    QCOMPARE(w->Detail->text(), QString());
    for (QPushButton* b : {w->Load, w->Edit, w->Duplicate, w->Delete, w->ToggleAside, w->Memo})
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(w->Tools->isEnabled());

    // Another row brings the buttons back.
    SelectByName(*w, QStringLiteral("Alpha"));
    QVERIFY(w->Load->isEnabled());
}

void ScenarioManagerTest::totalOfLongStepsIsNotWrapped()
{
    // Each step holds the longest duration there is; their sum does not fit 32 bits.
    const int64_t longest = AddScenario(QStringLiteral("Très long"), 0);
    // Each step lasts 2147483647 s, the largest 32-bit signed value, so the sum, 4294967294, is
    // above that limit.
    AddStep(longest, 1, QStringLiteral("Un"), 2147483647, 0);
    AddStep(longest, 2, QStringLiteral("Deux"), 2147483647, 0);
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    const int row = Names(*w).indexOf(QStringLiteral("Très long"));
    QVERIFY(row >= 0);
    // 4294967294 s is 1193046 h (4294965600 s), plus 1694 s, which is 28 min 14 s, hence
    // 1193046:28:14, with the hours not reduced to a day count.
    QCOMPARE(RowTexts(*w, row).at(3), QStringLiteral("1193046:28:14"));
    timer::DevelopmentRecord record;
    QCOMPARE(timer::LoadDevelopment(longest, record), 1);
    // The loaded record keeps the same total as a 64-bit value.
    QCOMPARE(record.TotalSec, int64_t(4294967294));
}

// Notes of thousands of characters and a word longer than the detail's width: the word breaks
// within the detail and the text ends with "…" where the detail stops.
void ScenarioManagerTest::longDescriptionShowsWhereItIsCut()
{
    // Stores notes of 400 'N', one space, then 3000 'n' on the set-aside scenario, so the long run
    // cannot break at a space.
    storage::BindText(1, QString(400, QLatin1Char('N')) + QStringLiteral(" ") + QString(3000, QLatin1Char('n')));
    storage::BindInt(2, static_cast<int32_t>(process_));
    QCOMPARE(storage::ExecSql(QStringLiteral("UPDATE developments SET notes = ? WHERE id = ?")), 1);
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    SelectByName(*w, QStringLiteral("C-41 maison"));
    QVERIFY(w->Detail->text().contains(QString(3000, QLatin1Char('n'))));
    // The label's text holds the whole notes, while ShownLabelText gives what the label actually
    // displays after cutting.
    const QString shown = platform::ShownLabelText(w->Detail);
    QVERIFY2(shown.startsWith(QStringLiteral("Procédé (suite seule, sans révélateur)\n")) && shown.endsWith(QStringLiteral("…")),
             qPrintable(shown.left(200)));
    const QFontMetrics metrics(w->Detail->font());
    // Each displayed line must fit the label's width, which shows that the long word was broken
    // rather than left to overflow.
    for (const QString& line : shown.split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line) <= w->Detail->width(), qPrintable(line.left(60)));
    // The displayed lines, counted by their line breaks, must fit the label's height.
    QVERIFY(shown.count(QLatin1Char('\n')) * metrics.lineSpacing() <= w->Detail->height());
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("scenario_manager_long_notes")));
}

void ScenarioManagerTest::mainWindowAfterTheManagerCloses()
{
    // Nothing changed: the run stays exactly as it was.
    timer::SelectedStepIndex = 1;
    // Marks a step of the run as finished, so that it is visible whether the run was rebuilt or
    // kept.
    timer::RunSteps[0].Finished = 1;
    editing::ScenarioListChanged = 0;
    // With the change flag at 0, the scenario, the selected step and the run state are all kept.
    editing::ReselectAfterScenarioManager(0);
    QCOMPARE(timer::CurrentDevelopmentId, alpha_);
    QCOMPARE(timer::SelectedStepIndex, 1);
    QCOMPARE(timer::RunSteps[0].Finished, 1);

    // Changed, the current scenario still active: selected again, with a fresh run.
    editing::ScenarioListChanged = 1;
    // With the flag set, the same scenario is loaded again, which resets the selected step to 0
    // and clears the finished mark.
    editing::ReselectAfterScenarioManager(0);
    QCOMPARE(timer::CurrentDevelopmentId, alpha_);
    QCOMPARE(timer::SelectedStepIndex, 0);
    QCOMPARE(timer::RunSteps[0].Finished, 0);

    // The current scenario set aside: the first active one.
    SetActive(alpha_, 0);
    // Alpha is no longer active, so the first active scenario, Bravo, becomes current.
    editing::ReselectAfterScenarioManager(0);
    QCOMPARE(timer::CurrentDevelopmentId, bravo_);

    // The last active one set aside: no current scenario.
    SetActive(bravo_, 0);
    SetActive(charlie_, 0);
    // With no active scenario left, the id is 0, the run has no steps, and the name shows the
    // placeholder text.
    editing::ReselectAfterScenarioManager(0);
    QCOMPARE(timer::CurrentDevelopmentId, int64_t(0));
    QVERIFY(timer::RunSteps.empty());
    QCOMPARE(timer::CurrentDevelopmentName, QStringLiteral("Aucun scénario actif"));
}

void ScenarioManagerTest::keyGOpensTheManagerOnlyWhileNothingCounts()
{
    // Routes the main window's manage command to the function that opens the manager; cleanup()
    // removes it afterwards.
    timer::WindowCommands.ManageScenarios = [] { editing::ManageScenariosFromMain(); };
    PressKey(Qt::Key_Space);
    QVERIFY(timer::IsCountdownRunning());
    // While the countdown runs, G only sets the status message and opens no modal window.
    PressKey(Qt::Key_G);
    QCOMPARE(timer::StatusText, QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir la gestion des scénarios"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    PressKey(Qt::Key_Space);   // pause
    QVERIFY(!timer::IsCountdownRunning());

    // Opened: the current scenario is set aside through the window, then it is closed.
    bool shown = false;
    // Starts at Full so that the check below proves the handler ran while ticking was blocked.
    platform::TickMode during = platform::TickMode::Full;
    editingtest::WhenModalTitled(QStringLiteral("Gestion des scénarios"), [&](QDialog* d) {
        shown = true;
        during = platform::CurrentTickMode();
        editingtest::ButtonOf(d, QStringLiteral("Mettre de côté"))->click();
        editingtest::ButtonOf(d, QStringLiteral("Fermer"))->click();
    });
    PressKey(Qt::Key_G);
    QVERIFY(shown);
    // Ticking is blocked while the manager is open and back to Full once it has closed.
    QCOMPARE(during, platform::TickMode::Blocked);
    // The manager set Alpha aside, so closing it moved the main window to the first active
    // scenario, Bravo.
    QCOMPARE(timer::CurrentDevelopmentId, bravo_);
    QCOMPARE(platform::CurrentTickMode(), platform::TickMode::Full);
}

// Reading the list and the copy before a deletion show the busy cursor while they work; none is
// left after, whether the list could be read or not, and the box saying it could not waits
// without it.
void ScenarioManagerTest::busyCursorOnlyWhileTheListIsReadAndTheCopyMade()
{
    bool cursorUnderABox = false;
    // Queues an answer together with a callback that records whether a busy cursor was set while a
    // box waited for its answer; any box seen under the cursor makes the final check fail.
    const auto answer = [&cursorUnderABox](BoxAnswer a) {
        ds::QueueAnswer(a, [&cursorUnderABox] {
            cursorUnderABox = cursorUnderABox || QGuiApplication::overrideCursor() != nullptr;
        });
    };
    // BusyCursorsShown is a running count; comparing it before and after an action shows that the
    // cursor appeared, while the override cursor being null afterwards shows that none is left.
    int64_t shown = platform::BusyCursorsShown();
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    QVERIFY(platform::BusyCursorsShown() > shown);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    SelectByName(*w, QStringLiteral("Alpha"));
    answer(BoxAnswer::Yes);
    shown = platform::BusyCursorsShown();
    w->Delete->click();
    QCOMPARE(Names(*w), QStringList({QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("C-41 maison")}));
    // At least two busy cursors: one for the backup copy and one for reading the list again.
    QVERIFY(platform::BusyCursorsShown() >= shown + 2);   // the copy, the list read again
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    w.reset();
    {
        // Opening under the lock makes the list read fail; the 100 ms wait keeps this short.
        testsupport::OtherProgramLock lock(db_->Path());
        QVERIFY(lock.Locked());
        storage::BusyWaitScope quick(100);
        answer(BoxAnswer::Ok);
        shown = platform::BusyCursorsShown();
        w = editing::BuildScenarioManagerWindow(nullptr);
        // The box that reports the unread list appeared, and its queued callback must have found
        // no busy cursor.
        QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Gestion des scénarios"));
        QVERIFY(platform::BusyCursorsShown() > shown);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
    // No box in this test was answered while a busy cursor was set.
    QVERIFY(!cursorUnderABox);
    QCOMPARE(ds::PendingAnswers(), 0);
}

QTEST_MAIN(ScenarioManagerTest)
#include "test_window_scenario_manager.moc"
