// The table and folder CSV buttons of the administration page, pressed with scripted boxes:
// file and folder dialogs, the import-mode question and its typed word, the copy before an
// import, the boxes and the status line after each export and import.
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/TableCsvActions.h"
#include "storage/Paths.h"
#include "tests/admin/CsvActionsTestSupport.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/WindowArtifacts.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;
using csvtest::BackupsBeside;
using csvtest::Headlines;
using csvtest::LastShown;
using csvtest::Status;
using platform::BoxAnswer;
using platform::BoxIcon;
using platform::dialogscript::DialogKind;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;
using platform::dialogscript::QueuePath;


// Each slot runs against a page that init opens through OpenCsvPage and cleanup closes, so every
// slot starts from the same database and a fresh output folder; the scripted answers are queued
// before each button press and are used in the order the dialogs appear.
class CsvActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportTableName_data();
    void exportTableName();
    void exportTableExistingFileAndFailure();
    void importMode_data();
    void importMode();
    void importIntoTable();
    void importUnderAnotherProgramsLock();
    void folderExportAndImport();
    void oddTablesOnThePageAndInTheFolderExport();

private:
    // State shared by the slots: Db gives the database folder and path, and Out is the temporary
    // folder that the exported and imported files live in.
    csvtest::CsvPage page_;
};

void CsvActionsTest::init()
{
    QVERIFY(csvtest::OpenCsvPage(page_));
}

void CsvActionsTest::cleanup()
{
    csvtest::CloseCsvPage(page_);
}

// "chosen" is the name typed in the save dialog, relative to Out, and "written" is the file
// expected. For example, "films.txt" gets ".csv" added, while "FILMS.CSV" is kept because the
// extension test ignores case. "v1.2/films" shows that a dot in a folder name is not taken for an
// extension, and an empty name stands for a cancelled dialog.
void CsvActionsTest::exportTableName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "films" << "films.csv";
    QTest::newRow("other extension") << "films.txt" << "films.txt.csv";
    QTest::newRow("capitals kept") << "FILMS.CSV" << "FILMS.CSV";
    QTest::newRow("dot in a folder name") << "v1.2/films" << "v1.2/films.csv";
    QTest::newRow("cancelled") << "" << "";
}

void CsvActionsTest::exportTableName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The folder is made again for each data row, which works only because init gives each row a
    // fresh Out; the "dot in a folder name" row saves into it.
    QVERIFY(QDir(page_.Out->path()).mkdir(QStringLiteral("v1.2")));
    // An empty path makes the scripted save dialog behave as if it were cancelled.
    QueuePath(chosen.isEmpty() ? QString() : page_.Out->filePath(chosen));
    admin::AdminWindow->ExportTableButton->click();
    // The first recorded dialog is the save dialog, which proposes films.csv in the database
    // folder. The size check below proves that no overwrite or error box followed it.
    const auto& dialog = platform::dialogscript::Shown().front();
    QCOMPARE(dialog.Kind, DialogKind::SaveFile);
    QCOMPARE(dialog.Headline, QStringLiteral("Exporter la table « films » en CSV"));
    QCOMPARE(dialog.Text, page_.Db->Folder() + QStringLiteral("/films.csv"));
    QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
    // A cancelled dialog writes nothing and leaves the status line empty.
    if (written.isEmpty()) {
        QCOMPARE(Status(), QString());
        return;
    }
    const QString path = page_.Out->filePath(written);
    QVERIFY(QFile::exists(path));
    // films holds 3 rows in the page's database, and the status names the full path, including any
    // ".csv" that was added.
    QCOMPARE(Status(), QStringLiteral("3 ligne(s) exportée(s) vers ") + path);
}

