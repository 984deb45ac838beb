// Start-up, main loop and shutdown: the questions in their order with their exact texts, the
// early exits, and the exit status of the whole program.
#include <clocale>
#include <cstring>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "tests/support/OtherProgramLock.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "platform/Application.h"
#include "platform/Files.h"
#include "storage/Paths.h"
#include "tests/timer/test_window_support.h"
#include "storage/Db.h"
#include "timer/Countdown.h"
#include "timer/Keys.h"
#include "timer/RunState.h"
#include "timer/StartUp.h"

using namespace windowtest;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;

namespace {

// Runs a program to its end with XDG_DATA_HOME set; its exit status, or -1 when it did not end
// normally within a minute. A plain fork and exec: the emulator that runs the 32-bit edition
// here refuses the process creation flags QProcess uses.
int RunToEnd(const QString& program, const QStringList& arguments, const QString& dataHome)
{
    // The encoded words are kept in a vector that is not changed afterwards, so the char pointers
    // taken from them stay valid until execv runs.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : arguments)
        words.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    // execv needs the argument list to end with a null pointer.
    argv.push_back(nullptr);
    // Encoded before the fork, so the child only calls setenv, execv and _exit.
    const QByteArray home = QFile::encodeName(dataHome);
    const pid_t child = fork();
    // A failed fork is reported like a program that did not end normally.
    if (child < 0)
        return -1;
    if (child == 0) {
        // Set only in the child, so the test process's own environment is left as it was; 1
        // replaces any value already present.
        setenv("XDG_DATA_HOME", home.constData(), 1);
        execv(argv[0], argv.data());
        // Reached only if execv fails; _exit leaves the parent's copied buffers and exit handlers
        // alone, and 127 is a non-zero status, so the caller sees a failure.
        _exit(127);
    }
    int status = 0;
    // 6000 polls 10 ms apart give the one minute; WNOHANG keeps each poll from blocking.
    for (int waited = 0; waited < 6000; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    // The child is killed and then reaped, so no zombie is left behind.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// The first-run notice, compared word for word with the box's text.
const QString kNotice = QStringLiteral(
    "Bienvenue.\n\nLes temps de développement, les suites et les coefficients de correction fournis avec\n"
    "l'application sont INDICATIFS (valeurs publiées par les fabricants ou pratiques courantes).\n\n"
    "Adaptez-les à votre matériel, à vos pellicules, à votre eau et à vos habitudes,\n"
    "et faites un essai avant tout travail important.\n\nCe message n'est affiché qu'une fois.");

// The question shown when a lock file is found beside the database; it quotes the database path.
QString LockQuestion(const QString& path)
{
    return QStringLiteral("Cette base semble déjà utilisée par une autre application (Velorane ou le Pavonet) :\n")
        + path
        + QStringLiteral("\n\nSi Velorane s'est arrêté brutalement, vous pouvez continuer.\n"
                         "Sinon, fermez d'abord l'autre application, sous peine de perdre des données.\n\n"
                         "Continuer quand même ?");
}

// The question asked on quitting while a step counts down and the run could be saved.
const QString kQuitQuestion =
    QStringLiteral("Un décompte est en cours. Quitter quand même ?\n\nIl pourra être repris au prochain lancement.");

// Opens the file as the program would, runs the preparation, and closes it again.
void PrepareDatabase(const QString& path, const std::function<void()>& prepare)
{
    // Opens the file through the program's own storage layer, which must report 1, so that prepare
    // works on the program's schema.
    QVERIFY(storage::OpenAndMigrateDatabase(path) == 1);
    prepare();
    // Closes it again, so the program under test opens the file itself.
    storage::ShutDownDatabase();
}

// Writes the single saved run with id 1, replacing any row already there, then one run_steps row
// per pair of remaining seconds and finished flag; the five bindings follow the order of the
// placeholders.
void SaveRunRow(int64_t developmentId, int selected, int running, int64_t endEpoch, int64_t savedAt,
                const std::vector<std::pair<int, int>>& remainingAndFinished)
{
    storage::BindInt(1, static_cast<int32_t>(developmentId));
    storage::BindInt(2, selected);
    storage::BindInt(3, running);
    storage::BindInt64(4, endEpoch);
    storage::BindInt64(5, savedAt);
    QCOMPARE(storage::ExecSql(QStringLiteral(
                 "INSERT OR REPLACE INTO run_state (id, development_id, selected_index, running_index, "
                 "end_epoch, saved_at) VALUES (1, ?, ?, ?, ?, ?)")),
             1);
    // The steps' durations by position; callers pass at most four pairs, one for each of these.
    const int durations[] = {390, 30, 300, 600};
    for (int i = 0; i < static_cast<int>(remainingAndFinished.size()); ++i) {
        // The pair's index becomes the step's position.
        storage::BindInt(1, i);
        storage::BindInt(2, remainingAndFinished[i].first);
        storage::BindInt(3, remainingAndFinished[i].second);
        storage::BindInt(4, durations[i]);
        QCOMPARE(storage::ExecSql(QStringLiteral(
                     "INSERT INTO run_steps (position, remaining_sec, finished, duration_sec) VALUES (?, ?, ?, ?)")),
                 1);
    }
}

// Present is false when the file has no saved run; Steps counts the rows in run_steps whether or
// not a run row exists.
struct SavedRunInFile {
    bool Present = false;
    int64_t Running = 0;
    int64_t EndEpoch = 0;
    int64_t SavedAt = 0;
    int Steps = 0;
};

SavedRunInFile ReadSavedRun(const QString& path)
{
    SavedRunInFile saved;
    // If the file cannot be opened, every field keeps its default and Present stays false.
    if (!storage::OpenConnection(path))
        return saved;
    if (storage::StartQuery(QStringLiteral("SELECT running_index, end_epoch, saved_at FROM run_state WHERE id = 1"))
        && storage::NextRow()) {
        saved.Present = true;
        saved.Running = storage::ColumnInt64(0);
        saved.EndEpoch = storage::ColumnInt64(1);
        saved.SavedAt = storage::ColumnInt64(2);
    }
    // The query is finished before the next one starts on the same connection.
    storage::FinishQuery();
    saved.Steps = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_steps"));
    storage::ShutDownDatabase();
    return saved;
}

// The sample scenario's run as a quit left it secondsAgo before localNow: its developer counting
// with 120 s left at that moment, the other steps untouched.
void SaveSampleRunQuitAgo(int64_t localNow, int64_t secondsAgo)
{
    // End and save time are both moved back by secondsAgo: with 30, the run was saved 30 s ago and
    // ends 90 s from now, so a resume shows 01:30 and a later save stores now + 90.
    SaveRunRow(SampleScenarioId(), 0, 0, localNow - secondsAgo + 120, localNow - secondsAgo,
               {{120, 0}, {30, 0}, {300, 0}, {600, 0}});
}

// The file of waiting writes a crash left while another program held the database: the sample
// scenario's developer ended (its trace and memo count) and, when withRun, the run that followed
// (developer finished, nothing counting).
QByteArray CrashedPendingFile(int64_t developmentId, int64_t localNow, bool withRun)
{
    // One finished-step record: the developer step of 390 s, ended 60 s before localNow, with its
    // memo still due.
    QJsonObject end;
    end["sequence"] = 1;
    end["scenario_id"] = static_cast<qint64>(developmentId);
    end["scenario_name"] = "Exemple";
    end["step_label"] = "Révélateur";
    end["chem_kind"] = "developer";
    end["duration_sec"] = 390;
    end["developer"] = "";
    end["temp_c"] = 20.0;
    end["film"] = "";
    end["dilution"] = "";
    end["corrected"] = 0;
    end["finished_at"] = static_cast<qint64>(localNow - 60);
    end["memo_due"] = true;
    end["memo_last_sec"] = 390;
    end["memo_first_sec"] = 390;
    end["memo_date"] = static_cast<qint64>(localNow - 60);
    end["memo_temp_c"] = 20.0;
    QJsonObject root;
    // Format 1 is the one the program takes up; a test below writes format 7 to see the file set
    // aside.
    root["format"] = 1;
    root["token"] = "crashed-run";
    root["step_ends"] = QJsonArray{end};
    // The run holds step 1 as selected and -1 as the running index: nothing counts, step 0 is
    // finished, and the others have their full time.
    if (withRun) {
        QJsonObject run;
        run["sequence"] = 2;
        run["delete"] = false;
        run["development_id"] = static_cast<qint64>(developmentId);
        run["selected_index"] = 1;
        run["running_index"] = -1;
        run["end_epoch"] = 0;
        run["saved_at"] = static_cast<qint64>(localNow - 60);
        // Each inner array is position, remaining seconds, finished flag and duration, in the
        // order of the run_steps columns.
        run["steps"] = QJsonArray{QJsonArray{0, 0, 1, 390}, QJsonArray{1, 30, 0, 30}, QJsonArray{2, 300, 0, 300},
                                  QJsonArray{3, 600, 0, 600}};
        root["run_state"] = run;
    }
    // The JSON is compact, so the file is one line.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The run the file holds: its running step (-2 when it holds none) and its finished steps' labels.
struct FileRun {
    int64_t Running = -2;
    int64_t EndEpoch = 0;
    QStringList Ends;
};

FileRun ReadFileRun(const QByteArray& bytes)
{
    FileRun held;
    // Bytes that do not parse give an empty object, so every field keeps its default.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // The labels keep the order of the file's records.
    for (const QJsonValue& end : root["step_ends"].toArray())
        held.Ends << end.toObject()["step_label"].toString();
    if (root["run_state"].isObject()) {
        held.Running = root["run_state"].toObject()["running_index"].toInteger();
        held.EndEpoch = root["run_state"].toObject()["end_epoch"].toInteger();
    }
    return held;
}

// The two marker strings keep a file that cannot be opened apart from a setting that is absent.
QString SettingInFile(const QString& path, const QString& key)
{
    if (!storage::OpenConnection(path))
        return QStringLiteral("<not opened>");
    const QString value = storage::ReadSetting(key, QStringLiteral("<none>"));
    storage::ShutDownDatabase();
    return value;
}

// Runs the program's main procedure; a loop that is still running after 20 s is ended and
// reported.
bool RunGuarded()
{
    // The single-shot guard fires only inside the event loop that RunApplication runs; it sets the
    // flag and makes that loop return, so a hung loop fails the check instead of blocking the test
    // run.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(0);
    });
    guard.start(20000);
    timer::RunApplication();
    // True only when the program's loop ended by itself before the 20 s.
    return !timedOut;
}

// ---- The program as a whole, in a child process: its exit status.

int RunEntryChild(const char* scenario, const char* databasePath)
{
    // Runs in the child process: dialogs are answered from the queue, and each scenario queues
    // just the answers its boxes will use.
    platform::dialogscript::Enable(true);
    const QByteArray which(scenario);
    if (which == "quit") {
        QueueAnswer(BoxAnswer::Ok);   // first-run notice
        // Once the application exists, press Escape as soon as its main loop runs.
        qAddPreRoutine([] {
            WhenLoopRuns([] { PressKey(Qt::Key_Escape); });
        });
    } else if (which == "lock-declined") {
        // Declines the lock question, so the program stops before its window.
        QueueAnswer(BoxAnswer::No);
    } else if (which == "no-database") {
        // Acknowledges the box that says the database could not be opened.
        QueueAnswer(BoxAnswer::Ok);
    }
    // The program name lives in static, writable storage, because the application may keep or edit
    // argv; argc counts the name and the database path.
    static char program[] = "velorane";
    char* argv[] = {program, const_cast<char*>(databasePath), nullptr};
    int argc = 2;
    const int status = timer::ProgramEntry(argc, argv);
    // Every queued answer must have been used.
    return platform::dialogscript::PendingAnswers() == 0 ? status : 3;
}

} // namespace

// Each test function sets up its own Environment and, for a second start in the same process,
// calls ResetProcessState; the _data functions supply the rows of the functions named like them.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesDatabaseAndQuitsWithEscape();
    void leftoversOfWritesCutShortGoAtStartAndLookAlikesStay();
    void noticeComesBeforeResumeAndCountingRunSurvivesQuit();
    void pausedRunIsKeptAtQuit();
    void declinedLockLeavesOtherLockAndSavedRun();
    void acceptedLockIsTakenOverAndReleased();
    void olderSchemaIsArchivedBesideNewDatabase();
    void olderSchemaDeclinedLeavesFileAndStops();
    void unopenableDatabaseStops();
    void damagedDatabaseStopsUntouched_data();
    void damagedDatabaseStopsUntouched();
    void quitQuestionTellsWhenTheRunCouldNotBeSaved();
    void finishedStepsALockKeptOutAreWrittenAtTheNextStart();
    void aPendingFileThatCannotBeTakenIsNamedInOneBox();
    void theQuitNamesTheStepsNothingHolds();
    void noActiveScenarioSkipsResumeAndDeletesSavedRun();
    void closeButtonAsksOnlyWhileCounting();
    void importLineIsSeenOnceTheStartUpIsOver_data();
    void importLineIsSeenOnceTheStartUpIsOver();
    void lockAtOpeningIsNamedInTheStopBox_data();
    void lockAtOpeningIsNamedInTheStopBox();
    void scenariosUnreadUnderALockAreReadAgainOnceItGoes_data();
    void scenariosUnreadUnderALockAreReadAgainOnceItGoes();
    void startUpUnderAReadTransactionKeepsNoReaderOut();
    void resumeQuestionKeepsTheRunOnEscape();
    void savedRunWithAnUnreadableStepIsKeptUntilMended();
    void aStepStartedWhileASavedRunWaitsIsTheRunKept_data();
    void aStepStartedWhileASavedRunWaitsIsTheRunKept();
    void programExitsWithStatusZero_data();
    void programExitsWithStatusZero();
};

