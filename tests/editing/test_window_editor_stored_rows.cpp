// The editor, the manager and the main window facing stored rows another program wrote: steps
// the program cannot read are said and never written over; an unchanged save changes no column;
// a suite is written only when its steps were changed in this editor.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "editing/EditorChoices.h"
#include "editing/EditorState.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioEditorWindow.h"
#include "editing/ScenarioManager.h"
#include "editing/ScenarioManagerData.h"
#include "platform/Labels.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "tests/editing/ModalScript.h"
#include "tests/support/ListViews.h"
#include "tests/support/StepLoads.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/RunSteps.h"
#include "tools/CompactList.h"

using namespace windowtest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;
using storage::StepDef;

namespace {

int64_t AddDevTime(const QString& developer, const QString& film, const QString& dilution, int64_t seconds)
{
    const int64_t developerId = storage::GetOrCreateNamedId(storage::NamedTable::Developers, developer);
    const int64_t filmId = storage::GetOrCreateNamedId(storage::NamedTable::Films, film);
    storage::UpsertDevTime(filmId, developerId, dilution, QStringLiteral("400"), 20, seconds);
    storage::BindInt(1, static_cast<int32_t>(filmId));
    storage::BindInt(2, static_cast<int32_t>(developerId));
    storage::BindText(3, dilution);
    return storage::QueryScalarInt(QStringLiteral(
        "SELECT MAX(id) FROM dev_times WHERE film_id = ? AND developer_id = ? AND dilution = ?"));
}

StepDef Step(const QString& label, int64_t seconds)
{
    StepDef step;
    step.Label = label;
    step.DurationSec = seconds;
    return step;
}

bool Exec(const QString& sql)
{
    return storage::ExecSql(sql) == 1;
}

// Every row of the tables a save may write, each value quoted as stored (its type shows).
QString Dump()
{
    QString out;
    for (const char* table : {"developments", "steps", "sequences", "sequence_steps"}) {
        const QString name = QString::fromLatin1(table);
        QStringList columns;
        if (storage::StartQuery(QStringLiteral("SELECT name FROM pragma_table_info('") + name + QStringLiteral("')")))
            while (storage::NextRow())
                columns << QStringLiteral("quote(") + storage::ColumnText(0) + QLatin1Char(')');
        storage::FinishQuery();
        out += name + QLatin1Char('\n');
        if (storage::StartQuery(QStringLiteral("SELECT ") + columns.join(QStringLiteral(" || '|' || "))
                                + QStringLiteral(" FROM ") + name + QStringLiteral(" ORDER BY rowid")))
            while (storage::NextRow())
                out += storage::ColumnText(0) + QLatin1Char('\n');
        storage::FinishQuery();
    }
    return out;
}

QStringList SuiteRows(int64_t suiteId)
{
    QStringList rows;
    storage::BindInt(1, static_cast<int32_t>(suiteId));
    storage::StartQuery(QStringLiteral(
        "SELECT label, duration_sec FROM sequence_steps WHERE sequence_id = ? ORDER BY position"));
    while (storage::NextRow())
        rows << storage::ColumnText(0) + QLatin1Char('|') + QString::number(storage::ColumnInt64(1));
    storage::FinishQuery();
    return rows;
}

QStringList Labels()
{
    QStringList labels;
    for (const StepDef& step : editing::EditorSteps)
        labels << step.Label;
    return labels;
}

void LinkSuite(int64_t scenario, int64_t suite)
{
    QVERIFY(Exec(QStringLiteral("UPDATE developments SET sequence_id = ") + QString::number(suite)
                 + QStringLiteral(" WHERE id = ") + QString::number(scenario)));
}

void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    field->insert(text);
}

} // namespace

class StoredRowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unreadableStepIsSaidAndNothingIsWritten_data();
    void unreadableStepIsSaidAndNothingIsWritten();
    void unreadableStepIsSaidWhenTheEditorOpens();
    void suiteWithAnUnreadableStepIsNeitherRewrittenNorDeleted();
    void newSuiteIsNotMadeWithoutAnUnreadableStep_data();
    void newSuiteIsNotMadeWithoutAnUnreadableStep();
    void managerSaysWhichStepCannotBeRead();
    void guardYesKeepsAnotherProgramsSuiteChange();
    void unchangedSaveChangesNoColumn();
    void unchangedSaveKeepsWhatTheProgramCouldNotRead_data();
    void unchangedSaveKeepsWhatTheProgramCouldNotRead();
    void chosenRowIsScrolledIntoView();
    void longSuiteNameEndsWithAnEllipsis();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    int64_t row_ = 0, suite_ = 0, scenario_ = 0;
};

void StoredRowsTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    editing::ResetEditorState();
    row_ = AddDevTime(QStringLiteral("Kodak HC-110"), QStringLiteral("Tri-X 400"), QStringLiteral("B"), 360);
    suite_ = storage::CreateSequence(QStringLiteral("N&B standard"),
                                     {Step(QStringLiteral("Arrêt"), 60), Step(QStringLiteral("Fixateur"), 300),
                                      Step(QStringLiteral("Lavage"), 600)},
                                     0);
    scenario_ = AddScenario(QStringLiteral("Tri-X HC-110"), 5, row_);
    AddStep(scenario_, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    LinkSuite(scenario_, suite_);
    QVERIFY(Exec(QStringLiteral("UPDATE developments SET memo_orig_sec = 360")));
    QVERIFY(row_ > 0 && suite_ > 0 && scenario_ > 0);
}

void StoredRowsTest::cleanup()
{
    editing::ResetEditorState();
    db_.reset();
    env_.reset();
}

// A step another program stored with a value the program cannot read: the editor leaves it out
// of its list, says where it is, and refuses every save of the scenario's steps, even after the
// list was rebuilt from other choices, writing nothing.
void StoredRowsTest::unreadableStepIsSaidAndNothingIsWritten_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    const QString own = QStringLiteral(
        "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, "
        "agit_dur_sec, agit_mid_sec, kind) VALUES (%1, 2, ");
    QTest::newRow("duration beyond 32 bits") << own + QStringLiteral("'Énorme', 3000000000, 0, 0, 0, 0, 0, 0)")
                                             << QStringLiteral("Énorme") << QStringLiteral("duration_sec")
                                             << QStringLiteral("3000000000");
    QTest::newRow("fraction in an agitation") << own + QStringLiteral("'Agit frac', 60, 2, 1.5, 60, 10, 0, 0)")
                                              << QStringLiteral("Agit frac") << QStringLiteral("agit_init_sec")
                                              << QStringLiteral("1.5");
    QTest::newRow("agitation beyond 32 bits") << own + QStringLiteral("'Big agit', 45, 2, 0, 9000000000, 10, 0, 0)")
                                              << QStringLiteral("Big agit") << QStringLiteral("agit_every_sec")
                                              << QStringLiteral("9000000000");
    QTest::newRow("text for a duration") << own + QStringLiteral("'Texte', 'deux minutes', 0, 0, 0, 0, 0, 0)")
                                         << QStringLiteral("Texte") << QStringLiteral("duration_sec")
                                         << QStringLiteral("deux minutes");
    QTest::newRow("suite step beyond 32 bits")
        << QStringLiteral("INSERT INTO sequence_steps (sequence_id, position, label, duration_sec) VALUES (%2, 9, "
                          "'Lavage long', 9000000000)")
        << QStringLiteral("Lavage long") << QStringLiteral("duration_sec") << QStringLiteral("9000000000");
}

