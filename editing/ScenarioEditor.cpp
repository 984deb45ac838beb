/*
 * Builds the scenario editor dialog, wires its controls to handlers, and runs it modally.
 * OpenScenarioEditor waits once for another program's lock while BuildScenarioEditorWindow makes
 * this window the active editor, resets the shared editor state, lays out the controls, connects
 * the handlers, installs the hooks the save code reads fields through, and loads the scenario or
 * fills empty lists. The handlers that would rebuild the sequence list first go through
 * ConfirmLoseHandEdits, which may stop them or save the hand-edited steps as a suite. OnSave
 * checks the fields, calls SaveScenario, and stores the saved id in SavedId, which
 * OpenScenarioEditor returns after the dialog closes.
 */
#include "editing/ScenarioEditor.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>

#include "editing/AgitationDialog.h"
#include "editing/EditorChoices.h"
#include "editing/EditorState.h"
#include "platform/CloseRequest.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Parsers.h"
#include "timer/Agitation.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "tools/CompactList.h"
#include "tools/CorrectionWindow.h"
#include "tools/DevTimeList.h"
#include "tools/DevTimesManager.h"
#include "tools/ToolsWindow.h"
#include "tools/WindowParts.h"

namespace editing {

namespace {

// Runs an action when a widget loses the keyboard focus.
class FocusOutWatcher : public QObject {
public:
    // The watcher is given a QObject parent, so it is deleted with that object; ConnectHandlers
    // parents it to the pre-soak field it watches.
    FocusOutWatcher(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action))
    {
    }

protected:
    // The action runs on every focus loss. The base filter is still called, and it returns false,
    // so the event also reaches the widget as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            action_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

// Makes a read-only table whose rows are picked one at a time. Widths are applied by index up to
// widths.size(), so a shorter widths list leaves the remaining columns at their default width.
QTableWidget* AddList(QWidget* parent, const QStringList& columns, const QList<int>& widths,
                      int x, int y, int w, int h)
{
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    list->setGeometry(x, y, w, h);
    list->setHorizontalHeaderLabels(columns);
    for (int column = 0; column < widths.size(); ++column)
        list->setColumnWidth(column, widths[column]);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->verticalHeader()->setVisible(false);
    list->verticalHeader()->setDefaultSectionSize(22);
    list->horizontalHeader()->setHighlightSections(false);
    list->setWordWrap(false);
    tools::FitLastColumn(list, widths);
    return list;
}

// The box is parented to the active editor's dialog, or has no parent when no editor is active.
void CautionBox(const QString& headline, const QString& text)
{
    ScenarioEditorWindow* w = ActiveEditor();
    platform::ShowMessageBox(w != nullptr ? w->Dialog.get() : nullptr, headline, text, platform::BoxIcon::Caution,
                             platform::BoxButtons::Ok);
}

// Rejects the -1 that SelectedRow gives when nothing is selected, and any row past the end; for 3
// steps only rows 0 to 2 pass.
bool ValidStepRow(int row)
{
    return row >= 0 && row < static_cast<int>(EditorSteps.size());
}

// ---- Handlers

void OnProcessToggled(ScenarioEditorWindow& w, bool checked)
{
    // On a refusal the box is set back with its signals blocked, so the change does not re-enter
    // this handler and ask a second time. The enabled state is then recomputed from the restored
    // box.
    if (ConfirmLoseHandEdits(QStringLiteral("changez la nature du scénario")) == 0) {
        {
            const QSignalBlocker blocker(w.ProcessBox);
            w.ProcessBox->setChecked(!checked);
        }
        EnableEditorForProcess();
        return;
    }
    EnableEditorForProcess();
    // Ticking "Procédé" clears the pre-soak box silently, so its own toggled handler does not ask
    // and rebuild a second time. The sequence is then rebuilt from no development time; unticking
    // rebuilds it from the selected time line.
    if (checked) {
        {
            const QSignalBlocker blocker(w.PrewashBox);
            w.PrewashBox->setChecked(false);
        }
        RebuildEditorSequence(0);
    } else {
        RebuildEditorSequence(SelectedItemData(w.DevTimeList));
    }
    SuggestScenarioName();
}

void OnDeveloperChosen()
{
    if (ConfirmLoseHandEdits(QStringLiteral("changez de révélateur")) == 0)
        return;
    // A new developer leaves no time line chosen: the grid is refilled with none selected and the
    // sequence is rebuilt from 0.
    FillEditorDevTimeGrid(0);
    RebuildEditorSequence(0);
}

void OnDevTimeChosen(ScenarioEditorWindow& w)
{
    if (SelectedRow(w.DevTimeList) < 0)
        return;
    // Reselecting the line the sequence was already built from asks nothing and rebuilds nothing.
    const int64_t id = SelectedItemData(w.DevTimeList);
    if (id == EditorDevTimeId)
        return;
    if (ConfirmLoseHandEdits(QStringLiteral("choisissez une autre ligne de temps")) == 0)
        return;
    RebuildEditorSequence(id);
}

void OnChoiceChanged()
{
    if (ConfirmLoseHandEdits(QStringLiteral("changez ce choix")) == 0)
        return;
    RebuildEditorSequence(EditorDevTimeId);
}

void OnPrewashFieldLeft(ScenarioEditorWindow& w)
{
    // Only a ticked pre-soak whose text differs from the one the list was built from is worth a
    // rebuild; leaving the field unchanged does nothing.
    if (!w.PrewashBox->isChecked() || w.PrewashField->text() == EditorPrewashText)
        return;
    if (ConfirmLoseHandEdits(QStringLiteral("changez la durée du prémouillage")) == 0)
        return;
    RebuildEditorSequence(EditorDevTimeId);
}

void OnAgitationChosen(ScenarioEditorWindow& w, int index)
{
    if (index < 0)
        return;
    // Entry 7 is not read as a preset: it opens the agitation dialog for the selected step, or for
    // the custom plan when no step is selected.
    if (index == 7) {
        EditSelectedStepAgitation();
        return;
    }
    const int row = SelectedRow(w.SequenceList);
    // With a step selected, the choice goes into that step and the grid is refilled keeping the
    // row. With none selected, it goes into EditorCustomAgitation and is only described in the
    // label.
    if (ValidStepRow(row)) {
        storage::StepDef& step = EditorSteps[static_cast<size_t>(row)];
        ReadStepAgitationChoice(step.Agit);
        FillSequenceGrid(row);
        ShowStepAgitation(step.Agit);
    } else {
        ReadStepAgitationChoice(EditorCustomAgitation);
        w.AgitationText->setText(timer::DescribeAgitation(EditorCustomAgitation));
    }
}

// The step fields as typed: the name trimmed, the duration in seconds (-1 when unreadable).
bool ReadStepFields(const ScenarioEditorWindow& w, QString& name, int64_t& seconds)
{
    name = w.StepNameField->text().trimmed();
    // A duration below 1 second fails, as does the -1 given for unreadable text, so a zero-length
    // step is never accepted.
    seconds = storage::ParseDuration(w.StepDurationField->text(), 1);
    return !name.isEmpty() && seconds >= 1;
}

// Only the label, duration and agitation are replaced; the step keeps its Kind and its FromSuite
// mark.
void OnModifyStep(ScenarioEditorWindow& w)
{
    const int row = SelectedRow(w.SequenceList);
    if (!ValidStepRow(row)) {
        CautionBox(QStringLiteral("Modifier"), QStringLiteral("Sélectionnez d'abord une étape dans la séquence."));
        return;
    }
    QString name;
    int64_t seconds = 0;
    if (!ReadStepFields(w, name, seconds)) {
        CautionBox(QStringLiteral("Modifier"), QStringLiteral("Indiquez un nom et une durée valide (ex. 05:00, 30s, 2min)."));
        return;
    }
    storage::StepDef& step = EditorSteps[static_cast<size_t>(row)];
    step.Label = name;
    step.DurationSec = seconds;
    ReadStepAgitationChoice(step.Agit);
    FillSequenceGrid(row);
}

void OnAddStep(ScenarioEditorWindow& w)
{
    QString name;
    int64_t seconds = 0;
    if (!ReadStepFields(w, name, seconds)) {
        CautionBox(QStringLiteral("Ajouter"), QStringLiteral("Indiquez un nom et une durée valide (ex. 05:00, 30s, 2min)."));
        return;
    }
    storage::StepDef step;
    step.Label = name;
    step.DurationSec = seconds;
    step.Kind = 0;
    ReadStepAgitationChoice(step.Agit);
    const int row = SelectedRow(w.SequenceList);
    // Inserts after the selected step, or at the end when nothing is selected.
    const int at = ValidStepRow(row) ? row + 1 : static_cast<int>(EditorSteps.size());
    // A step added among the suite's steps belongs to the suite; one added among the scenario's
    // own steps (or at the top) stays the scenario's.
    step.FromSuite = at > 0 && EditorSteps[static_cast<size_t>(at - 1)].FromSuite;
    // Worked example: with steps [own A, suite B, suite C] and B selected, at is 2, so the
    // previous step is B and the new step is marked FromSuite. Inserting into an empty list gives
    // at 0 and an unmarked step.
    EditorSteps.insert(EditorSteps.begin() + at, step);
    FillSequenceGrid(at);
    ShowSelectedStepFields();
}

void OnDeleteStep(ScenarioEditorWindow& w)
{
    const int row = SelectedRow(w.SequenceList);
    if (!ValidStepRow(row))
        return;
    EditorSteps.erase(EditorSteps.begin() + row);
    const int64_t count = static_cast<int64_t>(EditorSteps.size());
    // The selection moves to the nearest remaining row. Deleting row 2 of 3 leaves count 2, and
    // Clamp(2, 0, 1) selects row 1; an emptied list selects nothing (-1).
    FillSequenceGrid(count == 0 ? -1 : static_cast<int>(timer::Clamp(row, 0, count - 1)));
    ShowSelectedStepFields();
}

void OnImportCsv(ScenarioEditorWindow& w)
{
    // The hand-edit state is read before the import dialog runs. A cancelled import refreshes
    // nothing, and after an import the sequence is rebuilt only when it had not been edited by
    // hand, so hand edits are kept without a question.
    const int handModified = IsSequenceHandModified();
    if (tools::ImportDevTimesCsvDialog(w.Dialog.get()) == 0)
        return;
    FillEditorDeveloperCombo(EditorDeveloperId);
    FillEditorDevTimeGrid(EditorDevTimeId);
    if (handModified == 0)
        RebuildEditorSequence(EditorDevTimeId);
    ShowEditorHint();
}

void OnManageTimes(ScenarioEditorWindow& w)
{
    const int handModified = IsSequenceHandModified();
    tools::OpenDevTimesManager(w.Dialog.get());
    FillEditorDeveloperCombo(EditorDeveloperId);
    storage::DevTimeRow row;
    // A time line that no longer loads after the manager closed is dropped, so the grid and the
    // rebuild start from no line.
    if (EditorDevTimeId > 0 && !storage::LoadDevTime(EditorDevTimeId, row))
        EditorDevTimeId = 0;
    FillEditorDevTimeGrid(EditorDevTimeId);
    if (handModified == 0)
        RebuildEditorSequence(EditorDevTimeId);
    // The developer id is read back from the refilled combo, since the manager may have changed
    // the developers it lists.
    EditorDeveloperId = SelectedItemData(w.DeveloperBox);
    ShowEditorHint();
}

void OnCorrectTime(ScenarioEditorWindow& w)
{
    if (EditorDevTimeId == 0) {
        CautionBox(QStringLiteral("Corriger le temps"),
                   QStringLiteral("Sélectionnez d'abord une ligne film / dilution dans la liste."));
        return;
    }
    const int handModified = IsSequenceHandModified();
    const int64_t result = tools::OpenCorrectionWindow(EditorDevTimeId, w.Dialog.get());
    // A result of 0 or below means nothing was stored, and the editor stays as it was.
    if (result <= 0)
        return;
    if (result == EditorDevTimeId) {
        // The row was changed in place.
        FillEditorDevTimeGrid(result);
        if (handModified == 0)
            RebuildEditorSequence(result);
        return;
    }
    // The correction window may have stored another default agitation, which alone makes the
    // list differ from its choices: only edits made before it opened are worth the question.
    if (handModified != 0 && ConfirmLoseHandEdits(QStringLiteral("choisissez une autre ligne de temps")) == 0)
        return;
    FillEditorDevTimeGrid(result);
    RebuildEditorSequence(result);
}

// Checks run in order: a developer scenario needs a time line, then a name, then at least one
// step. Only a positive id from SaveScenario closes the dialog.
void OnSave(ScenarioEditorWindow& w)
{
    // A name left as loaded is saved exactly as stored (spaces around it included).
    const QString typedName = w.NameField->text();
    // Worked example: a loaded name " Rodinal " left untouched is saved with its spaces, while a
    // new scenario typed as "  X " is saved as "X". A blank name is always trimmed, so it fails
    // the empty check below.
    const bool nameUntouched = EditorDevelopmentId > 0 && EditorFieldsAsLoaded.Loaded
        && typedName == EditorFieldsAsLoaded.Name && !typedName.trimmed().isEmpty();
    const QString name = nameUntouched ? typedName : typedName.trimmed();
    const int process = w.ProcessBox->isChecked() ? 1 : 0;
    const QString headline = QStringLiteral("Enregistrer");
    if (process == 0 && EditorDevTimeId == 0) {
        CautionBox(headline, QStringLiteral(
            "Sélectionnez d'abord une ligne film / dilution dans la liste (ou cochez « Procédé »)."));
        return;
    }
    if (name.isEmpty()) {
        CautionBox(headline, QStringLiteral("Donnez un nom au scénario."));
        return;
    }
    if (EditorSteps.empty()) {
        CautionBox(headline, QStringLiteral("La séquence est vide."));
        return;
    }
    const int64_t id = SaveScenario(name, process);
    if (id <= 0)
        return;
    // The developer agitation default is stored only for a developer scenario, never for a
    // process.
    if (process == 0)
        StoreDeveloperAgitationDefault(EditorSteps);
    // SavedId must be set before accept(), because OpenScenarioEditor reads it once the modal run
    // returns.
    w.SavedId = id;
    w.Dialog->accept();
}

void BuildControls(ScenarioEditorWindow& w, bool editing)
{
    // The dialog is owned by the window's unique_ptr; the widgets below are children of the dialog
    // or of its tabs. The fixed size matches the absolute geometry they are placed with.
    w.Dialog = std::make_unique<QDialog>();
    QDialog* d = w.Dialog.get();
    d->setWindowTitle(editing ? QStringLiteral("Modifier le scénario") : QStringLiteral("Nouveau scénario"));
    d->setFixedSize(980, 636);
    // Every way out (close box, Esc, "Annuler") asks first when the sequence was edited by hand.
    platform::SetCloseRequestHandler(*d, [] { return ConfirmCloseEditor() != 0; });

    w.ProcessBox = tools::PlaceCheckBox(
        d, QStringLiteral("Procédé : suite seule, sans révélateur (kit C-41, E-6, RA-4, bains Diafine, MZB...)"), 10, 10, 700, 24);
    w.ToolsButton = tools::PlaceButton(d, QStringLiteral("Outils"), 840, 8, 130, 26);

    w.Tabs = new QTabWidget(d);
    w.Tabs->setGeometry(5, 40, 970, 440);
    // The tab pages are created without a parent; addTab makes the tab widget their parent.
    w.FilmTab = new QWidget;
    w.SuiteTab = new QWidget;
    w.Tabs->addTab(w.FilmTab, QStringLiteral("Film"));
    w.Tabs->addTab(w.SuiteTab, QStringLiteral("Suite"));

    // Tab "Film"
    QWidget* f = w.FilmTab;
    tools::PlaceLabel(f, QStringLiteral("Révélateur :"), 5, 12, 90, 22);
    w.DeveloperBox = tools::PlaceList(f, {}, -1, 100, 8, 300, 26);
    tools::PlaceLabel(f, QStringLiteral("Filtre film :"), 425, 12, 90, 22);
    w.FilmFilter = tools::PlaceField(f, QString(), 515, 8, 170, 26);
    w.ImportButton = tools::PlaceButton(f, QStringLiteral("Importer un CSV..."), 695, 8, 130, 26);
    w.ManageButton = tools::PlaceButton(f, QStringLiteral("Gérer les temps..."), 830, 8, 130, 26);
    // The model is parented to the dialog, so it lives as long as the list view that shows it.
    w.DevTimeRows = new tools::CompactListModel(tools::DeveloperDevTimeColumns(), d);
    w.DevTimeList = tools::PlaceRowList(f, w.DevTimeRows, {430, 140, 120, 130, 110}, 5, 44, 955, 300);
    w.CorrectButton = tools::PlaceButton(f, QStringLiteral("Corriger le temps..."), 5, 352, 160, 26);
    tools::PlaceLabel(f, QStringLiteral("Adapter le temps choisi : température, dilution, agitation, poussée / retrait."),
                      175, 356, 780, 22);

    // Tab "Suite"
    QWidget* s = w.SuiteTab;
    w.PrewashBox = tools::PlaceCheckBox(s, QStringLiteral("Prémouillage"), 5, 8, 120, 24);
    tools::PlaceLabel(s, QStringLiteral("Durée :"), 135, 12, 50, 22);
    // The pre-soak field starts at 60 seconds, formatted as a duration.
    w.PrewashField = tools::PlaceField(s, timer::FormatDuration(60), 185, 8, 70, 24);
    tools::PlaceLabel(s, QStringLiteral("Suite :"), 280, 12, 50, 22);
    w.SuiteBox = tools::PlaceList(s, {}, -1, 330, 7, 340, 26);
    w.SuiteBox->setToolTip(QStringLiteral(
        "Une suite choisie dans la liste est RÉFÉRENCÉE : la modifier la modifie dans tous les scénarios qui l'utilisent"));
    w.SaveSuiteButton = tools::PlaceButton(s, QStringLiteral("Enregistrer la suite..."), 680, 7, 175, 26);
    w.DeleteSuiteButton = tools::PlaceButton(s, QStringLiteral("Supprimer"), 860, 7, 100, 26);
    tools::PlaceLabel(s, QStringLiteral("Séquence du scénario (modifiable) :"), 5, 44, 400, 20);
    w.TotalText = tools::PlaceLabel(s, QStringLiteral("Durée totale : "), 690, 44, 270, 20);
    w.TotalText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w.SequenceList = AddList(s, {QStringLiteral("Étape"), QStringLiteral("Durée"), QStringLiteral("Agitation")},
                             {480, 90, 370}, 5, 66, 955, 180);
    tools::PlaceLabel(s, QStringLiteral("Étape :"), 5, 258, 50, 22);
    w.StepNameField = tools::PlaceField(s, QString(), 55, 254, 330, 26);
    tools::PlaceLabel(s, QStringLiteral("Durée mm:ss :"), 395, 258, 90, 22);
    w.StepDurationField = tools::PlaceField(s, QString(), 490, 254, 70, 26);
    w.ModifyButton = tools::PlaceButton(s, QStringLiteral("Modifier"), 575, 254, 100, 26);
    w.AddButton = tools::PlaceButton(s, QStringLiteral("Ajouter après"), 685, 254, 140, 26);
    w.DeleteStepButton = tools::PlaceButton(s, QStringLiteral("Supprimer"), 830, 254, 130, 26);
    tools::PlaceLabel(s, QStringLiteral("Agitation :"), 5, 294, 80, 22);
    w.AgitationBox = tools::PlaceList(s, {}, -1, 85, 290, 410, 26);
    w.AgitationBox->setToolTip(QStringLiteral(
        "Consigne d'agitation de l'étape sélectionnée (burst, périodique, mi-parcours, continue)"));
    w.CustomiseButton = tools::PlaceButton(s, QStringLiteral("Personnaliser..."), 505, 290, 140, 26);
    w.AgitationText = tools::PlaceLabel(s, QString(), 655, 294, 305, 22);
    tools::PlaceLabel(s, QStringLiteral("Température cible :"), 5, 336, 130, 22);
    w.TargetTempField = tools::PlaceField(s, QString(), 135, 332, 55, 26);
    tools::PlaceLabel(s, QStringLiteral("± °C :"), 200, 336, 60, 22);
    w.ToleranceField = tools::PlaceField(s, QString(), 260, 332, 55, 26);
    tools::PlaceLabel(s, QStringLiteral("Notes :"), 330, 336, 55, 22);
    w.NotesField = tools::PlaceField(s, QString(), 385, 332, 575, 26);
    w.NotesField->setToolTip(QStringLiteral(
        "Procédé : remarques libres (ex. indice d'exposition recommandé, fabricant du kit...)"));

    // Below the tabs
    tools::PlaceLabel(d, QStringLiteral("Nom du scénario :"), 10, 492, 130, 22);
    w.NameField = tools::PlaceField(d, QString(), 140, 488, 830, 26);
    w.HintText = tools::PlaceTextBlock(d, QString(), 10, 522, 680, 50);
    w.SaveButton = tools::PlaceButton(d, editing ? QStringLiteral("Enregistrer") : QStringLiteral("Créer et charger"),
                                      700, 590, 160, 34);
    w.CancelButton = tools::PlaceButton(d, QStringLiteral("Annuler"), 870, 590, 100, 34);
}

void ConnectHandlers(ScenarioEditorWindow& w)
{
    // The lambdas hold a raw pointer to the window. Each connection uses the dialog as its
    // context, so it is dropped when the dialog, owned by the window, is destroyed.
    ScenarioEditorWindow* self = &w;
    QDialog* d = w.Dialog.get();
    QObject::connect(w.CancelButton, &QPushButton::clicked, d, [self] { self->Dialog->close(); });
    QObject::connect(w.ToolsButton, &QPushButton::clicked, d, [self] { tools::OpenToolsWindow(self->Dialog.get()); });
    QObject::connect(w.ImportButton, &QPushButton::clicked, d, [self] { OnImportCsv(*self); });
    QObject::connect(w.ManageButton, &QPushButton::clicked, d, [self] { OnManageTimes(*self); });
    QObject::connect(w.CorrectButton, &QPushButton::clicked, d, [self] { OnCorrectTime(*self); });
    QObject::connect(w.ProcessBox, &QCheckBox::toggled, d, [self](bool checked) { OnProcessToggled(*self, checked); });
    QObject::connect(w.DeveloperBox, &QComboBox::currentIndexChanged, d, [](int) { OnDeveloperChosen(); });
    // Filtering keeps the current time line as the selection to restore; the filter alone never
    // rebuilds the sequence.
    QObject::connect(w.FilmFilter, &QLineEdit::textChanged, d, [](const QString&) { FilterEditorDevTimeGrid(EditorDevTimeId); });
    QObject::connect(w.DevTimeList->selectionModel(), &QItemSelectionModel::selectionChanged, d,
                     [self] { OnDevTimeChosen(*self); });
    // The pre-soak box and the suite combo both lead to one rebuild from the current time line,
    // after the hand-edit question.
    QObject::connect(w.PrewashBox, &QCheckBox::toggled, d, [](bool) { OnChoiceChanged(); });
    QObject::connect(w.SuiteBox, &QComboBox::currentIndexChanged, d, [](int) { OnChoiceChanged(); });
    // The pre-soak duration is applied when the field loses focus, not on each keystroke.
    w.PrewashField->installEventFilter(new FocusOutWatcher(w.PrewashField, [self] { OnPrewashFieldLeft(*self); }));
    QObject::connect(w.SaveSuiteButton, &QPushButton::clicked, d, [] { SaveSequenceAsSuite(1); });
    QObject::connect(w.DeleteSuiteButton, &QPushButton::clicked, d, [] { DeleteSuiteDialog(); });
    QObject::connect(w.SequenceList, &QTableWidget::itemSelectionChanged, d, [] { ShowSelectedStepFields(); });
    // A click on the row already selected shows it again (the fields may hold other text).
    QObject::connect(w.SequenceList, &QTableWidget::cellClicked, d, [](int, int) { ShowSelectedStepFields(); });
    QObject::connect(w.AgitationBox, &QComboBox::currentIndexChanged, d,
                     [self](int index) { OnAgitationChosen(*self, index); });
    QObject::connect(w.CustomiseButton, &QPushButton::clicked, d, [] { EditSelectedStepAgitation(); });
    QObject::connect(w.ModifyButton, &QPushButton::clicked, d, [self] { OnModifyStep(*self); });
    QObject::connect(w.AddButton, &QPushButton::clicked, d, [self] { OnAddStep(*self); });
    QObject::connect(w.DeleteStepButton, &QPushButton::clicked, d, [self] { OnDeleteStep(*self); });
    QObject::connect(w.SaveButton, &QPushButton::clicked, d, [self] { OnSave(*self); });
}

// SaveScenario and the suite code read the window only through EditorHooks. These lambdas capture
// the window, so they are valid only while it lives.
void SetEditorHooks(ScenarioEditorWindow& w)
{
    ScenarioEditorWindow* self = &w;
    EditorHooks.Window = w.Dialog.get();
    EditorHooks.TargetTempText = [self] { return self->TargetTempField->text(); };
    EditorHooks.ToleranceText = [self] { return self->ToleranceField->text(); };
    EditorHooks.NotesText = [self] { return self->NotesField->text(); };
    EditorHooks.SelectedSuiteId = [self] { return SelectedItemData(self->SuiteBox); };
    EditorHooks.SelectedSuiteText = [self] { return self->SuiteBox->currentText(); };
    EditorHooks.FillSuiteCombo = [](int64_t suiteId) { FillEditorSuiteCombo(suiteId); };
}

} // namespace

void EnableEditorForProcess()
{
    // Without an active editor there are no controls to update.
    ScenarioEditorWindow* w = ActiveEditor();
    if (w == nullptr)
        return;
    const bool process = w->ProcessBox->isChecked();
    // A process disables the developer, time-line and pre-soak controls and enables the target
    // temperature and tolerance; a developer scenario does the reverse. A process also brings the
    // Suite tab forward.
    for (QWidget* control : std::initializer_list<QWidget*>{w->DeveloperBox, w->FilmFilter, w->ImportButton,
                                                            w->ManageButton, w->CorrectButton, w->DevTimeList,
                                                            w->PrewashBox, w->PrewashField})
        control->setEnabled(!process);
    // The notes are the scenario's own whatever its kind: they stay editable.
    for (QWidget* control : std::initializer_list<QWidget*>{w->TargetTempField, w->ToleranceField})
        control->setEnabled(process);
    if (process)
        w->Tabs->setCurrentWidget(w->SuiteTab);
}

namespace {

// True while the hand-edit question (or the suite saving its Yes starts) is open. A focus change
// caused by that box (the pre-soak field losing the keyboard focus) must not stack a second
// question on top of it.
bool HandEditQuestionOpen = false;

// After the user stopped: the choice controls show what the list was built from (a pre-soak
// duration typed but not yet applied included), and the step fields the highlighted step, so
// that a save or a step edit never takes values the list does not show.
void ShowWhatTheListWasBuiltFrom()
{
    RestoreEditorChoices();
    ShowHighlightedStepFields();
}

// Returns 1 to let the caller go on and 0 to stop it. While a question is open, any nested call
// stops at once.
int AskAboutHandEdits(const QString& actionWords)
{
    if (HandEditQuestionOpen)
        return 0;
    // A sequence not edited by hand is lost without loss, so the caller goes on without a
    // question.
    if (IsSequenceHandModified() == 0)
        return 1;
    HandEditQuestionOpen = true;
    // Clears the flag on every return path below, including a return after SaveSequenceAsSuite.
    struct Reset {
        ~Reset() { HandEditQuestionOpen = false; }
    } reset;
    ScenarioEditorWindow* w = ActiveEditor();
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        w != nullptr ? w->Dialog.get() : nullptr, QStringLiteral("Séquence modifiée"),
        QStringLiteral("Vous avez modifié la séquence à la main (étapes ajoutées, modifiées ou supprimées).\nSi vous ")
            + actionWords
            + QStringLiteral(", ces modifications seront PERDUES.\n\n"
                             "Oui : enregistrer les étapes comme suite, puis continuer\n"
                             "Non : continuer sans enregistrer (les étapes seront perdues)\n"
                             "Annuler : revenir en arrière"),
        platform::BoxIcon::Caution, platform::Question::HandEditedSequence);
    // Yes goes on only when the steps were saved as a suite. A failed save, like Annuler, restores
    // what the list was built from and stops.
    if (answer == platform::BoxAnswer::Yes) {
        if (SaveSequenceAsSuite(0) != 0)
            return 1;
        ShowWhatTheListWasBuiltFrom();
        return 0;
    }
    if (answer == platform::BoxAnswer::No)
        return 1;
    ShowWhatTheListWasBuiltFrom();
    return 0;
}

} // namespace

