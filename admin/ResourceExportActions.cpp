/*
 * Runs four resource actions of the administration page: two exports into a new dated subfolder of
 * a folder the user picks, a reimport of the configured resources folder, and a merge import from
 * a chosen folder. The exports hold a BusyWaitScope for the whole action, ask for the folder, and
 * write under a busy cursor. On failure they remove the subfolder and name the cause; on success
 * they report the file count in a box and the status line. The imports first ask for confirmation
 * and take a backup, then report their counts, list the files the folder import passed over, and
 * refresh the page.
 */
#include "admin/ResourceExportActions.h"

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/ExportFailure.h"
#include "admin/Maintenance.h"
#include "admin/ResourceExport.h"
#include "admin/TableCsvFile.h"
#include "admin/TableFolders.h"
#include "csvimport/ResourceImport.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "storage/Db.h"
#include "tools/WindowParts.h"

namespace admin {

namespace {

void ShowStop(const QString& headline, const QString& text)
{
    platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Stop, platform::BoxButtons::Ok);
}

void ShowInformation(const QString& headline, const QString& text)
{
    platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Information, platform::BoxButtons::Ok);
}

// The chosen folder's new dated subfolder, or "" after the failure box (or when no folder was chosen).
QString AskExportSubfolder(const QString& caption, const QString& prefix)
{
    const QString folder = platform::AskFolder(AdminPageWidget(), caption, DefaultExchangeFolder());
    if (folder.isEmpty())
        return QString();
    QString cause;
    // CreateDatedSubfolder returns "" on failure and fills cause, which the box then shows
    // together with the chosen folder.
    const QString subfolder = CreateDatedSubfolder(folder, prefix, &cause);
    if (subfolder.isEmpty())
        ShowStop(QStringLiteral("Exporter"), SubfolderFailureText(folder, cause));
    return subfolder;
}

// A failed export leaves nothing behind, and names the value that was its cause.
void ShowExportFailure(const QString& subfolder, const QString& problem)
{
    // The subfolder is removed before the box is shown, so whatever the writer left behind is
    // already gone when the user reads the message.
    RemoveFailedExportSubfolder(subfolder);
    ShowStop(QStringLiteral("Exporter"), ExportFailureText(QStringLiteral("L'export a échoué dans :\n") + subfolder, problem));
}

QString TimesAndSuites(const csvimport::ImportCounters& counters)
{
    // Added and updated rows are counted together. For example, 3 added and 2 updated times with 1
    // added suite give "5 temps, 1 suite(s)".
    return QString::number(counters.DevTimesAdded + counters.DevTimesUpdated) + QStringLiteral(" temps, ")
        + QString::number(counters.SuitesAdded + counters.SuitesUpdated) + QStringLiteral(" suite(s)");
}

// The developers whose file is not named as they are: the user looking for a developer's file
// finds it under that name; the file carries the developer's name, under which it is read back.
QString RenamedDevelopersText(const std::vector<RenamedDeveloper>& renamed)
{
    QString text;
    for (const RenamedDeveloper& one : renamed)
        text += QStringLiteral("\n« ") + one.Developer + QStringLiteral(" » : fichier « ") + one.FileName
            + QStringLiteral(" » ; le fichier porte le nom du révélateur, ses temps seront réimportés sous « ")
            + one.Developer + QStringLiteral(" ».");
    // With no renamed developer nothing is appended, and the success box ends with the hint to
    // copy the files.
    if (text.isEmpty())
        return text;
    return QStringLiteral("\n\nNoms de fichier différents du nom du révélateur :") + text;
}

// The files of the folder that a folder import passes over (hidden, or not .csv files), so
// that none is thought imported.
QString FilesLeftAsideText(const QString& folder)
{
    QStringList names;
    // Only plain file entries are looked at, so subfolders are never listed. A file is collected
    // when csvimport::IsCsvName rejects its name.
    for (const platform::FolderEntry& entry : platform::ListFolder(folder))
        if (entry.Kind == platform::FileKind::File && !csvimport::IsCsvName(entry.Name))
            names << entry.Name;
    if (names.isEmpty())
        return {};
    // The list is sorted without regard to case, so the user reads the same order whatever order
    // the folder listing returned.
    names.sort(Qt::CaseInsensitive);
    return QStringLiteral("\n\nFichiers non repris (nom commençant par « . », ou pas en .csv) : ") + NameListText(names);
}

} // namespace

