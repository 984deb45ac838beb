/*
 * Runs the administration page's maintenance actions as dialogs: backup, orphan clean-up,
 * integrity check, compaction, emptying a table and reset to sample data. Each dialog action holds
 * a BusyWaitScope of AdminActionBusyWaitMs for its whole run. Destructive actions are confirmed
 * with a yes/no or a typed answer, and a copy is made through BackupBeforeOperation before the
 * data call runs. The data call runs under a busy cursor, and the result is reported by a box or
 * the status line. Actions that can move or remove rows refresh the page afterwards.
 */
#include "admin/Maintenance.h"

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/MaintenanceData.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "storage/Db.h"
#include "tools/WindowParts.h"

namespace admin {

namespace {

void Inform(const QString& headline, const QString& text)
{
    platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Information,
                             platform::BoxButtons::Ok);
}

bool AskYesNo(platform::Question question, const QString& headline, const QString& text)
{
    // Only an explicit Yes returns true; closing the box counts as a refusal.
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
    // The comparison is exact: letter case and surrounding spaces both count.
    if (answer.Confirmed && answer.Text == expected)
        return true;
    Inform(headline, refusal);
    return false;
}

// True when the base cannot be read because another program holds it, after the action's
// one wait: the copy would wait for nothing, then fail. The reason stays in the last error.
bool BaseHeldByAnotherProgram()
{
    // The count itself is thrown away; the query only probes whether reading sqlite_master runs
    // into a lock.
    storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    return storage::LastErrorIsBusy();
}

// The copy beside the database, or an empty text; busy tells that it failed (or would have)
// because another program holds the base, failure why it failed otherwise.
QString CopyUnlessBusy(bool& busy, QString& failure)
{
    // The busy cursor covers both the probe and the copy, and ends when the function returns.
    const platform::BusyCursorScope copying;
    failure.clear();
    busy = BaseHeldByAnotherProgram();
    if (busy)
        return {};
    const QString path = CopyDatabaseToBackup(&failure);
    // The copy can still meet the lock after the probe passed, so busy is worked out again from
    // the copy's failure.
    busy = path.isEmpty() && storage::LastErrorIsBusy();
    return path;
}

QString BusyText()
{
    // The busy sentence, a blank line, then the database's own text about the lock.
    return storage::BusyDatabaseSentence() + QStringLiteral("\n\n") + storage::LastDbErrorText();
}

void Stop(const QString& headline, const QString& text)
{
    platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Stop, platform::BoxButtons::Ok);
}

} // namespace

void BackupDatabaseNow()
{
    storage::BusyWaitScope scope(AdminActionBusyWaitMs);
    bool busy = false;
    QString failure;
    const QString path = CopyUnlessBusy(busy, failure);
    if (path.isEmpty()) {
        const QString failed = QStringLiteral("La sauvegarde a échoué.");
        // A lock gets the busy text; any other failure shows the copy's own cause.
        Stop(QStringLiteral("Sauvegarde"),
             busy ? failed + QLatin1Char('\n') + BusyText() : tools::WithFailureCause(failed, failure));
        return;
    }
    Inform(QStringLiteral("Sauvegarde"), QStringLiteral("Base copiée vers :\n") + path);
    ShowAdminStatus(QStringLiteral("Sauvegarde créée : ") + path);
}

// Each caller in this file already holds the BusyWaitScope, so none is opened here.
bool BackupBeforeOperation(const QString& words)
{
    bool busy = false;
    QString failure;
    const QString path = CopyUnlessBusy(busy, failure);
    if (!path.isEmpty()) {
        ShowAdminStatus(QStringLiteral("Sauvegarde créée avant ") + words + QStringLiteral(" : ") + path);
        return true;
    }
    // Going on without a copy would only meet the same lock: say so, and stop.
    if (busy) {
        Stop(QStringLiteral("Sauvegarde impossible"), BusyText());
        return false;
    }
    // Only a failure that is not a lock lets the user choose to go on without a copy; true means
    // go on.
    return AskYesNo(platform::Question::ContinueWithoutCopy, QStringLiteral("Sauvegarde impossible"),
                    tools::ContinueWithoutCopyText(words, failure));
}

