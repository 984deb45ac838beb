/*
 * Builds and runs the administration page and keeps its shared state. BuildAdminPageWindow lays
 * out the dialog's controls, resets the admin globals, lists the tables and shows the first, and
 * only then connects the handlers. Most user actions go through PageAction, which opens one wait
 * for another program's lock and first reads again the tables or columns a busy base hid.
 * SelectAdminTable loads a table's columns, sort choices and grid headers before calling
 * RefreshAdminPage, which counts rows, clamps the page and fills the grid. A sorted or searched
 * table is read once as a list of rowids, which the paging buttons slice until the database
 * changes.
 */
#include "admin/AdminPage.h"

#include <algorithm>
#include <cstddef>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextDocument>

#include "admin/AdminPageData.h"
#include "admin/AdminPageWidgets.h"
#include "admin/Maintenance.h"
#include "admin/RowEditor.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Db.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "timer/State.h"

namespace admin {

// Owns the page's controls; the handlers test it for null because DestroyAdminPageWindow empties
// it before the dialog and its widgets are destroyed.
std::unique_ptr<AdminPageWindow> AdminWindow;

namespace {

const QString kTitle = QStringLiteral("Administration de la base");
// Compared with the typed word after trimming and upper-casing, so case and surrounding spaces do
// not matter.
const QString kAccessWord = QStringLiteral("CONFIRMEZACCES");
// First entry of the sort drop-down; RefreshAdminPage treats index 0 as no sort column.
const QString kInsertionOrder = QStringLiteral("(ordre d'insertion)");
// Kept as a table status, and compared by SelectAdminTable so that the note can be cleared and
// worked out again for each table.
const QString kReadOnlyRows = QStringLiteral("Table sans rowid utilisable : lignes en lecture seule sur cette page.");
// ">>" asks for a page far beyond the last; the refresh clamps it.
constexpr int kBeyondLastPage = 1000000;

// The table list, or the columns of the table shown, could not be read because another
// program held the base: the next action of the user reads them again.
bool g_tablesUnread = false;
bool g_columnsUnread = false;
// The status line shows the busy sentence of a refresh (cleared by the next good refresh).
bool g_busyStatusShown = false;
// The last status said of the table shown (ShowAdminTableStatus).
QString g_tableStatus;

// The rows matching the search, in the order shown, read in one pass when the table is sorted
// or searched: the count is their number and every page a slice of them, so paging neither
// sorts nor scans the table again. Kept while the paging buttons are used and nothing in the
// database changed; any other refresh reads it again.
struct RowOrder {
    // False until a load succeeds; CurrentRowOrder resets the whole struct before reading, so a
    // failed read never leaves an older order marked as usable.
    bool Valid = false;
    QString Table;
    QStringList Columns;
    QString Search;
    QString SortColumn;
    bool Descending = false;
    // Part of the reuse check: the same table with another rowid column needs a new order.
    QString RowidName;
    // The database stamp taken before the order was read; DatabaseChanged against a fresh stamp
    // decides whether paging may reuse the order.
    DatabaseStamp Stamp;
    // Rowids in display order; a page of rowsPerPage rows starting at page * rowsPerPage is a
    // contiguous slice of this vector.
    std::vector<int64_t> Rowids;
};
// Single cache for the page; BuildAdminPageWindow resets it, so an order from an earlier opening
// is never reused.
RowOrder g_order;
// Set while a paging button refreshes: the row order above may serve again.
bool g_paging = false;

// Used to compare the cached column set with the current one by name and order.
QStringList ColumnNames()
{
    QStringList names;
    for (const AdminColumn& column : AdminColumns)
        names << column.Name;
    return names;
}

// The row order for the page's current choices; false when it cannot be read.
bool CurrentRowOrder(const QString& search, const QString& sortColumn, bool descending)
{
    // All choices must match exactly, including the column list, since a changed column set would
    // slice rows that no longer fit the grid.
    const bool same = g_order.Valid && g_order.Table == AdminTable && g_order.Columns == ColumnNames()
        && g_order.Search == search && g_order.SortColumn == sortColumn && g_order.Descending == descending
        && g_order.RowidName == AdminRowidName;
    const DatabaseStamp now = ReadDatabaseStamp();
    // Reuse needs all three: a paging refresh, unchanged choices and an unchanged database. A
    // search, a sort change or a row edit therefore always reads the order again.
    if (g_paging && same && !DatabaseChanged(g_order.Stamp, now))
        return true;
    // Cleared before loading, so if LoadAdminRowOrder fails, Valid stays false and the next
    // refresh reads the order again.
    g_order = RowOrder{};
    if (!LoadAdminRowOrder(AdminTable, AdminColumns, search, sortColumn, descending, AdminRowidName,
                           g_order.Rowids))
        return false;
    g_order.Valid = true;
    g_order.Table = AdminTable;
    g_order.Columns = ColumnNames();
    g_order.Search = search;
    g_order.SortColumn = sortColumn;
    g_order.Descending = descending;
    g_order.RowidName = AdminRowidName;
    g_order.Stamp = now;
    return true;
}

// A refresh asked by a paging button.
void RefreshForPaging()
{
    // RefreshAdminPage runs synchronously, so the flag is true only for this one refresh and
    // cannot leak into a later one.
    g_paging = true;
    RefreshAdminPage();
    g_paging = false;
}

// The row operations need a rowid to address a row.
void EnableRowOperations()
{
    // A table without a usable rowid cannot address a single row, so Add, Modify, Duplicate and
    // Delete are all disabled together.
    const bool writable = !AdminRowidName.isEmpty();
    for (QPushButton* button : {AdminWindow->AddButton, AdminWindow->ModifyButton, AdminWindow->DuplicateButton,
                                AdminWindow->DeleteButton})
        button->setEnabled(writable);
}

void ShowBusyStatus()
{
    // The database's own error text follows the generic busy sentence; the flag lets the next good
    // refresh clear this line.
    ShowAdminStatus(storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText());
    g_busyStatusShown = true;
}

void FillTableCombo(const std::vector<storage::NamedId>& tables)
{
    // Blocks currentIndexChanged, which would otherwise run SelectAdminTable for each item added;
    // the caller selects the first table itself.
    const QSignalBlocker blocker(AdminWindow->TableCombo);
    AdminWindow->TableCombo->clear();
    for (const storage::NamedId& table : tables)
        AdminWindow->TableCombo->addItem(table.Name);
    if (!tables.empty())
        AdminWindow->TableCombo->setCurrentIndex(0);
}

// Lists the tables into the drop-down and shows the first; a busy base is said on the status
// line and the list is read again at the user's next action.
void ListTablesAndShowFirst()
{
    std::vector<storage::NamedId> tables;
    // ListTables reports failure with a negative result; any result of zero or more counts as
    // listed, even with no tables.
    const bool listed = ListTables(tables) >= 0;
    // Only a busy failure is retried at the next action; any other failure is reported once and
    // not retried.
    g_tablesUnread = !listed && storage::LastErrorIsBusy();
    if (g_tablesUnread)
        ShowBusyStatus();
    else if (!listed)   // a damaged file: no table is not what the database holds
        ShowAdminStatus(QStringLiteral("Les tables n'ont pas pu être lues : ") + storage::LastDbErrorText());
    // Runs even on failure, so the drop-down is emptied instead of keeping another opening's
    // tables.
    FillTableCombo(tables);
    // With no table, AdminTable stays as it was (empty after BuildAdminPageWindow), so the refresh
    // shows an empty page with 0 rows.
    if (!tables.empty())
        SelectAdminTable(tables.front().Name);
    else
        RefreshAdminPage();
}

// What an opening under another program's lock could not read, read again now.
void ReadAgainWhatTheLockHid()
{
    if (!AdminWindow)
        return;
    // Tables come first: listing them selects a table, which reads its columns anyway, so the
    // column re-read is only needed when the table list was read.
    if (g_tablesUnread)
        ListTablesAndShowFirst();
    else if (g_columnsUnread)
        SelectAdminTable(AdminTable);
}

// One action of the user on the page: it waits once for another program's lock.
template <typename Action>
auto PageAction(Action action)
{
    // The action is copied into the returned slot, so each connection keeps its own copy for as
    // long as the connection lasts.
    return [action] {
        // The wait covers the re-read and the action together, so one click waits at most
        // AdminActionBusyWaitMs in all.
        storage::BusyWaitScope scope(AdminActionBusyWaitMs);
        ReadAgainWhatTheLockHid();
        action();
    };
}

void ToFirstPageAndRefresh()
{
    // A new search or sort gives another row set, so the old page number is meaningless; starting
    // at 0 also makes the refresh read a fresh row order.
    AdminPage = 0;
    RefreshAdminPage();
}

void BuildControls(AdminPageWindow& w)
{
    QDialog* d = w.Dialog.get();
    w.Warning = MakeLabel(d,
                          QStringLiteral("ATTENTION : page d'administration. Les opérations sont délicates et "
                                         "IRRÉVERSIBLES (aucune annulation possible).\nSauvegardez la base avant "
                                         "toute modification (bouton « Sauvegarder la base »)."),
                          10, 4, 1090, 36);
    // Loading may fail to give a font; the warning then keeps the default font but still turns
    // red.
    timer::LoadBaseFonts();
    if (timer::TextFont)
        w.Warning->setFont(*timer::TextFont);
    QPalette warningPalette = w.Warning->palette();
    warningPalette.setColor(QPalette::WindowText, QColor(190, 0, 0));
    w.Warning->setPalette(warningPalette);

    MakeLabel(d, QStringLiteral("Table :"), 10, 50, 50, 22);
    w.TableCombo = new QComboBox(d);
    w.TableCombo->setGeometry(62, 46, 190, 26);
    MakeLabel(d, QStringLiteral("Rechercher :"), 270, 50, 80, 22);
    w.SearchField = new QLineEdit(d);
    w.SearchField->setGeometry(355, 46, 230, 26);
    w.SearchButton = MakeButton(d, QStringLiteral("Rechercher"), 592, 46, 90, 26);
    w.ClearSearchButton = MakeButton(d, QStringLiteral("Effacer"), 688, 46, 70, 26);
    MakeLabel(d, QStringLiteral("Trier par :"), 780, 50, 70, 22);
    w.SortCombo = new QComboBox(d);
    w.SortCombo->setGeometry(852, 46, 160, 26);
    w.Descending = new QCheckBox(QStringLiteral("décroissant"), d);
    w.Descending->setGeometry(1018, 46, 90, 26);

    w.Grid = new QTableWidget(d);
    w.Grid->setGeometry(10, 82, 1090, 300);
    w.Grid->setShowGrid(true);
    w.Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    w.Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w.Grid->verticalHeader()->setVisible(false);
    w.Grid->verticalHeader()->setDefaultSectionSize(22);
    w.Grid->setWordWrap(false);

    w.FirstPageButton = MakeButton(d, QStringLiteral("<<"), 10, 388, 40, 28);
    w.PreviousPageButton = MakeButton(d, QStringLiteral("<"), 54, 388, 40, 28);
    w.NextPageButton = MakeButton(d, QStringLiteral(">"), 98, 388, 40, 28);
    w.LastPageButton = MakeButton(d, QStringLiteral(">>"), 142, 388, 40, 28);
    w.PageLabel = MakeLabel(d, QString(), 196, 394, 330, 22);
    QLabel* perPage = MakeLabel(d, QStringLiteral("Lignes par page :"), 800, 394, 200, 22);
    perPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w.RowsPerPageCombo = new QComboBox(d);
    w.RowsPerPageCombo->setGeometry(1008, 390, 92, 26);

    w.AddButton = MakeButton(d, QStringLiteral("Ajouter"), 10, 426, 120, 30);
    w.ModifyButton = MakeButton(d, QStringLiteral("Modifier"), 136, 426, 120, 30);
    w.DuplicateButton = MakeButton(d, QStringLiteral("Dupliquer"), 262, 426, 120, 30);
    w.DeleteButton = MakeButton(d, QStringLiteral("Supprimer la sélection"), 388, 426, 190, 30);
    MakeLabel(d, QStringLiteral("Double-clic sur une ligne : modifier. Plusieurs lignes : Ctrl ou Maj + clic."), 600,
              432, 500, 22);

    w.BackupButton = MakeButton(d, QStringLiteral("Sauvegarder la base"), 10, 468, 170, 30);
    w.CleanOrphansButton = MakeButton(d, QStringLiteral("Nettoyer les orphelins"), 186, 468, 170, 30);
    w.IntegrityButton = MakeButton(d, QStringLiteral("Vérifier l'intégrité"), 362, 468, 170, 30);
    w.CompactButton = MakeButton(d, QStringLiteral("Compacter"), 538, 468, 130, 30);
    w.EmptyTableButton = MakeButton(d, QStringLiteral("Vider cette table..."), 674, 468, 190, 30);
    w.ResetButton = MakeButton(d, QStringLiteral("Réinitialiser les données..."), 870, 468, 230, 30);

    // Slot points at the window field to fill, so one loop creates each CSV button and stores it
    // in its member.
    struct CsvButton {
        QPushButton** Slot;
        const char* Caption;
        int X, Y, W;
        const char* Tip;
    };
    const CsvButton csvButtons[] = {
        {&w.ExportTableButton, "Exporter la table...", 10, 506, 175,
         "Écrit la table affichée dans un fichier CSV (UTF-8, séparateur ;)"},
        {&w.ImportTableButton, "Importer dans la table...", 189, 506, 175,
         "Importe un CSV dans la table affichée (colonnes reconnues par leur nom, tout ou rien)"},
        {&w.ExportAllButton, "Exporter tout...", 368, 506, 175,
         "Un fichier <table>.csv par table de données, dans un sous-dossier daté"},
        {&w.ImportFolderButton, "Importer un dossier...", 547, 506, 175,
         "Importe les fichiers <table>.csv d'un dossier, parents avant enfants, en une transaction"},
        {&w.ExportDevTimesButton, "Exporter les temps...", 726, 506, 190,
         "Temps de développement au format des ressources : un fichier par révélateur"},
        {&w.ReimportResourcesButton, "Réimporter ressources", 920, 506, 180,
         "Réimporte tous les CSV du dossier de ressources, même inchangés"},
        {&w.ExportDevSuitesButton, "Exporter dév. + suites...", 10, 544, 230,
         "Écrit Revelateurs.csv, Coefficients.csv et Suites.csv (format du jeu de départ) dans un sous-dossier daté"},
        {&w.ImportDevSuitesButton, "Importer dév. + suites...", 246, 544, 230,
         "Importe les CSV d'un dossier (développements, coefficients, suites) en fusionnant par nom"},
    };
    for (const CsvButton& b : csvButtons) {
        *b.Slot = MakeButton(d, QString::fromUtf8(b.Caption), b.X, b.Y, b.W, 30);
        // A tool tip that looks like markup is shown as markup: "<table>" must stay visible, and
        // the tip keep to its line as a plain one does (rich tips are wrapped narrow).
        const QString tip = QString::fromUtf8(b.Tip);
        // For a tip such as one containing "<table>", escaping keeps the angle brackets visible,
        // and white-space:pre keeps the line from wrapping.
        const QString oneLine = QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped() + QStringLiteral("</p>");
        (*b.Slot)->setToolTip(Qt::mightBeRichText(tip) ? oneLine : tip);
    }
    MakeLabel(d,
              QStringLiteral("Sauvegarde / restauration ciblée : fusion par nom, rien n'est supprimé, aucun abandon "
                             "sur un doublon."),
              490, 550, 610, 22);

    w.Status = MakeLabel(d, QString(), 10, 590, 950, 22);
    w.CloseButton = MakeButton(d, QStringLiteral("Fermer"), 970, 584, 130, 32);
}

void ConnectHandlers(AdminPageWindow& w)
{
    // Every connection uses the dialog as context, so the connections end when
    // DestroyAdminPageWindow resets the dialog.
    QDialog* d = w.Dialog.get();
    QObject::connect(w.CloseButton, &QPushButton::clicked, d, [d] { d->close(); });
    QObject::connect(w.SearchField, &QLineEdit::returnPressed, d, PageAction([] { ToFirstPageAndRefresh(); }));
    QObject::connect(w.SearchButton, &QPushButton::clicked, d, PageAction([] { ToFirstPageAndRefresh(); }));
    QObject::connect(w.SortCombo, &QComboBox::currentIndexChanged, d, PageAction([] { ToFirstPageAndRefresh(); }));
    QObject::connect(w.Descending, &QCheckBox::toggled, d, PageAction([] { ToFirstPageAndRefresh(); }));
    QObject::connect(w.FirstPageButton, &QPushButton::clicked, d, PageAction([] {
                         AdminPage = 0;
                         // Goes through RefreshForPaging rather than ToFirstPageAndRefresh, so the
                         // cached row order may be reused.
                         RefreshForPaging();
                     }));
    QObject::connect(w.ClearSearchButton, &QPushButton::clicked, d, PageAction([] {
                         if (AdminWindow)
                             AdminWindow->SearchField->clear();
                         ToFirstPageAndRefresh();
                     }));
    // Not wrapped in PageAction, so there is no re-read of hidden tables or columns; it opens the
    // same wait and selects the chosen table, which reads that table's columns again.
    QObject::connect(w.TableCombo, &QComboBox::currentIndexChanged, d, [] {
        if (!AdminWindow)
            return;
        storage::BusyWaitScope scope(AdminActionBusyWaitMs);
        SelectAdminTable(AdminWindow->TableCombo->currentText());
    });
    QObject::connect(w.RowsPerPageCombo, &QComboBox::currentIndexChanged, d, PageAction([] {
                         if (!AdminWindow)
                             return;
                         // The combo only holds the numbers 50 to 500, but a text that fails toInt
                         // gives 0, which falls back to 100.
                         const int rows = AdminWindow->RowsPerPageCombo->currentText().toInt();
                         timer::AdminRowsPerPage = rows < 1 ? 100 : rows;
                         ToFirstPageAndRefresh();
                     }));
    QObject::connect(w.PreviousPageButton, &QPushButton::clicked, d, PageAction([] {
                         // May go to -1 or past the last page; RefreshAdminPage clamps it into
                         // range.
                         --AdminPage;
                         RefreshForPaging();
                     }));
    QObject::connect(w.NextPageButton, &QPushButton::clicked, d, PageAction([] {
                         ++AdminPage;
                         RefreshForPaging();
                     }));
    QObject::connect(w.LastPageButton, &QPushButton::clicked, d, PageAction([] {
                         // With 250 rows at 100 per page there are 3 pages, so the refresh clamps
                         // 1000000 to page index 2.
                         AdminPage = kBeyondLastPage;
                         RefreshForPaging();
                     }));
    QObject::connect(w.Grid, &QTableWidget::cellDoubleClicked, d, PageAction([] { ModifySelectedRow(); }));

    // The argument picks the editor's mode: 0 for an empty new row and 1 for a copy of the
    // selected row.
    QObject::connect(w.AddButton, &QPushButton::clicked, d, PageAction([] { AddOrDuplicateRow(0); }));
    QObject::connect(w.DuplicateButton, &QPushButton::clicked, d, PageAction([] { AddOrDuplicateRow(1); }));
    QObject::connect(w.ModifyButton, &QPushButton::clicked, d, PageAction([] { ModifySelectedRow(); }));
    QObject::connect(w.DeleteButton, &QPushButton::clicked, d, PageAction([] { DeleteSelectedRows(); }));

    // The maintenance operations open their own wait.
    QObject::connect(w.BackupButton, &QPushButton::clicked, d, [] { BackupDatabaseNow(); });
    QObject::connect(w.CleanOrphansButton, &QPushButton::clicked, d, [] { CleanOrphansDialog(); });
    QObject::connect(w.IntegrityButton, &QPushButton::clicked, d, [] { ShowIntegrityReport(); });
    QObject::connect(w.CompactButton, &QPushButton::clicked, d, [] { CompactDatabaseNow(); });
    QObject::connect(w.EmptyTableButton, &QPushButton::clicked, d, [] { EmptyTableDialog(); });
    QObject::connect(w.ResetButton, &QPushButton::clicked, d, [] { ResetToSampleDataDialog(); });

    // Connected last; with the stub shown, those eight buttons do nothing.
    ConnectCsvButtons(w);
}

// The rows-per-page choice shows the value in force, so what is shown is what is used.
void FillRowsPerPageCombo(QComboBox* combo)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const char* rows : {"50", "100", "200", "500"})
        combo->addItem(QString::fromLatin1(rows));
    // Shows the value in force; a value that is not one of the four choices, for example 75, is
    // not found and becomes 100.
    int index = combo->findText(QString::number(timer::AdminRowsPerPage));
    if (index < 0) {
        timer::AdminRowsPerPage = 100;
        index = combo->findText(QStringLiteral("100"));
    }
    combo->setCurrentIndex(index);
}

} // namespace

