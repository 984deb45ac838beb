// The file beside the database that keeps what the database could not take: it is believed only
// when it holds what it says, it is never written through a link, and a finished step that
// neither the database nor the file holds is said at once, retried and never promised.
#include <functional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "test_engine_fixture.h"
#include "platform/Files.h"
#include "storage/Migration.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TestFiles.h"
#include "timer/Format.h"
#include "timer/Keys.h"
#include "timer/PendingWrites.h"
#include "timer/StepEnd.h"

using namespace enginetest;

namespace {

using OtherProgram = testsupport::OtherProgramLock;

struct FaultScope {
    FaultScope(platform::WholeFileFault fault, int error) { platform::SetWholeFileFaultForTests(fault, error); }
    ~FaultScope() { Clear(); }
    void Clear() { platform::SetWholeFileFaultForTests(platform::WholeFileFault::None, 0); }
};

class PendingFileTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const int64_t devTime = AddDevTime(QStringLiteral("Rodinal"), QStringLiteral("FP4"), QStringLiteral("1+25"), 20.0, 2);
        scenario = AddScenario(QStringLiteral("Rodinal FP4"), 1, devTime);
        AddStep(scenario, 0, QStringLiteral("Révélateur"), 2, 2);
        AddStep(scenario, 1, QStringLiteral("Fixateur"), 60, 0);
        Select(scenario);
        file = timer::PendingWritesFilePath();
        ASSERT_FALSE(file.isEmpty());
        folder = QFileInfo(file).path();
    }

    int64_t Count(const char* sql)
    {
        int64_t n = -1;
        if (storage::StartQuery(QString::fromLatin1(sql)) && storage::NextRow())
            n = storage::ColumnInt64(0);
        storage::FinishQuery();
        return n;
    }

    // The names of the files set aside beside the database.
    QStringList SetAside() const
    {
        return QDir(folder).entryList({QFileInfo(file).fileName() + QStringLiteral(".ecarte-*")},
                                      QDir::Files | QDir::Hidden | QDir::System);
    }

    bool IsLink(const QString& path) const { return QFileInfo(path).isSymLink(); }

    int64_t scenario = 0;
    QString file;
    QString folder;
};

