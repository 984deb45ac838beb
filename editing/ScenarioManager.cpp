#include "editing/ScenarioManager.h"

#include <vector>

#include <QAbstractItemView>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "editing/EditorState.h"
#include "editing/MemoDialog.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioManagerData.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "tools/ToolsWindow.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "tools/WindowParts.h"
#include "timer/State.h"

namespace editing {

namespace {

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The six buttons that act on the selected scenario.
void EnableScenarioButtons(ScenarioManagerWindow& w, bool on)
{
    for (QPushButton* b : {w.Load, w.Edit, w.Duplicate, w.Delete, w.ToggleAside, w.Memo})
        b->setEnabled(on);
}

// The selected scenario as stored; false when none is selected or it is gone.
bool LoadSelected(const ScenarioManagerWindow& w, timer::DevelopmentRecord& record)
{
    const int64_t id = SelectedScenarioId(w);
    return id > 0 && timer::LoadDevelopment(id, record) == 1;
}

} // namespace

int64_t SelectedScenarioId(const ScenarioManagerWindow& w)
{
    const int row = w.List->currentRow();
    if (row < 0 || w.List->selectionModel() == nullptr || !w.List->selectionModel()->isRowSelected(row, QModelIndex()))
        return 0;
    const QTableWidgetItem* item = w.List->item(row, 0);
    return item != nullptr ? item->data(Qt::UserRole).toLongLong() : 0;
}

void FillScenarioManagerList(ScenarioManagerWindow& w, int64_t idToSelect)
{
    const int before = SelectedScenarioId(w) > 0 ? w.List->currentRow() : -1;
    std::vector<timer::DevelopmentRecord> records;
    LoadAllScenarios(records);
    int position = -1;
    {
        const QSignalBlocker block(w.List);
        const QSignalBlocker blockSelection(w.List->selectionModel());
        w.List->clearSelection();
        w.List->setRowCount(0);
        w.List->setRowCount(static_cast<int>(records.size()));
        for (size_t i = 0; i < records.size(); ++i) {
            const timer::DevelopmentRecord& r = records[i];
            const int row = static_cast<int>(i);
            QTableWidgetItem* name = Cell(r.Name);
            name->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(r.Id));
            w.List->setItem(row, 0, name);
            w.List->setItem(row, 1, Cell(r.Active != 0 ? QStringLiteral("actif") : QStringLiteral("de côté")));
            w.List->setItem(row, 2, Cell(r.ProcKind == 1 ? QStringLiteral("Procédé") : QStringLiteral("Révélateur")));
            w.List->setItem(row, 3, Cell(timer::FormatDuration(r.TotalSec)));
            w.List->setItem(row, 4, Cell(QString::number(r.MemoFilms)));
            if (idToSelect != 0 && r.Id == idToSelect)
                position = row;
        }
        const int rows = w.List->rowCount();
        if (position < 0)
            position = static_cast<int>(timer::Clamp(before, 0, rows - 1));
        if (rows > 0) {
            w.List->setCurrentCell(position, 0);
            w.List->selectRow(position);
            w.List->scrollToItem(w.List->item(position, 0));
        }
    }
    ShowScenarioManagerDetail(w);
}

void ShowScenarioManagerDetail(ScenarioManagerWindow& w)
{
    timer::DevelopmentRecord record;
    if (!LoadSelected(w, record)) {
        w.Detail->clear();
        EnableScenarioButtons(w, false);
        return;
    }
    EnableScenarioButtons(w, true);
    QString text = DescribeScenario(record);
    if (record.SequenceId > 0)
        text += QStringLiteral("Suite liée : ") + SuiteNameOf(record.SequenceId)
                + QStringLiteral(" (modifier la suite la modifie ici aussi)\n");
    if (record.Active == 0)
        text += QStringLiteral("Scénario mis de côté : absent de la liste S.\n");
    w.Detail->setText(text);
    w.ToggleAside->setText(record.Active != 0 ? QStringLiteral("Mettre de côté") : QStringLiteral("Réactiver"));
}

