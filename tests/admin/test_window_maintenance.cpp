// The maintenance buttons of the page: the copy beside the database before each destructive
// operation, the questions and typed confirmations, the reports, and the error boxes when
// the copy or the database fails.
#include <cerrno>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/Maintenance.h"
#include "platform/Files.h"
#include <QElapsedTimer>

#include "tests/admin/AdminTestSupport.h"
#include "tests/admin/BusyTestSupport.h"
#include "tests/admin/AdminWindowTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;
using admintest::Column;
using admintest::Exec;
using admintest::ChooseTable;
using admintest::Boxes;
using admintest::LastBoxText;
using platform::BoxAnswer;
using platform::BoxIcon;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;

namespace {



// Reads the status label of the global window. It is valid only while init's window exists.
QString Status()
{
    return admin::AdminWindow->Status->text();
}

} // namespace

// Each test runs on a fresh window over a temporary database that holds table t with three rows.
class MaintenanceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupNow();
    void cleanUpAsksThenCopiesThenReports();
    void copyThatFailsAsksWhetherToGoOn_data();
    void copyThatFailsAsksWhetherToGoOn();
    void integrityReportBox();
    void compactionRefreshesOrReportsTheDatabaseText();
    void emptyTableAsksForTheExactName_data();
    void emptyTableAsksForTheExactName();
    void emptyTableOnALockedDatabase();
    void resetAsksForTheWord_data();
    void resetAsksForTheWord();
    void cleanUpUnderAnotherProgramsLockStopsAndSaysSo();
    void copyUnderAnotherProgramsLockSaysSoWithoutAsking_data();
    void copyUnderAnotherProgramsLockSaysSoWithoutAsking();

private:
    // Lists the backup copies in the database folder by their name pattern, so tests can check how
    // many copies a step left behind.
    QStringList Copies() const
    {
        return QDir(db_->Folder()).entryList({QStringLiteral("*_backup_*.db")}, QDir::Files);
    }

    // env_ supplies the fixed clock that backup names are built from. db_ owns the temporary
    // database that the page opens.
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

// The order matters here. The clock and database exist before the window is built, and t is
// created first so ChooseTable can select it.
void MaintenanceTest::init()
{
    env_ = std::make_unique<Environment>();
    // The fixed clock, taken back by the environment's offset, gives the local stamp that
    // backupNow expects in the copy's name.
    env_->Clock.Utc = 1704164645 - Environment::kUtcOffset;   // 2024-01-02 03:04:05 local
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Clears the admin state left by any earlier test before the window reads it.
    admin::ResetAdminState();
    admin::AdminActionBusyWaitMs = 100;
    QVERIFY(Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); "
                                "INSERT INTO t (name) VALUES ('a'), ('b'), ('c')")));
    // Builds the window with no parent; cleanup destroys it.
    admin::BuildAdminPageWindow(nullptr);
    ChooseTable(QStringLiteral("t"));
}

// Tears down in reverse order. The window goes before the database it reads.
void MaintenanceTest::cleanup()
{
    admin::DestroyAdminPageWindow();
    admin::ResetAdminState();
    db_.reset();
    env_.reset();
}

// The expected copy sits beside the database and is named from the base name, "_backup_" and the
// clock's stamp.
void MaintenanceTest::backupNow()
{
    const QString copy = db_->Folder() + QLatin1Char('/') + QFileInfo(db_->Path()).completeBaseName()
        + QStringLiteral("_backup_20240102_030405.db");
    // The report box needs one Ok.
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->BackupButton->click();
    QCOMPARE(Boxes(), QStringList{QStringLiteral("Sauvegarde | Base copiée vers :\n") + copy});
    QCOMPARE(Status(), QStringLiteral("Sauvegarde créée : ") + copy);
    QVERIFY(QFileInfo(copy).size() > 0);

    // Each failure names its cause: a folder that does not exist, a link at the copy's name
    // (left as it is), a full disk.
    platform::dialogscript::Clear();
    // Points the page at a folder that does not exist. The path is restored right after the click,
    // so a failing check below cannot leave later steps on the wrong path.
    storage::DatabasePath = QStringLiteral("/no/such/folder/x.db");
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->BackupButton->click();
    storage::DatabasePath = db_->Path();
    QCOMPARE(Boxes().size(), 1);
    QVERIFY2(Boxes()[0].startsWith(QStringLiteral("Sauvegarde | La sauvegarde a échoué.\n\n")), qPrintable(Boxes()[0]));
    QVERIFY2(Boxes()[0].contains(QStringLiteral("No such file or directory")), qPrintable(Boxes()[0]));
    // The error box uses the Stop icon.
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, BoxIcon::Stop);

    // Frees the copy's name and puts a link there whose target does not exist. The checks below
    // require the link to stay and the target never to be created.
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::link(db_->Folder() + QStringLiteral("/elsewhere.db"), copy));
    platform::dialogscript::Clear();
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->BackupButton->click();
    QCOMPARE(Boxes(), QStringList{QStringLiteral("Sauvegarde | La sauvegarde a échoué.\n\nunable to put the copy in "
                                                 "place: a symbolic link stands at that name")});
    QVERIFY(QFileInfo(copy).isSymLink());
    QVERIFY(!QFileInfo::exists(db_->Folder() + QStringLiteral("/elsewhere.db")));
    QVERIFY(QFile::remove(copy));

    platform::dialogscript::Clear();
    QueueAnswer(BoxAnswer::Ok);
    // Makes the whole-file write fail at sync with ENOSPC. The fault is cleared before any check,
    // so a failing check cannot carry it into later steps.
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::AtSync, ENOSPC);
    admin::AdminWindow->BackupButton->click();
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
    QCOMPARE(Boxes(), QStringList{QStringLiteral("Sauvegarde | La sauvegarde a échoué.\n\nunable to put the copy in "
                                                 "place: No space left on device")});
    // The failed copy leaves no backup file behind.
    QVERIFY(Copies().isEmpty());
}