// Neither the database (another program's lock) nor the file (a full disk, a folder or a link at
// its name) can hold a finished step: the status line names it at once and again while it lasts,
// each tick tries the file again, and the quit names it as lost, never as kept. Once the file can
// be written it holds it, and the next start writes it.
TEST_F(PendingFileTest, AStepNothingHoldsIsSaidRetriedAndNeverPromised)
{
    enum class Obstacle { FullDisk, Folder, Link };
    struct Case {
        const char* Name;
        Obstacle What;
    };
    const Case cases[] = {{"full disk", Obstacle::FullDisk}, {"folder", Obstacle::Folder}, {"link", Obstacle::Link}};
    const QString victim = folder + QStringLiteral("/victim.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log")), 1);
        timer::ResetProcessState();
        timer::RunStateSaving = 1;
        Select(scenario);
        ASSERT_TRUE(testsupport::WriteFileBytes(victim, "precious"));
        FaultScope fault(platform::WholeFileFault::None, 0);
        if (c.What == Obstacle::FullDisk) {
            platform::SetWholeFileFaultForTests(platform::WholeFileFault::AtWrite, ENOSPC);
        } else if (c.What == Obstacle::Folder) {
            ASSERT_TRUE(QDir().mkdir(file));
        } else {
            ASSERT_TRUE(QFile::link(victim, file));
        }
        {
            OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
            ASSERT_TRUE(other.Locked());
            timer::RecordStepEnd(0);
            ASSERT_EQ(timer::PendingStepEnds.size(), 1u);
            EXPECT_EQ(timer::UnkeptStepLabels(), std::vector<QString>{QStringLiteral("Révélateur")});
            EXPECT_TRUE(timer::StatusText.contains(QStringLiteral("Étape « Révélateur » non enregistrée")))
                << timer::StatusText.toStdString();
            // Past the status line's few seconds, the tick says it again.
            timer::StatusText.clear();
            Run(400, 200);
            EXPECT_TRUE(timer::StatusText.contains(QStringLiteral("« Révélateur »")));
            const QString atQuit = timer::WaitingWritesAtQuitText();
            EXPECT_FALSE(atQuit.contains(QStringLiteral("seront inscrites"))) << atQuit.toStdString();
            EXPECT_TRUE(atQuit.contains(QStringLiteral("1 étape(s) terminée(s) n'ont pu être gardées")));
            EXPECT_TRUE(atQuit.contains(QStringLiteral("sont perdues : « Révélateur »")));

            if (c.What == Obstacle::Link) {
                // The link stays; what it points to is untouched; the quit keeps its word.
                {
                    storage::BusyWaitScope shortened(100);
                    timer::SaveRunStateAtExit();
                }
                EXPECT_FALSE(timer::WaitingWritesAtQuitText().contains(QStringLiteral("seront inscrites")));
                EXPECT_TRUE(IsLink(file));
                EXPECT_EQ(testsupport::FileBytes(victim), QByteArray("precious"));
                // Once the lock goes, the tick writes it: memory held it all along.
                other.Release();
                timer::RunStateSaving = 1;
                Run(200, 100);
                EXPECT_TRUE(timer::PendingStepEnds.empty());
                EXPECT_EQ(ReadRunLog().size(), 1u);
                EXPECT_TRUE(IsLink(file));
                EXPECT_EQ(testsupport::FileBytes(victim), QByteArray("precious"));
                ASSERT_TRUE(QFile::remove(file));
                continue;
            }

            // The obstacle goes: the next tick keeps the step in the file and says so.
            fault.Clear();
            if (c.What == Obstacle::Folder) {
                ASSERT_TRUE(QDir().rmdir(file));
            }
            Run(200, 200);
            EXPECT_TRUE(timer::UnkeptStepLabels().empty());
            EXPECT_TRUE(timer::StatusText.contains(QStringLiteral("maintenant gardées"))) << timer::StatusText.toStdString();
            EXPECT_TRUE(QFileInfo(file).isFile());
            {
                storage::BusyWaitScope shortened(100);
                timer::SaveRunStateAtExit();
            }
            EXPECT_TRUE(timer::WaitingWritesAtQuitText().contains(
                QStringLiteral("1 étape(s) terminée(s) seront inscrites au prochain démarrage.")));
            EXPECT_FALSE(timer::WaitingWritesAtQuitText().contains(QStringLiteral("perdues")));
            timer::ResetProcessState();   // the process ends
        }
        // The next start writes it.
        timer::LoadSavedRunState();
        const std::vector<LogRow> log = ReadRunLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
        EXPECT_FALSE(QFile::exists(file));
    }
}

