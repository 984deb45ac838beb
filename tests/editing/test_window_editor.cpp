// The scenario editor window: its lists, the sequence built from the choices, step editing,
// the hand-edit guard, saving, and the N key.
#include <sqlite3.h>

#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "editing/AgitationDialog.h"
#include "editing/EditorChoices.h"
#include "editing/EditorState.h"
#include "editing/ScenarioEditor.h"
#include "storage/DevTimes.h"
#include "storage/Settings.h"
#include "storage/Steps.h"
#include "tests/support/ListViews.h"
#include "tests/support/StoredTemperatures.h"
#include "tests/support/StepLoads.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Keys.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using storage::StepDef;

namespace {

// Creates or reuses the developer and the film by name, upserts the time, then returns the highest
// dev_times id for that film, developer and dilution, which is the row just written; iso and
// temperature are not part of the lookup.
int64_t AddDevTime(const QString& developer, const QString& film, const QString& dilution, const QString& iso,
                   double temperature, int64_t seconds)
{
    const int64_t developerId = storage::GetOrCreateNamedId(storage::NamedTable::Developers, developer);
    const int64_t filmId = storage::GetOrCreateNamedId(storage::NamedTable::Films, film);
    storage::UpsertDevTime(filmId, developerId, dilution, iso, temperature, seconds);
    // The three values are bound in placeholder order before QueryScalarInt runs the statement
    // that uses them; the ids are narrowed to 32 bits by BindInt.
    storage::BindInt(1, static_cast<int32_t>(filmId));
    storage::BindInt(2, static_cast<int32_t>(developerId));
    storage::BindText(3, dilution);
    return storage::QueryScalarInt(QStringLiteral(
        "SELECT MAX(id) FROM dev_times WHERE film_id = ? AND developer_id = ? AND dilution = ?"));
}

// The agitation defaults to a default-constructed plan; Kind is left at the value StepDef gives
// it.
StepDef Step(const QString& label, int64_t seconds, const storage::AgitationPlan& plan = {})
{
    StepDef step;
    step.Label = label;
    step.DurationSec = seconds;
    step.Agit = plan;
    return step;
}

QStringList Column(const QTableView* list, int column)
{
    return testsupport::ListColumnTexts(list, column);
}

// Another program takes the database the moment the first statement whose text holds the needle
// starts: the statements before it have read, that one and the next meet the lock.
struct LockAtStatement {
    // Substring searched for in the text of each statement as it starts.
    QByteArray Needle;
    // Database file the second connection opens.
    QString Path;
    // Second connection; it stays null until the lock is taken, and being non-null stops the
    // callback from taking a second lock.
    sqlite3* Other = nullptr;
};
// Global because the trace callback is a plain function, and the test installs it with a null
// context pointer.
LockAtStatement g_lockAt;

// Trace callback for SQLITE_TRACE_STMT, where the third argument is the statement being started.
// On the first statement whose SQL holds the needle, it opens a second connection and begins an
// exclusive transaction, so that statement and the ones after it meet a locked database. It
// returns 0, the value SQLite expects from a trace callback.
int LockWhenStatementStarts(unsigned, void*, void* statement, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // sqlite3_sql can return null, and this is checked before strstr; the lock is taken only when
    // the open succeeds.
    if (g_lockAt.Other == nullptr && sql != nullptr && std::strstr(sql, g_lockAt.Needle.constData()) != nullptr
        && sqlite3_open_v2(g_lockAt.Path.toUtf8().constData(), &g_lockAt.Other, SQLITE_OPEN_READWRITE, nullptr)
               == SQLITE_OK)
        sqlite3_exec(g_lockAt.Other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    return 0;
}

QStringList Labels()
{
    QStringList labels;
    // Labels come in the editor's current step order.
    for (const StepDef& step : editing::EditorSteps)
        labels << step.Label;
    return labels;
}

// Rows of the steps table of a scenario: "label|seconds|kind|mode".
QStringList StoredSteps(int64_t developmentId)
{
    QStringList rows;
    // The development id is bound before StartQuery and narrowed to 32 bits; ordering by position
    // gives the stored order of the steps.
    storage::BindInt(1, static_cast<int32_t>(developmentId));
    storage::StartQuery(QStringLiteral(
        "SELECT label, duration_sec, kind, agit_mode FROM steps WHERE development_id = ? ORDER BY position"));
    while (storage::NextRow())
        rows << storage::ColumnText(0) + QLatin1Char('|') + QString::number(storage::ColumnInt(1)) + QLatin1Char('|')
                    + QString::number(storage::ColumnInt(2)) + QLatin1Char('|') + QString::number(storage::ColumnInt(3));
    // Ends the query started above before any other query is started.
    storage::FinishQuery();
    return rows;
}

// Rows of sequence_steps of a suite: "label|seconds|mode".
QStringList SuiteRows(int64_t suiteId)
{
    QStringList rows;
    storage::BindInt(1, static_cast<int32_t>(suiteId));
    storage::StartQuery(QStringLiteral(
        "SELECT label, duration_sec, agit_mode FROM sequence_steps WHERE sequence_id = ? ORDER BY position"));
    while (storage::NextRow())
        rows << storage::ColumnText(0) + QLatin1Char('|') + QString::number(storage::ColumnInt(1)) + QLatin1Char('|')
                    + QString::number(storage::ColumnInt(2));
    storage::FinishQuery();
    return rows;
}

int64_t SuiteOf(int64_t developmentId)
{
    storage::BindInt(1, static_cast<int32_t>(developmentId));
    // COALESCE turns a missing suite link (NULL) into 0, so a scenario without a suite reads as 0.
    return storage::QueryScalarInt(QStringLiteral("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ?"));
}

// What the timer runs for a scenario: its own steps, then its suite's.
QStringList RunLabels(int64_t developmentId)
{
    std::vector<StepDef> steps;
    // The support loader is the same one used to read what the timer runs, so its output is the
    // scenario's own steps followed by its suite's.
    testsupport::LoadReadableStepsOfDevelopment(developmentId, steps);
    QStringList labels;
    for (const StepDef& step : steps)
        labels << step.Label + QLatin1Char('|') + QString::number(step.DurationSec);
    return labels;
}

// Every message box shown while `action` runs, answered with Escape (its Cancel, or its only
// button); the texts in the order they appeared. Real boxes, not scripted ones.
QStringList RealBoxesDuring(QObject* owner, const std::function<void()>& action)
{
    // The texts are captured by reference in the timer's lambda; the timer is deleted before the
    // function returns, so the lambda never runs after texts is gone.
    QStringList texts;
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [&texts] {
        // Only a visible QMessageBox that is the active modal widget is recorded; any other modal
        // window is left alone.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        texts << box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll->start();
    // Scripted boxes are switched off while the action runs, so real boxes open and the timer sees
    // them, then switched back on for the rest of the test.
    platform::dialogscript::Enable(false);
    action();
    platform::dialogscript::Enable(true);
    delete poll;
    return texts;
}

int CountRows(const QString& table)
{
    // The table name is pasted into the SQL, so it must be a table name written in the test, never
    // user text.
    return storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

// Typed key by key; letters outside ASCII, which the key simulation cannot send, are inserted.
void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    for (QChar c : text) {
        // keyClick takes a single char, so only ASCII goes through as key events; other characters
        // are inserted without key events.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            field->insert(QString(c));
    }
}

void SelectRow(QTableView* list, int row)
{
    // selectRow changes the view's selection model, so the editor's selection handlers run as they
    // would for a click.
    list->selectRow(row);
}

int IndexOfData(const QComboBox* box, int64_t id)
{
    // The combo boxes hold their ids as qlonglong, and findData must be given the same variant
    // type to match; it returns -1 when no entry holds the id.
    return box->findData(QVariant::fromValue<qlonglong>(id));
}

// Runs `action` on the agitation dialog once it runs modal.
void WhenAgitationDialogOpens(QObject* owner, std::function<void(editing::AgitationWindow&)> action)
{
    // The timer is stopped and scheduled for deletion before the action runs, so the action runs
    // once; deleteLater is used because the timer's own slot is still running.
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        editing::AgitationWindow* open = editing::OpenAgitationWindow();
        if (open == nullptr || !open->Dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(*open);
    });
    poll->start();
}

// Runs `action` on the first modal window other than `except` once it runs.
void WhenOtherModalOpens(QObject* owner, QWidget* except, std::function<void(QWidget*)> action)
{
    // `except` is the editor dialog, which is itself modal, so only a window opened on top of it
    // triggers the action.
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, except, action] {
        QWidget* open = QApplication::activeModalWidget();
        if (open == nullptr || open == except || !open->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(open);
    });
    poll->start();
}

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newEditorStartsFromTheFirstSuite();
    void existingScenarioLoadsItsChoices();
    void scenarioWithVanishedRowOrSuite();
    void newScenarioWithPreSoakAndAddedStepIsSaved();
    void processSwitchEmptiesTheDeveloperStep();
    void processScenarioKeepsItsTemperatures();
    void closingGuardAnswers_data();
    void closingGuardAnswers();
    void cancelledChoiceShowsTheRememberedOnes();
    void programmaticFillsFireNoHandler();
    void stepEditingRefusesBadInput_data();
    void stepEditingRefusesBadInput();
    void selectionAfterEachListChange();
    void agitationBoxAndDialog();
    void unlistedAgitationModeSurvivesAnEdit();
    void saveRefusals();
    void filmFilterAndHint();
    void nameSuggestionFollowsTheChoices();
    void timeToolsRefreshTheLists();
    void nKeyOpensTheEditorAndSelectsTheSaved();
    void suiteEditWritesOnlyTheSuiteSteps();
    void renamedOwnStepStaysOwn();
    void suiteSavedFromAScenarioWithoutOne();
    void highlightedStepIsInTheFields();
    void closingAsksOnlyAfterEditsOfThisSession();
    void correctedTimeAsksNothingWithoutEdits();
    void oneQuestionAtATime();
    void scenarioLockedByAnotherProgramIsNotOpened();
    void stepsLockedAfterTheRowAreNotAnEmptyList_data();
    void stepsLockedAfterTheRowAreNotAnEmptyList();
    void untouchedFieldsKeepTheirStoredValues();
    void suiteChangedByAnotherProgramStays();
    void handEditYesKeepsTheAddedSteps();
    void fieldsFollowTheListAfterARebuild();
    void storedTemperaturesThatAreNoNumber_data();
    void storedTemperaturesThatAreNoNumber();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    // rowA_ is Tri-X 400 and rowB_ is HP5 Plus, both with Kodak HC-110; rowC_ is FP4 Plus with
    // Ilford ID-11; suite_ is the three-step suite, otherSuite_ the one-step suite.
    int64_t rowA_ = 0, rowB_ = 0, rowC_ = 0, suite_ = 0, otherSuite_ = 0;
};

void EditorWindowTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Editor state is reset before the rows are added, and again in cleanup, so each test starts
    // from the same globals.
    editing::ResetEditorState();
    // Developers by name: "Ilford ID-11" first, then "Kodak HC-110".
    rowA_ = AddDevTime(QStringLiteral("Kodak HC-110"), QStringLiteral("Tri-X 400"), QStringLiteral("B"),
                       QStringLiteral("400"), 20, 360);
    rowB_ = AddDevTime(QStringLiteral("Kodak HC-110"), QStringLiteral("HP5 Plus"), QStringLiteral("B"),
                       QStringLiteral("400"), 20, 300);
    rowC_ = AddDevTime(QStringLiteral("Ilford ID-11"), QStringLiteral("FP4 Plus"), QStringLiteral("stock"),
                       QStringLiteral("125"), 20, 510);
    // Only the fixer of this suite carries an agitation plan; the editor tests later see it as
    // preset 3.
    suite_ = storage::CreateSequence(QStringLiteral("N&B standard"),
                                     {Step(QStringLiteral("Arrêt"), 60), Step(QStringLiteral("Fixateur"), 300, Plan(2, 30, 60, 5, 0)),
                                      Step(QStringLiteral("Lavage"), 600)},
                                     0);
    otherSuite_ = storage::CreateSequence(QStringLiteral("Court"), {Step(QStringLiteral("Fixateur rapide"), 120)}, 0);
    QVERIFY(rowA_ > 0 && rowB_ > 0 && rowC_ > 0 && suite_ > 0 && otherSuite_ > 0);
}

void EditorWindowTest::cleanup()
{
    // Removes the window command hooks that nKeyOpensTheEditorAndSelectsTheSaved installs, so no
    // test leaves them set for the next.
    timer::WindowCommands = timer::WindowCommandTable{};
    editing::ResetEditorState();
    db_.reset();
    env_.reset();
}

void EditorWindowTest::newEditorStartsFromTheFirstSuite()
{
    // Id 0 asks for a new scenario; the built window becomes the active editor at once.
    auto w = editing::BuildScenarioEditorWindow(0);
    QVERIFY(editing::ActiveEditor() == w.get());
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Nouveau scénario"));
    QCOMPARE(w->Dialog->size(), QSize(980, 636));
    QCOMPARE(w->SaveButton->text(), QStringLiteral("Créer et charger"));
    // Developers are listed by name, so Ilford comes first; its single row is listed but not
    // selected.
    QCOMPARE(w->DeveloperBox->currentText(), QStringLiteral("Ilford ID-11"));
    QCOMPARE(testsupport::ListRowCount(w->DevTimeList), 1);
    QCOMPARE(editing::SelectedRow(w->DevTimeList), -1);
    QCOMPARE(w->SuiteBox->itemText(0), QStringLiteral("(aucune suite : développement seul)"));
    // Entry 0 is the "no suite" choice, and a new scenario starts on the first real suite.
    QCOMPARE(w->SuiteBox->currentText(), QStringLiteral("N&B standard"));
    QVERIFY(!w->PrewashBox->isChecked());
    QCOMPARE(w->PrewashField->text(), QStringLiteral("01:00"));
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    // The sequence is the suite's three steps: 60 + 300 + 600 = 960 s, shown as 16:00 in the total
    // below.
    QCOMPARE(Column(w->SequenceList, 1), (QStringList{QStringLiteral("01:00"), QStringLiteral("05:00"), QStringLiteral("10:00")}));
    QCOMPARE(Column(w->SequenceList, 2).at(1), QStringLiteral("30 s au début, puis 5 s toutes les 60 s"));
    QCOMPARE(w->TotalText->text(), QStringLiteral("Durée totale : 16:00"));
    // Eight agitation entries; the last one opens the custom dialog instead of applying a preset.
    QCOMPARE(w->AgitationBox->count(), 8);
    QCOMPARE(w->AgitationBox->currentIndex(), 0);
    QCOMPARE(w->AgitationBox->itemText(7), QStringLiteral("Personnalisée..."));
    // A scenario that is not a process has its target temperature field disabled.
    QVERIFY(!w->TargetTempField->isEnabled());
    QVERIFY(w->DeveloperBox->isEnabled());
    QCOMPARE(w->NameField->text(), QString());
    QVERIFY(w->HintText->text().startsWith(QStringLiteral("Choisissez un révélateur")));
    QCOMPARE(editing::EditorDevelopmentId, int64_t(0));
    QCOMPARE(editing::IsSequenceHandModified(), 0);

    w->Tabs->setCurrentIndex(0);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_new_film_tab"));
    w->Tabs->setCurrentIndex(1);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_new_suite_tab"));
    QCOMPARE(ShownTexts(), QStringList{});

    // A scenario id that does not exist: the editor's form, an empty editor, saving creates.
    w.reset();
    // An id with no row gets the edit title and button, but EditorDevelopmentId stays 0, so saving
    // creates a new scenario, and the suite falls back to the first one.
    auto missing = editing::BuildScenarioEditorWindow(9999);
    QCOMPARE(missing->Dialog->windowTitle(), QStringLiteral("Modifier le scénario"));
    QCOMPARE(missing->SaveButton->text(), QStringLiteral("Enregistrer"));
    QCOMPARE(editing::EditorDevelopmentId, int64_t(0));
    QCOMPARE(editing::EditorSuiteId, suite_);
}

void EditorWindowTest::existingScenarioLoadsItsChoices()
{
    const int64_t id = AddScenario(QStringLiteral("HP5 maison"), 5, rowB_);
    storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(suite_)
                     + QStringLiteral(" WHERE id = ") + QString::number(id));
    // Kind 1 is the pre-soak and kind 2 the developer step, as StoredSteps later reads them back.
    AddStep(id, 1, QStringLiteral("Prémouillage"), 90, 1);
    AddStep(id, 2, QStringLiteral("Révélateur Kodak HC-110 B"), 300, 2, Plan(2, 30, 60, 5, 0));

    auto w = editing::BuildScenarioEditorWindow(id);
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Modifier le scénario"));
    QCOMPARE(w->SaveButton->text(), QStringLiteral("Enregistrer"));
    QCOMPARE(editing::EditorDevelopmentId, id);
    QCOMPARE(w->NameField->text(), QStringLiteral("HP5 maison"));
    QCOMPARE(w->DeveloperBox->currentText(), QStringLiteral("Kodak HC-110"));
    QCOMPARE(editing::SelectedItemData(w->DevTimeList), rowB_);
    // The developer's rows are sorted by film name, with HP5 Plus before Tri-X 400.
    QCOMPARE(Column(w->DevTimeList, 0), (QStringList{QStringLiteral("HP5 Plus"), QStringLiteral("Tri-X 400")}));
    QCOMPARE(Column(w->DevTimeList, 3).at(0), QStringLiteral("20 °C"));
    QCOMPARE(w->SuiteBox->currentText(), QStringLiteral("N&B standard"));
    QVERIFY(w->PrewashBox->isChecked());
    // The stored pre-soak step of 90 s ticks the box and is shown as 01:30.
    QCOMPARE(w->PrewashField->text(), QStringLiteral("01:30"));
    QCOMPARE(editing::EditorPrewashSec, int64_t(90));
    // Two own steps plus the suite's three.
    QCOMPARE(Labels().size(), 5);
    // The first step is selected and its fields show it.
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Prémouillage"));
    QCOMPARE(w->StepDurationField->text(), QStringLiteral("01:30"));
    QCOMPARE(w->AgitationBox->currentIndex(), 0);
    QCOMPARE(editing::EditorHasDeveloperStep, 1);
    // Its developer step carries another agitation than the default: hand-modified from the start.
    QCOMPARE(editing::IsSequenceHandModified(), 1);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_existing_film_tab"));
}

void EditorWindowTest::scenarioWithVanishedRowOrSuite()
{
    // The development time was deleted (its id is now NULL) and the suite id names no suite.
    const int64_t id = AddScenario(QStringLiteral("Orphelin"), 5, 0);
    // Foreign keys are switched off only for this update, so the dangling suite id 777 can be
    // stored, then switched back on.
    storage::ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF; UPDATE developments SET sequence_id = 777 WHERE id = ")
                     + QString::number(id) + QStringLiteral("; PRAGMA foreign_keys = ON"));
    AddStep(id, 1, QStringLiteral("Révélateur disparu"), 420, 2);
    AddStep(id, 2, QStringLiteral("Fixateur"), 300, 0);

    auto w = editing::BuildScenarioEditorWindow(id);
    QCOMPARE(w->DeveloperBox->currentIndex(), 0);
    QCOMPARE(editing::SelectedRow(w->DevTimeList), -1);
    // A kind-2 step is present, but with no development time row there is no developer step to
    // rebuild.
    QCOMPARE(editing::EditorHasDeveloperStep, 0);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Révélateur disparu"), QStringLiteral("Fixateur")}));
    QCOMPARE(w->SuiteBox->currentText(), QStringLiteral("N&B standard"));
    // The box falls back to the first suite, while EditorSuiteId keeps the stored 777.
    QCOMPARE(editing::EditorSuiteId, int64_t(777));
    QVERIFY(!w->PrewashBox->isChecked());
    QCOMPARE(w->PrewashField->text(), QStringLiteral("01:00"));
    QCOMPARE(w->NameField->text(), QStringLiteral("Orphelin"));
    QCOMPARE(ShownTexts(), QStringList{});
}

void EditorWindowTest::newScenarioWithPreSoakAndAddedStepIsSaved()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    bool accepted = false;
    connect(w->Dialog.get(), &QDialog::accepted, this, [&] { accepted = true; });

    // The developer box is set through the developer of rowA_, which shows both Kodak rows.
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    QCOMPARE(testsupport::ListRowCount(w->DevTimeList), 2);
    SelectRow(w->DevTimeList, 1);   // Tri-X 400, after HP5 Plus
    QCOMPARE(editing::EditorDevTimeId, rowA_);
    // The suggested name is film - developer dilution - iso - temperature.
    QCOMPARE(w->NameField->text(), QStringLiteral("Tri-X 400 - Kodak HC-110 B - 400 - 20 °C"));
    w->PrewashBox->setChecked(true);
    // Pre-soak, developer and the suite's three steps, all built from the choices, so the list is
    // not hand-modified.
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Prémouillage"), QStringLiteral("Révélateur Kodak HC-110 B"),
                                    QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    QCOMPARE(editing::IsSequenceHandModified(), 0);

    // A rinse after the pre-soak, typed by hand, with the agitation box on "Aucune".
    SelectRow(w->SequenceList, 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Prémouillage"));
    // The spaces typed around the name are dropped when the step is added.
    Type(w->StepNameField, QStringLiteral("  Rinçage  "));
    Type(w->StepDurationField, QStringLiteral("45"));
    // Add inserts after the selected row 0 and selects the new step at row 1, with kind 0.
    w->AddButton->click();
    QCOMPARE(editing::SelectedRow(w->SequenceList), 1);
    QCOMPARE(editing::EditorSteps[1].Label, QStringLiteral("Rinçage"));
    QCOMPARE(editing::EditorSteps[1].DurationSec, int64_t(45));
    QCOMPARE(editing::EditorSteps[1].Kind, int64_t(0));
    QCOMPARE(editing::IsSequenceHandModified(), 1);
    w->Tabs->setCurrentIndex(1);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_new_sequence_edited"));

    w->SaveButton->click();
    // The suite's steps are untouched, so saving asks nothing.
    QCOMPARE(ShownTexts(), QStringList{});
    QVERIFY(accepted);
    QVERIFY(w->SavedId > 0);

    const int64_t id = w->SavedId;
    storage::BindInt(1, static_cast<int32_t>(id));
    QVERIFY(storage::StartQuery(QStringLiteral(
        "SELECT name, dev_time_id, sequence_id, proc_kind, active, memo_orig_sec FROM developments WHERE id = ?")));
    QVERIFY(storage::NextRow());
    QCOMPARE(storage::ColumnText(0), QStringLiteral("Tri-X 400 - Kodak HC-110 B - 400 - 20 °C"));
    QCOMPARE(storage::ColumnInt64(1), rowA_);
    QCOMPARE(storage::ColumnInt64(2), suite_);
    QCOMPARE(storage::ColumnInt(3), 0);
    QCOMPARE(storage::ColumnInt(4), 1);
    // memo_orig_sec holds rowA_'s 360 s; active is 1 and proc_kind 0.
    QCOMPARE(storage::ColumnInt(5), 360);
    storage::FinishQuery();
    // The suite is unchanged and referenced: only the scenario's own steps are stored.
    QCOMPARE(StoredSteps(id), (QStringList{QStringLiteral("Prémouillage|60|1|0"), QStringLiteral("Rinçage|45|0|0"),
                                           QStringLiteral("Révélateur Kodak HC-110 B|360|2|2")}));
    // The developer agitation became the default.
    QCOMPARE(storage::ReadSetting(QStringLiteral("agit_dev_default"), QString()), QStringLiteral("2;60;60;10;0"));
}

