// The resource-format buttons of the administration page, pressed with scripted boxes: the
// dated subfolders of the exports, the re-import of the resources folder and the import of a
// chosen folder, with their questions, copies, boxes and status lines.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "csvimport/ResourceImport.h"
#include "platform/Files.h"
#include "storage/Db.h"
#include "storage/Paths.h"
#include "tests/admin/BusyTestSupport.h"
#include "tests/admin/CsvActionsTestSupport.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;
using csvtest::BackupsBeside;
using csvtest::LastShown;
using csvtest::Status;
using platform::BoxAnswer;
using platform::BoxIcon;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueuePath;

// Each test clicks a button of the admin window after queueing the answers that the scripted
// dialogs will consume, in order. It then checks the recorded boxes, the status line, the files on
// disk and the database.
class ResourceActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resourceExports();
    void failedExportsLeaveNothingAndNameTheValue_data();
    void failedExportsLeaveNothingAndNameTheValue();
    void exportsUnderAnotherProgramsLock();
    void reimportResources();
    void reimportUnderAnotherProgramsLock();
    void importDevelopmentsAndSuites_data();
    void importDevelopmentsAndSuites();

private:
    // The shared fixture that init opens and cleanup closes. Each test reads its temporary folder
    // and database through it.
    csvtest::CsvPage page_;
};

void ResourceActionsTest::init()
{
    QVERIFY(csvtest::OpenCsvPage(page_));
    // The times importers read line by line: film names on two lines are cases of their own.
    QVERIFY(csvtest::Exec(QStringLiteral("UPDATE films SET name = replace(replace(name, char(13), ''), char(10), ' ')")));
}

void ResourceActionsTest::cleanup()
{
    csvtest::CloseCsvPage(page_);
}

void ResourceActionsTest::resourceExports()
{
    const QString folder = page_.Out->path();
    // The scripted answers are consumed in the order the dialogs appear: first the folder chooser,
    // then the Ok that closes the result box.
    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportDevTimesButton->click();
    // The first recorded box is the folder chooser, whose headline announces the dated subfolder.
    QCOMPARE(platform::dialogscript::Shown().front().Headline,
             QStringLiteral("Dossier où créer l'export des temps (un sous-dossier daté sera créé)"));
    // At this point the export folder holds only the times subfolder, so the first entry is that
    // one. Later, with two subfolders present, the loop below picks by prefix instead.
    const QString times = storage::JoinPath(folder, QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).front());
    QVERIFY(times.contains(QStringLiteral("/Velorane_temps_")));
    // One file per developer, which matches the "3 fichier(s)" in the message.
    QCOMPARE(QDir(times).entryList(QDir::Files).size(), 3);
    // The developer whose name is no file name is named, with the name its times come back under.
    QCOMPARE(LastShown().Text, QStringLiteral("3 fichier(s) (un par révélateur) créés dans :\n") + times
                                   + QStringLiteral("\n\nCopiez-les dans le dossier de ressources « csv » pour les "
                                                    "importer automatiquement.\n\nNoms de fichier différents du nom du "
                                                    "révélateur :\n« D-76 \"maison\" » : fichier « D-76 _maison_.csv » ; "
                                                    "le fichier porte le nom du révélateur, ses temps seront "
                                                    "réimportés sous « D-76 \"maison\" »."));
    // The status line repeats the full path of the dated subfolder.
    QCOMPARE(Status(), QStringLiteral("Temps exportés vers ") + times);

    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportDevSuitesButton->click();
    QString both;
    // The times subfolder is still there, so the suites export is found by its name prefix rather
    // than by position.
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QStringLiteral("Velorane_dev_suites_")))
            both = storage::JoinPath(folder, name);
    }
    QVERIFY(!both.isEmpty());
    // entryList sorts by name by default. The expected list is therefore alphabetical, not in the
    // order the message names the files.
    QCOMPARE(QDir(both).entryList(QDir::Files), (QStringList{QStringLiteral("Coefficients.csv"),
                                                             QStringLiteral("Revelateurs.csv"), QStringLiteral("Suites.csv")}));
    QCOMPARE(LastShown().Headline, QStringLiteral("Export terminé"));
    QCOMPARE(LastShown().Text, QStringLiteral("3 fichier(s) CSV créés dans :\n") + both
                                   + QStringLiteral("\n\nRevelateurs.csv, Coefficients.csv et Suites.csv : à garder comme "
                                                    "sauvegarde,\nou à copier dans le dossier de ressources « csv »."));
    QCOMPARE(Status(), QStringLiteral("Développements et suites exportés vers ") + both);

    // A folder where nothing can be created, for both buttons.
    for (QPushButton* button : {admin::AdminWindow->ExportDevTimesButton, admin::AdminWindow->ExportDevSuitesButton}) {
        // The same pair of scripted answers is queued for each of the two buttons, because each
        // click consumes one path and one Ok.
        QueuePath(QStringLiteral("/proc"));
        QueueAnswer(BoxAnswer::Ok);
        button->click();
        QCOMPARE(LastShown().Headline, QStringLiteral("Exporter"));
        // With the system's words on the cause.
        QVERIFY2(LastShown().Text.startsWith(QStringLiteral("Impossible de créer le sous-dossier dans :\n/proc\n\n")),
                 qPrintable(LastShown().Text));
        // A text longer than the fixed opening proves that some cause follows it.
        QVERIFY(LastShown().Text.size() > QStringLiteral("Impossible de créer le sous-dossier dans :\n/proc\n\n").size());
    }
    // Cancelled: nothing.
    const size_t shown = platform::dialogscript::Shown().size();
    // An empty path cancels the chooser. Only the chooser itself is recorded, so the count grows
    // by exactly one and no result box is shown.
    QueuePath(QString());
    admin::AdminWindow->ExportDevSuitesButton->click();
    QCOMPARE(platform::dialogscript::Shown().size(), shown + 1);
}

