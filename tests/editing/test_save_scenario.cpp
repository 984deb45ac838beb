/*
 * Tests SaveScenario against a fixture database that holds two development times for the same film
 * and developer, one suite, and another scenario that uses the suite. Each test sets the editor
 * globals (scenario id, prewash, development-time row, suite, steps) the way the editor would,
 * then scripts the answers to the boxes the save may show. It calls SaveScenario with a name and a
 * process flag, where 1 means a process scenario. Results are read back through
 * timer::LoadDevelopment and the fixture's counting helpers. A return of 0 means nothing was
 * saved; a positive value is the saved scenario's id, and Shown() lists the boxes in the order
 * they appeared.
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

const QString kNotSaved = QStringLiteral("Le scénario n'a pas pu être enregistré.");

// A database with one development time, one suite used by one other scenario, and the editor
// holding the sequence built from them, as for a new scenario.
class SaveTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // row is the 360 s time and otherRow the 720 s time for the same film, developer and ISO.
        // The memo test relies on these two values.
        row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"), QStringLiteral("400"),
                      20, 360);
        otherRow = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("H"),
                           QStringLiteral("400"), 20, 720);
        suite = Suite(QStringLiteral("Fin N&B"), {Step(QStringLiteral("Arrêt"), 30, 0, Preset(2)),
                                                  Step(QStringLiteral("Fixateur"), 300, 0, Preset(1))});
        other = Scenario(QStringLiteral("Autre"), {Step(QStringLiteral("Révélateur X"), 400, 2)}, suite);
        // The editor starts as for a new scenario: prewash on, row chosen, and the suite attached.
        ChooseNew(1, row, suite);
    }

    // ChooseNew resets the editor to a new scenario (id 0) and rebuilds EditorSteps through
    // BuildScenarioSequence from the prewash flag, a fixed 60 s prewash, the chosen row and the
    // suite. The suite name is set to "Fin N&B" even when suiteId is 0. The DevTimeRow that is
    // filled in is discarded.
    void ChooseNew(int prewash, int64_t devTime, int64_t suiteId)
    {
        editing::EditorDevelopmentId = 0;
        editing::EditorPrewashOn = prewash;
        editing::EditorPrewashSec = 60;
        editing::EditorDevTimeId = devTime;
        editing::EditorSuiteId = suiteId;
        editing::EditorSuiteName = QStringLiteral("Fin N&B");
        storage::DevTimeRow loaded;
        editing::BuildScenarioSequence(editing::EditorSteps, prewash, 60, devTime, suiteId, loaded, unreadable_);
        // This runs after the sequence is built, so the remembered suite steps match the ones just
        // put into EditorSteps.
        editing::RememberSuiteStepsAsLoaded();
    }

    int64_t FindScenario(int64_t id)
    {
        // COALESCE(MAX(id), 0) turns "no such row" into 0, so the result is either the id itself
        // or 0.
        return Count(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM developments WHERE id = ") + QString::number(id));
    }

    timer::DevelopmentRecord Load(int64_t id)
    {
        timer::DevelopmentRecord record;
        // EXPECT is used rather than ASSERT so that a failed load still returns a default record
        // and the test goes on; the id is printed with the failure.
        EXPECT_EQ(timer::LoadDevelopment(id, record), 1) << id;
        return record;
    }

    int64_t row = 0;
    int64_t otherRow = 0;
    int64_t suite = 0;
    int64_t other = 0;
};

TEST_F(SaveTest, NewScenarioReferencesItsSuiteAndStoresOnlyItsOwnSteps)
{
    // The edited steps are copied before saving so the stored sequence can be compared with
    // exactly what the editor held.
    const std::vector<StepDef> edited = editing::EditorSteps;
    const int64_t id = editing::SaveScenario(QStringLiteral("Tri-X HC-110"), 0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(Shown().empty());
    const timer::DevelopmentRecord record = Load(id);
    EXPECT_EQ(record.Name, QStringLiteral("Tri-X HC-110"));
    EXPECT_EQ(record.DevTimeId, row);
    EXPECT_EQ(record.SequenceId, suite);
    EXPECT_EQ(record.Active, 1);
    EXPECT_EQ(record.ProcKind, 0);
    EXPECT_EQ(record.MemoOrigSec, 360);
    // The new row's sort_order equals the table's maximum, which puts it after every other
    // scenario.
    EXPECT_EQ(Count(QStringLiteral("SELECT sort_order FROM developments WHERE id = ") + QString::number(id)),
              Count(QStringLiteral("SELECT MAX(sort_order) FROM developments")));
    // Only the scenario's own steps (2 here) are stored on its row; the suite's steps stay in the
    // suite, reached through SequenceId. StoredSteps must still give back the full edited
    // sequence.
    EXPECT_EQ(OwnStepCount(id), 2);
    EXPECT_EQ(editing::CompareStepDefs(StoredSteps(id), edited), 0);
    EXPECT_EQ(BackupCount(), 0);
}

TEST_F(SaveTest, NameClashes)
{
    // mine is a second scenario with no suite (0) on row; the cases edit either it or a new
    // scenario.
    const int64_t mine = Scenario(QStringLiteral("Mien"), {Step(QStringLiteral("Révélateur HC-110 B"), 360, 2)}, 0, row);
    struct Case {
        const char* What;
        int64_t Editing;
        const char* Name;
        std::vector<BoxAnswer> Answers;
        bool Saved;
        const char* Box;   // headline of the box shown, or nullptr
    };
    // Keeping its own name saves mine in place without a box. Renaming onto "Autre" is refused
    // with one Ok box. "autre" differs only in letter case and is accepted. A new scenario named
    // "Autre" is asked about under "Scénario existant", and No saves nothing.
    const Case cases[] = {
        {"own name kept", mine, "Mien", {}, true, nullptr},
        {"rename onto another", mine, "Autre", {BoxAnswer::Ok}, false, "Enregistrer"},
        {"letter case only", mine, "autre", {}, true, nullptr},
        {"new under an existing name, No", 0, "Autre", {BoxAnswer::No}, false, "Scénario existant"},
    };
    for (const Case& c : cases) {
        platform::dialogscript::Clear();
        // ChooseNew resets the editor each time, then EditorDevelopmentId is overwritten so the
        // case chooses between updating mine and creating a new scenario (0).
        ChooseNew(0, row, 0);
        editing::EditorDevelopmentId = c.Editing;
        for (BoxAnswer a : c.Answers)
            QueueAnswer(a);
        const int count = Count(QStringLiteral("SELECT COUNT(*) FROM developments"));
        const int64_t id = editing::SaveScenario(QString::fromUtf8(c.Name), 0);
        EXPECT_EQ(id > 0, c.Saved) << c.What;
        if (c.Saved && c.Editing > 0) {
            EXPECT_EQ(id, c.Editing) << c.What;
        }
        // The row count never changes: updates keep the same row, and refusals add none.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments")), count) << c.What;
        if (c.Box == nullptr) {
            EXPECT_TRUE(Shown().empty()) << c.What;
        } else {
            ASSERT_EQ(Shown().size(), 1u) << c.What;
            EXPECT_EQ(Shown()[0].Headline, QString::fromUtf8(c.Box)) << c.What;
        }
    }
    // "Autre" survives both the refused rename and the declined replacement. Shown().back() is the
    // last case's replace question.
    EXPECT_EQ(Load(other).Name, QStringLiteral("Autre"));
    EXPECT_EQ(Shown().back().Text, QStringLiteral("Un scénario nommé « Autre » existe déjà.\nLe remplacer ?"));
    EXPECT_EQ(BackupCount(), 0);
}

TEST_F(SaveTest, RenameOntoAnotherNameIsRefusedWithItsText)
{
    const int64_t mine = Scenario(QStringLiteral("Mien"), {Step(QStringLiteral("Dév"), 360, 2)}, 0, row);
    editing::EditorDevelopmentId = mine;
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Autre"), 0), 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Un autre scénario porte déjà le nom « Autre ». Choisissez un autre nom."));
    // The refusal uses the Caution icon, and mine keeps both its name and its single own step.
    EXPECT_EQ(Shown()[0].Icon, platform::BoxIcon::Caution);
    EXPECT_EQ(Load(mine).Name, QStringLiteral("Mien"));
    EXPECT_EQ(OwnStepCount(mine), 1);
}

TEST_F(SaveTest, ReplacingAnExistingScenarioBacksUpAndWritesANewRow)
{
    const int64_t old = Scenario(QStringLiteral("Tri-X HC-110"), {Step(QStringLiteral("Vieux"), 100, 2),
                                                                   Step(QStringLiteral("Vieux lavage"), 100)});
    QueueAnswer(BoxAnswer::Yes);
    // The single Yes answers the replace question for the existing "Tri-X HC-110".
    const int64_t id = editing::SaveScenario(QStringLiteral("Tri-X HC-110"), 0);
    ASSERT_GT(id, 0);
    // A replacement deletes the old row and its steps and inserts a new row with a new id; it does
    // not update the old row.
    EXPECT_NE(id, old);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments WHERE id = ") + QString::number(old)), 0);
    EXPECT_EQ(OwnStepCount(old), 0);
    // This counts the rows whose sort_order is at least the new row's. A result of 1 means only
    // the new row itself, so it is last.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments WHERE sort_order >= (SELECT sort_order FROM "
                                   "developments WHERE id = ") + QString::number(id) + QLatin1Char(')')),
              1) << "placed after every other scenario";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments WHERE name = 'Tri-X HC-110'")), 1);
    ASSERT_EQ(BackupCount(), 1);
    // Exactly one backup was made, and its file name carries "remplacement_scenario".
    EXPECT_TRUE(BackupNames()[0].contains(QStringLiteral("remplacement_scenario")));
}

TEST_F(SaveTest, ReplacingWithoutACopyAsksFirst)
{
    const int64_t old = Scenario(QStringLiteral("Tri-X HC-110"), {Step(QStringLiteral("Vieux"), 100, 2)});
    // With no backup possible, a second question follows the replace question. Yes then No stops
    // the save, and the old row stays.
    MakeBackupsImpossible();
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::No);
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Tri-X HC-110"), 0), 0);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].Text,
              NoCopyQuestion(QStringLiteral("le remplacement du scénario")));
    EXPECT_EQ(FindScenario(old), old);

    platform::dialogscript::Clear();
    // On the second pass, Yes to both questions goes ahead without a copy, and the old row is
    // gone.
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Yes);
    const int64_t id = editing::SaveScenario(QStringLiteral("Tri-X HC-110"), 0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(FindScenario(old), 0);
}

TEST_F(SaveTest, OneHourQuestion)
{
    struct Case {
        int64_t Seconds;
        int Preset;
        bool Asks;
    };
    // By this table, 3599 s never asks. 3600 s asks with presets 1, 2, 3 and 6 but not with preset
    // 0. 7200 s with presets 4 and 5 does not ask, and 10800 s with preset 1 asks.
    const Case cases[] = {
        {3599, 1, false}, {3600, 1, true},  {3600, 2, true},  {3600, 3, true}, {3600, 6, true},
        {7200, 4, false}, {7200, 5, false}, {3600, 0, false}, {10800, 1, true},
    };
    for (const Case& c : cases) {
        platform::dialogscript::Clear();
        editing::EditorSteps = {Step(QStringLiteral("Révélateur HC-110 B"), c.Seconds, 2, Preset(c.Preset)),
                                Step(QStringLiteral("Lavage"), 600)};
        // With no suite, no suite question can come before or instead of the one-hour question.
        editing::EditorSuiteId = 0;
        // No is queued only for the cases that should ask; answering No leaves nothing saved and
        // the row count unchanged.
        if (c.Asks)
            QueueAnswer(BoxAnswer::No);
        const int count = Count(QStringLiteral("SELECT COUNT(*) FROM developments"));
        // Each case gets a distinct name built from its seconds and preset, so no save clashes
        // with an earlier one.
        const int64_t id = editing::SaveScenario(QStringLiteral("Long ") + QString::number(c.Seconds) + QLatin1Char(' ')
                                                     + QString::number(c.Preset),
                                                 0);
        EXPECT_EQ(id > 0, !c.Asks) << c.Seconds << " " << c.Preset;
        EXPECT_EQ(Shown().size(), c.Asks ? 1u : 0u) << c.Seconds << " " << c.Preset;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments")), count + (c.Asks ? 0 : 1));
    }
    // The last box comes from the 10800 s case, which is why it shows 03:00:00.
    EXPECT_EQ(Shown().back().Headline, QStringLiteral("Temps d'1 heure : à vérifier"));
    EXPECT_EQ(Shown().back().Text,
              QStringLiteral("Le temps du révélateur est de 03:00:00 (1 h) alors que l'agitation prévue est régulière "
                             "ou continue.\nCe temps correspond probablement à un développement STAND (agitation au "
                             "début seulement) :\nvérifiez l'agitation de l'étape (préset « Stand » ou « Semi-stand »)."
                             "\n\nEnregistrer quand même ?"));

    // Yes saves; a process scenario is never asked.
    platform::dialogscript::Clear();
    editing::EditorSteps = {Step(QStringLiteral("Révélateur"), 3600, 2, Preset(1))};
    // The same one-hour step as above, but answered Yes: the scenario is saved.
    QueueAnswer(BoxAnswer::Yes);
    EXPECT_GT(editing::SaveScenario(QStringLiteral("Une heure"), 0), 0);
    platform::dialogscript::Clear();
    // Saved with kind 1 (a process) and the same 3600 s step, no box appears at all.
    EXPECT_GT(editing::SaveScenario(QStringLiteral("Procédé d'une heure"), 1), 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SaveTest, MemoSecondsKeptOnlyForTheSameRow)
{
    struct Case {
        const char* What;
        int64_t StoredMemo;
        int64_t ChosenRow;
        int64_t Expected;
    };
    const Case cases[] = {
        {"same row, stored value", 500, 0, 500},
        {"same row, nothing stored", 0, 0, 360},
        {"another row", 500, 1, 720},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int64_t id = Scenario(QStringLiteral("Mémo ") + QString::number(++n),
                                    {Step(QStringLiteral("Révélateur HC-110 B"), 360, 2)}, 0, row, c.StoredMemo);
        const int64_t chosen = c.ChosenRow == 0 ? row : otherRow;
        ChooseNew(0, chosen, 0);
        editing::EditorDevelopmentId = id;
        ASSERT_EQ(editing::SaveScenario(QStringLiteral("Mémo ") + QString::number(n), 0), id) << c.What;
        const timer::DevelopmentRecord record = Load(id);
        EXPECT_EQ(record.MemoOrigSec, c.Expected) << c.What;
        EXPECT_EQ(record.DevTimeId, chosen) << c.What;
    }
}

TEST_F(SaveTest, ProcessFieldsAreReadLeniently)
{
    struct Case {
        const char* Temp;
        const char* Tol;
        double ExpectedTemp;
        double ExpectedTol;
    };
    // "abc" gives 0, and a negative "-3" is stored as 0. The comma in "20,5" reads as 20.5, and
    // "38 °C" reads as 38 with the unit ignored. A negative tolerance "-0,3" is stored as 0.
    const Case cases[] = {
        {"abc", "", 0, 0}, {"-3", "0.5", 0, 0.5}, {"20,5", "1", 20.5, 1}, {"38 °C", "-0,3", 38, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString temp = QString::fromUtf8(c.Temp);
        const QString tol = QString::fromUtf8(c.Tol);
        // The save reads the temperature, tolerance and notes fields through these hooks. The
        // lambdas capture copies, so they stay valid after the loop iteration ends.
        editing::EditorHooks.TargetTempText = [temp] { return temp; };
        editing::EditorHooks.ToleranceText = [tol] { return tol; };
        editing::EditorHooks.NotesText = [] { return QStringLiteral("  Kit C-41  "); };
        ChooseNew(0, 0, 0);
        editing::EditorSteps = {Step(QStringLiteral("Révélateur couleur"), 195, 0, Preset(1))};
        editing::EditorDevTimeId = row;   // ignored for a process
        const int64_t id = editing::SaveScenario(QStringLiteral("C-41 ") + QString::number(++n), 1);
        ASSERT_GT(id, 0) << c.Temp;
        const timer::DevelopmentRecord record = Load(id);
        EXPECT_EQ(record.ProcKind, 1);
        EXPECT_DOUBLE_EQ(record.TargetTemp, c.ExpectedTemp) << c.Temp;
        EXPECT_DOUBLE_EQ(record.TempTol, c.ExpectedTol) << c.Tol;
        // The notes are trimmed of surrounding spaces on save.
        EXPECT_EQ(record.Notes, QStringLiteral("Kit C-41"));
        // A process keeps neither a development time nor a memo, even though EditorDevTimeId was
        // set above.
        EXPECT_EQ(record.DevTimeId, 0);
        EXPECT_EQ(record.MemoOrigSec, 0);
    }
    EXPECT_TRUE(Shown().empty());
}

// The temperature fields are greyed for a developer scenario: whatever they hold, the stored
// values stay, as does every process field the user left as the editor loaded it. The notes are
// the scenario's own whatever its kind: written when typed, kept when left alone.
TEST_F(SaveTest, GreyedAndUntouchedFieldsKeepTheStoredValues)
{
    struct Case {
        const char* What;
        int Process;              // saved as a process
        const char* TempText;     // the field's text at the save
        const char* NotesText;
        double ExpectedTemp;
        const char* ExpectedNotes;
        int64_t ExpectedDevTime;  // 1: the stored row, 2: the chosen row
    };
    // Saved as a developer scenario, the greyed temperature "12" is ignored and the stored
    // 38.12345 stays, while the development time becomes the chosen row. A process whose
    // temperature text matches the text as loaded keeps the full stored 38.12345 rather than the
    // shorter text. A retouched "38,5" is stored as 38.5. Notes left as loaded are not trimmed,
    // while changed notes are.
    const Case cases[] = {
        {"a process saved as a developer scenario", 0, "12", "autre", 38.12345, "autre", 2},
        {"a process saved as a developer scenario, notes left alone", 0, "12", "  kit  ", 38.12345, "  kit  ", 2},
        {"a process left untouched", 1, "38.123", "  kit  ", 38.12345, "  kit  ", 1},
        {"a process retouched", 1, "38,5", " neuf ", 38.5, "neuf", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString name = QStringLiteral("Procédé ") + QString::number(++n);
        const int64_t id = Scenario(name, {Step(QStringLiteral("Bain"), 100)}, 0, otherRow);
        // BindInt binds the id to the "?" of the next ExecSql.
        storage::BindInt(1, static_cast<int32_t>(id));
        // This turns the fresh scenario into a process with a precise temperature and padded
        // notes, the values the fields below are compared against.
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET proc_kind = 1, target_temp = 38.12345, "
                                                  "temp_tol = 0.3, notes = '  kit  ' WHERE id = ?")),
                  1);
        const QString temp = QString::fromUtf8(c.TempText);
        const QString notes = QString::fromUtf8(c.NotesText);
        editing::EditorHooks.TargetTempText = [temp] { return temp; };
        editing::EditorHooks.ToleranceText = [] { return QStringLiteral("0.3"); };
        editing::EditorHooks.NotesText = [notes] { return notes; };
        // ChooseNew selects row, while the stored scenario uses otherRow; the expected development
        // time shows which of the two the save keeps.
        ChooseNew(0, row, 0);
        editing::EditorDevelopmentId = id;
        // EditorFieldsAsLoaded holds what the editor showed at load; the save compares the field
        // texts against it to find the fields left untouched.
        editing::EditorFieldsAsLoaded.Loaded = true;
        editing::EditorFieldsAsLoaded.Name = name;
        editing::EditorFieldsAsLoaded.TargetTemp = editing::ProcessTemperatureText(38.12345);
        editing::EditorFieldsAsLoaded.Tolerance = QStringLiteral("0.3");
        editing::EditorFieldsAsLoaded.Notes = QStringLiteral("  kit  ");
        editing::EditorFieldsAsLoaded.Record = Load(id);
        ASSERT_EQ(editing::SaveScenario(name, c.Process), id);
        const timer::DevelopmentRecord record = Load(id);
        EXPECT_EQ(record.ProcKind, c.Process);
        // An exact comparison is used because a kept value must be the stored double unchanged.
        EXPECT_EQ(record.TargetTemp, c.ExpectedTemp);
        EXPECT_EQ(record.TempTol, 0.3);
        EXPECT_EQ(record.Notes, QString::fromUtf8(c.ExpectedNotes));
        EXPECT_EQ(record.DevTimeId, c.ExpectedDevTime == 1 ? otherRow : row);
    }
    EXPECT_TRUE(Shown().empty());
}

} // namespace