void StartUpTest::firstStartCreatesDatabaseAndQuitsWithEscape()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    const QString csv = env.PathOf(QStringLiteral("csv"));
    QDir().mkpath(csv);
    // The database path and the CSV folder are passed as if they came from the command line.
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + csv});
    // The one answer: the first-run notice.
    QueueAnswer(BoxAnswer::Ok);

    QString title, name, state;
    int steps = -1;
    bool lockWhileRunning = false;
    // Runs once the main loop has started: it records the window's state, then Escape quits with
    // nothing counting, so no quit question is asked.
    WhenLoopRuns([&] {
        title = timer::MainWindowWidget()->windowTitle();
        name = timer::CurrentDevelopmentName;
        steps = timer::RunStepCount();
        // The lock file must exist while the program runs; the check after the loop shows the quit
        // removes it.
        lockWhileRunning = QFileInfo::exists(db + QStringLiteral(".lock"));
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    QCOMPARE(ShownTexts(), QStringList{kNotice});
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Information);
    QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Timer labo photo"));
    QCOMPARE(title, QStringLiteral("Timer labo photo"));
    QCOMPARE(name, QStringLiteral("Développement N&B (exemple)"));
    QCOMPARE(steps, 4);
    QVERIFY(lockWhileRunning);
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
    // Acknowledging the notice stores this setting as "1" in the file.
    QCOMPARE(SettingInFile(db, QStringLiteral("disclaimer_ack")), QStringLiteral("1"));
    // Nothing counted, so no run is saved at quit.
    QVERIFY(!ReadSavedRun(db).Present);

    // The notice is shown once only.
    platform::dialogscript::Clear();
    // The shown boxes are cleared and the process state reset, so the second run starts as a new
    // process would.
    timer::ResetProcessState();
    WhenLoopRuns([] { PressKey(Qt::Key_Escape); });
    QVERIFY(RunGuarded());
    QCOMPARE(ShownTexts(), QStringList{});
}

// What a program killed while writing left (a copy beside the database or in the backups folder
// cut short, a temporary file of the lock or the waiting writes) goes at the next start; a
// user's files whose names look alike, another database's leftovers and links stay.
void StartUpTest::leftoversOfWritesCutShortGoAtStartAndLookAlikesStay()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    const QString csv = env.PathOf(QStringLiteral("csv"));
    QDir().mkpath(csv);
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + csv});
    // The first run creates the database and shows the notice; the files below are laid out after
    // it.
    QueueAnswer(BoxAnswer::Ok);
    WhenLoopRuns([] { PressKey(Qt::Key_Escape); });
    QVERIFY(RunGuarded());

    const QString folder = QFileInfo(db).absolutePath();
    QVERIFY(QDir(folder).mkpath(QStringLiteral("backups")));
    // Leftovers of cut-short writes: partial copies beside the database and in the backups folder,
    // with their journals, and temporary files of the lock and of the waiting writes.
    const QStringList leftovers{
        QStringLiteral("Velorane_backup_20240101_120000.db.part"),
        QStringLiteral("Velorane_backup_20240101_120000.db.part-journal"),
        QStringLiteral("backups/Velorane_auto_20240101_120000_suppression_scenario.db.part"),
        QStringLiteral("backups/Velorane_auto_20240101_120000_suppression_scenario.db.part-journal"),
        QStringLiteral("Velorane.db.pending.velorane-temp-Ab12Cd"),
        QStringLiteral("Velorane.db.lock.velorane-temp-0a1B2c"),
    };
    // Files that must stay: other suffixes after the database's name, partial copies of another
    // database, and a whole copy with no partial suffix.
    const QStringList kept{
        QStringLiteral("Velorane.db.pending.backup"),
        QStringLiteral("Velorane.db.lock.ancien"),
        QStringLiteral("Velorane.db.pending.Ab3xZ9"),
        QStringLiteral("Velorane.db.part"),
        QStringLiteral("Archive_backup_20240101_120000.db.part"),
        QStringLiteral("backups/Archive_auto_20240101_120000_x.db.part"),
        QStringLiteral("Velorane_backup_20240101_120000.db"),
    };
    for (const QString& name : leftovers + kept) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
        // Every file holds one byte, so a size of 1 afterwards shows it was neither removed nor
        // rewritten.
        file.write("x");
    }
    const QString link = folder + QStringLiteral("/Velorane_backup_20240101_130000.db.part");
    // A symbolic link named like a leftover copy, pointing at a file that must stay; it has to
    // remain a link.
    QVERIFY(QFile::link(folder + QStringLiteral("/Velorane.db.pending.backup"), link));

    platform::dialogscript::Clear();
    timer::ResetProcessState();
    WhenLoopRuns([] { PressKey(Qt::Key_Escape); });
    QVERIFY(RunGuarded());
    // The second start shows no box: the notice was acknowledged in the first run.
    QCOMPARE(ShownTexts(), QStringList{});
    for (const QString& name : leftovers)
        QVERIFY2(!QFileInfo::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + name).size() == 1, qPrintable(name));
    QVERIFY(QFileInfo(link).isSymLink());
}

