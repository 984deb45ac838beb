// The new-scenario wizard's window: its five pages, the way between them, the checks made
// before a page is left, the keys that open it and what the main window selects afterwards.
#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "csvimport/ResourceImport.h"
#include "editing/EditorState.h"
#include "editing/ScenarioEditorWindow.h"
#include "editing/WizardState.h"
#include "editing/WizardWindow.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioManager.h"
#include "editing/ScenarioManagerData.h"
#include "tools/CompactList.h"
#include "tests/editing/ModalScript.h"
#include "tests/editing/WizardTestSupport.h"
#include "tests/support/ListViews.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Agitation.h"
#include "timer/Countdown.h"
#include "timer/Keys.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using editing::WizardWindow;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using wizardtest::AddDevTime;
using wizardtest::CountRows;
using wizardtest::Step;

namespace {

// Clears the field first so the new text replaces the old rather than appending to it, then sends
// real key events, so the field reacts as it would to typing.
void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// Gives the texts of one column of the table view in display order, so filtering and sorting done
// by the window are what gets compared.
QStringList Column(const QTableView* list, int column)
{
    return testsupport::ListColumnTexts(list, column);
}

// Collects the item texts in row order; an empty list gives an empty QStringList.
QStringList Lines(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The title without its page number.
QString TitleOf(const WizardWindow& w)
{
    // Callers compare this text with its "(n / 5)" suffix included.
    return w.Title->text();
}

// Both presses aim at the centre of the row's first cell, taken from the model index of column 0,
// so the row must be visible for the position to hit it.
void DoubleClickRow(QTableView* list, int row)
{
    // As the window system delivers it: a click, then the double-click event of the second press.
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Runs `action` once the wizard runs modal; records whether it ever opened.
void WhenWizardOpens(QObject* owner, std::function<void(WizardWindow&)> action)
{
    // The wizard runs a modal loop that blocks the call which opened it, so the action cannot
    // follow that call; instead a 5 ms timer keeps firing inside the modal loop until the dialog
    // is up. The timer is parented to `owner`, so one left waiting is still deleted with it, and
    // it stays armed until some later wizard opens.
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        WizardWindow* open = editing::ActiveWizard;
        // The wizard object can exist before its dialog is shown; acting then would click buttons
        // on a window not yet in its modal loop.
        if (open == nullptr || !open->Dialog->isVisible())
            return;
        // The timer is stopped before the action runs, because the action can spin nested event
        // loops and would otherwise fire the action a second time.
        poll->stop();
        // deleteLater rather than delete, since the timer is the sender of the slot still running.
        poll->deleteLater();
        action(*open);
    });
    poll->start();
}


// One step of a shipped suites file, read here on its own terms (plain ";" fields, m:ss times,
// the three agitation words) rather than through the importer under test.
struct FileStep {
    QString Label;
    int64_t Seconds = 0;
    int64_t Mode = 0;
    int64_t Init = 0, Every = 0, Dur = 0, Mid = 0;
};
// Steps are kept in file order, which the reader checks against the Ordre column.
struct FileSuite {
    QString Name;
    QList<FileStep> Steps;
};

// Returns an empty list when the file cannot be opened or any line is malformed, so the caller's
// count check fails rather than comparing half a file.
QList<FileSuite> ReadShippedSuites(const QString& path)
{
    QList<FileSuite> suites;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return suites;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to skip the header line; empty lines were dropped by the split.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Suite;Ordre;Étape;Durée;Agitation;Début;Toutes;Pendant;Milieu, in order of Ordre.
        const QStringList f = lines[i].split(QLatin1Char(';'));
        // Any line without exactly nine fields rejects the whole file.
        if (f.size() != 9)
            return {};
        FileStep step;
        step.Label = f[2];
        const QStringList time = f[3].split(QLatin1Char(':'));
        // "m:ss" to seconds, e.g. "3:15" gives 3 × 60 + 15 = 195.
        step.Seconds = time[0].toLongLong() * 60 + time[1].toLongLong();
        // Any agitation word other than the two named ones counts as no agitation.
        step.Mode = f[4] == QStringLiteral("Continue") ? 1 : f[4] == QStringLiteral("Programmée") ? 2 : 0;
        if (step.Mode == 2) {
            step.Init = f[5].toLongLong();
            step.Every = f[6].toLongLong();
            step.Dur = f[7].toLongLong();
            step.Mid = f[8].toLongLong();
        }
        // A new suite starts whenever the name differs from the previous line's, so a suite's
        // lines must be contiguous; a name coming back later would start a second suite of the
        // same name.
        if (suites.isEmpty() || suites.back().Name != f[0])
            suites.append(FileSuite{f[0], {}});
        // Ordre must run 1, 2, 3… within each suite: the second line of a suite must say 2 because
        // one step is already stored; a gap or repeat rejects the file.
        if (f[1].toInt() != suites.back().Steps.size() + 1)
            return {};
        suites.back().Steps.append(step);
    }
    return suites;
}

// The agitation cues of a step as the main window gives them: the seconds at which an
// agitation phase begins.
QList<int64_t> CueSeconds(const storage::AgitationPlan& plan, int64_t duration)
{
    QList<int64_t> starts;
    // Starting from "not active" makes an agitation already active at second 0 count as a cue at
    // 0.
    bool before = false;
    for (int64_t t = 0; t < duration; ++t) {
        timer::AgitationState state;
        timer::ComputeAgitation(plan, duration, t, state);
        if (state.Active != 0 && !before)
            starts.append(t);
        before = state.Active != 0;
    }
    return starts;
}
} // namespace

// Each slot gets a fresh environment and temporary database from init, and cleanup clears the
// global wizard, editor and window-command state that would otherwise leak into the next slot.
class WizardWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blackAndWhitePagesInOrder();
    void processPagesInOrder();
    void shippedProcessSuitesRunThroughTheWizard();
    void temperatureChecks_data();
    void temperatureChecks();
    void rowChoiceOnTheDeveloperPage();
    void untouchedConditionsReuseTheChosenRow_data();
    void untouchedConditionsReuseTheChosenRow();
    void blackAndWhiteKeepsItsNotesWithoutTargetTemperature();
    void suiteWithAnUnreadableStepIsSaidAndNotSaved();
    void timeThatCannotBeComputed_data();
    void timeThatCannotBeComputed();
    void withoutAnyDeveloper();
    void listsNotReadUnderALockAreSaid();
    void devTimesNotReadUnderALockAreSaidAndKept();
    void expertKeyStoredHoweverTheWizardEnds();
    void keysOpenTheWizardAndSelectTheSaved();
    void waysOutToTheFullEditor();

