// The memo dialog: film count, reset, free text and its closing question, and the countdown that
// goes on behind it.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "editing/MemoDialog.h"
#include "editing/ScenarioManagerData.h"
#include "tests/editing/ModalScript.h"
#include "storage/LockFile.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"
#include "timer/Countdown.h"
#include "timer/StartUp.h"
#include "timer/StepEnd.h"
#include "timer/WindowCommands.h"

using namespace windowtest;
using editingtest::ButtonOf;
using platform::BoxAnswer;
namespace ds = platform::dialogscript;

namespace {

// Holds the memo columns of one developments row. Every field keeps its zero or empty default when
// no row has the id.
struct MemoRow {
    int64_t Orig = 0;
    int64_t Last = 0;
    int64_t Date = 0;
    int64_t Films = 0;
    QString Note;
};

MemoRow ReadMemoRow(int64_t id)
{
    MemoRow m;
    // Parameter 1 is bound before the query starts. FinishQuery runs whether or not the query
    // started or found a row, so a failed read leaves no statement open for the next query.
    storage::BindInt(1, static_cast<int32_t>(id));
    if (storage::StartQuery(QStringLiteral(
            "SELECT memo_orig_sec, memo_last_sec, memo_last_date, memo_films, memo_note FROM developments WHERE id = ?"))
        && storage::NextRow()) {
        m.Orig = storage::ColumnInt64(0);
        m.Last = storage::ColumnInt64(1);
        m.Date = storage::ColumnInt64(2);
        m.Films = storage::ColumnInt64(3);
        m.Note = storage::ColumnText(4);
    }
    storage::FinishQuery();
    return m;
}

QString FilmCountOf(QWidget* window)
{
    // Finds the count label by its text, because dialogs opened through OpenMemoDialog give the
    // test only the QDialog, not a MemoWindow. Returns an empty string when no label matches.
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("Films développés : ")))
            return l->text();
    return QString();
}

} // namespace

class MemoDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowShowsTheScenarioAndItsMemo();
    void filmCountFromTheStoredValueNeverBelowZero();
    void resetKeepsOriginTimeAndFreeText();
    void closingAsksOnlyWhenTheFreeTextChanged();
    void freeTextThatCannotBeWrittenStaysInTheWindow();
    void countersThatCannotBeWrittenAreSaidAndShownAsStored();
    void stepEndingBehindTheMemoEndsAsWithoutIt();
    void countersFollowAStepEndingBehindTheMemo();
    void resetAnsweredAfterTheCountChangedKeepsIt_data();
    void resetAnsweredAfterTheCountChangedKeepsIt();
    void memoKeyUnderAnotherProgramsLockOpensNothingAndSaysSo();

private:
    int64_t AddDeveloperScenario(const QString& name, int64_t seconds);

    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

void MemoDialogTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
    // Both tables are emptied, so each test works only with the scenarios it adds itself.
    storage::ExecSql(QStringLiteral("DELETE FROM steps; DELETE FROM developments"));
    // Routes the end-of-step fallback to "play bell", so stepEndingBehindTheMemoEndsAsWithoutIt
    // can count bells in the launcher's list of started programs.
    platform::SetCommandFor(platform::ExternalCommand::EndFallback, {QStringLiteral("play"), {QStringLiteral("bell")}});
}

void MemoDialogTest::cleanup()
{
    // Resets the window commands and the lock globals that some tests set, so the next test starts
    // without a held lock file.
    timer::WindowCommands = timer::WindowCommandTable{};
    storage::LockHeld = 0;
    storage::LockFilePath.clear();
    db_.reset();
    env_.reset();
}