int ConfirmLoseHandEdits(const QString& actionWords)
{
    return AskAboutHandEdits(actionWords);
}

// Comparing with EditorUneditedSteps, taken when the window was built, means stored steps that the
// choices would build differently do not count as edits.
int ConfirmCloseEditor()
{
    // A scenario stored with steps its choices would not build is not an edit of this session.
    if (CompareStepDefs(EditorSteps, EditorUneditedSteps) == 0)
        return 1;
    return AskAboutHandEdits(QStringLiteral("fermez la fenêtre"));
}

// Edits a copy of the selected step's plan, or of the custom plan when no step is selected. An
// accepted dialog writes the result to both the step and the custom plan; a cancelled one shows
// the stored plan again.
void EditSelectedStepAgitation()
{
    ScenarioEditorWindow* w = ActiveEditor();
    const int row = w != nullptr ? SelectedRow(w->SequenceList) : -1;
    const bool stepSelected = ValidStepRow(row);
    storage::AgitationPlan plan;
    storage::CopyAgitationPlan(plan, stepSelected ? EditorSteps[static_cast<size_t>(row)].Agit : EditorCustomAgitation);
    if (OpenAgitationDialog(plan, w != nullptr ? w->Dialog.get() : nullptr) != 0) {
        if (stepSelected) {
            storage::CopyAgitationPlan(EditorSteps[static_cast<size_t>(row)].Agit, plan);
            FillSequenceGrid(row);
        }
        storage::CopyAgitationPlan(EditorCustomAgitation, plan);
        ShowStepAgitation(plan);
        return;
    }
    if (stepSelected) {
        ShowStepAgitation(EditorSteps[static_cast<size_t>(row)].Agit);
    } else {
        const storage::AgitationPlan custom = EditorCustomAgitation;
        ShowStepAgitation(custom);
    }
}