private:
    // Leaves page 0 on black and white and page 1 on the row at `row`.
    void ToConditions(WizardWindow& w, int row);

    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    // Ids of the rows init adds, used to check which stored row a saved scenario points to.
    int64_t testRow_ = 0, panRow_ = 0, deltaRow_ = 0, suite_ = 0;
};

void WizardWindowTest::init()
{
    // The environment is built before the database and torn down after it in cleanup.
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    // A failed check in init fails the slot that follows without running it.
    QVERIFY(db_->Ok());
    // Developers by name: "Dev A" (two rows, "Pan 100" first), then "Dev B".
    testRow_ = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Test 400"), QStringLiteral("1+1"),
                          QStringLiteral("400"), 20, 390);
    panRow_ = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Pan 100"), QStringLiteral("Stock"),
                         QStringLiteral("100"), 20.25, 450);
    deltaRow_ = AddDevTime(QStringLiteral("Dev B"), QStringLiteral("Delta 100"), QStringLiteral("1+4"),
                           QStringLiteral("100"), 20, 600);
    // Three steps of 60, 300 and 600 s: 960 s in all, the 16:00 total seen on the process path.
    suite_ = storage::CreateSequence(QStringLiteral("Arrêt et fixage"),
                                     {Step(QStringLiteral("Arrêt"), 60), Step(QStringLiteral("Fixateur"), 300),
                                      Step(QStringLiteral("Lavage"), 600)},
                                     0);
    QVERIFY(testRow_ > 0 && panRow_ > 0 && deltaRow_ > 0 && suite_ > 0);
}

void WizardWindowTest::cleanup()
{
    // The command table can hold lambdas that capture a finished slot's locals, so it is replaced
    // with an empty one.
    timer::WindowCommands = timer::WindowCommandTable{};
    editing::ResetWizardState();
    editing::ResetEditorState();
    // The database goes before the environment, the reverse of init.
    db_.reset();
    env_.reset();
}

// `row` counts in the table as displayed after sorting: for "Dev A", 0 is "Pan 100" and 1 is "Test
// 400". A failed QCOMPARE here returns only from this helper, but QTest still records the failure.
void WizardWindowTest::ToConditions(WizardWindow& w, int row)
{
    w.NextButton->click();
    w.RowList->selectRow(row);
    w.NextButton->click();
    QCOMPARE(editing::WizardPage, 2);
}

// The wizard and the editor of a new scenario opened while another program holds the database:
// lists that could not be read are said in one box, not shown as if there were no developer.
void WizardWindowTest::listsNotReadUnderALockAreSaid()
{
    // The text every box must end with: a blank line, the program's own sentence, then the
    // database's error text.
    const QString busy = QStringLiteral("\n\nLa base de données est occupée par un autre programme.\ndatabase is locked");
    // Held outside the cases so the editor case can drop the lock from inside its modal script
    // before rejecting the dialog.
    std::unique_ptr<testsupport::OtherProgramLock> lock;
    struct Case {
        const char* What;
        std::function<void()> Open;
        QString Headline;
        QString Message;
    };
    const Case cases[] = {
        {"wizard", [] { editing::BuildWizardWindow(nullptr); }, QStringLiteral("Assistant"),
         QStringLiteral("Les listes de l'assistant n'ont pas pu être lues.")},
        {"editor of a new scenario",
         [&lock] {
             // The new-scenario editor is modal and would block, so its script releases the lock
             // and rejects; OpenScenarioEditor then returns 0, nothing saved.
             editingtest::WhenModalTitled(QStringLiteral("Nouveau scénario"), [&lock](QDialog* d) {
                 lock.reset();
                 d->reject();
             });
             QCOMPARE(editing::OpenScenarioEditor(0, nullptr), int64_t(0));
         },
         QStringLiteral("Nouveau scénario"), QStringLiteral("Les listes de l'éditeur n'ont pas pu être lues.")},
    };
    for (const Case& c : cases) {
        // Cleared so that Shown() counts only this case's boxes.
        platform::dialogscript::Clear();
        lock = std::make_unique<testsupport::OtherProgramLock>(db_->Path());
        QVERIFY2(lock->Locked(), c.What);
        {
            storage::BusyWaitScope quick(200);
            // One Ok for the single box each opening is expected to show.
            platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
            c.Open();
        }
        // For the editor case the script has already reset the lock, so this reset does nothing
        // there.
        lock.reset();
        QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
        QCOMPARE(platform::dialogscript::Shown()[0].Headline, c.Headline);
        QCOMPARE(platform::dialogscript::Shown()[0].Text, c.Message + busy);
        QCOMPARE(int(platform::dialogscript::Shown()[0].Icon), int(platform::BoxIcon::Stop));
        // Both states are reset so the next case opens its window from scratch.
        editing::ResetWizardState();
        editing::ResetEditorState();
    }
}

// Another developer chosen while another program holds the database: the times that could not
// be read are said once, and the times shown stay with their developer and the row chosen.
void WizardWindowTest::devTimesNotReadUnderALockAreSaidAndKept()
{
    auto w = editing::BuildWizardWindow(nullptr);
    w->NextButton->click();
    QCOMPARE(w->DeveloperBox->currentText(), QStringLiteral("Dev A"));
    // Dev A's rows as listed before the failed read, to prove they are left in place.
    const QStringList shown = Column(w->RowList, 0);
    w->RowList->selectRow(1);
    platform::dialogscript::Clear();
    {
        testsupport::OtherProgramLock lock(db_->Path());
        QVERIFY(lock.Locked());
        storage::BusyWaitScope quick(200);
        platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
        // Changing the developer makes the window read the other developer's times while the
        // database is held.
        w->DeveloperBox->setCurrentIndex(1);
    }
    QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
    QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Assistant"));
    QCOMPARE(platform::dialogscript::Shown()[0].Text,
             QStringLiteral("Les temps de développement n'ont pas pu être lus.\n\n"
                            "La base de données est occupée par un autre programme.\ndatabase is locked"));
    QCOMPARE(int(platform::dialogscript::Shown()[0].Icon), int(platform::BoxIcon::Stop));
    // After the failed read the developer box is back on Dev A, with the same rows and the same
    // row still chosen.
    QCOMPARE(w->DeveloperBox->currentText(), QStringLiteral("Dev A"));
    QCOMPARE(Column(w->RowList, 0), shown);
    QCOMPARE(editing::ChooseWizardRow(*w), 1);
    QCOMPARE(w->RowList->selectionModel()->selectedRows().front().row(), 1);

    // Once the lock is gone the other developer's times read as stored.
    w->DeveloperBox->setCurrentIndex(1);
    QCOMPARE(Column(w->RowList, 0), QStringList{QStringLiteral("Delta 100")});
    // Still one box: the successful read shows none.
    QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
}

