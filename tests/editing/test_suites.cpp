/*
 * Checks saving the editor's step list as a suite, deleting a suite, and a scenario's active flag.
 * Dialog answers are queued ahead of time with QueueAnswer and QueueInput, and Shown() records
 * each dialog so its headline, text, buttons, icon and proposed text can be checked. The
 * SuitesTest fixture creates a two-step suite and records every FillSuiteCombo call in `refills`.
 * That lets a test see whether the suite box was refilled and with which id. SaveSequenceAsSuite
 * chooses the steps to save, then asks whether to update the suite the list rests on or to type a
 * new name, and marks the saved steps. DeleteSuiteDialog names the suite's users, takes a backup
 * before deleting, and rolls everything back at the first failure.
 */
#include "editing/EditorState.h"
#include "tests/editing/ScenarioFixtures.h"
#include "timer/RunSteps.h"

namespace {

using namespace scenariotest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;
using platform::dialogscript::Shown;

// Fixture for the suite tests: a stored suite of a stop step with preset 2 and a fixing step with
// preset 1, plus a record of suite-box refills.
class SuitesTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        suiteSteps = {Step(QStringLiteral("Arrêt"), 30, 0, Preset(2)), Step(QStringLiteral("Fixateur"), 300, 0, Preset(1))};
        suite = Suite(QStringLiteral("Fin N&B"), suiteSteps);
        // The hook captures `this`, so each refill id lands in this test's `refills`, which is
        // checked after each action.
        editing::EditorHooks.FillSuiteCombo = [this](int64_t id) { refills.push_back(id); };
    }

    // Count returns the single value of `active` here, which the deletion tests compare against 0
    // or 1.
    int ActiveOf(int64_t scenario)
    {
        return Count(QStringLiteral("SELECT active FROM developments WHERE id = ") + QString::number(scenario));
    }

    int64_t suite = 0;
    std::vector<StepDef> suiteSteps;
    std::vector<int64_t> refills;
};

// The list holds only kinds 1 and 2, so there is no kind-0 step to save. The save stops after one
// Ok box, returns 0 and leaves the suite box alone.
TEST_F(SuitesTest, SequenceWithoutSuiteStepsIsRefused)
{
    editing::EditorSteps = {Step(QStringLiteral("Prémouillage"), 60, 1), Step(QStringLiteral("Révélateur"), 360, 2)};
    editing::EditorSuiteId = suite;
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveSequenceAsSuite(1), 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Headline, QStringLiteral("Enregistrer la suite"));
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("La séquence ne contient aucune étape de suite.\nChoisissez une suite du "
                                              "pool ou ajoutez des étapes (bouton « Ajouter après »)."));
    EXPECT_TRUE(refills.empty());
}