void ExportDevTimes()
{
    // Another program's lock is waited for once for the whole export.
    storage::BusyWaitScope wait(AdminActionBusyWaitMs);
    StartExportAttempt();
    const QString subfolder = AskExportSubfolder(
        QStringLiteral("Dossier où créer l'export des temps (un sous-dossier daté sera créé)"), QStringLiteral("Velorane_temps"));
    if (subfolder.isEmpty())
        return;
    QString problem;
    std::vector<RenamedDeveloper> renamed;
    int64_t files = -1;
    {
        // The busy cursor covers only the writing and is gone before any box appears.
        const platform::BusyCursorScope busy;
        files = WriteDevTimesPerDeveloper(subfolder, &problem, &renamed);
    }
    // A negative count means the writer failed. problem then carries the sentence the writer set,
    // if it set one, and the failure box shows it.
    if (files < 0) {
        ShowExportFailure(subfolder, problem);
        return;
    }
    ShowInformation(QStringLiteral("Export terminé"),
                    QString::number(files) + QStringLiteral(" fichier(s) (un par révélateur) créés dans :\n") + subfolder
                        + QStringLiteral("\n\nCopiez-les dans le dossier de ressources « csv » pour les importer "
                                         "automatiquement.")
                        + RenamedDevelopersText(renamed));
    ShowAdminStatus(QStringLiteral("Temps exportés vers ") + subfolder);
}

void ExportDevelopmentsAndSuites()
{
    storage::BusyWaitScope wait(AdminActionBusyWaitMs);
    StartExportAttempt();
    const QString subfolder = AskExportSubfolder(QStringLiteral("Dossier où créer l'export (un sous-dossier daté sera créé)"),
                                                 QStringLiteral("Velorane_dev_suites"));
    if (subfolder.isEmpty())
        return;
    QString problem;
    int64_t files = -1;
    {
        const platform::BusyCursorScope busy;
        // WriteResourceCsvFiles already deletes the files written before a failure;
        // ShowExportFailure then removes the subfolder itself.
        files = WriteResourceCsvFiles(subfolder, &problem);
    }
    if (files < 0) {
        ShowExportFailure(subfolder, problem);
        return;
    }
    // WriteResourceCsvFiles returns 3 on success, so the box reads "3 fichier(s) CSV créés".
    ShowInformation(QStringLiteral("Export terminé"),
                    QString::number(files) + QStringLiteral(" fichier(s) CSV créés dans :\n") + subfolder
                        + QStringLiteral("\n\nRevelateurs.csv, Coefficients.csv et Suites.csv : à garder comme "
                                         "sauvegarde,\nou à copier dans le dossier de ressources « csv »."));
    ShowAdminStatus(QStringLiteral("Développements et suites exportés vers ") + subfolder);
}