void WizardWindowTest::blackAndWhitePagesInOrder()
{
    auto w = editing::BuildWizardWindow(nullptr);
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Nouveau scénario : assistant"));
    QCOMPARE(w->Dialog->size(), QSize(660, 470));
    QCOMPARE(TitleOf(*w), QStringLiteral("Que voulez-vous développer ?   (1 / 5)"));
    QVERIFY(w->BlackAndWhiteOption->isChecked());
    QVERIFY(!w->PreviousButton->isEnabled());
    QVERIFY(!w->ExpertKeyBox->isChecked());
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page1_kind"));

    w->NextButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Révélateur et film   (2 / 5)"));
    QVERIFY(w->PreviousButton->isEnabled());
    QCOMPARE(w->DeveloperBox->currentText(), QStringLiteral("Dev A"));
    // "Pan 100" is listed first although init added "Test 400" first.
    QCOMPARE(Column(w->RowList, 0), (QStringList{QStringLiteral("Pan 100"), QStringLiteral("Test 400")}));
    // 20.25 is listed with its two decimals and a whole 20 with none.
    QCOMPARE(Column(w->RowList, 3), (QStringList{QStringLiteral("20.25 °C"), QStringLiteral("20 °C")}));
    // Stored seconds as mm:ss: 450 s is 07:30, 390 s is 06:30.
    QCOMPARE(Column(w->RowList, 4), (QStringList{QStringLiteral("07:30"), QStringLiteral("06:30")}));
    // Row 1 is "Test 400": 390 s at 20 °C, dilution 1+1.
    w->RowList->selectRow(1);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page2_developer"));

    w->NextButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Vos conditions   (3 / 5)"));
    QCOMPARE(w->TemperatureField->text(), QStringLiteral("20"));
    QCOMPARE(w->DilutionField->text(), QStringLiteral("1+1"));
    // With the row's own conditions, the proposal equals the table time.
    QCOMPARE(w->ProposalLine->text(), QStringLiteral("Temps proposé : 06:30   (table : 06:30 à 20 °C)"));
    // The worked example of the conditions page.
    Type(w->TemperatureField, QStringLiteral("22"));
    Type(w->DilutionField, QStringLiteral("1+3"));
    w->AgitationBox->setCurrentIndex(1);
    w->PushPullBox->setCurrentIndex(1);
    // The factors line shows each factor rounded to two decimals: 390 s times those rounded values
    // gives about 593 s, against the 597 s (09:57) proposed.
    QCOMPARE(w->ProposalLine->text(), QStringLiteral("Temps proposé : 09:57   (table : 06:30 à 20 °C)"));
    QCOMPARE(w->FactorsLine->text(), QStringLiteral("Facteurs : température x0.86  |  dilution x1.69  |  agitation x0.85  "
                                                    "|  poussée / retrait x1.23"));
    // The dilution factor matches that exponent: 1+3 is 1 part in 4 against the row's 1 part in 2,
    // and 2^0.76 ≈ 1.69.
    QVERIFY(w->NotesLine->toPlainText().startsWith(QStringLiteral("Dilution estimée avec un exposant générique (0.76)")));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page3_conditions"));

    // Back to page 1 and forward again: the row's temperature and dilution replace the typed ones;
    // the agitation and push stay as chosen.
    w->PreviousButton->click();
    // WizardPage counts from 0, so the page titled "(2 / 5)" is 1.
    QCOMPARE(editing::WizardPage, 1);
    w->NextButton->click();
    QCOMPARE(w->TemperatureField->text(), QStringLiteral("20"));
    QCOMPARE(w->DilutionField->text(), QStringLiteral("1+1"));
    QCOMPARE(w->AgitationBox->currentIndex(), 1);
    // Temperature and dilution are back to the row's, leaving agitation x0.85 and push x1.23: 390
    // × 0.85 × 1.23 ≈ 408 s, 06:48.
    QCOMPARE(w->ProposalLine->text(), QStringLiteral("Temps proposé : 06:48   (table : 06:30 à 20 °C)"));
    w->AgitationBox->setCurrentIndex(2);
    w->PushPullBox->setCurrentIndex(0);

    w->NextButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Après le révélateur   (4 / 5)"));
    QCOMPARE(w->SuiteBox->currentText(), QStringLiteral("(aucune suite)"));
    QCOMPARE(w->SuiteStepList->count(), 0);
    QCOMPARE(w->PrewashField->text(), QStringLiteral("01:00"));
    // Index 0 is "(aucune suite)"; index 1 is the suite made in init.
    w->SuiteBox->setCurrentIndex(1);
    QCOMPARE(Lines(w->SuiteStepList), (QStringList{QStringLiteral("01:00   Arrêt"), QStringLiteral("05:00   Fixateur"),
                                                   QStringLiteral("10:00   Lavage")}));
    w->PrewashBox->setChecked(true);
    Type(w->PrewashField, QStringLiteral("5"));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page4_suite"));

    w->NextButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Récapitulatif   (5 / 5)"));
    QCOMPARE(w->NextButton->text(), QStringLiteral("Enregistrer"));
    QCOMPARE(w->NameField->text(), QStringLiteral("Test 400 - Dev A 1+1 - 400 - 20 °C"));
    const QStringList summary = Lines(w->SummaryList);
    // Five lines: pre-soak, developer, then the suite's three steps.
    QCOMPARE(summary.size(), 5);
    // "5" is five minutes here.
    QVERIFY(summary[0].startsWith(QStringLiteral("05:00   Prémouillage   [")));
    QCOMPARE(summary[1], QStringLiteral("06:30   Révélateur Dev A 1+1   [")
                             + timer::DescribeAgitation(Plan(2, 30, 60, 5, 0)) + QStringLiteral("]"));
    // 300 s pre-soak + 390 s developer + 60 + 300 + 600 s of suite = 1650 s, 27:30.
    QCOMPARE(w->TotalLine->text(), QStringLiteral("Durée totale : 27:30"));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page5_summary"));

    // A typed name gives way to a new suggestion each time page 3 is left.
    Type(w->NameField, QStringLiteral("Mon nom"));
    w->PreviousButton->click();
    QCOMPARE(editing::WizardPage, 3);
    w->NextButton->click();
    QCOMPARE(w->NameField->text(), QStringLiteral("Test 400 - Dev A 1+1 - 400 - 20 °C"));

    // Saved with the row's own conditions, the scenario must add no dev_times row and point at the
    // chosen row itself.
    const int times = CountRows(QStringLiteral("dev_times"));
    w->NextButton->click();
    QVERIFY(w->SavedId > 0);
    QCOMPARE(w->Dialog->result(), int(QDialog::Accepted));
    // FinishWizard hands back the id just saved.
    QCOMPARE(editing::FinishWizard(*w), w->SavedId);
    QCOMPARE(CountRows(QStringLiteral("dev_times")), times);
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT dev_time_id FROM developments WHERE id = ")
                                     + QString::number(w->SavedId)),
             int(testRow_));
    // The agitation chosen on page 3 is stored as the new default, its five values in the same
    // order as Plan's arguments.
    QCOMPARE(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QStringLiteral("2;30;60;5;0"));
    // Plain "Enregistrer" leaves the after-save editor flag at 0, unlike the save-and-edit button.
    QCOMPARE(editing::WizardOpenEditorAfter, 0);
    QCOMPARE(ShownTexts(), QStringList{});
}