void ResourceActionsTest::failedExportsLeaveNothingAndNameTheValue_data()
{
    QTest::addColumn<int>("button");   // 0 Exporter tout, 1 Exporter les temps, 2 Exporter dév. + suites
    // An SQL update that damages one value just before the export runs.
    QTest::addColumn<QString>("damage");
    // The start of the dated subfolder's name, which the failure message quotes.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("problem");
    // SQLite reads the literal 9e999 as infinity, a value the full export refuses to write.
    QTest::newRow("all tables, an infinite coefficient")
        << 0 << "UPDATE developers SET push_factor = 9e999 WHERE id = 12" << "Velorane_export_"
        << "Valeur infinie dans la colonne « push_factor » de la table « developers » (rowid 12) : "
           "elle ne peut pas être écrite en CSV.";
    QTest::newRow("times, a duration that is not whole")
        << 1 << "UPDATE dev_times SET duration_sec = 390.5 WHERE id = 33" << "Velorane_temps_"
        << "Xtol;1+1.csv : Valeur « 390.5 » dans la colonne « Temps » (ligne 2 du fichier) : ce format ne peut pas "
           "l'écrire telle quelle.";
    QTest::newRow("developers and suites, a step of 30.5 s")
        << 2 << "UPDATE sequence_steps SET duration_sec = 30.5 WHERE sequence_id = 41 AND position = 1"
        << "Velorane_dev_suites_"
        << "Suites.csv : Valeur « 30.5 » dans la colonne « Durée » (ligne 2 du fichier) : ce format ne peut pas "
           "l'écrire telle quelle.";
    // A common tail shared by the next rows, which differ only up to the line number.
    const QString end = QStringLiteral(" du fichier) : ce format ne peut pas l'écrire telle quelle.");
    QTest::newRow("times, a film name on two lines")
        << 1 << "UPDATE films SET name = 'Tri-X' || char(10) || '400' WHERE id = 22" << "Velorane_temps_"
        << "D-76 _maison_.csv : Valeur « Tri-X\n400 » dans la colonne « Film » (ligne 2 du fichier) : l'import des "
           "temps la lirait autrement (saut de ligne, espace au début ou à la fin) ; ce temps ne reviendrait pas sous "
           "ce nom.";
    // A developer named only with spaces gets the file sans_nom.csv, yet its value is still quoted
    // with the spaces intact.
    QTest::newRow("times, a developer named with spaces only")
        << 1 << "UPDATE developers SET name = '   ' WHERE id = 13" << "Velorane_temps_"
        << "sans_nom.csv : Valeur «     » dans la colonne « Révélateur » (ligne 2" + end;
    QTest::newRow("developers and suites, a developer named with a space before")
        << 2 << "UPDATE developers SET name = ' Xtol' WHERE id = 13" << "Velorane_dev_suites_"
        << "Revelateurs.csv : Valeur «  Xtol » dans la colonne « Révélateur » (ligne 2" + end;
    QTest::newRow("developers and suites, agitation every 2.5 s")
        << 2 << "UPDATE sequence_steps SET agit_every_sec = 2.5 WHERE sequence_id = 41 AND position = 2"
        << "Velorane_dev_suites_"
        << "Suites.csv : Valeur « 2.5 » dans la colonne « Toutes » (ligne 3 du fichier) : ce format ne peut pas "
           "l'écrire telle quelle.";
    // A coefficient the coefficients import would refuse: its export is no backup.
    for (const char* value : {"3.5", "1e-300", "1e+16"})
        QTest::addRow("developers and suites, a push factor of %s", value)
            << 2 << QStringLiteral("UPDATE developers SET push_factor = %1 WHERE id = 12").arg(QLatin1String(value))
            << "Velorane_dev_suites_"
            << QStringLiteral("Coefficients.csv : Valeur « %1 » dans la colonne « Push_par_stop » (ligne 2 du fichier) : "
                              "le coefficient du révélateur « D-76 \"maison\" » est hors des limites que l'import "
                              "accepte (de 1 à 3) ; il ne serait pas réimporté.")
                   .arg(QLatin1String(value));
}