void StoredRowsTest::unreadableStepIsSaidAndNothingIsWritten()
{
    QFETCH(QString, insert);
    QFETCH(QString, label);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QVERIFY(Exec(insert.replace(QStringLiteral("%1"), QString::number(scenario_))
                     .replace(QStringLiteral("%2"), QString::number(suite_))));
    const QString before = Dump();

    auto w = editing::BuildScenarioEditorWindow(scenario_);
    QCOMPARE(editing::EditorUnreadableSteps.size(), size_t(1));
    QVERIFY(!Labels().contains(label));
    const QString hint = w->HintText->text();
    QVERIFY2(hint.contains(QStringLiteral("« ") + label + QStringLiteral(" »")) && hint.contains(column)
                 && hint.contains(QStringLiteral("A : admin")),
             qPrintable(hint));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_unreadable_step"));

    const auto saveIsRefused = [&] {
        platform::dialogscript::Clear();
        QueueAnswer(BoxAnswer::Ok);
        w->SaveButton->click();
        QCOMPARE(w->SavedId, int64_t(0));
        QCOMPARE(ShownTexts().size(), 1);
        const QString text = ShownTexts().front();
        QVERIFY2(text.contains(QStringLiteral("Scénario « Tri-X HC-110 »")) && text.contains(label)
                     && text.contains(column) && text.contains(QStringLiteral("« ") + value + QStringLiteral(" »"))
                     && text.contains(QStringLiteral("page d'administration")),
                 qPrintable(text));
        QCOMPARE(Dump(), before);
    };
    saveIsRefused();
    // Steps edited, then the choices changed: the stored row is still there, still refused.
    w->SequenceList->selectRow(0);
    Type(w->StepDurationField, QStringLiteral("6:30"));
    w->ModifyButton->click();
    if (label == u"Lavage long")
        return;   // the suite's row: a list resting on no suite leaves it where it is
    QueueAnswer(BoxAnswer::No);
    w->SuiteBox->setCurrentIndex(0);   // "(aucune suite : développement seul)"
    QCOMPARE(editing::EditorSuiteId, int64_t(0));
    saveIsRefused();
}

// "Modifier..." says it before anything is edited, in a box over the editor.
void StoredRowsTest::unreadableStepIsSaidWhenTheEditorOpens()
{
    QVERIFY(Exec(QStringLiteral("UPDATE steps SET agit_mode = 2, agit_dur_sec = 2.5 WHERE development_id = ")
                 + QString::number(scenario_)));
    QueueAnswer(BoxAnswer::Ok);
    editingtest::WhenModalTitled(QStringLiteral("Modifier le scénario"), [](QDialog* d) { d->reject(); });
    QCOMPARE(editing::OpenScenarioEditor(scenario_, nullptr), int64_t(0));
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY(ShownTexts().front().startsWith(
        QStringLiteral("Une étape de ce scénario ne peut pas être lue ; elle n'est pas dans la liste.")));
    QVERIFY(ShownTexts().front().contains(QStringLiteral("agit_dur_sec contient « 2.5 »")));
    QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Modifier le scénario"));
}

// A suite holding a step that cannot be read: "Enregistrer la suite..." does not replace it, and
// "Supprimer" does not delete it (its users could not keep a copy of that step).
void StoredRowsTest::suiteWithAnUnreadableStepIsNeitherRewrittenNorDeleted()
{
    QVERIFY(Exec(QStringLiteral("UPDATE sequence_steps SET duration_sec = 'long' WHERE label = 'Lavage'")));
    const QString before = Dump();
    auto w = editing::BuildScenarioEditorWindow(scenario_);
    QCOMPARE(Labels(), (QStringList{QStringLiteral("Révélateur Kodak HC-110 B"), QStringLiteral("Arrêt"),
                                    QStringLiteral("Fixateur")}));
    w->SequenceList->selectRow(2);
    Type(w->StepNameField, QStringLiteral("Rinçage"));
    Type(w->StepDurationField, QStringLiteral("1:00"));
    w->AddButton->click();
    QueueAnswer(BoxAnswer::Yes);   // update the suite it rests on
    QueueAnswer(BoxAnswer::Ok);
    w->SaveSuiteButton->click();
    QCOMPARE(ShownTexts().size(), 2);
    QVERIFY2(ShownTexts().at(1).contains(QStringLiteral("suite « N&B standard », étape 3 « Lavage »")),
             qPrintable(ShownTexts().at(1)));
    QCOMPARE(Dump(), before);

    platform::dialogscript::Clear();
    QueueAnswer(BoxAnswer::Ok);
    w->DeleteSuiteButton->click();
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY(ShownTexts().front().contains(QStringLiteral("duration_sec contient « long »")));
    QCOMPARE(Dump(), before);
    // Deleted all the same by the data procedure, its users would lose the step: refused.
    QCOMPARE(editing::DeleteSuiteKeepingScenarios(suite_, 0), 0);
    QCOMPARE(Dump(), before);
}