// Yes rewrites the suite in place with the kind-0 steps after the developer, keeping the edited
// 420 s fixing time and the added wetting step. The suite is flagged user_modified. Another
// scenario resting on it now reads its own step plus the three suite steps. No backup is made, the
// box is refilled with the same id, and the editor keeps its choice.
TEST_F(SuitesTest, UpdatingTheSuiteTheSequenceRestsOn)
{
    const int64_t user = Scenario(QStringLiteral("Autre"), {Step(QStringLiteral("Révélateur X"), 400, 2)}, suite);
    editing::EditorSteps = {Step(QStringLiteral("Révélateur"), 360, 2), Step(QStringLiteral("Arrêt"), 30, 0, Preset(2)),
                            Step(QStringLiteral("Fixateur"), 420, 0, Preset(1)), Step(QStringLiteral("Mouillant"), 60)};
    editing::EditorSuiteId = suite;
    editing::EditorSuiteName = QStringLiteral("Fin N&B");
    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveSequenceAsSuite(1), 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Cette séquence repose sur la suite « Fin N&B ».\n\nOui : mettre à jour "
                                              "cette suite avec les étapes actuelles\nNon : enregistrer sous un nouveau "
                                              "nom\nAnnuler : ne rien enregistrer"));
    EXPECT_EQ(Shown()[0].Icon, platform::BoxIcon::None);
    EXPECT_EQ(Labels(SuiteSteps(suite)),
              (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur"), QStringLiteral("Mouillant")}));
    EXPECT_EQ(Count(QStringLiteral("SELECT user_modified FROM sequences")), 1);
    EXPECT_EQ(StoredSteps(user).size(), 4u);
    EXPECT_EQ(BackupCount(), 0);
    EXPECT_EQ(refills, std::vector<int64_t>{suite});
    EXPECT_EQ(editing::EditorSuiteId, suite);
    EXPECT_EQ(editing::EditorSuiteName, QStringLiteral("Fin N&B"));
}

// A list resting on a suite first gets a box, answered No, and then the name input. The typed name
// is trimmed. With flag 1, the box is refilled with the new id and the editor adopts the new
// suite. With flag 0, the box gets back its current selection and the editor's choice stays. A
// closed or blank input returns 0 with no error box, and a taken name shows a stop box.
TEST_F(SuitesTest, SavingUnderANewName)
{
    struct Case {
        const char* What;
        int64_t RestsOn;
        int Flag;
        const char* Typed;
        bool Confirmed;
        int Result;
        const char* Error;   // the stop box's text, or nullptr
    };
    const Case cases[] = {
        {"no suite, flag 1", 0, 1, "  Ma suite  ", true, 1, nullptr},
        {"answer No, flag 0", 1, 0, "Ma suite 2", true, 1, nullptr},
        {"input closed", 0, 1, "Ignorée", false, 0, nullptr},
        {"empty answer", 0, 1, "   ", true, 0, nullptr},
        {"name taken", 0, 1, "Fin N&B", true, 0, "La suite n'a pas pu être créée : ce nom existe peut-être déjà."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        platform::dialogscript::Clear();
        refills.clear();
        editing::EditorSteps = {Step(QStringLiteral("Révélateur"), 360, 2), Step(QStringLiteral("Lavage"), 600)};
        editing::EditorSuiteId = c.RestsOn != 0 ? suite : 0;
        editing::EditorSuiteName = c.RestsOn != 0 ? QStringLiteral("Fin N&B") : QString();
        // A fixed id, so the flag-0 row can show that the refill uses the box's own selection.
        editing::EditorHooks.SelectedSuiteId = [] { return int64_t{77}; };
        if (c.RestsOn != 0)
            QueueAnswer(BoxAnswer::No);
        QueueInput(QString::fromUtf8(c.Typed), c.Confirmed);
        if (c.Error != nullptr)
            QueueAnswer(BoxAnswer::Ok);
        const int suites = Count(QStringLiteral("SELECT COUNT(*) FROM sequences"));
        EXPECT_EQ(editing::SaveSequenceAsSuite(c.Flag), c.Result);
        // The number of suites grows by exactly the result: one on success, none on any refusal.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences")), suites + c.Result);
        // When a first box was shown, the name input is the second dialog.
        const platform::dialogscript::ShownDialog& input = Shown()[c.RestsOn != 0 ? 1 : 0];
        EXPECT_EQ(input.Kind, platform::dialogscript::DialogKind::InputLine);
        EXPECT_EQ(input.Headline, QStringLiteral("Enregistrer la suite"));
        if (c.Error != nullptr) {
            EXPECT_EQ(Shown().back().Text, QString::fromUtf8(c.Error));
        }
        EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur")}));
        if (c.Result == 0) {
            EXPECT_TRUE(refills.empty());
            continue;
        }
        // Looking the suite up by the trimmed text shows the surrounding blanks were dropped
        // before creating it.
        const int64_t created = storage::FindSequenceByName(QString::fromUtf8(c.Typed).trimmed());
        ASSERT_GT(created, 0);
        // Only the washing step is saved, because it is the only step after the developer.
        EXPECT_EQ(Labels(SuiteSteps(created)), (QStringList{QStringLiteral("Lavage")}));
        if (c.Flag == 1) {
            EXPECT_EQ(refills, std::vector<int64_t>{created});
            EXPECT_EQ(editing::EditorSuiteId, created);
            EXPECT_EQ(editing::EditorSuiteName, QStringLiteral("Ma suite"));
        } else {
            EXPECT_EQ(refills, std::vector<int64_t>{77}) << "the box keeps its selection";
            EXPECT_EQ(editing::EditorSuiteId, suite) << "the remembered choices stay";
        }
    }
}

// The name typed for a suite that could not be created is proposed the next time a name is
// asked, as typed; once a suite is created, the proposal is the usual one again.
TEST_F(SuitesTest, NameOfASuiteNotCreatedIsProposedAgain)
{
    // The proposal starts as "Personnalisée". After a refused name it becomes the text as typed,
    // blanks included. Closing the input keeps that proposal. Once a suite is created, the default
    // comes back.
    editing::EditorSteps = {Step(QStringLiteral("Révélateur"), 360, 2), Step(QStringLiteral("Lavage"), 600)};
    const struct {
        const char* What;
        QString Typed;
        bool Confirmed;
        bool Refused;
        QString Proposed;
    } rounds[] = {
        {"first ask", QStringLiteral(" Fin N&B "), true, true, QStringLiteral("Personnalisée")},
        {"after the refusal, box closed", QStringLiteral("Autre"), false, false, QStringLiteral(" Fin N&B ")},
        {"still kept, then created", QStringLiteral("Fin du soir"), true, false, QStringLiteral(" Fin N&B ")},
        {"after a creation", QString(), false, false, QStringLiteral("Personnalisée")},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.What);
        platform::dialogscript::Clear();
        // Resetting the suite choice and the marks matters because each save marks its steps.
        // Without it, the next round would save marked steps or first ask about the suite the list
        // rests on.
        editing::EditorSuiteId = 0;
        for (StepDef& step : editing::EditorSteps)
            step.FromSuite = false;
        QueueInput(r.Typed, r.Confirmed);
        if (r.Refused)
            QueueAnswer(BoxAnswer::Ok);
        editing::SaveSequenceAsSuite(1);
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown()[0].InitialText, r.Proposed);
        if (r.Refused) {
            EXPECT_EQ(Shown().back().Text,
                      QStringLiteral("La suite n'a pas pu être créée : ce nom existe peut-être déjà."));
        }
    }
    EXPECT_GT(storage::FindSequenceByName(QStringLiteral("Fin du soir")), 0);
}