void WizardWindowTest::processPagesInOrder()
{
    auto w = editing::BuildWizardWindow(nullptr);
    w->ProcessOption->setChecked(true);
    // On the process path the developer and conditions pages are skipped: Next from the kind page
    // lands on "(4 / 5)", WizardPage 3.
    w->NextButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Les étapes du procédé   (4 / 5)"));
    QVERIFY(w->Hint->text().startsWith(QStringLiteral("Choisissez la suite d'étapes")));

    // A process needs a suite.
    QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral(
                               "Un procédé a besoin d'une suite d'étapes : choisissez-en une dans la liste.")});
    QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Assistant"));
    QCOMPARE(editing::WizardPage, 3);

    // Back goes to the kind page; the kind is read again when it is left.
    w->PreviousButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Que voulez-vous développer ?   (1 / 5)"));
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 3);
    // A suite is chosen this time, which is what page 4 needs before it can be left on this path.
    w->SuiteBox->setCurrentIndex(1);
    // A process has no pre-soak: the box is greyed and empty, its duration greyed too.
    QVERIFY(!w->PrewashBox->isEnabled());
    QVERIFY(!w->PrewashBox->isChecked());
    QVERIFY(!w->PrewashField->isEnabled());
    Type(w->TargetTempField, QStringLiteral("38"));
    Type(w->ToleranceField, QStringLiteral("0.3"));
    w->NextButton->click();
    QCOMPARE(TitleOf(*w), QStringLiteral("Récapitulatif   (5 / 5)"));
    QCOMPARE(w->NameField->text(), QStringLiteral("Arrêt et fixage"));
    // No pre-soak in a process.
    QCOMPARE(w->SummaryList->count(), 3);
    // 60 + 300 + 600 s = 960 s, 16:00.
    QCOMPARE(w->TotalLine->text(), QStringLiteral("Durée totale : 16:00"));

    // Save-and-edit saves too, then sets the flag that asks for the full editor; proc_kind 1 marks
    // the saved scenario as a process.
    w->SaveAndEditButton->click();
    QVERIFY(w->SavedId > 0);
    QCOMPARE(editing::WizardOpenEditorAfter, 1);
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT proc_kind FROM developments WHERE id = ")
                                     + QString::number(w->SavedId)),
             1);
}

// The process suites shipped with the program, each taken through the wizard's process path to a
// saved scenario that the main window runs: steps, times and agitation as the file writes them.
void WizardWindowTest::shippedProcessSuitesRunThroughTheWizard()
{
    // The directory comes from the VELORANE_SOURCE_CSV_DIR macro.
    const QString path = QStringLiteral(VELORANE_SOURCE_CSV_DIR) + QStringLiteral("/Suites_procédés.csv");
    const QList<FileSuite> suites = ReadShippedSuites(path);
    // An empty list from a malformed file fails here, before any suite is checked.
    QCOMPARE(suites.size(), 6);
    csvimport::ImportCounters counters;
    csvimport::ResetImportCounters(counters);
    QCOMPARE(csvimport::ImportResourceCsvFile(path, 1, counters), static_cast<int>(csvimport::CsvKindSuites));
    QCOMPARE(counters.Report, QString());
    // All six suites of the file must be added, with nothing reported.
    QCOMPARE(counters.SuitesAdded, int64_t{6});

    // The standard C-41 process as its maker publishes it (developer 3:15 at 37.8 °C, agitated
    // 30 s, then 2 s every 15 s).
    const FileSuite& c41 = suites.front();
    QCOMPARE(c41.Name, QStringLiteral("C-41 standard 37.8 °C"));
    QStringList c41Steps;
    for (const FileStep& step : c41.Steps)
        c41Steps << step.Label + QLatin1Char(' ') + QString::number(step.Seconds);
    QCOMPARE(c41Steps, (QStringList{QStringLiteral("Révélateur C-41 (37.8 °C ± 0.15) 195"),
                                    QStringLiteral("Blanchiment (24 à 41 °C) 390"),
                                    QStringLiteral("Lavage (24 à 41 °C) 195"), QStringLiteral("Fixateur (24 à 41 °C) 390"),
                                    QStringLiteral("Lavage (24 à 41 °C) 195"),
                                    QStringLiteral("Stabilisateur (24 à 41 °C) 90")}));

    for (const FileSuite& suite : suites) {
        // The suite name travels with each failing check to say which suite failed.
        const QByteArray trace = suite.Name.toUtf8();
        platform::dialogscript::Clear();
        auto w = editing::BuildWizardWindow(nullptr);
        w->ProcessOption->setChecked(true);
        w->NextButton->click();
        QCOMPARE(editing::WizardPage, 3);
        // Index 0 is "(aucune suite)", so a found suite has an index above 0.
        const int item = w->SuiteBox->findText(suite.Name);
        QVERIFY2(item > 0, trace.constData());
        w->SuiteBox->setCurrentIndex(item);
        QCOMPARE(w->SuiteStepList->count(), static_cast<int>(suite.Steps.size()));
        // The target temperature as the suite's name gives it.
        const QRegularExpressionMatch temperature =
            QRegularExpression(QStringLiteral("(\\d+(?:\\.\\d+)?) °C$")).match(suite.Name);
        QVERIFY2(temperature.hasMatch(), trace.constData());
        // The pattern takes the number just before the closing " °C", e.g. "37.8" from "C-41
        // standard 37.8 °C".
        Type(w->TargetTempField, temperature.captured(1));
        Type(w->ToleranceField, QStringLiteral("0.15"));
        w->NextButton->click();
        QCOMPARE(editing::WizardPage, 4);
        QCOMPARE(w->NameField->text(), suite.Name);
        QCOMPARE(w->SummaryList->count(), static_cast<int>(suite.Steps.size()));
        int64_t total = 0;
        for (qsizetype i = 0; i < suite.Steps.size(); ++i) {
            const FileStep& step = suite.Steps[i];
            total += step.Seconds;
            // Each summary line must start with mm:ss, three spaces, the label and " [", e.g. 195
            // s gives "03:15   ".
            const QString line = QString::asprintf("%02lld:%02lld   ", static_cast<long long>(step.Seconds / 60),
                                                   static_cast<long long>(step.Seconds % 60))
                + step.Label + QStringLiteral("   [");
            QVERIFY2(w->SummaryList->item(static_cast<int>(i))->text().startsWith(line),
                     qPrintable(w->SummaryList->item(static_cast<int>(i))->text()));
        }
        if (suite.Name.startsWith(QStringLiteral("C-41 standard")))
            testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page5_c41_summary"));
        w->NextButton->click();
        QCOMPARE(ShownTexts(), QStringList{});
        const int64_t id = w->SavedId;
        QVERIFY2(id > 0, trace.constData());
        // The wizard is destroyed before the saved scenario is read back.
        w.reset();

        timer::DevelopmentRecord record;
        // LoadDevelopment returns 1 when the scenario is found and read.
        QCOMPARE(timer::LoadDevelopment(id, record), 1);
        QCOMPARE(record.ProcKind, int64_t{1});
        QCOMPARE(record.TargetTemp, temperature.captured(1).toDouble());
        QCOMPARE(record.TempTol, 0.15);

        // The main window runs exactly the file's steps, with its agitation.
        QCOMPARE(timer::SelectDevelopmentById(id), 1);
        QCOMPARE(static_cast<qsizetype>(timer::RunSteps.size()), suite.Steps.size());
        int64_t runTotal = 0;
        for (qsizetype i = 0; i < suite.Steps.size(); ++i) {
            const FileStep& want = suite.Steps[i];
            const timer::RunStep& got = timer::RunSteps[static_cast<size_t>(i)];
            QCOMPARE(got.Label, want.Label);
            QCOMPARE(got.DurationSec, want.Seconds);
            // Each step of a process suite runs as kind 0.
            QCOMPARE(got.Kind, int64_t{0});
            QCOMPARE(got.Agit.Mode, want.Mode);
            QCOMPARE(got.Agit.InitSec, want.Init);
            QCOMPARE(got.Agit.EverySec, want.Every);
            QCOMPARE(got.Agit.DurSec, want.Dur);
            QCOMPARE(got.Agit.MidSec, want.Mid);
            runTotal += got.DurationSec;
            // A step with agitation cues it from its first second; one without never does.
            const QList<int64_t> cues = CueSeconds(got.Agit, got.DurationSec);
            // Checks only the first cue; the full cue list is compared for the C-41 developer
            // below.
            QCOMPARE(!cues.isEmpty() && cues.front() == 0, want.Mode != 0);
        }
        QCOMPARE(runTotal, total);
    }

    // The C-41 developer's cues: at the start, then every 15 s from 45 s while a whole 2 s
    // agitation still fits in the 3:15.
    const int64_t c41Id = editing::FindScenarioByName(c41.Name);
    QVERIFY(c41Id > 0);
    QCOMPARE(timer::SelectDevelopmentById(c41Id), 1);
    // After 180 s a 2 s agitation ends at 182 s, within 195 s; the next would start at 195 s and
    // end at 197 s, so 180 is the last cue.
    QCOMPARE(CueSeconds(timer::RunSteps.front().Agit, timer::RunSteps.front().DurationSec),
             (QList<int64_t>{0, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180}));
}

