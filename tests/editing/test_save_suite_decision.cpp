/*
 * Tests how SaveScenario handles the suite a scenario references. The fixture stores a three-step
 * suite used by two scenarios and loads the first into the editor, so EditorSteps holds its two
 * own steps followed by the suite's three. When the save runs, it compares the suite part with the
 * snapshot taken by RememberSuiteStepsAsLoaded. If the suite is unchanged, the scenario just
 * references it; if retouched, the save asks whether to change the suite everywhere (Yes), keep a
 * copy of its own (No) or Cancel; if every suite step was removed, the reference is dropped.
 * SaveFaultTest makes writes fail inside the save and uses snapshots to check that nothing changed
 * and no transaction stayed open.
 */
#include <sqlite3.h>

#include "editing/EditorState.h"
#include "tests/editing/ScenarioFixtures.h"
#include "timer/RunSteps.h"

namespace {

using namespace scenariotest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::Shown;

// A suite used by two scenarios; the editor edits the first one, whose sequence was loaded as
// the editor loads it (own steps, then the suite's).
class SuiteDecisionTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"), QStringLiteral("400"),
                      20, 360);
        suiteSteps = {Step(QStringLiteral("Arrêt"), 30, 0, Preset(2)), Step(QStringLiteral("Fixateur"), 300, 0, Preset(1)),
                      Step(QStringLiteral("Lavage"), 600, 0, Preset(0))};
        suite = Suite(QStringLiteral("Fin N&B"), suiteSteps);
        // The own steps are a 60 s prewash and the 360 s developer, so index 3 of the loaded
        // sequence is the suite's fixer.
        own = {Step(QStringLiteral("Prémouillage"), 60, 1), Step(QStringLiteral("Révélateur HC-110 B"), 360, 2, Preset(1))};
        mine = Scenario(QStringLiteral("Mien"), own, suite, row);
        other = Scenario(QStringLiteral("Autre"), {Step(QStringLiteral("Révélateur X"), 400, 2)}, suite);
        Edit(mine);
    }

    // Edit loads a scenario the way the editor does: steps read from storage, plus the row and the
    // suite. The snapshot of the suite steps is taken last so it matches those steps.
    void Edit(int64_t id)
    {
        editing::EditorDevelopmentId = id;
        editing::EditorSteps = StoredSteps(id);
        editing::EditorDevTimeId = row;
        editing::EditorSuiteId = suite;
        editing::EditorSuiteName = QStringLiteral("Fin N&B");
        editing::RememberSuiteStepsAsLoaded();
    }

    int64_t row = 0;
    int64_t suite = 0;
    int64_t mine = 0;
    int64_t other = 0;
    std::vector<StepDef> suiteSteps;
    std::vector<StepDef> own;
};

TEST_F(SuiteDecisionTest, UnchangedSuiteIsReferencedWithoutQuestion)
{
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(mine), suite);
    EXPECT_EQ(OwnStepCount(mine), 2);
    EXPECT_EQ(editing::CompareStepDefs(StoredSteps(mine), editing::EditorSteps), 0);
    // With only one suite in the table, this reads its user_modified flag, which stays 0 when the
    // suite is merely referenced.
    EXPECT_EQ(Count(QStringLiteral("SELECT user_modified FROM sequences")), 0);
}