AdminPageWindow& BuildAdminPageWindow(QWidget* opener)
{
    // Any earlier page is torn down first, so only one page and its set of connections exist at a
    // time.
    DestroyAdminPageWindow();
    AdminWindow = std::make_unique<AdminPageWindow>();
    AdminPageWindow& w = *AdminWindow;
    w.Dialog = std::make_unique<QDialog>(opener);
    w.Dialog->setWindowTitle(kTitle);
    w.Dialog->setFixedSize(1110, 626);
    BuildControls(w);
    FillRowsPerPageCombo(w.RowsPerPageCombo);

    // Every piece of shared page state is reset before listing, so nothing from an earlier table
    // or opening leaks into the first refresh.
    AdminTable.clear();
    AdminColumns.clear();
    AdminPageRows.clear();
    AdminPage = 0;
    AdminRowCount = 0;
    g_tablesUnread = false;
    g_columnsUnread = false;
    g_busyStatusShown = false;
    g_order = RowOrder{};
    {
        // The opening is one action: one wait for another program's lock.
        storage::BusyWaitScope scope(AdminActionBusyWaitMs);
        ListTablesAndShowFirst();
    }
    // Connected after the first table is shown, so filling the controls during the opening runs no
    // handler.
    ConnectHandlers(w);
    return w;
}

