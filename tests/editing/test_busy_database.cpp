// The scenario save and the suite actions under another program's lock: one wait for the
// action, then a box that says the database is busy, and nothing written.
#include <sqlite3.h>

#include <QElapsedTimer>

#include "editing/EditorState.h"
#include "storage/Backups.h"
#include "tests/editing/ScenarioFixtures.h"
#include "tests/support/OtherProgramLock.h"

namespace {

using namespace scenariotest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;
using platform::dialogscript::Shown;

// kBusy is the tail each busy failure adds after its own message: a blank line, the French busy
// sentence, then SQLite's own "database is locked" text. Tests compare the whole box text as
// message + kBusy.
const QString kBusy = QStringLiteral("\n\nLa base de données est occupée par un autre programme.\ndatabase is locked");

// Another program holding the database for writing (no reader gets in).
using ExclusiveLock = testsupport::OtherProgramLock;

// The fixture builds a two-step suite (300 s, then 600 s) and a scenario "Mien" with one own step
// that references it. It then sets the editor globals as if that scenario had been loaded.
class BusyDatabaseTest : public EditingTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the database exists before Suite and Scenario write their
        // rows.
        EditingTest::SetUp();
        suiteSteps = {Step(QStringLiteral("Fixateur"), 300), Step(QStringLiteral("Lavage"), 600)};
        suite = Suite(QStringLiteral("Fin"), suiteSteps);
        mine = Scenario(QStringLiteral("Mien"), {Step(QStringLiteral("Révélateur"), 360, 2)}, suite);
        editing::EditorDevelopmentId = mine;
        editing::EditorSteps = StoredSteps(mine);
        editing::EditorSuiteId = suite;
        editing::EditorSuiteName = QStringLiteral("Fin");
        // This is called after EditorSteps and the suite globals are set, so the remembered suite
        // steps are the ones just read back from storage.
        editing::RememberSuiteStepsAsLoaded();
    }

    // Flattens four tables into "a:b:c" strings so that one EXPECT_EQ can compare the database
    // content before and after an action.
    QStringList Rows()
    {
        QStringList rows;
        // COALESCE turns a NULL sequence_id into 0, because concatenating NULL with || yields NULL
        // and the scenario's row text would be lost.
        for (const char* sql : {"SELECT id || ':' || name || ':' || COALESCE(sequence_id, 0) FROM developments",
                                "SELECT development_id || ':' || label || ':' || duration_sec FROM steps",
                                "SELECT sequence_id || ':' || label || ':' || duration_sec FROM sequence_steps",
                                "SELECT id || ':' || name FROM sequences"}) {
            // FinishQuery runs whether or not StartQuery succeeded, so each statement is closed
            // before the next query starts.
            if (storage::StartQuery(QString::fromUtf8(sql)))
                while (storage::NextRow())
                    rows << storage::ColumnText(0);
            storage::FinishQuery();
        }
        return rows;
    }

    std::vector<StepDef> suiteSteps;
    int64_t suite = 0;
    int64_t mine = 0;
};

TEST_F(BusyDatabaseTest, SaveWaitsOnceThenSaysTheDatabaseIsBusy)
{
    // The last edited step is the suite's wash (600 s). Setting it to 900 gives the save a change
    // to write.
    editing::EditorSteps.back().DurationSec = 900;
    // The rows are read before the lock is taken, since the lock lets no reader in.
    const QStringList before = Rows();
    ExclusiveLock lock(db.Path());
    // Without the lock held, the save would succeed and the test would show nothing.
    ASSERT_TRUE(lock.Locked());
    // This Ok answers the single error box; the dialog script hands out queued answers in order.
    QueueAnswer(BoxAnswer::Ok);
    QElapsedTimer clock;
    clock.start();
    // A return of 0 means nothing was saved.
    EXPECT_EQ(editing::SaveScenario(QStringLiteral("Mien"), 0), 0);
    // One wait of the action (5 s), not one per statement.
    EXPECT_LT(clock.elapsed(), 8000);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Headline, QStringLiteral("Enregistrer"));
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Le scénario n'a pas pu être enregistré.") + kBusy);
    EXPECT_EQ(Shown()[0].Icon, platform::BoxIcon::Stop);
    // The lock is released before Rows so the comparison can read the tables again.
    lock.Release();
    EXPECT_EQ(Rows(), before);
}