void EditorWindowTest::processSwitchEmptiesTheDeveloperStep()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    // Row 0 is HP5 Plus, that is rowB_.
    SelectRow(w->DevTimeList, 0);
    w->PrewashBox->setChecked(true);
    QCOMPARE(Labels().size(), 5);
    w->Tabs->setCurrentIndex(0);

    // With an unedited list, ticking the process box asks nothing, drops the pre-soak and
    // developer steps, and moves to the suite tab.
    w->ProcessBox->setChecked(true);
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    QVERIFY(!w->PrewashBox->isChecked());
    QVERIFY(w->Tabs->currentWidget() == w->SuiteTab);
    for (QWidget* c : std::initializer_list<QWidget*>{w->DeveloperBox, w->FilmFilter, w->ImportButton, w->ManageButton,
                                                      w->CorrectButton, w->DevTimeList, w->PrewashBox, w->PrewashField})
        QVERIFY(!c->isEnabled());
    for (QWidget* c : std::initializer_list<QWidget*>{w->TargetTempField, w->ToleranceField, w->NotesField})
        QVERIFY(c->isEnabled());
    // The suggested name follows the suite.
    QCOMPARE(w->NameField->text(), QStringLiteral("N&B standard"));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_process"));

    // Unticked: rebuilt with the row still selected in the list; the shown tab stays.
    w->ProcessBox->setChecked(false);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Révélateur Kodak HC-110 B"), QStringLiteral("Arrêt"),
                                    QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    // rowB_ stayed selected while the box was ticked, so the developer step comes back for it.
    QCOMPARE(editing::EditorDevTimeId, rowB_);
    QVERIFY(w->Tabs->currentWidget() == w->SuiteTab);
    QVERIFY(w->DeveloperBox->isEnabled());
    // The temperatures are a process's; the notes are the scenario's own whatever its kind.
    QVERIFY(!w->TargetTempField->isEnabled());
    QVERIFY(!w->ToleranceField->isEnabled());
    QVERIFY(w->NotesField->isEnabled());
    QCOMPARE(w->NameField->text(), QStringLiteral("HP5 Plus - Kodak HC-110 B - 400 - 20 °C"));

    // Hand-edited, then the switch refused with Cancel: the box goes back, the steps stay.
    SelectRow(w->SequenceList, 0);
    // Deleting the developer step makes the list hand-modified, so the next switch asks first.
    w->DeleteStepButton->click();
    // The scripted box answers Cancel, so the process box is set back and the list stays as
    // edited.
    QueueAnswer(BoxAnswer::Cancel);
    w->ProcessBox->setChecked(true);
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY(ShownTexts().front().contains(QStringLiteral("Si vous changez la nature du scénario, ces modifications")));
    QVERIFY(!w->ProcessBox->isChecked());
    QVERIFY(w->DeveloperBox->isEnabled());
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
}

void EditorWindowTest::processScenarioKeepsItsTemperatures()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->ProcessBox->setChecked(true);
    Type(w->NameField, QStringLiteral("C-41 maison"));
    // Temperatures typed with a decimal comma are read, and shown back with a point.
    Type(w->TargetTempField, QStringLiteral("37,8"));
    Type(w->ToleranceField, QStringLiteral("0,25"));
    // The notes are trimmed on save.
    Type(w->NotesField, QStringLiteral("  kit 1 L  "));
    w->SaveButton->click();
    QCOMPARE(ShownTexts(), QStringList{});
    const int64_t id = w->SavedId;
    QVERIFY(id > 0);
    w.reset();

    auto again = editing::BuildScenarioEditorWindow(id);
    QVERIFY(again->ProcessBox->isChecked());
    QCOMPARE(again->TargetTempField->text(), QStringLiteral("37.8"));
    QCOMPARE(again->ToleranceField->text(), QStringLiteral("0.25"));
    QCOMPARE(again->NotesField->text(), QStringLiteral("kit 1 L"));
    // Saving again keeps the same id rather than creating a second scenario.
    again->SaveButton->click();
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(again->SavedId, id);
    storage::BindInt(1, static_cast<int32_t>(id));
    QVERIFY(storage::StartQuery(QStringLiteral(
        "SELECT target_temp, temp_tol, proc_kind, dev_time_id IS NULL, sequence_id FROM developments WHERE id = ?")));
    QVERIFY(storage::NextRow());
    QCOMPARE(storage::ColumnDouble(0), 37.8);
    QCOMPARE(storage::ColumnDouble(1), 0.25);
    QCOMPARE(storage::ColumnInt(2), 1);
    QCOMPARE(storage::ColumnInt(3), 1);
    QCOMPARE(storage::ColumnInt64(4), suite_);
    storage::FinishQuery();
    // A process whose steps all come from its suite stores no own steps.
    QCOMPARE(StoredSteps(id), QStringList{});
    again.reset();

    // Unreadable or negative temperatures are stored as 0 and shown empty.
    auto third = editing::BuildScenarioEditorWindow(id);
    Type(third->TargetTempField, QStringLiteral("abc"));
    Type(third->ToleranceField, QStringLiteral("-5"));
    third->SaveButton->click();
    QCOMPARE(ShownTexts(), QStringList{});
    third.reset();
    auto fourth = editing::BuildScenarioEditorWindow(id);
    QCOMPARE(fourth->TargetTempField->text(), QString());
    QCOMPARE(fourth->ToleranceField->text(), QString());
}

void EditorWindowTest::closingGuardAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("cancel keeps the window") << int(BoxAnswer::Cancel) << false;
    QTest::newRow("no closes without saving") << int(BoxAnswer::No) << true;
    QTest::newRow("yes saves the suite first") << int(BoxAnswer::Yes) << true;
}

void EditorWindowTest::closingGuardAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    auto w = editing::BuildScenarioEditorWindow(0);
    w->Dialog->show();

    // Unchanged sequence: closes at once, even with a typed name.
    Type(w->NameField, QStringLiteral("essai"));
    // The typed name alone does not count as a change to the sequence, so Cancel closes without a
    // question.
    w->CancelButton->click();
    QVERIFY(!w->Dialog->isVisible());
    QCOMPARE(ShownTexts(), QStringList{});
    w->Dialog->show();

    SelectRow(w->SequenceList, 1);
    // Deletes the fixer, leaving the two labels in `edited`.
    w->DeleteStepButton->click();
    const QStringList edited = {QStringLiteral("Arrêt"), QStringLiteral("Lavage")};
    QCOMPARE(Labels(), edited);
    const int scenarios = CountRows(QStringLiteral("developments"));

    QueueAnswer(static_cast<BoxAnswer>(answer));
    if (static_cast<BoxAnswer>(answer) == BoxAnswer::Yes)
        QueueAnswer(BoxAnswer::Yes);   // the suite the sequence rests on is updated
    w->CancelButton->click();
    const auto& shown = platform::dialogscript::Shown();
    QVERIFY(!shown.empty());
    QCOMPARE(shown.front().Headline, QStringLiteral("Séquence modifiée"));
    QVERIFY(shown.front().Buttons == platform::BoxButtons::YesNoCancel);
    QCOMPARE(shown.front().Text,
             QStringLiteral("Vous avez modifié la séquence à la main (étapes ajoutées, modifiées ou supprimées).\n"
                            "Si vous fermez la fenêtre, ces modifications seront PERDUES.\n\n"
                            "Oui : enregistrer les étapes comme suite, puis continuer\n"
                            "Non : continuer sans enregistrer (les étapes seront perdues)\n"
                            "Annuler : revenir en arrière"));
    // Every answer but Cancel closes the window.
    QCOMPARE(!w->Dialog->isVisible(), closes);
    // The close never saves the scenario: no id and no new row; "Yes" writes only the suite, which
    // then holds two steps instead of three.
    QCOMPARE(w->SavedId, int64_t(0));
    QCOMPARE(Labels(), edited);
    QCOMPARE(CountRows(QStringLiteral("developments")), scenarios);
    std::vector<StepDef> suiteSteps;
    testsupport::LoadReadableStepsOfSequence(suite_, suiteSteps);
    QCOMPARE(static_cast<int>(suiteSteps.size()), static_cast<BoxAnswer>(answer) == BoxAnswer::Yes ? 2 : 3);
    // Every queued answer was used, so the Yes answer for the suite update was asked for.
    QCOMPARE(platform::dialogscript::PendingAnswers(), 0);

    // Escape asks the same question while the sequence still differs.
    if (!closes) {
        QueueAnswer(BoxAnswer::Cancel);
        QTest::keyClick(w->Dialog.get(), Qt::Key_Escape);
        QVERIFY(w->Dialog->isVisible());
        QCOMPARE(platform::dialogscript::Shown().size(), size_t(2));
    }
}

void EditorWindowTest::cancelledChoiceShowsTheRememberedOnes()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    // Row 0 is HP5 Plus, that is rowB_.
    SelectRow(w->DevTimeList, 0);
    QCOMPARE(editing::EditorDevTimeId, rowB_);
    SelectRow(w->SequenceList, 3);
    // Deletes the fourth step (Lavage), so any later choice change asks first.
    w->DeleteStepButton->click();
    const QStringList edited = Labels();

    // Another row, then Cancel: the row selection goes back, the edited steps stay.
    QueueAnswer(BoxAnswer::Cancel);
    SelectRow(w->DevTimeList, 1);
    // The refused row choice shows one box and puts the selection back on rowB_.
    QVERIFY(ShownTexts().back().contains(QStringLiteral("Si vous choisissez une autre ligne de temps,")));
    QCOMPARE(editing::SelectedItemData(w->DevTimeList), rowB_);
    QCOMPARE(Labels(), edited);

    // Another suite, then Cancel.
    QueueAnswer(BoxAnswer::Cancel);
    w->SuiteBox->setCurrentIndex(IndexOfData(w->SuiteBox, otherSuite_));
    QVERIFY(ShownTexts().back().contains(QStringLiteral("Si vous changez ce choix,")));
    QCOMPARE(editing::SelectedItemData(w->SuiteBox), suite_);

    // The pre-soak duration, left with another text while ticked... but unticked: no question.
    Type(w->PrewashField, QStringLiteral("2:00"));
    // The FocusOut event is sent directly to the field, so its editing-finished handling runs
    // without moving focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(w->PrewashField, &out);
    // The pre-soak box is unticked, so leaving the field asked nothing: still only the two earlier
    // boxes.
    QCOMPARE(ShownTexts().size(), 2);

    // Another developer, answered No: the steps are rebuilt without a developer step.
    QueueAnswer(BoxAnswer::No);
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowC_)));
    QVERIFY(ShownTexts().back().contains(QStringLiteral("Si vous changez de révélateur,")));
    // After No, the new developer has no selected row, so the list is rebuilt from the suite
    // alone.
    QCOMPARE(editing::EditorDevTimeId, int64_t(0));
    QCOMPARE(editing::SelectedRow(w->DevTimeList), -1);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));

    // A changed pre-soak duration while ticked rebuilds; an unreadable one gives 60 s and is remembered.
    w->PrewashBox->setChecked(true);
    Type(w->PrewashField, QStringLiteral("abc"));
    QCoreApplication::sendEvent(w->PrewashField, &out);
    // The unreadable text is remembered as -1 while the rebuilt pre-soak step uses 60 s.
    QCOMPARE(editing::EditorPrewashSec, int64_t(-1));
    QCOMPARE(editing::EditorSteps.front().DurationSec, int64_t(60));
    QCOMPARE(editing::IsSequenceHandModified(), 0);
    QCOMPARE(platform::dialogscript::PendingAnswers(), 0);
}