void DestroyAdminPageWindow()
{
    // The window goes first: its controls must not reach AdminWindow while they are destroyed.
    if (AdminWindow) {
        // Moving the pointer out empties AdminWindow first; handlers that fire while the widgets
        // are destroyed then see null and return.
        std::unique_ptr<AdminPageWindow> window = std::move(AdminWindow);
        // Destroys the dialog and its child widgets while the window struct is still alive; the
        // struct itself goes at the end of this block.
        window->Dialog.reset();
    }
}

QWidget* AdminPageWidget()
{
    return AdminWindow ? AdminWindow->Dialog.get() : nullptr;
}

void OpenAdministrationWindow()
{
    QWidget* opener = timer::MainWindowWidget();
    AdminPageWindow& w = BuildAdminPageWindow(opener);
    // Runs until the dialog closes; then the page is torn down, so AdminWindow is null once this
    // returns.
    platform::RunModalWindow(*w.Dialog, opener);
    DestroyAdminPageWindow();
}

void OpenAdministrationFromMain()
{
    const platform::InputAnswer answer = platform::AskInputLine(
        timer::MainWindowWidget(), kTitle,
        QStringLiteral("ATTENTION : cette page donne un accès direct à toutes les tables.\nLes opérations sont "
                       "délicates et IRRÉVERSIBLES.\n\nPour continuer, tapez le mot CONFIRMEZACCES :"),
        QString());
    const QString word = answer.Text.trimmed();
    // OK pressed with nothing typed closes the prompt without any message.
    if (answer.Confirmed && word.isEmpty())
        return;
    // Cancel or any other word is refused with a status message on the main window.
    if (!answer.Confirmed || word.toUpper() != kAccessWord) {
        timer::ShowStatus(QStringLiteral("Mot de confirmation incorrect : administration non ouverte"));
        return;
    }
    QWidget* opener = timer::MainWindowWidget();
    // Opening and closing the page are one action of the key: one wait for another program's
    // lock in all, the closing taking what the opening left.
    int waitLeft = AdminActionBusyWaitMs;
    {
        storage::BusyWaitScope scope(AdminActionBusyWaitMs);
        BuildAdminPageWindow(opener);
        // Read before the scope ends, so the time not used by the opening carries over to the
        // reload after closing.
        waitLeft = scope.RemainingMs;
    }
    // No wait is open while the page runs; each page action opens its own.
    platform::RunModalWindow(*AdminWindow->Dialog, opener);
    DestroyAdminPageWindow();
    // The page may have deleted or changed the current scenario. Only a change of the scenario
    // itself starts a fresh run: a paused step keeps its time and the saved run is kept after
    // anything else (reading, copying, an action rolled back, a change to another table).
    storage::BusyWaitScope scope(waitLeft);
    // Here the page is already destroyed, so the reload's boxes go over the main window.
    timer::ReloadCurrentDevelopmentIfChanged();
}