std::unique_ptr<ScenarioEditorWindow> BuildScenarioEditorWindow(int64_t developmentId)
{
    auto window = std::make_unique<ScenarioEditorWindow>();
    ScenarioEditorWindow& w = *window;
    // The window is made active before anything is built, so helpers called during the load find
    // its controls through ActiveEditor.
    SetActiveEditor(&w);
    EditorDevelopmentId = developmentId > 0 ? developmentId : 0;
    // Shared state left by an earlier editor is cleared before loading.
    EditorFieldsAsLoaded = EditorFieldTexts{};
    EditorUnreadableSteps.clear();
    EditorSuiteNameNotCreated.clear();
    BuildControls(w, developmentId > 0);
    ConnectHandlers(w);
    SetEditorHooks(w);

    // Preset 1 is placed in the custom plan before the combo is filled.
    storage::FillAgitationPreset(1, EditorCustomAgitation);
    FillAgitationPresetCombo();

    // A load that fails for any reason but a busy database opens the editor as a new scenario: the
    // id and the time line are cleared.
    if (developmentId <= 0 || LoadScenarioIntoEditor(developmentId) == 0) {
        w.LoadRefusedBusy = developmentId > 0 && storage::LastErrorIsBusy();
        EditorDevelopmentId = 0;
        EditorDevTime = storage::DevTimeRow{};
        EditorNameSuggestion.clear();
        const bool developersRead = FillEditorDeveloperCombo(0);
        const bool suitesRead = FillEditorSuiteCombo(-1);
        const bool timesRead = FillEditorDevTimeGrid(0);
        // Any list that could not be read is recorded so that OpenScenarioEditor can say so,
        // rather than showing it as merely empty.
        if (!developersRead || !suitesRead || !timesRead)
            w.ListsNotRead = WithBusyCause(QStringLiteral("Les listes de l'éditeur n'ont pas pu être lues."));
        RebuildEditorSequence(0);
    }
    EnableEditorForProcess();
    ShowEditorHint();
    // Taken last, after the load or rebuild, so that closing without changes asks nothing.
    EditorUneditedSteps = EditorSteps;
    return window;
}