void StartUpTest::noticeComesBeforeResumeAndCountingRunSurvivesQuit()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    // Quit with 120 s left, started again 30 s later.
    PrepareDatabase(db, [&] {
        SaveSampleRunQuitAgo(env.LocalNow(), 30);
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // Answers are used in the order the boxes come: the notice first, then the resume question.
    QueueAnswer(BoxAnswer::Ok);    // notice
    QueueAnswer(BoxAnswer::Yes);   // resume

    int running = -2;
    int64_t remaining = -1;
    QString status;
    bool keptRunningAfterNo = false;
    WhenLoopRuns([&] {
        running = timer::RunningStepIndex;
        remaining = timer::RunSteps[0].RemainingSec;
        status = timer::StatusText;
        // Each answer is queued before the key that opens its box: No keeps the countdown going,
        // and the second Escape, answered Yes, quits.
        QueueAnswer(BoxAnswer::No);
        PressKey(Qt::Key_Escape);
        keptRunningAfterNo = timer::IsCountdownRunning() == 1;
        QueueAnswer(BoxAnswer::Yes);
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    const QStringList texts = ShownTexts();
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0], kNotice);
    // 30 s passed between the quit and this start, which leaves 90 s: 01:30.
    QVERIFY(texts[1].startsWith(QStringLiteral("Une session interrompue a été retrouvée (30 s depuis")));
    QVERIFY(texts[1].contains(QStringLiteral("Étape en cours : Révélateur (il reste 01:30)\n")));
    QCOMPARE(texts[2], kQuitQuestion);
    QCOMPARE(texts[3], kQuitQuestion);
    QCOMPARE(running, 0);
    // 120 s left at the quit, less the 30 s since then.
    QCOMPARE(remaining, int64_t(90));
    QCOMPARE(status, QStringLiteral("Session reprise : étape « Révélateur » en cours (01:30)"));
    QVERIFY(keptRunningAfterNo);

    // The counting step is kept for the next start, with its end as a wall-clock time.
    const SavedRunInFile saved = ReadSavedRun(db);
    QVERIFY(saved.Present);
    QCOMPARE(saved.Running, int64_t(0));
    // The fake clock did not move during the loop, so the stored end is still now + 90.
    QCOMPARE(saved.EndEpoch, env.LocalNow() + 90);
    QCOMPARE(saved.Steps, 4);
}

void StartUpTest::pausedRunIsKeptAtQuit()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    // A crash while a step was paused; the resume question names it and is declined.
    PrepareDatabase(db, [&] {
        // The notice is already acknowledged, so the resume question is the only box.
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        // Step 1 is selected with nothing counting (-1): step 0 is finished and step 1 holds 12 s,
        // so the question names it as paused.
        SaveRunRow(SampleScenarioId(), 1, -1, 0, env.LocalNow() - 600, {{0, 1}, {12, 0}, {300, 0}, {600, 0}});
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // Declines the resume.
    QueueAnswer(BoxAnswer::No);

    bool freshRun = false;
    bool savedAtLoopStart = true;
    bool savedWhilePaused = false;
    WhenLoopRuns([&] {
        // A fresh run: the selection is back on step 0 and step 1 has its full 30 s again.
        freshRun = timer::SelectedStepIndex == 0 && timer::RunSteps[1].RemainingSec == 30;
        // Declining removes the saved run before the loop starts.
        savedAtLoopStart = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_state")) > 0;
        // Start, 5 s pass in one tick, pause: the paused run must now be saved.
        PressKey(Qt::Key_Space);
        env.Clock.AdvanceMs(5000);
        timer::HandleTimerEvent();
        PressKey(Qt::Key_Space);
        savedWhilePaused = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_state")) > 0;
        PressKey(Qt::Key_Escape);   // nothing counts: no question
    });
    QVERIFY(RunGuarded());

    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY(ShownTexts()[0].contains(QStringLiteral("Étapes terminées : 1 / 4 (Révélateur)\n"
                                                    "Étape en pause : Bain d'arrêt (il reste 00:12)\n")));
    QVERIFY(!ShownTexts()[0].contains(QStringLiteral("Étape en cours")));
    QVERIFY(freshRun);
    QVERIFY(!savedAtLoopStart);
    QVERIFY(savedWhilePaused);
    // The paused step is kept for the next start, nothing counting.
    const SavedRunInFile saved = ReadSavedRun(db);
    QVERIFY(saved.Present);
    // -1: the run is kept with no step counting.
    QCOMPARE(saved.Running, int64_t(-1));
    QCOMPARE(saved.Steps, 4);
}

void StartUpTest::declinedLockLeavesOtherLockAndSavedRun()
{
    Environment env;
    env.Clock.Utc = QDateTime::currentSecsSinceEpoch();
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [&] {
        SaveSampleRunQuitAgo(env.LocalNow(), 30);
    });
    // Another program's lock file, compared byte for byte afterwards to show it was left alone.
    const QByteArray otherLock("Pavonet\n123\n/Applications/Other\n");
    QVERIFY(testsupport::WriteFileBytes(db + QStringLiteral(".lock"), otherLock));
    // The database bytes before the start; the program must leave them unchanged.
    const QByteArray dbBytes = testsupport::FileBytes(db);
    platform::SetRawProgramArguments({db});
    QueueAnswer(BoxAnswer::No);

    // No guard is needed: declining stops the program before any main loop.
    timer::RunApplication();

    QCOMPARE(ShownTexts(), QStringList{LockQuestion(db)});
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Caution);
    QCOMPARE(platform::dialogscript::Shown()[0].Buttons, platform::BoxButtons::YesNo);
    // No window was made and the database is closed again.
    QVERIFY(timer::MainWindowWidget() == nullptr);
    QVERIFY(!storage::IsDatabaseOpen());
    QCOMPARE(testsupport::FileBytes(db + QStringLiteral(".lock")), otherLock);
    QCOMPARE(testsupport::FileBytes(db), dbBytes);
    const SavedRunInFile saved = ReadSavedRun(db);
    QVERIFY(saved.Present);
    // The saved run is left as it was: its end is still now + 90.
    QCOMPARE(saved.EndEpoch, env.LocalNow() + 90);
}