void SelectAdminTable(const QString& table)
{
    // Taken before AdminTable is overwritten; it decides below whether the status about the old
    // table is cleared.
    const bool otherTable = table != AdminTable;
    AdminTable = table;
    // A new or reloaded table always opens on its first page.
    AdminPage = 0;
    LoadTableColumns(table, AdminColumns);
    // No columns together with a busy error marks the columns for a re-read at the next action; no
    // columns for any other reason stays as it is.
    g_columnsUnread = AdminColumns.empty() && storage::LastErrorIsBusy();
    if (g_columnsUnread)
        ShowBusyStatus();
    // Worked out from the columns just read; an empty name makes the rows read-only and switches
    // the refresh to reading rows in rowid order.
    AdminRowidName = RowidNameOf(table, AdminColumns);
    if (AdminWindow) {
        EnableRowOperations();
        // What was said of the table shown before is not said of another one; whether it is
        // read-only is found again.
        if (!g_tableStatus.isEmpty() && AdminWindow->Status->text() == g_tableStatus
            && (otherTable || g_tableStatus == kReadOnlyRows))
            ShowAdminStatus(QString());
        if (otherTable || g_tableStatus == kReadOnlyRows)
            g_tableStatus.clear();
        // A table that could not be read has no columns and gets no read-only note: the busy
        // status or empty grid says enough.
        if (AdminRowidName.isEmpty() && !AdminColumns.empty())
            ShowAdminTableStatus(kReadOnlyRows);
    }
    // Must come before the refresh, which reads the sort drop-down's index and the grid's column
    // count.
    FillAdminSortCombo();
    RebuildAdminGrid();
    if (AdminWindow) {
        // Blocked so that clearing the field fires no handler while the table is being set up.
        const QSignalBlocker blocker(AdminWindow->SearchField);
        AdminWindow->SearchField->clear();
    }
    RefreshAdminPage();
}