TEST_F(SuiteDecisionTest, RetouchedSuiteAnswers)
{
    struct Case {
        const char* What;
        BoxAnswer Answer;
        int64_t Saved;             // 0: nothing saved
        int64_t Reference;         // the scenario's suite after the save
        int OwnSteps;
        int64_t FixerInSuite;      // the suite's fixer time after the save
        int Backups;
    };
    // On Yes, the suite's fixer becomes 420 everywhere, the reference stays, two own steps remain
    // and one backup is made. On No, the reference is dropped, all five steps become the
    // scenario's own, and the suite keeps 300. On Cancel, nothing is saved and nothing changes.
    const Case cases[] = {
        {"Yes: the suite changes everywhere", BoxAnswer::Yes, 1, 1, 2, 420, 1},
        {"No: a copy of its own", BoxAnswer::No, 1, 0, 5, 300, 0},
        {"Cancel: nothing saved", BoxAnswer::Cancel, 0, 1, 2, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from the stored state of the fixture.
        ASSERT_EQ(storage::ReplaceSequenceSteps(suite, suiteSteps, 0), 1);
        timer::DevelopmentRecord record;
        ASSERT_EQ(timer::LoadDevelopment(mine, record), 1);
        record.SequenceId = suite;
        ASSERT_EQ(editing::WriteScenario(record, own, 0), mine);
        ClearBackups();
        platform::dialogscript::Clear();

        Edit(mine);
        // Index 3 is two own steps plus suite index 1, the fixer, which goes from 300 to 420.
        editing::EditorSteps[3].DurationSec = 420;   // the suite's fixer
        const std::vector<StepDef> edited = editing::EditorSteps;
        QueueAnswer(c.Answer);
        const int64_t id = editing::SaveScenario(QStringLiteral("Mien"), 0);
        EXPECT_EQ(id, c.Saved != 0 ? mine : 0);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].Headline, QStringLiteral("Suite modifiée"));
        // "2 scénario(s)" counts mine and other, the two users of the suite.
        EXPECT_EQ(Shown()[0].Text,
                  QStringLiteral("Vous avez retouché les étapes de la suite « Fin N&B ».\nCette suite est utilisée par "
                                 "2 scénario(s).\n\nOui : modifier la suite PARTOUT (tous les scénarios qui la "
                                 "référencent)\nNon : garder ces étapes pour CE scénario seulement (copie "
                                 "autonome)\nAnnuler : revenir à la fenêtre"));
        EXPECT_EQ(SuiteOf(mine), c.Reference != 0 ? suite : 0);
        EXPECT_EQ(OwnStepCount(mine), c.OwnSteps);
        // The suite keeps its three steps in every case; index 1 is the fixer.
        ASSERT_EQ(SuiteSteps(suite).size(), 3u);
        EXPECT_EQ(SuiteSteps(suite)[1].DurationSec, c.FixerInSuite);
        EXPECT_EQ(BackupCount(), c.Backups);
        if (c.Saved != 0) {
            EXPECT_EQ(editing::CompareStepDefs(StoredSteps(mine), edited), 0) << "the scenario runs what was edited";
        }
        if (c.Answer == BoxAnswer::Yes) {
            EXPECT_EQ(Count(QStringLiteral("SELECT user_modified FROM sequences WHERE id = ") + QString::number(suite)), 1);
            // other has one own step, so its index 2 is the suite's fixer, which reads 420 after
            // Yes.
            EXPECT_EQ(StoredSteps(other)[2].DurationSec, 420) << "the other user runs the new suite";
            EXPECT_TRUE(BackupNames().join(QLatin1Char('|')).contains(QStringLiteral("modification_suite")));
        } else {
            // On No or Cancel, other still runs the old suite: the wash at 600 s and the fixer at
            // 300 s.
            EXPECT_EQ(StoredSteps(other).back().DurationSec, 600);
            EXPECT_EQ(StoredSteps(other)[2].DurationSec, 300);
        }
    }
}

TEST_F(SuiteDecisionTest, EverySuiteStepDeletedDropsTheReferenceWithoutQuestion)
{
    // Cutting the sequence to two steps removes all three suite steps. The reference is dropped
    // without a question, and the suite itself keeps its three steps.
    editing::EditorSteps.resize(2);
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(mine), 0);
    EXPECT_EQ(editing::CompareStepDefs(StoredSteps(mine), own), 0);
    EXPECT_EQ(SuiteSteps(suite).size(), 3u);
}