void LoadScenarioFromManager(ScenarioManagerWindow& w)
{
    timer::DevelopmentRecord record;
    if (!LoadSelected(w, record))
        return;
    if (record.Active == 0) {
        const platform::BoxAnswer answer = platform::ShowMessageBox(
            w.Dialog.get(), QStringLiteral("Charger"),
            QStringLiteral("Ce scénario est mis de côté. Le réactiver et le charger ?"), platform::BoxIcon::None,
            platform::Question::ReactivateScenario);
        if (answer != platform::BoxAnswer::Yes)
            return;
        SetScenarioActive(record.Id, 1);
        ScenarioListChanged = 1;
    }
    w.Result = record.Id;
    w.Dialog->accept();
}

void EditScenarioFromManager(ScenarioManagerWindow& w)
{
    const int64_t id = SelectedScenarioId(w);
    if (id <= 0)
        return;
    const int64_t saved = OpenScenarioEditor(id, w.Dialog.get());
    if (saved <= 0)
        return;
    ScenarioListChanged = 1;
    FillScenarioManagerList(w, saved);
}

void DuplicateScenarioDialog(ScenarioManagerWindow& w)
{
    timer::DevelopmentRecord record;
    if (!LoadSelected(w, record))
        return;
    const platform::InputAnswer answer =
        platform::AskInputLine(w.Dialog.get(), QStringLiteral("Dupliquer le scénario"),
                               QStringLiteral("Nom de la copie :"), record.Name + QStringLiteral(" (copie)"));
    const QString name = answer.Text.trimmed();
    if (!answer.Confirmed || name.isEmpty())
        return;
    if (CountScenariosNamed(name, 0) == 1) {
        platform::ShowMessageBox(w.Dialog.get(), QStringLiteral("Dupliquer"),
                                 QStringLiteral("Un scénario porte déjà ce nom : « ") + name + QStringLiteral(" »."),
                                 platform::BoxIcon::Caution, platform::BoxButtons::Ok);
        return;
    }
    const int64_t newId = CopyScenario(record.Id, name);
    if (newId == 0) {
        platform::ShowMessageBox(w.Dialog.get(), QStringLiteral("Dupliquer"),
                                 QStringLiteral("La copie n'a pas pu être créée."), platform::BoxIcon::Stop,
                                 platform::BoxButtons::Ok);
        return;
    }
    ScenarioListChanged = 1;
    FillScenarioManagerList(w, newId);
}

void DeleteScenarioDialog(ScenarioManagerWindow& w)
{
    timer::DevelopmentRecord record;
    if (!LoadSelected(w, record))
        return;
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        w.Dialog.get(), QStringLiteral("Supprimer le scénario"),
        QStringLiteral("Supprimer définitivement le scénario :\n« ") + record.Name
            + QStringLiteral(" »\n\nSon mémo (temps, nombre de films, notes) sera perdu aussi.\n"
                             "Pour le garder sans l'encombrer, utilisez plutôt « Mettre de côté ».\n\n"
                             "Une sauvegarde de la base est faite avant. Supprimer ?"),
        platform::BoxIcon::Caution, platform::Question::DeleteScenario);
    if (answer != platform::BoxAnswer::Yes)
        return;
    DeleteScenarioBehindBackup(record.Id);
    ScenarioListChanged = 1;
    FillScenarioManagerList(w, 0);
}

void ToggleScenarioAside(ScenarioManagerWindow& w)
{
    timer::DevelopmentRecord record;
    if (!LoadSelected(w, record))
        return;
    SetScenarioActive(record.Id, record.Active == 0 ? 1 : 0);
    ScenarioListChanged = 1;
    FillScenarioManagerList(w, record.Id);
}

void OpenMemoFromManager(ScenarioManagerWindow& w)
{
    const int64_t id = SelectedScenarioId(w);
    if (id <= 0)
        return;
    if (OpenMemoDialog(id, w.Dialog.get()) == 1)
        ScenarioListChanged = 1;
    FillScenarioManagerList(w, id);
}