void RefreshAdminPage()
{
    // A sorted or searched table of a million rows is read whole.
    const platform::BusyCursorScope busy;
    QString search;
    QString sortColumn;
    bool descending = false;
    // Without a window (in tests) the page is read unsorted and unsearched.
    if (AdminWindow) {
        search = AdminWindow->SearchField->text().trimmed();
        if (AdminWindow->SortCombo->currentIndex() > 0)
            sortColumn = AdminWindow->SortCombo->currentText();
        descending = AdminWindow->Descending->isChecked();
    }
    // A rows-per-page of zero or less falls back to 100, so the page arithmetic never divides by
    // zero.
    const int rowsPerPage = timer::AdminRowsPerPage < 1 ? 100 : timer::AdminRowsPerPage;
    bool read = true;
    if (AdminTable.isEmpty()) {
        AdminRowCount = 0;
        AdminPage = 0;
        AdminPageRows.clear();
        AdminPageRowStamps.clear();
    } else if (!AdminRowidName.isEmpty() && (!search.isEmpty() || !sortColumn.isEmpty())) {
        // Sorting or searching reads the whole table: once, then every page is a slice.
        read = CurrentRowOrder(search, sortColumn, descending);
        const int64_t count = read ? static_cast<int64_t>(g_order.Rowids.size()) : 0;
        AdminRowCount = storage::ClampToInt32(count);
        // Ceiling division with at least one page: 250 rows at 100 give (250+99)/100 = 3, and 0
        // rows still give 1 page.
        const int64_t pages = std::max<int64_t>(1, (count + rowsPerPage - 1) / rowsPerPage);
        AdminPage = static_cast<int>(timer::Clamp(AdminPage, 0, pages - 1));
        const int64_t offset = int64_t{AdminPage} * rowsPerPage;
        // On the last of 3 pages of 250 rows the offset is 200, so 50 rows are shown; for an empty
        // result it is 0 and nothing is loaded.
        const int64_t shown = std::min<int64_t>(rowsPerPage, count - offset);
        AdminPageRows.clear();
        AdminPageRowStamps.clear();
        if (read && shown > 0)
            read = LoadAdminRowsById(AdminTable, AdminColumns, AdminRowidName,
                                     g_order.Rowids.data() + static_cast<std::ptrdiff_t>(offset),
                                     static_cast<size_t>(shown), AdminPageRows, &AdminPageRowStamps);
        // A failed slice leaves no half-filled page: both lists are emptied together, so rows and
        // their stamps stay paired.
        if (!read) {
            AdminPageRows.clear();
            AdminPageRowStamps.clear();
        }
    } else {
        // In rowid order the database counts and skips rows without reading them.
        AdminRowCount = CountAdminRows(AdminTable, AdminColumns, search);
        // The count's success is judged from the error text, because CountAdminRows returns only a
        // number.
        read = storage::LastDbErrorText().isEmpty();
        const int64_t pages = std::max<int64_t>(1, (int64_t{AdminRowCount} + rowsPerPage - 1) / rowsPerPage);
        AdminPage = static_cast<int>(timer::Clamp(AdminPage, 0, pages - 1));
        // The page is loaded even if the count failed; read then stays false, so the failure is
        // still reported below.
        read = LoadAdminPage(AdminTable, AdminColumns, search, sortColumn, descending,
                             int64_t{AdminPage} * rowsPerPage, rowsPerPage, AdminPageRows, &AdminPageRowStamps)
            && read;
    }
    // Worked out again after the branches, since AdminRowCount may have been clamped or set to 0.
    const int64_t pages = std::max<int64_t>(1, (int64_t{AdminRowCount} + rowsPerPage - 1) / rowsPerPage);
    if (!AdminWindow)
        return;
    // A busy lock comes first; a result too wide to show is said as a status of this table, so it
    // goes when another table is chosen.
    if (!read && storage::LastErrorIsBusy()) {
        ShowBusyStatus();
    } else if (!read && ResultTooWide(AdminLastError)) {
        ShowAdminTableStatus(TooWideTableText(AdminTable, AdminColumns.size())
                             + QStringLiteral(" : ses lignes ne peuvent pas être affichées."));
    } else if (read && g_busyStatusShown && !AdminTable.isEmpty()) {
        ShowAdminStatus(QString());
        g_busyStatusShown = false;
    }

    AdminPageWindow& w = *AdminWindow;
    QTableWidget* grid = w.Grid;
    {
        const QSignalBlocker blocker(grid);
        grid->clearSelection();
        // Set to 0 first, so no item from the previous page remains in the rows that are kept.
        grid->setRowCount(0);
        grid->setRowCount(static_cast<int>(AdminPageRows.size()));
        const int columnCount = grid->columnCount();
        for (int row = 0; row < static_cast<int>(AdminPageRows.size()); ++row) {
            const QStringList cells = SplitGridRow(AdminPageRows[static_cast<size_t>(row)].Name);
            // Cells beyond the grid's columns are dropped and missing cells stay empty.
            for (int c = 0; c < columnCount && c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                if (c == 0)
                    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(AdminPageRows[static_cast<size_t>(row)].Id));
                grid->setItem(row, c, item);
            }
        }
    }
    // Shown 1-based: page index 0 of 3 reads "Page 1 / 3".
    w.PageLabel->setText(QStringLiteral("Page ") + QString::number(AdminPage + 1) + QStringLiteral(" / ")
                         + QString::number(pages) + QStringLiteral("  -  ") + QString::number(AdminRowCount)
                         + QStringLiteral(" ligne(s)"));
    const bool first = AdminPage == 0;
    // With a single page both first and last are true, so all four paging buttons are disabled.
    const bool last = AdminPage >= pages - 1;
    w.FirstPageButton->setEnabled(!first);
    w.PreviousPageButton->setEnabled(!first);
    w.NextPageButton->setEnabled(!last);
    w.LastPageButton->setEnabled(!last);
}