void StartUpTest::acceptedLockIsTakenOverAndReleased()
{
    Environment env;
    env.Clock.Utc = QDateTime::currentSecsSinceEpoch();
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    // Only the notice setting is written, so the lock question is the only box.
    PrepareDatabase(db, [] { storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1")); });
    QVERIFY(testsupport::WriteFileBytes(db + QStringLiteral(".lock"), "Pavonet\n"));
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // Yes takes the lock over.
    QueueAnswer(BoxAnswer::Yes);

    QByteArray lockWhileRunning;
    WhenLoopRuns([&] {
        lockWhileRunning = testsupport::FileBytes(db + QStringLiteral(".lock"));
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    QCOMPARE(ShownTexts(), QStringList{LockQuestion(db)});
    // While the program runs, the lock file holds the program's own first line in place of the
    // other program's content.
    QVERIFY(lockWhileRunning.startsWith("Velorane\n"));
    // The lock taken over is removed at the quit.
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
}

void StartUpTest::olderSchemaIsArchivedBesideNewDatabase()
{
    Environment env;   // 2023-11-14 22:13:20 UTC, local time one hour ahead
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    // Made with raw SQL, outside the storage layer, so it has only a plain steps table and none of
    // the program's schema.
    QVERIFY(testsupport::MakeRawDatabase(db, "CREATE TABLE steps (id INTEGER PRIMARY KEY, label TEXT);"
                                             "INSERT INTO steps (label) VALUES ('ancienne');"));
    const QByteArray oldBytes = testsupport::FileBytes(db);
    // The archive's name is the database's base name, the word for old, and the fake clock's local
    // time.
    const QString archive = env.PathOf(QStringLiteral("Velorane_ancienne_20231114_231320.db"));
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // Yes archives and creates a new database; Ok answers the new database's first-run notice.
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);   // first-run notice of the new database

    QString name;
    WhenLoopRuns([&] {
        name = timer::CurrentDevelopmentName;
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    const QStringList texts = ShownTexts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("Cette base date d'une version précédente (sans agitation par étape) :\n") + db
                           + QStringLiteral("\n\nL'archiver sous :\n") + archive
                           + QStringLiteral("\net créer une base neuve ?"));
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Caution);
    QCOMPARE(texts[1], kNotice);
    // The archive is the old file byte for byte.
    QCOMPARE(testsupport::FileBytes(archive), oldBytes);
    QCOMPARE(name, QStringLiteral("Développement N&B (exemple)"));
    // The notice was acknowledged in the new database.
    QCOMPARE(SettingInFile(db, QStringLiteral("disclaimer_ack")), QStringLiteral("1"));
}

void StartUpTest::olderSchemaDeclinedLeavesFileAndStops()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("old.sqlite"));
    QVERIFY(testsupport::MakeRawDatabase(db, "CREATE TABLE steps (id INTEGER PRIMARY KEY, label TEXT);"));
    const QByteArray oldBytes = testsupport::FileBytes(db);
    platform::SetRawProgramArguments({db});
    QueueAnswer(BoxAnswer::No);
    // Declining leads to a stop box, which Ok closes.
    QueueAnswer(BoxAnswer::Ok);

    timer::RunApplication();

    const QStringList texts = ShownTexts();
    QCOMPARE(texts.size(), 2);
    // The archive name offered starts from the file's base name, old, whatever the file's
    // extension.
    QVERIFY(texts[0].contains(QStringLiteral("L'archiver sous :\n") + env.PathOf(QStringLiteral("old_ancienne_"))));
    QCOMPARE(texts[1], QStringLiteral("Impossible d'ouvrir ou de créer la base SQLite :\n") + db);
    QCOMPARE(platform::dialogscript::Shown()[1].Icon, platform::BoxIcon::Stop);
    QCOMPARE(platform::dialogscript::Shown()[1].Buttons, platform::BoxButtons::Ok);
    QCOMPARE(testsupport::FileBytes(db), oldBytes);
    // The folder holds only the original file: no archive, lock file or new database was made.
    QCOMPARE(QDir(env.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("old.sqlite")});
    QVERIFY(timer::MainWindowWidget() == nullptr);
    QVERIFY(!storage::IsDatabaseOpen());
}

void StartUpTest::unopenableDatabaseStops()
{
    Environment env;
    // A folder stands where the database should be.
    const QString db = env.PathOf(QStringLiteral("folder.db"));
    // A folder at the database path, so nothing can be opened or created there.
    QVERIFY(QDir().mkpath(db));
    platform::SetRawProgramArguments({db});
    QueueAnswer(BoxAnswer::Ok);

    timer::RunApplication();

    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Impossible d'ouvrir ou de créer la base SQLite :\n") + db});
    // A stop at opening leaves no lock file behind.
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
    QVERIFY(timer::MainWindowWidget() == nullptr);
}

void StartUpTest::damagedDatabaseStopsUntouched_data()
{
    // Which table's pages are damaged, and whether a CSV import is offered at start.
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("withImport");
    // Found while opening (the scenarios are counted), or only when the import writes.
    QTest::newRow("scenarios") << QStringLiteral("developments") << false;
    QTest::newRow("times, during the import") << QStringLiteral("dev_times") << true;
}

void StartUpTest::damagedDatabaseStopsUntouched()
{
    QFETCH(QString, table);
    QFETCH(bool, withImport);
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    std::vector<int> roots;
    int pageSize = 0;
    // One film, developer and time are inserted so dev_times holds a row that the import can
    // touch.
    PrepareDatabase(db, [&] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        storage::ExecSql(QStringLiteral("INSERT INTO films (name) VALUES ('HP5'); INSERT INTO developers (name) "
                                        "VALUES ('Rodinal'); INSERT INTO dev_times (film_id, developer_id, "
                                        "temperature_c, duration_sec) VALUES (1, 1, 20, 600)"));
        // The table and its indexes: a query may read either.
        storage::BindText(1, table);
        // Root pages of the table and of its indexes; rootpage > 0 leaves out the schema entries
        // without pages, such as views and triggers.
        if (storage::StartQuery(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name = ? AND rootpage > 0"))) {
            while (storage::NextRow())
                roots.push_back(storage::ColumnInt(0));
        }
        // The page size turns a page number into a byte offset.
        pageSize = storage::QueryScalarInt(QStringLiteral("PRAGMA page_size"));
    });
    {
        QFile file(db);
        QVERIFY(!roots.empty() && file.open(QIODevice::ReadWrite));
        for (const int root : roots) {
            // Page n starts at (n - 1) × page size: page 5 with 4096-byte pages starts at 16384;
            // root > 1 keeps page 1, with the file header and schema, intact.
            QVERIFY(root > 1 && file.seek(static_cast<qint64>(root - 1) * pageSize));
            // Overwrites the first 16 bytes of each root page, where the page header sits, so
            // reading that page fails as damaged.
            QCOMPARE(file.write(QByteArray(16, '\x77')), qint64(16));
        }
    }
    const QString csv = env.PathOf(QStringLiteral("csv"));
    QDir().mkpath(csv);
    // With the import, a CSV time for the same film makes the program write to dev_times.
    if (withImport)
        QVERIFY(testsupport::WriteFileBytes(csv + QStringLiteral("/Rodinal.csv"),
                                            "Film;Dilution;ISO;Temps;Temp\nHP5;;;11;20\n"));
    // The damaged file's bytes, which must still be the same after the stop.
    const QByteArray before = testsupport::FileBytes(db);
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + csv});
    QueueAnswer(BoxAnswer::Ok);

    timer::RunApplication();

    // The stop box names the database and the backups folder beside it.
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("La base SQLite est endommagée :\n") + db
                                       + QStringLiteral("\n\nElle est laissée telle quelle. Les copies automatiques "
                                                        "sont dans le dossier :\n")
                                       + env.PathOf(QStringLiteral("backups"))});
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Stop);
    QVERIFY(timer::MainWindowWidget() == nullptr);
    QVERIFY(!storage::IsDatabaseOpen());
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
    // Nothing was written to the damaged file.
    QVERIFY(testsupport::FileBytes(db) == before);
}

void StartUpTest::quitQuestionTellsWhenTheRunCouldNotBeSaved()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    // The run cannot be written (as on a full disk); the countdown itself goes on.
    PrepareDatabase(db, [] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        // Every insert into run_state fails with the disk-full message, so the run cannot be saved
        // while the countdown goes on.
        storage::ExecSql(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON run_state "
                                        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});

    bool counting = false;
    WhenLoopRuns([&] {
        PressKey(Qt::Key_Space);
        counting = timer::IsCountdownRunning() == 1;
        // Yes quits; Ok closes the box that says the run is lost.
        QueueAnswer(BoxAnswer::Yes);
        QueueAnswer(BoxAnswer::Ok);   // the quit's word on what is lost
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    QVERIFY(counting);
    // The database refuses the run itself: it is not kept beside it either, and the quit says so.
    QCOMPARE(ShownTexts(), (QStringList{QStringLiteral("Un décompte est en cours. Quitter quand même ?\n\n"
                                                       "Il n'a pas pu être enregistré et ne pourra pas être repris."),
                                        QStringLiteral("La session en cours n'a pas pu être enregistrée et ne pourra pas être reprise.")}));
    // No file of waiting writes is made for a run the database itself refused.
    QVERIFY(!QFile::exists(db + QStringLiteral(".pending")));
    QVERIFY(!ReadSavedRun(db).Present);
}

// A step ends while another program holds the database, and the lock outlasts the quit's one
// wait: the program says the finished step will be written at the next start, and it is.
void StartUpTest::finishedStepsALockKeptOutAreWrittenAtTheNextStart()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [] { storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1")); });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});

    std::unique_ptr<testsupport::OtherProgramLock> other;
    bool ended = false;
    WhenLoopRuns([&] {
        PressKey(Qt::Key_Space);
        // The other program takes the database after the step has started, so the step's end
        // cannot be written to it.
        other = std::make_unique<testsupport::OtherProgramLock>(db);
        // 391 s is past the developer's 390 s, so one tick ends the step.
        env.Clock.AdvanceMs(391'000);
        timer::HandleTimerEvent();
        ended = timer::RunSteps[0].Finished == 1;
        // Ok closes the box at the quit that promises the step for the next start.
        QueueAnswer(BoxAnswer::Ok);
        PressKey(Qt::Key_Escape);   // nothing counts: no question
    });
    QVERIFY(RunGuarded());
    // The lock was still held after the quit's one wait.
    QVERIFY(other && other->Locked());
    QVERIFY(ended);
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("La base de données est occupée par un autre programme. "
                                                      "database is locked\n\n"
                                                      "1 étape(s) terminée(s) seront inscrites au prochain démarrage.")});
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Information);
    // Read through the other program's connection: nothing reached run_log.
    QCOMPARE(other->Count("SELECT COUNT(*) FROM run_log"), int64_t(0));
    // The finished step waits in the file beside the database.
    QVERIFY(QFileInfo::exists(db + QStringLiteral(".pending")));
    // Releasing the lock lets the next start write it.
    other.reset();

    // The next start writes it before its question, which offers the run as it was left.
    platform::dialogscript::Clear();
    timer::ResetProcessState();
    // Yes to the resume question, the only box of the second start.
    QueueAnswer(BoxAnswer::Yes);
    int64_t logged = -1;
    int64_t films = -1;
    WhenLoopRuns([&] {
        // Read at loop start: the step's end is already in run_log and the scenario's film count
        // has been raised once.
        logged = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_log WHERE chem_kind = 'developer'"));
        films = storage::QueryScalarInt(QStringLiteral("SELECT memo_films FROM developments WHERE id = ")
                                        + QString::number(SampleScenarioId()));
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    QCOMPARE(logged, int64_t(1));
    QCOMPARE(films, int64_t(1));
    // Written to the database, the file of waiting writes is removed.
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".pending")));
    QCOMPARE(ShownTexts().size(), 1);
    // The question counts the finished step as part of the run offered.
    QVERIFY2(ShownTexts()[0].contains(QStringLiteral("Étapes terminées : 1 / 4 (Révélateur)\n\nReprendre")),
             qPrintable(ShownTexts()[0]));
}

