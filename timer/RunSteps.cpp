#include "timer/RunSteps.h"

#include "platform/Clock.h"
#include "storage/Db.h"
#include "storage/Steps.h"
#include "timer/Agitation.h"
#include "timer/Format.h"
#include "timer/RunState.h"

namespace timer {

namespace {

// What the current run was built from: the scenario's row and its steps as read when it was
// selected. Known is false when either read failed.
struct RunSource {
    int64_t DevelopmentId = 0;
    bool Known = false;
    DevelopmentRecord Row;
    std::vector<storage::StepDef> Steps;
    QString Unreadable;   // the steps that could not be read, described
};
RunSource g_runSource;

// The steps of the source's scenario as they stand in the database; Known stays true only when
// they could be read.
void ReadStepsOfSource(RunSource& source)
{
    std::vector<storage::UnreadableStep> unreadable;
    const bool read = storage::LoadStepsOfDevelopment(source.DevelopmentId, source.Steps, unreadable) >= 0;
    source.Unreadable = storage::DescribeUnreadableSteps(unreadable);
    source.Known = source.Known && read;
}

// The scenario's row and steps as they stand in the database (a row that is gone reads as a
// cleared record); false when a read failed.
bool ReadRunSource(int64_t developmentId, RunSource& source)
{
    source = RunSource{};
    source.DevelopmentId = developmentId;
    LoadDevelopment(developmentId, source.Row);
    if (storage::LastDbErrorCode() != 0)
        return false;
    source.Known = true;
    ReadStepsOfSource(source);
    return source.Known;
}

// Rebuilds RunSteps from the steps the current run's source holds. A run without one of its steps
// would develop the film wrongly: the scenario gets no run until its step is mended, and the main
// window says why.
int BuildRunStepsOfSource()
{
    RunSteps.clear();
    if (!g_runSource.Unreadable.isEmpty())
        return 0;
    RunSteps.reserve(g_runSource.Steps.size());
    for (const storage::StepDef& def : g_runSource.Steps) {
        RunStep step;
        step.Label = def.Label;
        step.DurationSec = def.DurationSec;
        step.Kind = def.Kind;
        storage::CopyAgitationPlan(step.Agit, def.Agit);
        step.RemainingSec = def.DurationSec;
        step.OriginalSec = def.DurationSec;
        RunSteps.push_back(step);
    }
    return RunStepCount();
}

// The scenario as its run was built from it. The memo columns are left out: the end of each step
// writes them while the run goes on, and what the main window shows of them is read again
// without a fresh run.
bool SameScenario(const DevelopmentRecord& a, const DevelopmentRecord& b)
{
    return a.Id == b.Id && a.Name == b.Name && a.Active == b.Active && a.ProcKind == b.ProcKind
        && a.DevTimeId == b.DevTimeId && a.SequenceId == b.SequenceId && a.TargetTemp == b.TargetTemp
        && a.TempTol == b.TempTol && a.Notes == b.Notes;
}

bool SameSteps(const std::vector<storage::StepDef>& a, const std::vector<storage::StepDef>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Label != b[i].Label || a[i].DurationSec != b[i].DurationSec || a[i].Kind != b[i].Kind
            || a[i].FromSuite != b[i].FromSuite || !storage::AgitationPlansEqual(a[i].Agit, b[i].Agit))
            return false;
    }
    return true;
}

} // namespace

QString CurrentUnreadableStepsText()
{
    return CurrentDevelopmentId != 0 ? g_runSource.Unreadable : QString();
}