// A failure of the database that is not a lock (here: it refuses every write, as a read-only or
// full one does) keeps the finished steps, in memory and in the file, says so, and writes them
// when it clears. Only a row the database refuses itself (a constraint) is given up, alone.
TEST_F(PendingFileTest, OnlyARowTheDatabaseRefusesItselfIsGivenUp)
{
    struct Case {
        const char* Name;
        std::function<void()> Fail;
        std::function<void()> Clear;
    };
    const Case cases[] = {
        {"refuses every write",
         [] { ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA query_only = 1")), 1); },
         [] { ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA query_only = 0")), 1); }},
        {"fails inside the transaction",
         [] {
             // An error of the database's own (not a constraint) on the row's INSERT, the
             // transaction still open: what a journal that cannot be created or a full disk gives.
             ASSERT_EQ(storage::ExecSql(QStringLiteral(
                           "CREATE TRIGGER fail_inside BEFORE INSERT ON run_log "
                           "BEGIN SELECT abs(-9223372036854775807 - 1); END")),
                       1);
         },
         [] { ASSERT_EQ(storage::ExecSql(QStringLiteral("DROP TRIGGER fail_inside")), 1); }},
    };
    int64_t films = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log")), 1);
        c.Fail();
        timer::RecordStepEnd(0);
        EXPECT_TRUE(timer::StatusText.contains(QStringLiteral("Étape « Révélateur » gardée à côté de la base")))
            << timer::StatusText.toStdString();
        timer::RecordStepEnd(1);
        EXPECT_EQ(timer::PendingStepEnds.size(), 2u);
        EXPECT_TRUE(timer::UnkeptStepLabels().empty());
        EXPECT_TRUE(QFileInfo(file).isFile());
        Run(300, 100);
        EXPECT_EQ(timer::PendingStepEnds.size(), 2u);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_log"), 0);
        EXPECT_TRUE(timer::WaitingWritesAtQuitText().contains(QStringLiteral("2 étape(s) terminée(s) seront inscrites")));

        c.Clear();
        Run(100, 100);
        EXPECT_TRUE(timer::PendingStepEnds.empty());
        EXPECT_FALSE(QFile::exists(file));
        const std::vector<LogRow> log = ReadRunLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
        EXPECT_EQ(log[1].StepLabel, QStringLiteral("Fixateur"));
        EXPECT_EQ(ReadMemo(scenario).Films, ++films);
    }

    // A row refused by a constraint goes alone; the others are written.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "CREATE TRIGGER refuse_fixer BEFORE INSERT ON run_log WHEN NEW.step_label = 'Fixateur' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              1);
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::RecordStepEnd(1);
        timer::RecordStepEnd(0);
    }
    EXPECT_EQ(timer::FlushPendingWrites(storage::kTickBusyWaitMs), timer::PendingOutcome::Written);
    EXPECT_TRUE(timer::PendingStepEnds.empty());
    const std::vector<LogRow> after = ReadRunLog();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_EQ(ReadMemo(scenario).Films, films + 1);
}

// A file from outside: only one whose every field is within its column's range is taken. Any
// other writes nothing, goes aside under a name of its own with its bytes, and is named at
// start; the session's own step ends are then written as usual.
TEST_F(PendingFileTest, AHostileFileWritesNothingAndIsSetAside)
{
    const int64_t id = scenario;
    auto validEnd = [id](int64_t sequence) {
        QJsonObject o;
        o["sequence"] = static_cast<qint64>(sequence);
        o["scenario_id"] = static_cast<qint64>(id);
        o["scenario_name"] = "Rodinal FP4";
        o["step_label"] = "Révélateur";
        o["chem_kind"] = "developer";
        o["duration_sec"] = 2;
        o["developer"] = "Rodinal";
        o["temp_c"] = 20.0;
        o["film"] = "FP4";
        o["dilution"] = "1+25";
        o["corrected"] = 0;
        o["finished_at"] = static_cast<qint64>(1800000000);
        o["memo_due"] = true;
        o["memo_last_sec"] = 2;
        o["memo_first_sec"] = 2;
        o["memo_date"] = static_cast<qint64>(1800000000);
        o["memo_temp_c"] = 20.0;
        return o;
    };
    auto validRun = [id]() {
        QJsonObject o;
        o["sequence"] = 9;
        o["delete"] = false;
        o["development_id"] = static_cast<qint64>(id);
        o["selected_index"] = 1;
        o["running_index"] = -1;
        o["end_epoch"] = 0;
        o["saved_at"] = static_cast<qint64>(1800000000);
        o["steps"] = QJsonArray{QJsonArray{0, 0, 1, 2}, QJsonArray{1, 60, 0, 60}};
        return o;
    };
    auto document = [&](const std::function<void(QJsonObject&, QJsonObject&, QJsonObject&)>& change) {
        QJsonObject root;
        root["format"] = 1;
        root["token"] = "0b7c-file";
        QJsonObject end = validEnd(1);
        QJsonObject run = validRun();
        change(root, end, run);
        QJsonArray ends{end};
        if (!root.contains("step_ends"))
            root["step_ends"] = ends;
        root["run_state"] = run;
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    };
    auto endField = [&](const char* key, const QJsonValue& value) {
        return document([=](QJsonObject&, QJsonObject& end, QJsonObject&) { end[key] = value; });
    };
    auto runField = [&](const char* key, const QJsonValue& value) {
        return document([=](QJsonObject&, QJsonObject&, QJsonObject& run) { run[key] = value; });
    };
    // Values no QJsonObject writes, given as text.
    auto endText = [&](const char* key, const char* raw) {
        QByteArray bytes = endField(key, QStringLiteral("@@"));
        return bytes.replace("\"@@\"", raw);
    };
    const QByteArray valid = document([](QJsonObject&, QJsonObject&, QJsonObject&) {});

    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"sequence at the 64-bit limit", endText("sequence", "9223372036854775807")},
        {"sequence beyond what is counted", endText("sequence", "9007199254740993")},
        {"negative sequence", endField("sequence", -3)},
        {"zero sequence", endField("sequence", 0)},
        {"same sequence twice", document([&](QJsonObject& root, QJsonObject& end, QJsonObject&) {
             root["step_ends"] = QJsonArray{end, end};
         })},
        {"run numbered as a step", runField("sequence", 1)},
        {"negative duration", endField("duration_sec", -5)},
        {"negative memo seconds", endField("memo_last_sec", -7)},
        {"duration beyond 32 bits", endText("duration_sec", "2147483648")},
        {"scenario id beyond 32 bits", endText("scenario_id", "4294967297")},
        {"scenario id zero", endField("scenario_id", 0)},
        {"fraction in whole seconds", endField("duration_sec", 2.5)},
        {"text for a number", endField("duration_sec", QStringLiteral("2"))},
        {"NUL in a label", endText("step_label", "\"a\\u0000b\"")},
        {"lone surrogate in a film", endText("film", "\"\\ud800\"")},
        {"unknown kind of bath", endField("chem_kind", QStringLiteral("coffee"))},
        {"corrected neither 0 nor 1", endField("corrected", 2)},
        {"end beyond the calendar", endText("finished_at", "999999999999999")},
        {"temperature beyond a double", endText("temp_c", "1e400")},
        {"a field missing", document([](QJsonObject&, QJsonObject& end, QJsonObject&) { end.remove("film"); })},
        {"run of a scenario gone", runField("development_id", 999)},
        {"run id beyond 32 bits", QByteArray(runField("development_id", QStringLiteral("@@"))).replace("\"@@\"", "2147483648")},
        {"run step negative", runField("steps", QJsonArray{QJsonArray{0, -1, 0, 2}})},
        {"run steps out of order", runField("steps", QJsonArray{QJsonArray{1, 60, 0, 60}, QJsonArray{0, 0, 1, 2}})},
        {"run running index below -1", runField("running_index", -2)},
        {"empty token", document([](QJsonObject& root, QJsonObject&, QJsonObject&) { root["token"] = ""; })},
        {"newer format", document([](QJsonObject& root, QJsonObject&, QJsonObject&) { root["format"] = 2; })},
        {"format zero", document([](QJsonObject& root, QJsonObject&, QJsonObject&) { root["format"] = 0; })},
        {"damaged", valid.left(valid.size() / 2)},
        {"not an object", QByteArray("[]")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(testsupport::WriteFileBytes(file, c.Bytes));
        timer::ResetProcessState();
        timer::StartUpInProgress = 1;
        timer::LoadSavedRunState();
        timer::StartUpInProgress = 0;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_log"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_state"), 0);
        EXPECT_EQ(ReadMemo(scenario).Films, 0);
        EXPECT_TRUE(timer::PendingStepEnds.empty());
        EXPECT_FALSE(QFileInfo::exists(file));
        const QStringList aside = SetAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(testsupport::FileBytes(folder + QLatin1Char('/') + aside[0]), c.Bytes);
        const QString notice = timer::TakePendingFileNotice();
        EXPECT_TRUE(notice.contains(aside[0])) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("Rien n'en a été inscrit")));

        // The session's own step ends are written as usual, never taken for done.
        Select(scenario);
        timer::RecordStepEnd(1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_log"), 1);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log")), 1);
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + aside[0]));
    }

    // Taken: the numbers at their bounds, a step of a scenario deleted since (run_log keeps such
    // rows), texts with any other character. The session then numbers its writes after the file's.
    const QByteArray atBounds = document([&](QJsonObject& root, QJsonObject& end, QJsonObject& run) {
        QJsonObject gone = validEnd(1);
        gone["scenario_id"] = 2147483647;
        gone["scenario_name"] = "Effacé";
        gone["duration_sec"] = 2147483647;
        gone["step_label"] = "« %1 » \t ✓";
        end["sequence"] = static_cast<qint64>(1) << 40;
        run["sequence"] = static_cast<qint64>(1) << 41;
        root["step_ends"] = QJsonArray{gone, end};
    });
    ASSERT_TRUE(testsupport::WriteFileBytes(file, atBounds));
    ASSERT_TRUE(testsupport::WriteFileBytes(file + QStringLiteral(".velorane-temp-Xy12Z9"), "cut short by a crash"));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + QStringLiteral("/Other.db.pending.velorane-temp-Xy12Z9"), "another database's"));
    timer::ResetProcessState();
    timer::StartUpInProgress = 1;
    timer::RemovePendingFileTemporaries();   // the start, once the lock file is taken
    EXPECT_EQ(timer::LoadSavedRunState(), 1);
    timer::StartUpInProgress = 0;
    EXPECT_TRUE(timer::TakePendingFileNotice().isEmpty());
    EXPECT_TRUE(SetAside().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".velorane-temp-Xy12Z9")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Other.db.pending.velorane-temp-Xy12Z9")));
    const std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].ScenarioId, 2147483647);
    EXPECT_EQ(log[0].DurationSec, 2147483647);
    EXPECT_EQ(log[0].StepLabel, QStringLiteral("« %1 » \t ✓"));
    EXPECT_EQ(ReadMemo(scenario).Films, 1);
    EXPECT_EQ(ReadSnapshot().Steps.size(), 2u);
    // Once the file is written back, the numbering starts again from 1.
    EXPECT_EQ(timer::NextPendingSequence(), 1);
    Select(scenario);
    timer::RecordStepEnd(1);
    EXPECT_EQ(ReadRunLog().size(), 3u);
}