void EditorWindowTest::programmaticFillsFireNoHandler()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    SelectRow(w->SequenceList, 0);
    w->DeleteStepButton->click();
    QCOMPARE(editing::IsSequenceHandModified(), 1);
    const QStringList edited = Labels();
    Type(w->StepNameField, QStringLiteral("typed"));

    // Any handler here would ask the hand-edit question (no answer is queued) or rebuild.
    editing::FillEditorDeveloperCombo(editing::DeveloperOfDevTime(rowA_));
    editing::FillEditorDevTimeGrid(rowA_);
    editing::FillEditorSuiteCombo(otherSuite_);
    editing::FillSequenceGrid(1);
    editing::FillAgitationPresetCombo();
    editing::ShowStepAgitation(Plan(2, 30, 0, 0, 0));
    editing::RestoreEditorChoices();
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(Labels(), edited);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("typed"));
    QCOMPARE(editing::EditorDevTimeId, int64_t(0));
    // RestoreEditorChoices put the remembered suite back after the suite box was filled with
    // otherSuite_ selected.
    QCOMPARE(editing::SelectedItemData(w->SuiteBox), suite_);
}

void EditorWindowTest::stepEditingRefusesBadInput_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Indiquez un nom et une durée valide (ex. 05:00, 30s, 2min).");
    // The same bad inputs are tried once with Modify and once with Add.
    for (bool modify : {true, false}) {
        const char* prefix = modify ? "modify " : "add ";
        QTest::addRow("%sletters", prefix) << modify << true << "Bain" << "abc" << invalid;
        QTest::addRow("%sbeyond 32 bits", prefix) << modify << true << "Bain" << "99999999:00" << invalid;
        QTest::addRow("%sempty duration", prefix) << modify << true << "Bain" << "" << invalid;
        // A zero duration is refused like an unreadable one.
        QTest::addRow("%szero", prefix) << modify << true << "Bain" << "0" << invalid;
        // A name of spaces only counts as no name.
        QTest::addRow("%sspaces only", prefix) << modify << true << "   " << "05:00" << invalid;
    }
    QTest::newRow("modify without a step") << true << false << "Bain" << "05:00"
                                           << "Sélectionnez d'abord une étape dans la séquence.";
}

void EditorWindowTest::stepEditingRefusesBadInput()
{
    QFETCH(bool, modify);
    QFETCH(bool, select);
    QFETCH(QString, name);
    QFETCH(QString, duration);
    QFETCH(QString, message);
    auto w = editing::BuildScenarioEditorWindow(0);
    // Row 1 is the 300 s fixer, whose duration is checked afterwards to show the refusal changed
    // nothing.
    if (select)
        SelectRow(w->SequenceList, 1);
    else
        w->SequenceList->clearSelection();
    const QStringList before = Labels();
    Type(w->StepNameField, name);
    Type(w->StepDurationField, duration);
    QueueAnswer(BoxAnswer::Ok);
    (modify ? w->ModifyButton : w->AddButton)->click();
    QCOMPARE(ShownTexts(), QStringList{message});
    QCOMPARE(platform::dialogscript::Shown().front().Headline, modify ? QStringLiteral("Modifier") : QStringLiteral("Ajouter"));
    QCOMPARE(Labels(), before);
    QCOMPARE(editing::EditorSteps[1].DurationSec, int64_t(300));
}

void EditorWindowTest::selectionAfterEachListChange()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    // The list built at opening shows its first step.
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Arrêt"));
    // "Ajouter après" with nothing selected appends and selects the new step.
    w->SequenceList->clearSelection();
    QCOMPARE(editing::SelectedRow(w->SequenceList), -1);
    Type(w->StepNameField, QStringLiteral("Mouillant"));
    Type(w->StepDurationField, QStringLiteral("30s"));
    w->AgitationBox->setCurrentIndex(2);   // no step selected: only the custom plan changes
    // Preset 2 is the continuous plan, mode 1; with no step selected it only becomes the custom
    // plan.
    QCOMPARE(editing::EditorCustomAgitation.Mode, int64_t(1));
    QCOMPARE(w->AgitationText->text(), QStringLiteral("Continue"));
    w->AddButton->click();
    QCOMPARE(Labels().last(), QStringLiteral("Mouillant"));
    QCOMPARE(editing::EditorSteps.back().Agit.Mode, int64_t(1));
    // With nothing selected, Add appends at the end (row 3) and selects the new step.
    QCOMPARE(editing::SelectedRow(w->SequenceList), 3);
    // 960 s plus the 30 s step makes 990 s, shown as 16:30.
    QCOMPARE(w->TotalText->text(), QStringLiteral("Durée totale : 16:30"));

    // "Modifier" keeps the kind and the place.
    SelectRow(w->SequenceList, 0);
    Type(w->StepNameField, QStringLiteral("Arrêt acide"));
    Type(w->StepDurationField, QStringLiteral("1:30"));
    // Preset 5 is the stand with a 30 s burst, which is what InitSec shows below.
    w->AgitationBox->setCurrentIndex(5);
    w->ModifyButton->click();
    QCOMPARE(editing::EditorSteps[0].Label, QStringLiteral("Arrêt acide"));
    // "1:30" reads as 90 seconds.
    QCOMPARE(editing::EditorSteps[0].DurationSec, int64_t(90));
    QCOMPARE(editing::EditorSteps[0].Agit.InitSec, int64_t(30));
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);

    // Deleting: the step now at that place, else the last; nothing after the last one.
    SelectRow(w->SequenceList, 1);
    // Deleting row 1 selects the step that moved up into row 1 (Lavage).
    w->DeleteStepButton->click();
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Arrêt acide"), QStringLiteral("Lavage"), QStringLiteral("Mouillant")}));
    QCOMPARE(editing::SelectedRow(w->SequenceList), 1);
    SelectRow(w->SequenceList, 2);
    // Deleting the last row selects the new last row, 1.
    w->DeleteStepButton->click();
    QCOMPARE(editing::SelectedRow(w->SequenceList), 1);
    w->DeleteStepButton->click();
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    w->DeleteStepButton->click();
    QCOMPARE(Labels(), QStringList{});
    QCOMPARE(editing::SelectedRow(w->SequenceList), -1);
    QCOMPARE(w->TotalText->text(), QStringLiteral("Durée totale : 00:00"));
    // With the list empty and nothing selected, the delete button does nothing and shows no box.
    w->DeleteStepButton->click();   // nothing selected: nothing happens
    QCOMPARE(ShownTexts(), QStringList{});
}

void EditorWindowTest::agitationBoxAndDialog()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    SelectRow(w->SequenceList, 1);   // Fixateur: preset 3
    QCOMPARE(w->AgitationBox->currentIndex(), 3);
    QCOMPARE(w->AgitationText->text(), QStringLiteral("30 s au début, puis 5 s toutes les 60 s"));

    // A preset chosen for the selected step.
    w->AgitationBox->setCurrentIndex(4);
    // Preset 4 carries a 10 s mid-run agitation, and the grid's third column follows the change.
    QCOMPARE(editing::EditorSteps[1].Agit.MidSec, int64_t(10));
    QCOMPARE(Column(w->SequenceList, 2).at(1), QStringLiteral("60 s au début + 10 s à mi-parcours"));
    QCOMPARE(editing::SelectedRow(w->SequenceList), 1);

    // "Personnalisée...", then Cancel: back on the step's own preset.
    WhenAgitationDialogOpens(this, [](editing::AgitationWindow& d) {
        QCOMPARE(d.ModeBox->currentIndex(), 2);
        QCOMPARE(d.MidField->text(), QStringLiteral("10"));
        d.CancelButton->click();
    });
    w->AgitationBox->setCurrentIndex(7);
    // Cancel puts the box back on the step's own preset, 4, and the step keeps its mid of 10.
    QCOMPARE(w->AgitationBox->currentIndex(), 4);
    QCOMPARE(editing::EditorSteps[1].Agit.MidSec, int64_t(10));

    // "Personnaliser..." with burst 30 only: stand, shown as preset 5.
    WhenAgitationDialogOpens(this, [](editing::AgitationWindow& d) {
        Type(d.BurstField, QStringLiteral("30s"));
        // Clearing the mid leaves a 30 s burst alone, which matches preset 5.
        Type(d.MidField, QString());
        d.OkButton->click();
    });
    w->CustomiseButton->click();
    QCOMPARE(w->AgitationBox->currentIndex(), 5);
    QCOMPARE(w->AgitationBox->currentText(), QStringLiteral("Stand : 30 s au début seulement"));
    QCOMPARE(editing::EditorSteps[1].Agit.InitSec, int64_t(30));
    // A confirmed plan is also kept as the custom plan.
    QCOMPARE(editing::EditorCustomAgitation.InitSec, int64_t(30));

    // A plan of no preset: "Personnalisée..." and the custom plan.
    WhenAgitationDialogOpens(this, [](editing::AgitationWindow& d) {
        Type(d.BurstField, QStringLiteral("45"));
        d.OkButton->click();
    });
    w->CustomiseButton->click();
    // A 45 s burst matches no preset, so the box shows the custom entry, 7.
    QCOMPARE(w->AgitationBox->currentIndex(), 7);
    QCOMPARE(editing::EditorSteps[1].Agit.InitSec, int64_t(45));

    // With no step selected, a confirmed plan changes only the custom plan.
    editing::FillSequenceGrid(-1);
    const QStringList column = Column(w->SequenceList, 2);
    WhenAgitationDialogOpens(this, [](editing::AgitationWindow& d) {
        d.ModeBox->setCurrentIndex(1);
        d.OkButton->click();
    });
    w->CustomiseButton->click();
    QCOMPARE(editing::EditorCustomAgitation.Mode, int64_t(1));
    QCOMPARE(editing::EditorCustomAgitation.InitSec, int64_t(0));
    // The continuous plan matches preset 2, so the box shows it, while the grid column and step 1
    // stay as they were.
    QCOMPARE(w->AgitationBox->currentIndex(), 2);
    QCOMPARE(Column(w->SequenceList, 2), column);
    QCOMPARE(editing::EditorSteps[1].Agit.InitSec, int64_t(45));
    QCOMPARE(ShownTexts(), QStringList{});
}