// The memo cannot read its scenario while another program holds the database: nothing opens,
// and the main window's status line says why, whether a step counts (one tick's wait) or not.
void MemoDialogTest::memoKeyUnderAnotherProgramsLockOpensNothingAndSaysSo()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("HP5"), 420);
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    Environment::OpenWindow();
    // The main window's memo command is wired to the real dialog, and it reports true only when
    // OpenMemoDialog returns 1.
    timer::WindowCommands.OpenMemoDialog = [](int64_t developmentId) {
        return editing::OpenMemoDialog(developmentId, nullptr) == 1;
    };
    // A memo that opened anyway is closed at once and noted.
    bool opened = false;
    // Polls every 5 ms for a modal dialog. If one shows up despite the lock, it is rejected so the
    // test cannot hang, and opened records it for the check below.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    poll.start();
    // A 200 ms busy wait keeps each failed read short, and the normal 5000 ms wait is restored at
    // the end. The first pass runs with no countdown. The second presses Space first, and the
    // countdown must still be running after the refused memo key.
    storage::SetStatementBusyWaitMs(200);
    for (const bool counting : {false, true}) {
        if (counting)
            PressKey(Qt::Key_Space);
        // Each pass takes the other program's lock around the key press alone and releases it
        // before checking, so the status text must come from the refused read itself.
        testsupport::OtherProgramLock other(db_->Path());
        QVERIFY(other.Locked());
        timer::StatusText.clear();
        PressKey(Qt::Key_I);
        other.Release();
        QVERIFY(!opened);
        QCOMPARE(timer::StatusText,
                 QStringLiteral("La base de données est occupée par un autre programme. database is locked"));
        QCOMPARE(timer::CurrentDevelopment.Name, QStringLiteral("HP5"));
        QCOMPARE(timer::IsCountdownRunning() == 1, counting);
    }
    storage::SetStatementBusyWaitMs(5000);
    // The refusal goes only to the status line: no message box was shown in either pass.
    QCOMPARE(ds::Shown().size(), size_t(0));
}

int64_t MemoDialogTest::AddDeveloperScenario(const QString& name, int64_t seconds)
{
    // INSERT OR IGNORE lets repeated calls reuse the one developer and film. LastInsertId must be
    // read right after the dev_times insert, because it links the new scenario to that time row.
    // The developer step gets the given seconds and the fixer gets 300.
    storage::BindText(1, QStringLiteral("ID-11"));
    storage::ExecSql(QStringLiteral("INSERT OR IGNORE INTO developers (name) VALUES (?)"));
    storage::BindText(1, QStringLiteral("HP5 Plus"));
    storage::ExecSql(QStringLiteral("INSERT OR IGNORE INTO films (name) VALUES (?)"));
    storage::BindInt(1, static_cast<int32_t>(seconds));
    storage::ExecSql(QStringLiteral(
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "((SELECT id FROM films WHERE name = 'HP5 Plus'), (SELECT id FROM developers WHERE name = 'ID-11'), "
        "'1+1', '400', 20, ?)"));
    const int64_t id = AddScenario(name, 1, storage::LastInsertId());
    AddStep(id, 1, QStringLiteral("Révélateur"), seconds, 2);
    AddStep(id, 2, QStringLiteral("Fixateur"), 300, 0);
    return id;
}

void MemoDialogTest::windowShowsTheScenarioAndItsMemo()
{
    // The name holds angle brackets and %1 so the title check proves it is shown literally.
    const int64_t id = AddDeveloperScenario(QStringLiteral("HP5 <maison> %1"), 420);
    storage::BindInt(1, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral(
        "UPDATE developments SET memo_orig_sec = 390, memo_last_sec = 420, memo_last_temp = 20.25, "
        "memo_last_date = 1700000000, memo_films = 12, memo_note = 'Négatifs un peu denses : -5 %' WHERE id = ?"));
    // An id with no row gives no window.
    QVERIFY(editing::BuildMemoWindow(9999, nullptr) == nullptr);

    std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
    QVERIFY(w != nullptr);
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Mémo : HP5 <maison> %1"));
    QCOMPARE(w->Dialog->size(), QSize(640, 560));
    // 390 s reads 06:30 and 420 s reads 07:00. The change is (420 − 390) / 390 ≈ 7.7 %, which the
    // text shows as +8 %.
    QCOMPARE(w->Description->text(),
             QStringLiteral("HP5 Plus - ID-11 1+1\nTemps d'origine : 06:30 (20 °C)\n"
                            "Dernier temps utilisé : 07:00  (+8 % par rapport à l'origine)\n"
                            "Dernier développement : 14/11/2023 à 22:13 à 20.25 °C\n"));
    QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : 12"));
    QCOMPARE(w->Note->toPlainText(), QStringLiteral("Négatifs un peu denses : -5 %"));
    QCOMPARE(w->Reset->geometry(), QRect(370, 190, 255, 30));
    QCOMPARE(w->Close->geometry(), QRect(545, 505, 80, 34));
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("memo_dialog")));

    // A last date no calendar holds (another program's row) reads as no development yet.
    storage::BindInt(1, static_cast<int32_t>(id));
    // The largest 64-bit value as a date must not break the dialog. The description falls back to
    // the no-development line.
    storage::ExecSql(QStringLiteral("UPDATE developments SET memo_last_date = 9223372036854775807 WHERE id = ?"));
    std::unique_ptr<editing::MemoWindow> damaged = editing::BuildMemoWindow(id, nullptr);
    QVERIFY(damaged != nullptr);
    QCOMPARE(damaged->Description->text(),
             QStringLiteral("HP5 Plus - ID-11 1+1\nTemps d'origine : 06:30 (20 °C)\n"
                            "Dernier temps utilisé : 07:00  (+8 % par rapport à l'origine)\n"
                            "Aucun développement terminé pour l'instant.\n"));
}