TEST_F(SuiteDecisionTest, OwnStepsOfKindZeroStayTheScenariosOwn)
{
    // An older scenario: its own rinse of kind 0 after the developer, then the suite.
    const std::vector<StepDef> withRinse = {own[0], own[1], Step(QStringLiteral("Rinçage"), 45)};
    const int64_t old = Scenario(QStringLiteral("Ancien"), withRinse, suite, row);
    Edit(old);
    ASSERT_EQ(editing::EditorSteps.size(), 6u);

    // Saved unchanged: nothing asked, the rinse stays its own step.
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Ancien"), 0), old);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(old), suite);
    EXPECT_EQ(OwnStepCount(old), 3);
    EXPECT_EQ(Labels(StoredSteps(old)), Labels(editing::EditorSteps));

    // A suite step retouched, Yes: only the suite's steps go into the suite.
    Edit(old);
    // The last step is the suite's wash, not the own rinse, so this retouches the suite.
    editing::EditorSteps.back().DurationSec = 900;
    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Ancien"), 0), old);
    // Three users now: mine, other and the old scenario.
    EXPECT_EQ(Shown()[0].Text.contains(QStringLiteral("utilisée par 3 scénario(s)")), true);
    // The suite keeps exactly its three steps. The rinse, though placed before them, is not moved
    // into the suite on Yes.
    EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    EXPECT_EQ(SuiteSteps(suite).back().DurationSec, 900);
    EXPECT_EQ(OwnStepCount(old), 3);
    EXPECT_EQ(Labels(StoredSteps(old)), Labels(editing::EditorSteps));
    EXPECT_EQ(Labels(StoredSteps(other)),
              (QStringList{QStringLiteral("Révélateur X"), QStringLiteral("Arrêt"), QStringLiteral("Fixateur"),
                           QStringLiteral("Lavage")}));
}

TEST_F(SuiteDecisionTest, StepAddedBeforeTheSuiteStaysInPlace)
{
    // Index 2 falls right after the two own steps and before the suite, so the new step counts as
    // the scenario's own and no question is asked.
    editing::EditorSteps.insert(editing::EditorSteps.begin() + 2, Step(QStringLiteral("Bain d'arrêt maison"), 20));
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(mine), suite);
    EXPECT_EQ(Labels(StoredSteps(mine)), Labels(editing::EditorSteps));
    EXPECT_EQ(SuiteSteps(suite).size(), 3u);
}

TEST_F(SuiteDecisionTest, StepAddedAfterTheSuiteGoesIntoItOnYes)
{
    // Added after the suite's last step, it is marked as the suite's (as the editor's "Ajouter
    // après" marks it).
    StepDef wetting = Step(QStringLiteral("Mouillant"), 60);
    // FromSuite makes the added step a change to the suite. On Yes it is appended to the suite,
    // and the scenario keeps its two own steps.
    wetting.FromSuite = true;
    editing::EditorSteps.push_back(wetting);
    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"),
                                               QStringLiteral("Lavage"), QStringLiteral("Mouillant")}));
    EXPECT_EQ(OwnStepCount(mine), 2);
}

TEST_F(SuiteDecisionTest, FailedSuiteUpdateStopsTheSave)
{
    editing::EditorSteps.back().DurationSec = 700;
    // This trigger makes every insert into sequence_steps fail with the message 'refused'.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("CREATE TRIGGER refuse_suite BEFORE INSERT ON sequence_steps "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(platform::BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), 0);
    ASSERT_EQ(Shown().size(), 2u);
    // The error box adds SQLite's message after a blank line. The save returns 0, and the suite's
    // wash is still 600, so the failed update left the suite as it was.
    EXPECT_EQ(Shown()[1].Text, QStringLiteral("La suite n'a pas pu être mise à jour.\n\nrefused"));
    EXPECT_EQ(Shown()[1].Icon, platform::BoxIcon::Stop);
    EXPECT_EQ(SuiteSteps(suite).back().DurationSec, 600);
}

// Another program changes the suite while the editor holds it: the save compares the suite's
// steps with the suite as the editor loaded it, asks only about changes made here, and never
// puts the other program's change back.
TEST_F(SuiteDecisionTest, SuiteComparedAsTheEditorLoadedIt)
{
    // Another connection's change sets the stored wash to 700 while the editor still holds 600.
    // Since the editor's suite steps equal its snapshot, no question is asked, the suite keeps
    // 700, and both scenarios run 700.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE sequence_steps SET duration_sec = 700 WHERE label = 'Lavage'")), 1);
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(mine), suite);
    EXPECT_EQ(OwnStepCount(mine), 2);
    EXPECT_EQ(SuiteSteps(suite).back().DurationSec, 700);
    EXPECT_EQ(StoredSteps(other).back().DurationSec, 700);

    // The suite deleted meanwhile: the scenario keeps the steps it showed as its own.
    Edit(mine);
    // Every reference is cleared first so DeleteSuiteRows can remove the suite. The save then
    // stores all the shown steps as the scenario's own, with no reference.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = NULL")), 1);
    ASSERT_EQ(editing::DeleteSuiteRows(suite), 1);
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(mine), 0);
    EXPECT_EQ(editing::CompareStepDefs(StoredSteps(mine), editing::EditorSteps), 0);
}

