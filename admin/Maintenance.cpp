#include "admin/Maintenance.h"

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/MaintenanceData.h"
#include "platform/Dialogs.h"

namespace admin {

namespace {

void Inform(const QString& headline, const QString& text)
{
    platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Information,
                             platform::BoxButtons::Ok);
}

bool AskYesNo(platform::Question question, const QString& headline, const QString& text)
{
    return platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Caution,
                                     question)
        == platform::BoxAnswer::Yes;
}

// The typed confirmation of a destructive operation: the exact expected text goes on;
// an empty answer confirmed with OK abandons silently; anything else, closing the box
// included, is refused with an information box.
bool TypedConfirmation(const QString& headline, const QString& prompt, const QString& expected,
                       const QString& refusal)
{
    const platform::InputAnswer answer = platform::AskInputLine(AdminPageWidget(), headline, prompt, QString());
    if (answer.Confirmed && answer.Text.isEmpty())
        return false;
    if (answer.Confirmed && answer.Text == expected)
        return true;
    Inform(headline, refusal);
    return false;
}

} // namespace

void BackupDatabaseNow()
{
    const QString path = CopyDatabaseToBackup();
    if (path.isEmpty()) {
        platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Sauvegarde"),
                                 QStringLiteral("La sauvegarde a échoué."), platform::BoxIcon::Stop,
                                 platform::BoxButtons::Ok);
        return;
    }
    Inform(QStringLiteral("Sauvegarde"), QStringLiteral("Base copiée vers :\n") + path);
    ShowAdminStatus(QStringLiteral("Sauvegarde créée : ") + path);
}

bool BackupBeforeOperation(const QString& words)
{
    const QString path = CopyDatabaseToBackup();
    if (!path.isEmpty()) {
        ShowAdminStatus(QStringLiteral("Sauvegarde créée avant ") + words + QStringLiteral(" : ") + path);
        return true;
    }
    return AskYesNo(platform::Question::ContinueWithoutCopy, QStringLiteral("Sauvegarde impossible"),
                    QStringLiteral("La sauvegarde automatique a échoué.\nContinuer ") + words
                        + QStringLiteral(" SANS sauvegarde ?"));
}

void CleanOrphansDialog()
{
    if (!AskYesNo(platform::Question::CleanOrphans, QStringLiteral("Nettoyer les orphelins"),
                  QStringLiteral("Supprime les lignes qui ne sont plus rattachées à rien (étapes sans scénario, temps "
                                 "sans film, films sans temps...).\n\nCette opération est IRRÉVERSIBLE (une "
                                 "sauvegarde est créée avant). Continuer ?")))
        return;
    if (!BackupBeforeOperation(QStringLiteral("le nettoyage")))
        return;
    Inform(QStringLiteral("Nettoyage terminé"), DeleteOrphanRows());
    RefreshAdminPage();
}

void ShowIntegrityReport()
{
    Inform(QStringLiteral("Contrôle d'intégrité"), CheckIntegrity());
}

void CompactDatabaseNow()
{
    if (!CompactDatabase()) {
        ShowAdminError(QStringLiteral("Compactage impossible"), QStringLiteral("VACUUM a échoué."));
        return;
    }
    ShowAdminStatus(QStringLiteral("Base compactée."));
    // VACUUM may renumber the rows of a table without an integer key.
    RefreshAdminPage();
}

void EmptyTableDialog()
{
    const QString table = AdminTable;
    if (!TypedConfirmation(QStringLiteral("Vider la table"),
                           QStringLiteral("ATTENTION : toutes les lignes de « ") + table
                               + QStringLiteral(" » seront supprimées, ainsi que les lignes liées en "
                                                "cascade.\nOpération IRRÉVERSIBLE (une sauvegarde est créée "
                                                "avant).\n\nPour confirmer, tapez exactement le nom de la table :"),
                           table, QStringLiteral("Le nom saisi ne correspond pas : opération annulée.")))
        return;
    if (!BackupBeforeOperation(QStringLiteral("le vidage")))
        return;
    if (!EmptyTable(table)) {
        ShowAdminError(QStringLiteral("Vidage impossible"), QStringLiteral("La table n'a pas été vidée."));
        return;
    }
    ShowAdminStatus(QStringLiteral("Table « ") + table + QStringLiteral(" » vidée."));
    RefreshAdminPage();
}

void ResetToSampleDataDialog()
{
    if (!TypedConfirmation(QStringLiteral("Réinitialiser la base"),
                           QStringLiteral("ATTENTION : TOUTES les tables seront vidées (temps, films, révélateurs, "
                                          "suites, scénarios, réglages) puis remplacées par les données "
                                          "d'exemple.\nOpération IRRÉVERSIBLE (une sauvegarde est créée "
                                          "avant).\n\nPour confirmer, tapez : REINITIALISER"),
                           QStringLiteral("REINITIALISER"),
                           QStringLiteral("Confirmation incorrecte : opération annulée.")))
        return;
    if (!BackupBeforeOperation(QStringLiteral("la réinitialisation")))
        return;
    if (!ResetToSampleData()) {
        ShowAdminError(QStringLiteral("Réinitialisation impossible"), QStringLiteral("La base n'a pas été modifiée."));
        return;
    }
    ShowAdminStatus(QStringLiteral("Base réinitialisée avec les données d'exemple."));
    SelectAdminTable(AdminTable);
}

} // namespace admin