void MemoDialogTest::filmCountFromTheStoredValueNeverBelowZero()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("Compte"), 420);
    std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
    QVERIFY(w != nullptr);
    // "-" at zero keeps the count at 0, yet the window still reports one write.
    w->Minus->click();
    QCOMPARE(ReadMemoRow(id).Films, int64_t(0));
    QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : 0"));
    QCOMPARE(w->Wrote, 1);

    // Another writer (a step that ended) raised the count meanwhile: "+" counts from it.
    storage::BindInt(1, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = 5 WHERE id = ?"));
    // "+" counts from the stored 5 rather than the 0 on screen, giving 6, and "-" then gives 5, so
    // each click reads the database before writing.
    w->Plus->click();
    QCOMPARE(ReadMemoRow(id).Films, int64_t(6));
    QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : 6"));
    w->Minus->click();
    QCOMPARE(ReadMemoRow(id).Films, int64_t(5));
}

void MemoDialogTest::resetKeepsOriginTimeAndFreeText()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("Remise"), 420);
    storage::BindInt(1, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral(
        "UPDATE developments SET memo_orig_sec = 390, memo_last_sec = 420, memo_last_temp = 20.5, "
        "memo_last_date = 1700000000, memo_films = 12, memo_note = 'garder' WHERE id = ?"));
    std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
    QVERIFY(w != nullptr);

    // No leaves the row untouched and reports no write.
    ds::QueueAnswer(BoxAnswer::No);
    w->Reset->click();
    QCOMPARE(ReadMemoRow(id).Films, int64_t(12));
    QCOMPARE(w->Wrote, 0);

    ds::QueueAnswer(BoxAnswer::Yes);
    w->Reset->click();
    // The last box shown is the reset question from the second click.
    const auto& shown = ds::Shown().back();
    QCOMPARE(shown.Headline, QStringLiteral("Mémo"));
    QCOMPARE(shown.Text, QStringLiteral("Remettre à zéro le nombre de films, le dernier temps, la température et la "
                                        "date ?\n(Le temps d'origine et le mémo libre sont conservés.)"));
    QCOMPARE(int(shown.Icon), int(platform::BoxIcon::Caution));
    // The reset clears the count, last time and date (12 becomes 0) but keeps the origin 390 s and
    // the note.
    const MemoRow row = ReadMemoRow(id);
    QCOMPARE(row.Films, int64_t(0));
    QCOMPARE(row.Last, int64_t(0));
    QCOMPARE(row.Date, int64_t(0));
    QCOMPARE(row.Orig, int64_t(390));
    QCOMPARE(row.Note, QStringLiteral("garder"));
    QCOMPARE(w->Wrote, 1);
    QVERIFY(w->Description->text().endsWith(QStringLiteral("Aucun développement terminé pour l'instant.\n")));
    QVERIFY(w->Description->text().contains(QStringLiteral("Temps d'origine : 06:30")));
    QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : 0"));
}