// The suite update promised a copy of the database first: without one, the user is asked.
TEST_F(SuiteDecisionTest, SuiteChangeWithoutACopyAsksFirst)
{
    // No is tried first, then Yes. Each pass clears the boxes, makes backups impossible again and
    // reloads the editor.
    for (BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == BoxAnswer::Yes ? "Yes" : "No");
        platform::dialogscript::Clear();
        MakeBackupsImpossible();
        Edit(mine);
        editing::EditorSteps[3].DurationSec = 420;
        // The first Yes answers the suite question; the second answer is to going on without a
        // copy. No leaves the fixer at 300 and returns 0, while Yes saves mine with 420.
        QueueAnswer(BoxAnswer::Yes);
        QueueAnswer(answer);
        const int64_t saved = editing::SaveScenario(QStringLiteral("Mien"), 0);
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[1].Headline, QStringLiteral("Sauvegarde impossible"));
        EXPECT_EQ(Shown()[1].Text, NoCopyQuestion(QStringLiteral("la modification de la suite")));
        EXPECT_EQ(Shown()[1].Icon, platform::BoxIcon::Caution);
        EXPECT_EQ(saved, answer == BoxAnswer::Yes ? mine : 0);
        EXPECT_EQ(SuiteSteps(suite)[1].DurationSec, answer == BoxAnswer::Yes ? 420 : 300);
    }
}

// A new scenario that replaces another and changes its suite: both copies are asked for before
// anything is written, so No to going on without the second leaves the suite as it was.
TEST_F(SuiteDecisionTest, NoCopyForTheReplacementLeavesTheSuiteUnchanged)
{
    MakeBackupsImpossible();
    Edit(mine);
    // With id 0, the save is a new scenario, so naming it "Autre" brings up the replace question
    // first.
    editing::EditorDevelopmentId = 0;
    editing::EditorSteps[3].DurationSec = 420;
    QueueAnswer(BoxAnswer::Yes);   // replace "Autre"
    QueueAnswer(BoxAnswer::Yes);   // change the suite everywhere
    QueueAnswer(BoxAnswer::Yes);   // without the suite's copy
    QueueAnswer(BoxAnswer::No);    // but not without the replacement's
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Autre"), 0), 0);
    ASSERT_EQ(Shown().size(), 4u);
    EXPECT_EQ(Shown()[2].Text, NoCopyQuestion(QStringLiteral("la modification de la suite")));
    // The two copy questions come suite first, then replacement. Because No to the last one stops
    // the save before any write, the suite, its user_modified flag and "Autre" all stay as they
    // were.
    EXPECT_EQ(Shown()[3].Text, NoCopyQuestion(QStringLiteral("le remplacement du scénario")));
    EXPECT_EQ(SuiteSteps(suite)[1].DurationSec, 300);
    EXPECT_EQ(Count(QStringLiteral("SELECT user_modified FROM sequences")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments WHERE id = ") + QString::number(other)), 1);
}

// ---- Failures inside the write: nothing of the save remains.

class SaveFaultTest : public SuiteDecisionTest {
protected:
    // The snapshot lists scenarios and steps ordered by id and includes sort_order and position,
    // so any reorder also shows as a change.
    struct Snapshot {
        QStringList Names;
        QStringList Steps;
    };
    Snapshot Take()
    {
        Snapshot s;
        if (storage::StartQuery(QStringLiteral("SELECT id || ':' || name || ':' || COALESCE(sequence_id, 0) || ':' || "
                                               "sort_order FROM developments ORDER BY id"))) {
            while (storage::NextRow())
                s.Names << storage::ColumnText(0);
        }
        storage::FinishQuery();
        if (storage::StartQuery(QStringLiteral("SELECT development_id || ':' || position || ':' || label || ':' || "
                                               "duration_sec FROM steps ORDER BY id"))) {
            while (storage::NextRow())
                s.Steps << storage::ColumnText(0);
        }
        storage::FinishQuery();
        return s;
    }
    // Besides the rows, this checks that no transaction is left open and that the last box shows
    // the given message with the Stop icon.
    void ExpectUnchanged(const Snapshot& before,
                         const QString& message = QStringLiteral("Le scénario n'a pas pu être enregistré."))
    {
        const Snapshot after = Take();
        EXPECT_EQ(after.Names, before.Names);
        EXPECT_EQ(after.Steps, before.Steps);
        EXPECT_FALSE(storage::TransactionIsOpen());
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().back().Text, message);
        EXPECT_EQ(Shown().back().Icon, platform::BoxIcon::Stop);
    }
};

TEST_F(SaveFaultTest, StepInsertRefusedInTheMiddle)
{
    // Only a step labelled "Refusée" is refused, so the inserts before it succeed first and must
    // be undone.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("CREATE TRIGGER refuse_step BEFORE INSERT ON steps "
                                              "WHEN NEW.label = 'Refusée' BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    struct Case {
        const char* What;
        int64_t Editing;
        const char* Name;
        std::vector<BoxAnswer> Answers;
    };
    const Case cases[] = {
        {"update", 0, "Mien", {}},
        {"new", -1, "Nouveau", {}},
        {"replacement", -1, "Autre", {BoxAnswer::Yes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        platform::dialogscript::Clear();
        Edit(mine);
        editing::EditorDevelopmentId = c.Editing == 0 ? mine : 0;
        // With no suite, the whole sequence is own steps and no suite question comes in between.
        editing::EditorSuiteId = 0;
        // At index 1 it follows the prewash, so the prewash is inserted before the failing insert.
        editing::EditorSteps.insert(editing::EditorSteps.begin() + 1, Step(QStringLiteral("Refusée"), 10));
        const Snapshot before = Take();
        for (BoxAnswer a : c.Answers)
            QueueAnswer(a);
        // The Ok answers the error box.
        QueueAnswer(BoxAnswer::Ok);
        EXPECT_EQ(editing::SaveScenario(QString::fromUtf8(c.Name), 0), 0);
        ExpectUnchanged(before, QStringLiteral("Le scénario n'a pas pu être enregistré.\n\nrefused"));
    }
}

TEST_F(SaveFaultTest, DurationBeyondThe32BitRangeIsRefused)
{
    Edit(mine);
    // 2147483648 is one above the largest 32-bit signed value, 2147483647. The save is refused and
    // nothing is written.
    editing::EditorSteps[1].DurationSec = 2147483648LL;
    const Snapshot before = Take();
    QueueAnswer(BoxAnswer::Yes);   // the one-hour question
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), 0);
    ExpectUnchanged(before);

    // The largest duration a column holds is saved as it is.
    platform::dialogscript::Clear();
    editing::EditorSteps[1].DurationSec = 2147483647LL;
    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), mine);
    // 2147483647 is stored and read back unchanged.
    EXPECT_EQ(StoredSteps(mine)[1].DurationSec, 2147483647LL);
}

