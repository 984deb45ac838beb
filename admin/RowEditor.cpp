/*
 * Adds, duplicates, modifies and deletes rows of the table shown on the administration page. Each
 * row is edited in a scrolling form with one labelled line field per column. Before a form opens
 * on a selected row, its stamp is checked against the one the page showed. The insert, update and
 * delete calls receive those stamps again and set Changed when a row moved since; the page is then
 * read again and nothing is reported as written. The form writes back only fields whose text the
 * user changed, and modify sends only the changed columns to the database.
 */
#include "admin/RowEditor.h"

#include <algorithm>
#include <limits>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "admin/AdminPage.h"
#include "admin/AdminPageData.h"
#include "admin/AdminPageWidgets.h"
#include "admin/RowEditorData.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"

namespace admin {

// Set and reset by OpenFormScope, so it is null whenever no form is running.
RowEditorWindow* OpenRowEditor = nullptr;

namespace {

// Vertical space taken by one field row: a 26-pixel field plus the gap to the next one.
constexpr int kRowPitch = 34;
// Beyond this inner height the form scrolls. For example, 10 columns give 350 pixels and are shown
// whole; 20 columns give 690, shown in 460.
constexpr int kMaxVisibleHeight = 460;
const QString kNoSelection = QStringLiteral("Sélectionnez d'abord une ligne dans la grille.");
const QString kRowsChanged =
    QStringLiteral("Des lignes ont changé depuis l'affichage : la page a été relue, rien n'a été modifié.");

// Sets OpenRowEditor while the form runs.
struct OpenFormScope {
    explicit OpenFormScope(RowEditorWindow* window) { OpenRowEditor = window; }
    // Reset in the destructor, so the pointer is cleared on every way out of the scope around the
    // modal run.
    ~OpenFormScope() { OpenRowEditor = nullptr; }
    OpenFormScope(const OpenFormScope&) = delete;
    OpenFormScope& operator=(const OpenFormScope&) = delete;
};

void ConfirmForm(RowEditorWindow& w)
{
    std::vector<AdminColumn>& columns = *w.Columns;
    // Bounded by both sizes, so a field list and a column list of different lengths never index
    // past either one.
    for (size_t i = 0; i < w.Fields.size() && i < columns.size(); ++i) {
        // A field left as it was keeps its value exactly, even where a one-line field could
        // not show it as stored.
        const QString text = w.Fields[i]->text();
        if (text != w.ShownTexts[i])
            columns[i].Value = text;
    }
    // Confirmed is set before accept, so EditRowDialog reads 1 once the modal run returns.
    w.Confirmed = 1;
    w.Dialog->accept();
}

void ShowNoSelection(const QString& headline, const QString& text)
{
    platform::ShowMessageBox(AdminPageWidget(), headline, text, platform::BoxIcon::Caution, platform::BoxButtons::Ok);
}

// A value the program's own check refuses is named by the check's line alone: the database
// never saw it. True when a box was shown.
bool ShowRefusedValue(const QString& headline, const std::vector<AdminColumn>& columns)
{
    const QString refusal = RefusedValueLine(AdminTable, columns);
    // An empty line means the program's check accepted every value; the caller then goes on to the
    // database.
    if (refusal.isEmpty())
        return false;
    platform::ShowMessageBox(AdminPageWidget(), headline, refusal, platform::BoxIcon::Stop, platform::BoxButtons::Ok);
    return true;
}

// The rowids and stamps of the rows of the page at those list indexes.
void ShownRowsAt(const std::vector<int>& indexes, std::vector<int64_t>& rowids, ShownRows& shown)
{
    rowids.clear();
    shown = ShownRows();
    for (int index : indexes) {
        // Indexes outside the page's rows are skipped, so rowids may be shorter than indexes. A
        // row without a stored stamp gets an empty one.
        if (index < 0 || index >= static_cast<int>(AdminPageRows.size()))
            continue;
        const auto i = static_cast<size_t>(index);
        rowids.push_back(AdminPageRows[i].Id);
        shown.Stamps.push_back(i < AdminPageRowStamps.size() ? AdminPageRowStamps[i] : QByteArray());
    }
}

// The page showed rows that have changed since: it reads them again and says that nothing was
// written.
void ShowRowsChanged()
{
    RefreshAdminPage();
    ShowAdminTableStatus(kRowsChanged);
}

// Before a form opens on the row: false (the page then read again) when it no longer holds
// what the page showed; the action's own transaction checks again before it writes.
bool RowStillAsShown(int64_t rowid, const ShownRows& shown)
{
    // A nonzero result means the row still matches its stamp.
    if (RowsHoldWhatWasShown(AdminTable, AdminColumns, AdminRowidName, {rowid}, shown.Stamps) != 0)
        return true;
    ShowRowsChanged();
    return false;
}

} // namespace

// Example: column "id" of type "INTEGER" with Pk and NotNull set gives "id  [integer, PK, NOT
// NULL]". A column with no type gets its name alone.
QString ColumnFieldLabel(const AdminColumn& column)
{
    QString label = column.Name;
    if (!column.Type.isEmpty()) {
        label += QStringLiteral("  [") + column.Type.toLower();
        if (column.Pk != 0)
            label += QStringLiteral(", PK");
        if (column.NotNull != 0)
            label += QStringLiteral(", NOT NULL");
        label += QLatin1Char(']');
    }
    return label;
}

std::unique_ptr<RowEditorWindow> BuildRowEditorWindow(QWidget* opener, const QString& title,
                                                      std::vector<AdminColumn>& columns, int addFlag)
{
    auto window = std::make_unique<RowEditorWindow>();
    RowEditorWindow& w = *window;
    w.Columns = &columns;
    const int n = static_cast<int>(columns.size());
    // Ten extra pixels keep the last field clear of the bottom edge of the inner widget.
    const int innerHeight = kRowPitch * n + 10;
    const int visibleHeight = std::min(innerHeight, kMaxVisibleHeight);

    w.Dialog = std::make_unique<QDialog>(opener);
    QDialog* d = w.Dialog.get();
    d->setWindowTitle(title);
    // The 110 pixels below the field area hold the help text at visibleHeight + 18 and the buttons
    // at visibleHeight + 66.
    d->setFixedSize(580, visibleHeight + 110);

    w.Scroll = new QScrollArea(d);
    w.Scroll->setGeometry(10, 10, 560, visibleHeight);
    w.Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame would take a few pixels from the visible part, so the scrollbar would show even
    // when every field fits.
    w.Scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    inner->setFixedSize(530, innerHeight);
    for (int i = 0; i < n; ++i) {
        const AdminColumn& column = columns[static_cast<size_t>(i)];
        QLabel* label = MakeLabel(inner, ColumnFieldLabel(column), 8, 8 + kRowPitch * i + 4, 215, 22);
        auto* field = new QLineEdit(inner);
        // Stored texts may be longer than a line field's usual limit; none is cut.
        field->setMaxLength(std::numeric_limits<int>::max());
        field->setText(column.Value);
        field->setCursorPosition(0);
        field->setGeometry(228, 8 + kRowPitch * i, 290, 26);
        // When an existing row is edited (addFlag 0), integer key fields are read-only, so the
        // row's rowid cannot be changed. Add and duplicate leave them editable.
        if (addFlag == 0 && IsIntegerKey(column))
            field->setReadOnly(true);
        w.Labels.push_back(label);
        w.Fields.push_back(field);
        // The text is recorded as the field holds it, not as column.Value, so ConfirmForm compares
        // like with like.
        w.ShownTexts.push_back(field->text());
    }
    // A form reads as one: its labels share a size.
    FitLabelsTogether(w.Labels);
    w.Scroll->setWidget(inner);
    w.Scroll->verticalScrollBar()->setSingleStep(20);

    w.Help = new QLabel(d);
    w.Help->setTextFormat(Qt::PlainText);
    w.Help->setWordWrap(true);
    w.Help->setText(QStringLiteral("Ajout : un champ vide prend la valeur par défaut de la colonne. Saisissez NULL "
                                   "(en majuscules) pour une valeur NULL."));
    w.Help->setGeometry(10, visibleHeight + 18, 560, 40);
    w.OkButton = MakeButton(d, QStringLiteral("OK"), 380, visibleHeight + 66, 90, 30);
    w.CancelButton = MakeButton(d, QStringLiteral("Annuler"), 480, visibleHeight + 66, 90, 30);

    // The window lives on the heap behind the returned unique_ptr, so its address stays fixed
    // after the move and the captured pointer stays valid while the dialog exists. Using the
    // dialog as the connection's context ties both connections to it.
    RowEditorWindow* self = &w;
    QObject::connect(w.OkButton, &QPushButton::clicked, d, [self] { ConfirmForm(*self); });
    // Cancel closes the dialog without setting Confirmed.
    QObject::connect(w.CancelButton, &QPushButton::clicked, d, [d] { d->close(); });
    return window;
}

int EditRowDialog(const QString& title, std::vector<AdminColumn>& columns, int addFlag)
{
    QWidget* opener = AdminPageWidget();
    std::unique_ptr<RowEditorWindow> window = BuildRowEditorWindow(opener, title, columns, addFlag);
    {
        // OpenRowEditor points at this window only until RunModalWindow returns.
        const OpenFormScope open(window.get());
        platform::RunModalWindow(*window->Dialog, opener);
    }
    // The result is 1 only when OK closed the form.
    return window->Confirmed;
}

bool ReadGridRowValues(int listIndex, std::vector<AdminColumn>& columns)
{
    // For an index outside the page, columns become AdminColumns with cleared values and false is
    // returned, without any database read.
    if (listIndex < 0 || listIndex >= static_cast<int>(AdminPageRows.size())) {
        columns = AdminColumns;
        ClearColumnValues(columns);
        return false;
    }
    return ReadRowValues(AdminTable, AdminPageRows[static_cast<size_t>(listIndex)].Id, columns);
}

void AddOrDuplicateRow(int mode)
{
    // A table whose rows have no usable rowid is only shown (the page says so).
    if (AdminRowidName.isEmpty())
        return;
    std::vector<AdminColumn> columns;
    std::vector<AdminColumn> stored;
    RowCopySource source;
    QString title;
    if (mode == 0) {
        columns = AdminColumns;
        ClearColumnValues(columns);
        title = QStringLiteral("Ajouter une ligne - ") + AdminTable;
    } else {
        std::vector<int> selected;
        SelectedGridRows(selected);
        if (selected.empty()) {
            ShowNoSelection(QStringLiteral("Dupliquer"), kNoSelection);
            return;
        }
        std::vector<int64_t> rowids;
        // Only the first selected row is checked and copied, even when several are selected.
        ShownRowsAt({selected.front()}, rowids, source.Shown);
        if (rowids.empty() || !RowStillAsShown(rowids.front(), source.Shown))
            return;
        source.Rowid = rowids.front();
        if (!ReadGridRowValues(selected.front(), stored)) {
            ShowAdminError(QStringLiteral("Ajout impossible"),
                           QStringLiteral("La base a refusé la ligne (contrainte non respectée ?)."));
            return;
        }
        columns = stored;
        // The copy gets a new rowid.
        for (AdminColumn& column : columns)
            if (IsIntegerKey(column))
                column.Value.clear();
        title = QStringLiteral("Dupliquer une ligne - ") + AdminTable;
    }
    if (EditRowDialog(title, columns, 1) != 1)
        return;
    // A value the program's own check refuses stops the add before the database is reached.
    if (ShowRefusedValue(QStringLiteral("Ajout impossible"), columns))
        return;
    bool inserted = false;
    if (mode == 0) {
        inserted = InsertRowFromValues(AdminTable, columns);
    } else {
        // A field left as it was is copied from the stored row, value and type, not from its text.
        for (size_t i = 0; i < columns.size(); ++i)
            source.Kept.push_back(!IsIntegerKey(columns[i]) && columns[i].Value == stored[i].Value);
        inserted = InsertRowFromValues(AdminTable, columns, &source);
        // Changed is checked before inserted: a source row that moved since it was shown is
        // reported as such, not as a refused insert.
        if (source.Shown.Changed) {
            ShowRowsChanged();
            return;
        }
    }
    if (inserted) {
        ShowAdminStatus(QStringLiteral("Ligne ajoutée dans ") + AdminTable + QLatin1Char('.'));
        RefreshAdminPage();
    } else {
        ShowAdminError(QStringLiteral("Ajout impossible"),
                       QStringLiteral("La base a refusé la ligne (contrainte non respectée ?)."));
    }
}

void ModifySelectedRow()
{
    if (AdminRowidName.isEmpty())
        return;
    std::vector<int> selected;
    SelectedGridRows(selected);
    if (selected.empty()) {
        ShowNoSelection(QStringLiteral("Modifier"), kNoSelection);
        return;
    }
    const QString refused = QStringLiteral("La base a refusé la modification (contrainte non respectée ?).");
    std::vector<int64_t> rowids;
    ShownRows shown;
    ShownRowsAt({selected.front()}, rowids, shown);
    if (rowids.empty() || !RowStillAsShown(rowids.front(), shown))
        return;
    const int64_t rowid = rowids.front();
    std::vector<AdminColumn> stored;
    if (!ReadGridRowValues(selected.front(), stored)) {
        ShowAdminError(QStringLiteral("Modification impossible"), refused);
        return;
    }
    std::vector<AdminColumn> edited = stored;
    if (EditRowDialog(QStringLiteral("Modifier une ligne - ") + AdminTable, edited, 0) != 1)
        return;
    // Only what the user changed is written.
    std::vector<AdminColumn> changed;
    // edited was copied from stored and has the same size, so the columns pair up index by index.
    for (size_t i = 0; i < edited.size(); ++i)
        if (edited[i].Value != stored[i].Value)
            changed.push_back(edited[i]);
    // Only the changed values are checked, so a stored value the check would refuse does not block
    // an edit of other columns.
    if (ShowRefusedValue(QStringLiteral("Modification impossible"), changed))
        return;
    const bool updated = UpdateRowByRowid(AdminTable, rowid, changed, &shown);
    // A row changed since it was shown is reported first, whatever the update returned.
    if (shown.Changed) {
        ShowRowsChanged();
    } else if (updated) {
        ShowAdminStatus(QStringLiteral("Ligne modifiée dans ") + AdminTable + QLatin1Char('.'));
        RefreshAdminPage();
    } else {
        ShowAdminError(QStringLiteral("Modification impossible"), refused);
    }
}

void DeleteSelectedRows()
{
    if (AdminRowidName.isEmpty())
        return;
    std::vector<int> selected;
    SelectedGridRows(selected);
    if (selected.empty()) {
        ShowNoSelection(QStringLiteral("Supprimer"),
                        QStringLiteral("Sélectionnez d'abord une ou plusieurs lignes dans la grille."));
        return;
    }
    const QString question = QStringLiteral("Supprimer ") + QString::number(selected.size())
        + QStringLiteral(" ligne(s) de la table « ") + AdminTable
        + QStringLiteral(" » ?\n\nCette opération est IRRÉVERSIBLE. Les lignes liées peuvent être supprimées en "
                         "cascade.");
    if (platform::ShowMessageBox(AdminPageWidget(), QStringLiteral("Supprimer"), question, platform::BoxIcon::Caution,
                                 platform::Question::DeleteRows)
        != platform::BoxAnswer::Yes)
        return;
    std::vector<int64_t> rowids;
    ShownRows shown;
    // Unlike modify, no check runs before the question. The stamps are gathered after the
    // confirmation and checked by DeleteRowsByRowid itself.
    ShownRowsAt(selected, rowids, shown);
    const int deleted = DeleteRowsByRowid(AdminTable, rowids, &shown);
    if (shown.Changed) {
        ShowRowsChanged();
        return;
    }
    // A negative result means the delete failed as a whole; zero or more is reported as the count
    // removed.
    if (deleted < 0) {
        ShowAdminError(QStringLiteral("Suppression impossible"), QStringLiteral("Aucune ligne n'a été supprimée."));
        return;
    }
    ShowAdminStatus(QString::number(deleted) + QStringLiteral(" ligne(s) supprimée(s) de ") + AdminTable
                    + QLatin1Char('.'));
    RefreshAdminPage();
}

} // namespace admin