void EditorWindowTest::unlistedAgitationModeSurvivesAnEdit()
{
    const int64_t id = AddScenario(QStringLiteral("Ancien"), 5, rowC_);
    AddStep(id, 1, QStringLiteral("Révélateur Ilford ID-11 stock"), 510, 2);
    AddStep(id, 2, QStringLiteral("Bain spécial"), 120, 0);
    // Mode 5 is not one of the dialog's modes, so the step shows the custom entry.
    storage::ExecSql(QStringLiteral("UPDATE steps SET agit_mode = 5 WHERE label = 'Bain spécial'"));

    auto w = editing::BuildScenarioEditorWindow(id);
    SelectRow(w->SequenceList, 1);
    QCOMPARE(w->AgitationBox->currentIndex(), 7);
    Type(w->StepDurationField, QStringLiteral("3:00"));
    // Modify with the agitation box untouched keeps the unlisted mode 5 and changes only the
    // duration: "3:00" is 180 s.
    w->ModifyButton->click();
    QCOMPARE(editing::EditorSteps[1].Agit.Mode, int64_t(5));
    QCOMPARE(editing::EditorSteps[1].DurationSec, int64_t(180));
}

void EditorWindowTest::saveRefusals()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    const int scenarios = CountRows(QStringLiteral("developments"));
    // No row and no "Procédé", even with steps.
    Type(w->NameField, QStringLiteral("Sans ligne"));
    // Each refusal shows one box; the queued Ok answers it.
    QueueAnswer(BoxAnswer::Ok);
    w->SaveButton->click();
    // No name.
    SelectRow(w->DevTimeList, 0);
    Type(w->NameField, QStringLiteral("   "));
    QueueAnswer(BoxAnswer::Ok);
    w->SaveButton->click();
    // No step (a process needs no row).
    Type(w->NameField, QStringLiteral("Vide"));
    // Ticking the process box removes the need for a row, so only the empty sequence is left to
    // refuse.
    w->ProcessBox->setChecked(true);
    // Steps are deleted one at a time from the top until none is left.
    while (!editing::EditorSteps.empty()) {
        SelectRow(w->SequenceList, 0);
        w->DeleteStepButton->click();
    }
    QueueAnswer(BoxAnswer::Ok);
    w->SaveButton->click();
    QStringList expected = {
        QStringLiteral("Sélectionnez d'abord une ligne film / dilution dans la liste (ou cochez « Procédé »)."),
        QStringLiteral("Donnez un nom au scénario."), QStringLiteral("La séquence est vide.")};
    // The three refusals come in the order the saves were tried, all under the same headline.
    QCOMPARE(ShownTexts(), expected);
    for (const auto& shown : platform::dialogscript::Shown())
        QCOMPARE(shown.Headline, QStringLiteral("Enregistrer"));
    QCOMPARE(w->SavedId, int64_t(0));
    QCOMPARE(CountRows(QStringLiteral("developments")), scenarios);
}

void EditorWindowTest::filmFilterAndHint()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    SelectRow(w->DevTimeList, 1);
    // The filter is trimmed and compared without case: " tri " keeps Tri-X 400, which stays
    // selected.
    Type(w->FilmFilter, QStringLiteral(" tri "));
    QCOMPARE(Column(w->DevTimeList, 0), QStringList{QStringLiteral("Tri-X 400")});
    QCOMPARE(editing::SelectedItemData(w->DevTimeList), rowA_);
    Type(w->FilmFilter, QStringLiteral("HP5"));
    QCOMPARE(Column(w->DevTimeList, 0), QStringList{QStringLiteral("HP5 Plus")});
    // Filtering out the selected row clears the view's selection, but the chosen row rowA_ is
    // kept.
    QCOMPARE(editing::SelectedRow(w->DevTimeList), -1);
    QCOMPARE(editing::EditorDevTimeId, rowA_);
    QCOMPARE(ShownTexts(), QStringList{});
    w.reset();

    // With no developers and no times left, the developer box is empty and the hint points to the
    // import and manage buttons.
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times; DELETE FROM developers"));
    auto empty = editing::BuildScenarioEditorWindow(0);
    QCOMPARE(empty->DeveloperBox->count(), 0);
    QCOMPARE(empty->HintText->text(), QStringLiteral(
        "Aucun temps de développement en base : cliquez sur « Importer un CSV... » ou « Gérer les temps... »."));
    testsupport::SaveWindowArtifact(empty->Dialog.get(), QStringLiteral("editor_no_dev_times"));
}

void EditorWindowTest::nameSuggestionFollowsTheChoices()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    // A developer with no row selected suggests no name.
    QCOMPARE(w->NameField->text(), QString());
    SelectRow(w->DevTimeList, 0);
    QCOMPARE(w->NameField->text(), QStringLiteral("HP5 Plus - Kodak HC-110 B - 400 - 20 °C"));
    SelectRow(w->DevTimeList, 1);
    QCOMPARE(w->NameField->text(), QStringLiteral("Tri-X 400 - Kodak HC-110 B - 400 - 20 °C"));
    // Another developer: no row, no suggestion, the suggested name goes.
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowC_)));
    QCOMPARE(w->NameField->text(), QString());
    // A typed name survives every rebuild.
    Type(w->NameField, QStringLiteral("Mon FP4"));
    SelectRow(w->DevTimeList, 0);
    w->PrewashBox->setChecked(true);
    QCOMPARE(w->NameField->text(), QStringLiteral("Mon FP4"));
    // The typed name stays in the field while the suggestion keeps following the choices.
    QCOMPARE(editing::EditorNameSuggestion, QStringLiteral("FP4 Plus - Ilford ID-11 stock - 125 - 20 °C"));
    QCOMPARE(ShownTexts(), QStringList{});
}

void EditorWindowTest::timeToolsRefreshTheLists()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->Dialog->show();
    QueueAnswer(BoxAnswer::Ok);
    // Correcting a time without a selected row is refused with a box.
    w->CorrectButton->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Sélectionnez d'abord une ligne film / dilution dans la liste.")});
    QCOMPARE(platform::dialogscript::Shown().back().Headline, QStringLiteral("Corriger le temps"));

    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    SelectRow(w->DevTimeList, 1);
    QCOMPARE(editing::EditorDevTimeId, rowA_);
    // Developer step plus the suite's three steps.
    QCOMPARE(Labels().size(), 4);

    // The row is deleted while the development-time manager is open: the editor forgets it and
    // rebuilds the sequence without a developer step.
    bool managed = false;
    // The manager opens modally over the editor; the row is deleted while it is open, then the
    // manager is closed.
    WhenOtherModalOpens(this, w->Dialog.get(), [&](QWidget* manager) {
        managed = true;
        storage::BindInt(1, static_cast<int32_t>(rowA_));
        storage::ExecSql(QStringLiteral("DELETE FROM dev_times WHERE id = ?"));
        manager->close();
    });
    w->ManageButton->click();
    QVERIFY(managed);
    // The deleted row is forgotten: the same developer stays chosen with only HP5 Plus listed, and
    // nothing selected.
    QCOMPARE(editing::EditorDevTimeId, int64_t(0));
    QCOMPARE(w->DeveloperBox->currentText(), QStringLiteral("Kodak HC-110"));
    QCOMPARE(Column(w->DevTimeList, 0), QStringList{QStringLiteral("HP5 Plus")});
    QCOMPARE(editing::SelectedRow(w->DevTimeList), -1);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
}

void EditorWindowTest::nKeyOpensTheEditorAndSelectsTheSaved()
{
    Environment::OpenWindow();
    // The N key reaches the editor through this command hook; cleanup empties the table again.
    timer::WindowCommands.OpenScenarioEditor = [](int64_t id) { return editing::OpenScenarioEditor(id, nullptr); };
    storage::WriteSetting(QStringLiteral("new_expert"), QStringLiteral("1"));

    QString title;
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    // The editor runs modally inside the key press, so the timer fills it in and saves from within
    // that loop.
    connect(poll, &QTimer::timeout, this, [&] {
        editing::ScenarioEditorWindow* w = editing::ActiveEditor();
        if (w == nullptr || !w->Dialog->isVisible())
            return;
        poll->stop();
        title = w->Dialog->windowTitle();
        testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_from_n_key"));
        w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowC_)));
        w->DevTimeList->selectRow(0);
        w->SaveButton->click();
    });
    poll->start();
    // Returns only after the editor has been saved and closed.
    PressKey(Qt::Key_N);
    delete poll;
    QCOMPARE(title, QStringLiteral("Nouveau scénario"));
    QVERIFY(editing::ActiveEditor() == nullptr);
    QCOMPARE(editing::EditorDevelopmentId, int64_t(0));
    const int64_t saved = storage::QueryScalarInt(QStringLiteral("SELECT MAX(id) FROM developments"));
    // The saved scenario becomes the timer's current one, with four steps to run: developer plus
    // the suite's three.
    QCOMPARE(timer::CurrentDevelopmentId, saved);
    QCOMPARE(timer::CurrentDevelopmentName, QStringLiteral("FP4 Plus - Ilford ID-11 stock - 125 - 20 °C"));
    QCOMPARE(timer::RunSteps.size(), size_t(4));
}

// A suite S shared by "OwnFix" (whose own steps end with a fixer of its own) and "Other".
// Deleting the own fixer and retouching the suite's wash, then "Oui": S gets exactly its two
// steps back, the wash retouched; "OwnFix" keeps only its developer; "Other" runs the new S.
void EditorWindowTest::suiteEditWritesOnlyTheSuiteSteps()
{
    const int64_t shared = storage::CreateSequence(QStringLiteral("S"), {Step(QStringLiteral("Fixateur"), 300),
                                                                       Step(QStringLiteral("Lavage"), 600)}, 0);
    const int64_t ownFix = AddScenario(QStringLiteral("OwnFix"), 5, rowA_);
    AddStep(ownFix, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    AddStep(ownFix, 2, QStringLiteral("Fixateur"), 200, 0);
    const int64_t other = AddScenario(QStringLiteral("Other"), 6, rowB_);
    AddStep(other, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 300, 2, Plan(2, 60, 60, 10, 0));
    for (int64_t id : {ownFix, other})
        storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(shared)
                         + QStringLiteral(" WHERE id = ") + QString::number(id));

    auto w = editing::BuildScenarioEditorWindow(ownFix);
    // The scenario's own steps come first, then the suite's.
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Révélateur Kodak HC-110 B"), QStringLiteral("Fixateur"),
                                    QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    SelectRow(w->SequenceList, 1);
    // The own fixer is 200 s, shown as 03:20.
    QCOMPARE(w->StepDurationField->text(), QStringLiteral("03:20"));
    w->DeleteStepButton->click();
    SelectRow(w->SequenceList, 2);
    // After the deletion, row 2 is the suite's wash.
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Lavage"));
    // "11:00" is 660 s, the value the suite row reads back.
    Type(w->StepDurationField, QStringLiteral("11:00"));
    w->ModifyButton->click();
    QueueAnswer(BoxAnswer::Yes);
    w->SaveButton->click();
    QCOMPARE(ShownTexts().size(), 1);
    // The single box names the two scenarios that share the suite.
    QVERIFY(ShownTexts().front().contains(QStringLiteral("Cette suite est utilisée par 2 scénario(s).")));
    QCOMPARE(w->SavedId, ownFix);

    QCOMPARE(SuiteRows(shared), (QStringList{QStringLiteral("Fixateur|300|0"), QStringLiteral("Lavage|660|0")}));
    QCOMPARE(StoredSteps(ownFix), QStringList{QStringLiteral("Révélateur Kodak HC-110 B|360|2|2")});
    QCOMPARE(StoredSteps(other), QStringList{QStringLiteral("Révélateur Kodak HC-110 B|300|2|2")});
    QCOMPARE(SuiteOf(ownFix), shared);
    QCOMPARE(SuiteOf(other), shared);
    const QStringList runs = {QStringLiteral("Fixateur|300"), QStringLiteral("Lavage|660")};
    QCOMPARE(RunLabels(ownFix), QStringList{QStringLiteral("Révélateur Kodak HC-110 B|360")} + runs);
    QCOMPARE(RunLabels(other), QStringList{QStringLiteral("Révélateur Kodak HC-110 B|300")} + runs);
}

