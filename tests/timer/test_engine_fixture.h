/*
 * Installs fakes into the platform layer before each test and detaches them after it: a fake
 * clock, a sound backend and a process launcher that only record calls, scripted dialogs and a
 * temporary empty database. Helpers insert developers, films, development times, scenarios and
 * steps through the storage layer's bind-then-execute calls. Other helpers read back run_log rows,
 * a development's memo columns and the saved run state. Run stands in for the main window's timer:
 * it advances the clock and then calls RunTick, so tests steer the engine in exact milliseconds.
 */
#pragma once
// Shared set-up of the engine tests: a fresh database, a fake clock, a sound sink and a process
// launcher that record what the engine asks of them, and scripted message boxes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Sound.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "tests/support/TempDatabase.h"
#include "timer/Agitation.h"
#include "timer/Countdown.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/State.h"

namespace enginetest {

// Records every call; a sound is named after the file it was loaded from.
struct RecordingSound : platform::SoundBackend {
    // The kinds of call the engine can make on a loaded sound.
    enum class Op { Play, Stop, Free };
    struct Event {
        Op What;
        QString Name;
        // Only Play events carry a real value; Stop and Free always record false.
        bool Looped;
    };
    // Setting this false makes Init fail and every Load return 0.
    bool DeviceAvailable = true;
    // Handle to bare file name; a Play, Stop or Free on a handle never loaded records an empty
    // name, because operator[] inserts one.
    std::map<platform::SoundHandle, QString> Names;
    std::vector<Event> Events;
    // Starts at 1 so that 0 stays free to mean a failed load.
    platform::SoundHandle NextHandle = 1;

    bool Init() override { return DeviceAvailable; }
    void ShutDown() override {}
    platform::SoundHandle Load(const QString& path) override
    {
        // The file must exist as a regular file; its contents are never read.
        if (!DeviceAvailable || !QFileInfo(path).isFile())
            return 0;
        const platform::SoundHandle h = NextHandle++;
        // Only the file name is kept, so tests match "short.wav" whatever the temporary directory
        // is.
        Names[h] = QFileInfo(path).fileName();
        return h;
    }
    void Play(platform::SoundHandle s, bool looped) override { Events.push_back({Op::Play, Names[s], looped}); }
    void Stop(platform::SoundHandle s) override { Events.push_back({Op::Stop, Names[s], false}); }
    void Free(platform::SoundHandle s) override { Events.push_back({Op::Free, Names[s], false}); }

    int Count(Op what, const QString& name) const
    {
        return static_cast<int>(std::count_if(Events.begin(), Events.end(), [&](const Event& e) {
            return e.What == what && e.Name == name;
        }));
    }
    // Tests count beeps with this, e.g. Plays("short.wav") before and after one tick.
    int Plays(const QString& name) const { return Count(Op::Play, name); }
};

// Records every program the engine starts or ends; nothing is really started.
struct RecordingLauncher : platform::ProcessLauncher {
    struct Started {
        platform::CommandLine Line;
        bool Detached;
        platform::ProcessHandle Handle;
    };
    // When false, Start still records the call but returns handle 0, and StartDetached returns
    // false.
    bool CanStart = true;
    std::vector<Started> Calls;
    std::vector<platform::ProcessHandle> Killed;
    // Handles started and not yet killed; IsRunning answers from this set alone.
    std::set<platform::ProcessHandle> Running;
    // Starts at 100, clear of 0, which means no process.
    platform::ProcessHandle NextHandle = 100;

    platform::ProcessHandle Start(const platform::CommandLine& line) override
    {
        const platform::ProcessHandle h = CanStart ? NextHandle++ : 0;
        // The call is recorded even when it fails, with handle 0.
        Calls.push_back({line, false, h});
        if (h != 0)
            Running.insert(h);
        return h;
    }
    bool StartDetached(const platform::CommandLine& line) override
    {
        // Detached calls are recorded with handle 0 whether or not they start.
        Calls.push_back({line, true, 0});
        return CanStart;
    }
    bool IsRunning(platform::ProcessHandle h) override { return Running.count(h) != 0; }
    void Kill(platform::ProcessHandle h) override
    {
        // Every Kill is recorded, even for a handle that is not running.
        Killed.push_back(h);
        Running.erase(h);
    }