// "Enregistrer la suite..." under a new name, or for a scenario without a suite, does not make a
// suite of the list when a step the editor could not read belongs to it: the new suite would
// lack it. A step it could not read before the developer is not the suite's: the suite is made.
void StoredRowsTest::newSuiteIsNotMadeWithoutAnUnreadableStep_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("withSuite");
    QTest::addColumn<QString>("refused");   // what the refusing box names; empty: the suite is made
    QTest::newRow("suite's step, new name")
        << QStringLiteral("UPDATE sequence_steps SET duration_sec = 'long' WHERE label = 'Lavage'") << true
        << QStringLiteral("suite « N&B standard », étape 3 « Lavage »");
    const QString own = QStringLiteral(
        "UPDATE developments SET sequence_id = NULL; "
        "INSERT INTO steps (development_id, position, label, duration_sec, kind) VALUES (%1, 2, 'Arrêt', 60, 0); ");
    QTest::newRow("own step after the developer, no suite")
        << own + QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) "
                                "VALUES (%1, 3, 'Lavage', 'long', 0)")
        << false << QStringLiteral("« Lavage »");
    QTest::newRow("own step before the developer, no suite")
        << own + QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) "
                                "VALUES (%1, 0, 'Trempage', 'long', 0)")
        << false << QString();
}

void StoredRowsTest::newSuiteIsNotMadeWithoutAnUnreadableStep()
{
    QFETCH(QString, setup);
    QFETCH(bool, withSuite);
    QFETCH(QString, refused);
    for (const QString& sql : setup.replace(QStringLiteral("%1"), QString::number(scenario_)).split(QStringLiteral("; ")))
        QVERIFY2(Exec(sql), qPrintable(sql));
    const QString before = Dump();
    auto w = editing::BuildScenarioEditorWindow(scenario_);
    QCOMPARE(editing::EditorUnreadableSteps.size(), size_t(1));
    if (withSuite)
        QueueAnswer(BoxAnswer::No);   // save under a new name
    QueueInput(QStringLiteral("Copie"), true);
    QueueAnswer(BoxAnswer::Ok);
    w->SaveSuiteButton->click();
    const int suites = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequences WHERE name = 'Copie'"));
    if (refused.isEmpty()) {
        QVERIFY2(suites == 1, qPrintable(ShownTexts().join(QLatin1Char('|'))));
        return;
    }
    const QString text = ShownTexts().isEmpty() ? QString() : ShownTexts().back();
    QVERIFY2(text.contains(refused) && text.contains(QStringLiteral("page d'administration")), qPrintable(text));
    QCOMPARE(suites, 0);
    QCOMPARE(Dump(), before);
    QCOMPARE(editing::EditorUnreadableSteps.size(), size_t(1));
}

// The manager's total does not add up a step it cannot read, and its detail says which one.
void StoredRowsTest::managerSaysWhichStepCannotBeRead()
{
    const int64_t other = AddScenario(QStringLiteral("Autre"), 6, row_);
    AddStep(other, 1, QStringLiteral("Révélateur"), 300, 2);
    QVERIFY(Exec(QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) VALUES (")
                 + QString::number(scenario_) + QStringLiteral(", 2, 'Agit frac', 60.5, 0)")));
    auto w = editing::BuildScenarioManagerWindow(nullptr);
    const int row = w->Rows->RowOfId(scenario_);
    QVERIFY(row >= 0);
    QCOMPARE(testsupport::ListCellText(w->List, row, 3), QStringLiteral("illisible"));
    QCOMPARE(testsupport::ListCellText(w->List, w->Rows->RowOfId(other), 3), QStringLiteral("05:00"));
    w->List->selectRow(row);
    const QString detail = w->Detail->text();
    QVERIFY2(detail.startsWith(timer::kUnreadableStepSentence), qPrintable(detail));
    QVERIFY2(detail.contains(QStringLiteral("étape 2 « Agit frac » (table steps, id ")), qPrintable(detail));
    QVERIFY(detail.contains(QStringLiteral("duration_sec contient « 60.5 »")));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("manager_unreadable_step"));
    w->List->selectRow(w->Rows->RowOfId(other));
    QVERIFY(!w->Detail->text().contains(timer::kUnreadableStepSentence));
}