void CsvActionsTest::exportTableExistingFileAndFailure()
{
    const QString path = page_.Out->filePath(QStringLiteral("films.csv"));
    QVERIFY(csvtest::WriteBytes(path, "old"));
    QueuePath(path);
    // The path is used by the save dialog and the No by the "Le fichier existe déjà" box, so the
    // file keeps its "old" bytes.
    QueueAnswer(BoxAnswer::No);
    admin::AdminWindow->ExportTableButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Exporter"));
    QCOMPARE(LastShown().Text, QStringLiteral("Le fichier existe déjà :\n") + path + QStringLiteral("\n\nLe remplacer ?"));
    QCOMPARE(LastShown().Icon, BoxIcon::Caution);
    QCOMPARE(csvtest::ReadBytes(path), QByteArray("old"));

    QueuePath(path);
    QueueAnswer(BoxAnswer::Yes);
    admin::AdminWindow->ExportTableButton->click();
    // The replaced file starts with the UTF-8 byte order mark, then the header with ";" between
    // the names and CRLF at the end of the line.
    QVERIFY(csvtest::ReadBytes(path).startsWith("\xEF\xBB\xBFid;name\r\n"));
    QCOMPARE(Status(), QStringLiteral("3 ligne(s) exportée(s) vers ") + path);

    // A folder that does not exist.
    const QString nowhere = page_.Out->filePath(QStringLiteral("missing/films.csv"));
    // The save fails because its folder is missing; the Ok answers the error box, which the next
    // checks read.
    QueuePath(nowhere);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportTableButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Exporter"));
    // The box names the cause, in the system's words.
    QCOMPARE(LastShown().Text, QStringLiteral("L'export a échoué (fichier non créé ?) :\n") + nowhere
                                   + QStringLiteral("\n\n") + QString::fromLocal8Bit(::strerror(ENOENT)));
    // A failed export uses the stop icon, while the earlier question used the caution icon.
    QCOMPARE(LastShown().Icon, BoxIcon::Stop);

    // No table shown: the buttons do nothing.
    admin::AdminTable.clear();
    platform::dialogscript::Clear();
    // These are called directly rather than through the buttons; with AdminTable empty, neither
    // opens any dialog, so the record stays empty after Clear.
    admin::ExportCurrentTable();
    admin::ImportIntoCurrentTable();
    QVERIFY(platform::dialogscript::Shown().empty());
}

// "answer" goes to the mode box (Yes to merge, No to replace, Cancel to stop). "typed" and
// "confirmed" go to the input box that only No opens. "mode" is the value AskImportMode must
// return, and "refusedBox" says whether the "Confirmation incorrecte" box must follow. The word is
// compared exactly: " REMPLACER" or "remplacer" gives 0 with the box, and the exact word in a
// closed box is refused too. An empty word confirmed with OK gives 0 without the box.
void CsvActionsTest::importMode_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refusedBox");
    const int yes = int(BoxAnswer::Yes);
    const int no = int(BoxAnswer::No);
    QTest::newRow("yes merges") << yes << "" << true << 1 << false;
    QTest::newRow("cancel") << int(BoxAnswer::Cancel) << "" << true << 0 << false;
    QTest::newRow("exact word replaces") << no << "REMPLACER" << true << 2 << false;
    QTest::newRow("lower case") << no << "remplacer" << true << 0 << true;
    QTest::newRow("space before") << no << " REMPLACER" << true << 0 << true;
    QTest::newRow("space after") << no << "REMPLACER " << true << 0 << true;
    QTest::newRow("box closed") << no << "REMPLACER" << false << 0 << true;
    QTest::newRow("empty with OK") << no << "" << true << 0 << false;
}

