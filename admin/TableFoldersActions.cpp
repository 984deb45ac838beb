/*
 * Runs the administration page's two folder actions. Each asks for a folder and holds a
 * BusyWaitScope so that another program's lock is waited for once for the whole action. The work
 * from TableFolders runs under a busy cursor scoped to that call alone, so the cursor is restored
 * before any message box appears. Export first creates a fresh dated subfolder and removes it
 * again on failure. Import first takes a backup and stops if that fails. Each ends with a message
 * box giving the count and the notes returned by the folder functions.
 */
#include "admin/TableFoldersActions.h"

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/ExportFailure.h"
#include "admin/Maintenance.h"
#include "admin/TableCsvActions.h"
#include "admin/TableCsvFile.h"
#include "admin/TableFolders.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "storage/Db.h"

namespace admin {

void ExportAllTables()
{
    const QString folder = platform::AskFolder(
        AdminPageWidget(), QStringLiteral("Dossier où créer l'export (un sous-dossier daté sera créé)"),
        DefaultExchangeFolder());
    if (folder.isEmpty())
        return;
    // Another program's lock is waited for once for the whole export.
    storage::BusyWaitScope wait(AdminActionBusyWaitMs);
    StartExportAttempt();
    QString cause;
    // CreateDatedSubfolder refuses a name that already exists, so an export only ever writes into
    // a new folder; cause receives the system's error text for the message below.
    const QString subfolder = CreateDatedSubfolder(folder, QStringLiteral("Velorane_export"), &cause);
    if (subfolder.isEmpty()) {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Exporter"),
                                 SubfolderFailureText(folder, cause),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
        return;
    }
    QString problem;
    QStringList notes;
    // Stays -1 unless the export returns, so a failure is never shown as a success.
    int64_t count = -1;
    {
        const platform::BusyCursorScope busy;
        count = ExportDataTablesToFolder(subfolder, &problem, &notes);
    }
    if (count < 0) {
        // A failed export deletes the files it had written, so this rmdir, which removes only an
        // empty folder, normally leaves nothing behind; a folder that still holds files is kept.
        RemoveFailedExportSubfolder(subfolder);
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Exporter"),
                                 ExportFailureText(QStringLiteral("L'export a échoué dans :\n") + subfolder, problem),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
        return;
    }
    platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Export terminé"),
                             QString::number(count) + QStringLiteral(" fichier(s) CSV créés dans :\n") + subfolder
                                 + QStringLiteral("\n\n(les tables techniques - reprise après incident, suivi des imports "
                                                  "- ne sont pas exportées)")
                                 + (notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes.join(QLatin1Char('\n'))),
                             platform::BoxIcon::Information, platform::BoxButtons::Ok);
    ShowAdminStatus(QStringLiteral("Export de ") + QString::number(count) + QStringLiteral(" table(s) vers ") + subfolder);
}

void ImportTableFolder()
{
    const QString folder = platform::AskFolder(AdminPageWidget(), QStringLiteral("Dossier contenant les fichiers <table>.csv"),
                                               DefaultExchangeFolder());
    if (folder.isEmpty())
        return;
    const int mode = AskImportMode(QStringLiteral("TOUTES les tables présentes dans le dossier"));
    // 0 cancels; mode 2 requests a replace, and any other value merges (the mode == 2 test below).
    if (mode == 0)
        return;
    // Another program's lock is waited for once for the whole import, the copy included.
    storage::BusyWaitScope wait(storage::kActionBusyWaitMs);
    // The backup runs inside the wait scope, so its copy shares the single wait for another
    // program's lock; if the backup fails, nothing is imported.
    if (!BackupBeforeOperation(QStringLiteral("l'import du dossier")))
        return;
    TableImportResult result;
    QStringList notes;
    int64_t files = -1;
    {
        const platform::BusyCursorScope busy;
        files = ImportFolderIntoTables(folder, mode == 2, result, &notes);
    }
    if (files < 0) {
        // Which files were left aside tells why none was found; the tables are all as they were.
        const QStringList filesNote = notes.filter(QStringLiteral("Fichiers non repris"));
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Import annulé"),
                                 TableImportReport(result)
                                     + (filesNote.isEmpty() ? QString() : QStringLiteral("\n\n") + filesNote.join(QLatin1Char('\n'))),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
    } else {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Import terminé"),
                                 QString::number(files) + QStringLiteral(" fichier(s) importé(s), ")
                                     + QString::number(result.Imported) + QStringLiteral(" ligne(s).\n")
                                     + TableImportReport(result)
                                     + (notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes.join(QLatin1Char('\n'))),
                                 platform::BoxIcon::Information, platform::BoxButtons::Ok);
        ShowAdminStatus(QStringLiteral("Import du dossier ") + folder + QStringLiteral(" : ")
                        + QString::number(result.Imported) + QStringLiteral(" ligne(s)."));
    }
    // Runs after either outcome, so the page shows its table again whether the rows were changed
    // or rolled back.
    SelectAdminTable(AdminTable);
}

} // namespace admin
