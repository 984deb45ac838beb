// Multi-column lists fit their box: every column keeps its width but the last, which takes the
// room that remains once the vertical scroll bar shows, so no horizontal scroll bar appears
// while the content fits.
#include <functional>
#include <memory>

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "editing/EditorChoices.h"
#include "editing/EditorState.h"
#include "editing/ScenarioEditor.h"
#include "editing/ScenarioEditorWindow.h"
#include "editing/ScenarioManager.h"
#include "editing/ScenarioManagerData.h"
#include "editing/WizardState.h"
#include "editing/WizardWindow.h"
#include "tests/editing/WizardTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/WindowArtifacts.h"
#include "tests/timer/test_window_support.h"
#include "timer/WindowCommands.h"
#include "tools/DevTimesManager.h"

using namespace windowtest;

namespace {

// Waits until the list is laid out in its shown window and checks the rule.
void CheckFits(QTableView* list, const QList<int>& widths, const QString& name)
{
    // QTest's QVERIFY and QCOMPARE macros return from this void helper at the first failed check,
    // so the later checks and the saved picture only happen once every earlier rule holds. The
    // window must be shown and exposed before any size is read, because header sections and scroll
    // bar visibility only settle after layout.
    QWidget* window = list->window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    QHeaderView* header = list->horizontalHeader();
    // The row's widths list must name one width per model column, so a row written for a list with
    // a different column count fails here before any width is compared.
    const int last = list->model()->columnCount() - 1;
    QCOMPARE(last + 1, widths.size());
    // The rule only matters when the vertical bar takes room from the last column, so a list with
    // too few rows to scroll fails with its own message. QTRY_ keeps processing events until the
    // condition holds or its default timeout passes.
    QTRY_VERIFY2(list->verticalScrollBar()->isVisible(), qPrintable(name + QStringLiteral(": too few rows")));
    QTRY_VERIFY2(!list->horizontalScrollBar()->isVisible(), qPrintable(name));
    // Every column before the last must keep exactly its fixed width, for example 480 then 90 for
    // the sequence list.
    for (int c = 0; c < last; ++c)
        QCOMPARE(header->sectionSize(c), widths[c]);
    // The last column ends inside the box, and holds its title and the widest of its cells.
    QVERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last) <= list->viewport()->width(),
             qPrintable(name));
    // sectionSizeHint covers the title. The loop below measures each cell of the last column with
    // the list's own font and keeps the widest, so a shrunk last column that would clip a cell
    // fails.
    QVERIFY2(header->sectionSize(last) >= header->sectionSizeHint(last), qPrintable(name));
    int widest = 0;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->model()->index(r, last).data().toString()));
    QVERIFY2(header->sectionSize(last) >= widest, qPrintable(name));
    // Saves a picture of the window under a name built from the row key, for example
    // list_columns_editor_sequence.
    testsupport::SaveWindowArtifact(window, QStringLiteral("list_columns_") + name);
}

} // namespace

// Runs one data-driven test once per row of listsFitTheirBox_data, with init and cleanup around
// each row.
class ListColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsFitTheirBox_data();
    void listsFitTheirBox();

private:
    // Both are created in init and destroyed in cleanup, so each row gets a fresh environment and
    // temporary database.
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

void ListColumnsTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Enough rows of one developer, and enough scenarios, for every list to scroll.
    for (int i = 0; i < 40; ++i)
        QVERIFY(wizardtest::AddDevTime(QStringLiteral("Aaa Dev"), QStringLiteral("Film ") + QString::number(i),
                                       QStringLiteral("1+1"), QStringLiteral("400"), 20, 390 + i)
                > 0);
    // The smallest development id is taken as the source of the twenty copies, and it must be
    // positive for the copies to be made.
    const int64_t source = storage::QueryScalarInt(QStringLiteral("SELECT MIN(id) FROM developments"));
    QVERIFY(source > 0);
    for (int i = 0; i < 20; ++i)
        QVERIFY(editing::CopyScenario(source, QStringLiteral("Copie ") + QString::number(i)) > 0);
}

void ListColumnsTest::cleanup()
{
    // Clears the global window command table and the wizard and editor globals before the database
    // goes, so no row sees state left by the previous one. The database is released before the
    // environment, the reverse of the order in which init creates them.
    timer::WindowCommands = timer::WindowCommandTable{};
    editing::ResetWizardState();
    editing::ResetEditorState();
    db_.reset();
    env_.reset();
}

void ListColumnsTest::listsFitTheirBox_data()
{
    // Each row gives the key that listsFitTheirBox switches on and the expected column widths from
    // left to right.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("development-time manager") << QStringLiteral("devtimes_manager")
                                              << QList<int>{200, 280, 130, 100, 110, 90};
    QTest::newRow("editor, development times") << QStringLiteral("editor_devtimes")
                                               << QList<int>{430, 140, 120, 130, 110};
    QTest::newRow("editor, sequence") << QStringLiteral("editor_sequence") << QList<int>{480, 90, 370};
    QTest::newRow("wizard, development times") << QStringLiteral("wizard_devtimes")
                                               << QList<int>{250, 110, 70, 100, 80};
    QTest::newRow("scenario manager") << QStringLiteral("scenario_manager") << QList<int>{380, 90, 110, 90, 60};
}

void ListColumnsTest::listsFitTheirBox()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, widths);
    // The key picks which window to build and which of its lists to check. Each window is held in
    // w until the end of its branch, while CheckFits runs.
    if (list == QStringLiteral("devtimes_manager")) {
        auto w = tools::BuildDevTimesManagerWindow(nullptr);
        CheckFits(w->List, widths, list);
    } else if (list.startsWith(QStringLiteral("editor_"))) {
        auto w = editing::BuildScenarioEditorWindow(0);
        // Choosing the developer added in init fills the lists with its forty rows, enough for the
        // vertical bar to show.
        w->DeveloperBox->setCurrentIndex(w->DeveloperBox->findText(QStringLiteral("Aaa Dev")));
        if (list == QStringLiteral("editor_devtimes")) {
            CheckFits(w->DevTimeList, widths, list);
        } else {
            // The sequence grid is filled from the global EditorSteps, here twelve steps of 60
            // each. Its tab is made current so the list is visible when CheckFits shows the
            // window.
            editing::EditorSteps.clear();
            for (int i = 0; i < 12; ++i)
                editing::EditorSteps.push_back(wizardtest::Step(QStringLiteral("Étape ") + QString::number(i), 60));
            editing::FillSequenceGrid(0);
            w->Tabs->setCurrentWidget(w->SuiteTab);
            CheckFits(w->SequenceList, widths, list);
        }
    } else if (list == QStringLiteral("wizard_devtimes")) {
        auto w = editing::BuildWizardWindow(nullptr);
        w->DeveloperBox->setCurrentIndex(w->DeveloperBox->findText(QStringLiteral("Aaa Dev")));
        w->NextButton->click();   // black and white: the developer's page
        CheckFits(w->RowList, widths, list);
    } else {
        // Any other key is the scenario manager, whose list holds the developments from init plus
        // the twenty copies.
        auto w = editing::BuildScenarioManagerWindow(nullptr);
        CheckFits(w->List, widths, list);
    }
}

// QTEST_MAIN creates the application and runs every slot. Including the moc output is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ListColumnsTest)
#include "test_window_list_columns.moc"
