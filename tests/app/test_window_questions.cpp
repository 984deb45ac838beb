// Every question whose Yes destroys data, resets a counting step or goes on without a copy is
// answered No by Return and Escape; every Yes/No/Cancel guard, Cancel. Each case drives the real
// procedure that asks, with the boxes scripted, and reads what the box would answer to Return.
#include <functional>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "editing/EditorState.h"
#include "editing/MemoDialog.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioManager.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TestFiles.h"
#include "tests/timer/test_window_support.h"
#include "timer/StartUp.h"
#include "tools/CorrectionWindow.h"
#include "tools/DevTimeRows.h"
#include "tools/DevTimesManager.h"

using namespace windowtest;
using platform::BoxAnswer;
using platform::BoxButtons;
namespace ds = platform::dialogscript;

namespace {

// Builds one development-time row; only the ISO is fixed, at "400", so two rows differ only by the
// fields the caller passes.
storage::DevTimeRow Row(const QString& developer, const QString& film, const QString& dilution, double temperatureC,
                        int64_t seconds)
{
    storage::DevTimeRow row;
    row.Developer = developer;
    row.Film = film;
    row.Dilution = dilution;
    row.Iso = QStringLiteral("400");
    row.TemperatureC = temperatureC;
    row.DurationSec = seconds;
    return row;
}

// QVERIFY here returns from this helper alone, not from the caller; the failure is still recorded,
// which is why the test checks QTest::currentTestFailed after each case runs.
void SelectFirstRow(QTableView* list)
{
    QVERIFY(list->model()->rowCount() > 0);
    list->selectRow(0);
}

// State is reset before the window is built so a table or selection left by an earlier case does
// not carry over. The table is picked by its visible text; findText gives -1 for an unknown name,
// which leaves no table chosen.
void OpenAdminPageOn(const QString& table)
{
    admin::ResetAdminState();
    admin::BuildAdminPageWindow(nullptr);
    QComboBox* combo = admin::AdminWindow->TableCombo;
    combo->setCurrentIndex(combo->findText(table));
}

// The window is destroyed before the state is reset, so the reset does not clear state the window
// still uses.
void CloseAdminPage()
{
    admin::DestroyAdminPageWindow();
    admin::ResetAdminState();
}

// The program's copy beside the database fails: the operation asks whether to go on.
void WithCopyFailing(const std::function<void()>& action)
{
    // Only the path is redirected, to a folder that does not exist, so writing the copy beside it
    // fails; the saved path is put back after the action so later cases use the real database
    // path.
    const QString path = storage::DatabasePath;
    storage::DatabasePath = QStringLiteral("/no/such/folder/x.db");
    action();
    storage::DatabasePath = path;
}

// Returns -2 when the initial development is not selected, a value no step index takes, so a
// QCOMPARE against 0 fails. Otherwise it opens the timer window, starts counting with Space and
// returns the index of the running step, 0 for the first.
int64_t StartStepCounting()
{
    if (timer::SelectInitialDevelopment() != 1)
        return -2;
    Environment::OpenWindow();
    PressKey(Qt::Key_Space);
    return timer::RunningStepIndex;
}

// Creates a one-step suite (a 300 s fixing step) under the given name. When used is true, a
// scenario is added and pointed at the suite. Parameter 1 binds the suite id and 2 the scenario
// id, in the order of the placeholders in the UPDATE.
int64_t ScenarioWithSuite(const QString& suiteName, bool used)
{
    std::vector<storage::StepDef> steps(1);
    steps[0].Label = QStringLiteral("Fixateur");
    steps[0].DurationSec = 300;
    const int64_t suite = storage::CreateSequence(suiteName, steps, 0);
    if (used) {
        const int64_t scenario = AddScenario(QStringLiteral("Avec suite"), 5);
        storage::BindInt(1, static_cast<int32_t>(suite));
        storage::BindInt(2, static_cast<int32_t>(scenario));
        storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ? WHERE id = ?"));
    }
    return suite;
}

storage::StepDef DevelopStep()
{
    storage::StepDef step;
    step.Label = QStringLiteral("Révélateur");
    step.DurationSec = 360;
    // Kind is set only here; the fixing step keeps the default kind.
    step.Kind = 2;
    return step;
}

storage::StepDef FixStep(int64_t seconds)
{
    storage::StepDef step;
    step.Label = QStringLiteral("Fixateur");
    step.DurationSec = seconds;
    return step;
}

// One question to check: the procedure that raises it, the text that finds its box among those
// shown, and the buttons and answers that box must carry.
struct Case {
    const char* Name;
    const char* TextPart;   // a part of the question's text or headline
    BoxButtons Buttons;
    BoxAnswer Default;      // what Return answers
    BoxAnswer Escape;
    std::vector<BoxAnswer> AnswersBefore;   // the boxes shown before the question
    // Runs the procedure with the test's environment and temporary database; any boxes it shows
    // take their answers from the queue.
    std::function<void(const Environment&, const testsupport::TempDatabase&)> Ask;
};

// Short names that keep the case table readable.
const BoxAnswer No = BoxAnswer::No;
const BoxAnswer Cancel = BoxAnswer::Cancel;

// Rebuilt on every call; the data function and the test both index into it, so the order of the
// entries must be the same each time.
std::vector<Case> Cases()
{
    using Env = const Environment&;
    using Db = const testsupport::TempDatabase&;
    return {
        {"reset of the counting step", "souhaitez-vous vraiment la réinitialiser", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             // Index 0 means the first step is counting, which is the state in which Return raises
             // the reset question.
             QCOMPARE(StartStepCounting(), int64_t(0));
             PressKey(Qt::Key_Return);
         }},
        {"quit while a step counts", "Quitter quand même", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             QCOMPARE(StartStepCounting(), int64_t(0));
             // Asked directly while the step counts, so the quit guard must warn.
             timer::ConfirmQuit();
         }},
        {"row deletion", "ligne(s) de la table", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             OpenAdminPageOn(QStringLiteral("developments"));
             SelectFirstRow(admin::AdminWindow->Grid);
             // The first row is selected before Delete, so the deletion reaches its question.
             admin::AdminWindow->DeleteButton->click();
             CloseAdminPage();
         }},
        {"emptying a table without a copy", "Continuer le vidage SANS sauvegarde ?", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             OpenAdminPageOn(QStringLiteral("films"));
             // The typed confirmation is the table's own name, so emptying gets past the word and
             // on to the copy, which then fails.
             ds::QueueInput(QStringLiteral("films"), true);
             WithCopyFailing([] { admin::AdminWindow->EmptyTableButton->click(); });
             CloseAdminPage();
         }},
        {"reset to sample data without a copy", "Continuer la réinitialisation SANS sauvegarde ?", BoxButtons::YesNo,
         No, No, {},
         [](Env, Db) {
             OpenAdminPageOn(QStringLiteral("films"));
             // The confirmation word for a reset is queued so the reset reaches the failing copy.
             ds::QueueInput(QStringLiteral("REINITIALISER"), true);
             WithCopyFailing([] { admin::AdminWindow->ResetButton->click(); });
             CloseAdminPage();
         }},
        {"clean-up without a copy", "Continuer le nettoyage SANS sauvegarde ?", BoxButtons::YesNo, No, No,
         {BoxAnswer::Yes},   // "Nettoyer les orphelins": go on
         [](Env, Db) {
             // The first box, on cleaning orphans, is answered Yes by AnswersBefore; only then
             // does the failing copy raise the question under test.
             OpenAdminPageOn(QStringLiteral("films"));
             WithCopyFailing([] { admin::AdminWindow->CleanOrphansButton->click(); });
             CloseAdminPage();
         }},
        {"clean-up of orphans", "Nettoyer les orphelins", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             OpenAdminPageOn(QStringLiteral("films"));
             // Without a failing copy, the first question of the clean-up is the one checked.
             admin::AdminWindow->CleanOrphansButton->click();
             CloseAdminPage();
         }},
        {"re-import of the resources", "Réimporte TOUS les fichiers", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             OpenAdminPageOn(QStringLiteral("films"));
             admin::AdminWindow->ReimportResourcesButton->click();
             CloseAdminPage();
         }},
        {"export over an existing file", "Le fichier existe déjà", BoxButtons::YesNo, No, No, {},
         [](Env env, Db) {
             const QString existing = env.PathOf(QStringLiteral("films.csv"));
             // An empty file at the export target makes the path exist, which raises the overwrite
             // question.
             QVERIFY(testsupport::WriteFileBytes(existing, QByteArray()));
             OpenAdminPageOn(QStringLiteral("films"));
             ds::QueuePath(existing);
             admin::AdminWindow->ExportTableButton->click();
             CloseAdminPage();
         }},
        {"table import mode", "Comment importer ?", BoxButtons::YesNoCancel, Cancel, Cancel, {},
         [](Env env, Db) {
             const QString csv = env.PathOf(QStringLiteral("films.csv"));
             // A header-only CSV is enough for the import to reach the question on how to import.
             QVERIFY(testsupport::WriteFileBytes(csv, "id;name\r\n"));
             OpenAdminPageOn(QStringLiteral("films"));
             ds::QueuePath(csv);
             admin::AdminWindow->ImportTableButton->click();
             CloseAdminPage();
         }},
        {"import of developments and suites", "Fusion par nom", BoxButtons::YesNoCancel, Cancel, Cancel, {},
         [](Env env, Db) {
             OpenAdminPageOn(QStringLiteral("films"));
             // The folder is given as the chosen path, so the import reaches its merge question.
             ds::QueuePath(env.Folder());
             admin::AdminWindow->ImportDevSuitesButton->click();
             CloseAdminPage();
         }},
        {"deleting a development time", "Supprimer cette ligne ?", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             // The saved row must get a positive id, or the manager's list would have no row to
             // select.
             QVERIFY(tools::SaveDevTimeRow(0, Row(QStringLiteral("ID-11"), QStringLiteral("HP5+"), QStringLiteral("1+1"),
                                                  20, 600))
                     > 0);
             auto w = tools::BuildDevTimesManagerWindow(nullptr);
             SelectFirstRow(w->List);
             w->Delete->click();
         }},
        {"replacing a computed time", "Une ligne existe déjà pour ces conditions", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             // The base row takes 600 s. A second row with the same developer, film and
             // temperature carries "1+1 (x1.10)" as its dilution, matching the factor 1.1 typed
             // below, so Use meets a row already there for those conditions.
             const int64_t base = tools::SaveDevTimeRow(
                 0, Row(QStringLiteral("ID-11"), QStringLiteral("HP5+"), QStringLiteral("1+1"), 20, 600));
             QVERIFY(tools::SaveDevTimeRow(0, Row(QStringLiteral("ID-11"), QStringLiteral("HP5+"),
                                                  QStringLiteral("1+1 (x1.10)"), 20, 100))
                     > 0);
             auto w = tools::BuildCorrectionWindow(base, nullptr);
             w->ManualFactor->setText(QStringLiteral("1.1"));
             w->Use->click();
         }},
        {"deleting a scenario", "Supprimer définitivement le scénario", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             // The first scenario in the manager's list is selected and then deleted.
             auto w = editing::BuildScenarioManagerWindow(nullptr);
             SelectFirstRow(w->List);
             w->Delete->click();
         }},
        {"replacing a scenario", "existe déjà.\nLe remplacer ?", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             // A scenario named "Maison" is added first, so saving the editor under the same name
             // asks whether to replace it.
             AddScenario(QStringLiteral("Maison"), 3);
             editing::ResetEditorState();
             editing::SaveScenario(QStringLiteral("Maison"), 0);
         }},
        {"deleting a suite no scenario uses", "Aucun scénario ne l'utilise", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             editing::ResetEditorState();
             const int64_t suite = ScenarioWithSuite(QStringLiteral("Fin seule"), false);
             // The hooks report the suite just created as the one selected in the editor, so the
             // deletion acts on a suite no scenario uses.
             editing::EditorHooks.SelectedSuiteId = [suite] { return suite; };
             editing::EditorHooks.SelectedSuiteText = [] { return QStringLiteral("Fin seule"); };
             editing::DeleteSuiteDialog();
             // Hooks are cleared so later cases do not see lambdas holding this case's suite id.
             editing::ClearEditorHooks();
         }},
        {"deleting a suite scenarios use", "est utilisée par", BoxButtons::YesNoCancel, Cancel, Cancel, {},
         [](Env, Db) {
             editing::ResetEditorState();
             // used is true here, so a scenario points at the suite and the deletion asks the
             // three-way question.
             const int64_t suite = ScenarioWithSuite(QStringLiteral("Fin partagée"), true);
             editing::EditorHooks.SelectedSuiteId = [suite] { return suite; };
             editing::EditorHooks.SelectedSuiteText = [] { return QStringLiteral("Fin partagée"); };
             editing::DeleteSuiteDialog();
             editing::ClearEditorHooks();
         }},
        {"saving the steps of a suite", "Cette séquence repose sur la suite", BoxButtons::YesNoCancel, Cancel,
         Cancel, {},
         [](Env, Db) {
             editing::ResetEditorState();
             editing::EditorSuiteId = ScenarioWithSuite(QStringLiteral("Fin"), false);
             editing::EditorSuiteName = QStringLiteral("Fin");
             // The fixing step lasts 420 s against the suite's 300 s, so the steps differ from the
             // stored suite.
             editing::EditorSteps = {DevelopStep(), FixStep(420)};
             editing::SaveSequenceAsSuite(1);
             editing::ResetEditorState();
         }},
        {"a suite changed in a saved scenario", "Vous avez retouché les étapes de la suite", BoxButtons::YesNoCancel,
         Cancel, Cancel, {},
         [](Env, Db) {
             editing::ResetEditorState();
             editing::EditorSuiteId = ScenarioWithSuite(QStringLiteral("Fin"), true);
             editing::EditorSuiteName = QStringLiteral("Fin");
             storage::StepDef fix = FixStep(420);
             fix.FromSuite = true;   // the suite's step, retouched
             editing::EditorSteps = {DevelopStep(), fix};
             // The scenario is saved under a new name while its suite step is marked as retouched.
             editing::SaveScenario(QStringLiteral("Nouveau"), 0);
             editing::ResetEditorState();
         }},
        // Harmless: Return answers Yes.
        {"a scenario set aside, loaded", "Le réactiver et le charger", BoxButtons::YesNo, BoxAnswer::Yes, No, {},
         [](Env, Db) {
             // With every scenario set aside, loading the first one asks to reactivate it. This is
             // the only case whose Return answers Yes while Escape still answers No.
             storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0"));
             auto w = editing::BuildScenarioManagerWindow(nullptr);
             SelectFirstRow(w->List);
             w->Load->click();
         }},
        {"editor's hand-edit guard", "Vous avez modifié la séquence à la main", BoxButtons::YesNoCancel, Cancel,
         Cancel, {},
         [](Env, Db) {
             editing::ResetEditorState();
             storage::StepDef step;
             step.Label = QStringLiteral("Lavage à la main");
             step.DurationSec = 600;
             // A step placed straight into the editor counts as a hand edit, which the guard must
             // protect.
             editing::EditorSteps = {step};
             editing::ConfirmLoseHandEdits(QStringLiteral("fermez la fenêtre"));
             editing::ResetEditorState();
         }},
        {"memo's closing question", "Le mémo libre a été modifié", BoxButtons::YesNoCancel, Cancel, Cancel, {},
         [](Env, Db) {
             auto w = editing::BuildMemoWindow(SampleScenarioId(), nullptr);
             // The dialog is shown so the key clicks reach the note; text is appended at the end,
             // which marks the memo as changed before Close.
             w->Dialog->show();
             w->Note->moveCursor(QTextCursor::End);
             QTest::keyClicks(w->Note, QStringLiteral(" ; fixer 5 min"));
             w->Close->click();
         }},
        {"memo's reset of the counts", "Remettre à zéro le nombre de films", BoxButtons::YesNo, No, No, {},
         [](Env, Db) {
             auto w = editing::BuildMemoWindow(SampleScenarioId(), nullptr);
             // Reset asks before zeroing the counts; nothing is typed first.
             w->Reset->click();
         }},
    };
}

} // namespace