    int CountOf(platform::ExternalCommand which, bool detached) const
    {
        // Compares against the command table as it stands now, so the counts depend on the
        // SetCommandFor calls in SetUp; KeepAwake with detached false counts Start calls of
        // "keep-awake" with the single argument "10800".
        const platform::CommandLine wanted = platform::CommandFor(which);
        return static_cast<int>(std::count_if(Calls.begin(), Calls.end(), [&](const Started& s) {
            return s.Detached == detached && s.Line.Program == wanted.Program && s.Line.Arguments == wanted.Arguments;
        }));
    }
};

// One row of run_log, read back by column name.
struct LogRow {
    int64_t FinishedAt = 0;
    int64_t ScenarioId = 0;
    QString ScenarioName;
    QString StepLabel;
    QString ChemKind;
    int64_t DurationSec = 0;
    double TempC = 0;
    QString Developer;
    QString Film;
    QString Dilution;
    int64_t Corrected = 0;
};

struct Memo {
    int64_t OrigSec = 0;
    int64_t LastSec = 0;
    double LastTemp = 0;
    int64_t LastDate = 0;
    int64_t Films = 0;
};

inline std::vector<LogRow> ReadRunLog()
{
    std::vector<LogRow> rows;
    // Ordering by id returns rows in insertion order; the column indexes below follow this SELECT
    // list.
    if (storage::StartQuery(QStringLiteral(
            "SELECT finished_at, scenario_id, scenario_name, step_label, chem_kind, duration_sec, temp_c, "
            "developer, film, dilution, corrected FROM run_log ORDER BY id"))) {
        while (storage::NextRow()) {
            LogRow r;
            r.FinishedAt = storage::ColumnInt64(0);
            r.ScenarioId = storage::ColumnInt64(1);
            r.ScenarioName = storage::ColumnText(2);
            r.StepLabel = storage::ColumnText(3);
            r.ChemKind = storage::ColumnText(4);
            r.DurationSec = storage::ColumnInt64(5);
            r.TempC = storage::ColumnDouble(6);
            r.Developer = storage::ColumnText(7);
            r.Film = storage::ColumnText(8);
            r.Dilution = storage::ColumnText(9);
            r.Corrected = storage::ColumnInt64(10);
            rows.push_back(r);
        }
    }
    // Called whether or not StartQuery succeeded.
    storage::FinishQuery();
    return rows;
}

inline Memo ReadMemo(int64_t developmentId)
{
    Memo m;
    // The id is narrowed to 32 bits, as the storage binding takes int32_t.
    storage::BindInt(1, static_cast<int32_t>(developmentId));
    if (storage::StartQuery(QStringLiteral(
            "SELECT memo_orig_sec, memo_last_sec, memo_last_temp, memo_last_date, memo_films FROM developments WHERE id = ?"))
        && storage::NextRow()) {
        m.OrigSec = storage::ColumnInt64(0);
        m.LastSec = storage::ColumnInt64(1);
        m.LastTemp = storage::ColumnDouble(2);
        m.LastDate = storage::ColumnInt64(3);
        m.Films = storage::ColumnInt64(4);
    }
    storage::FinishQuery();
    return m;
}

// The saved run as it stands in the database.
struct Snapshot {
    bool Present = false;
    timer::SavedRunStateRow Row;
    std::vector<timer::SavedRunStep> Steps;
};

inline Snapshot ReadSnapshot()
{
    Snapshot s;
    // Present is true only when ReadSavedRunState returns exactly 1.
    s.Present = timer::ReadSavedRunState(s.Row, s.Steps) == 1;
    return s;
}

// Arguments map in order to Mode, InitSec, EverySec, DurSec and MidSec.
inline storage::AgitationPlan Plan(int64_t mode, int64_t init, int64_t every, int64_t dur, int64_t mid)
{
    storage::AgitationPlan p;
    p.Mode = mode;
    p.InitSec = init;
    p.EverySec = every;
    p.DurSec = dur;
    p.MidSec = mid;
    return p;
}

class EngineTest : public ::testing::Test {
protected:
    // Local time one hour ahead of UTC, so that a UTC value written by mistake shows.
    static constexpr int64_t kUtcOffset = 3600;

    void SetUp() override
    {
        // A failed ASSERT returns from SetUp before the fakes below are installed.
        ASSERT_TRUE(db.Ok());
        platform::SetClockSource(&clock);
        platform::SetLocalUtcOffsetSeconds(kUtcOffset);
        platform::SetSoundBackend(&sound);
        platform::SetProcessLauncher(&launcher);
        // Clears entries left by an earlier test before the four commands below are set.
        platform::ResetCommandTable();
        // Distinct programs, so that each cue's fallback can be told apart whatever the system has.
        platform::SetCommandFor(platform::ExternalCommand::KeepAwake, {QStringLiteral("keep-awake"), {QStringLiteral("10800")}});
        platform::SetCommandFor(platform::ExternalCommand::BeepFallback, {QStringLiteral("play"), {QStringLiteral("beep")}});
        platform::SetCommandFor(platform::ExternalCommand::EndFallback, {QStringLiteral("play"), {QStringLiteral("bell")}});
        platform::SetCommandFor(platform::ExternalCommand::MelodyFallback, {QStringLiteral("play"), {QStringLiteral("tune")}});
        // Dialogs answer from a script instead of opening, and the script starts empty.
        platform::dialogscript::Enable(true);
        platform::dialogscript::Clear();
        timer::ResetProcessState();
        ASSERT_TRUE(soundDir.isValid());
        // Each cue file holds only "RIFF"; the recording backend checks existence, not format.
        for (const char* name : {"short.wav", "long.wav", "melody.wav"})
            WriteCue(QString::fromLatin1(name));
        // Runs after SetSoundBackend so it reaches the recorder, whose Init returns
        // DeviceAvailable.
        ASSERT_TRUE(platform::InitSoundFacility());
        // Comes after the files are written, so each cue loads with a non-zero handle.
        timer::LoadSounds(soundDir.path());
        // The main loop runs: every change of the run is saved.
        timer::RunStateSaving = 1;
    }