// A link, a folder or a pipe at the file's name at start: left alone, said in the start's box,
// and what waits then stays in memory rather than going through it.
TEST_F(PendingFileTest, SomethingOtherThanAFileAtItsNameIsLeftAlone)
{
    const QString victim = folder + QStringLiteral("/victim.json");
    ASSERT_TRUE(testsupport::WriteFileBytes(victim, "{\"format\":1}"));
    ASSERT_TRUE(QFile::link(victim, file));
    timer::ResetProcessState();
    timer::StartUpInProgress = 1;
    EXPECT_EQ(timer::LoadSavedRunState(), 0);
    timer::StartUpInProgress = 0;
    EXPECT_TRUE(timer::TakePendingFileNotice().contains(QStringLiteral("Un lien symbolique occupe la place")));
    EXPECT_TRUE(IsLink(file));
    EXPECT_TRUE(SetAside().isEmpty());
    Select(scenario);
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::RecordStepEnd(0);
        EXPECT_FALSE(timer::SavePendingWritesFile());
        EXPECT_TRUE(timer::PendingFileProblemText().contains(QStringLiteral("lien symbolique")));
    }
    EXPECT_TRUE(IsLink(file));
    EXPECT_EQ(testsupport::FileBytes(victim), QByteArray("{\"format\":1}"));
    ASSERT_TRUE(QFile::remove(file));

    // A link put in the file's place during the run: the file no longer holds anything, and
    // nothing is written through the link.
    timer::ResetProcessState();
    Select(scenario);
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        timer::RecordStepEnd(0);
        ASSERT_TRUE(QFileInfo(file).isFile());
        EXPECT_TRUE(timer::UnkeptStepLabels().empty());
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::link(victim, file));
        timer::RecordStepEnd(1);
        EXPECT_EQ(timer::UnkeptStepLabels(), (std::vector<QString>{QStringLiteral("Révélateur"), QStringLiteral("Fixateur")}));
        EXPECT_TRUE(timer::StatusText.startsWith(QStringLiteral("Étapes « Révélateur », « Fixateur » non enregistrées")))
            << timer::StatusText.toStdString();
    }
    EXPECT_TRUE(IsLink(file));
    EXPECT_EQ(testsupport::FileBytes(victim), QByteArray("{\"format\":1}"));
    Run(100, 100);
    EXPECT_EQ(ReadRunLog().size(), 2u);
    EXPECT_TRUE(IsLink(file));
    ASSERT_TRUE(QFile::remove(file));

    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    timer::ResetProcessState();
    timer::StartUpInProgress = 1;
    timer::LoadSavedRunState();
    timer::StartUpInProgress = 0;
    EXPECT_TRUE(timer::TakePendingFileNotice().contains(QStringLiteral("Autre chose qu'un fichier")));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::unlink(QFile::encodeName(file).constData());
}