std::unique_ptr<ScenarioManagerWindow> BuildScenarioManagerWindow(QWidget* opener)
{
    ScenarioListChanged = 0;
    auto w = std::make_unique<ScenarioManagerWindow>();
    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    w->Dialog = std::make_unique<QDialog>(parent);
    QDialog* d = w->Dialog.get();
    d->setWindowTitle(QStringLiteral("Gestion des scénarios"));
    d->setFixedSize(860, 560);

    w->List = new QTableWidget(0, 5, d);
    w->List->setGeometry(10, 10, 840, 290);
    w->List->setHorizontalHeaderLabels({QStringLiteral("Scénario"), QStringLiteral("État"), QStringLiteral("Nature"),
                                        QStringLiteral("Durée"), QStringLiteral("Films")});
    const int widths[] = {380, 90, 110, 90, 60};
    for (int c = 0; c < 5; ++c)
        w->List->setColumnWidth(c, widths[c]);
    w->List->setShowGrid(true);
    w->List->setSelectionMode(QAbstractItemView::SingleSelection);
    w->List->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->List->verticalHeader()->setVisible(false);
    w->List->setWordWrap(false);

    w->Detail = tools::PlaceTextBlock(d, QString(), 10, 310, 840, 130);
    w->Load = tools::PlaceButton(d, QStringLiteral("Charger"), 10, 452, 120, 32);
    w->Edit = tools::PlaceButton(d, QStringLiteral("Modifier..."), 135, 452, 120, 32);
    w->Duplicate = tools::PlaceButton(d, QStringLiteral("Dupliquer..."), 260, 452, 120, 32);
    w->Delete = tools::PlaceButton(d, QStringLiteral("Supprimer..."), 385, 452, 120, 32);
    w->ToggleAside = tools::PlaceButton(d, QStringLiteral("Mettre de côté"), 510, 452, 150, 32);
    w->Memo = tools::PlaceButton(d, QStringLiteral("Mémo..."), 665, 452, 90, 32);
    w->Tools = tools::PlaceButton(d, QStringLiteral("Outils"), 760, 452, 90, 32);
    w->Hint = tools::PlaceTextBlock(d,
                       QStringLiteral("Seuls les scénarios actifs apparaissent dans la liste de la touche S. "
                                      "Un scénario mis de côté est conservé et peut être réactivé ici."),
                       10, 500, 700, 40);
    w->Close = tools::PlaceButton(d, QStringLiteral("Fermer"), 740, 510, 110, 34);

    ScenarioManagerWindow* self = w.get();
    QObject::connect(w->List, &QTableWidget::itemSelectionChanged, d, [self] { ShowScenarioManagerDetail(*self); });
    // A double click loads, as "Charger" would, once the click itself is handled.
    QObject::connect(w->List, &QTableWidget::cellDoubleClicked, d, [self](int, int) {
        QMetaObject::invokeMethod(self->Load, &QPushButton::click, Qt::QueuedConnection);
    });
    QObject::connect(w->Load, &QPushButton::clicked, d, [self] { LoadScenarioFromManager(*self); });
    QObject::connect(w->Edit, &QPushButton::clicked, d, [self] { EditScenarioFromManager(*self); });
    QObject::connect(w->Duplicate, &QPushButton::clicked, d, [self] { DuplicateScenarioDialog(*self); });
    QObject::connect(w->Delete, &QPushButton::clicked, d, [self] { DeleteScenarioDialog(*self); });
    QObject::connect(w->ToggleAside, &QPushButton::clicked, d, [self] { ToggleScenarioAside(*self); });
    QObject::connect(w->Memo, &QPushButton::clicked, d, [self] { OpenMemoFromManager(*self); });
    QObject::connect(w->Tools, &QPushButton::clicked, d, [self] { tools::OpenToolsWindow(self->Dialog.get()); });
    QObject::connect(w->Close, &QPushButton::clicked, d, [self] { self->Dialog->reject(); });

    FillScenarioManagerList(*w, timer::CurrentDevelopmentId);
    return w;
}

int64_t OpenScenarioManager()
{
    std::unique_ptr<ScenarioManagerWindow> w = BuildScenarioManagerWindow(nullptr);
    platform::RunModalWindow(*w->Dialog, timer::MainWindowWidget());
    return w->Result;
}

void ReselectAfterScenarioManager(int64_t loadedId)
{
    int selected = 1;
    if (loadedId > 0)
        selected = timer::SelectDevelopmentById(loadedId);
    else if (ScenarioListChanged == 1)
        selected = timer::SelectDevelopmentById(timer::CurrentDevelopmentId);
    // No active scenario left: the main window is left without a current scenario.
    if (selected == 0)
        timer::ReloadCurrentDevelopment();
}

void ManageScenariosFromMain()
{
    ReselectAfterScenarioManager(OpenScenarioManager());
}

} // namespace editing