    void TearDown() override
    {
        // Freed while the recorder is still installed, so the Free calls reach it; the fakes are
        // then detached in reverse order of installation.
        timer::FreeSounds();
        timer::ResetProcessState();
        platform::dialogscript::Clear();
        platform::dialogscript::Enable(false);
        platform::ResetCommandTable();
        platform::SetProcessLauncher(nullptr);
        platform::SetSoundBackend(nullptr);
        platform::SetClockSource(nullptr);
    }

    void WriteCue(const QString& name)
    {
        QFile f(soundDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four bytes are enough, since nothing decodes the file.
        f.write("RIFF");
    }

    // The fake UTC seconds plus one hour: Utc 1000 gives 4600.
    int64_t LocalNow() const { return clock.Utc + kUtcOffset; }

    int64_t AddDevTime(const QString& developer, const QString& film, const QString& dilution, double tempC,
                       int64_t seconds)
    {
        storage::BindText(1, developer);
        // OR IGNORE lets several development times share a developer or film; dev_times then finds
        // them by name.
        storage::ExecSql(QStringLiteral("INSERT OR IGNORE INTO developers (name) VALUES (?)"));
        storage::BindText(1, film);
        storage::ExecSql(QStringLiteral("INSERT OR IGNORE INTO films (name) VALUES (?)"));
        storage::BindText(1, film);
        storage::BindText(2, developer);
        storage::BindText(3, dilution);
        storage::BindDouble(4, tempC);
        storage::BindInt(5, static_cast<int32_t>(seconds));
        // The ISO column is fixed at '400'; the insert must touch exactly one row.
        EXPECT_EQ(storage::ExecSql(QStringLiteral(
                      "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
                      "VALUES ((SELECT id FROM films WHERE name = ?), (SELECT id FROM developers WHERE name = ?), "
                      "?, '400', ?, ?)")),
                  1);
        // Read straight after the dev_times insert, so it is that row's id.
        return storage::LastInsertId();
    }

    // A scenario; devTimeId 0 means none.
    int64_t AddScenario(const QString& name, int sortOrder, int64_t devTimeId = 0, int procKind = 0,
                        double targetTemp = 0)
    {
        storage::BindText(1, name);
        storage::BindInt(2, sortOrder);
        // Zero or a negative id binds NULL, meaning no development time.
        if (devTimeId > 0)
            storage::BindInt(3, static_cast<int32_t>(devTimeId));
        else
            storage::BindNull(3);
        storage::BindInt(4, procKind);
        storage::BindDouble(5, targetTemp);
        EXPECT_EQ(storage::ExecSql(QStringLiteral(
                      "INSERT INTO developments (name, sort_order, dev_time_id, proc_kind, target_temp) "
                      "VALUES (?, ?, ?, ?, ?)")),
                  1);
        return storage::LastInsertId();
    }

    void AddStep(int64_t developmentId, int position, const QString& label, int64_t seconds, int64_t kind,
                 const storage::AgitationPlan& plan = storage::AgitationPlan{})
    {
        // The plan goes before the kind in InsertStep's argument order, and the id is narrowed to
        // int.
        storage::InsertStep(static_cast<int>(developmentId), position, label, seconds, plan, kind);
    }

    // Requires SelectDevelopmentById to return 1.
    void Select(int64_t developmentId) { ASSERT_EQ(timer::SelectDevelopmentById(developmentId), 1); }

    // The main window's timer: a tick every periodMs for totalMs.
    void Run(int64_t totalMs, int64_t periodMs = 100)
    {
        // The last tick takes only what is left: Run(250) advances 100, 100, then 50 ms, with one
        // RunTick after each step.
        for (int64_t t = 0; t < totalMs; t += periodMs) {
            clock.AdvanceMs(std::min(periodMs, totalMs - t));
            timer::RunTick();
        }
    }

    // at() throws for an index past the engine's step list instead of reading beyond it.
    timer::RunStep& Step(int index) { return timer::RunSteps.at(static_cast<size_t>(index)); }

    // Each test gets its own database, created empty before SetUp runs.
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    platform::FakeClock clock;
    RecordingSound sound;
    RecordingLauncher launcher;
    QTemporaryDir soundDir;
};

} // namespace enginetest