// The database and its file on a small file system that fills (a real tmpfs; skipped where it
// cannot be mounted): the finished steps are neither written nor kept, which the status line and
// the quit say; once room is made, the next tick writes them all.
TEST_F(PendingFileTest, AFullDiskKeepsNothingItCannotHoldAndWritesOnceThereIsRoom)
{
    const QString small = db.Folder() + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkdir(small));
    const QByteArray point = QFile::encodeName(small);
    if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Unmount {
        QByteArray Point;
        ~Unmount()
        {
            storage::ShutDownDatabase();
            ::umount2(Point.constData(), MNT_DETACH);
        }
    } unmount{point};
    const QString path = small + QStringLiteral("/Velorane.db");
    storage::ShutDownDatabase();
    ASSERT_TRUE(QFile::copy(db.Path(), path));
    ASSERT_EQ(storage::OpenAndMigrateDatabase(path), 1);
    storage::DatabasePath = path;
    file = timer::PendingWritesFilePath();
    timer::ResetProcessState();
    timer::RunStateSaving = 1;
    Select(scenario);
    // The running step's snapshot goes in while there is room.
    timer::HandleMainKey(timer::ShortcutSpace);
    ASSERT_TRUE(timer::PendingStepEnds.empty());

    const QString filler = small + QStringLiteral("/filler");
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size()) {
        }
        fill.write(block.left(1));
    }
    Run(2'100, 700);   // the developer step ends
    timer::RecordStepEnd(1);
    EXPECT_EQ(timer::UnkeptStepLabels(), (std::vector<QString>{QStringLiteral("Révélateur"), QStringLiteral("Fixateur")}));
    EXPECT_TRUE(timer::StatusText.startsWith(QStringLiteral("Étapes « Révélateur », « Fixateur » non enregistrées")))
        << timer::StatusText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    const QString atQuit = timer::WaitingWritesAtQuitText();
    EXPECT_FALSE(atQuit.contains(QStringLiteral("seront inscrites"))) << atQuit.toStdString();
    EXPECT_TRUE(atQuit.contains(QStringLiteral("2 étape(s) terminée(s) n'ont pu être gardées")));
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".pending")).size(), 0);

    ASSERT_TRUE(QFile::remove(filler));
    Run(100, 100);
    EXPECT_TRUE(timer::PendingStepEnds.empty());
    const std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_EQ(ReadMemo(scenario).Films, 1);
    EXPECT_TRUE(timer::StatusText.contains(QStringLiteral("maintenant inscrites"))) << timer::StatusText.toStdString();
}