void ResourceActionsTest::failedExportsLeaveNothingAndNameTheValue()
{
    QFETCH(int, button);
    QFETCH(QString, damage);
    QFETCH(QString, prefix);
    QFETCH(QString, problem);
    // The damage is applied before the folder is chosen, so the export meets the bad value while
    // writing.
    QVERIFY(csvtest::Exec(damage));
    const QString folder = page_.Out->filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    // A file placed beforehand checks that the cleanup after a failure removes only the dated
    // subfolder, nothing else.
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(folder, QStringLiteral("already.txt")), "kept"));
    // The array's order matches the indices of the data's button column: 0, 1, 2.
    QPushButton* buttons[] = {admin::AdminWindow->ExportAllButton, admin::AdminWindow->ExportDevTimesButton,
                              admin::AdminWindow->ExportDevSuitesButton};
    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    buttons[button]->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Exporter"));
    QCOMPARE(LastShown().Icon, BoxIcon::Stop);
    // The message is checked only up to the name prefix, because the subfolder's name continues
    // past it.
    const QString start = QStringLiteral("L'export a échoué dans :\n") + storage::JoinPath(folder, prefix);
    QVERIFY2(LastShown().Text.startsWith(start), qPrintable(LastShown().Text));
    QVERIFY2(LastShown().Text.endsWith(QStringLiteral("\n\n") + problem), qPrintable(LastShown().Text));
    // The dated subfolder went with its files; what was there before stays.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("already.txt")});
    // A failed export leaves the status line empty.
    QCOMPARE(Status(), QString());
}