// Two scenarios share a suite; another program lengthens one of its steps while the editor is
// open; the user changes only the developer step, then a choice, and answers Yes twice: the
// suite is not written, keeps the other program's change and its mark of an imported suite.
void StoredRowsTest::guardYesKeepsAnotherProgramsSuiteChange()
{
    const int64_t second = AddScenario(QStringLiteral("Second"), 6, row_);
    AddStep(second, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    LinkSuite(second, suite_);
    QVERIFY(Exec(QStringLiteral("INSERT INTO steps (development_id, position, label, duration_sec, kind) VALUES (")
                 + QString::number(scenario_) + QStringLiteral(", 0, 'Prémouillage', 60, 1)")));
    auto w = editing::BuildScenarioEditorWindow(scenario_);
    QVERIFY(w->PrewashBox->isChecked());
    QVERIFY(Exec(QStringLiteral("UPDATE sequence_steps SET duration_sec = 800 WHERE label = 'Lavage'")));

    w->SequenceList->selectRow(1);
    QCOMPARE(w->StepNameField->text(), QStringLiteral("Révélateur Kodak HC-110 B"));
    Type(w->StepDurationField, QStringLiteral("6:30"));
    w->ModifyButton->click();
    QueueAnswer(BoxAnswer::Yes);   // "Séquence modifiée"
    QueueAnswer(BoxAnswer::Yes);   // "Cette séquence repose sur la suite..."
    w->PrewashBox->setChecked(false);
    QCOMPARE(ShownTexts().size(), 2);
    QVERIFY(ShownTexts().at(1).startsWith(QStringLiteral("Cette séquence repose sur la suite « N&B standard »")));
    QCOMPARE(SuiteRows(suite_), (QStringList{QStringLiteral("Arrêt|60"), QStringLiteral("Fixateur|300"),
                                             QStringLiteral("Lavage|800")}));
    QCOMPARE(storage::QueryScalarInt(QStringLiteral("SELECT user_modified FROM sequences WHERE id = ")
                                     + QString::number(suite_)),
             0);
    // The list now rests on the suite as it stands; the save asks nothing and keeps it.
    QCOMPARE(editing::EditorSteps.back().DurationSec, int64_t(800));
    w->SaveButton->click();
    QCOMPARE(w->SavedId, scenario_);
    QCOMPARE(ShownTexts().size(), 2);
    QCOMPARE(SuiteRows(suite_).last(), QStringLiteral("Lavage|800"));
    for (int64_t id : {scenario_, second}) {
        std::vector<StepDef> steps;
        QCOMPARE(testsupport::LoadReadableStepsOfDevelopment(id, steps), 4);
        QCOMPARE(steps.back().DurationSec, int64_t(800));
    }
}

// Opened and saved without a change: no column of any row changes, whatever the rows hold that
// the editor could not read or show (temperatures that are no number, a suite without steps).
void StoredRowsTest::unchangedSaveChangesNoColumn()
{
    const int64_t empty = storage::CreateSequence(QStringLiteral("Vide"), {}, 0);
    QVERIFY(empty > 0);
    const int64_t kit = AddScenario(QStringLiteral("Kit C-41"), 7, 0, 1);
    AddStep(kit, 1, QStringLiteral("Révélateur couleur"), 195, 0);
    LinkSuite(kit, empty);
    LinkSuite(scenario_, empty);
    QVERIFY(Exec(QStringLiteral("UPDATE developments SET target_temp = 'trente-huit', temp_tol = -150, "
                                "notes = '  à garder  '")));
    for (const int64_t id : {kit, scenario_}) {
        const QString before = Dump();
        {
            auto w = editing::BuildScenarioEditorWindow(id);
            QCOMPARE(w->TargetTempField->text(), QString());
            QCOMPARE(w->SuiteBox->currentText(), QStringLiteral("Vide"));
            w->SaveButton->click();
            QCOMPARE(w->SavedId, id);
        }
        QCOMPARE(ShownTexts(), QStringList{});
        QCOMPARE(Dump(), before);
    }
    // A field typed into is written, and only that column.
    {
        auto w = editing::BuildScenarioEditorWindow(kit);
        Type(w->ToleranceField, QStringLiteral("0.3"));
        w->SaveButton->click();
        QCOMPARE(w->SavedId, kit);
    }
    const auto row = [](int64_t id) {
        storage::BindInt(1, static_cast<int32_t>(id));
        QString text;
        if (storage::StartQuery(QStringLiteral("SELECT quote(target_temp) || '|' || quote(temp_tol) || '|' || "
                                               "quote(notes) || '|' || quote(sequence_id) FROM developments WHERE id = ?"))
            && storage::NextRow())
            text = storage::ColumnText(0);
        storage::FinishQuery();
        return text;
    };
    QCOMPARE(row(kit), QStringLiteral("'trente-huit'|0.3|'  à garder  '|") + QString::number(empty));
    QCOMPARE(row(scenario_), QStringLiteral("'trente-huit'|-150.0|'  à garder  '|") + QString::number(empty));
}

// A value of the row the program reads as a default (a text for the origin time, a kind it does
// not know): a save with nothing changed writes neither, nor any other column.
void StoredRowsTest::unchangedSaveKeepsWhatTheProgramCouldNotRead_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::newRow("text for the origin time") << QStringLiteral("memo_orig_sec = 'douze'");
    QTest::newRow("unknown kind") << QStringLiteral("proc_kind = 3");
    QTest::newRow("both") << QStringLiteral("memo_orig_sec = 'douze', proc_kind = 3");
}

