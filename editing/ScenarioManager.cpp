#include "editing/ScenarioManager.h"

#include <vector>

#include <QAbstractItemView>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>

#include "editing/EditorState.h"
#include "editing/MemoDialog.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioManagerData.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Db.h"
#include "tools/CompactList.h"
#include "tools/ToolsWindow.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "tools/WindowParts.h"
#include "timer/State.h"

namespace editing {

namespace {

const QString kManagerHeadline = QStringLiteral("Gestion des scénarios");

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

// An action that could not be done is said in a box (with the busy database's text when another
// program holds it). The list is then read again to show what is stored, unless another program
// holds the database: nothing was written, and a read now would only show an empty list.
void SayNotDone(ScenarioManagerWindow& w, const QString& headline, const QString& message, int64_t idToSelect)
{
    const bool busy = storage::LastErrorIsBusy();
    ShowActionFailure(w.Dialog.get(), headline, message);
    if (!busy)
        FillScenarioManagerList(w, idToSelect);
}

// LoadSelected for an action: a scenario kept out of reach by another program's lock is said
// (with the action's failure text); one that is gone leaves the action without a word.
bool LoadSelectedFor(ScenarioManagerWindow& w, timer::DevelopmentRecord& record, const QString& headline,
                     const QString& notDone)
{
    if (LoadSelected(w, record))
        return true;
    if (SelectedScenarioId(w) > 0 && storage::LastErrorIsBusy())
        SayNotDone(w, headline, notDone, 0);
    return false;
}

// The copy name the user typed for the scenario, when its copy was not made: proposed again
// the next time that scenario is copied.
QString ProposedCopyName(const ScenarioManagerWindow& w, const timer::DevelopmentRecord& record)
{
    if (w.CopyNameNotUsedFor == record.Id && !w.CopyNameNotUsed.isEmpty())
        return w.CopyNameNotUsed;
    return record.Name + QStringLiteral(" (copie)");
}

} // namespace

int64_t SelectedScenarioId(const ScenarioManagerWindow& w)
{
    const int row = w.List->currentIndex().row();
    if (row < 0 || w.List->selectionModel() == nullptr || !w.List->selectionModel()->isRowSelected(row, QModelIndex()))
        return 0;
    return w.Rows->IdAt(row);
}

bool FillScenarioManagerList(ScenarioManagerWindow& w, int64_t idToSelect)
{
    // Every scenario is read and sorted: a second on a base of hundreds of thousands.
    const platform::BusyCursorScope busy;
    const int before = SelectedScenarioId(w) > 0 ? w.List->currentIndex().row() : -1;
    tools::CompactRows rows;
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    if (!LoadScenarioListRows(rows)) {
        // An unread list is not an empty one: what was shown stays.
        ShowActionFailure(w.Dialog.get(), kManagerHeadline, QStringLiteral("La liste des scénarios n'a pas pu être lue."));
        return false;
    }
    {
        const QSignalBlocker blockSelection(w.List->selectionModel());
        w.Rows->SetRows(std::move(rows));
    }
    const int count = w.Rows->rowCount();
    int position = idToSelect != 0 ? w.Rows->RowOfId(idToSelect) : -1;
    if (position < 0)
        position = static_cast<int>(timer::Clamp(before, 0, count - 1));
    if (count > 0)
        tools::SelectViewRowQuietly(w.List, position);
    tools::ScrollSelectionIntoView(w.List);
    ShowScenarioManagerDetail(w);
    return true;
}

void ShowScenarioManagerDetail(ScenarioManagerWindow& w)
{
    timer::DevelopmentRecord record;
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    if (!LoadSelected(w, record)) {
        // A scenario kept out of reach by another program's lock is not a scenario that is gone:
        // the detail says why it is not shown.
        if (SelectedScenarioId(w) > 0 && storage::LastErrorIsBusy())
            w.Detail->setText(storage::BusyDatabaseSentence() + QLatin1Char('\n') + storage::LastDbErrorText());
        else
            w.Detail->clear();
        EnableScenarioButtons(w, false);
        return;
    }
    EnableScenarioButtons(w, true);
    QString text = UnreadableStepsNotice(record);
    text += DescribeScenario(record);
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
    const QString headline = QStringLiteral("Charger");
    timer::DevelopmentRecord record;
    {
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        if (!LoadSelectedFor(w, record, headline, QStringLiteral("Le scénario n'a pas pu être chargé.")))
            return;
    }
    if (record.Active == 0) {
        const platform::BoxAnswer answer = platform::ShowMessageBox(
            w.Dialog.get(), headline, QStringLiteral("Ce scénario est mis de côté. Le réactiver et le charger ?"),
            platform::BoxIcon::None, platform::Question::ReactivateScenario);
        if (answer != platform::BoxAnswer::Yes)
            return;
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        // Still set aside, it would not be the one the main window loads.
        if (SetScenarioActive(record.Id, 1) == 0) {
            SayNotDone(w, headline, QStringLiteral("Le scénario n'a pas pu être réactivé."), record.Id);
            return;
        }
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
    const QString headline = QStringLiteral("Dupliquer");
    const QString notCopied = QStringLiteral("La copie n'a pas pu être créée.");
    timer::DevelopmentRecord record;
    {
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        if (!LoadSelectedFor(w, record, headline, notCopied))
            return;
    }
    const platform::InputAnswer answer = platform::AskInputLine(
        w.Dialog.get(), QStringLiteral("Dupliquer le scénario"), QStringLiteral("Nom de la copie :"),
        ProposedCopyName(w, record));
    const QString name = answer.Text.trimmed();
    if (!answer.Confirmed || name.isEmpty())
        return;
    // Until the copy is made, the next copy of this scenario proposes what was typed.
    w.CopyNameNotUsedFor = record.Id;
    w.CopyNameNotUsed = answer.Text;
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    const int taken = CountScenariosNamed(name, 0);
    // A name that could not be looked up is not taken for a free one.
    if (storage::LastErrorIsBusy()) {
        SayNotDone(w, headline, notCopied, record.Id);
        return;
    }
    if (taken == 1) {
        platform::ShowMessageBox(w.Dialog.get(), headline,
                                 QStringLiteral("Un scénario porte déjà ce nom : « ") + name + QStringLiteral(" »."),
                                 platform::BoxIcon::Caution, platform::BoxButtons::Ok);
        return;
    }
    const int64_t newId = CopyScenario(record.Id, name);
    if (newId == 0) {
        SayNotDone(w, headline, notCopied, record.Id);
        return;
    }
    w.CopyNameNotUsedFor = 0;
    w.CopyNameNotUsed.clear();
    ScenarioListChanged = 1;
    FillScenarioManagerList(w, newId);
}

void DeleteScenarioDialog(ScenarioManagerWindow& w)
{
    const QString headline = QStringLiteral("Supprimer le scénario");
    const QString notDeleted = QStringLiteral("Le scénario n'a pas pu être supprimé.");
    timer::DevelopmentRecord record;
    {
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        if (!LoadSelectedFor(w, record, headline, notDeleted))
            return;
    }
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        w.Dialog.get(), headline,
        QStringLiteral("Supprimer définitivement le scénario :\n« ") + record.Name
            + QStringLiteral(" »\n\nSon mémo (temps, nombre de films, notes) sera perdu aussi.\n"
                             "Pour le garder sans l'encombrer, utilisez plutôt « Mettre de côté ».\n\n"
                             "Une sauvegarde de la base est faite avant. Supprimer ?"),
        platform::BoxIcon::Caution, platform::Question::DeleteScenario);
    if (answer != platform::BoxAnswer::Yes)
        return;
    // The question promised a copy: without one the user chooses again.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    if (!BackupBeforeAction(w.Dialog.get(), QStringLiteral("suppression scenario"), headline, notDeleted,
                            QStringLiteral("la suppression du scénario")))
        return;
    if (!DeleteScenarioWithItsSteps(record.Id)) {
        SayNotDone(w, headline, notDeleted, record.Id);
        return;
    }
    ScenarioListChanged = 1;
    FillScenarioManagerList(w, 0);
}