// Each row gives the typed temperature, whether Next may leave the page, and the start of the
// proposed time, or an empty text when the proposal is not checked.
void WizardWindowTest::temperatureChecks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("letters") << QStringLiteral("abc") << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
    // The row below −100 is refused while "−3", "75" and "1e400" pass.
    QTest::newRow("below -100") << QStringLiteral("-150") << false << QString();
    QTest::newRow("75") << QStringLiteral("75") << true << QStringLiteral("06:30");
    QTest::newRow("-3") << QStringLiteral("-3") << true << QStringLiteral("06:30");
    QTest::newRow("1e400") << QStringLiteral("1e400") << true << QStringLiteral("06:30");
    QTest::newRow("24") << QStringLiteral("24") << true << QStringLiteral("04:52");
}

void WizardWindowTest::temperatureChecks()
{
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    QFETCH(QString, proposal);
    auto w = editing::BuildWizardWindow(nullptr);
    // Row 1 is "Test 400", whose table time is 06:30 at 20 °C.
    ToConditions(*w, 1);
    Type(w->TemperatureField, typed);
    if (!proposal.isEmpty())
        QVERIFY(w->ProposalLine->text().startsWith(QStringLiteral("Temps proposé : ") + proposal));
    if (!passes)
        QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    if (passes) {
        QCOMPARE(editing::WizardPage, 3);
        QCOMPARE(ShownTexts(), QStringList{});
    } else {
        QCOMPARE(editing::WizardPage, 2);
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("La température n'est pas un nombre (exemple : 20).")});
        QCOMPARE(platform::dialogscript::Shown().front().Icon, platform::BoxIcon::Caution);
    }
}

void WizardWindowTest::rowChoiceOnTheDeveloperPage()
{
    auto w = editing::BuildWizardWindow(nullptr);
    // Shown so that the keyboard and mouse steps below act on a visible window.
    w->Dialog->show();
    w->NextButton->click();

    // Nothing selected.
    QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Choisissez une ligne dans la liste (film, dilution, température).")});
    QCOMPARE(editing::WizardPage, 1);

    // A change of the film filter or of the developer drops the choice.
    w->RowList->selectRow(1);
    // Typing in the film filter leaves only "Test 400" and drops the row chosen just before.
    QTest::keyClicks(w->FilmFilter, QStringLiteral("test"));
    QCOMPARE(Column(w->RowList, 0), QStringList{QStringLiteral("Test 400")});
    QCOMPARE(editing::WizardRowChosen, 0);
    QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 1);
    w->FilmFilter->clear();
    w->RowList->selectRow(0);
    // Choosing another developer also drops the chosen row.
    w->DeveloperBox->setCurrentIndex(1);
    QCOMPARE(Column(w->RowList, 0), QStringList{QStringLiteral("Delta 100")});
    QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 1);
    // Three boxes, one for each refused Next.
    QCOMPARE(ShownTexts().size(), 3);

    // A double click chooses and moves on; a row at 20.25 °C is listed as stored.
    w->DeveloperBox->setCurrentIndex(0);
    DoubleClickRow(w->RowList, 0);
    QCOMPARE(editing::WizardPage, 2);
    QCOMPARE(editing::WizardRow.Id, panRow_);
    QCOMPARE(w->TemperatureField->text(), QStringLiteral("20.25"));
    QCOMPARE(w->DilutionField->text(), QStringLiteral("Stock"));
    // The double click brought up no box.
    QCOMPARE(ShownTexts().size(), 3);
}