void MemoDialogTest::closingAsksOnlyWhenTheFreeTextChanged()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("Texte"), 420);
    // A note written elsewhere with other line ends and a non-breaking space.
    storage::BindText(1, QStringLiteral("ligne 1\r\n20\u00a0°C"));
    storage::BindInt(2, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral("UPDATE developments SET memo_note = ? WHERE id = ?"));

    // Untouched: closes without a question.
    {
        std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
        w->Dialog->show();
        // With the note untouched, the \r\n versus \n difference alone does not trigger the save
        // question.
        w->Close->click();
        QVERIFY(!w->Dialog->isVisible());
        QVERIFY(ds::Shown().empty());
        QCOMPARE(w->Wrote, 0);
    }
    // Typed, then "+": still asked. Cancel keeps the window and the text, No closes unsaved.
    {
        std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
        w->Dialog->show();
        w->Note->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->Note, QStringLiteral(" ; fixer 5 min"));
        // "+" writes the film count at once, but the typed note stays unsaved, so closing still
        // asks.
        w->Plus->click();
        ds::QueueAnswer(BoxAnswer::Cancel);
        w->Close->click();
        QVERIFY(w->Dialog->isVisible());
        QCOMPARE(ds::Shown().back().Text, QStringLiteral("Le mémo libre a été modifié. L'enregistrer ?"));
        QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Mémo"));
        QCOMPARE(int(ds::Shown().back().Icon), int(platform::BoxIcon::None));
        QCOMPARE(int(ds::Shown().back().Buttons), int(platform::BoxButtons::YesNoCancel));
        // The typed text comes back with \n line ends and the non-breaking space kept.
        QCOMPARE(editing::TypedMemoNote(*w), QStringLiteral("ligne 1\n20\u00a0°C ; fixer 5 min"));
        // Escape asks the same question.
        ds::QueueAnswer(BoxAnswer::No);
        QTest::keyClick(w->Dialog.get(), Qt::Key_Escape);
        QVERIFY(!w->Dialog->isVisible());
        // No closes without writing the note, while the film from "+" stays counted (0 becomes 1).
        QCOMPARE(ReadMemoRow(id).Note, QStringLiteral("ligne 1\r\n20\u00a0°C"));
        QCOMPARE(ReadMemoRow(id).Films, int64_t(1));
    }
    // Typed, then Yes: saved as typed.
    {
        // Clears the record of shown boxes so the checks below see only this block's boxes.
        ds::Clear();
        std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
        w->Dialog->show();
        w->Note->setPlainText(QStringLiteral("Nouveau"));
        ds::QueueAnswer(BoxAnswer::Yes);
        w->Close->click();
        QVERIFY(!w->Dialog->isVisible());
        QCOMPARE(ReadMemoRow(id).Note, QStringLiteral("Nouveau"));
        QCOMPARE(w->Wrote, 1);
    }
    // "Enregistrer" with the text unchanged writes it again and closes without a question.
    {
        ds::Clear();
        std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
        w->Dialog->show();
        // Save writes even an unchanged note and reports one write, with no question.
        w->Save->click();
        QVERIFY(!w->Dialog->isVisible());
        QVERIFY(ds::Shown().empty());
        QCOMPARE(w->Wrote, 1);
        QCOMPARE(ReadMemoRow(id).Note, QStringLiteral("Nouveau"));
    }
    // Every queued answer was used, so no box asked fewer questions than expected.
    QCOMPARE(ds::PendingAnswers(), 0);
}

