/*
 * Runs the admin page's table CSV export and import: it asks for the file, confirms, does the work
 * under a busy cursor and a busy-wait scope, then reports in a message box or the status line.
 * Both actions work on AdminTable and return at once when none is selected. AskImportMode returns
 * 0 to cancel, 1 to add or update and 2 to replace, and the import passes mode == 2 as its replace
 * flag. The import first takes a backup, then refreshes the page whatever its outcome.
 */
#include "admin/TableCsvActions.h"

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/ExportFailure.h"
#include "admin/Maintenance.h"
#include "admin/TableCsv.h"
#include "admin/TableCsvFile.h"
#include "admin/TableFolders.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "storage/Db.h"

namespace admin {

namespace {

const QString kReplaceWord = QStringLiteral("REMPLACER");

} // namespace

QString CsvFileDialogFilter()
{
    return QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*.*)");
}

void ExportCurrentTable()
{
    const QString table = AdminTable;
    if (table.isEmpty())
        return;
    QString path = platform::AskSaveFile(AdminPageWidget(),
                                         QStringLiteral("Exporter la table « ") + table + QStringLiteral(" » en CSV"),
                                         DefaultExchangeFolder() + ProposedTableFileName(table), CsvFileDialogFilter());
    if (path.isEmpty())
        return;
    // ".csv" is added unless the text after the last dot, lying past the last slash, reads "csv"
    // in any case. Examples: "/d/x.v1/data" becomes "/d/x.v1/data.csv", and "t.CSV" is kept.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (dot <= slash || path.mid(dot + 1).toLower() != u"csv")
        path += QStringLiteral(".csv");
    // Only an existing regular file leads to the replace question; any other kind of path is
    // passed on as it is.
    if (platform::KindOfPath(path) == platform::FileKind::File) {
        const platform::BoxAnswer answer = platform::ShowMessageBox(
            AdminPageWidget(), QStringLiteral("Exporter"),
            QStringLiteral("Le fichier existe déjà :\n") + path + QStringLiteral("\n\nLe remplacer ?"),
            platform::BoxIcon::Caution, platform::Question::ReplaceExportedFile);
        if (answer != platform::BoxAnswer::Yes)
            return;
    }
    // The scope block ends the wait and restores the cursor before any failure box is shown.
    QString problem;
    int64_t count = -1;
    {
        // Another program's lock is waited for once; the box then says so.
        storage::BusyWaitScope wait(AdminActionBusyWaitMs);
        StartExportAttempt();
        const platform::BusyCursorScope busy;
        count = ExportTableToCsv(table, path, &problem);
    }
    if (count < 0) {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Exporter"),
                                 ExportFailureText(QStringLiteral("L'export a échoué (fichier non créé ?) :\n") + path,
                                                   problem),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
        return;
    }
    ShowAdminStatus(QString::number(count) + QStringLiteral(" ligne(s) exportée(s) vers ") + path);
}

int AskImportMode(const QString& what)
{
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        AdminPageWidget(), QStringLiteral("Importer dans ") + what,
        QStringLiteral("Comment importer ?\n\nOUI : AJOUTER / METTRE À JOUR (les lignes de même identifiant sont mises à "
                       "jour)\nNON : REMPLACER tout le contenu (les lignes liées sont supprimées en cascade)\nANNULER : ne "
                       "rien faire\n\nTout ou rien : à la première ligne refusée, rien n'est importé."),
        platform::BoxIcon::Caution, platform::Question::TableImportMode);
    if (answer == platform::BoxAnswer::Yes)
        return 1;
    // Cancel, or any answer that is neither Yes nor No, gives 0.
    if (answer != platform::BoxAnswer::No)
        return 0;
    const platform::InputAnswer typed = platform::AskInputLine(
        AdminPageWidget(), QStringLiteral("Remplacer le contenu"),
        QStringLiteral("ATTENTION : le contenu actuel de ") + what
            + QStringLiteral(" sera SUPPRIMÉ puis remplacé par le fichier.\nPour confirmer, tapez : REMPLACER"),
        QString(), platform::InputButtons::OkOnly);
    // Replace needs the exact uppercase word. An empty confirmed answer cancels silently; anything
    // else, including an unconfirmed answer, cancels with a notice.
    if (typed.Confirmed && typed.Text == kReplaceWord)
        return 2;
    if (typed.Confirmed && typed.Text.isEmpty())
        return 0;
    platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Remplacer le contenu"),
                             QStringLiteral("Confirmation incorrecte : opération annulée."),
                             platform::BoxIcon::Information, platform::BoxButtons::Ok);
    return 0;
}

void ImportIntoCurrentTable()
{
    const QString table = AdminTable;
    if (table.isEmpty())
        return;
    const QString path = platform::AskOpenFile(
        AdminPageWidget(), QStringLiteral("Importer un CSV dans la table « ") + table + QStringLiteral(" »"),
        DefaultExchangeFolder(), CsvFileDialogFilter());
    if (path.isEmpty())
        return;
    const int mode = AskImportMode(QStringLiteral("la table « ") + table + QStringLiteral(" »"));
    if (mode == 0)
        return;
    // Another program's lock is waited for once for the whole import, the copy included.
    storage::BusyWaitScope wait(storage::kActionBusyWaitMs);
    // Without a backup the import is not attempted.
    if (!BackupBeforeOperation(QStringLiteral("l'import")))
        return;
    TableImportResult result;
    bool imported = false;
    {
        const platform::BusyCursorScope busy;
        // The result is filled in either case, and the report is built from it on both branches; a
        // failed import thus lists its refused records.
        imported = ImportCsvFileIntoTable(table, path, mode == 2, result);
    }
    if (imported) {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Import terminé"), TableImportReport(result),
                                 platform::BoxIcon::Information, platform::BoxButtons::Ok);
        ShowAdminStatus(QStringLiteral("Import CSV dans ") + table + QStringLiteral(" : ") + QString::number(result.Imported)
                        + QStringLiteral(" ligne(s)."));
    } else {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Import annulé"), TableImportReport(result),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
    }
    // The page is reloaded after both outcomes.
    RefreshAdminPage();
}

} // namespace admin