// A scenario with an own rinse on a suite used by six others: the rinse renamed and a suite
// step retouched, then "Oui": the renamed rinse stays the scenario's own step, the suite gets
// the retouched time and nothing else, and the six others run it.
void EditorWindowTest::renamedOwnStepStaysOwn()
{
    const int64_t shared = storage::CreateSequence(QStringLiteral("S"), {Step(QStringLiteral("Fixateur"), 300),
                                                                       Step(QStringLiteral("Lavage"), 600)}, 0);
    const int64_t rinse = AddScenario(QStringLiteral("Rinse"), 5, rowA_);
    AddStep(rinse, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    AddStep(rinse, 2, QStringLiteral("OwnRinse"), 45, 0);
    std::vector<int64_t> users = {rinse};
    for (int n = 1; n <= 6; ++n) {
        const int64_t id = AddScenario(QStringLiteral("Autre ") + QString::number(n), 5 + n, rowB_);
        AddStep(id, 1, QStringLiteral("Révélateur ") + QString::number(n), 300 + n, 2);
        users.push_back(id);
    }
    for (int64_t id : users)
        storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(shared)
                         + QStringLiteral(" WHERE id = ") + QString::number(id));

    auto w = editing::BuildScenarioEditorWindow(rinse);
    SelectRow(w->SequenceList, 1);
    Type(w->StepNameField, QStringLiteral("OwnRinse2"));
    w->ModifyButton->click();
    SelectRow(w->SequenceList, 2);
    // Row 2 is the suite's fixer; "5:30" is 330 s.
    Type(w->StepDurationField, QStringLiteral("5:30"));
    w->ModifyButton->click();
    QueueAnswer(BoxAnswer::Yes);
    w->SaveButton->click();
    // The box counts seven users: this scenario and the six others.
    QVERIFY(ShownTexts().front().contains(QStringLiteral("Cette suite est utilisée par 7 scénario(s).")));
    QCOMPARE(w->SavedId, rinse);

    QCOMPARE(SuiteRows(shared), (QStringList{QStringLiteral("Fixateur|330|0"), QStringLiteral("Lavage|600|0")}));
    QCOMPARE(StoredSteps(rinse), (QStringList{QStringLiteral("Révélateur Kodak HC-110 B|360|2|2"),
                                              QStringLiteral("OwnRinse2|45|0|0")}));
    for (int n = 1; n <= 6; ++n) {
        const int64_t id = users[static_cast<size_t>(n)];
        QCOMPARE(SuiteOf(id), shared);
        // Each other scenario keeps its own developer step; its agitation mode is 0 because it was
        // added with no plan.
        QCOMPARE(StoredSteps(id), QStringList{QStringLiteral("Révélateur ") + QString::number(n) + QStringLiteral("|")
                                              + QString::number(300 + n) + QStringLiteral("|2|0")});
        QCOMPARE(RunLabels(id).mid(1), (QStringList{QStringLiteral("Fixateur|330"), QStringLiteral("Lavage|600")}));
    }
}

// A scenario that stores all its steps (no suite): "Enregistrer la suite..." takes the steps of
// kind 0 after the developer; the save that follows references the new suite and stores only
// the steps before it. The hand-edit question's "Oui" saves the same way.
void EditorWindowTest::suiteSavedFromAScenarioWithoutOne()
{
    const int64_t sample = AddScenario(QStringLiteral("Exemple"), 5, rowA_);
    AddStep(sample, 1, QStringLiteral("Prémouillage"), 60, 1);
    AddStep(sample, 2, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    AddStep(sample, 3, QStringLiteral("Arrêt"), 60, 0);
    AddStep(sample, 4, QStringLiteral("Fixateur"), 300, 0);
    AddStep(sample, 5, QStringLiteral("Lavage"), 600, 0);

    auto w = editing::BuildScenarioEditorWindow(sample);
    QCOMPARE(editing::EditorSuiteId, int64_t(0));
    // The queued input answers the suite-name prompt and accepts it.
    platform::dialogscript::QueueInput(QStringLiteral("Fin maison"), true);
    w->SaveSuiteButton->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Nom de la nouvelle suite :")});
    const int64_t created = editing::EditorSuiteId;
    QVERIFY(created > 0);
    QCOMPARE(w->SuiteBox->currentText(), QStringLiteral("Fin maison"));
    QCOMPARE(SuiteRows(created), (QStringList{QStringLiteral("Arrêt|60|0"), QStringLiteral("Fixateur|300|0"),
                                              QStringLiteral("Lavage|600|0")}));
    w->SaveButton->click();
    // The save asks nothing: the box count is still the one prompt.
    QCOMPARE(ShownTexts().size(), 1);
    QCOMPARE(SuiteOf(sample), created);
    QCOMPARE(StoredSteps(sample), (QStringList{QStringLiteral("Prémouillage|60|1|0"),
                                               QStringLiteral("Révélateur Kodak HC-110 B|360|2|2")}));
    w.reset();

    // Its own copy again, a step deleted, another suite chosen: "Oui" names a new suite first.
    storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = NULL WHERE id = ") + QString::number(sample));
    AddStep(sample, 3, QStringLiteral("Arrêt"), 60, 0);
    AddStep(sample, 4, QStringLiteral("Lavage"), 900, 0);
    platform::dialogscript::Clear();
    auto again = editing::BuildScenarioEditorWindow(sample);
    SelectRow(again->SequenceList, 1);
    again->DeleteStepButton->click();
    QueueAnswer(BoxAnswer::Yes);
    // Two answers: Yes to the hand-edit question, then the name for the new suite.
    platform::dialogscript::QueueInput(QStringLiteral("Sans révélateur"), true);
    again->SuiteBox->setCurrentIndex(IndexOfData(again->SuiteBox, otherSuite_));
    QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Séquence modifiée"));
    // The question and then the name prompt, in that order.
    QCOMPARE(platform::dialogscript::Shown().size(), size_t(2));
    QCOMPARE(again->SuiteBox->currentText(), QStringLiteral("Court"));
    storage::BindText(1, QStringLiteral("Sans révélateur"));
    const int64_t named = storage::QueryScalarInt(QStringLiteral("SELECT id FROM sequences WHERE name = ?"));
    QCOMPARE(SuiteRows(named), (QStringList{QStringLiteral("Arrêt|60|0"), QStringLiteral("Lavage|900|0")}));
}

void EditorWindowTest::highlightedStepIsInTheFields()
{
    const int64_t single = AddScenario(QStringLiteral("Une étape"), 5, rowC_);
    AddStep(single, 1, QStringLiteral("Révélateur Ilford ID-11 stock"), 510, 2, Plan(2, 30, 60, 5, 0));
    auto w = editing::BuildScenarioEditorWindow(single);
    w->Dialog->show();
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Révélateur Ilford ID-11 stock"));
    QCOMPARE(w->StepDurationField->text(), QStringLiteral("08:30"));
    // The plan (2, 30, 60, 5, 0) matches preset 3.
    QCOMPARE(w->AgitationBox->currentIndex(), 3);

    // Retyped and modified: the step keeps its agitation.
    Type(w->StepDurationField, QStringLiteral("9:00"));
    w->ModifyButton->click();
    QCOMPARE(editing::EditorSteps[0].DurationSec, int64_t(540));
    QCOMPARE(editing::EditorSteps[0].Agit.Mode, int64_t(2));
    QCOMPARE(editing::EditorSteps[0].Agit.InitSec, int64_t(30));

    // A click on the row already selected brings its values back into the fields.
    Type(w->StepNameField, QStringLiteral("autre chose"));
    Type(w->StepDurationField, QStringLiteral("1"));
    // Clears the shown agitation, so the click below must bring preset 3 back.
    editing::ShowStepAgitation(storage::AgitationPlan{});
    const QRect cell = w->SequenceList->visualItemRect(w->SequenceList->item(0, 0));
    // Clicking a row that is already selected does not change the selection, yet the fields are
    // refilled from the step.
    QTest::mouseClick(w->SequenceList->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Révélateur Ilford ID-11 stock"));
    QCOMPARE(w->StepDurationField->text(), QStringLiteral("09:00"));
    QCOMPARE(w->AgitationBox->currentIndex(), 3);

    // After a deletion the fields show the step now highlighted.
    Type(w->StepNameField, QStringLiteral("Arrêt"));
    Type(w->StepDurationField, QStringLiteral("1:00"));
    // Adds Arrêt after row 0, so deleting row 0 leaves Arrêt highlighted at row 0.
    w->AddButton->click();
    SelectRow(w->SequenceList, 0);
    w->DeleteStepButton->click();
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Arrêt"));
    QCOMPARE(w->StepDurationField->text(), QStringLiteral("01:00"));
    QCOMPARE(ShownTexts(), QStringList{});
    w->Tabs->setCurrentIndex(1);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_highlighted_step"));
}

void EditorWindowTest::closingAsksOnlyAfterEditsOfThisSession()
{
    // A copy with a shortened fixer: its steps differ from what its choices build.
    const int64_t copy = AddScenario(QStringLiteral("Copie courte"), 5, rowA_);
    AddStep(copy, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    AddStep(copy, 2, QStringLiteral("Fixateur"), 200, 0);
    auto w = editing::BuildScenarioEditorWindow(copy);
    w->Dialog->show();
    // The sequence differs from what the choices build from the moment it is loaded, yet closing
    // asks nothing, because nothing was edited in this session.
    QCOMPARE(editing::IsSequenceHandModified(), 1);
    w->CancelButton->click();
    QVERIFY(!w->Dialog->isVisible());
    QCOMPARE(ShownTexts(), QStringList{});

    // Edited, then put back as it was: nothing to lose.
    w->Dialog->show();
    SelectRow(w->SequenceList, 1);
    Type(w->StepDurationField, QStringLiteral("4:00"));
    w->ModifyButton->click();
    // Back to 3:20, the stored 200 s, so the list again matches what was loaded and Escape closes
    // without a question.
    Type(w->StepDurationField, QStringLiteral("3:20"));
    w->ModifyButton->click();
    QTest::keyClick(w->Dialog.get(), Qt::Key_Escape);
    QVERIFY(!w->Dialog->isVisible());
    QCOMPARE(ShownTexts(), QStringList{});

    // Edited: the question, and Cancel keeps the window.
    w->Dialog->show();
    Type(w->StepDurationField, QStringLiteral("4:00"));
    w->ModifyButton->click();
    QueueAnswer(BoxAnswer::Cancel);
    w->CancelButton->click();
    QVERIFY(w->Dialog->isVisible());
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY(ShownTexts().front().contains(QStringLiteral("Si vous fermez la fenêtre,")));

    // A choice changed asks whenever the list differs from what the choices build.
    platform::dialogscript::Clear();
    auto fresh = editing::BuildScenarioEditorWindow(copy);
    QueueAnswer(BoxAnswer::Cancel);
    // A choice change compares the list with what the choices build, so this copy asks even though
    // nothing was edited in this session.
    fresh->SuiteBox->setCurrentIndex(IndexOfData(fresh->SuiteBox, otherSuite_));
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY(ShownTexts().front().contains(QStringLiteral("Si vous changez ce choix,")));
}

// "Utiliser ce temps" with another agitation method stores another default developer agitation;
// with no edit before it, the new row rebuilds the sequence without a question.
void EditorWindowTest::correctedTimeAsksNothingWithoutEdits()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->Dialog->show();
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowA_)));
    SelectRow(w->DevTimeList, 1);
    QCOMPARE(editing::EditorDevTimeId, rowA_);
    QCOMPARE(editing::IsSequenceHandModified(), 0);

    bool used = false;
    WhenOtherModalOpens(this, w->Dialog.get(), [&](QWidget* window) {
        // The correction window's fields are found by their position in the window: the line edit
        // at (210, 88) and the combo box at (110, 128).
        for (QLineEdit* field : window->findChildren<QLineEdit*>())
            if (field->geometry().topLeft() == QPoint(210, 88))
                Type(field, QStringLiteral("24"));
        for (QComboBox* box : window->findChildren<QComboBox*>())
            if (box->geometry().topLeft() == QPoint(110, 128))
                box->setCurrentIndex(4);   // stand
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Utiliser ce temps"))) {
                used = true;
                button->click();
            }
    });
    w->CorrectButton->click();
    QVERIFY(used);
    QCOMPARE(ShownTexts(), QStringList{});
    // Using the corrected time creates another development time row, and the editor switches to
    // it.
    QVERIFY(editing::EditorDevTimeId != rowA_);
    QVERIFY(editing::EditorDevTimeId > 0);
    // The stand plan gives the rebuilt developer step a 30 s burst and no period, with no question
    // asked.
    QCOMPARE(editing::EditorSteps.front().Agit.InitSec, int64_t(30));
    QCOMPARE(editing::EditorSteps.front().Agit.EverySec, int64_t(0));
    QCOMPARE(editing::IsSequenceHandModified(), 0);
}