TEST_F(SuitesTest, CancelSavesNothing)
{
    editing::EditorSteps = {Step(QStringLiteral("Lavage"), 600)};
    editing::EditorSuiteId = suite;
    // Cancel on the first box ends the save: the suite keeps its two steps and the box is not
    // refilled.
    QueueAnswer(BoxAnswer::Cancel);
    EXPECT_EQ(editing::SaveSequenceAsSuite(1), 0);
    EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur")}));
    EXPECT_TRUE(refills.empty());
}

// With no users the box offers Yes/No, and only Yes deletes. With users it offers Yes/No/Cancel.
// Yes deletes and the users keep a copy of the steps. No deletes and also makes the users
// inactive. Cancel deletes nothing. Each deletion leaves one backup named with
// "suppression_suite", clears the editor's suite and refills the box with 0.
TEST_F(SuitesTest, DeletionAsksWithTheUsersNames)
{
    struct Case {
        int Users;
        BoxAnswer Answer;
    };
    const Case cases[] = {
        {0, BoxAnswer::Yes}, {0, BoxAnswer::No},  {8, BoxAnswer::Yes},    {8, BoxAnswer::No},
        {9, BoxAnswer::Yes}, {9, BoxAnswer::No},  {9, BoxAnswer::Cancel}, {1, BoxAnswer::Yes},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.Users).toStdString() + " users, answer " +
                     std::to_string(static_cast<int>(c.Answer)));
        ++round;
        platform::dialogscript::Clear();
        refills.clear();
        const QString name = QStringLiteral("Suite ") + QString::number(round);
        const int64_t id = Suite(name, suiteSteps);
        std::vector<int64_t> users;
        for (int i = 0; i < c.Users; ++i)
            users.push_back(Scenario(QStringLiteral("S") + QString::number(round) + QLatin1Char(' ') + QString::number(c.Users - i),
                                     {Step(QStringLiteral("Révélateur"), 300, 2), Step(QStringLiteral("Rinçage"), 20)}, id));
        editing::EditorSuiteId = id;
        editing::EditorSuiteName = name;
        editing::EditorHooks.SelectedSuiteId = [id] { return id; };
        editing::EditorHooks.SelectedSuiteText = [name] { return name; };
        // Clearing backups each round makes BackupCount reflect only this round's deletion.
        ClearBackups();
        QueueAnswer(c.Answer);
        editing::DeleteSuiteDialog();

        ASSERT_EQ(Shown().size(), 1u);
        const QString text = Shown()[0].Text;
        EXPECT_EQ(Shown()[0].Headline, QStringLiteral("Supprimer la suite"));
        if (c.Users == 0) {
            EXPECT_EQ(Shown()[0].Buttons, platform::BoxButtons::YesNo);
            EXPECT_EQ(text, QStringLiteral("Supprimer la suite « ") + name + QStringLiteral(" » ?\nAucun scénario ne l'utilise."));
        } else {
            EXPECT_EQ(Shown()[0].Buttons, platform::BoxButtons::YesNoCancel);
            QString list;
            for (int i = 1; i <= std::min(c.Users, 8); ++i)
                list += QStringLiteral("  - S") + QString::number(round) + QLatin1Char(' ') + QString::number(i) + QLatin1Char('\n');
            if (c.Users > 8)
                list += QStringLiteral("...\n");
            EXPECT_EQ(text, QStringLiteral("La suite « ") + name + QStringLiteral(" » est utilisée par ") +
                                QString::number(c.Users) + QStringLiteral(" scénario(s) :\n") + list +
                                QStringLiteral("\nOui : supprimer la suite ; ces scénarios en gardent une copie de ses "
                                               "étapes\nNon : supprimer la suite ET mettre ces scénarios de côté\n"
                                               "Annuler : ne rien supprimer"));
        }
        // No deletes only when users exist; with no users it is a plain refusal.
        const bool deletes = c.Answer == BoxAnswer::Yes || (c.Users > 0 && c.Answer == BoxAnswer::No);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences WHERE id = ") + QString::number(id)), deletes ? 0 : 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequence_steps WHERE sequence_id = ") + QString::number(id)),
                  deletes ? 0 : 2);
        EXPECT_EQ(BackupCount(), deletes ? 1 : 0);
        if (deletes) {
            EXPECT_TRUE(BackupNames().join(QLatin1Char('|')).contains(QStringLiteral("suppression_suite")));
        }
        EXPECT_EQ(editing::EditorSuiteId, deletes ? 0 : id);
        EXPECT_EQ(editing::EditorSuiteName.isEmpty(), deletes);
        EXPECT_EQ(refills, deletes ? std::vector<int64_t>{0} : std::vector<int64_t>{});
        for (int64_t user : users) {
            // Every user still runs the same steps in the same order.
            EXPECT_EQ(Labels(StoredSteps(user)), (QStringList{QStringLiteral("Révélateur"), QStringLiteral("Rinçage"),
                                                              QStringLiteral("Arrêt"), QStringLiteral("Fixateur")}));
            EXPECT_EQ(SuiteOf(user), deletes ? 0 : id);
            EXPECT_EQ(ActiveOf(user), deletes && c.Answer == BoxAnswer::No ? 0 : 1);
            if (deletes) {
                // Each user now holds its two own steps and two copied suite steps, so the highest
                // position is 4.
                EXPECT_EQ(Count(QStringLiteral("SELECT MAX(position) FROM steps WHERE development_id = ") +
                                QString::number(user)),
                          4);
            }
        }
    }
}