// Another program holds the whole database: every export waits once, then says so with the
// database's text, and leaves no file and no dated subfolder; none reports success.
void ResourceActionsTest::exportsUnderAnotherProgramsLock()
{
    // Shortened so that the single wait of each of the four exports stays brief.
    admin::AdminActionBusyWaitMs = 300;
    const QString folder = page_.Out->filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    const QString tableFile = storage::JoinPath(folder, QStringLiteral("films.csv"));
    admintest::ExclusiveLockHolder lock(page_.Db->Path());
    // This check fails early if the lock was not taken, so the later boxes really show a lock
    // failure.
    QVERIFY(lock.Locked());
    // The busy sentence followed by SQLite's "database is locked" message closes every failure
    // box.
    const QString cause = QStringLiteral("\n\n") + storage::BusyDatabaseSentence() + QStringLiteral("\ndatabase is locked");
    struct Export {
        QPushButton* Button;
        QString Path;     // what the dialog answers
        QString Start;    // the box's first words
    };
    // The table export is given a file path. The other three exports are given the folder.
    const Export exports[] = {
        {admin::AdminWindow->ExportTableButton, tableFile,
         QStringLiteral("L'export a échoué (fichier non créé ?) :\n") + tableFile},
        {admin::AdminWindow->ExportAllButton, folder,
         QStringLiteral("L'export a échoué dans :\n") + storage::JoinPath(folder, QStringLiteral("Velorane_export_"))},
        {admin::AdminWindow->ExportDevTimesButton, folder,
         QStringLiteral("L'export a échoué dans :\n") + storage::JoinPath(folder, QStringLiteral("Velorane_temps_"))},
        {admin::AdminWindow->ExportDevSuitesButton, folder,
         QStringLiteral("L'export a échoué dans :\n") + storage::JoinPath(folder, QStringLiteral("Velorane_dev_suites_"))},
    };
    for (const Export& e : exports) {
        // Clearing before each click makes LastShown this click's box, not the previous button's.
        platform::dialogscript::Clear();
        QueuePath(e.Path);
        QueueAnswer(BoxAnswer::Ok);
        e.Button->click();
        QCOMPARE(LastShown().Headline, QStringLiteral("Exporter"));
        QCOMPARE(LastShown().Icon, BoxIcon::Stop);
        QVERIFY2(LastShown().Text.startsWith(e.Start), qPrintable(LastShown().Text));
        QVERIFY2(LastShown().Text.endsWith(cause), qPrintable(LastShown().Text));
        // Hidden entries are listed too, so that not even a hidden file may remain in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The case-insensitive match rejects any status mentioning an export, whatever its
        // capitalisation.
        QVERIFY(!Status().contains(QStringLiteral("export"), Qt::CaseInsensitive));
    }
    // Once the lock goes, the same buttons export.
    lock.Release();
    platform::dialogscript::Clear();
    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportAllButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Export terminé"));
}

void ResourceActionsTest::reimportResources()
{
    const QString resources = page_.Out->filePath(QStringLiteral("csv"));
    QVERIFY(QDir(page_.Out->path()).mkdir(QStringLiteral("csv")));
    // The reimport button reads the resources folder from this setting, not from a dialog.
    storage::WriteSetting(QStringLiteral("csv_import_dir"), resources);
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(resources, QStringLiteral("Rodinal.csv")),
                                "Film;Dilution;ISO;Temps;Temp\xC3\xA9rature\nHP5 Plus;1+50;400;11:00 min;20 \xC2\xB0" "C\n"));
    // The suite name is quoted with doubled quotes, CSV's escape for a quote inside a field. It is
    // read back as Lavage "Ilford" in the query below.
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(resources, QStringLiteral("Suites.csv")),
                                "Suite;Ordre;\xC3\x89tape;Dur\xC3\xA9" "e\n\"Lavage \"\"Ilford\"\"\";1;Rin\xC3\xA7" "age final;10:00\n"));
    csvimport::ImportRun start;
    // A first import of the folder, so the reimport below has files that were already imported.
    csvimport::ImportResourceCsvFolder(0, 1, start);
    QCOMPARE(start.Counters.FilesFailed, 0);
    // The suite was changed in the program (it is marked so in the fixture); the start keeps it.
    QCOMPARE(start.Counters.SuitesKept, 1);
    // The import times are kept so the check after the reimport can prove the rows were rewritten.
    const QString before = csvtest::QueryColumn(QStringLiteral("SELECT imported_at FROM csv_imports")).join(u',');

    // No: nothing.
    QueueAnswer(BoxAnswer::No);
    admin::AdminWindow->ReimportResourcesButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Réimporter les ressources"));
    QCOMPARE(LastShown().Text, QStringLiteral("Réimporte TOUS les fichiers .csv du dossier de ressources :\n") + resources
                                   + QStringLiteral("\n\nLes temps, suites et coefficients de même nom seront remis aux "
                                                    "valeurs des fichiers\n(vos corrections manuelles de ces lignes seront "
                                                    "écrasées). Continuer ?"));
    // Declining the question leaves no backup beside the database.
    QCOMPARE(BackupsBeside(page_.Db->Folder()).size(), 0);

    // Yes: every file again though unchanged, the changed suite overwritten, the rows rewritten.
    page_.Env->Clock.AdvanceMs(5000);
    // Yes answers the question, and Ok closes the result box.
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ReimportResourcesButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Réimporter les ressources"));
    QVERIFY2(LastShown().Text.startsWith(QStringLiteral("Dossier : ") + resources
                                         + QStringLiteral("\n\n2 fichier(s) traité(s).\n\nDéveloppements : 0 ajouté(s), 0 "
                                                          "mis à jour, 1 inchangé(s).\n")),
             qPrintable(LastShown().Text));
    QVERIFY(LastShown().Text.contains(QStringLiteral("Suites : 0 ajoutée(s), 1 mise(s) à jour, 0 inchangée(s).")));
    QCOMPARE(Status(), QStringLiteral("Ressources réimportées : 0 temps, 1 suite(s)."));
    // Exactly one backup is made, and only after a yes.
    QCOMPARE(BackupsBeside(page_.Db->Folder()).size(), 1);
    // The step label now comes from the file, replacing the suite the start had kept.
    QCOMPARE(csvtest::QueryColumn(QStringLiteral("SELECT label FROM sequence_steps s JOIN sequences q ON q.id = "
                                                 "s.sequence_id WHERE q.name = 'Lavage \"Ilford\"'")),
             QStringList{QStringLiteral("Rinçage final")});
    QVERIFY(csvtest::QueryColumn(QStringLiteral("SELECT imported_at FROM csv_imports")).join(u',') != before);

    // The folder gone.
    storage::WriteSetting(QStringLiteral("csv_import_dir"), page_.Out->filePath(QStringLiteral("gone")));
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ReimportResourcesButton->click();
    // A missing folder gives a caution box, not a stop box, with advice on creating the folder.
    QCOMPARE(LastShown().Icon, BoxIcon::Caution);
    QCOMPARE(LastShown().Text, QStringLiteral("Dossier introuvable :\n") + page_.Out->filePath(QStringLiteral("gone"))
                                   + QStringLiteral("\n\nCréez-le et déposez-y vos fichiers .csv."));
}