// The database full: "Enregistrer" and the closing question's Yes say the text was not written,
// followed by the database's own words, and the window stays open with it.
void MemoDialogTest::freeTextThatCannotBeWrittenStaysInTheWindow()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("Plein"), 420);
    // Capping the page count at its current size makes any growth fail. A 200 000-character note
    // needs more pages, so the write reports "database or disk is full".
    const int pages = storage::QueryScalarInt(QStringLiteral("PRAGMA page_count"));
    QVERIFY(pages > 0);
    storage::QueryScalarInt(QStringLiteral("PRAGMA max_page_count = ") + QString::number(pages));
    const QString typed = QString(200000, QLatin1Char('x'));

    std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
    w->Dialog->show();
    w->Note->setPlainText(typed);
    // Ok answers the error box.
    ds::QueueAnswer(BoxAnswer::Ok);
    w->Save->click();
    QVERIFY(w->Dialog->isVisible());
    QCOMPARE(ds::Shown().size(), size_t(1));
    QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Mémo"));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Le mémo libre n'a pas pu être enregistré.\n\ndatabase or disk is full"));
    QCOMPARE(int(ds::Shown().back().Icon), int(platform::BoxIcon::Stop));
    QCOMPARE(editing::TypedMemoNote(*w), typed);
    QCOMPARE(w->Wrote, 0);

    // Yes answers the save question and Ok answers the error that follows. With the first error
    // that makes three boxes, and the stored note is still empty.
    ds::QueueAnswer(BoxAnswer::Yes);
    ds::QueueAnswer(BoxAnswer::Ok);
    w->Close->click();
    QVERIFY(w->Dialog->isVisible());
    QCOMPARE(ds::Shown().size(), size_t(3));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Le mémo libre n'a pas pu être enregistré.\n\ndatabase or disk is full"));
    QCOMPARE(editing::TypedMemoNote(*w), typed);
    QCOMPARE(ReadMemoRow(id).Note, QString());

    // Room again: the same text goes.
    storage::QueryScalarInt(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    // With the cap lifted, the same typed text is written and the window closes.
    w->Save->click();
    QVERIFY(!w->Dialog->isVisible());
    QCOMPARE(ReadMemoRow(id).Note, typed);
    QCOMPARE(w->Wrote, 1);
    QCOMPARE(ds::PendingAnswers(), 0);
}

