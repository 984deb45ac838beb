/*
 * Tests the scripted dialog mode, in which message boxes, input lines, file and folder pickers and
 * the clipboard take queued answers and record each call instead of showing anything. Each fixture
 * test starts from a cleared, enabled script and ends disabled and cleared, so no queued answer or
 * record carries over to the next test. Answers are queued per kind, taken in call order, and a
 * call that finds no answer of its own kind, or one outside its buttons, aborts with the dialog's
 * text.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/TickGate.h"

using namespace platform;
namespace ds = platform::dialogscript;

namespace {

// Headless: the scripted helpers must work without any application object.
class DialogScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails if an application object already exists, so every helper here is exercised
        // headless.
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        // Clearing first drops anything left queued or recorded, then Enable routes the dialog
        // helpers through the script for this test.
        ds::Clear();
        ds::Enable(true);
    }
    void TearDown() override
    {
        // Disabled and cleared so nothing queued or recorded here reaches the next test.
        ds::Enable(false);
        ds::Clear();
    }
};

TEST_F(DialogScriptTest, MessageBoxesTakeTheQueuedAnswersInOrderAndAreRecorded)
{
    ds::QueueAnswer(BoxAnswer::No);
    ds::QueueAnswer(BoxAnswer::Cancel);
    ds::QueueAnswer(BoxAnswer::Ok);
    // Three answers queued and none taken yet.
    EXPECT_EQ(ds::PendingAnswers(), 3);

    // The headline and text, with markup, guillemets and an unexpanded %1, are recorded exactly as
    // passed, as the checks on shown[0] confirm.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Timer labo photo"),
                             QStringLiteral("Quitter ?\n« <b>Film</b> » %1"), BoxIcon::Caution, BoxButtons::YesNo),
              BoxAnswer::No);
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Enregistrer"), QStringLiteral("Remplacer ?"), BoxIcon::Caution,
                             BoxButtons::YesNoCancel),
              BoxAnswer::Cancel);
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Exporter"), QStringLiteral("Échec."), BoxIcon::Stop, BoxButtons::Ok),
              BoxAnswer::Ok);
    // Each box took exactly one answer, first in first out, so the queue is now empty.
    EXPECT_EQ(ds::PendingAnswers(), 0);

    const std::vector<ds::ShownDialog>& shown = ds::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Kind, ds::DialogKind::MessageBox);
    EXPECT_EQ(shown[0].Headline, QStringLiteral("Timer labo photo"));
    EXPECT_EQ(shown[0].Text, QStringLiteral("Quitter ?\n« <b>Film</b> » %1"));
    EXPECT_EQ(shown[0].Icon, BoxIcon::Caution);
    EXPECT_EQ(shown[0].Buttons, BoxButtons::YesNo);
    EXPECT_EQ(shown[1].Buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(shown[2].Icon, BoxIcon::Stop);
    EXPECT_EQ(shown[2].Buttons, BoxButtons::Ok);
}

TEST_F(DialogScriptTest, InputFileDialogsAndClipboard)
{
    // The bool comes back as Confirmed, so the second entry stands for text typed and then
    // cancelled, whose text is still returned.
    ds::QueueInput(QStringLiteral("REMPLACER"), true);
    ds::QueueInput(QStringLiteral("typed"), false);
    ds::QueuePath(QStringLiteral("/tmp/in.csv"));
    // An empty path is what AskSaveFile returns below, checked with isEmpty.
    ds::QueuePath(QString());   // cancelled
    ds::QueuePath(QStringLiteral("/tmp/out"));

    InputAnswer a = AskInputLine(nullptr, QStringLiteral("Réinitialiser"), QStringLiteral("Tapez REMPLACER"),
                                 QStringLiteral("init"));
    EXPECT_TRUE(a.Confirmed);
    EXPECT_EQ(a.Text, QStringLiteral("REMPLACER"));
    a = AskInputLine(nullptr, QStringLiteral("Suite"), QStringLiteral("Nom"), QString());
    EXPECT_FALSE(a.Confirmed);
    EXPECT_EQ(a.Text, QStringLiteral("typed"));

    EXPECT_EQ(AskOpenFile(nullptr, QStringLiteral("Importer"), QStringLiteral("/home"), QStringLiteral("CSV (*.csv)")),
              QStringLiteral("/tmp/in.csv"));
    EXPECT_TRUE(AskSaveFile(nullptr, QStringLiteral("Exporter"), QStringLiteral("/home/a.csv"), QString()).isEmpty());
    EXPECT_EQ(AskFolder(nullptr, QStringLiteral("Dossier"), QStringLiteral("/home")), QStringLiteral("/tmp/out"));
    SetClipboardText(QStringLiteral("Temps corrigé : 08:30"));
    // Zero once the two inputs and three paths have all been taken.
    EXPECT_EQ(ds::PendingAnswers(), 0);

    const std::vector<ds::ShownDialog>& shown = ds::Shown();
    // Six records: five dialogs plus the clipboard write, which is recorded though it takes no
    // answer.
    ASSERT_EQ(shown.size(), 6u);
    const ds::DialogKind kinds[] = {ds::DialogKind::InputLine, ds::DialogKind::InputLine, ds::DialogKind::OpenFile,
                                    ds::DialogKind::SaveFile, ds::DialogKind::Folder, ds::DialogKind::Clipboard};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(shown[i].Kind, kinds[i]) << i;
    EXPECT_EQ(shown[0].Headline, QStringLiteral("Réinitialiser"));
    EXPECT_EQ(shown[0].Text, QStringLiteral("Tapez REMPLACER"));
    EXPECT_EQ(shown[0].InitialText, QStringLiteral("init"));
    EXPECT_EQ(shown[3].Headline, QStringLiteral("Exporter"));
    EXPECT_EQ(shown[5].Text, QStringLiteral("Temps corrigé : 08:30"));

    // Clear drops the queued answer and the record but leaves scripting enabled.
    ds::QueueAnswer(BoxAnswer::Yes);
    ds::Clear();
    EXPECT_EQ(ds::PendingAnswers(), 0);
    EXPECT_TRUE(ds::Shown().empty());
    EXPECT_TRUE(ds::Enabled());
}

TEST_F(DialogScriptTest, ScriptedBoxesLeaveTheTickGateAsItWas)
{
    // With the main loop marked running, the tick mode must still be Full after the scripted box
    // returns; the loop flag is reset before the test ends.
    SetMainLoopRunning(true);
    ds::QueueAnswer(BoxAnswer::Yes);
    ShowMessageBox(nullptr, QStringLiteral("T"), QStringLiteral("x"), BoxIcon::Caution, BoxButtons::YesNo);
    EXPECT_EQ(CurrentTickMode(), TickMode::Full);
    SetMainLoopRunning(false);
}

using DialogScriptDeathTest = DialogScriptTest;

// "threadsafe" starts the test program again, which a user-mode emulator cannot do from inside
// (the kernel does not run the 32-bit edition natively): there the child is a plain fork.
void UseReliableDeathTestStyle()
{
    GTEST_FLAG_SET(death_test_style, qEnvironmentVariableIsEmpty("VELORANE_TEST_EMULATOR") ? "threadsafe" : "fast");
}

// A box nobody expected ends the test run loudly, with its text, instead of hanging it.
TEST_F(DialogScriptDeathTest, UnansweredBoxesAbortWithTheirText)
{
    // Set inside each death test before its EXPECT_DEATH calls.
    UseReliableDeathTestStyle();
    // The pattern expects the reason, then the headline on the next line, then the text on the
    // line after.
    EXPECT_DEATH(ShowMessageBox(nullptr, QStringLiteral("Timer labo photo"), QStringLiteral("Étape « Révélateur » en cours"),
                                BoxIcon::Caution, BoxButtons::YesNo),
                 "no answer queued.*\n.*Timer labo photo.*\n.*Révélateur");
    EXPECT_DEATH(AskInputLine(nullptr, QStringLiteral("Copier le scénario"), QStringLiteral("Nom de la copie"), QString()),
                 "no input queued.*\n.*Copier le scénario");
    EXPECT_DEATH(AskOpenFile(nullptr, QStringLiteral("Importer des temps"), QString(), QString()),
                 "no path queued.*\n.*Importer des temps");
    // An answer for other boxes does not answer a message box.
    EXPECT_DEATH(
        {
            ds::QueuePath(QStringLiteral("/tmp/x"));
            ds::QueueInput(QStringLiteral("x"), true);
            ShowMessageBox(nullptr, QStringLiteral("Supprimer"), QStringLiteral("Sûr ?"), BoxIcon::Caution,
                           BoxButtons::YesNo);
        },
        "no answer queued");
}

TEST_F(DialogScriptDeathTest, AnAnswerThatIsNotOneOfTheButtonsAborts)
{
    UseReliableDeathTestStyle();
    // Ok is not among the YesNo buttons, so the box aborts rather than returning it.
    EXPECT_DEATH(
        {
            ds::QueueAnswer(BoxAnswer::Ok);
            ShowMessageBox(nullptr, QStringLiteral("Quitter"), QStringLiteral("Vraiment ?"), BoxIcon::Caution,
                           BoxButtons::YesNo);
        },
        "not one of its buttons.*\n.*Quitter");
    // Cancel is refused for YesNo too, so only Yes or No can answer such a box.
    EXPECT_DEATH(
        {
            ds::QueueAnswer(BoxAnswer::Cancel);
            ShowMessageBox(nullptr, QStringLiteral("Quitter"), QStringLiteral("Vraiment ?"), BoxIcon::Caution,
                           BoxButtons::YesNo);
        },
        "not one of its buttons");
}

} // namespace