TEST_F(BusyDatabaseTest, SuiteActionsSayTheDatabaseIsBusy)
{
    // Answers and Input are the replies scripted before the action runs; an empty Input means no
    // name dialog is expected.
    struct Case {
        const char* What;
        std::function<void()> Action;
        std::vector<BoxAnswer> Answers;
        QString Input;
        QString Headline;
        QString Message;
    };
    // Both save cases call SaveSequenceAsSuite(1); only the scripted answer differs. Yes leads to
    // the update message, while No plus a new name leads to the creation message.
    const Case cases[] = {
        {"update the suite the sequence rests on", [] { editing::SaveSequenceAsSuite(1); }, {BoxAnswer::Yes}, {},
         QStringLiteral("Enregistrer la suite"), QStringLiteral("La suite n'a pas pu être mise à jour.")},
        {"save under a new name", [] { editing::SaveSequenceAsSuite(1); }, {BoxAnswer::No}, QStringLiteral("Autre fin"),
         QStringLiteral("Enregistrer la suite"), QStringLiteral("La suite n'a pas pu être créée.")},
        {"delete the suite", [] { editing::DeleteSuiteDialog(); }, {}, {}, QStringLiteral("Supprimer la suite"),
         QStringLiteral("La suite n'a pas pu être supprimée.")},
    };
    editing::EditorSteps.back().DurationSec = 900;
    const QStringList before = Rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Clearing empties both the queued answers and the list of shown boxes, so Shown().back()
        // belongs to this case alone.
        platform::dialogscript::Clear();
        // Each case takes the lock afresh, because the previous case released it before comparing
        // rows.
        ExclusiveLock lock(db.Path());
        ASSERT_TRUE(lock.Locked());
        {
            // A short wait around the action keeps the test quick; the action's own wait is
            // never longer than the one around it.
            storage::BusyWaitScope quick(200);
            for (BoxAnswer a : c.Answers)
                QueueAnswer(a);
            if (!c.Input.isEmpty())
                QueueInput(c.Input, true);
            // The final Ok answers the busy error box, which comes after any Yes/No or name
            // prompt.
            QueueAnswer(BoxAnswer::Ok);
            c.Action();
        }
        // back() is used rather than [0] because the question and name prompts are shown before
        // the error box.
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().back().Headline, c.Headline);
        EXPECT_EQ(Shown().back().Text, c.Message + kBusy);
        EXPECT_EQ(Shown().back().Icon, platform::BoxIcon::Stop);
        lock.Release();
        EXPECT_EQ(Rows(), before);
        // A failed create or delete must not switch the editor to another suite or to none.
        EXPECT_EQ(editing::EditorSuiteId, suite);
    }
}

TEST_F(BusyDatabaseTest, BackupRefusedByTheLockStopsTheAction)
{
    // No copy for another reason (no database path): not the lock (the user is asked instead).
    EXPECT_FALSE(editing::BackupFailedOnBusyDatabase(QString()));
    // A non-empty path means a copy was made, so that is not a busy failure either.
    EXPECT_FALSE(editing::BackupFailedOnBusyDatabase(QStringLiteral("/tmp/copie.db")));

    ExclusiveLock lock(db.Path());
    ASSERT_TRUE(lock.Locked());
    storage::BusyWaitScope quick(200);
    const QString copy = storage::MakeAutomaticBackup(QStringLiteral("modification suite"));
    EXPECT_TRUE(copy.isEmpty());
    // The empty path that gave false above now gives true; the only difference is the lock, so the
    // helper goes by why the copy failed, not by the path alone.
    EXPECT_TRUE(editing::BackupFailedOnBusyDatabase(copy));
    QueueAnswer(BoxAnswer::Ok);
    // The expected text below shows the layout: the action's message, a blank line, the backup
    // sentence, then the two busy lines.
    editing::ShowBackupBusyFailure(nullptr, QStringLiteral("Suite modifiée"),
                                   QStringLiteral("La suite n'a pas pu être mise à jour."));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("La suite n'a pas pu être mise à jour.\n\n"
                                              "La sauvegarde automatique n'a pas pu être faite.\n"
                                              "La base de données est occupée par un autre programme.\n"
                                              "database is locked"));
}

} // namespace