int64_t OpenScenarioEditor(int64_t developmentId, QWidget* opener)
{
    // The caller's widget is used as parent when given, otherwise the main window.
    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    std::unique_ptr<ScenarioEditorWindow> window;
    {
        // Reading the scenario and the lists waits once for another program's lock.
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        window = BuildScenarioEditorWindow(developmentId);
        // A scenario refused on a lock is not opened as an empty editor: the window is destroyed,
        // the id cleared, the reason shown, and 0 returned.
        if (window->LoadRefusedBusy) {
            // An empty editor in its place would save the scenario a second time.
            const QString reason = WithBusyCause(QStringLiteral("Le scénario n'a pas pu être ouvert."));
            window.reset();
            EditorDevelopmentId = 0;
            platform::ShowMessageBox(parent, QStringLiteral("Modifier le scénario"), reason, platform::BoxIcon::Stop,
                                     platform::BoxButtons::Ok);
            return 0;
        }
        // Lists that could not be read are not empty ones.
        if (!window->ListsNotRead.isEmpty())
            platform::ShowMessageBox(window->Dialog.get(), window->Dialog->windowTitle(), window->ListsNotRead,
                                     platform::BoxIcon::Stop, platform::BoxButtons::Ok);
        // Steps that could not be read are not in the list: said before anything is edited.
        if (!EditorUnreadableSteps.empty())
            platform::ShowMessageBox(
                window->Dialog.get(), window->Dialog->windowTitle(),
                QStringLiteral("Une étape de ce scénario ne peut pas être lue ; elle n'est pas dans la liste.\n\n")
                    + storage::DescribeUnreadableSteps(EditorUnreadableSteps)
                    + QLatin1Char('\n') + kMendUnreadableStep
                    + QStringLiteral(" : d'ici là, les étapes de ce scénario ne peuvent pas être enregistrées."),
                platform::BoxIcon::Caution, platform::BoxButtons::Ok);
    }
    // The busy-wait scope has ended by now, so the modal session itself does not wait on another
    // program's lock.
    platform::RunModalWindow(*window->Dialog, parent);
    const int64_t saved = window->SavedId;
    window.reset();
    // The id is cleared once the window is gone, so code run afterwards does not take it for an
    // open scenario.
    EditorDevelopmentId = 0;
    return saved;
}

} // namespace editing