class QuestionsTest : public QObject {
    Q_OBJECT
private slots:
    // One data row per case, named after it; only the index travels, and the test rebuilds the
    // case from it.
    void returnAndEscapeAnswerTheSafeWay_data()
    {
        QTest::addColumn<int>("index");
        const std::vector<Case> cases = Cases();
        for (size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].Name) << int(i);
    }

    void returnAndEscapeAnswerTheSafeWay()
    {
        QFETCH(int, index);
        // Each row gets its own environment and temporary database, so no case sees another's data
        // or boxes.
        const Case c = Cases()[static_cast<size_t>(index)];
        Environment env;
        testsupport::TempDatabase db;
        QVERIFY(db.Ok());
        // The question is answered as Return would.
        for (BoxAnswer before : c.AnswersBefore)
            ds::QueueAnswer(before);
        ds::QueueAnswer(c.Default);
        c.Ask(env, db);
        // A failed QVERIFY inside Ask only leaves the lambda, so the test stops here instead of
        // searching the boxes.
        if (QTest::currentTestFailed())
            return;
        const QString part = QString::fromUtf8(c.TextPart);
        const ds::ShownDialog* asked = nullptr;
        // Later matches overwrite earlier ones, so the last matching message box is the one
        // checked.
        for (const ds::ShownDialog& shown : ds::Shown())
            if (shown.Kind == ds::DialogKind::MessageBox && (shown.Text.contains(part) || shown.Headline.contains(part)))
                asked = &shown;
        // On a miss, the message lists every shown text, so a reworded question can be spotted.
        QVERIFY2(asked != nullptr, qPrintable(QStringLiteral("not asked; shown: ") + ShownTexts().join(QStringLiteral(" | "))));
        QCOMPARE(int(asked->Buttons), int(c.Buttons));
        QCOMPARE(int(asked->DefaultAnswer), int(c.Default));
        QCOMPARE(int(asked->EscapeAnswer), int(c.Escape));
    }

    // The word that confirms a replacement is typed in a box with OK only.
    void replaceWordBoxHasOkOnly()
    {
        Environment env;
        testsupport::TempDatabase db;
        QVERIFY(db.Ok());
        const QString csv = env.PathOf(QStringLiteral("films.csv"));
        QVERIFY(testsupport::WriteFileBytes(csv, "id;name\r\n"));
        OpenAdminPageOn(QStringLiteral("films"));
        ds::QueuePath(csv);
        // No picks replacing the content, which leads to the word box; the empty word then
        // abandons, so the table is not replaced.
        ds::QueueAnswer(BoxAnswer::No);   // replace the content
        ds::QueueInput(QString(), true);   // an empty word abandons
        admin::AdminWindow->ImportTableButton->click();
        CloseAdminPage();
        const ds::ShownDialog* word = nullptr;
        // The last line-input box shown is taken as the word box.
        for (const ds::ShownDialog& shown : ds::Shown())
            if (shown.Kind == ds::DialogKind::InputLine)
                word = &shown;
        QVERIFY(word != nullptr);
        QCOMPARE(word->Headline, QStringLiteral("Remplacer le contenu"));
        QCOMPARE(int(word->Inputs), int(platform::InputButtons::OkOnly));
    }
};

QTEST_MAIN(QuestionsTest)
#include "test_window_questions.moc"