// The list shows at most two decimals (18.125 as "18.12 °C"), while the field holds the stored
// value as it is ("18.125"); a whole value shows no decimals in either.
void WizardWindowTest::untouchedConditionsReuseTheChosenRow_data()
{
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("listed");
    QTest::newRow("two decimals") << 20.25 << QStringLiteral("20.25") << QStringLiteral("20.25 °C");
    QTest::newRow("three decimals") << 18.125 << QStringLiteral("18.125") << QStringLiteral("18.12 °C");
    QTest::newRow("one decimal") << 21.5 << QStringLiteral("21.5") << QStringLiteral("21.5 °C");
    QTest::newRow("whole") << 24.0 << QStringLiteral("24") << QStringLiteral("24 °C");
}

void WizardWindowTest::untouchedConditionsReuseTheChosenRow()
{
    QFETCH(double, temperature);
    QFETCH(QString, field);
    QFETCH(QString, listed);
    // The row's 450 s is the 07:30 expected below; the "Fomapan" filter leaves it alone in the
    // list.
    const int64_t row = AddDevTime(QStringLiteral("Dev A"), QStringLiteral("Fomapan 200"), QStringLiteral("1+9"),
                                   QStringLiteral("200"), temperature, 450);
    QVERIFY(row > 0);
    auto w = editing::BuildWizardWindow(nullptr);
    w->NextButton->click();
    QTest::keyClicks(w->FilmFilter, QStringLiteral("Fomapan"));
    QCOMPARE(Column(w->RowList, 3), QStringList{listed});
    w->RowList->selectRow(0);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 2);

    // The row's own temperature, whole: the table's time, and the scenario uses the row itself.
    QCOMPARE(w->TemperatureField->text(), field);
    QVERIFY(w->ProposalLine->text().startsWith(QStringLiteral("Temps proposé : 07:30   (table : 07:30 à ")));
    // Every factor is x1.00 when the conditions are the row's own.
    QCOMPARE(w->FactorsLine->text(), QStringLiteral("Facteurs : température x1.00  |  dilution x1.00  |  agitation x1.00  "
                                                    "|  poussée / retrait x1.00"));
    const int times = CountRows(QStringLiteral("dev_times"));
    // From conditions to suite, then to the summary.
    w->NextButton->click();
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 4);
    QCOMPARE(Lines(w->SummaryList).first(), QStringLiteral("07:30   Révélateur Dev A 1+9   [")
                                                + timer::DescribeAgitation(Plan(2, 60, 60, 10, 0)) + QStringLiteral("]"));
    w->NextButton->click();
    QVERIFY(w->SavedId > 0);
    // No dev_times row added, and the saved scenario points at this row, whatever its number of
    // decimals.
    QCOMPARE(CountRows(QStringLiteral("dev_times")), times);
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT dev_time_id FROM developments WHERE id = ")
                                     + QString::number(w->SavedId)),
             int(row));
    QCOMPARE(ShownTexts(), QStringList{});
}

void WizardWindowTest::blackAndWhiteKeepsItsNotesWithoutTargetTemperature()
{
    auto w = editing::BuildWizardWindow(nullptr);
    w->Dialog->show();
    // A process first: the target temperature and its tolerance can be typed.
    w->ProcessOption->setChecked(true);
    // The process path jumps straight to page 3, where the target-temperature fields are enabled.
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 3);
    QVERIFY(w->TargetTempField->isEnabled());
    QVERIFY(w->ToleranceField->isEnabled());
    QVERIFY(w->NotesField->isEnabled());
    Type(w->TargetTempField, QStringLiteral("38"));
    Type(w->ToleranceField, QStringLiteral("0.3"));

    // Black and white: no target temperature, but the notes are the scenario's.
    w->PreviousButton->click();
    w->BlackAndWhiteOption->setChecked(true);
    ToConditions(*w, 1);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 3);
    QVERIFY(!w->TargetTempField->isEnabled());
    QVERIFY(!w->ToleranceField->isEnabled());
    QVERIFY(w->NotesField->isEnabled());
    QVERIFY(w->PrewashBox->isEnabled());
    QVERIFY(w->PrewashField->isEnabled());
    // A pre-soak ticked here is not shown on the process path, and is found again on coming back.
    w->PrewashBox->setChecked(true);
    // Three Previous clicks take the black-and-white path from page 3 back to the kind page.
    for (int page = 3; page > 0; --page)
        w->PreviousButton->click();
    QCOMPARE(editing::WizardPage, 0);
    w->ProcessOption->setChecked(true);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 3);
    QVERIFY(!w->PrewashBox->isEnabled());
    // On the process path the ticked pre-soak shows unchecked and greyed.
    QVERIFY(!w->PrewashBox->isChecked());
    QVERIFY(!w->PrewashField->isEnabled());
    w->PreviousButton->click();
    w->BlackAndWhiteOption->setChecked(true);
    ToConditions(*w, 1);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 3);
    QVERIFY(w->PrewashBox->isEnabled());
    // Back on the black-and-white path, the tick set earlier is shown again.
    QVERIFY(w->PrewashBox->isChecked());
    w->PrewashBox->setChecked(false);
    // Typed with spaces around it; the stored notes are trimmed.
    Type(w->NotesField, QStringLiteral("  Cuve Paterson, 2 bobines  "));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page4_suite_black_and_white"));
    w->NextButton->click();
    w->NextButton->click();
    QVERIFY(w->SavedId > 0);
    // Reads the saved row straight from the table: one bound id, one row, four columns, then
    // FinishQuery.
    storage::BindInt(1, static_cast<int32_t>(w->SavedId));
    QVERIFY(storage::StartQuery(
        QStringLiteral("SELECT notes, target_temp, temp_tol, proc_kind FROM developments WHERE id = ?")));
    QVERIFY(storage::NextRow());
    const QString notes = storage::ColumnText(0);
    const double target = storage::ColumnDouble(1);
    const double tolerance = storage::ColumnDouble(2);
    const int kind = storage::ColumnInt(3);
    storage::FinishQuery();
    QCOMPARE(notes, QStringLiteral("Cuve Paterson, 2 bobines"));
    // Target and tolerance are stored as 0 and the kind as 0 on the black-and-white path, even
    // though 38 and 0.3 were typed while on the process path.
    QCOMPARE(target, 0.0);
    QCOMPARE(tolerance, 0.0);
    QCOMPARE(kind, 0);

    // The notes are the scenario's own: the editor shows them, editable, and saves what is typed.
    const int64_t id = w->SavedId;
    // The wizard is destroyed before the editor opens on the saved scenario.
    w.reset();
    {
        // The editor lives only in this block, so it is gone before the record is read again.
        auto editor = editing::BuildScenarioEditorWindow(id);
        QVERIFY(editor->NotesField->isEnabled());
        QVERIFY(!editor->TargetTempField->isEnabled());
        QCOMPARE(editor->NotesField->text(), notes);
        testsupport::SaveWindowArtifact(editor->Dialog.get(), QStringLiteral("editor_black_and_white_notes"));
        editor->NotesField->setText(QStringLiteral("Cuve Jobo, 1 bobine"));
        editor->SaveButton->click();
        // Saving edits the same scenario rather than making a new one.
        QCOMPARE(editor->SavedId, id);
    }
    QCOMPARE(ShownTexts(), QStringList{});
    timer::DevelopmentRecord record;
    QCOMPARE(timer::LoadDevelopment(id, record), 1);
    QCOMPARE(record.Notes, QStringLiteral("Cuve Jobo, 1 bobine"));
    QCOMPARE(record.TargetTemp, 0.0);
    // The manager's detail and the memo's description show them too.
    auto manager = editing::BuildScenarioManagerWindow(nullptr);
    // A negative row would mean the manager does not list the scenario.
    const int row = manager->Rows->RowOfId(id);
    QVERIFY(row >= 0);
    manager->List->selectRow(row);
    QVERIFY2(manager->Detail->text().contains(QStringLiteral("Notes : Cuve Jobo, 1 bobine\n")),
             qPrintable(manager->Detail->text()));
    testsupport::SaveWindowArtifact(manager->Dialog.get(), QStringLiteral("manager_black_and_white_notes"));
    QVERIFY(editing::DescribeScenario(record).contains(QStringLiteral("Notes : Cuve Jobo, 1 bobine")));
}