// "+", "-" and the reset refused by the database (a trigger standing for a full or damaged file)
// or kept out by another program's lock: a box says so, the window shows the stored counters,
// and the dialog reports nothing written.
void MemoDialogTest::countersThatCannotBeWrittenAreSaidAndShownAsStored()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("Refus"), 420);
    storage::BindInt(1, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral("UPDATE developments SET memo_last_sec = 420, memo_last_date = 1700000000, "
                                    "memo_films = 4 WHERE id = ?"));
    // The busy text is appended after the fixed line when another program holds the database.
    const QString busy =
        QStringLiteral("\n\nLa base de données est occupée par un autre programme.\ndatabase is locked");
    const QString filmsNotWritten = QStringLiteral("Le nombre de films n'a pas pu être enregistré.");
    const QString resetNotWritten = QStringLiteral("Les statistiques n'ont pas pu être remises à zéro.");
    // Describes one refusal: the button to click, whether the lock or the trigger refuses, whether
    // the reset question comes first, and the exact box text expected.
    struct Case {
        const char* What;
        bool Locked;              // else refused by a trigger
        QString Button;
        bool AnswerYesFirst;      // the reset's question
        QString Message;
    };
    const Case cases[] = {
        // Refused by the database otherwise than by a lock: its own words follow.
        {"plus refused", false, QStringLiteral("+"), false, filmsNotWritten + QStringLiteral("\n\nrefused")},
        {"minus refused", false, QStringLiteral("-"), false, filmsNotWritten + QStringLiteral("\n\nrefused")},
        {"reset refused", false, QStringLiteral("Remettre les statistiques à zéro"), true,
         resetNotWritten + QStringLiteral("\n\nrefused")},
        {"plus while locked", true, QStringLiteral("+"), false, filmsNotWritten + busy},
        {"reset while locked", true, QStringLiteral("Remettre les statistiques à zéro"), true, resetNotWritten + busy},
    };
    // The trigger aborts any update that touches memo_films with the text "refused", which the box
    // repeats. The reset is refused too, so it is expected to touch memo_films as well. In the
    // locked cases the write is blocked before the trigger runs.
    QVERIFY(storage::ExecSql(QStringLiteral("CREATE TRIGGER keep_memo BEFORE UPDATE OF memo_films ON developments "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")) == 1);
    for (const Case& c : cases) {
        ds::Clear();
        std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
        QVERIFY2(w != nullptr, c.What);
        w->Dialog->show();
        w->Note->setPlainText(QStringLiteral("tapé"));
        {
            // The lock lives only in this block, so it is released before the row is read back
            // below.
            std::unique_ptr<testsupport::OtherProgramLock> lock;
            if (c.Locked) {
                lock = std::make_unique<testsupport::OtherProgramLock>(db_->Path());
                QVERIFY2(lock->Locked(), c.What);
            }
            // A short wait keeps the test quick; the action's own wait is never longer.
            storage::BusyWaitScope quick(200);
            // The reset's Yes is queued before the Ok for the error box, in the order the boxes
            // appear.
            if (c.AnswerYesFirst)
                ds::QueueAnswer(BoxAnswer::Yes);
            ds::QueueAnswer(BoxAnswer::Ok);
            editingtest::ButtonOf(w->Dialog.get(), c.Button)->click();
        }
        QVERIFY2(!ds::Shown().empty(), c.What);
        QCOMPARE(ds::Shown().back().Headline, QStringLiteral("Mémo"));
        QCOMPARE(ds::Shown().back().Text, c.Message);
        QCOMPARE(int(ds::Shown().back().Icon), int(platform::BoxIcon::Stop));
        // The shown counters match the stored 4 films and 420 s last time, not a value the refused
        // click would have given.
        QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : 4"));
        QVERIFY2(w->Description->text().contains(QStringLiteral("Dernier temps utilisé : 07:00")), c.What);
        QCOMPARE(w->Wrote, 0);
        QVERIFY2(w->Dialog->isVisible(), c.What);
        QCOMPARE(editing::TypedMemoNote(*w), QStringLiteral("tapé"));
        QCOMPARE(ReadMemoRow(id).Films, int64_t(4));
        QCOMPARE(ReadMemoRow(id).Last, int64_t(420));
        QCOMPARE(ds::PendingAnswers(), 0);
        // The typed text is still the user's to keep or drop.
        ds::QueueAnswer(BoxAnswer::No);
        w->Close->click();
        QVERIFY2(!w->Dialog->isVisible(), c.What);
    }
}

void MemoDialogTest::stepEndingBehindTheMemoEndsAsWithoutIt()
{
    // A 60-second developer step is used. The lock globals are set by hand, and LockRefreshedAt
    // starts at the environment's current time, so a refresh during the memo shows as a later
    // value.
    const int64_t id = AddDeveloperScenario(QStringLiteral("Décompte"), 60);
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    Environment::OpenWindow();
    const QString lockPath = env_->PathOf(QStringLiteral("Velorane.db.lock"));
    storage::LockFilePath = lockPath;
    storage::LockHeld = 1;
    storage::LockRefreshedAt = env_->LocalNow();
    timer::WindowCommands.OpenMemoDialog = [](int64_t developmentId) {
        return editing::OpenMemoDialog(developmentId, nullptr) == 1;
    };

    // Space starts the countdown, and one tick runs before the refresh time is recorded.
    PressKey(Qt::Key_Space);
    QVERIFY(timer::IsCountdownRunning());
    timer::HandleTimerEvent();
    const int64_t refreshedBefore = storage::LockRefreshedAt;

    bool counted = false;
    int logRows = -1;
    int bells = -1;
    int64_t filmsAfterEnd = -1;
    QString filmsShownAfterPlus;
    platform::TickMode during = platform::TickMode::Full;
    editingtest::WhenModalTitled(QStringLiteral("Mémo : "), [&](QDialog* d) {
        during = platform::CurrentTickMode();
        // 20 s pass: the main window's own timer counts on.
        env_->Clock.AdvanceMs(20000);
        // 20 s after a 60 s start leaves 40 s if the main timer keeps ticking behind the memo.
        counted = QTest::qWaitFor([] { return timer::RunSteps[0].RemainingSec == 40; }, 2000);
        // Past the end of the step.
        env_->Clock.AdvanceMs(45000);
        (void)QTest::qWaitFor([] { return timer::RunSteps[0].Finished == 1; }, 2000);
        QTest::qWait(300);   // further ticks must not end it twice
        // Exactly one run_log row and one bell prove the step ended once. The ended step counted
        // one film, and "+" in the memo then makes 2.
        logRows = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_log"));
        bells = 0;
        for (const auto& line : env_->Launcher.Started)
            if (line.Program == QStringLiteral("play") && line.Arguments == QStringList{QStringLiteral("bell")})
                ++bells;
        filmsAfterEnd = ReadMemoRow(id).Films;
        ButtonOf(d, QStringLiteral("+"))->click();
        filmsShownAfterPlus = FilmCountOf(d);
        ButtonOf(d, QStringLiteral("Fermer"))->click();
    });
    PressKey(Qt::Key_I);

    // While the memo was open, ticks ran in MemoTicks mode. Afterwards the main window reloads the
    // record (two films), leaves no step running and returns to Full ticks.
    QCOMPARE(during, platform::TickMode::MemoTicks);
    QVERIFY(counted);
    QCOMPARE(logRows, 1);
    QCOMPARE(bells, 1);
    QCOMPARE(filmsAfterEnd, int64_t(1));
    QCOMPARE(filmsShownAfterPlus, QStringLiteral("Films développés : 2"));
    QCOMPARE(ReadMemoRow(id).Films, int64_t(2));
    // The lock file was rewritten while the memo was open: a minute passed.
    QVERIFY(storage::LockRefreshedAt > refreshedBefore);
    QVERIFY(QFileInfo::exists(lockPath));
    // The memo reported its change: the record is reloaded, the run kept as the step left it.
    QCOMPARE(timer::CurrentDevelopment.MemoFilms, int64_t(2));
    QCOMPARE(timer::RunSteps[0].Finished, 1);
    QCOMPARE(timer::RunningStepIndex, -1);
    QCOMPARE(platform::CurrentTickMode(), platform::TickMode::Full);
}

void MemoDialogTest::countersFollowAStepEndingBehindTheMemo()
{
    const int64_t id = AddDeveloperScenario(QStringLiteral("Suivi"), 60);
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    Environment::OpenWindow();
    timer::WindowCommands.OpenMemoDialog = [](int64_t developmentId) {
        return editing::OpenMemoDialog(developmentId, nullptr) == 1;
    };
    PressKey(Qt::Key_Space);
    timer::HandleTimerEvent();

    QString countBefore, countAfter, descriptionBefore, descriptionAfter, noteAfter;
    editingtest::WhenModalTitled(QStringLiteral("Mémo : Suivi"), [&](QDialog* d) {
        // The dialog's widgets are found by text and type. If either is missing, the dialog is
        // closed and the test returns, so the comparisons after it fail instead of touching a null
        // pointer.
        QLabel* description = nullptr;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("HP5 Plus")))
                description = l;
        QPlainTextEdit* note = d->findChild<QPlainTextEdit*>();
        if (description == nullptr || note == nullptr) {
            d->close();
            return;
        }
        countBefore = FilmCountOf(d);
        descriptionBefore = description->text();
        note->setPlainText(QStringLiteral("Tapé pendant le décompte"));
        // The developer step ends behind the memo.
        env_->Clock.AdvanceMs(61000);
        (void)QTest::qWaitFor([] { return timer::RunSteps[0].Finished == 1; }, 2000);
        QTest::qWait(250);
        countAfter = FilmCountOf(d);
        descriptionAfter = description->text();
        noteAfter = note->toPlainText();
        // The typed note is still unsaved: closing asks, No keeps the stored one.
        ds::QueueAnswer(BoxAnswer::No);
        ButtonOf(d, QStringLiteral("Fermer"))->click();
    });
    PressKey(Qt::Key_I);

    QCOMPARE(countBefore, QStringLiteral("Films développés : 0"));
    QVERIFY(descriptionBefore.endsWith(QStringLiteral("Aucun développement terminé pour l'instant.\n")));
    QCOMPARE(ReadMemoRow(id).Films, int64_t(1));
    QCOMPARE(countAfter, QStringLiteral("Films développés : 1"));
    // The description must show the stored date as formatted by FormatMemoDate, so the dialog
    // reloaded its text after the step ended.
    QVERIFY2(descriptionAfter.contains(QStringLiteral("Dernier développement : ") + editing::FormatMemoDate(ReadMemoRow(id).Date)),
             qPrintable(descriptionAfter));
    QVERIFY(!descriptionAfter.contains(QStringLiteral("Aucun développement terminé")));
    // The text typed before the step ended survives the refresh, and declining to save keeps the
    // stored note empty.
    QCOMPARE(noteAfter, QStringLiteral("Tapé pendant le décompte"));
    QCOMPARE(ds::Shown().back().Text, QStringLiteral("Le mémo libre a été modifié. L'enregistrer ?"));
    QCOMPARE(ReadMemoRow(id).Note, QString());
    QCOMPARE(ds::PendingAnswers(), 0);
}