// While another program's lock keeps the saved run unread, each tick tries the file again: it
// asks the database only. The file is neither read nor parsed again (here its bytes are damaged
// in place, size and time kept: a fresh read would set it aside), and what a crash left beside it
// is cleared once at start, not at each try.
TEST_F(PendingFileTest, ATryUnderALockReadsTheFileOnce)
{
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        storage::BusyWaitScope noWait(0);
        timer::StartCountdown();
        Run(2'100);   // the developer ends: its trace and the run wait in the file
        ASSERT_TRUE(QFileInfo(file).isFile());
        timer::ResetProcessState();   // the process ends
    }
    const QString crashLeft = file + QStringLiteral(".velorane-temp-Ab12Cd");
    {
        OtherProgram other(db.Path(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Locked());
        storage::BusyWaitScope noWait(0);
        EXPECT_EQ(timer::LoadSavedRunState(), 0);
        EXPECT_EQ(timer::SavedRunUnread, 1);

        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        QFile inPlace(file);
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        ASSERT_TRUE(inPlace.write("X", 1) == 1);
        inPlace.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        ASSERT_TRUE(testsupport::WriteFileBytes(crashLeft, "cut short by a crash"));

        for (int tick = 0; tick < 5; ++tick)
            EXPECT_EQ(timer::OfferSavedRunWhenReadable(0), 0);
        EXPECT_TRUE(QFileInfo::exists(crashLeft));
        EXPECT_TRUE(SetAside().isEmpty());
        EXPECT_EQ(timer::LoadSavedRunState(), 0);
    }
    // The lock gone, what was read is taken and written.
    timer::LoadSavedRunState();
    EXPECT_EQ(timer::SavedRunUnread, 0);
    EXPECT_TRUE(SetAside().isEmpty());
    EXPECT_TRUE(timer::TakePendingFileNotice().isEmpty());
    const std::vector<LogRow> log = ReadRunLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].StepLabel, QStringLiteral("Révélateur"));
    EXPECT_FALSE(QFileInfo::exists(file));
    timer::RemovePendingFileTemporaries();
    EXPECT_FALSE(QFileInfo::exists(crashLeft));
}

} // namespace