// Escape while the pre-soak field holds a new duration: the closing question alone, and Cancel
// leaves the steps and the field as they were.
void EditorWindowTest::oneQuestionAtATime()
{
    auto w = editing::BuildScenarioEditorWindow(0);
    w->PrewashBox->setChecked(true);
    SelectRow(w->SequenceList, 1);
    w->DeleteStepButton->click();
    const QStringList edited = Labels();
    w->Dialog->show();
    w->Dialog->activateWindow();
    // The window must be active for setFocus to give the pre-soak field focus.
    QVERIFY(QTest::qWaitForWindowActive(w->Dialog.get()));
    w->Tabs->setCurrentIndex(1);
    w->PrewashField->setFocus();
    QTRY_VERIFY(w->PrewashField->hasFocus());
    Type(w->PrewashField, QStringLiteral("2:00"));

    // Real boxes are used so that a second box, opened while the first is still up, would be
    // counted too.
    const QStringList boxes = RealBoxesDuring(this, [&] { QTest::keyClick(w->PrewashField, Qt::Key_Escape); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.front().contains(QStringLiteral("Si vous fermez la fenêtre,")));
    QVERIFY(w->Dialog->isVisible());
    QCOMPARE(Labels(), edited);
    // The duration typed was never applied: the field shows the list's pre-soak again (a save
    // then stores what both show), and the fields the highlighted step.
    QCOMPARE(w->PrewashField->text(), QStringLiteral("01:00"));
    QCOMPARE(Column(w->SequenceList, 1).front(), QStringLiteral("01:00"));
    QVERIFY(w->PrewashBox->isChecked());
    QCOMPARE(editing::EditorPrewashSec, int64_t(60));
    QCOMPARE(editing::SelectedRow(w->SequenceList), 1);
    QCOMPARE(w->StepNameField->text(), editing::EditorSteps[1].Label);
}

// "Modifier..." while another program holds the database: one wait, a box that says why, and no
// empty editor in place of the scenario.
void EditorWindowTest::scenarioLockedByAnotherProgramIsNotOpened()
{
    const int64_t id = AddScenario(QStringLiteral("Verrouillé"), 5, rowA_);
    AddStep(id, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2);
    sqlite3* other = nullptr;
    // A second connection takes an exclusive transaction before the editor is asked to open.
    QCOMPARE(sqlite3_open_v2(db_->Path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QueueAnswer(BoxAnswer::Ok);
    int64_t saved = -1;
    {
        // Keeps the test quick: the editor's own wait is never longer than this one.
        storage::BusyWaitScope quick(200);
        saved = editing::OpenScenarioEditor(id, nullptr);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    // Opening returns 0 and leaves no active editor.
    QCOMPARE(saved, int64_t(0));
    QVERIFY(editing::ActiveEditor() == nullptr);
    QCOMPARE(editing::EditorDevelopmentId, int64_t(0));
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Le scénario n'a pas pu être ouvert.\n\n"
                                                      "La base de données est occupée par un autre programme.\n"
                                                      "database is locked")});
    QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Modifier le scénario"));
}

// The scenario's row read, then another program locks the database before its steps, or its
// suite's, are read: the editor does not open on a list cut short (a save would delete the
// stored steps), it says why as for a locked row, and every step stays.
void EditorWindowTest::stepsLockedAfterTheRowAreNotAnEmptyList_data()
{
    QTest::addColumn<QByteArray>("needle");
    // One row for each read after the scenario's own row: the suite link, the own steps and the
    // suite's steps.
    QTest::newRow("suite link") << QByteArray("SELECT COALESCE(sequence_id, 0) FROM developments");
    QTest::newRow("own steps") << QByteArray("FROM steps WHERE development_id");
    QTest::newRow("suite's steps") << QByteArray("FROM sequence_steps WHERE sequence_id");
}

void EditorWindowTest::stepsLockedAfterTheRowAreNotAnEmptyList()
{
    QFETCH(QByteArray, needle);
    const int64_t id = AddScenario(QStringLiteral("Verrouillé"), 5, rowA_);
    AddStep(id, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2);
    AddStep(id, 2, QStringLiteral("Rinçage"), 45, 0);
    QVERIFY(storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(suite_)
                             + QStringLiteral(" WHERE id = ") + QString::number(id))
            == 1);
    const QString countSteps = QStringLiteral("SELECT COUNT(*) FROM steps WHERE development_id = ") + QString::number(id);
    const int stepsBefore = storage::QueryScalarInt(countSteps);
    QCOMPARE(stepsBefore, 2);
    // Were the editor opened all the same, its save (a step changed) would be what is checked.
    QTimer poll;
    poll.setInterval(5);
    // If the editor opened in spite of the lock, this changes a step and saves, which would show
    // up in the step count checked afterwards.
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->isVisible() || !d->windowTitle().startsWith(QStringLiteral("Modifier le scénario")))
            return;
        poll.stop();
        if (g_lockAt.Other != nullptr)   // the lock is gone by then
            sqlite3_exec(g_lockAt.Other, "ROLLBACK", nullptr, nullptr, nullptr);
        // A dialog with that title could also be the error box, so the editor's presence is
        // checked before touching it.
        if (editing::ScenarioEditorWindow* w = editing::ActiveEditor(); w != nullptr) {
            if (!editing::EditorSteps.empty()) {
                w->SequenceList->selectRow(0);
                w->StepDurationField->setText(QStringLiteral("6:30"));
                w->ModifyButton->click();
            }
            w->SaveButton->click();
        }
        // The dialog is rejected if still up, so the modal call can return.
        if (d->isVisible())
            d->reject();
    });
    poll.start();
    // Arms the callback before opening; Other is null, so the first statement holding the needle
    // takes the lock.
    g_lockAt = LockAtStatement{needle, db_->Path(), nullptr};
    // Installed on the editor's own connection, so each statement it starts is seen.
    sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_STMT, LockWhenStatementStarts, nullptr);
    QueueAnswer(BoxAnswer::Ok);
    int64_t saved = -1;
    {
        storage::BusyWaitScope quick(200);
        saved = editing::OpenScenarioEditor(id, nullptr);
    }
    // Removed before any cleanup query, so the test's own statements cannot take the lock again.
    sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr);
    const bool lockTaken = g_lockAt.Other != nullptr;
    if (lockTaken) {
        sqlite3_exec(g_lockAt.Other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(g_lockAt.Other);
    }
    g_lockAt = LockAtStatement{};
    QVERIFY(lockTaken);
    QCOMPARE(saved, int64_t(0));
    QVERIFY(editing::ActiveEditor() == nullptr);
    // No step was deleted: the count is still 2.
    QCOMPARE(storage::QueryScalarInt(countSteps), stepsBefore);
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Le scénario n'a pas pu être ouvert.\n\n"
                                                      "La base de données est occupée par un autre programme.\n"
                                                      "database is locked")});
}