void MemoDialogTest::resetAnsweredAfterTheCountChangedKeepsIt_data()
{
    QTest::addColumn<QString>("behind");
    QTest::addColumn<QString>("said");
    const QString counted = QStringLiteral("Étape terminée entre-temps, film compté : rien n'a été remis à zéro.");
    // The first two cases expect the same message, because both count the film from the ending
    // step. The third has another program change the counters.
    QTest::newRow("film written") << QStringLiteral("written") << counted;
    QTest::newRow("film waiting for the database") << QStringLiteral("waiting") << counted;
    QTest::newRow("another program") << QStringLiteral("other")
                                     << QStringLiteral("Statistiques modifiées entre-temps : rien n'a été remis à zéro.");
}

// "Remettre les statistiques à zéro" is asked; while the question waits, the developer step ends
// and counts its film (written at once, or kept while another program holds the database), or
// another program changes the counters. Yes then resets nothing and says so: the film stays.
void MemoDialogTest::resetAnsweredAfterTheCountChangedKeepsIt()
{
    QFETCH(QString, behind);
    QFETCH(QString, said);
    const int64_t id = AddDeveloperScenario(QStringLiteral("Compte"), 60);
    storage::BindInt(1, static_cast<int32_t>(id));
    storage::ExecSql(QStringLiteral("UPDATE developments SET memo_last_sec = 60, memo_last_date = 1700000000, "
                                    "memo_films = 12 WHERE id = ?"));
    QCOMPARE(timer::SelectDevelopmentById(id), 1);
    Environment::OpenWindow();
    PressKey(Qt::Key_Space);
    timer::HandleTimerEvent();
    std::unique_ptr<editing::MemoWindow> w = editing::BuildMemoWindow(id, nullptr);
    QVERIFY(w != nullptr);
    QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : 12"));
    // std::exchange installs a hook that refreshes this window whenever the counters are written,
    // and keeps the previous hook so it can be restored at the end.
    std::function<void(int64_t)> outer = std::exchange(timer::MemoCountersWritten, [&w](int64_t) {
        editing::RefreshMemoDialog(*w);
    });

    std::unique_ptr<testsupport::OtherProgramLock> other;
    // The callback runs while the reset question is pending, before Yes is returned. The tick gate
    // behaves as if the memo were open for its duration.
    ds::QueueAnswer(BoxAnswer::Yes, [&] {
        platform::TickGateScope memo(platform::TickMode::MemoTicks);
        // In the other-program case the count jumps to 20 and no step ends.
        if (behind == QLatin1String("other")) {
            storage::BindInt(1, static_cast<int32_t>(id));
            storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = 20 WHERE id = ?"));
            return;
        }
        if (behind == QLatin1String("waiting")) {
            // With the lock held during the tick, the ended step cannot write its film, so the
            // film waits.
            other = std::make_unique<testsupport::OtherProgramLock>(db_->Path());
            QVERIFY(other->Locked());
        }
        // 61 s passes the 60 s step, and one tick ends it.
        env_->Clock.AdvanceMs(61000);
        timer::HandleTimerEvent();
        QCOMPARE(timer::RunSteps[0].Finished, 1);
        // The lock goes before the answer, but no tick has written the film yet.
        if (other)
            other->Release();
    });
    ds::QueueAnswer(BoxAnswer::Ok);
    w->Reset->click();
    QCOMPARE(ds::PendingAnswers(), 0);
    QCOMPARE(ds::Shown().back().Text, said);
    // After Yes, the reset writes nothing, and the dialog reports no write.
    QCOMPARE(w->Wrote, 0);

    timer::HandleTimerEvent();   // a film that waited is written now
    // A counted film makes 12 + 1 = 13, while the other program's value stays 20.
    const int64_t films = behind == QLatin1String("other") ? 20 : 13;
    QCOMPARE(ReadMemoRow(id).Films, films);
    QCOMPARE(w->FilmCount->text(), QStringLiteral("Films développés : ") + QString::number(films));
    if (behind != QLatin1String("other"))
        QVERIFY(ReadMemoRow(id).Date != 1700000000);   // the film's own date, not reset
    // Restores the hook taken at the start, and drops the lock if the waiting case still holds
    // one.
    timer::MemoCountersWritten = std::move(outer);
    other.reset();
}

QTEST_MAIN(MemoDialogTest)
#include "test_window_memo_dialog.moc"