void ShowAdminStatus(const QString& text)
{
    if (AdminWindow)
        AdminWindow->Status->setText(text);
}

void ShowAdminTableStatus(const QString& text)
{
    ShowAdminStatus(text);
    // Remembered so that SelectAdminTable can tell whether the status line still shows what was
    // said of this table.
    g_tableStatus = text;
}

void ShowAdminError(const QString& headline, const QString& text)
{
    // Another program's lock is named as such before the database's own words.
    const QString busy = storage::LastErrorIsBusy() ? QLatin1Char('\n') + storage::BusyDatabaseSentence() : QString();
    platform::ShowMessageBox(AdminPageWidget(), headline, text + busy + QStringLiteral("\n\n") + AdminLastError,
                             platform::BoxIcon::Stop, platform::BoxButtons::Ok);
}

void FillAdminSortCombo()
{
    if (!AdminWindow)
        return;
    QComboBox* combo = AdminWindow->SortCombo;
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(kInsertionOrder);
    for (const AdminColumn& column : AdminColumns)
        combo->addItem(column.Name);
    // Always back to insertion order, since the previous table's sort column may not exist in this
    // one.
    combo->setCurrentIndex(0);
}

void RebuildAdminGrid()
{
    if (!AdminWindow)
        return;
    QTableWidget* grid = AdminWindow->Grid;
    const QSignalBlocker blocker(grid);
    grid->clear();
    grid->setRowCount(0);
    // A table with no readable columns gets a single placeholder header instead of a grid with no
    // columns.
    if (AdminColumns.empty()) {
        grid->setColumnCount(1);
        grid->setHorizontalHeaderLabels({QStringLiteral("(table vide ou inconnue)")});
        grid->setColumnWidth(0, 300);
        return;
    }
    grid->setColumnCount(static_cast<int>(AdminColumns.size()));
    QStringList titles;
    for (const AdminColumn& column : AdminColumns)
        titles << column.Name;
    grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < static_cast<int>(AdminColumns.size()); ++c) {
        // Matched case-insensitively: a column named "LabelText" becomes "labeltext", contains
        // "label" and gets 240 pixels.
        const QString lower = AdminColumns[static_cast<size_t>(c)].Name.toLower();
        int width = 130;
        // The first column, which holds the row's Id, is kept narrow.
        if (c == 0)
            width = 90;
        else if (lower.contains(QStringLiteral("name")) || lower.contains(QStringLiteral("label")))
            width = 240;
        grid->setColumnWidth(c, width);
    }
}

void SelectedGridRows(std::vector<int>& list)
{
    list.clear();
    if (!AdminWindow)
        return;
    // Rows are whole-row selections, matching the grid's row-selection behaviour; their order is
    // not guaranteed, hence the sort below.
    const QModelIndexList rows = AdminWindow->Grid->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows)
        list.push_back(index.row());
    // Ascending, and equal to indexes of AdminPageRows, because the refresh fills grid row i from
    // AdminPageRows[i].
    std::sort(list.begin(), list.end());
}

} // namespace admin
