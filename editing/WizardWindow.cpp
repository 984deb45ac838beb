/*
 * Builds and drives the five-page new-scenario wizard as a fixed-size modal dialog.
 * BuildWizardWindow resets the shared wizard state, reads the developer and suite lists, lays out
 * all five pages in one spot and wires each control to a page procedure; ShowWizardPage then makes
 * only the page in WizardPage visible. WizardNextPage checks the current page before moving on,
 * storing in the shared globals what later pages read (the chosen row, its sibling rows, the
 * steps). The black-and-white path goes through pages 0 to 4, while a process jumps from page 0
 * straight to the suite page. StartWizard runs the dialog modal and acts on the flags and saved id
 * it leaves behind.
 */
#include "editing/WizardWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextDocument>

#include "editing/EditorChoices.h"
#include "editing/EditorState.h"
#include "editing/ScenarioEditor.h"
#include "editing/WizardState.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Db.h"
#include "storage/Steps.h"
#include "timer/Agitation.h"
#include "timer/Format.h"
#include "timer/Keys.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "tools/Calculations.h"
#include "tools/CompactList.h"
#include "tools/DevTimeList.h"
#include "tools/DevTimeRows.h"
#include "tools/ToolsWindow.h"
#include "tools/WindowParts.h"

namespace editing {

namespace {

// Title of every message box the wizard shows.
const QString kHeadline = QStringLiteral("Assistant");
// Settings key for the page-0 tick: read when the window is built (default "0") and written by
// FinishWizard however the wizard ends.
const QString kExpertKey = QStringLiteral("new_expert");

// UTF-8 title and hint of a page, turned into QString by ShowWizardPage.
struct PageText {
    const char* Title;
    const char* Hint;
};

// Titles and hints by page; the suite page of a process has its own (kProcessSuitePage).
const PageText kPageTexts[5] = {
    {"Que voulez-vous développer ?",
     "Choisissez le type de scénario. Vous pourrez revenir en arrière à tout moment."},
    {"Révélateur et film",
     "Choisissez le révélateur, puis la ligne qui correspond à votre film et à votre dilution."},
    {"Vos conditions",
     "Indiquez la température du bain, la dilution et la façon dont vous agitez : le temps est ajusté pour vous."},
    {"Après le révélateur",
     "Choisissez le bain d'arrêt, le fixateur et le rinçage (une suite), et un éventuel prémouillage."},
    {"Récapitulatif", "Vérifiez les étapes, donnez un nom au scénario, puis enregistrez."},
};
const PageText kProcessSuitePage = {
    "Les étapes du procédé",
    "Choisissez la suite d'étapes (bains, rinçages) et, si vous le souhaitez, la température cible."};

// A single-selection list whose items cannot be edited, used for the suite's steps and for the
// summary.
QListWidget* AddList(QWidget* parent, int x, int y, int w, int h)
{
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setGeometry(x, y, w, h);
    return list;
}

// The shared heading font, loading the base fonts when it is not there yet; a default QFont when
// even that leaves none.
QFont WizardHeadingFont()
{
    if (timer::HeadingFont)
        return *timer::HeadingFont;
    timer::LoadBaseFonts();
    return timer::HeadingFont ? *timer::HeadingFont : QFont();
}

void BuildKindPage(WizardWindow& w, QWidget* page)
{
    w.BlackAndWhiteOption = new QRadioButton(QStringLiteral("Noir et blanc : un révélateur et un film"), page);
    w.BlackAndWhiteOption->setGeometry(10, 10, 610, 30);
    // Both options have the page as parent, so Qt keeps them mutually exclusive; black and white
    // starts ticked, so leaving page 0 untouched takes the developer path.
    w.BlackAndWhiteOption->setChecked(true);
    tools::PlaceTextBlock(page,
        QStringLiteral("Vous choisissez le révélateur, le film et la température. Le temps est calculé pour vous."),
        32, 42, 590, 40);
    w.ProcessOption = new QRadioButton(
        QStringLiteral("Un procédé complet : couleur (C-41, E-6, RA-4) ou bain unique"), page);
    w.ProcessOption->setGeometry(10, 100, 610, 30);
    tools::PlaceTextBlock(page,
        QStringLiteral("Pas de révélateur à choisir : vous choisissez la suite d'étapes (bains, rinçages) et la "
                       "température cible."),
        32, 132, 590, 40);
    // Ticked from the setting in BuildWizardWindow and only stored by FinishWizard.
    w.ExpertKeyBox = tools::PlaceCheckBox(
        page, QStringLiteral("La touche N ouvre directement l'éditeur complet (W : cet assistant)"), 10, 230, 610, 24);
}

void BuildDevTimePage(WizardWindow& w, QWidget* page)
{
    tools::PlaceLabel(page, QStringLiteral("Révélateur :"), 10, 14, 90, 22);
    // Starts empty with no item chosen; BuildWizardWindow adds the developers in WizardDevelopers
    // order.
    w.DeveloperBox = tools::PlaceList(page, {}, -1, 105, 10, 300, 26);
    tools::PlaceLabel(page, QStringLiteral("Film :"), 425, 14, 50, 22);
    w.FilmFilter = tools::PlaceField(page, QString(), 475, 10, 155, 26);
    // The model keeps every row read for the developer; FilterWizardDevTimes decides which of them
    // are shown.
    w.Rows = new tools::CompactListModel(tools::DeveloperDevTimeColumns(), page);
    w.RowList = tools::PlaceRowList(page, w.Rows, {250, 110, 70, 100, 80}, 10, 46, 620, 244);
}

void BuildConditionsPage(WizardWindow& w, QWidget* page)
{
    tools::PlaceLabel(page, QStringLiteral("Température du bain (°C) :"), 10, 18, 210, 22);
    w.TemperatureField = tools::PlaceField(page, QString(), 225, 14, 70, 26);
    tools::PlaceLabel(page, QStringLiteral("Dilution :"), 330, 18, 80, 22);
    w.DilutionField = tools::PlaceField(page, QString(), 410, 14, 110, 26);
    w.DilutionField->setToolTip(QStringLiteral(
        "Stock, 1+1, 1+25, 1:50... Le temps est ajusté (temps publié pour cette dilution s'il existe dans la table)"));
    tools::PlaceLabel(page, QStringLiteral("ex. 1+25"), 530, 18, 100, 22);
    tools::PlaceLabel(page, QStringLiteral("Agitation :"), 10, 62, 100, 22);
    // Only the index of the chosen item goes into WizardChoices (AgitationIndex, PushPullIndex),
    // so the order of the items in this box and the next one is what a choice means; both start on
    // item 0.
    w.AgitationBox = tools::PlaceList(page,
                                 {QStringLiteral("À la main : 1 min au début puis 10 s par minute"),
                                  QStringLiteral("Rotative (Jobo, continue)"),
                                  QStringLiteral("À la main, espacée : 30 s puis 5 s par minute"),
                                  QStringLiteral("Semi-stand : 60 s + 10 s à mi-parcours"),
                                  QStringLiteral("Stand : 30 s au début seulement")},
                                 0, 120, 58, 420, 26);
    tools::PlaceLabel(page, QStringLiteral("Poussée / retrait :"), 10, 106, 150, 22);
    w.PushPullBox = tools::PlaceList(page,
                                {QStringLiteral("Normal (pas de poussée)"), QStringLiteral("Poussé de 1 stop (+1)"),
                                 QStringLiteral("Poussé de 2 stops (+2)"), QStringLiteral("Poussé de 3 stops (+3)"),
                                 QStringLiteral("Retiré de 1 stop (-1)"), QStringLiteral("Retiré de 2 stops (-2)")},
                                0, 165, 102, 300, 26);
    // These three lines are written only by ShowWizardProposal.
    w.ProposalLine = tools::PlaceLabel(page, QString(), 10, 156, 620, 34);
    w.ProposalLine->setFont(WizardHeadingFont());
    w.FactorsLine = tools::PlaceLabel(page, QString(), 10, 196, 620, 22);
    // Up to seven notes do not fit 70 pixels: a read-only text that looks like a label and
    // scrolls when it must, so that no note is ever cut off.
    w.NotesLine = new QPlainTextEdit(page);
    w.NotesLine->setGeometry(10, 224, 620, 70);
    w.NotesLine->setReadOnly(true);
    w.NotesLine->setFrameShape(QFrame::NoFrame);
    w.NotesLine->setFocusPolicy(Qt::NoFocus);
    w.NotesLine->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.NotesLine->document()->setDocumentMargin(0);
    // The base takes the window colour so the text area blends into the page; the notes are drawn
    // in red.
    QPalette red = w.NotesLine->palette();
    red.setColor(QPalette::Base, red.color(QPalette::Window));
    red.setColor(QPalette::Text, QColor(190, 0, 0));
    w.NotesLine->setPalette(red);
}

void BuildSuitePage(WizardWindow& w, QWidget* page)
{
    tools::PlaceLabel(page, QStringLiteral("Suite (bain d'arrêt, fixateur, rinçage) :"), 10, 6, 620, 22);
    // Needs WizardSuites read first: item 0 is "no suite", so suite i sits at item i + 1.
    QStringList suites{QStringLiteral("(aucune suite)")};
    for (const storage::NamedId& suite : WizardSuites)
        suites << suite.Name;
    w.SuiteBox = tools::PlaceList(page, suites, 0, 10, 30, 620, 26);
    w.SuiteStepList = AddList(page, 10, 62, 620, 118);
    w.PrewashBox = tools::PlaceCheckBox(page, QStringLiteral("Prémouillage de"), 10, 192, 140, 24);
    // Pre-soak length as text, 60 s by default, in FormatDuration's form.
    w.PrewashField = tools::PlaceField(page, timer::FormatDuration(60), 155, 190, 70, 24);
    tools::PlaceLabel(page, QStringLiteral("(mm:ss)"), 235, 194, 100, 22);
    tools::PlaceLabel(page, QStringLiteral("Température cible (°C) :"), 10, 236, 175, 22);
    // This field and the tolerance are enabled only on the process path, by ShowWizardPage.
    w.TargetTempField = tools::PlaceField(page, QString(), 185, 232, 60, 26);
    tools::PlaceLabel(page, QStringLiteral("± :"), 258, 236, 30, 22);
    w.ToleranceField = tools::PlaceField(page, QString(), 288, 232, 50, 26);
    tools::PlaceLabel(page, QStringLiteral("Notes :"), 352, 236, 55, 22);
    w.NotesField = tools::PlaceField(page, QString(), 410, 232, 220, 26);
}

void BuildSummaryPage(WizardWindow& w, QWidget* page)
{
    tools::PlaceLabel(page, QStringLiteral("Nom du scénario :"), 10, 14, 130, 22);
    // LeaveSuitePage writes a name here each time the suite page is left, replacing what was typed
    // before.
    w.NameField = tools::PlaceField(page, QString(), 145, 10, 485, 26);
    w.SummaryList = AddList(page, 10, 46, 620, 200);
    w.TotalLine = tools::PlaceLabel(page, QString(), 10, 254, 620, 22);
    // Saves like Enregistrer, then has StartWizard open the full editor on the saved scenario.
    w.SaveAndEditButton = tools::PlaceButton(page, QStringLiteral("Enregistrer puis ouvrir l'éditeur complet"), 10, 272, 330, 26);
}

// A modal box with the wizard title and a single OK button; the user stays on the current page.
void Refuse(WizardWindow& w, const QString& text, platform::BoxIcon icon = platform::BoxIcon::Caution)
{
    platform::ShowMessageBox(w.Dialog.get(), kHeadline, text, icon, platform::BoxButtons::Ok);
}

// Saves; on success the wizard ends with the saved id.
int64_t SaveAndEnd(WizardWindow& w)
{
    // An id of 1 or more is a saved scenario; any other value leaves the dialog open.
    const int64_t id = SaveWizardScenario(ReadWizardChoices(w), w.Dialog.get());
    if (id >= 1) {
        w.SavedId = id;
        // Ends the modal run; RunWizard then returns SavedId through FinishWizard.
        w.Dialog->accept();
    }
    return id;
}

void ConnectHandlers(WizardWindow& w)
{
    QDialog* dialog = w.Dialog.get();
    // Handlers capture the window by pointer and use the dialog as context, so the connections end
    // with the dialog, which is destroyed with the WizardWindow that p points to.
    WizardWindow* p = &w;
    QObject::connect(w.DeveloperBox, &QComboBox::currentIndexChanged, dialog, [p] { FillWizardDevTimes(*p); });
    QObject::connect(w.FilmFilter, &QLineEdit::textChanged, dialog, [p] { FilterWizardDevTimes(*p); });
    // A double-click chooses the row and moves on; LeaveDevTimePage reads the selection again
    // before leaving.
    QObject::connect(w.RowList, &QTableView::doubleClicked, dialog, [p] {
        if (ChooseWizardRow(*p) == 1)
            WizardNextPage(*p);
    });
    QObject::connect(w.TemperatureField, &QLineEdit::textChanged, dialog, [p] { ShowWizardProposal(*p); });
    QObject::connect(w.DilutionField, &QLineEdit::textChanged, dialog, [p] { ShowWizardProposal(*p); });
    QObject::connect(w.AgitationBox, &QComboBox::currentIndexChanged, dialog, [p] { ShowWizardProposal(*p); });
    QObject::connect(w.PushPullBox, &QComboBox::currentIndexChanged, dialog, [p] { ShowWizardProposal(*p); });
    QObject::connect(w.SuiteBox, &QComboBox::currentIndexChanged, dialog, [p] { FillWizardSuiteSteps(*p); });
    QObject::connect(w.SaveAndEditButton, &QPushButton::clicked, dialog, [p] {
        // The flag is read only after RunWizard returns, so setting it after accept still reaches
        // StartWizard; it stays 0 when the save failed.
        if (SaveAndEnd(*p) >= 1)
            WizardOpenEditorAfter = 1;
    });
    QObject::connect(w.CancelButton, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    QObject::connect(w.ToolsButton, &QPushButton::clicked, dialog, [dialog] { tools::OpenToolsWindow(dialog); });
    // Ends with nothing saved; StartWizard sees the flag and opens the full editor on a new
    // scenario.
    QObject::connect(w.FullEditorButton, &QPushButton::clicked, dialog, [dialog] {
        WizardWantsFullEditor = 1;
        dialog->reject();
    });
    QObject::connect(w.PreviousButton, &QPushButton::clicked, dialog, [p] { WizardPreviousPage(*p); });
    QObject::connect(w.NextButton, &QPushButton::clicked, dialog, [p] {
        // On the summary page Next is the save button (ShowWizardPage renames it); WizardNextPage
        // does nothing there.
        if (WizardPage == WizardPageSummary)
            SaveAndEnd(*p);
        else
            WizardNextPage(*p);
    });
}

// Leaves the developer page: the row's temperature and dilution into the conditions page.
bool LeaveDevTimePage(WizardWindow& w)
{
    // Zero or several selected rows, or a row that cannot be read, keep the user on page 1.
    if (ChooseWizardRow(w) == 0) {
        Refuse(w, QStringLiteral("Choisissez une ligne dans la liste (film, dilution, température)."));
        return false;
    }
    {
        // Blocked so the two setText calls do not each compose a proposal before the chosen row's
        // sibling rows are loaded; one proposal follows below with both in place. The row's values
        // replace whatever the conditions page held before.
        const QSignalBlocker blockTemperature(w.TemperatureField);
        const QSignalBlocker blockDilution(w.DilutionField);
        // Whole, as stored: a temperature rounded here would no longer be the row's own.
        w.TemperatureField->setText(tools::FormatTrimmedNumber(WizardRow.TemperatureC, 3));
        w.DilutionField->setText(WizardRow.Dilution);
    }
    tools::LoadSiblingDevTimes(WizardRow, WizardSiblingRows);
    ShowWizardProposal(w);
    return true;
}

// Leaves the suite page: the steps, the summary and a name suggestion.
bool LeaveSuitePage(WizardWindow& w)
{
    // A process only needs a suite and leaves row empty; black and white needs a time resolved
    // from the choices into row.
    const WizardChoices choices = ReadWizardChoices(w);
    storage::DevTimeRow row;
    if (WizardIsProcess != 0) {
        if (WizardSuiteId(choices) == 0) {
            Refuse(w, QStringLiteral("Un procédé a besoin d'une suite d'étapes : choisissez-en une dans la liste."));
            return false;
        }
    } else if (ResolveWizardDevTime(choices, row, 0) == 0) {
        // Only a corrected time too large to be a duration gets here; nothing was to be saved.
        Refuse(w, WizardUncomputableTimeText());
        return false;
    }
    // Fills WizardSteps and WizardUnreadableSteps, which FillWizardSummary lists next.
    BuildWizardSteps(choices, row);
    FillWizardSummary(w);
    // A process is named after its suite's drop-down text, a black-and-white scenario after its
    // row; either way a name typed earlier is replaced.
    w.NameField->setText(WizardIsProcess != 0 ? choices.SuiteText : AutoScenarioName(row));
    return true;
}

} // namespace

// A snapshot of every control the page procedures read; the drop-downs give their index, and the
// suite box its text as well.
WizardChoices ReadWizardChoices(const WizardWindow& w)
{
    WizardChoices c;
    c.TemperatureText = w.TemperatureField->text();
    c.DilutionText = w.DilutionField->text();
    c.AgitationIndex = w.AgitationBox->currentIndex();
    c.PushPullIndex = w.PushPullBox->currentIndex();
    c.SuiteIndex = w.SuiteBox->currentIndex();
    c.SuiteText = w.SuiteBox->currentText();
    c.PrewashOn = w.PrewashBox->isChecked() ? 1 : 0;
    c.PrewashText = w.PrewashField->text();
    c.TargetTempText = w.TargetTempField->text();
    c.ToleranceText = w.ToleranceField->text();
    c.NotesText = w.NotesField->text();
    c.NameText = w.NameField->text();
    return c;
}

bool FillWizardDevTimes(WizardWindow& w)
{
    tools::CompactRows rows;
    // -1 when the box is empty or cleared, which empties the list without a read.
    const int p = w.DeveloperBox->currentIndex();
    if (p >= 0 && p < static_cast<int>(WizardDevelopers.size())) {
        // The wait for a busy database applies to this read only and ends with the scope.
        storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
        if (!tools::LoadDeveloperDevTimeRows(WizardDevelopers[static_cast<size_t>(p)].Id, rows)) {
            // Times that could not be read are not an empty list: the ones shown stay, with
            // their developer.
            ShowActionFailure(w.Dialog.get(), kHeadline,
                              QStringLiteral("Les temps de développement n'ont pas pu être lus."));
            // Blocked so returning to the previous developer does not start another read. When no
            // times were ever shown (RowsDeveloperIndex still -1, as after a failed first read at
            // build), the box ends with no developer chosen.
            const QSignalBlocker block(w.DeveloperBox);
            w.DeveloperBox->setCurrentIndex(w.RowsDeveloperIndex);
            return false;
        }
    } else {
        // No developer: no rows, while the model's Kinds are carried over unchanged.
        rows.Kinds = w.Rows->Kinds();
    }
    {
        // Selection signals are blocked while the rows are swapped; FilterWizardDevTimes clears
        // the selection right after.
        const QSignalBlocker block(w.RowList->selectionModel());
        w.Rows->SetRows(std::move(rows));
    }
    // Recorded only after a read that worked, so a later failure can go back to this developer.
    w.RowsDeveloperIndex = p;
    FilterWizardDevTimes(w);
    return true;
}

void FilterWizardDevTimes(WizardWindow& w)
{
    {
        const QSignalBlocker block(w.RowList->selectionModel());
        // Shows the rows matching the film text out of all those read; Rows() still holds every
        // one of them.
        w.Rows->ShowRows(tools::DeveloperDevTimesMatching(w.Rows->Rows(), w.FilmFilter->text()));
    }
    // Nothing stays selected after a refill or a new filter, so a row chosen earlier no longer
    // counts: WizardRow keeps its values, but WizardRowChosen marks them as not chosen.
    tools::SelectViewRowQuietly(w.RowList, -1);
    WizardRowChosen = 0;
}

int ChooseWizardRow(WizardWindow& w)
{
    const QModelIndexList selected = w.RowList->selectionModel()->selectedRows();
    // Exactly one selected row gives its id; none or several give 0.
    const int64_t id = selected.size() == 1 ? w.Rows->IdAt(selected.front().row()) : 0;
    // WizardRow is refilled only through LoadDevTime; an id of 0 or a failed read counts as no
    // choice.
    if (id > 0 && storage::LoadDevTime(id, WizardRow)) {
        WizardRowChosen = 1;
        return 1;
    }
    WizardRowChosen = 0;
    return 0;
}

void ShowWizardPage(WizardWindow& w)
{
    // All five pages share one spot and only the one in WizardPage is visible; WizardPage must be
    // 0..4 for the kPageTexts index below.
    for (int i = 0; i < 5; ++i)
        w.Pages[static_cast<size_t>(i)]->setVisible(i == WizardPage);
    const PageText& text =
        WizardPage == WizardPageSuite && WizardIsProcess != 0 ? kProcessSuitePage : kPageTexts[WizardPage];
    // The suite page shows "(4 / 5)" on both paths, so a process goes from 1 straight to 4.
    w.Title->setText(QString::fromUtf8(text.Title) + QStringLiteral("   (") + QString::number(WizardPage + 1)
                     + QStringLiteral(" / 5)"));
    w.Hint->setText(QString::fromUtf8(text.Hint));
    w.PreviousButton->setEnabled(WizardPage != WizardPageKind);
    // A target temperature belongs to a process, as in the editor; notes to every scenario.
    const bool process = WizardIsProcess != 0;
    w.TargetTempField->setEnabled(process);
    w.ToleranceField->setEnabled(process);
    // A process has no pre-soak: its steps are the suite's. The box is shown empty and greyed,
    // never ticked and ignored; the black-and-white tick comes back with that path.
    if (process && w.PrewashBox->isEnabled()) {
        w.PrewashTickKept = w.PrewashBox->isChecked();
        w.PrewashBox->setChecked(false);
    } else if (!process && !w.PrewashBox->isEnabled()) {
        w.PrewashBox->setChecked(w.PrewashTickKept);
    }
    w.PrewashBox->setEnabled(!process);
    w.PrewashField->setEnabled(!process);
    // Next doubles as the save button on the summary page, as the NextButton handler expects.
    w.NextButton->setText(WizardPage == WizardPageSummary ? QStringLiteral("Enregistrer") : QStringLiteral("Suivant >"));
}

void WizardNextPage(WizardWindow& w)
{
    int next = WizardPage;
    switch (WizardPage) {
    case WizardPageKind:
        // The kind is read only when page 0 is left and stays in WizardIsProcess for every later
        // page, Previous included.
        WizardIsProcess = w.ProcessOption->isChecked() ? 1 : 0;
        // A process skips the developer and conditions pages.
        next = WizardIsProcess != 0 ? WizardPageSuite : WizardPageDevTime;
        break;
    case WizardPageDevTime:
        if (!LeaveDevTimePage(w))
            return;
        next = WizardPageConditions;
        break;
    case WizardPageConditions:
        // Both checks run on the current fields; a refusal keeps the user on page 2.
        if (!WizardTemperatureReadable(w.TemperatureField->text())) {
            Refuse(w, QStringLiteral("La température n'est pas un nombre (exemple : 20)."));
            return;
        }
        if (!WizardTimeComputable(ReadWizardChoices(w))) {
            Refuse(w, WizardUncomputableTimeText());
            return;
        }
        next = WizardPageSuite;
        break;
    case WizardPageSuite:
        if (!LeaveSuitePage(w))
            return;
        next = WizardPageSummary;
        break;
    // The summary page is never left from here, since its Next saves instead.
    default:
        return;
    }
    // Reached only after the page being left passed its checks and stored its data.
    WizardPage = next;
    ShowWizardPage(w);
}

void WizardPreviousPage(WizardWindow& w)
{
    switch (WizardPage) {
    case WizardPageDevTime: WizardPage = WizardPageKind; break;
    case WizardPageConditions: WizardPage = WizardPageDevTime; break;
    // Mirrors WizardNextPage, so a process goes back from its suite page straight to page 0; going
    // back checks nothing and keeps every field.
    case WizardPageSuite: WizardPage = WizardIsProcess != 0 ? WizardPageKind : WizardPageConditions; break;
    case WizardPageSummary: WizardPage = WizardPageSuite; break;
    default: break;
    }
    // Redrawn even on page 0, where nothing changes.
    ShowWizardPage(w);
}

void ShowWizardProposal(WizardWindow& w)
{
    WizardProposalTexts texts;
    // When no proposal can be composed, the three lines keep what they showed before.
    if (!ComposeWizardProposal(ReadWizardChoices(w), texts))
        return;
    w.ProposalLine->setText(texts.Proposal);
    w.FactorsLine->setText(texts.Factors);
    w.NotesLine->setPlainText(texts.Notes);
}

namespace {

// A line of the wizard's short lists for a step that cannot be read; the whole description
// (scenario, suite, table, row) in its tool tip.
void AddUnreadableStepLine(QListWidget* list, const storage::UnreadableStep& step)
{
    // For step 3 this reads "Étape 3 « label » illisible (column : « value ») : à corriger (A :
    // admin)", filled with the step's own label, column and value.
    auto* item = new QListWidgetItem(QStringLiteral("Étape ") + QString::number(step.Number) + QStringLiteral(" « ")
                                     + step.Label + QStringLiteral(" » illisible (") + step.Column
                                     + QStringLiteral(" : « ") + step.Value
                                     + QStringLiteral(" ») : à corriger (A : admin)"));
    item->setToolTip(storage::DescribeUnreadableStep(step));
    list->addItem(item);
}

} // namespace

void FillWizardSuiteSteps(WizardWindow& w)
{
    // Cleared first, so the "no suite" item (an id of 0 or below) leaves the list empty.
    w.SuiteStepList->clear();
    const int64_t suiteId = WizardSuiteId(ReadWizardChoices(w));
    if (suiteId <= 0)
        return;
    std::vector<storage::StepDef> steps;
    std::vector<storage::UnreadableStep> unreadable;
    // Read from storage for display only; WizardSteps is built separately when the suite page is
    // left.
    storage::LoadStepsOfSequence(suiteId, steps, unreadable);
    for (const storage::StepDef& step : steps)
        w.SuiteStepList->addItem(timer::FormatDuration(step.DurationSec) + QStringLiteral("   ") + step.Label);
    // A step of the suite that cannot be read is said where it would have been listed.
    for (const storage::UnreadableStep& step : unreadable)
        AddUnreadableStepLine(w.SuiteStepList, step);
}

void FillWizardSummary(WizardWindow& w)
{
    w.SummaryList->clear();
    // The steps built when the suite page was left, each with its agitation; unreadable steps
    // follow them.
    for (const storage::StepDef& step : WizardSteps)
        w.SummaryList->addItem(timer::FormatDuration(step.DurationSec) + QStringLiteral("   ") + step.Label
                               + QStringLiteral("   [") + timer::DescribeAgitation(step.Agit) + QStringLiteral("]"));
    for (const storage::UnreadableStep& step : WizardUnreadableSteps)
        AddUnreadableStepLine(w.SummaryList, step);
    // Only the steps in WizardSteps count towards the total; the unreadable ones listed after them
    // add nothing.
    w.TotalLine->setText(QStringLiteral("Durée totale : ") + timer::FormatDuration(TotalStepsDuration(WizardSteps)));
}

std::unique_ptr<WizardWindow> BuildWizardWindow(QWidget* opener)
{
    // Each wizard starts from page 0 with empty lists and flags at 0; StartWizard reads the
    // previous run's flags before this happens again.
    ResetWizardState();
    // The same choice of parent as in RunWizard.
    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    // The window's reads wait once for another program's lock, and lists that could not be read
    // are said, not shown as empty ones.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    storage::LoadDeveloperList(WizardDevelopers);
    // The suites are read only when the developers were; a failure is shown once, and the wizard
    // still opens with whatever was read.
    bool listsRead = storage::LastDbErrorCode() == 0;
    if (listsRead) {
        storage::LoadSequenceList(WizardSuites);
        listsRead = storage::LastDbErrorCode() == 0;
    }
    if (!listsRead)
        ShowActionFailure(parent, kHeadline, QStringLiteral("Les listes de l'assistant n'ont pas pu être lues."));

    auto w = std::make_unique<WizardWindow>();
    w->Dialog = std::make_unique<QDialog>(parent);
    QDialog* dialog = w->Dialog.get();
    dialog->setWindowTitle(QStringLiteral("Nouveau scénario : assistant"));
    // Fixed size, since every control is placed at absolute coordinates.
    dialog->setFixedSize(660, 470);

    w->Title = tools::PlaceLabel(dialog, QString(), 10, 10, 640, 34);
    w->Title->setFont(WizardHeadingFont());
    w->Hint = tools::PlaceTextBlock(dialog, QString(), 10, 48, 640, 32);
    w->CancelButton = tools::PlaceButton(dialog, QStringLiteral("Annuler"), 10, 420, 100, 34);
    w->ToolsButton = tools::PlaceButton(dialog, QStringLiteral("Outils"), 118, 420, 100, 34);
    w->FullEditorButton = tools::PlaceButton(dialog, QStringLiteral("Éditeur complet"), 226, 420, 160, 34);
    w->FullEditorButton->setToolTip(
        QStringLiteral("Abandonner l'assistant et ouvrir la fenêtre complète de création de scénario"));
    w->PreviousButton = tools::PlaceButton(dialog, QStringLiteral("< Précédent"), 400, 420, 120, 34);
    w->NextButton = tools::PlaceButton(dialog, QStringLiteral("Suivant >"), 530, 420, 120, 34);
    // Five pages of 640×300 at the same place, between the hint and the button row.
    for (QWidget*& page : w->Pages) {
        page = new QWidget(dialog);
        page->setGeometry(10, 84, 640, 300);
    }
    BuildKindPage(*w, w->Pages[0]);
    BuildDevTimePage(*w, w->Pages[1]);
    BuildConditionsPage(*w, w->Pages[2]);
    // BuildSuitePage needs WizardSuites, read above.
    BuildSuitePage(*w, w->Pages[3]);
    BuildSummaryPage(*w, w->Pages[4]);

    // Unticked unless the stored setting is non-zero, with "0" used when it was never stored.
    w->ExpertKeyBox->setChecked(timer::SettingIsNonZero(kExpertKey, QStringLiteral("0")));
    {
        // Filled before ConnectHandlers and under a blocker, so adding items starts no read; the
        // one read follows once the handlers are in place.
        const QSignalBlocker block(w->DeveloperBox);
        for (const storage::NamedId& developer : WizardDevelopers)
            w->DeveloperBox->addItem(developer.Name);
        w->DeveloperBox->setCurrentIndex(WizardDevelopers.empty() ? -1 : 0);
    }
    ConnectHandlers(*w);
    // With no developer the list stays empty and no read is tried.
    if (!WizardDevelopers.empty())
        FillWizardDevTimes(*w);
    ShowWizardPage(*w);
    return w;
}

int64_t FinishWizard(WizardWindow& w)
{
    // Stored on every way out, cancel and full editor included.
    storage::WriteSetting(kExpertKey, w.ExpertKeyBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return w.SavedId;
}

int64_t RunWizard(QWidget* opener)
{
    std::unique_ptr<WizardWindow> w = BuildWizardWindow(opener);
    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    // ActiveWizard points to the wizard only while the modal run lasts.
    ActiveWizard = w.get();
    platform::RunModalWindow(*w->Dialog, parent);
    ActiveWizard = nullptr;
    return FinishWizard(*w);
}

void StartWizard()
{
    const int64_t id = RunWizard(nullptr);
    // Checked first, since that way out saves nothing.
    if (WizardWantsFullEditor != 0) {
        timer::NewScenarioInEditor();
        return;
    }
    // Cancelled, or closed without a save.
    if (id <= 0)
        return;
    // Only the save-and-edit button sets this flag.
    if (WizardOpenEditorAfter != 0)
        OpenScenarioEditor(id, nullptr);
    // Also when the editor was cancelled: the scenario was saved.
    timer::SelectDevelopmentOrReadAgain(id);
}

} // namespace editing