// Each action whose question promised a copy of the database asks before going on without one;
// No leaves everything as it was.
TEST_F(SuitesTest, ActionsWithoutACopyAskFirst)
{
    struct Case {
        const char* What;
        BoxAnswer Answer;
    };
    // Backups are made impossible, so after the deletion is confirmed a second box asks whether to
    // go on without a copy. No leaves the suite and its user's link as they were; Yes deletes
    // anyway.
    for (const Case& c : {Case{"No", BoxAnswer::No}, Case{"Yes", BoxAnswer::Yes}}) {
        SCOPED_TRACE(c.What);
        platform::dialogscript::Clear();
        const QString name = QStringLiteral("Fin ") + QString::fromUtf8(c.What);
        const int64_t id = Suite(name, suiteSteps);
        const int64_t user = Scenario(QStringLiteral("Utilise ") + name, {Step(QStringLiteral("Révélateur"), 300, 2)}, id);
        editing::EditorHooks.SelectedSuiteId = [id] { return id; };
        editing::EditorHooks.SelectedSuiteText = [name] { return name; };
        MakeBackupsImpossible();
        QueueAnswer(BoxAnswer::Yes);
        QueueAnswer(c.Answer);
        editing::DeleteSuiteDialog();
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[1].Headline, QStringLiteral("Sauvegarde impossible"));
        EXPECT_EQ(Shown()[1].Text, NoCopyQuestion(QStringLiteral("la suppression de la suite")));
        const bool deleted = c.Answer == BoxAnswer::Yes;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences WHERE id = ") + QString::number(id)), deleted ? 0 : 1);
        EXPECT_EQ(SuiteOf(user), deleted ? 0 : id);
    }
}