// A file numbered up to its reader's limit (2^53), left by a crash while another program held
// the database: taken, written back, and what the session writes after it is read back at the
// next start, whether the database was free at start, held by another program's read
// transaction (the record of done writes readable), or held whole (that record unreadable).
TEST_F(PendingFileTest, AFileAtTheReadersLimitIsWrittenBackAndTheNextWritesReadBack)
{
    constexpr int64_t kLimit = int64_t{1} << 53;
    const int64_t id = scenario;
    auto end = [id](int64_t sequence, const char* label) {
        QJsonObject o;
        o["sequence"] = static_cast<qint64>(sequence);
        o["scenario_id"] = static_cast<qint64>(id);
        o["scenario_name"] = "Rodinal FP4";
        o["step_label"] = label;
        o["chem_kind"] = "developer";
        o["duration_sec"] = 2;
        o["developer"] = "Rodinal";
        o["temp_c"] = 20.0;
        o["film"] = "FP4";
        o["dilution"] = "1+25";
        o["corrected"] = 0;
        o["finished_at"] = static_cast<qint64>(1800000000);
        o["memo_due"] = true;
        o["memo_last_sec"] = 2;
        o["memo_first_sec"] = 2;
        o["memo_date"] = static_cast<qint64>(1800000000);
        o["memo_temp_c"] = 20.0;
        return o;
    };
    // A step already written before the crash (the record says so), one not yet, and the run.
    QJsonObject root;
    root["format"] = 1;
    root["token"] = "limit-file";
    root["step_ends"] = QJsonArray{end(5, "Done before"), end(kLimit - 1, "Developer")};
    QJsonObject run;
    run["sequence"] = static_cast<qint64>(kLimit);
    run["delete"] = false;
    run["development_id"] = static_cast<qint64>(id);
    run["selected_index"] = 1;
    run["running_index"] = -1;
    run["end_epoch"] = 0;
    run["saved_at"] = static_cast<qint64>(1800000000);
    run["steps"] = QJsonArray{QJsonArray{0, 0, 1, 2}, QJsonArray{1, 60, 0, 60}};
    root["run_state"] = run;
    const QByteArray atLimit = QJsonDocument(root).toJson(QJsonDocument::Compact);

    auto sequencesInFile = [this] {
        std::vector<int64_t> sequences;
        const QJsonObject o = QJsonDocument::fromJson(testsupport::FileBytes(file)).object();
        for (const QJsonValue& e : o["step_ends"].toArray())
            sequences.push_back(e.toObject()["sequence"].toInteger());
        if (o["run_state"].isObject())
            sequences.push_back(o["run_state"].toObject()["sequence"].toInteger());
        return sequences;
    };

    struct Case {
        const char* Name;
        const char* Lock;   // held by another program from the start until the crash; null: none
    };
    const Case cases[] = {
        {"database free", nullptr},
        {"read transaction", "BEGIN; SELECT COUNT(*) FROM developments"},
        {"exclusive lock", "BEGIN EXCLUSIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM run_log")), 1);
        ASSERT_EQ(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = 0")), 1);
        timer::DeleteSavedRunState();
        storage::WriteSetting(QStringLiteral("pending_writes_done"), QStringLiteral("limit-file 5"));
        ASSERT_TRUE(testsupport::WriteFileBytes(file, atLimit));
        timer::ResetProcessState();
        Select(scenario);
        {
            std::unique_ptr<OtherProgram> other;
            if (c.Lock) {
                other = std::make_unique<OtherProgram>(db.Path(), c.Lock);
                ASSERT_TRUE(other->Locked());
            }
            storage::BusyWaitScope startUp(100);
            timer::StartUpInProgress = 1;
            timer::LoadSavedRunState();
            timer::StartUpInProgress = 0;
            // The fixer ends (under the lock, it waits), then the session is cut short.
            timer::RecordStepEnd(1);
            if (c.Lock == nullptr) {
                EXPECT_FALSE(QFileInfo::exists(file));
                // The file written back, the numbering starts again.
                EXPECT_EQ(timer::NextPendingSequence(), 1);
                // And what the session writes under a lock later is read back.
                OtherProgram later(db.Path(), "BEGIN; SELECT COUNT(*) FROM developments");
                ASSERT_TRUE(later.Locked());
                timer::RecordStepEnd(1);
                ASSERT_TRUE(QFileInfo::exists(file));
                EXPECT_EQ(sequencesInFile(), std::vector<int64_t>{2});
            } else if (std::string(c.Lock) == "BEGIN EXCLUSIVE") {
                // Nothing says which of the file's writes are done: its numbers are kept, the
                // fixer waits in memory, said, and is written once the lock goes.
                EXPECT_EQ(sequencesInFile(), (std::vector<int64_t>{5, kLimit - 1, kLimit}));
                EXPECT_EQ(timer::UnkeptStepLabels(), std::vector<QString>{QStringLiteral("Fixateur")});
                other.reset();
                timer::KeepWaitingWritesAtTick(storage::kTickBusyWaitMs);
                EXPECT_FALSE(QFileInfo::exists(file));
                EXPECT_TRUE(timer::PendingStepEnds.empty());
            } else {
                // The session's fixer joins the file: renumbered from 1 under a new name, the step
                // already written left out.
                ASSERT_TRUE(QFileInfo::exists(file));
                EXPECT_EQ(sequencesInFile(), (std::vector<int64_t>{1, 3, 2}));
            }
        }
        if (QFileInfo::exists(file)) {
            // The crash: what memory held is gone; the next start reads the file back whole.
            timer::ResetProcessState();
            timer::StartUpInProgress = 1;
            EXPECT_EQ(timer::LoadSavedRunState(), 1);
            timer::StartUpInProgress = 0;
            EXPECT_TRUE(timer::TakePendingFileNotice().isEmpty());
            EXPECT_TRUE(SetAside().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(file));
        }
        // Nothing lost, nothing twice: the step done before the crash is not written again, the
        // developer is counted once, every fixer that ended is logged, the run is kept.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_log WHERE step_label = 'Done before'"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_log WHERE step_label = 'Developer'"), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM run_log WHERE step_label = 'Fixateur'"), c.Lock ? 1 : 2);
        EXPECT_EQ(ReadMemo(scenario).Films, 1);
        EXPECT_EQ(ReadSnapshot().Steps.size(), 2u);
    }
}