void MaintenanceTest::cleanUpAsksThenCopiesThenReports()
{
    // Foreign keys are off only for this insert, so a step pointing at development 999 can exist
    // as an orphan. They are turned back on afterwards.
    QVERIFY(Exec(QStringLiteral("PRAGMA foreign_keys = OFF; "
                                "INSERT INTO steps (development_id, label, duration_sec) VALUES (999, 'x', 5); "
                                "PRAGMA foreign_keys = ON")));
    const QString question = QStringLiteral(
        "Nettoyer les orphelins | Supprime les lignes qui ne sont plus rattachées à rien (étapes sans scénario, temps "
        "sans film, films sans temps...).\n\nCette opération est IRRÉVERSIBLE (une sauvegarde est créée avant). "
        "Continuer ?");
    // Answering No ends the clean-up at the question, before any copy is made.
    QueueAnswer(BoxAnswer::No);
    admin::AdminWindow->CleanOrphansButton->click();
    QCOMPARE(Boxes(), QStringList{question});
    QVERIFY(Copies().isEmpty());

    platform::dialogscript::Clear();
    // Shows the steps table, so the row count taken here can prove the grid was refreshed after
    // the orphan was removed.
    ChooseTable(QStringLiteral("steps"));
    const int before = admin::AdminRowCount;
    // Yes answers the question and Ok closes the report, which is the second box.
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->CleanOrphansButton->click();
    QCOMPARE(Copies().size(), 1);
    QVERIFY(Status().startsWith(QStringLiteral("Sauvegarde créée avant le nettoyage : ")));
    QVERIFY(Status().endsWith(Copies()[0]));
    QCOMPARE(Boxes().size(), 2);
    QVERIFY(Boxes()[1].startsWith(QStringLiteral("Nettoyage terminé | Étapes de scénario orphelines : 1\n")));
    QCOMPARE(admin::AdminRowCount, before - 1);   // the list was refreshed
}

void MaintenanceTest::copyThatFailsAsksWhetherToGoOn_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("No stops") << false;
    QTest::newRow("Yes goes on without a copy") << true;
}

// The typed "t" gets past the name check. The copy then fails at sync and the question about going
// on is answered Yes or No from the row.
void MaintenanceTest::copyThatFailsAsksWhetherToGoOn()
{
    QFETCH(bool, goOn);
    // The disk is full when the copy is put in place: the question names it.
    QueueInput(QStringLiteral("t"), true);
    QueueAnswer(goOn ? BoxAnswer::Yes : BoxAnswer::No);
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::AtSync, ENOSPC);
    admin::AdminWindow->EmptyTableButton->click();
    platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0);
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 2);
    QCOMPARE(shown[1].Headline, QStringLiteral("Sauvegarde impossible"));
    QCOMPARE(shown[1].Text, QStringLiteral("La sauvegarde automatique a échoué.\n\nunable to put the copy in place: No "
                                           "space left on device\n\nContinuer le vidage SANS sauvegarde ?"));
    QVERIFY(Copies().isEmpty());
    QCOMPARE(shown[1].Icon, BoxIcon::Caution);
    QCOMPARE(shown[1].Buttons, platform::BoxButtons::YesNo);
    // Yes empties t without any copy; No leaves its three rows.
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{goOn ? "0" : "3"});
}