// The suite to delete comes from the box's selection hook, so a selection of 0 gets only a prompt
// to choose a suite, and nothing is deleted.
TEST_F(SuitesTest, DeletionRefusedWithoutASelectedSuite)
{
    editing::EditorHooks.SelectedSuiteId = [] { return int64_t{0}; };
    QueueAnswer(BoxAnswer::Ok);
    editing::DeleteSuiteDialog();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Sélectionnez d'abord une suite dans la liste."));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences")), 1);
}

TEST_F(SuitesTest, DeletionRollsBackAtTheFirstFailure)
{
    const int64_t first = Scenario(QStringLiteral("A"), {Step(QStringLiteral("Révélateur"), 300, 2)}, suite);
    const int64_t second = Scenario(QStringLiteral("B"), {Step(QStringLiteral("Révélateur"), 300, 2)}, suite);
    // The second user's copy of the suite cannot be written.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("CREATE TRIGGER refuse_copy BEFORE INSERT ON steps WHEN NEW.development_id = ") +
                               QString::number(second) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    editing::EditorSuiteId = suite;
    editing::EditorSuiteName = QStringLiteral("Fin N&B");
    QueueAnswer(BoxAnswer::No);
    QueueAnswer(BoxAnswer::Ok);
    // The answer No would delete and set users aside. The failure shows a stop box with the
    // database's message, and everything is undone. The transaction is closed, both users keep
    // their single step, their link and their active flag, and the box is not refilled. The backup
    // taken beforehand remains.
    editing::DeleteSuiteDialog();
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].Text, QStringLiteral("La suite n'a pas pu être supprimée.\n\nrefused"));
    EXPECT_EQ(Shown()[1].Icon, platform::BoxIcon::Stop);
    EXPECT_FALSE(storage::TransactionIsOpen());
    for (int64_t user : {first, second}) {
        EXPECT_EQ(SuiteOf(user), suite);
        EXPECT_EQ(ActiveOf(user), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM steps WHERE development_id = ") + QString::number(user)), 1);
    }
    EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Arrêt"), QStringLiteral("Fixateur")}));
    EXPECT_EQ(editing::EditorSuiteId, suite);
    EXPECT_TRUE(refills.empty());
    EXPECT_EQ(BackupCount(), 1) << "the copy made before stays";
}

// The suite's steps cannot be read (a column the program reads is missing, as a damaged file
// would make it): its users would keep no copy, so nothing is deleted and the failure is said.
TEST_F(SuitesTest, DeletionStopsWhenTheSuiteStepsCannotBeRead)
{
    const int64_t user = Scenario(QStringLiteral("A"), {Step(QStringLiteral("Révélateur"), 300, 2)}, suite);
    // Renaming the column makes reading the suite's steps fail before any write. The error box
    // carries the database's message, and no suite row or step is removed.
    ASSERT_EQ(storage::ExecSql(QStringLiteral("ALTER TABLE sequence_steps RENAME COLUMN label TO unread")), 1);
    editing::EditorSuiteId = suite;
    editing::EditorSuiteName = QStringLiteral("Fin N&B");
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    editing::DeleteSuiteDialog();
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].Text, QStringLiteral("La suite n'a pas pu être supprimée.\n\nno such column: label"));
    EXPECT_FALSE(storage::TransactionIsOpen());
    EXPECT_EQ(SuiteOf(user), suite);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequence_steps")), 2);
    EXPECT_EQ(editing::EditorSuiteId, suite);
}