// The resources folder is a setting: a setting the lock kept unread is said, and the question
// never names another folder.
void ResourceActionsTest::reimportUnderAnotherProgramsLock()
{
    admin::AdminActionBusyWaitMs = 300;
    // Any readable value would do here, because the lock stops the setting from being read at all.
    storage::WriteSetting(QStringLiteral("csv_import_dir"), page_.Out->path());
    admintest::ExclusiveLockHolder lock(page_.Db->Path());
    QVERIFY(lock.Locked());
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ReimportResourcesButton->click();
    // A single box proves no question was asked, since the folder could not be known.
    QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
    QCOMPARE(LastShown().Headline, QStringLiteral("Réimporter les ressources"));
    QCOMPARE(LastShown().Icon, BoxIcon::Stop);
    QCOMPARE(LastShown().Text, QStringLiteral("Le réglage du dossier de ressources n'a pas pu être lu.\n\n")
                                   + storage::BusyDatabaseSentence() + QStringLiteral("\ndatabase is locked"));
    // No backup is made when nothing could be read.
    QCOMPARE(BackupsBeside(page_.Db->Folder()).size(), 0);
}

void ResourceActionsTest::importDevelopmentsAndSuites_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("rotary");
    // Yes takes the file's values: the step label Bain and a rotary reduction of 0.5.
    QTest::newRow("yes replaces what was changed in the program") << int(BoxAnswer::Yes) << "Bain" << "0.5";
    // No keeps the values changed in the program: Rinçage and 0.77.
    QTest::newRow("no keeps it") << int(BoxAnswer::No) << "Rinçage" << "0.77";
    // Cancel stops the whole import, so the program's values stay as they are.
    QTest::newRow("cancel imports nothing") << int(BoxAnswer::Cancel) << "Rinçage" << "0.77";
}