void CleanOrphansDialog()
{
    storage::BusyWaitScope scope(AdminActionBusyWaitMs);
    if (!AskYesNo(platform::Question::CleanOrphans, QStringLiteral("Nettoyer les orphelins"),
                  QStringLiteral("Supprime les lignes qui ne sont plus rattachées à rien (étapes sans scénario, temps "
                                 "sans film, films sans temps...).\n\nCette opération est IRRÉVERSIBLE (une "
                                 "sauvegarde est créée avant). Continuer ?")))
        return;
    if (!BackupBeforeOperation(QStringLiteral("le nettoyage")))
        return;
    OrphanCleanUp cleanUp;
    {
        // The braces end the busy cursor before any box is shown.
        const platform::BusyCursorScope busy;
        cleanUp = DeleteOrphanRows();
    }
    if (cleanUp.Stopped) {
        // StoppedAt counts from 0 and is shown from 1 of six steps: StoppedAt 2 reads "étape 3 sur
        // 6", with steps 1 and 2 done; 0 means no step finished.
        const QString where = cleanUp.StoppedAt == 0
            ? QStringLiteral("Aucune ligne n'a été traitée.")
            : QStringLiteral("Nettoyage interrompu à l'étape ") + QString::number(cleanUp.StoppedAt + 1)
                + QStringLiteral(" sur 6 (« ") + cleanUp.StoppedLabel
                + QStringLiteral(" ») ; les étapes précédentes sont faites.");
        ShowAdminError(QStringLiteral("Nettoyage impossible"), where);
    } else {
        Inform(QStringLiteral("Nettoyage terminé"), cleanUp.Report);
    }
    // The page is refreshed after a stop too, since the steps before it have already deleted rows.
    RefreshAdminPage();
}

void ShowIntegrityReport()
{
    storage::BusyWaitScope scope(AdminActionBusyWaitMs);
    QString report;
    {
        const platform::BusyCursorScope busy;
        report = CheckIntegrity();
    }
    Inform(QStringLiteral("Contrôle d'intégrité"), report);
}

void CompactDatabaseNow()
{
    storage::BusyWaitScope scope(AdminActionBusyWaitMs);
    bool compacted = false;
    {
        const platform::BusyCursorScope busy;
        compacted = CompactDatabase();
    }
    if (!compacted) {
        ShowAdminError(QStringLiteral("Compactage impossible"), QStringLiteral("VACUUM a échoué."));
        return;
    }
    ShowAdminStatus(QStringLiteral("Base compactée."));
    // VACUUM may renumber the rows of a table without an integer key.
    RefreshAdminPage();
}

void EmptyTableDialog()
{
    storage::BusyWaitScope scope(AdminActionBusyWaitMs);
    // The name is read once, so the prompt, the typed comparison, EmptyTable and the status line
    // all refer to the same table.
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
    bool emptied = false;
    {
        const platform::BusyCursorScope busy;
        emptied = EmptyTable(table);
    }
    if (!emptied) {
        ShowAdminError(QStringLiteral("Vidage impossible"), QStringLiteral("La table n'a pas été vidée."));
        return;
    }
    ShowAdminStatus(QStringLiteral("Table « ") + table + QStringLiteral(" » vidée."));
    RefreshAdminPage();
}

void ResetToSampleDataDialog()
{
    storage::BusyWaitScope scope(AdminActionBusyWaitMs);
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
    bool reset = false;
    {
        const platform::BusyCursorScope busy;
        reset = ResetToSampleData();
    }
    if (!reset) {
        ShowAdminError(QStringLiteral("Réinitialisation impossible"), QStringLiteral("La base n'a pas été modifiée."));
        return;
    }
    ShowAdminStatus(QStringLiteral("Base réinitialisée avec les données d'exemple."));
    // The shown table is selected again by its name, because every table's rows were replaced.
    SelectAdminTable(AdminTable);
}

} // namespace admin