int64_t Clamp(int64_t value, int64_t low, int64_t high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

int RunStepCount()
{
    return static_cast<int>(RunSteps.size());
}

RunStep* SelectRunStep(int64_t index)
{
    if (RunSteps.empty())
        return nullptr;
    return &RunSteps[static_cast<size_t>(Clamp(index, 0, RunStepCount() - 1))];
}

int LoadActiveDevelopments(std::vector<storage::NamedId>& list)
{
    list.clear();
    if (storage::StartQuery(QStringLiteral(
            "SELECT id, name FROM developments WHERE active <> 0 ORDER BY sort_order, name"))) {
        while (storage::NextRow()) {
            storage::NamedId item;
            // A scenario whose id exceeds 32 bits could only be selected as another one.
            item.Id = storage::ColumnId(0);
            if (item.Id == 0)
                continue;
            item.Name = storage::ColumnText(1);
            list.push_back(item);
        }
    }
    storage::FinishQuery();
    return static_cast<int>(list.size());
}

int ReloadActiveDevelopments()
{
    // A list that another program's lock kept out is not an empty one: the list shown stays.
    std::vector<storage::NamedId> list;
    const int count = LoadActiveDevelopments(list);
    if (storage::LastErrorIsBusy())
        return -1;
    ActiveDevelopments = std::move(list);
    return count;
}

int FindDevelopmentIndex(int64_t developmentId)
{
    for (size_t i = 0; i < ActiveDevelopments.size(); ++i) {
        if (ActiveDevelopments[i].Id == developmentId)
            return static_cast<int>(i);
    }
    return 0;
}

int SelectDevelopmentAt(int64_t index)
{
    if (ActiveDevelopments.empty())
        return 0;
    const int at = static_cast<int>(Clamp(index, 0, static_cast<int64_t>(ActiveDevelopments.size()) - 1));
    // Read once, before anything shown changes: a scenario or steps that another program's lock
    // keeps out leave the scenario and the run shown as they were, and the run is built from
    // these very steps.
    RunSource source;
    source.DevelopmentId = ActiveDevelopments[static_cast<size_t>(at)].Id;
    LoadDevelopment(source.DevelopmentId, source.Row);
    if (storage::LastErrorIsBusy())
        return -1;
    source.Known = storage::LastDbErrorCode() == 0;
    ReadStepsOfSource(source);
    if (storage::LastErrorIsBusy())
        return -1;
    CurrentDevelopmentIndex = at;
    CurrentDevelopmentId = source.DevelopmentId;
    CurrentDevelopmentName = ActiveDevelopments[static_cast<size_t>(at)].Name;
    CurrentDevelopment = source.Row;
    g_runSource = std::move(source);
    BuildRunStepsOfSource();
    SelectedStepIndex = 0;
    RunningStepIndex = -1;
    LastBeepSecond = -999;
    EndSoundPlayed = 0;
    storage::WriteSetting(QStringLiteral("selected_development_id"), QString::number(CurrentDevelopmentId));
    // A choice made earlier and put off by a lock is older than this one.
    ForgetQueuedScenarioChoice();
    RefreshAgitation();
    SaveRunState();
    return 1;
}

int SelectInitialDevelopment()
{
    const int active = ReloadActiveDevelopments();
    if (active <= 0)
        return active;
    const QString stored = storage::ReadSetting(QStringLiteral("selected_development_id"), QStringLiteral("0"));
    bool ok = false;
    const qlonglong id = stored.trimmed().toLongLong(&ok);
    return SelectDevelopmentAt(FindDevelopmentIndex(ok ? id : 0));
}

int SelectDevelopmentById(int64_t developmentId)
{
    const int active = ReloadActiveDevelopments();
    if (active <= 0)
        return active;
    return SelectDevelopmentAt(FindDevelopmentIndex(developmentId));
}

void ForgetQueuedScenarioChoice()
{
    // Only the list is still read again (and, before the start-up has ended, its end): the run
    // shown is kept.
    if (ScenariosUnread == 1)
        ScenarioWantedWhenRead = -1;
}

void ReadScenariosAgainLater(int64_t wantedId)
{
    ScenariosUnread = 1;
    ScenarioWantedWhenRead = wantedId;
    ScenariosReadAgainAtMs = platform::MillisecondClock() + 1000;
    ShowStatus(storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText());
}

int SelectDevelopmentOrReadAgain(int64_t developmentId)
{
    const int selected = SelectDevelopmentById(developmentId);
    if (selected < 0)
        ReadScenariosAgainLater(developmentId);
    return selected;
}

void ReloadCurrentDevelopment()
{
    const int selected = SelectInitialDevelopment();
    if (selected == 1)
        return;
    if (selected < 0) {
        ReadScenariosAgainLater(0);
        return;
    }
    RunSteps.clear();
    ActiveDevelopments.clear();
    // A saved run still to be read or offered is settled by its question, not dropped here.
    if (!SavedRunOutstanding())
        DeleteSavedRunState();
    CurrentDevelopmentId = 0;
    CurrentDevelopmentIndex = 0;
    CurrentDevelopmentName = QStringLiteral("Aucun scénario actif");
    ClearDevelopmentRecord(CurrentDevelopment);
    SelectedStepIndex = 0;
    RunningStepIndex = -1;
    LastBeepSecond = -999;
    EndSoundPlayed = 0;
    RefreshAgitation();
}

bool CurrentScenarioChangedSinceBuild()
{
    if (CurrentDevelopmentId == 0 || g_runSource.DevelopmentId != CurrentDevelopmentId || !g_runSource.Known)
        return true;
    RunSource now;
    if (!ReadRunSource(CurrentDevelopmentId, now))
        return false;
    return !SameScenario(g_runSource.Row, now.Row) || !SameSteps(g_runSource.Steps, now.Steps)
        || g_runSource.Unreadable != now.Unreadable;
}

void ReloadCurrentDevelopmentIfChanged()
{
    if (CurrentScenarioChangedSinceBuild()) {
        ReloadCurrentDevelopment();
        return;
    }
    // The run stays; what the main window shows of the scenario and of the list follows the
    // database, as far as it can be read.
    std::vector<storage::NamedId> active;
    LoadActiveDevelopments(active);
    if (storage::LastDbErrorCode() == 0) {
        ActiveDevelopments = std::move(active);
        CurrentDevelopmentIndex = FindDevelopmentIndex(CurrentDevelopmentId);
    }
    DevelopmentRecord record;
    if (LoadDevelopment(CurrentDevelopmentId, record) == 1)
        CurrentDevelopment = record;
}

void ClearDevelopmentRecord(DevelopmentRecord& record)
{
    record = DevelopmentRecord{};
}

namespace {

// The total of one table's steps of a scenario, or NULL when one of them cannot be read, in one
// look-up: an unreadable step adds a mark far beyond any true total (readable steps are 32-bit
// whole numbers, so their total stays exact in TOTAL's double), and a total that holds the mark
// is none. TOTAL never fails on an overflow, as SUM would on a huge unreadable value. The same
// aggregate written twice is computed once.
QString StepTotalSql(const QString& alias, const QString& table, const QString& key, const QString& owner,
                     bool withKind)
{
    const QString total = QStringLiteral("TOTAL(CASE WHEN ") + storage::UnreadableStepCondition(alias, withKind)
        + QStringLiteral(" THEN 1e200 ELSE ") + alias + QStringLiteral(".duration_sec END)");
    return QStringLiteral("(SELECT CASE WHEN ") + total + QStringLiteral(" >= 1e100 THEN NULL ELSE CAST(") + total
        + QStringLiteral(" AS INTEGER) END FROM ") + table + QLatin1Char(' ') + alias + QStringLiteral(" WHERE ")
        + alias + QLatin1Char('.') + key + QStringLiteral(" = ") + owner + QLatin1Char(')');
}

} // namespace

QString DevelopmentTotalSql()
{
    // A total over a step that cannot be read (a fraction, a text) would be another time: the
    // scenario's own steps and its suite's, each in one look-up, and no total when either holds a
    // step that cannot be read.
    static const QString sql = QStringLiteral("COALESCE(")
        + StepTotalSql(QStringLiteral("s"), QStringLiteral("steps"), QStringLiteral("development_id"),
                       QStringLiteral("d.id"), true)
        + QStringLiteral(" + ")
        + StepTotalSql(QStringLiteral("x"), QStringLiteral("sequence_steps"), QStringLiteral("sequence_id"),
                       QStringLiteral("d.sequence_id"), false)
        + QStringLiteral(", ") + QString::number(kTotalOfUnreadableSteps) + QLatin1Char(')');
    return sql;
}

QString DevelopmentSelectSql()
{
    // The same text every time, built once: it is the key of the statement cache.
    static const QString sql = QStringLiteral(
        "SELECT d.id, d.name, d.active, d.proc_kind, COALESCE(d.dev_time_id, 0), COALESCE(d.sequence_id, 0), "
        "d.target_temp, d.temp_tol, d.notes, d.memo_orig_sec, d.memo_last_sec, d.memo_last_temp, d.memo_last_date, "
        "d.memo_films, d.memo_note, COALESCE(dv.name, ''), COALESCE(f.name, ''), COALESCE(t.temperature_c, 0), "
        "COALESCE(t.dilution, ''), COALESCE(t.iso, ''), ")
        + DevelopmentTotalSql()
        + QStringLiteral(
              " FROM developments d LEFT JOIN dev_times t ON t.id = d.dev_time_id "
              "LEFT JOIN developers dv ON dv.id = t.developer_id LEFT JOIN films f ON f.id = t.film_id ");
    return sql;
}

void ReadDevelopmentRow(DevelopmentRecord& record)
{
    record.Id = storage::ColumnId(0);
    record.Name = storage::ColumnText(1);
    record.Active = storage::ColumnInt(2);
    record.ProcKind = storage::ColumnInt(3);
    record.DevTimeId = storage::ColumnId(4);
    record.SequenceId = storage::ColumnId(5);
    // A temperature that cannot be read is none, as the columns' default 0 is: every window
    // shows a temperature only above 0, and the run log gets the default.
    record.TargetTemp = storage::ColumnTemperature(6, 0);
    record.TempTol = storage::ColumnTemperature(7, 0);
    record.Notes = storage::ColumnText(8);
    record.MemoOrigSec = storage::ColumnInt(9);
    record.MemoLastSec = storage::ColumnInt(10);
    record.MemoLastTemp = storage::ColumnTemperature(11, 0);
    record.MemoLastDate = storage::ColumnInt64(12);
    record.MemoFilms = storage::ColumnInt(13);
    record.MemoNote = storage::ColumnText(14);
    record.Developer = storage::ColumnText(15);
    record.Film = storage::ColumnText(16);
    record.TemperatureC = storage::ColumnTemperature(17, 0);
    record.Dilution = storage::ColumnText(18);
    record.Iso = storage::ColumnText(19);
    record.TotalSec = storage::ColumnInt64(20);
}

int LoadDevelopment(int64_t developmentId, DevelopmentRecord& record)
{
    ClearDevelopmentRecord(record);
    storage::BindInt(1, storage::ClampToInt32(developmentId));
    if (!storage::StartQuery(DevelopmentSelectSql() + QStringLiteral("WHERE d.id = ?"))) {
        storage::FinishQuery();
        return 0;
    }
    int found = 0;
    if (storage::NextRow()) {
        ReadDevelopmentRow(record);
        found = 1;
    }
    storage::FinishQuery();
    return found;
}

int BuildRunSteps(int64_t developmentId)
{
    // The run is now built from this scenario's steps; a row not read with them leaves the
    // source unknown, so that the next check rebuilds the run.
    if (g_runSource.DevelopmentId != developmentId) {
        g_runSource = RunSource{};
        g_runSource.DevelopmentId = developmentId;
    }
    ReadStepsOfSource(g_runSource);
    return BuildRunStepsOfSource();
}

} // namespace timer