void MaintenanceTest::integrityReportBox()
{
    // Only the report box appears, and it takes one Ok.
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->IntegrityButton->click();
    QCOMPARE(Boxes(), QStringList{QStringLiteral(
                          "Contrôle d'intégrité | Intégrité SQLite : ok \nClés étrangères : aucune violation.")});
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, BoxIcon::Information);
}

// A successful compaction shows no box and only sets the status. The grid shows four rows, so it
// was reloaded.
void MaintenanceTest::compactionRefreshesOrReportsTheDatabaseText()
{
    // A row written behind the page's back shows once the page has compacted the base.
    QVERIFY(Exec(QStringLiteral("INSERT INTO t (name) VALUES ('d')")));
    admin::AdminWindow->CompactButton->click();
    QCOMPARE(Status(), QStringLiteral("Base compactée."));
    QCOMPARE(admin::AdminWindow->Grid->rowCount(), 4);
    QVERIFY(platform::dialogscript::Shown().empty());

    // The lock lives until the function returns, so the second click runs entirely under it.
    admintest::WriteLockHolder lock(db_->Path());
    QVERIFY(lock.Locked());
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->CompactButton->click();
    QCOMPARE(Boxes(), QStringList{QStringLiteral("Compactage impossible | VACUUM a échoué.\nLa base de données est occupée par un "
                                                 "autre programme.\n\ndatabase is locked")});
}

// Only the exact name empties the table; neither case nor spaces are forgiven. A closed box counts
// as a refusal with its own box, while empty text with OK cancels without a second box.
void MaintenanceTest::emptyTableAsksForTheExactName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<bool>("refused");
    QTest::newRow("exact name") << "t" << true << true << false;
    QTest::newRow("other case") << "T" << true << false << true;
    QTest::newRow("space before") << " t" << true << false << true;
    QTest::newRow("box closed") << "t" << false << false << true;
    QTest::newRow("empty with OK") << "" << true << false << false;
}

void MaintenanceTest::emptyTableAsksForTheExactName()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(bool, emptied);
    QFETCH(bool, refused);
    QueueInput(typed, confirmed);
    // A refusal shows an Information box, which needs its own Ok.
    if (refused)
        QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->EmptyTableButton->click();
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(shown[0].Headline, QStringLiteral("Vider la table"));
    QCOMPARE(shown[0].Text, QStringLiteral("ATTENTION : toutes les lignes de « t » seront supprimées, ainsi que les "
                                           "lignes liées en cascade.\nOpération IRRÉVERSIBLE (une sauvegarde est créée "
                                           "avant).\n\nPour confirmer, tapez exactement le nom de la table :"));
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{emptied ? "0" : "3"});
    // A copy is made only when the table is really emptied.
    QCOMPARE(Copies().size(), emptied ? 1 : 0);
    if (emptied) {
        QCOMPARE(Status(), QStringLiteral("Table « t » vidée."));
        // After emptying, the page shows one page and zero rows.
        QCOMPARE(admin::AdminWindow->PageLabel->text(), QStringLiteral("Page 1 / 1  -  0 ligne(s)"));
    }
    if (refused) {
        QCOMPARE(int(shown.size()), 2);
        QCOMPARE(shown[1].Headline + QStringLiteral(" | ") + shown[1].Text,
                 QStringLiteral("Vider la table | Le nom saisi ne correspond pas : opération annulée."));
        QCOMPARE(shown[1].Icon, BoxIcon::Information);
    } else {
        QCOMPARE(int(shown.size()), 1);
    }
}

void MaintenanceTest::emptyTableOnALockedDatabase()
{
    // Another program holds a write lock. The test checks only the last box and that t keeps its
    // three rows.
    admintest::WriteLockHolder lock(db_->Path());
    QVERIFY(lock.Locked());
    QueueInput(QStringLiteral("t"), true);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->EmptyTableButton->click();
    QCOMPARE(Boxes().last(), QStringLiteral("Vidage impossible | La table n'a pas été vidée.\nLa base de données est occupée par un "
                            "autre programme.\n\ndatabase is locked"));
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{"3"});
}

// The same pattern as emptyTableAsksForTheExactName_data, here for the typed word. The row with
// spaces around it shows the text is not trimmed.
void MaintenanceTest::resetAsksForTheWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the word") << "REINITIALISER" << true << true << false;
    QTest::newRow("lower case") << "reinitialiser" << true << false << true;
    QTest::newRow("space around") << " REINITIALISER " << true << false << true;
    QTest::newRow("box closed") << "REINITIALISER" << false << false << true;
    QTest::newRow("empty with OK") << "" << true << false << false;
}