// A suite another program gave a step the program cannot read: its page and the summary say
// which, and no scenario is made to rest on it.
void WizardWindowTest::suiteWithAnUnreadableStepIsSaidAndNotSaved()
{
    // A non-whole duration on the "Fixateur" step only; the check expects ExecSql to return 1.
    QVERIFY(storage::ExecSql(QStringLiteral("UPDATE sequence_steps SET duration_sec = 300.5 WHERE label = 'Fixateur'"))
            == 1);
    // Counted before, to prove the refused save adds no scenario.
    const int scenarios = CountRows(QStringLiteral("developments"));
    auto w = editing::BuildWizardWindow(nullptr);
    w->Dialog->show();
    w->ProcessOption->setChecked(true);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 3);
    w->SuiteBox->setCurrentIndex(1);
    const QStringList lines = Lines(w->SuiteStepList);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("01:00   Arrêt"));
    // The unreadable step, step 2 of 3, is the last line of the list.
    QCOMPARE(lines[2], QStringLiteral("Étape 2 « Fixateur » illisible (duration_sec : « 300.5 ») : à corriger (A : admin)"));
    QVERIFY(w->SuiteStepList->item(2)->toolTip().startsWith(QStringLiteral("Suite « Arrêt et fixage », étape 2")));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_suite_unreadable_step"));
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 4);
    // The summary ends with the same line as the suite page.
    QCOMPARE(Lines(w->SummaryList).last(), lines[2]);
    QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    // The refused save leaves SavedId at 0.
    QCOMPARE(w->SavedId, int64_t(0));
    QCOMPARE(ShownTexts().size(), 1);
    // The wizard loses nothing stored: what it says is that the scenario could not be run.
    const QString text = ShownTexts().front();
    QVERIFY2(text.startsWith(QStringLiteral(
                 "Une étape enregistrée ne peut pas être lue : le nouveau scénario ne pourrait pas être lancé.")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("page d'administration")));
    // No scenario was added.
    QCOMPARE(CountRows(QStringLiteral("developments")), scenarios);
}

void WizardWindowTest::timeThatCannotBeComputed_data()
{
    QTest::addColumn<QString>("dilution");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("far beyond a duration") << QStringLiteral("1+999999999999999") << QString();
    QTest::newRow("beyond 32 bits") << QStringLiteral("1+9999999999") << QString();
    // With the 0.76 exponent, 1+99999 against the row's 1+1 multiplies the table's 390 s by
    // (100000/2)^0.76 ≈ 3726, about 1,453,000 s, shown in hours as 403:37:34.
    QTest::newRow("long but a duration") << QStringLiteral("1+99999") << QStringLiteral("Temps proposé : 403:37:34   (table : 06:30");
}

void WizardWindowTest::timeThatCannotBeComputed()
{
    QFETCH(QString, dilution);
    QFETCH(QString, proposal);
    auto w = editing::BuildWizardWindow(nullptr);
    w->Dialog->show();
    // Row 1 is "Test 400", 390 s at 1+1.
    ToConditions(*w, 1);
    Type(w->DilutionField, dilution);
    if (!proposal.isEmpty()) {
        // A long but computable time passes the page with no box.
        QVERIFY2(w->ProposalLine->text().startsWith(proposal), qPrintable(w->ProposalLine->text()));
        w->NextButton->click();
        QCOMPARE(editing::WizardPage, 3);
        QCOMPARE(ShownTexts(), QStringList{});
        return;
    }
    // No time shown where there is none, and the page is not left.
    QCOMPARE(w->ProposalLine->text(), QStringLiteral("Temps proposé : impossible à calculer"));
    // No dilution factor is shown where none could be computed.
    QVERIFY(!w->FactorsLine->text().contains(QStringLiteral("dilution x")));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("wizard_page3_conditions_uncomputable"));
    QueueAnswer(BoxAnswer::Ok);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 2);
    QCOMPARE(ShownTexts(),
             QStringList{QStringLiteral("Temps incalculable : vérifiez la dilution et les coefficients.")});
    QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Assistant"));
    QCOMPARE(platform::dialogscript::Shown().front().Icon, platform::BoxIcon::Caution);

    // A dilution that gives a duration again: the page is left, and nothing refused later.
    Type(w->DilutionField, QStringLiteral("1+3"));
    QVERIFY(w->ProposalLine->text().startsWith(QStringLiteral("Temps proposé : ")));
    QVERIFY(!w->ProposalLine->text().contains(QStringLiteral("impossible")));
    w->NextButton->click();
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 4);
    // The only box is the refusal shown earlier.
    QCOMPARE(ShownTexts().size(), 1);
}

void WizardWindowTest::withoutAnyDeveloper()
{
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
    storage::ExecSql(QStringLiteral("DELETE FROM developers"));
    auto w = editing::BuildWizardWindow(nullptr);
    // With no developer stored the developer box is empty, and so is the list of rows on page 2.
    QCOMPARE(w->DeveloperBox->count(), 0);
    w->NextButton->click();
    QCOMPARE(testsupport::ListRowCount(w->RowList), 0);
    QueueAnswer(BoxAnswer::Ok);
    // With no row to choose, Next is refused and the page stays 1.
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 1);

    // The process path still works.
    w->PreviousButton->click();
    w->ProcessOption->setChecked(true);
    w->NextButton->click();
    // The suites were not deleted, so index 1 is still the suite made in init.
    w->SuiteBox->setCurrentIndex(1);
    w->NextButton->click();
    QCOMPARE(editing::WizardPage, 4);
    w->NextButton->click();
    QVERIFY(w->SavedId > 0);
}