void ToggleScenarioAside(ScenarioManagerWindow& w)
{
    const auto headline = [](bool reactivate) {
        return reactivate ? QStringLiteral("Réactiver") : QStringLiteral("Mettre de côté");
    };
    const auto notDone = [](bool reactivate) {
        return reactivate ? QStringLiteral("Le scénario n'a pas pu être réactivé.")
                          : QStringLiteral("Le scénario n'a pas pu être mis de côté.");
    };
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    timer::DevelopmentRecord record;
    // Unread, the scenario is taken as the button's caption shows it.
    const bool shownAside = w.ToggleAside->text() == headline(true);
    if (!LoadSelectedFor(w, record, headline(shownAside), notDone(shownAside)))
        return;
    const bool reactivate = record.Active == 0;
    if (SetScenarioActive(record.Id, reactivate ? 1 : 0) == 0) {
        SayNotDone(w, headline(reactivate), notDone(reactivate), record.Id);
        return;
    }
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
    d->setWindowTitle(kManagerHeadline);
    d->setFixedSize(860, 560);

    w->Rows = new tools::CompactListModel(ScenarioListColumns(), d);
    w->List = tools::PlaceRowList(d, w->Rows, {380, 90, 110, 90, 60}, 10, 10, 840, 290);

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
    QObject::connect(w->List->selectionModel(), &QItemSelectionModel::selectionChanged, d,
                     [self] { ShowScenarioManagerDetail(*self); });
    // A click on the row already selected shows it again as stored (changed or deleted meanwhile).
    QObject::connect(w->List, &QTableView::clicked, d, [self] { ShowScenarioManagerDetail(*self); });
    // A double click loads, as "Charger" would, once the click itself is handled.
    QObject::connect(w->List, &QTableView::doubleClicked, d, [self] {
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
        selected = timer::SelectDevelopmentOrReadAgain(loadedId);
    else if (ScenarioListChanged == 1)
        selected = timer::SelectDevelopmentOrReadAgain(timer::CurrentDevelopmentId);
    // No active scenario left: the main window is left without a current scenario. Scenarios
    // that another program's lock kept out (-1) are not missing: they are read again.
    if (selected == 0)
        timer::ReloadCurrentDevelopment();
}

void ManageScenariosFromMain()
{
    ReselectAfterScenarioManager(OpenScenarioManager());
}

} // namespace editing