void StartUpTest::aPendingFileThatCannotBeTakenIsNamedInOneBox()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [] { storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1")); });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    const QString pending = db + QStringLiteral(".pending");
    // A format the program does not know, with a token and no step ends; Ok closes the box that
    // names it.
    QVERIFY(testsupport::WriteFileBytes(pending, "{\"format\": 7, \"token\": \"later\", \"step_ends\": []}"));
    QueueAnswer(BoxAnswer::Ok);
    WhenLoopRuns([] { PressKey(Qt::Key_Escape); });
    QVERIFY(RunGuarded());
    QCOMPARE(ShownTexts().size(), 1);
    const QString text = ShownTexts()[0];
    QVERIFY2(text.startsWith(QStringLiteral("Le fichier des étapes en attente, à côté de la base, n'a pas été repris "
                                            "(il vient d'une version plus récente) :\n")
                             + pending + QStringLiteral("\n\nRien n'en a été inscrit dans la base. Il a été mis de côté sous :\n")
                             + pending + QStringLiteral(".ecarte-")),
             qPrintable(text));
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Caution);
    // The file no longer stands at its usual name: it was moved aside.
    QVERIFY(!QFileInfo::exists(pending));
    // The box ends with the path it was moved to, which starts with the pending path and the
    // set-aside suffix; its content is unchanged.
    const QString aside = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
    QCOMPARE(testsupport::FileBytes(aside), QByteArray("{\"format\": 7, \"token\": \"later\", \"step_ends\": []}"));
}