// Each case stores a value, checks the box as built from it, may click the box, ends the wizard
// one way and checks what is written back: always the box's final state as "1" or "0", whatever
// the ending, so "2.5" comes back as "1" and "abc" as "0".
void WizardWindowTest::expertKeyStoredHoweverTheWizardEnds()
{
    struct Case {
        const char* stored;
        bool expectChecked;
        bool toggle;
        int ending;   // 0 Cancel, 1 full editor, 2 Escape
        const char* written;
    };
    const Case cases[] = {
        {"1", true, true, 0, "0"},
        {"0", false, true, 1, "1"},
        {"2.5", true, false, 2, "1"},
        {"abc", false, false, 0, "0"},
    };
    for (const Case& c : cases) {
        storage::WriteSetting(QStringLiteral("new_expert"), QString::fromUtf8(c.stored));
        auto w = editing::BuildWizardWindow(nullptr);
        QCOMPARE(w->ExpertKeyBox->isChecked(), c.expectChecked);
        if (c.toggle)
            w->ExpertKeyBox->click();
        // Shown so that each ending closes a visible dialog, which is checked next.
        w->Dialog->show();
        if (c.ending == 0)
            w->CancelButton->click();
        else if (c.ending == 1)
            w->FullEditorButton->click();
        else
            w->Dialog->close();
        QVERIFY(!w->Dialog->isVisible());
        // No way out here saves, so FinishWizard gives 0.
        QCOMPARE(editing::FinishWizard(*w), int64_t(0));
        // Only the full-editor button asks for the full editor.
        QCOMPARE(editing::WizardWantsFullEditor, c.ending == 1 ? 1 : 0);
        QCOMPARE(storage::ReadSetting(QStringLiteral("new_expert"), QString()), QString::fromUtf8(c.written));
    }
}

void WizardWindowTest::keysOpenTheWizardAndSelectTheSaved()
{
    // A current scenario must exist to compare with after the wizard ends.
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    Environment::OpenWindow();
    // The window's wizard command opens the real wizard, so the keys go through StartWizard.
    timer::WindowCommands.RunWizard = [] { editing::StartWizard(); };
    const int64_t before = timer::CurrentDevelopmentId;

    // N with new_expert unset opens the wizard; a saved scenario becomes the current one.
    bool opened = false;
    // Set up before the key, since PressKey blocks while the wizard runs modal.
    WhenWizardOpens(this, [&](WizardWindow& w) {
        opened = true;
        QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Nouveau scénario : assistant"));
        QCOMPARE(w.Dialog->size(), QSize(660, 470));
        QVERIFY(w.Dialog->isModal());
        // Page 1, row "Test 400", then conditions, suite and the summary, where the name is typed
        // and Next saves.
        w.NextButton->click();
        w.RowList->selectRow(1);
        w.NextButton->click();
        w.NextButton->click();
        w.NextButton->click();
        Type(w.NameField, QStringLiteral("Par la touche N"));
        w.NextButton->click();
    });
    PressKey(Qt::Key_N);
    QVERIFY(opened);
    const int64_t saved = editing::FindScenarioByName(QStringLiteral("Par la touche N"));
    QVERIFY(saved > 0 && saved != before);
    QCOMPARE(timer::CurrentDevelopmentId, saved);
    // Ending through N writes the expert key as "0".
    QCOMPARE(storage::ReadSetting(QStringLiteral("new_expert"), QString()), QStringLiteral("0"));

    // W while a step counts: the status line, and no wizard.
    QCOMPARE(timer::SelectDevelopmentById(before), 1);
    // Space starts the countdown, during which W must not open the wizard.
    PressKey(Qt::Key_Space);
    QVERIFY(timer::IsCountdownRunning());
    opened = false;
    WhenWizardOpens(this, [&](WizardWindow& w) {
        opened = true;
        w.CancelButton->click();
    });
    PressKey(Qt::Key_W);
    // Lets the poll run once; with no modal loop it would otherwise not get a turn before the
    // check.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QCOMPARE(timer::StatusText, QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario"));
    PressKey(Qt::Key_Space);
    QVERIFY(!timer::IsCountdownRunning());

    // W when idle; cancelled, the current scenario stays.
    PressKey(Qt::Key_W);
    QVERIFY(opened);
    QCOMPARE(timer::CurrentDevelopmentId, before);
}

void WizardWindowTest::waysOutToTheFullEditor()
{
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    Environment::OpenWindow();
    timer::WindowCommands.RunWizard = [] { editing::StartWizard(); };
    std::vector<int64_t> editorCalls;
    // Records each id the main window asks the editor for and opens nothing.
    timer::WindowCommands.OpenScenarioEditor = [&editorCalls](int64_t id) {
        editorCalls.push_back(id);
        return int64_t(0);
    };

    // "Éditeur complet" on any page: nothing saved, the editor on a new scenario.
    const int scenarios = CountRows(QStringLiteral("developments"));
    WhenWizardOpens(this, [&](WizardWindow& w) {
        w.NextButton->click();
        w.FullEditorButton->click();
    });
    PressKey(Qt::Key_W);
    // One call, with 0 for a new scenario, and no scenario saved.
    QCOMPARE(editorCalls, std::vector<int64_t>{0});
    QCOMPARE(CountRows(QStringLiteral("developments")), scenarios);

    // Saved, then the full editor on it; cancelled there, the scenario is still made current.
    bool editorShown = false;
    WhenWizardOpens(this, [&](WizardWindow& w) {
        w.ProcessOption->setChecked(true);
        w.NextButton->click();
        w.SuiteBox->setCurrentIndex(1);
        w.NextButton->click();
        // Save-and-edit opens the editor modally, so a second poll, started before the click,
        // checks the editor's name and rejects it.
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, poll, [poll, &editorShown] {
            editing::ScenarioEditorWindow* editor = editing::ActiveEditor();
            if (editor == nullptr || !editor->Dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            // The editor opens on the scenario just saved, named after its suite.
            editorShown = editor->NameField->text() == QStringLiteral("Arrêt et fixage");
            editor->Dialog->reject();
        });
        poll->start();
        w.SaveAndEditButton->click();
    });
    PressKey(Qt::Key_W);
    QVERIFY(editorShown);
    const int64_t saved = editing::FindScenarioByName(QStringLiteral("Arrêt et fixage"));
    QVERIFY(saved > 0);
    // Rejecting the editor does not stop the saved scenario becoming the current one.
    QCOMPARE(timer::CurrentDevelopmentId, saved);
}

// Builds the application object and runs every private slot, with init before and cleanup after
// each.
QTEST_MAIN(WizardWindowTest)
#include "test_window_wizard.moc"