void StoredRowsTest::unchangedSaveKeepsWhatTheProgramCouldNotRead()
{
    QFETCH(QString, assignment);
    QVERIFY(Exec(QStringLiteral("UPDATE developments SET ") + assignment + QStringLiteral(" WHERE id = ")
                 + QString::number(scenario_)));
    const QString before = Dump();
    {
        auto w = editing::BuildScenarioEditorWindow(scenario_);
        QVERIFY(!w->ProcessBox->isChecked());
        w->SaveButton->click();
        QCOMPARE(w->SavedId, scenario_);
    }
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(Dump(), before);
}

// A development time far down the list is in view when the editor opens.
void StoredRowsTest::chosenRowIsScrolledIntoView()
{
    int64_t last = 0;
    for (int n = 1; n <= 60; ++n)
        last = AddDevTime(QStringLiteral("Kodak HC-110"), QStringLiteral("Film %1").arg(n, 2, 10, QLatin1Char('0')),
                          QStringLiteral("B"), 300 + n);
    const int64_t far = AddScenario(QStringLiteral("Loin"), 9, last);
    AddStep(far, 1, QStringLiteral("Révélateur Kodak HC-110 B"), 360, 2, Plan(2, 60, 60, 10, 0));
    auto w = editing::BuildScenarioEditorWindow(far);
    QCOMPARE(editing::SelectedItemData(w->DevTimeList), last);
    w->Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w->Dialog.get()));
    QTRY_VERIFY(w->DevTimeList->viewport()->rect().contains(
        w->DevTimeList->visualRect(w->DevTimeList->currentIndex()).center()));
    QVERIFY(w->DevTimeList->verticalScrollBar()->value() > 0);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_chosen_row_in_view"));
}

// A suite name longer than its box ends with "…"; a short one shows whole.
void StoredRowsTest::longSuiteNameEndsWithAnEllipsis()
{
    const QString longName = QStringLiteral("Suite de fin de développement noir et blanc avec bain d'arrêt, "
                                            "fixateur rapide et trois lavages successifs");
    const int64_t longSuite = storage::CreateSequence(longName, {Step(QStringLiteral("Fixateur"), 300)}, 0);
    LinkSuite(scenario_, longSuite);
    auto w = editing::BuildScenarioEditorWindow(scenario_);
    w->Tabs->setCurrentWidget(w->SuiteTab);
    w->Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w->Dialog.get()));
    QCOMPARE(w->SuiteBox->currentText(), longName);
    const QString shown = platform::ShownComboText(w->SuiteBox);
    QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < longName.size(), qPrintable(shown));
    QVERIFY(longName.startsWith(shown.chopped(1)));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("editor_long_suite_name"));
    w->SuiteBox->setCurrentIndex(w->SuiteBox->findText(QStringLiteral("N&B standard")));
    QCOMPARE(platform::ShownComboText(w->SuiteBox), QStringLiteral("N&B standard"));
}

QTEST_MAIN(StoredRowsTest)
#include "test_window_editor_stored_rows.moc"