// SetScenarioActive stores any nonzero value as 1 and returns 0 when no scenario has that id.
// DeleteScenarioRows removes the scenario together with its steps.
TEST_F(SuitesTest, ScenarioActiveFlag)
{
    const int64_t id = Scenario(QStringLiteral("A"), {Step(QStringLiteral("Révélateur"), 300, 2)});
    EXPECT_EQ(editing::SetScenarioActive(id, 0), 1);
    EXPECT_EQ(ActiveOf(id), 0);
    EXPECT_EQ(editing::SetScenarioActive(id, 5), 1);
    EXPECT_EQ(ActiveOf(id), 1);
    EXPECT_EQ(editing::SetScenarioActive(id + 100, 0), 0) << "no such scenario";
    EXPECT_EQ(editing::DeleteScenarioRows(id), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM steps")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM developments")), 0);
}

} // namespace

namespace {

using namespace scenariotest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;
using platform::dialogscript::Shown;

class SuiteBlockTest : public EditingTest {};

// Only the kind-0 steps after the developer become the suite, keeping the edited 330 s. The
// tanning bath before the developer stays with the scenario. The scenario save that follows asks
// nothing, keeps the link to the suite, stores three own steps and keeps the order shown.
TEST_F(SuiteBlockTest, OnlyTheTrailingStepsBecomeTheSuite)
{
    const int64_t row = DevTime(QStringLiteral("HC-110"), QStringLiteral("Tri-X"), QStringLiteral("B"),
                                QStringLiteral("400"), 20, 360);
    const int64_t suite = Suite(QStringLiteral("Fin"), {Step(QStringLiteral("Fixateur"), 300)});
    editing::EditorSteps = {Step(QStringLiteral("Prémouillage"), 60, 1), Step(QStringLiteral("Bain tannant"), 30),
                            Step(QStringLiteral("Révélateur HC-110 B"), 360, 2, Preset(1)),
                            Step(QStringLiteral("Fixateur"), 330), Step(QStringLiteral("Lavage"), 600)};
    editing::EditorDevTimeId = row;
    editing::EditorSuiteId = suite;
    editing::EditorSuiteName = QStringLiteral("Fin");
    const QStringList shownOrder = Labels(editing::EditorSteps);

    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveSequenceAsSuite(1), 1);
    EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
    EXPECT_EQ(SuiteSteps(suite)[0].DurationSec, 330);

    // The save that follows asks nothing and keeps the order shown.
    platform::dialogscript::Clear();
    const int64_t id = editing::SaveScenario(QStringLiteral("Tri-X tanné"), 0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SuiteOf(id), suite);
    EXPECT_EQ(OwnStepCount(id), 3);
    EXPECT_EQ(Labels(StoredSteps(id)), shownOrder);

    // The same under a new name.
    platform::dialogscript::Clear();
    editing::EditorSuiteId = 0;
    QueueInput(QStringLiteral("Fin longue"), true);
    ASSERT_EQ(editing::SaveSequenceAsSuite(1), 1);
    // A new suite under a new name gets the same two trailing steps.
    EXPECT_EQ(Labels(SuiteSteps(editing::EditorSuiteId)), (QStringList{QStringLiteral("Fixateur"), QStringLiteral("Lavage")}));
}