void CsvActionsTest::importMode()
{
    QFETCH(int, answer);
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(int, mode);
    QFETCH(bool, refusedBox);
    // The queue follows the order of the dialogs: the mode box, then the input box only after No,
    // then Ok for the refusal box when one is expected.
    QueueAnswer(BoxAnswer(answer));
    if (BoxAnswer(answer) == BoxAnswer::No)
        QueueInput(typed, confirmed);
    if (refusedBox)
        QueueAnswer(BoxAnswer::Ok);
    // The argument is the phrase that names the target; it appears both in the headline and in the
    // warning.
    QCOMPARE(admin::AskImportMode(QStringLiteral("la table « films »")), mode);
    const auto& shown = platform::dialogscript::Shown();
    QCOMPARE(shown.front().Headline, QStringLiteral("Importer dans la table « films »"));
    QCOMPARE(shown.front().Buttons, platform::BoxButtons::YesNoCancel);
    QVERIFY(shown.front().Text.startsWith(QStringLiteral("Comment importer ?\n\nOUI : AJOUTER / METTRE À JOUR")));
    if (BoxAnswer(answer) == BoxAnswer::No) {
        QCOMPARE(shown.at(1).Headline, QStringLiteral("Remplacer le contenu"));
        QCOMPARE(shown.at(1).Text, QStringLiteral("ATTENTION : le contenu actuel de la table « films » sera SUPPRIMÉ puis "
                                                  "remplacé par le fichier.\nPour confirmer, tapez : REMPLACER"));
    }
    // The refusal text is the last one shown exactly when refusedBox is set; on Yes or Cancel, the
    // last one shown is the mode box itself.
    QCOMPARE(LastShown().Text == QStringLiteral("Confirmation incorrecte : opération annulée."), refusedBox);
    if (refusedBox)
        QCOMPARE(LastShown().Icon, BoxIcon::Information);
}

void CsvActionsTest::importIntoTable()
{
    const QString file = page_.Out->filePath(QStringLiteral("in.csv"));
    // "couleur" is not a column of films, so it is reported as ignored. The third line leaves id
    // empty.
    QVERIFY(csvtest::WriteBytes(file, "id;name;couleur\n21;HP5+;noir\n;Delta 100;\n"));
    // Merge: two rows, a copy of the database first, the report and the status.
    QueuePath(file);
    QueueAnswer(BoxAnswer::Yes);
    // The Ok answers the "Import terminé" report box.
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportTableButton->click();
    QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Importer un CSV dans la table « films »"));
    // The open dialog starts in the database folder, given with a trailing "/" and no file name.
    QCOMPARE(platform::dialogscript::Shown().front().Text, page_.Db->Folder() + QLatin1Char('/'));
    QCOMPARE(LastShown().Headline, QStringLiteral("Import terminé"));
    QCOMPARE(LastShown().Text,
             QStringLiteral("2 ligne(s) importée(s).\nColonnes ignorées (absentes de la table) : couleur"));
    QCOMPARE(Status(), QStringLiteral("Import CSV dans films : 2 ligne(s)."));
    // The merge first made one copy of the database beside it.
    QCOMPARE(BackupsBeside(page_.Db->Folder()).size(), 1);
    // films had 3 rows and ends with 4 after 2 rows were imported, so one of them updated an
    // existing row instead of adding one.
    QCOMPARE(admin::AdminRowCount, 4);

    // A refused row: nothing kept, the stop box.
    QVERIFY(csvtest::WriteBytes(file, "id;name\n90;Neuf\n91\n"));
    QueuePath(file);
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportTableButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Import annulé"));
    QCOMPARE(LastShown().Icon, BoxIcon::Stop);
    QCOMPARE(LastShown().Text, QStringLiteral("IMPORT ANNULÉ : 1 ligne(s) refusée(s), aucune donnée n'a été modifiée.\n\n"
                                              "ligne 3 : 1 colonne(s) au lieu de 2.\n"));
    // Still 4 rows, the count left by the merge above.
    QCOMPARE(csvtest::QueryInt(QStringLiteral("SELECT COUNT(*) FROM films")), 4);

    // Replace after the typed word: the table holds the file alone, and the cascade removed
    // the development times of the films that went.
    QVERIFY(csvtest::WriteBytes(file, "name\nSeul\n"));
    QueuePath(file);
    QueueAnswer(BoxAnswer::No);
    QueueInput(QStringLiteral("REMPLACER"), true);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportTableButton->click();
    // The report says what went, here and through the cascades.
    QCOMPARE(LastShown().Text, QStringLiteral("1 ligne(s) importée(s).\nLignes supprimées : 4. Par suite : dev_times 3 "
                                              "supprimée(s), developments 2 lien(s) vidé(s)."));
    // Only the file's single row remains in films.
    QCOMPARE(csvtest::QueryColumn(QStringLiteral("SELECT name FROM films")), QStringList{QStringLiteral("Seul")});
    QCOMPARE(csvtest::QueryInt(QStringLiteral("SELECT COUNT(*) FROM dev_times")), 0);
    QCOMPARE(admin::AdminRowCount, 1);

    // Cancelled dialog, or mode 0: no copy, no box.
    const int copies = BackupsBeside(page_.Db->Folder()).size();
    platform::dialogscript::Clear();
    QueuePath(QString());
    admin::AdminWindow->ImportTableButton->click();
    QueuePath(file);
    QueueAnswer(BoxAnswer::Cancel);
    admin::AdminWindow->ImportTableButton->click();
    // Three dialogs: the cancelled path on the first press, then the path and the cancelled mode
    // box on the second. No report box is shown.
    QCOMPARE(int(platform::dialogscript::Shown().size()), 3);
    QCOMPARE(BackupsBeside(page_.Db->Folder()).size(), copies);
}