void StartUpTest::theQuitNamesTheStepsNothingHolds()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [] { storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1")); });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    const QString victim = env.PathOf(QStringLiteral("victim.txt"));
    QVERIFY(testsupport::WriteFileBytes(victim, "precious"));
    // A symbolic link at the file's name points to another file; the program must not write
    // through it.
    QVERIFY(QFile::link(victim, db + QStringLiteral(".pending")));

    std::unique_ptr<testsupport::OtherProgramLock> other;
    QString status;
    // Ok closes the start box about the link.
    QueueAnswer(BoxAnswer::Ok);   // the link at the file's name, at start
    WhenLoopRuns([&] {
        PressKey(Qt::Key_Space);
        other = std::make_unique<testsupport::OtherProgramLock>(db);
        // The step ends while the database is locked and the link keeps the file from being
        // written, so nothing holds it.
        env.Clock.AdvanceMs(391'000);
        timer::HandleTimerEvent();
        status = timer::StatusText;
        // Ok closes the quit's box that names the lost step.
        QueueAnswer(BoxAnswer::Ok);
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    QVERIFY(other && other->Locked());
    QVERIFY2(status.startsWith(QStringLiteral("Étape « Révélateur » non enregistrée : ni la base ni le fichier à côté "
                                              "d'elle ne la gardent (")),
             qPrintable(status));
    QCOMPARE(ShownTexts().size(), 2);
    QVERIFY2(ShownTexts()[0].startsWith(QStringLiteral("Un lien symbolique occupe la place du fichier des étapes en attente")),
             qPrintable(ShownTexts()[0]));
    const QString quit = ShownTexts()[1];
    // The quit promises nothing for the next start.
    QVERIFY2(!quit.contains(QStringLiteral("seront inscrites")), qPrintable(quit));
    QVERIFY2(quit.contains(QStringLiteral("1 étape(s) terminée(s) n'ont pu être gardées ni dans la base ni dans le "
                                          "fichier à côté d'elle (")),
             qPrintable(quit));
    QVERIFY2(quit.contains(QStringLiteral("et sont perdues : « Révélateur ».")), qPrintable(quit));
    QCOMPARE(platform::dialogscript::Shown()[1].Icon, platform::BoxIcon::Caution);
    // The link is still a link and its target still holds its original bytes.
    QVERIFY(QFileInfo(db + QStringLiteral(".pending")).isSymLink());
    QCOMPARE(testsupport::FileBytes(victim), QByteArray("precious"));
}

void StartUpTest::noActiveScenarioSkipsResumeAndDeletesSavedRun()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [&] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        SaveSampleRunQuitAgo(env.LocalNow(), 30);
        // With every scenario inactive, the start has none to show or resume.
        storage::ExecSql(QStringLiteral("UPDATE developments SET active = 0"));
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});

    QString name, status;
    int steps = -1;
    QImage picture;
    WhenLoopRuns([&] {
        name = timer::CurrentDevelopmentName;
        status = timer::StatusText;
        steps = timer::RunStepCount();
        picture = timer::MainWindowWidget()->grab().toImage();
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    // No box: the resume question is skipped and the notice was acknowledged.
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(name, QStringLiteral("Aucun scénario actif"));
    QCOMPARE(status, QStringLiteral("Aucun scénario actif : G pour gérer les scénarios, N pour en créer un."));
    QCOMPARE(steps, 0);
    // The saved run of the inactive scenario is removed.
    QVERIFY(!ReadSavedRun(db).Present);
    // The window's picture is saved for inspection.
    picture.save(ArtifactsDir() + QStringLiteral("/startup_no_active_scenario.png"));
}

void StartUpTest::closeButtonAsksOnlyWhileCounting()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [] { storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1")); });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});

    bool visibleAfterNo = false;
    int64_t endBefore = 0, endAfter = 0;
    WhenLoopRuns([&] {
        PressKey(Qt::Key_Space);
        endBefore = timer::RunSteps[0].EndMs;
        // close() sends the window a close event; with a step counting it asks the quit question,
        // answered No here.
        QueueAnswer(BoxAnswer::No);
        timer::MainWindowWidget()->close();
        endAfter = timer::RunSteps[0].EndMs;
        // After No the window is still shown and the countdown goes on.
        visibleAfterNo = timer::MainWindowWidget()->isVisible() && timer::IsCountdownRunning();
        PressKey(Qt::Key_Space);   // paused: the close button quits without a question
        timer::MainWindowWidget()->close();
    });
    QVERIFY(RunGuarded());

    // Only the first close asked: while paused nothing counts.
    QCOMPARE(ShownTexts(), QStringList{kQuitQuestion});
    QVERIFY(visibleAfterNo);
    QVERIFY(endBefore > 0);
    // Answering the question did not move the step's end.
    QCOMPARE(endAfter, endBefore);
}

void StartUpTest::importLineIsSeenOnceTheStartUpIsOver_data()
{
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("longestStartMs");
    // The notice's box delays the first start; the other program's read transaction makes the
    // second wait once for the database, hence its longer limit.
    QTest::newRow("first start, under the notice")
        << true << false << QStringLiteral("Import auto : 1 temps, 0 suite(s), 0 coefficient(s)") << qint64(3000);
    QTest::newRow("another program reads the database")
        << false << true
        << QStringLiteral("La base de données est occupée par un autre programme. Import auto : 1 fichier(s) non "
                          "importé(s) (database is locked)")
        << qint64(8000);
}

// The line that reports the start-up import is in the status line when the main loop starts,
// and its 3 s count from then, however long the start-up and its boxes took. Under another
// program's lock the whole start-up waits for the database once.
void StartUpTest::importLineIsSeenOnceTheStartUpIsOver()
{
    QFETCH(bool, firstStart);
    QFETCH(bool, locked);
    QFETCH(QString, line);
    QFETCH(qint64, longestStartMs);
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    const QString csv = env.PathOf(QStringLiteral("csv"));
    QVERIFY(QDir().mkpath(csv));
    {
        QFile file(csv + QStringLiteral("/Rodinal.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A UTF-8 CSV with one row of times, which the start-up imports.
        file.write("R\xC3\xA9v\xC3\xA9lateur;Film;ISO;Dilution;Temps;Temp\xC3\xA9rature\nRodinal;FP4 Plus;125;1+25;9:00;20\n");
    }
    // Without the setting, the first-run notice is shown and takes the queued Ok.
    PrepareDatabase(db, [firstStart] {
        if (!firstStart)
            storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + csv});
    if (firstStart)
        QueueAnswer(BoxAnswer::Ok);
    std::unique_ptr<testsupport::OtherProgramLock> other;
    if (locked) {
        // The other program's transaction keeps the start-up import from writing.
        other = std::make_unique<testsupport::OtherProgramLock>(db, "BEGIN; SELECT COUNT(*) FROM developments");
        QVERIFY(other->Locked());
    }

    QElapsedTimer startUp;
    startUp.start();
    qint64 startMs = -1;
    QString atLoop;
    bool shownAfterTheBoxes = false;
    bool goneAfterThreeSeconds = false;
    WhenLoopRuns([&] {
        // Real time from the start to the main loop, checked against the row's limit.
        startMs = startUp.elapsed();
        atLoop = timer::StatusText;
        // Whatever time the boxes and the start-up took, the line is seen for 3 s from the
        // main loop's first tick.
        env.Clock.AdvanceMs(10'000);
        timer::HandleTimerEvent();
        // After 10 s on the fake clock the line is still shown: its 3 s count from the loop's
        // first tick.
        shownAfterTheBoxes = !timer::StatusText.isEmpty() && platform::MillisecondClock() < timer::StatusExpiresMs;
        env.Clock.AdvanceMs(3'100);
        timer::HandleTimerEvent();
        // 3.1 s later it has expired.
        goneAfterThreeSeconds = platform::MillisecondClock() >= timer::StatusExpiresMs;
        // Released before the quit, so the quit's writes are not held up.
        if (other)
            other->Release();
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    QCOMPARE(atLoop, line);
    QVERIFY(shownAfterTheBoxes);
    QVERIFY(goneAfterThreeSeconds);
    QVERIFY2(startMs >= 0 && startMs <= longestStartMs, qPrintable(QString::number(startMs)));
    // Every queued answer was used.
    QCOMPARE(platform::dialogscript::PendingAnswers(), 0);
}

void StartUpTest::lockAtOpeningIsNamedInTheStopBox_data()
{
    QTest::addColumn<QByteArray>("lock");
    // Two ways for another program to hold the database from before the start.
    QTest::newRow("exclusive") << QByteArray("BEGIN EXCLUSIVE");
    QTest::newRow("immediate") << QByteArray("BEGIN IMMEDIATE");
}

// Another program holds the database from before the start: after the start-up's one wait the
// program stops, saying that the database is busy, and leaves the file and the lock file alone.
void StartUpTest::lockAtOpeningIsNamedInTheStopBox()
{
    QFETCH(QByteArray, lock);
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [] { storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1")); });
    const QByteArray before = testsupport::FileBytes(db);
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // The lock is taken before the program starts.
    testsupport::OtherProgramLock other(db, lock.constData());
    QVERIFY(other.Locked());
    QueueAnswer(BoxAnswer::Ok);

    // No guard is needed: the program stops before its main loop.
    timer::RunApplication();

    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Impossible d'ouvrir ou de créer la base SQLite :\n") + db
                                       + QStringLiteral("\n\nLa base de données est occupée par un autre programme.\n"
                                                        "database is locked")});
    QCOMPARE(platform::dialogscript::Shown()[0].Icon, platform::BoxIcon::Stop);
    QVERIFY(timer::MainWindowWidget() == nullptr);
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
    other.Release();
    // The file is byte for byte what it was before the start.
    QVERIFY(testsupport::FileBytes(db) == before);
}

void StartUpTest::scenariosUnreadUnderALockAreReadAgainOnceItGoes_data()
{
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<bool>("chooserKey");
    QTest::newRow("notice acknowledged before") << true << false;
    // Without the acknowledgement, the notice comes only once the scenarios have been read.
    QTest::newRow("notice never acknowledged") << false << false;
    // The chooser's key while the lock lasts asks for the list again: the start-up still ends.
    QTest::newRow("chooser key under the lock") << false << true;
}

// The file opened, then another program took it while the lock-file question showed: the
// scenarios cannot be read. The main window says so for as long as the lock lasts, reading again
// each second; nothing is deleted and no notice is taken for unread. Once the lock goes the
// scenarios load, the notice comes if it never was acknowledged, then the saved run is offered.
void StartUpTest::scenariosUnreadUnderALockAreReadAgainOnceItGoes()
{
    QFETCH(bool, acknowledged);
    QFETCH(bool, chooserKey);
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [&] {
        if (acknowledged)
            storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        SaveSampleRunQuitAgo(env.LocalNow(), 30);
    });
    // Another program's lock file, so the lock question is asked.
    QVERIFY(testsupport::WriteFileBytes(db + QStringLiteral(".lock"), "Pavonet\n"));
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    std::unique_ptr<testsupport::OtherProgramLock> other;
    // When the lock question is answered Yes, the callback takes an exclusive lock, so the
    // database is open but its scenarios cannot be read.
    QueueAnswer(BoxAnswer::Yes, [&other, db] {
        other = std::make_unique<testsupport::OtherProgramLock>(db, "BEGIN EXCLUSIVE");
    });

    const QString busy = QStringLiteral("La base de données est occupée par un autre programme. database is locked");
    QString statusAtLoop, statusASecondLater;
    bool drawnAtLoop = false;
    int64_t currentWhileLocked = -1;
    int64_t savedRunsWhileLocked = -1;
    QStringList textsWhileLocked;
    int running = -2;
    int64_t remaining = -1;
    qint64 ticksMs = -1;
    int savingAfterLock = -1;
    WhenLoopRuns([&] {
        QVERIFY(other && other->Locked());
        // The status line is drawn without any scenario to show.
        const auto picture = [] {
            QImage image(900, 680, QImage::Format_RGB32);
            QPainter painter(&image);
            timer::DrawMainWindow(painter, image.width(), image.height());
            return image.copy(0, 70, 900, 40);
        };
        statusAtLoop = platform::MillisecondClock() < timer::StatusExpiresMs ? timer::StatusText : QString();
        const QImage withStatus = picture();
        const int64_t expires = timer::StatusExpiresMs;
        // With the expiry at 0 the status line is hidden; the strip must then differ, and the
        // expiry is restored after.
        timer::StatusExpiresMs = 0;
        drawnAtLoop = picture() != withStatus;
        timer::StatusExpiresMs = expires;

        QElapsedTimer ticks;
        ticks.start();
        // Three simulated seconds, one read attempt per tick.
        for (int second = 0; second < 3; ++second) {
            env.Clock.AdvanceMs(1000);
            timer::HandleTimerEvent();
        }
        // Real time for the three ticks: under 1.5 s means no tick waited long on the lock.
        ticksMs = ticks.elapsed();
        statusASecondLater = platform::MillisecondClock() < timer::StatusExpiresMs ? timer::StatusText : QString();
        currentWhileLocked = timer::CurrentDevelopmentId;
        // The saved run is still in the file while the lock lasts.
        savedRunsWhileLocked = other->Count("SELECT COUNT(*) FROM run_state");
        textsWhileLocked = ShownTexts();
        if (chooserKey) {
            // With no wait on a busy database, the chooser's request for the list fails at once
            // instead of blocking.
            storage::BusyWaitScope noWait(0);
            timer::HandleShortcut(timer::ShortcutS);
        }

        // Once the lock goes, the next tick reads the scenarios, then asks for the notice when
        // needed and the resume question.
        other->Release();
        if (!acknowledged)
            QueueAnswer(BoxAnswer::Ok);   // the notice
        QueueAnswer(BoxAnswer::Yes);      // resume
        env.Clock.AdvanceMs(1000);
        timer::HandleTimerEvent();
        running = timer::RunningStepIndex;
        remaining = timer::RunSteps.empty() ? -1 : timer::RunSteps[0].RemainingSec;
        savingAfterLock = timer::RunStateSaving;
        // Yes to the quit question.
        QueueAnswer(BoxAnswer::Yes);
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());

    QCOMPARE(statusAtLoop, busy);
    QVERIFY(drawnAtLoop);
    QCOMPARE(statusASecondLater, busy);
    // Each try waits a tick at most: the window answers while the lock lasts.
    QVERIFY2(ticksMs >= 0 && ticksMs < 1500, qPrintable(QString::number(ticksMs)));
    // 0: no scenario was loaded while the lock lasted.
    QCOMPARE(currentWhileLocked, int64_t(0));
    QCOMPARE(savedRunsWhileLocked, int64_t(1));
    QCOMPARE(textsWhileLocked, QStringList{LockQuestion(db)});
    const QStringList texts = ShownTexts();
    QCOMPARE(texts.size(), acknowledged ? 3 : 4);
    int next = 1;
    if (!acknowledged)
        QCOMPARE(texts[next++], kNotice);
    QVERIFY2(texts[next].startsWith(QStringLiteral("Une session interrompue a été retrouvée")), qPrintable(texts[next]));
    QCOMPARE(texts[next + 1], kQuitQuestion);
    QCOMPARE(running, 0);
    // 90 s were left at the start; three ticks under the lock and one after it move the fake clock
    // 4 s, leaving 86.
    QCOMPARE(remaining, int64_t(90 - 4));
    // The run is being saved again after the lock.
    QCOMPARE(savingAfterLock, 1);
    QCOMPARE(SettingInFile(db, QStringLiteral("disclaimer_ack")), QStringLiteral("1"));
}

// Another program reads the database in a long transaction: the window opens at once (its reads
// go through; its writes are not waited for with a pending lock), the other program's new readers
// are never kept out, and the scenario chosen at start is stored once the transaction ends.
void StartUpTest::startUpUnderAReadTransactionKeepsNoReaderOut()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        // With no scenario stored as selected, the start has to write one.
        storage::ExecSql(QStringLiteral("DELETE FROM settings WHERE setting_key = 'selected_development_id'"));
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    testsupport::OtherProgramLock reader(db, "BEGIN; SELECT COUNT(*) FROM developments");
    QVERIFY(reader.Locked());

    QElapsedTimer startUp;
    startUp.start();
    qint64 startMs = -1;
    QString storedWhileRead, storedAfter;
    int64_t newReaderSaw = -1;
    WhenLoopRuns([&] {
        startMs = startUp.elapsed();
        // Five ticks; after each, a new reader opens the database.
        for (int tick = 0; tick < 5; ++tick) {
            env.Clock.AdvanceMs(100);
            timer::HandleTimerEvent();
            // A reader that comes now is let in.
            testsupport::OtherProgramLock newcomer(db, "SELECT 1");
            // Starts at 1 and falls to 0 if any newcomer fails to count the scenarios.
            newReaderSaw = std::min<int64_t>(newReaderSaw == -1 ? 1 : newReaderSaw,
                                             newcomer.Count("SELECT COUNT(*) FROM developments") > 0 ? 1 : 0);
        }
        // Read through the long transaction: the selected scenario is not stored while it lasts.
        storedWhileRead = reader.Count("SELECT setting_value FROM settings WHERE setting_key = 'selected_development_id'") > 0
            ? QStringLiteral("stored") : QString();
        reader.Release();
        env.Clock.AdvanceMs(100);
        timer::HandleTimerEvent();
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    // The window opened within 2 s despite the other program's transaction.
    QVERIFY2(startMs >= 0 && startMs <= 2000, qPrintable(QString::number(startMs)));
    QCOMPARE(newReaderSaw, int64_t(1));
    QCOMPARE(storedWhileRead, QString());
    // After release and one tick, the selected scenario is stored.
    QVERIFY(!SettingInFile(db, QStringLiteral("selected_development_id")).isEmpty());
}

// The saved run is offered at start: Escape keeps it (the run resumes), only "Non" discards it.
void StartUpTest::resumeQuestionKeepsTheRunOnEscape()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    PrepareDatabase(db, [&] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        SaveSampleRunQuitAgo(env.LocalNow(), 30);
    });
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // The resume box is closed with Escape instead of a button.
    platform::dialogscript::QueueEscape();
    int running = -2;
    WhenLoopRuns([&] {
        running = timer::RunningStepIndex;
        QueueAnswer(BoxAnswer::Yes);   // the quit question: the run is kept
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    // Escape counts as Yes, which is also the default button.
    QCOMPARE(platform::dialogscript::Shown()[0].EscapeAnswer, BoxAnswer::Yes);
    QCOMPARE(platform::dialogscript::Shown()[0].DefaultAnswer, BoxAnswer::Yes);
    QCOMPARE(running, 0);
    // A raw read-only sqlite3 connection counts the kept steps without the program's storage
    // layer.
    sqlite3* file = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(db).constData(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(file, "SELECT COUNT(*) FROM run_steps", -1, &count, nullptr);
    QCOMPARE(sqlite3_step(count), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(count, 0), 4);
    sqlite3_finalize(count);
    sqlite3_close(file);
}

// A step of the saved run's scenario stored as a fraction: Yes keeps the run (both tables) and
// says what to mend; mended, the next start resumes it.
void StartUpTest::savedRunWithAnUnreadableStepIsKeptUntilMended()
{
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    // Writes the given SQL text as the duration of the sample scenario's first step, the lowest
    // position then the lowest id; exactly one row must change.
    const auto setFirstDuration = [&](const char* value) {
        PrepareDatabase(db, [&] {
            storage::BindInt(1, static_cast<int32_t>(SampleScenarioId()));
            QCOMPARE(storage::ExecSql(QStringLiteral("UPDATE steps SET duration_sec = ") + QString::fromLatin1(value)
                                      + QStringLiteral(" WHERE id = (SELECT id FROM steps WHERE development_id = ? "
                                                       "ORDER BY position, id LIMIT 1)")),
                     1);
        });
    };
    // The saved run ends 90 s from now and was saved 120 s before that end.
    const int64_t end = env.LocalNow() + 90;
    PrepareDatabase(db, [&] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        SaveRunRow(SampleScenarioId(), 0, 0, end, end - 120, {{120, 0}, {30, 0}, {300, 0}, {600, 0}});
    });
    // A fractional duration, which the program cannot read as a step length.
    setFirstDuration("390.5");
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});

    // Yes keeps the run even though its scenario has an unreadable step.
    QueueAnswer(BoxAnswer::Yes);   // keep the run
    QString status;
    int steps = -1;
    QImage picture;
    WhenLoopRuns([&] {
        status = timer::StatusText;
        steps = timer::RunStepCount();
        picture = timer::MainWindowWidget()->grab().toImage();
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    picture.save(ArtifactsDir() + QStringLiteral("/startup_saved_run_unreadable_step.png"));
    const QStringList shown = ShownTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(QStringLiteral("Ce scénario a une étape illisible : corrigez-la (A : admin).\n")),
             qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral("contient « 390.5 », valeur illisible.")), qPrintable(shown[0]));
    QCOMPARE(status, QStringLiteral("Session conservée : elle sera proposée de nouveau une fois l'étape illisible "
                                    "corrigée (A : admin)"));
    // No run was loaded, since the scenario cannot be read.
    QCOMPARE(steps, 0);
    const SavedRunInFile kept = ReadSavedRun(db);
    QVERIFY(kept.Present);
    QCOMPARE(kept.Steps, 4);
    QCOMPARE(kept.Running, 0);
    // The saved run's row is left exactly as it was written.
    QCOMPARE(kept.EndEpoch, end);
    QCOMPARE(kept.SavedAt, end - 120);

    // Mended (here by another program): the next start offers it as usual and resumes it.
    setFirstDuration("390");
    platform::dialogscript::Clear();
    timer::ResetProcessState();
    // Yes to the usual resume question of the mended scenario.
    QueueAnswer(BoxAnswer::Yes);
    int running = -2;
    WhenLoopRuns([&] {
        running = timer::RunningStepIndex;
        QueueAnswer(BoxAnswer::Yes);   // the quit question: the run is kept
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    // The usual question ends by asking whether to resume where the run stopped.
    QVERIFY(ShownTexts().value(0).endsWith(QStringLiteral("Reprendre là où elle s'était arrêtée ?")));
    QCOMPARE(running, 0);
    QVERIFY(ReadSavedRun(db).Present);
}

void StartUpTest::aStepStartedWhileASavedRunWaitsIsTheRunKept_data()
{
    QTest::addColumn<bool>("runInFile");
    QTest::addColumn<bool>("quitUnderLock");
    QTest::addColumn<QString>("gaveWay");
    // The run a crash left in the file beside the database, with its developer's trace.
    QTest::newRow("saved run in the file, quit once the lock is gone")
        << true << false
        << QStringLiteral("La session interrompue est remplacée par celle en cours ; ses 1 étape(s) terminée(s) "
                          "seront inscrites dès que possible");
    QTest::newRow("saved run in the file, quit under the lock")
        << true << true
        << QStringLiteral("La session interrompue est remplacée par celle en cours ; ses 1 étape(s) terminée(s) "
                          "seront inscrites dès que possible");
    // The run in the database, the developer's trace in the file: the run cannot be read before
    // that trace is written.
    QTest::newRow("saved run in the database, quit once the lock is gone")
        << false << false
        << QStringLiteral("La session précédente, pas encore lue, est remplacée par celle en cours ; ses 1 étape(s) "
                          "terminée(s) seront inscrites dès que possible");
}

// Another program's read transaction keeps a saved run from being read at start; a step started
// meanwhile is the run kept: no question opens over it when the transaction ends, a crash (the
// file) and a quit (the database, or the file under the lock) keep it, the older run's finished
// step is still written, and the status line says what waits.
void StartUpTest::aStepStartedWhileASavedRunWaitsIsTheRunKept()
{
    QFETCH(bool, runInFile);
    QFETCH(bool, quitUnderLock);
    QFETCH(QString, gaveWay);
    Environment env;
    const QString db = env.PathOf(QStringLiteral("Velorane.db"));
    const QString pending = db + QStringLiteral(".pending");
    int64_t scenario = 0;
    PrepareDatabase(db, [&] {
        storage::WriteSetting(QStringLiteral("disclaimer_ack"), QStringLiteral("1"));
        scenario = SampleScenarioId();
        // Without the file's run, the run waits in the database and the file holds only the
        // developer's end.
        if (!runInFile)
            SaveRunRow(scenario, 1, -1, 0, env.LocalNow() - 60, {{0, 1}, {30, 0}, {300, 0}, {600, 0}});
    });
    // Written after the database is closed again, so the program finds it at start.
    QVERIFY(testsupport::WriteFileBytes(pending, CrashedPendingFile(scenario, env.LocalNow(), runInFile)));
    platform::SetRawProgramArguments({db, QStringLiteral("csv=") + env.PathOf(QStringLiteral("none"))});
    // A read transaction from before the start keeps the saved run from being read.
    auto other = std::make_unique<testsupport::OtherProgramLock>(db, "BEGIN; SELECT COUNT(*) FROM developments");
    QVERIFY(other->Locked());

    QString atStart, afterSpace, afterRelease, stillWaiting;
    FileRun crashed;
    int64_t runningAfterRelease = -2, remainingAfterRelease = -1, endEpoch = 0;
    int64_t logged = -1, films = -1;
    int shownAfterRelease = -1;
    WhenLoopRuns([&] {
        atStart = timer::StatusText;
        PressKey(Qt::Key_Space);   // the developer of a new film
        afterSpace = timer::StatusText;
        // 40 ticks of 100 ms: 4 s under the transaction.
        for (int tick = 0; tick < 40; ++tick) {
            env.Clock.AdvanceMs(100);
            timer::HandleTimerEvent();
        }
        stillWaiting = timer::StatusText;
        // What a crash now leaves: the file holds the counting run and the older trace.
        crashed = ReadFileRun(testsupport::FileBytes(pending));
        // The end the file should hold; the check allows 1 s for rounding.
        endEpoch = env.LocalNow() + timer::RunSteps[0].RemainingSec;
        // Quitting under the lock leaves the loop early, before the release.
        if (quitUnderLock) {
            QueueAnswer(BoxAnswer::Yes);   // the quit question
            QueueAnswer(BoxAnswer::Ok);    // what waits for the next start
            PressKey(Qt::Key_Escape);
            return;
        }
        other->Release();
        // 30 ticks of 100 ms after the release.
        for (int tick = 0; tick < 30; ++tick) {
            env.Clock.AdvanceMs(100);
            timer::HandleTimerEvent();
        }
        shownAfterRelease = static_cast<int>(platform::dialogscript::Shown().size());
        runningAfterRelease = timer::RunningStepIndex;
        remainingAfterRelease = timer::RunSteps[0].RemainingSec;
        afterRelease = timer::StatusText;
        logged = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_log WHERE chem_kind = 'developer'"));
        films = storage::QueryScalarInt(QStringLiteral("SELECT memo_films FROM developments WHERE id = ")
                                        + QString::number(scenario));
        QueueAnswer(BoxAnswer::Yes);   // the quit question
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    QCOMPARE(atStart, QStringLiteral("Session précédente en attente de la base, lue et proposée dès que possible ; 1 "
                                     "étape(s) terminée(s) gardée(s) à côté de la base, inscrite(s) dès que possible"));
    QCOMPARE(afterSpace, gaveWay);
    QCOMPARE(stillWaiting, QStringLiteral("1 étape(s) terminée(s) gardée(s) à côté de la base, inscrite(s) dès que "
                                          "possible"));
    QCOMPARE(crashed.Running, int64_t(0));
    QVERIFY(std::abs(crashed.EndEpoch - endEpoch) <= 1);
    QCOMPARE(crashed.Ends, QStringList{QStringLiteral("Révélateur")});
    if (quitUnderLock) {
        // The quit promises the run and the step, which the file holds: the counting run.
        QCOMPARE(ShownTexts().size(), 2);
        QCOMPARE(ShownTexts()[0], kQuitQuestion);
        QVERIFY2(ShownTexts()[1].endsWith(QStringLiteral("\n\n1 étape(s) terminée(s) seront inscrites au prochain démarrage.")),
                 qPrintable(ShownTexts()[1]));
        const FileRun quit = ReadFileRun(testsupport::FileBytes(pending));
        QCOMPARE(quit.Running, int64_t(0));
        QCOMPARE(quit.Ends, QStringList{QStringLiteral("Révélateur")});
        other.reset();
    } else {
        // The transaction ended: no question, the step counts on, the older trace is written.
        QCOMPARE(shownAfterRelease, 0);
        QCOMPARE(runningAfterRelease, int64_t(0));
        // The 390 s developer has counted about 7 s: more than 300 left, less than 390.
        QVERIFY2(remainingAfterRelease > 300 && remainingAfterRelease < 390,
                 qPrintable(QString::number(remainingAfterRelease)));
        QVERIFY2(!afterRelease.contains(QStringLiteral("attente")), qPrintable(afterRelease));
        QCOMPARE(logged, int64_t(1));
        QCOMPARE(films, int64_t(1));
        // The quit promises the run, and the database holds it: the counting step, not the older run.
        QCOMPARE(ShownTexts(), QStringList{kQuitQuestion});
        // Once written to the database, the file is removed.
        QVERIFY(!QFileInfo::exists(pending));
        const SavedRunInFile kept = ReadSavedRun(db);
        QVERIFY(kept.Present);
        QCOMPARE(kept.Running, int64_t(0));
        QVERIFY(kept.EndEpoch > env.LocalNow());
    }

    // The next start offers that run, counting, and the older step is written once.
    platform::dialogscript::Clear();
    timer::ResetProcessState();
    QueueAnswer(BoxAnswer::Yes);
    int running = -2;
    WhenLoopRuns([&] {
        running = timer::RunningStepIndex;
        logged = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM run_log WHERE chem_kind = 'developer'"));
        QueueAnswer(BoxAnswer::Yes);
        PressKey(Qt::Key_Escape);
    });
    QVERIFY(RunGuarded());
    QVERIFY2(ShownTexts().value(0).contains(QStringLiteral("Étape en cours : Révélateur (il reste ")),
             qPrintable(ShownTexts().value(0)));
    QCOMPARE(running, 0);
    // The older step was written once, not again at this start.
    QCOMPARE(logged, int64_t(1));
}

void StartUpTest::programExitsWithStatusZero_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("normal quit") << QStringLiteral("quit");
    QTest::newRow("lock declined") << QStringLiteral("lock-declined");
    QTest::newRow("database not opened") << QStringLiteral("no-database");
}

void StartUpTest::programExitsWithStatusZero()
{
    QFETCH(QString, scenario);
    // The temporary folder is removed when the test function ends.
    QTemporaryDir dir;
    QString db = dir.filePath(QStringLiteral("Velorane.db"));
    if (scenario == QLatin1String("lock-declined")) {
        // Another program's lock file, which the child must leave as it is.
        QVERIFY(testsupport::WriteFileBytes(db + QStringLiteral(".lock"), "Pavonet\n"));
    } else if (scenario == QLatin1String("no-database")) {
        // A folder at the database path, so the child cannot open a database.
        QVERIFY(QDir().mkpath(db));
    }

    // This test program is run again, and main passes these arguments to RunEntryChild.
    QStringList arguments{QStringLiteral("--entry-child"), scenario, db};
    // Where the test runs under an emulator, the child program must run under it too.
    QStringList emulator = qEnvironmentVariable("VELORANE_TEST_EMULATOR").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString program = QCoreApplication::applicationFilePath();
    if (!emulator.isEmpty()) {
        // The variable's first word is the emulator to run; its other words, then this test
        // program, become the arguments.
        arguments = emulator.mid(1) + QStringList{program} + arguments;
        program = emulator.first();
    }
    // The child runs with XDG_DATA_HOME set to a folder inside the temporary folder; every row
    // expects status 0.
    QCOMPARE(RunToEnd(program, arguments, dir.filePath(QStringLiteral("data"))), 0);
    if (scenario == QLatin1String("quit"))
        QVERIFY(QFileInfo(db).isFile());
    if (scenario == QLatin1String("lock-declined"))
        QCOMPARE(testsupport::FileBytes(db + QStringLiteral(".lock")), QByteArray("Pavonet\n"));
}

int main(int argc, char** argv)
{
    // The child branch is taken before any application object exists, so ProgramEntry makes its
    // own.
    if (argc >= 4 && std::strcmp(argv[1], "--entry-child") == 0)
        return RunEntryChild(argv[2], argv[3]);
    std::unique_ptr<QApplication> app = platform::StartApplicationEnvironment(argc, argv);
    StartUpTest test;
    // qExec returns the number of failed test functions, which becomes the exit status.
    const int failed = QTest::qExec(&test, argc, argv);
    // Process state is reset before the application object is destroyed at the end of main.
    timer::ResetProcessState();
    return failed;
}

#include "test_window_startup.moc"