// Marked steps are saved when any exist, and an own rinse between them and the developer is left
// out. Without marks, the steps after the developer are saved. Without a developer either, every
// step is saved. After the save, exactly the saved steps carry the mark.
TEST_F(SuiteBlockTest, SuiteSavedFromTheMarkedStepsOrElseTheStepsAfterTheDeveloper)
{
    StepDef suiteFix = Step(QStringLiteral("Fixateur"), 300);
    suiteFix.FromSuite = true;
    StepDef suiteWash = Step(QStringLiteral("Lavage"), 600);
    suiteWash.FromSuite = true;
    const StepDef presoak = Step(QStringLiteral("Prémouillage"), 60, 1);
    const StepDef developer = Step(QStringLiteral("Révélateur"), 360, 2);
    const StepDef ownRinse = Step(QStringLiteral("Rinçage"), 45);
    const StepDef tanning = Step(QStringLiteral("Bain tannant"), 30);
    struct Case {
        const char* What;
        std::vector<StepDef> Steps;
        QStringList Saved;   // the new suite's steps
    };
    const Case cases[] = {
        {"marked steps only, never the own rinse", {developer, ownRinse, suiteFix, suiteWash},
         {QStringLiteral("Fixateur"), QStringLiteral("Lavage")}},
        {"no mark: the steps after the developer", {presoak, tanning, developer, ownRinse, Step(QStringLiteral("Lavage"), 600)},
         {QStringLiteral("Rinçage"), QStringLiteral("Lavage")}},
        {"no mark, no developer: every step", {tanning, ownRinse}, {QStringLiteral("Bain tannant"), QStringLiteral("Rinçage")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        platform::dialogscript::Clear();
        editing::EditorSteps = c.Steps;
        editing::EditorSuiteId = 0;
        const QString name = QStringLiteral("Suite ") + QString::number(++n);
        QueueInput(name, true);
        ASSERT_EQ(editing::SaveSequenceAsSuite(1), 1);
        EXPECT_EQ(Labels(SuiteSteps(editing::EditorSuiteId)), c.Saved);
        // The saved steps are marked from now on, the others not.
        QStringList marked;
        for (const StepDef& step : editing::EditorSteps)
            if (step.FromSuite)
                marked << step.Label;
        EXPECT_EQ(marked, c.Saved);
    }
}

// The only kind-0 step comes before the developer, so there is nothing to save. The save is
// refused with the usual message and no suite is created.
TEST_F(SuiteBlockTest, StepsOnlyBeforeTheDeveloperAreNoSuite)
{
    editing::EditorSteps = {Step(QStringLiteral("Bain tannant"), 30), Step(QStringLiteral("Révélateur"), 360, 2)};
    QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(editing::SaveSequenceAsSuite(1), 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].Text.startsWith(QStringLiteral("La séquence ne contient aucune étape de suite.")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sequences")), 0);
}

// The hand-edit warning's Yes saves the steps a rebuild would lose: every step of kind 0 after
// the developer, the suite's and those added by hand; a suite that already holds them is not
// rewritten.
TEST_F(SuiteBlockTest, HandEditWarningSavesTheStepsTheRebuildWouldLose)
{
    // EditorSuiteStepsAsLoaded holds the suite's steps as they were loaded. When the steps to save
    // equal them, Yes still returns 1 but doesn't rewrite the suite, so user_modified stays 0. A
    // kind-0 step added by hand after the developer is saved ahead of the suite's own step and
    // sets the flag.
    const int64_t suite = Suite(QStringLiteral("Fin"), {Step(QStringLiteral("Fixateur"), 300)});
    StepDef fix = Step(QStringLiteral("Fixateur"), 300);
    fix.FromSuite = true;
    const StepDef developer = Step(QStringLiteral("Révélateur"), 360, 2);
    const QString userModified = QStringLiteral("SELECT user_modified FROM sequences WHERE id = ") + QString::number(suite);
    editing::EditorSuiteId = suite;
    editing::EditorSuiteName = QStringLiteral("Fin");
    editing::EditorSuiteStepsAsLoaded = {fix};

    editing::EditorSteps = {Step(QStringLiteral("Bain tannant"), 30), developer, fix};
    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveSequenceAsSuite(0), 1);
    EXPECT_EQ(Count(userModified), 0) << "the same steps: not rewritten";

    platform::dialogscript::Clear();
    editing::EditorSteps = {Step(QStringLiteral("Bain tannant"), 30), developer, Step(QStringLiteral("Rinçage maison"), 45),
                            fix};
    QueueAnswer(BoxAnswer::Yes);
    ASSERT_EQ(editing::SaveSequenceAsSuite(0), 1);
    EXPECT_EQ(Labels(SuiteSteps(suite)), (QStringList{QStringLiteral("Rinçage maison"), QStringLiteral("Fixateur")}));
    EXPECT_EQ(Count(userModified), 1);
}

} // namespace