void ReimportResources()
{
    // The folder may come from the settings: a setting another program's lock kept unread is not
    // an empty one, and the question must not name another folder.
    const QString resources = [] {
        // The lock wait covers only the read of the folder setting. It ends before the question
        // box, so the wait does not stay in force while the user decides.
        const storage::BusyWaitScope wait(AdminActionBusyWaitMs);
        storage::QueryScalarInt(QStringLiteral("SELECT 1"));   // only the failure of the read below counts
        return csvimport::ResourceCsvFolder();
    }();
    // The code tested here is the one left by the last statement run inside the lambda. A failed
    // read stops the action before the question, so the box never names a folder that was not
    // read.
    if (storage::LastDbErrorCode() != 0) {
        ShowStop(QStringLiteral("Réimporter les ressources"),
                 tools::WithDatabaseCause(QStringLiteral("Le réglage du dossier de ressources n'a pas pu être lu.")));
        return;
    }
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        AdminPageWidget(), QStringLiteral("Réimporter les ressources"),
        QStringLiteral("Réimporte TOUS les fichiers .csv du dossier de ressources :\n") + resources
            + QStringLiteral("\n\nLes temps, suites et coefficients de même nom seront remis aux valeurs des fichiers\n(vos "
                             "corrections manuelles de ces lignes seront écrasées). Continuer ?"),
        platform::BoxIcon::Caution, platform::Question::ReimportResources);
    // Only Yes goes on. Any other answer, including closing the box, ends the action with nothing
    // changed.
    if (answer != platform::BoxAnswer::Yes)
        return;
    // When the backup is refused or fails, the reimport does not start.
    if (!BackupBeforeOperation(QStringLiteral("la réimportation")))
        return;
    csvimport::ImportRun run;
    {
        const platform::BusyCursorScope busy;
        csvimport::ImportResourceCsvFolder(1, 0, run);
    }
    // A missing folder gets a caution box only: no status line and no page refresh, since nothing
    // was imported.
    if (run.FolderExists == 0) {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Réimporter les ressources"),
                                 QStringLiteral("Dossier introuvable :\n") + run.Folder
                                     + QStringLiteral("\n\nCréez-le et déposez-y vos fichiers .csv."),
                                 platform::BoxIcon::Caution, platform::BoxButtons::Ok);
        return;
    }
    ShowInformation(QStringLiteral("Réimporter les ressources"),
                    QStringLiteral("Dossier : ") + run.Folder + QStringLiteral("\n\n") + csvimport::ImportSummaryText(run, 0)
                        + FilesLeftAsideText(run.Folder));
    ShowAdminStatus(QStringLiteral("Ressources réimportées : ") + TimesAndSuites(run.Counters) + QLatin1Char('.'));
    // The page is read again so the grid shows the rows the import added or changed.
    RefreshAdminPage();
}

void ImportDevelopmentsAndSuites()
{
    const QString folder = platform::AskFolder(
        AdminPageWidget(), QStringLiteral("Dossier contenant les CSV (développements, coefficients, suites)"),
        DefaultExchangeFolder());
    if (folder.isEmpty())
        return;
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        AdminPageWidget(), QStringLiteral("Importer développements + suites"),
        QStringLiteral("Fusion par nom : rien n'est supprimé, les lignes nouvelles sont ajoutées,\nles lignes existantes "
                       "sont mises à jour.\n\nOui : les suites et coefficients modifiés dans l'application sont aussi "
                       "REMPLACÉS\nNon : ces suites et coefficients modifiés sont conservés\nAnnuler : ne rien importer"),
        platform::BoxIcon::Caution, platform::Question::ResourceImportMode);
    // Cancel, or closing the box, returns; only Yes and No lead to an import.
    if (answer != platform::BoxAnswer::Yes && answer != platform::BoxAnswer::No)
        return;
    // Yes gives 0 and No gives 1, matching the box text: with 1, the suites and coefficients
    // modified in the application are kept.
    const int protect = answer == platform::BoxAnswer::Yes ? 0 : 1;
    if (!BackupBeforeOperation(QStringLiteral("l'import")))
        return;
    csvimport::ImportCounters counters;
    // The counters are reset before the import, so the report and status line count this import
    // alone.
    csvimport::ResetImportCounters(counters);
    bool listed = false;
    {
        const platform::BusyCursorScope busy;
        listed = ImportResourceFilesOfFolder(folder, protect, counters);
    }
    if (!listed) {
        // A folder that cannot be listed ends here, with no report and no page refresh.
        ShowStop(QStringLiteral("Importer"), QStringLiteral("Dossier illisible :\n") + folder);
        return;
    }
    ShowInformation(QStringLiteral("Import terminé"), csvimport::ImportReportText(counters) + FilesLeftAsideText(folder));
    // Unlike the reimport status, this line also counts the updated coefficients, e.g. "Import
    // ciblé : 5 temps, 1 suite(s), 2 coefficient(s)."
    ShowAdminStatus(QStringLiteral("Import ciblé : ") + TimesAndSuites(counters) + QStringLiteral(", ")
                    + QString::number(counters.CoeffsUpdated) + QStringLiteral(" coefficient(s)."));
    RefreshAdminPage();
}

} // namespace admin