// What the editor shows greyed, or shows as loaded, is saved back exactly as stored.
void EditorWindowTest::untouchedFieldsKeepTheirStoredValues()
{
    auto readRow = [](int64_t id) {
        storage::BindInt(1, static_cast<int32_t>(id));
        QStringList values;
        // Doubles are printed with 17 significant digits, so any change in a stored value shows up
        // in the comparison.
        if (storage::StartQuery(QStringLiteral(
                "SELECT name, target_temp, temp_tol, notes, proc_kind, COALESCE(dev_time_id, 0), memo_orig_sec "
                "FROM developments WHERE id = ?"))
            && storage::NextRow())
            values << storage::ColumnText(0) << QString::number(storage::ColumnDouble(1), 'g', 17)
                   << QString::number(storage::ColumnDouble(2), 'g', 17) << storage::ColumnText(3)
                   << QString::number(storage::ColumnInt(4)) << QString::number(storage::ColumnInt64(5))
                   << QString::number(storage::ColumnInt(6));
        storage::FinishQuery();
        return values;
    };
    // A black-and-white scenario with the notes typed in the wizard.
    const int64_t bw = AddScenario(QStringLiteral("N&B du soir"), 5, rowA_);
    AddStep(bw, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    storage::ExecSql(QStringLiteral("UPDATE developments SET notes = 'Note du soir', memo_orig_sec = 350 WHERE id = ")
                     + QString::number(bw));
    // A process stored with more decimals than the fields show, spaces around its notes and its
    // name, and a development time the greyed list shows.
    const int64_t kit = AddScenario(QStringLiteral(" Kit C-41 "), 6, rowB_, 1);
    AddStep(kit, 1, QStringLiteral("Révélateur couleur"), 195, 0);
    storage::ExecSql(QStringLiteral("UPDATE developments SET target_temp = 38.12345, temp_tol = 0.15001, "
                                    "notes = '  kit 1 L  ', memo_orig_sec = 190 WHERE id = ")
                     + QString::number(kit));

    const QStringList bwStored = readRow(bw);
    const QStringList kitStored = readRow(kit);
    // Each scenario is opened and saved with no field touched.
    for (int64_t id : {bw, kit}) {
        auto w = editing::BuildScenarioEditorWindow(id);
        w->SaveButton->click();
        QCOMPARE(w->SavedId, id);
    }
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(readRow(bw), bwStored);
    QCOMPARE(readRow(kit), kitStored);

    // A field the user changes is saved as typed; the others stay as stored.
    auto w = editing::BuildScenarioEditorWindow(kit);
    // The field shows 38.123 while 38.12345 is stored; the untouched save above wrote back the
    // stored value, not the shown one.
    QCOMPARE(w->TargetTempField->text(), QStringLiteral("38.123"));
    Type(w->TargetTempField, QStringLiteral("38,2"));
    w->SaveButton->click();
    QCOMPARE(w->SavedId, kit);
    QStringList expected = kitStored;
    // "38,2" is read as 38.2, whose nearest double prints as 38.200000000000003 at 17 digits.
    expected[1] = QStringLiteral("38.200000000000003");
    QCOMPARE(readRow(kit), expected);
}

// Another program changes the suite while the editor is open on a scenario that uses it: a save
// with the suite's steps untouched asks nothing and leaves the other program's change in place.
void EditorWindowTest::suiteChangedByAnotherProgramStays()
{
    std::vector<int64_t> users;
    for (int n = 1; n <= 3; ++n) {
        const int64_t id = AddScenario(QStringLiteral("S") + QString::number(n), 4 + n, rowA_);
        AddStep(id, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
        storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(suite_)
                         + QStringLiteral(" WHERE id = ") + QString::number(id));
        users.push_back(id);
    }
    auto w = editing::BuildScenarioEditorWindow(users[0]);
    // The suite is changed after the editor has read it.
    storage::ExecSql(QStringLiteral("UPDATE sequence_steps SET duration_sec = 700 WHERE label = 'Lavage'"));
    w->SaveButton->click();
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(w->SavedId, users[0]);
    QCOMPARE(SuiteRows(suite_).last(), QStringLiteral("Lavage|700|0"));
    for (int64_t id : users) {
        QCOMPARE(SuiteOf(id), suite_);
        QCOMPARE(RunLabels(id).last(), QStringLiteral("Lavage|700"));
    }
    // The save left user_modified at 0, so the suite was not rewritten.
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT user_modified FROM sequences WHERE id = ")
                                     + QString::number(suite_)),
             0);

    // Retouched here: the question comes, compared with the suite as the editor took it.
    w.reset();
    platform::dialogscript::Clear();
    auto again = editing::BuildScenarioEditorWindow(users[1]);
    SelectRow(again->SequenceList, 1);
    QCOMPARE(again->StepNameField->text(), QStringLiteral("Arrêt"));
    Type(again->StepDurationField, QStringLiteral("1:30"));
    again->ModifyButton->click();
    QueueAnswer(BoxAnswer::Cancel);
    again->SaveButton->click();
    QCOMPARE(ShownTexts().size(), 1);
    // The question says the suite steps were retouched, judged against the suite as the editor
    // read it.
    QVERIFY(ShownTexts().front().startsWith(QStringLiteral("Vous avez retouché les étapes de la suite « N&B standard »")));
    QCOMPARE(again->SavedId, int64_t(0));
}

// "Ajouter après" the developer, then a choice changed and "Oui" twice: the suite receives the
// added step with the suite's, and the rebuilt list keeps it. A suite whose steps the answer
// would not change is left as it is, with its mark of an imported suite.
void EditorWindowTest::handEditYesKeepsTheAddedSteps()
{
    const int64_t s2 = AddScenario(QStringLiteral("S2"), 5, rowA_);
    AddStep(s2, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(otherSuite_)
                     + QStringLiteral(" WHERE id = ") + QString::number(s2));
    const QString userModified =
        QStringLiteral("SELECT user_modified FROM sequences WHERE id = ") + QString::number(otherSuite_);

    // Nothing the rebuild would lose differs from the suite: the suite is not rewritten.
    {
        auto w = editing::BuildScenarioEditorWindow(s2);
        SelectRow(w->SequenceList, 0);
        // Only the developer step is retouched; the suite's step is untouched.
        Type(w->StepDurationField, QStringLiteral("6:30"));
        w->ModifyButton->click();
        QueueAnswer(BoxAnswer::Yes);
        QueueAnswer(BoxAnswer::Yes);
        // The two boxes are answered Yes, yet the suite keeps its single step and user_modified
        // stays 0.
        w->PrewashBox->setChecked(true);
        QCOMPARE(ShownTexts().size(), 2);
        QCOMPARE(SuiteRows(otherSuite_), QStringList{QStringLiteral("Fixateur rapide|120|0")});
        QCOMPARE(storage::QueryScalarInt(userModified), 0);
        QCOMPARE(Labels().first(), QStringLiteral("Prémouillage"));
    }

    platform::dialogscript::Clear();
    auto w = editing::BuildScenarioEditorWindow(s2);
    SelectRow(w->SequenceList, 0);
    Type(w->StepNameField, QStringLiteral("Rinçage maison"));
    Type(w->StepDurationField, QStringLiteral("00:45"));
    // Adds after the developer, so the new step comes before the suite's fixer.
    w->AddButton->click();
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Révélateur Kodak HC-110 B"), QStringLiteral("Rinçage maison"),
                                    QStringLiteral("Fixateur rapide")}));
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Yes);
    w->PrewashBox->setChecked(true);
    QCOMPARE(ShownTexts().size(), 2);
    QVERIFY(ShownTexts().at(1).startsWith(QStringLiteral("Cette séquence repose sur la suite « Court »")));
    QCOMPARE(SuiteRows(otherSuite_),
             (QStringList{QStringLiteral("Rinçage maison|45|2"), QStringLiteral("Fixateur rapide|120|0")}));
    QCOMPARE(storage::QueryScalarInt(userModified), 1);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Prémouillage"), QStringLiteral("Révélateur Kodak HC-110 B"),
                                    QStringLiteral("Rinçage maison"), QStringLiteral("Fixateur rapide")}));
    // After the rebuild the list again matches what the choices build.
    QCOMPARE(editing::IsSequenceHandModified(), 0);
}

// After a rebuild a step is highlighted and the step fields show it: "Ajouter après" takes the
// agitation of the step shown, never of a step of the former list.
void EditorWindowTest::fieldsFollowTheListAfterARebuild()
{
    const int64_t id = AddScenario(QStringLiteral("Stand"), 5, rowA_);
    AddStep(id, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 30, 0, 0, 0));
    AddStep(id, 2, QStringLiteral("Bain maison"), 90, 0, Plan(1, 0, 0, 0, 0));
    auto w = editing::BuildScenarioEditorWindow(id);
    SelectRow(w->SequenceList, 1);
    // Step 1 carries the continuous plan, which the box shows as preset 2.
    QCOMPARE(w->AgitationBox->currentIndex(), 2);

    // A choice changed, "Non": the list is rebuilt.
    QueueAnswer(BoxAnswer::No);
    w->SuiteBox->setCurrentIndex(IndexOfData(w->SuiteBox, otherSuite_));
    QCOMPARE(ShownTexts().size(), 1);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Révélateur Kodak HC-110 B"), QStringLiteral("Fixateur rapide")}));
    // The rebuilt list has row 0 highlighted, and the fields show its values.
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Révélateur Kodak HC-110 B"));
    QCOMPARE(w->StepDurationField->text(), QStringLiteral("06:00"));
    QCOMPARE(w->AgitationBox->currentIndex(), 1);

    SelectRow(w->SequenceList, 1);
    // Setting the agitation of step 1 counts as a hand edit, so the pre-soak tick below asks
    // first.
    w->AgitationBox->setCurrentIndex(2);
    // Edited by hand, then rebuilt by "Non" to the question.
    QueueAnswer(BoxAnswer::No);
    w->PrewashBox->setChecked(true);
    QCOMPARE(editing::SelectedRow(w->SequenceList), 0);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Prémouillage"));
    QCOMPARE(w->AgitationBox->currentIndex(), 0);
    Type(w->StepNameField, QStringLiteral("Eau"));
    w->AddButton->click();
    QCOMPARE(editing::EditorSteps[1].Label, QStringLiteral("Eau"));
    // "Eau" takes mode 0, from the pre-soak shown in the fields, not mode 1 from the former step
    // 1.
    QCOMPARE(editing::EditorSteps[1].Agit.Mode, int64_t(0));

    // A list left empty by the choices: the fields show no step.
    QueueAnswer(BoxAnswer::No);
    w->PrewashBox->setChecked(false);
    w->SuiteBox->setCurrentIndex(0);
    w->DeveloperBox->setCurrentIndex(IndexOfData(w->DeveloperBox, editing::DeveloperOfDevTime(rowC_)));
    // No suite, no pre-soak and a developer with no row leave an empty list, and the step fields
    // empty.
    QCOMPARE(editing::EditorSteps.size(), size_t(0));
    QCOMPARE(w->StepNameField->text(), QString());
    QCOMPARE(w->StepDurationField->text(), QString());
    // Three questions in all were shown during this test.
    QCOMPARE(ShownTexts().size(), 3);
}

QTEST_MAIN(EditorWindowTest)
void EditorWindowTest::storedTemperaturesThatAreNoNumber_data()
{
    QTest::addColumn<int>("stored");
    // One data row for each unreadable temperature the support table provides; the row carries its
    // index.
    for (size_t i = 0; i < testsupport::UnreadableTemperatures().size(); ++i)
        QTest::newRow(testsupport::UnreadableTemperatures()[i].Name) << static_cast<int>(i);
}

// Temperatures another program stored that are no temperature are shown as none: the process's
// fields are empty (never "+Infinity"), and no field or line of either scenario shows a number
// that is none.
void EditorWindowTest::storedTemperaturesThatAreNoNumber()
{
    QFETCH(int, stored);
    const testsupport::StoredTemperature& value = testsupport::UnreadableTemperatures()[static_cast<size_t>(stored)];
    const int64_t kit = AddScenario(QStringLiteral("Kit C-41"), 6, 0, 1);
    AddStep(kit, 1, QStringLiteral("Révélateur couleur"), 195, 0);
    const int64_t bw = AddScenario(QStringLiteral("HP5"), 7, rowB_);
    AddStep(bw, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 300, 2, Plan(2, 60, 60, 10, 0));
    // The value is stored for the process's target and tolerance, and for rowB_'s temperature.
    for (const char* sql : {"UPDATE developments SET target_temp = ? WHERE id = ?",
                            "UPDATE developments SET temp_tol = ? WHERE id = ?"})
        QVERIFY(testsupport::StoreTemperature(db_->Path(), sql, value, kit));
    QVERIFY(testsupport::StoreTemperature(db_->Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?", value,
                                          rowB_));
    // Collects every line edit and label text in the window and returns the first one that
    // contains any of the searched markers; an empty result means none does.
    const auto noNumberShown = [](QWidget* window) {
        QStringList texts;
        for (QLineEdit* field : window->findChildren<QLineEdit*>())
            texts << field->text();
        for (QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        for (const QString& text : texts)
            if (text.contains(QStringLiteral("inf"), Qt::CaseInsensitive) || text.contains(QStringLiteral("NaN"))
                || text.contains(QStringLiteral("-150")) || text.contains(QStringLiteral(" 0 °C")))
                return text;
        return QString();
    };

    auto process = editing::BuildScenarioEditorWindow(kit);
    QCOMPARE(process->TargetTempField->text(), QString());
    QCOMPARE(process->ToleranceField->text(), QString());
    QCOMPARE(noNumberShown(process->Dialog.get()), QString());
    process.reset();

    auto developer = editing::BuildScenarioEditorWindow(bw);
    QCOMPARE(noNumberShown(developer->Dialog.get()), QString());
}

#include "test_window_editor.moc"