void MaintenanceTest::resetAsksForTheWord()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(bool, reset);
    QFETCH(bool, refused);
    // Selects sequences before the reset. The checks below require the page to still show
    // sequences afterwards, with three rows.
    ChooseTable(QStringLiteral("sequences"));
    QueueInput(typed, confirmed);
    if (refused)
        QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ResetButton->click();
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(shown[0].Headline, QStringLiteral("Réinitialiser la base"));
    QVERIFY(shown[0].Text.endsWith(QStringLiteral("\n\nPour confirmer, tapez : REINITIALISER")));
    // After a reset, table t from init has no rows, and one copy was made before it.
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{reset ? "0" : "3"});
    QCOMPARE(Copies().size(), reset ? 1 : 0);
    if (reset) {
        QCOMPARE(Status(), QStringLiteral("Base réinitialisée avec les données d'exemple."));
        QCOMPARE(admin::AdminTable, QStringLiteral("sequences"));
        QCOMPARE(admin::AdminWindow->PageLabel->text(), QStringLiteral("Page 1 / 1  -  3 ligne(s)"));
    }
    if (refused)
        QCOMPARE(shown.back().Headline + QStringLiteral(" | ") + shown.back().Text,
                 QStringLiteral("Réinitialiser la base | Confirmation incorrecte : opération annulée."));
    // A refusal adds exactly one box to the question.
    QCOMPARE(int(shown.size()), refused ? 2 : 1);
}

void MaintenanceTest::cleanUpUnderAnotherProgramsLockStopsAndSaysSo()
{
    // The holder gets 2000 as its second argument. The clean-up must give up in under 1500 ms,
    // which a wait per statement would exceed.
    admintest::WriteLockHolder lock(db_->Path(), 2000);
    QVERIFY(lock.Locked());
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    QElapsedTimer elapsed;
    elapsed.start();
    admin::AdminWindow->CleanOrphansButton->click();
    // One wait for the whole clean-up, not one per statement.
    QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(int(shown.size()), 2);
    QCOMPARE(shown[1].Headline + QStringLiteral(" | ") + shown[1].Text,
             QStringLiteral("Nettoyage impossible | Aucune ligne n'a été traitée.\nLa base de données est occupée "
                            "par un autre programme.\n\ndatabase is locked"));
    QCOMPARE(shown[1].Icon, BoxIcon::Stop);
}

// Backup puts the busy text after its own failure line. Emptying and reset put it in a "Sauvegarde
// impossible" box instead of the go-on question.
void MaintenanceTest::copyUnderAnotherProgramsLockSaysSoWithoutAsking_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    const QString busy =
        QStringLiteral("La base de données est occupée par un autre programme.\n\ndatabase is locked");
    QTest::newRow("Sauvegarder la base") << "backup" << QString()
                                         << QStringLiteral("Sauvegarde | La sauvegarde a échoué.\n") + busy;
    QTest::newRow("before emptying") << "empty" << "t" << QStringLiteral("Sauvegarde impossible | ") + busy;
    QTest::newRow("before the reset") << "reset" << "REINITIALISER"
                                      << QStringLiteral("Sauvegarde impossible | ") + busy;
}

void MaintenanceTest::copyUnderAnotherProgramsLockSaysSoWithoutAsking()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    // Under this exclusive lock the copy itself fails, so each button must stop without asking
    // whether to go on.
    admintest::ExclusiveLockHolder lock(db_->Path());
    QVERIFY(lock.Locked());
    // Backup needs no typed text, so its row leaves typed empty and queues no input.
    if (!typed.isEmpty())
        QueueInput(typed, true);
    // The stop box; no question whether to go on without a copy.
    QueueAnswer(BoxAnswer::Ok);
    QElapsedTimer elapsed;
    elapsed.start();
    // Picks the button from the row's name. Any name other than backup or empty selects reset.
    admin::AdminPageWindow& w = *admin::AdminWindow;
    (button == QStringLiteral("backup") ? w.BackupButton
     : button == QStringLiteral("empty") ? w.EmptyTableButton
                                         : w.ResetButton)
        ->click();
    QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(LastBoxText(), box);
    QCOMPARE(platform::dialogscript::Shown().back().Icon, BoxIcon::Stop);
    QVERIFY(Copies().isEmpty());
    // The lock is released before counting, so the query can read t. Three rows show nothing was
    // emptied or reset.
    lock.Release();
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{"3"});
}

QTEST_MAIN(MaintenanceTest)
#include "test_window_maintenance.moc"