void CsvActionsTest::importUnderAnotherProgramsLock()
{
    const QString file = page_.Out->filePath(QStringLiteral("in.csv"));
    QVERIFY(csvtest::WriteBytes(file, "id;name\n21;HP5+\n"));
    const QStringList films = csvtest::TableRows(QStringLiteral("films"));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open_v2(page_.Db->Path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A second connection starts an exclusive transaction that it holds until the ROLLBACK below.
    // The DELETE with WHERE 0 matches no row, so it changes nothing.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; DELETE FROM settings WHERE 0", nullptr, nullptr, nullptr), SQLITE_OK);
    // The copy fails because of the lock: the box says so, and going on without a copy is
    // not offered.
    for (int mode : {1, 2}) {
        platform::dialogscript::Clear();
        QueuePath(file);
        // In both modes the import stops at the failed copy, after the question (and, in mode 2,
        // the typed word) but before any change to the data.
        QueueAnswer(mode == 1 ? BoxAnswer::Yes : BoxAnswer::No);
        if (mode == 2)
            QueueInput(QStringLiteral("REMPLACER"), true);
        QueueAnswer(BoxAnswer::Ok);
        admin::AdminWindow->ImportTableButton->click();
        QCOMPARE(LastShown().Headline, QStringLiteral("Sauvegarde impossible"));
        QCOMPARE(LastShown().Icon, BoxIcon::Stop);
        // The box text is the storage module's sentence for a busy database, followed by SQLite's
        // own "database is locked" message.
        QCOMPARE(LastShown().Text, storage::BusyDatabaseSentence() + QStringLiteral("\n\ndatabase is locked"));
    }
    // The lock is released before films is read back and compared.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    // Neither attempt changed films or left a copy behind.
    QCOMPARE(csvtest::TableRows(QStringLiteral("films")), films);
    QCOMPARE(BackupsBeside(page_.Db->Folder()).size(), 0);
}

void CsvActionsTest::folderExportAndImport()
{
    const QString folder = page_.Out->path();
    QueuePath(folder);
    // The Ok answers the "Export terminé" box.
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportAllButton->click();
    QCOMPARE(platform::dialogscript::Shown().front().Headline,
             QStringLiteral("Dossier où créer l'export (un sous-dossier daté sera créé)"));
    const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one dated subfolder was made, since Out starts empty in each slot.
    QCOMPARE(made.size(), 1);
    QVERIFY(made.front().startsWith(QStringLiteral("Velorane_export_")));
    const QString subfolder = storage::JoinPath(folder, made.front());
    QCOMPARE(LastShown().Headline, QStringLiteral("Export terminé"));
    // The page's database has 8 data tables, one file each; the report adds the note about the
    // technical tables that are left out.
    QCOMPARE(LastShown().Text, QStringLiteral("8 fichier(s) CSV créés dans :\n") + subfolder
                                   + QStringLiteral("\n\n(les tables techniques - reprise après incident, suivi des "
                                                    "imports - ne sont pas exportées)"));
    QCOMPARE(Status(), QStringLiteral("Export de 8 table(s) vers ") + subfolder);

    // Again within the same second: the subfolder exists.
    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportAllButton->click();
    QCOMPARE(LastShown().Text, QStringLiteral("Impossible de créer le sous-dossier dans :\n") + folder
                                   + QStringLiteral("\n\n") + QString::fromLocal8Bit(::strerror(EEXIST)));
    QCOMPARE(LastShown().Icon, BoxIcon::Stop);

    // The folder back, merging: every row counted, nothing changed.
    int64_t rows = 0;
    for (const char* table : csvtest::kDataTables)
        rows += csvtest::QueryInt(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table));
    QueuePath(subfolder);
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportFolderButton->click();
    // The last three headlines are the folder dialog, the mode box and the report.
    QCOMPARE(Headlines().mid(Headlines().size() - 3),
             (QStringList{QStringLiteral("Dossier contenant les fichiers <table>.csv"),
                          QStringLiteral("Importer dans TOUTES les tables présentes dans le dossier"),
                          QStringLiteral("Import terminé")}));
    QCOMPARE(LastShown().Text, QStringLiteral("8 fichier(s) importé(s), ") + QString::number(rows)
                                   + QStringLiteral(" ligne(s).\n") + QString::number(rows)
                                   + QStringLiteral(" ligne(s) importée(s)."));
    QCOMPARE(Status(), QStringLiteral("Import du dossier ") + subfolder + QStringLiteral(" : ") + QString::number(rows)
                           + QStringLiteral(" ligne(s)."));
    // After the folder import, the page shows films again.
    QCOMPARE(admin::AdminTable, QStringLiteral("films"));

    // A folder without table files, in replace mode: the stop box, nothing emptied.
    QueuePath(page_.Db->Folder());
    QueueAnswer(BoxAnswer::No);
    QueueInput(QStringLiteral("REMPLACER"), true);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportFolderButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Import annulé"));
    QCOMPARE(LastShown().Text,
             QStringLiteral("0 ligne(s) importée(s).\nAucun fichier <table>.csv trouvé dans ce dossier.\n"));
    QCOMPARE(csvtest::QueryInt(QStringLiteral("SELECT COUNT(*) FROM films")), 3);
}