void ResourceActionsTest::importDevelopmentsAndSuites()
{
    QFETCH(int, answer);
    QFETCH(QString, label);
    QFETCH(QString, rotary);
    // The suite "Lavage "Ilford"" and Rodinal's coefficients were changed in the program.
    QVERIFY(csvtest::Exec(QStringLiteral("UPDATE developers SET rotary_reduction = 0.77, coeff_user = 1 WHERE id = 11")));
    const QString folder = page_.Out->path();
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(folder, QStringLiteral("Suites.csv")),
                                "Suite;Ordre;\xC3\x89tape;Dur\xC3\xA9" "e\n\"Lavage \"\"Ilford\"\"\";1;Bain;1:00\n"));
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(folder, QStringLiteral("Coefficients.csv")),
                                "R\xC3\xA9v\xC3\xA9lateur;Temp_pct_par_C;Rotatif\nRodinal;9;0.5\n"));
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(folder, QStringLiteral("Revelateurs.csv")),
                                "R\xC3\xA9v\xC3\xA9lateur;Film;ISO;Dilution;Temps;Temp\xC3\xA9rature\n"
                                "Rodinal;HP5 Plus;400;1+50;12:00;20\xC2\xB0\n"));
    // Files the import passes over are named.
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(folder, QStringLiteral(".cache.csv")), "Film;Temps\nHP5 Plus;9:00\n"));
    QVERIFY(csvtest::WriteBytes(storage::JoinPath(folder, QStringLiteral("notes.txt")), "x"));
    QueuePath(folder);
    QueueAnswer(BoxAnswer(answer));
    // A cancelled import shows no result box, so Ok is queued only for Yes and No.
    if (BoxAnswer(answer) != BoxAnswer::Cancel)
        QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportDevSuitesButton->click();
    const auto& shown = platform::dialogscript::Shown();
    // The first box recorded is the folder chooser, and the second is the question about values
    // changed in the program.
    QCOMPARE(shown.front().Headline, QStringLiteral("Dossier contenant les CSV (développements, coefficients, suites)"));
    QCOMPARE(shown.at(1).Headline, QStringLiteral("Importer développements + suites"));
    QCOMPARE(csvtest::QueryColumn(QStringLiteral("SELECT label FROM sequence_steps WHERE sequence_id = 42")),
             QStringList{label});
    QCOMPARE(csvtest::QueryColumn(QStringLiteral("SELECT rotary_reduction FROM developers WHERE id = 11")),
             QStringList{rotary});
    // On Cancel only those two boxes exist, and time 31 stays at 660 s, that is 11:00.
    if (BoxAnswer(answer) == BoxAnswer::Cancel) {
        QCOMPARE(int(shown.size()), 2);
        QCOMPARE(csvtest::QueryInt(QStringLiteral("SELECT duration_sec FROM dev_times WHERE id = 31")), 660);
        return;
    }
    // Otherwise the time takes 12:00 from Revelateurs.csv: 12 × 60 = 720 s.
    QCOMPARE(csvtest::QueryInt(QStringLiteral("SELECT duration_sec FROM dev_times WHERE id = 31")), 720);
    QCOMPARE(LastShown().Headline, QStringLiteral("Import terminé"));
    QVERIFY(LastShown().Text.startsWith(QStringLiteral("3 fichier(s) traité(s).\n\nDéveloppements : 0 ajouté(s), 1 mis à "
                                                       "jour, 0 inchangé(s).\n")));
    QVERIFY2(LastShown().Text.endsWith(QStringLiteral("\n\nFichiers non repris (nom commençant par « . », ou pas en .csv) : "
                                                      ".cache.csv, notes.txt")),
             qPrintable(LastShown().Text));
    const bool replaced = BoxAnswer(answer) == BoxAnswer::Yes;
    // The one time is always imported. The suite and the coefficient count as 1 only when Yes
    // allowed them to be replaced.
    QCOMPARE(Status(), QStringLiteral("Import ciblé : 1 temps, ") + (replaced ? QStringLiteral("1") : QStringLiteral("0"))
                           + QStringLiteral(" suite(s), ") + (replaced ? QStringLiteral("1") : QStringLiteral("0"))
                           + QStringLiteral(" coefficient(s)."));
    // No fingerprint is kept for a chosen folder.
    QCOMPARE(csvtest::QueryInt(QStringLiteral("SELECT COUNT(*) FROM csv_imports")), 0);

    // A folder that cannot be read.
    QueuePath(page_.Out->filePath(QStringLiteral("missing")));
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportDevSuitesButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Importer"));
    QCOMPARE(LastShown().Text, QStringLiteral("Dossier illisible :\n") + page_.Out->filePath(QStringLiteral("missing")));
}

QTEST_MAIN(ResourceActionsTest)
#include "test_window_resource_actions.moc"
