/*
 * Builds and runs the development-time manager dialog: a filter field, a list over a
 * CompactListModel holding every row, a form of editable name boxes and text fields, and action
 * buttons. FillDevTimesManagerGrid reads every row into the model, and ShowDevTimesFiltered
 * filters those rows in memory without reading them again. Selecting a row reloads it from the
 * database into the form. Each action reads the form, writes through the DevTimeRows functions,
 * then refills the name boxes and the grid and reselects the affected id. Signals are blocked
 * around each refill, so changes made by the code never fire the handler that overwrites the form.
 */
#include "tools/DevTimesManager.h"

#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>

#include "csvimport/DevTimesImport.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "tools/Calculations.h"
#include "tools/CompactList.h"
#include "tools/CorrectionWindow.h"
#include "tools/DevTimeList.h"
#include "tools/DevTimeRows.h"
#include "tools/ToolsWindow.h"
#include "tools/WindowParts.h"

namespace tools {

namespace {

const QString kTitle = QStringLiteral("Temps de développement");
const QString kSelectFirst = QStringLiteral("Sélectionnez d'abord une ligne dans la liste.");

// Starts as an empty editable box. Saving a row creates any name typed into it.
QComboBox* PlaceNameBox(QWidget* parent, int x, int y, int w, int h)
{
    QComboBox* box = PlaceList(parent, {}, -1, x, y, w, h);
    box->setEditable(true);
    // Typed names are created when a row is saved, never added to the list by Return.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void Caution(DevTimesManagerWindow& w, const QString& headline, const QString& text)
{
    platform::ShowMessageBox(w.Dialog.get(), headline, text, platform::BoxIcon::Caution, platform::BoxButtons::Ok);
}

// Places the controls at fixed positions in the 940×640 dialog. The list's six widths follow the
// six columns of AllDevTimeColumns.
void BuildControls(DevTimesManagerWindow& w)
{
    QDialog* d = w.Dialog.get();
    PlaceLabel(d, QStringLiteral("Filtre (film ou révélateur) :"), 10, 14, 200, 22);
    w.Filter = PlaceField(d, QString(), 215, 10, 300, 26);
    w.Count = PlaceLabel(d, QString(), 540, 14, 200, 22);

    // The model takes the dialog as parent, so it is deleted with the dialog.
    w.Rows = new CompactListModel(AllDevTimeColumns(), d);
    w.List = PlaceRowList(d, w.Rows, {200, 280, 130, 100, 110, 90}, 10, 46, 920, 300);

    PlaceLabel(d, QStringLiteral("Révélateur :"), 10, 368, 90, 22);
    w.Developer = PlaceNameBox(d, 105, 364, 300, 26);
    PlaceLabel(d, QStringLiteral("Film :"), 430, 368, 40, 22);
    w.Film = PlaceNameBox(d, 475, 364, 455, 26);
    PlaceLabel(d, QStringLiteral("Dilution :"), 10, 408, 90, 22);
    w.Dilution = PlaceField(d, QString(), 105, 404, 150, 26);
    PlaceLabel(d, QStringLiteral("ISO :"), 275, 408, 40, 22);
    w.Iso = PlaceField(d, QString(), 320, 404, 100, 26);
    PlaceLabel(d, QStringLiteral("Température (°C) :"), 440, 408, 125, 22);
    w.Temperature = PlaceField(d, QString(), 570, 404, 70, 26);
    PlaceLabel(d, QStringLiteral("Temps :"), 665, 408, 55, 22);
    w.Time = PlaceField(d, QString(), 725, 404, 90, 26);

    w.Add = PlaceButton(d, QStringLiteral("Ajouter"), 105, 452, 130, 30);
    w.Modify = PlaceButton(d, QStringLiteral("Modifier"), 245, 452, 130, 30);
    w.Duplicate = PlaceButton(d, QStringLiteral("Dupliquer"), 385, 452, 130, 30);
    w.Delete = PlaceButton(d, QStringLiteral("Supprimer"), 525, 452, 130, 30);
    w.ClearForm = PlaceButton(d, QStringLiteral("Vider le formulaire"), 665, 452, 150, 30);
    w.Help = PlaceTextBlock(
        d,
        QStringLiteral("Ajouter : crée une ligne avec les champs ci-dessus.\nModifier : met à jour la ligne sélectionnée "
                       "avec les champs ci-dessus.\nDupliquer : crée une copie de la ligne sélectionnée (dilution "
                       "suffixée « (copie) »), à ajuster ensuite avec Modifier.\nTemps acceptés : 6:30, 9 min, 7.5 min, "
                       "45 s. Un nombre seul est compté en minutes."),
        10, 500, 920, 80);
    w.Correct = PlaceButton(d, QStringLiteral("Corriger le temps..."), 10, 596, 200, 34);
    w.Correct->setToolTip(QStringLiteral("Température, dilution, agitation, poussée / retrait : propose une nouvelle "
                                         "ligne à partir de la ligne sélectionnée"));
    w.Tools = PlaceButton(d, QStringLiteral("Outils"), 220, 596, 110, 34);
    w.Close = PlaceButton(d, QStringLiteral("Fermer"), 800, 596, 130, 34);
}

void ConnectHandlers(DevTimesManagerWindow& w)
{
    // Every handler captures this raw pointer. Each connection has the dialog as context, and the
    // dialog is owned by the window struct, so the connections end when the dialog does.
    DevTimesManagerWindow* win = &w;
    QDialog* dialog = w.Dialog.get();

    QObject::connect(w.Filter, &QLineEdit::textChanged, dialog,
                     [win] { ShowDevTimesFiltered(*win, SelectedDevTimeId(*win)); });
    const auto showSelected = [win] {
        const int64_t id = SelectedDevTimeId(*win);
        // A cleared selection gives no id and leaves the form as it is.
        if (id > 0)
            ShowDevTimeInForm(*win, id);
    };
    QObject::connect(w.List->selectionModel(), &QItemSelectionModel::selectionChanged, dialog, showSelected);
    // Clicked is connected too, because clicking the row that is already selected fires no
    // selectionChanged. This way a click reloads a form that was edited since.
    QObject::connect(w.List, &QTableView::clicked, dialog, showSelected);

    QObject::connect(w.Add, &QPushButton::clicked, dialog, [win] {
        storage::DevTimeRow row;
        if (!ReadDevTimeForm(*win, row))
            return;
        // Id 0 makes SaveDevTimeRow insert a new row.
        const int64_t id = SaveDevTimeRow(0, row);
        if (id > 0) {
            // The name boxes are refilled because the save may have created a developer or film.
            FillDevTimeFormCombos(*win);
            FillDevTimesManagerGrid(*win, id);
        } else {
            ShowDevTimeSaveError(*win);
        }
    });
    QObject::connect(w.Modify, &QPushButton::clicked, dialog, [win] {
        const int64_t selected = SelectedDevTimeId(*win);
        if (selected <= 0) {
            Caution(*win, QStringLiteral("Modifier"), kSelectFirst);
            return;
        }
        storage::DevTimeRow row;
        if (!ReadDevTimeForm(*win, row))
            return;
        // Updates the selected row with the form's values, keeping its id.
        if (SaveDevTimeRow(selected, row) > 0) {
            FillDevTimeFormCombos(*win);
            FillDevTimesManagerGrid(*win, selected);
        } else {
            ShowDevTimeSaveError(*win);
        }
    });
    QObject::connect(w.Duplicate, &QPushButton::clicked, dialog, [win] {
        const int64_t selected = SelectedDevTimeId(*win);
        if (selected <= 0) {
            Caution(*win, QStringLiteral("Dupliquer"), kSelectFirst);
            return;
        }
        const int64_t id = DuplicateDevTimeRow(selected);
        if (id > 0) {
            // The name boxes are left alone: a copy keeps the developer and film names.
            FillDevTimesManagerGrid(*win, id);
            ShowDevTimeInForm(*win, id);
        } else {
            platform::ShowMessageBox(win->Dialog.get(), QStringLiteral("Dupliquer"),
                                     QStringLiteral("La copie n'a pas pu être créée."), platform::BoxIcon::Stop,
                                     platform::BoxButtons::Ok);
        }
    });
    QObject::connect(w.Delete, &QPushButton::clicked, dialog, [win] {
        const int64_t selected = SelectedDevTimeId(*win);
        if (selected <= 0) {
            Caution(*win, QStringLiteral("Supprimer"), kSelectFirst);
            return;
        }
        const int row = SelectedViewRow(win->List);
        // As the list shows them: a name of any length fits the question.
        const auto cell = [win, row](int column) {
            return win->Rows->index(row, column).data().toString();
        };
        const platform::BoxAnswer answer = platform::ShowMessageBox(
            win->Dialog.get(), QStringLiteral("Supprimer"),
            QStringLiteral("Supprimer cette ligne ?\n") + cell(0) + QStringLiteral(" / ") + cell(1)
                + QStringLiteral(" / ") + cell(2) + QStringLiteral("\n\nLes scénarios déjà créés ne sont pas modifiés."),
            platform::BoxIcon::Caution, platform::Question::DeleteDevTime);
        if (answer != platform::BoxAnswer::Yes)
            return;
        // The grid is refilled with no row selected. The form keeps the deleted row's texts, so
        // Ajouter can recreate the row.
        DeleteDevTimeRow(selected);
        FillDevTimeFormCombos(*win);
        FillDevTimesManagerGrid(*win, 0);
    });
    QObject::connect(w.ClearForm, &QPushButton::clicked, dialog, [win] {
        ClearDevTimeForm(*win);
        // Clears the selection quietly, so the emptied form is not refilled by the selection
        // handler.
        SelectViewRowQuietly(win->List, -1);
    });
    QObject::connect(w.Correct, &QPushButton::clicked, dialog, [win] {
        const int64_t selected = SelectedDevTimeId(*win);
        if (selected <= 0) {
            Caution(*win, QStringLiteral("Corriger le temps"), kSelectFirst);
            return;
        }
        // A positive id is a row the correction window saved, which is then shown and selected.
        // Nothing is refreshed otherwise.
        const int64_t id = OpenCorrectionWindow(selected, win->Dialog.get());
        if (id > 0) {
            FillDevTimeFormCombos(*win);
            FillDevTimesManagerGrid(*win, id);
            ShowDevTimeInForm(*win, id);
        }
    });
    QObject::connect(w.Tools, &QPushButton::clicked, dialog, [dialog] { OpenToolsWindow(dialog); });
    QObject::connect(w.Close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
}

} // namespace

std::unique_ptr<DevTimesManagerWindow> BuildDevTimesManagerWindow(QWidget* opener)
{
    auto w = std::make_unique<DevTimesManagerWindow>();
    // The main window is the parent when no opener is given.
    w->Dialog = std::make_unique<QDialog>(opener != nullptr ? opener : timer::MainWindowWidget());
    w->Dialog->setWindowTitle(kTitle);
    w->Dialog->setFixedSize(940, 640);
    BuildControls(*w);
    {
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        // Lists that could not be read are not empty ones: one box says so.
        const bool namesRead = FillDevTimeFormCombos(*w);
        if (!FillDevTimesManagerGrid(*w, 0) || !namesRead)
            ShowActionFailure(w->Dialog.get(), kTitle,
                              QStringLiteral("Les temps de développement n'ont pas pu être lus."));
    }
    // Connected only after the first fill, so filling the window runs no handler.
    ConnectHandlers(*w);
    return w;
}

void OpenDevTimesManager(QWidget* opener)
{
    // The struct owns the dialog, and this unique_ptr keeps both alive until the modal run
    // returns.
    std::unique_ptr<DevTimesManagerWindow> w = BuildDevTimesManagerWindow(opener);
    platform::RunModalWindow(*w->Dialog, opener != nullptr ? opener : timer::MainWindowWidget());
}

bool FillDevTimesManagerGrid(DevTimesManagerWindow& w, int64_t idToSelect)
{
    // Every development time is read: a second or more on a large base.
    const platform::BusyCursorScope busy;
    CompactRows rows;
    // On a failed read, the model keeps the rows it had.
    if (!LoadAllDevTimeRows(rows))
        return false;
    {
        // Filled quietly: a refill must never overwrite what the form holds.
        const QSignalBlocker quiet(w.List->selectionModel());
        w.Rows->SetRows(std::move(rows));
    }
    ShowDevTimesFiltered(w, idToSelect);
    return true;
}

// Filters the model's loaded rows with no database read. The id is selected when the filter still
// shows it, and nothing is selected otherwise. The count is that of the rows shown.
void ShowDevTimesFiltered(DevTimesManagerWindow& w, int64_t idToSelect)
{
    const platform::BusyCursorScope busy;
    {
        const QSignalBlocker quiet(w.List->selectionModel());
        w.Rows->ShowRows(AllDevTimesMatching(w.Rows->Rows(), w.Filter->text()));
    }
    SelectViewRowQuietly(w.List, idToSelect > 0 ? w.Rows->RowOfId(idToSelect) : -1);
    w.Count->setText(QString::number(w.Rows->rowCount()) + QStringLiteral(" ligne(s)"));
}

void ShowDevTimeInForm(DevTimesManagerWindow& w, int64_t id)
{
    storage::DevTimeRow row;
    // Reads the row from the database rather than the model. An id that no longer loads leaves the
    // form unchanged.
    if (!storage::LoadDevTime(id, row))
        return;
    {
        const QSignalBlocker quietDeveloper(w.Developer);
        const QSignalBlocker quietFilm(w.Film);
        w.Developer->setEditText(row.Developer);
        w.Film->setEditText(row.Film);
    }
    SetFieldQuietly(w.Dilution, row.Dilution);
    SetFieldQuietly(w.Iso, row.Iso);
    // Editable: the stored value with up to three decimals, so a save that did not touch it
    // keeps it.
    SetFieldQuietly(w.Temperature, FormatTrimmedNumber(row.TemperatureC, 3));
    // The time is written back in the text form FormatDuration gives.
    SetFieldQuietly(w.Time, timer::FormatDuration(row.DurationSec));
}

// Returns 1 when the form gives a savable row. Otherwise it shows the first refusal and returns 0.
int ReadDevTimeForm(DevTimesManagerWindow& w, storage::DevTimeRow& row)
{
    DevTimeFormTexts form;
    form.Developer = w.Developer->currentText();
    form.Film = w.Film->currentText();
    form.Dilution = w.Dilution->text();
    form.Iso = w.Iso->text();
    form.Temperature = w.Temperature->text();
    form.Time = w.Time->text();
    const QString refusal = ReadDevTimeFormTexts(form, row);
    if (refusal.isEmpty())
        return 1;
    Caution(w, kTitle, refusal);
    return 0;
}

bool FillDevTimeFormCombos(DevTimesManagerWindow& w)
{
    // The typed texts are kept because clear() below would wipe them, and they are put back after
    // the lists are refilled.
    const QString developer = w.Developer->currentText();
    const QString film = w.Film->currentText();
    std::vector<storage::NamedId> developers;
    std::vector<storage::NamedId> films;
    storage::LoadDeveloperList(developers);
    // Each list is checked right after it is read. On a failure, both boxes keep their old items.
    if (storage::LastDbErrorCode() != 0)
        return false;
    LoadFilmList(films);
    if (storage::LastDbErrorCode() != 0)
        return false;
    const QSignalBlocker quietDeveloper(w.Developer);
    const QSignalBlocker quietFilm(w.Film);
    w.Developer->clear();
    for (const storage::NamedId& d : developers)
        w.Developer->addItem(d.Name);
    w.Film->clear();
    for (const storage::NamedId& f : films)
        w.Film->addItem(f.Name);
    w.Developer->setEditText(developer);
    w.Film->setEditText(film);
    return true;
}

int64_t SelectedDevTimeId(const DevTimesManagerWindow& w)
{
    // Returns the id of the selected row in the list.
    return SelectedRowId(w.List);
}

void ClearDevTimeForm(DevTimesManagerWindow& w)
{
    const QSignalBlocker quietDeveloper(w.Developer);
    const QSignalBlocker quietFilm(w.Film);
    w.Developer->setEditText(QString());
    w.Film->setEditText(QString());
    for (QLineEdit* field : {w.Dilution, w.Iso, w.Temperature, w.Time})
        SetFieldQuietly(field, QString());
}

void ShowDevTimeSaveError(DevTimesManagerWindow& w)
{
    // This text is shown for every failed save, whatever its cause.
    platform::ShowMessageBox(w.Dialog.get(), kTitle,
                             QStringLiteral("Enregistrement impossible : une ligne identique (même révélateur, film, "
                                            "dilution, ISO et température) existe peut-être déjà."),
                             platform::BoxIcon::Stop, platform::BoxButtons::Ok);
}

// Returns 1 once an import report has been shown. Returns 0 when the file choice or the name is
// cancelled or empty, or when the file gave nothing.
int ImportDevTimesCsvDialog(QWidget* opener)
{
    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    const QString path = platform::AskOpenFile(parent, QStringLiteral("Importer un CSV de temps de développement"),
                                               QString(),
                                               QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*.*)"));
    if (path.isEmpty())
        return 0;
    const platform::InputAnswer answer =
        platform::AskInputLine(parent, QStringLiteral("Importer un CSV"),
                               QStringLiteral("Nom du révélateur correspondant à ce fichier :"),
                               DefaultDeveloperNameForFile(path));
    const QString name = answer.Text.trimmed();
    if (!answer.Confirmed || name.isEmpty())
        return 0;
    csvimport::DevTimeCounters counters;
    int read = 0;
    {
        const platform::BusyCursorScope busy;
        read = csvimport::ImportDevTimesCsv(path, name, counters);
    }
    // A file without a single data line (a header alone, or text in an encoding that shows no
    // line) has nothing to import: as unusable as an empty one.
    if (read == 0 || counters.Imported + counters.Unreadable + counters.ZeroTime == 0) {
        platform::ShowMessageBox(parent, QStringLiteral("Import impossible"),
                                 QStringLiteral("Le fichier est vide ou illisible :\n") + path, platform::BoxIcon::Stop,
                                 platform::BoxButtons::Ok);
        return 0;
    }
    platform::ShowMessageBox(parent, QStringLiteral("Import terminé"), DevTimesImportReport(counters, name),
                             platform::BoxIcon::Information, platform::BoxButtons::Ok);
    return 1;
}

} // namespace tools