// A table named like SQLite's own, one too wide for the page to show, two whose file names
// meet without regard to case, one whose name holds "/": the page lists and says each, and
// "Exporter tout" writes every one into a file of its own (the export reads one value a column,
// so the wide table goes out too).
void CsvActionsTest::oddTablesOnThePageAndInTheFolderExport()
{
    // 1000 column names for the table "wide"; only c0 gets a value below.
    QStringList wideColumns;
    for (int i = 0; i < 1000; ++i)
        wideColumns << QStringLiteral("c") + QString::number(i);
    QVERIFY(csvtest::Exec(
        QStringLiteral("CREATE TABLE sqlitenotes (id INTEGER PRIMARY KEY, t TEXT); INSERT INTO sqlitenotes VALUES (1, 'n');"
                       "CREATE TABLE \"Été\" (x); INSERT INTO \"Été\" VALUES ('upper');"
                       "CREATE TABLE \"été\" (x); INSERT INTO \"été\" VALUES ('lower');"
                       "CREATE TABLE \"a/b\" (x); INSERT INTO \"a/b\" VALUES ('slash');"
                       "CREATE TABLE wide (")
        + wideColumns.join(QStringLiteral(", ")) + QStringLiteral("); INSERT INTO wide (c0) VALUES (1)")));
    // The page is rebuilt so that its table list includes the tables just made.
    admin::DestroyAdminPageWindow();
    admin::BuildAdminPageWindow(nullptr);
    QComboBox* combo = admin::AdminWindow->TableCombo;
    for (const QString& table : {QStringLiteral("sqlitenotes"), QStringLiteral("wide"), QStringLiteral("a/b")})
        QVERIFY2(combo->findText(table) >= 0, qPrintable(table));
    // sqlite_sequence is absent from the list, while sqlitenotes, whose name starts the same way,
    // is listed.
    QCOMPARE(combo->findText(QStringLiteral("sqlite_sequence")), -1);

    const QString tooWide = QStringLiteral("La table « wide » a 1000 colonnes, plus que SQLite n'en lit à la fois");
    // Choosing "wide" still sets AdminTable, but the grid stays empty and the status explains why.
    combo->setCurrentIndex(combo->findText(QStringLiteral("wide")));
    QCOMPARE(admin::AdminTable, QStringLiteral("wide"));
    QCOMPARE(Status(), tooWide + QStringLiteral(" : ses lignes ne peuvent pas être affichées."));
    QCOMPARE(admin::AdminWindow->Grid->rowCount(), 0);
    QVERIFY(testsupport::SaveWindowArtifact(admin::AdminWindow->Dialog.get(), QStringLiteral("admin_page_too_wide")));
    // Choosing a table that can be shown clears the status and fills the grid.
    combo->setCurrentIndex(combo->findText(QStringLiteral("sqlitenotes")));
    QCOMPARE(Status(), QString());
    QCOMPARE(admin::AdminWindow->Grid->rowCount(), 1);

    const QString folder = page_.Out->path();
    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportAllButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Export terminé"));
    const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    const QString subfolder = storage::JoinPath(folder, made.front());
    // The 13 files are the 8 data tables plus the 5 tables made above. The report names the two
    // tables whose file names differ from their own: "a/b" is written as "a_b.csv", and "été",
    // whose name meets "Été" when case is ignored, gets " (2)".
    QCOMPARE(LastShown().Text,
             QStringLiteral("13 fichier(s) CSV créés dans :\n") + subfolder
                 + QStringLiteral("\n\n(les tables techniques - reprise après incident, suivi des imports - ne sont pas "
                                  "exportées)\n\nLa table « a/b » est écrite dans « a_b.csv » : « Importer un dossier » ne "
                                  "la reprendra pas sous ce nom.\nLa table « été » est écrite dans « été (2).csv » : « Importer "
                                  "un dossier » ne la reprendra pas sous ce nom."));
    QStringList files = QDir(subfolder).entryList(QDir::Files);
    QCOMPARE(files.size(), 13);
    for (const QString& name : {QStringLiteral("sqlitenotes.csv"), QStringLiteral("a_b.csv"), QStringLiteral("Été.csv"),
                                QStringLiteral("été (2).csv"), QStringLiteral("wide.csv")})
        QVERIFY2(files.contains(name), qPrintable(name));
    // Each of the two case-variant files holds its own table's row.
    QVERIFY(csvtest::ReadBytes(storage::JoinPath(subfolder, QStringLiteral("Été.csv"))).contains("upper"));
    QVERIFY(csvtest::ReadBytes(storage::JoinPath(subfolder, QStringLiteral("été (2).csv"))).contains("lower"));
    QCOMPARE(Status(), QStringLiteral("Export de 13 table(s) vers ") + subfolder);

    // The folder back: the import names the files it did not take and the tables it left.
    QueuePath(subfolder);
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportFolderButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Import terminé"));
    QVERIFY2(LastShown().Text.endsWith(
                 QStringLiteral("\n\nFichiers non repris (aucune table de données à leur nom exact, ou vides) : a_b.csv, "
                                "été (2).csv\nTables laissées telles quelles (aucun fichier à leur nom dans le dossier) : "
                                "a/b, été")),
             qPrintable(LastShown().Text));
}

QTEST_MAIN(CsvActionsTest)
#include "test_window_table_csv_actions.moc"