TEST_F(SaveFaultTest, ScenarioDeletedMeanwhileIsNotSaved)
{
    Edit(mine);
    editing::EditorSuiteId = 0;
    storage::BindInt(1, static_cast<int32_t>(mine));
    // mine is deleted behind the editor's back, so the update has no row to write to.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM developments WHERE id = ?")), 1);
    const Snapshot before = Take();
    QueueAnswer(BoxAnswer::Ok);
    // The save returns 0 with an error box, and the deleted row is not created again.
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), 0);
    ExpectUnchanged(before);
}

TEST_F(SaveFaultTest, CommitRefusedWhileAnotherConnectionReads)
{
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.Path().toUtf8().constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The reader's open transaction keeps the read it started until the COMMIT below, which blocks
    // the save's commit.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM developments;", nullptr, nullptr, nullptr), SQLITE_OK);
    // A zero wait makes the blocked commit fail at once instead of waiting.
    storage::SetStatementBusyWaitMs(0);

    Edit(mine);
    editing::EditorSteps[1].DurationSec = 480;
    const Snapshot before = Take();
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), 0);

    // The reader is committed and closed, and the 5000 ms wait restored, before the checks read
    // the database.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    storage::SetStatementBusyWaitMs(5000);
    // The box says why: another program holds the database.
    ExpectUnchanged(before, QStringLiteral("Le scénario n'a pas pu être enregistré.\n\n"
                                           "La base de données est occupée par un autre programme.\n"
                                           "database is locked"));
    // The developer step still holds its stored 360 s, not the edited 480.
    EXPECT_EQ(StoredSteps(mine)[1].DurationSec, 360);
}

} // namespace
