#include "timer/StepEnd.h"

#include <map>

#include "csvimport/Csv.h"
#include "platform/Clock.h"
#include "storage/Db.h"
#include "timer/PendingWrites.h"
#include "timer/RunSteps.h"
#include "timer/State.h"

namespace timer {

std::function<void(int64_t)> MemoCountersWritten;

namespace {

std::map<int64_t, int64_t> g_filmsCounted;

double StepTemperature(const RunStep& step)
{
    if (CurrentDevelopment.ProcKind == 1)
        return CurrentDevelopment.TargetTemp;
    if (step.Corrected == 1 && step.CorrectedTempC != 0)
        return step.CorrectedTempC;
    return CurrentDevelopment.TemperatureC;
}

} // namespace

namespace {

// The bath kinds a run_log row may name: the only list, read by ChemKindOf and by IsChemKind.
enum ChemKindIndex { Developer, Prewash, Blix, Bleach, Fixer, Stop, Wash, Wetting, Other, ChemKindCount };
constexpr const char* kChemKinds[ChemKindCount] = {"developer", "prewash", "blix", "bleach", "fixer",
                                                   "stop",      "wash",    "wetting", "other"};

QString ChemKind(ChemKindIndex index)
{
    return QString::fromLatin1(kChemKinds[index]);
}

} // namespace

QString ChemKindOf(const QString& label, int64_t kind)
{
    if (kind == 2)
        return ChemKind(Developer);
    if (kind == 1)
        return ChemKind(Prewash);
    const QString folded = csvimport::NormaliseHeader(label);
    auto has = [&folded](const char* word) { return folded.contains(QLatin1String(word)); };
    if (has("blix") || has("blanchiment-fix"))
        return ChemKind(Blix);
    if (has("blanch") || has("bleach"))
        return ChemKind(Bleach);
    if (has("fix"))
        return ChemKind(Fixer);
    if (has("arret") || has("stop"))
        return ChemKind(Stop);
    if (has("rincage") || has("lavage") || has("wash"))
        return ChemKind(Wash);
    if (has("mouillant") || has("wetting"))
        return ChemKind(Wetting);
    return ChemKind(Other);
}

int64_t FilmsCountedSinceStart(int64_t scenarioId)
{
    const auto found = g_filmsCounted.find(scenarioId);
    return found == g_filmsCounted.end() ? 0 : found->second;
}

bool IsChemKind(const QString& kind)
{
    for (const char* known : kChemKinds)
        if (kind == QLatin1String(known))
            return true;
    return false;
}

int InsertRunLog(int64_t scenarioId, const QString& scenarioName, const QString& stepLabel,
                  const QString& chemKind, int64_t durationSec, const QString& developer,
                  double temperatureC, const QString& film, const QString& dilution,
                  int64_t corrected, int64_t finishedAt)
{
    // Bound column by column: the arguments do not come in the columns' order.
    storage::BindInt64(1, finishedAt);
    storage::BindInt(2, storage::ClampToInt32(scenarioId));
    storage::BindText(3, scenarioName);
    storage::BindText(4, stepLabel);
    storage::BindText(5, chemKind);
    storage::BindInt(6, storage::ClampToInt32(durationSec));
    storage::BindDouble(7, temperatureC);
    storage::BindText(8, developer);
    storage::BindText(9, film);
    storage::BindText(10, dilution);
    storage::BindInt(11, corrected != 0 ? 1 : 0);
    return storage::ExecSql(QStringLiteral(
        "INSERT INTO run_log (finished_at, scenario_id, scenario_name, step_label, chem_kind, duration_sec, "
        "temp_c, developer, film, dilution, corrected) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
}

int UpdateDevelopmentMemo(int64_t scenarioId, int64_t lastSec, int64_t firstSec, int64_t date,
                           double temperatureC)
{
    // Bound in the statement's order, which is not the arguments' order.
    storage::BindInt(1, storage::ClampToInt32(lastSec));
    storage::BindDouble(2, temperatureC);
    storage::BindInt64(3, date);
    storage::BindInt(4, storage::ClampToInt32(firstSec));
    storage::BindInt(5, storage::ClampToInt32(scenarioId));
    return storage::ExecSql(QStringLiteral(
        "UPDATE developments SET memo_last_sec = ?, memo_last_temp = ?, memo_last_date = ?, "
        "memo_films = memo_films + 1, memo_orig_sec = CASE WHEN memo_orig_sec = 0 THEN ? ELSE memo_orig_sec END "
        "WHERE id = ?"));
}

void RecordStepEnd(int64_t index)
{
    if (CurrentDevelopmentId == 0 || RunSteps.empty())
        return;
    const RunStep* found = SelectRunStep(index);
    if (found == nullptr)
        return;
    // A copy: the memo reload after the write must not touch the step being read.
    const RunStep step = *found;
    const double temperature = StepTemperature(step);

    PendingStepEnd end;
    end.ScenarioId = CurrentDevelopmentId;
    end.ScenarioName = CurrentDevelopment.Name;
    end.StepLabel = step.Label;
    end.ChemKind = ChemKindOf(step.Label, step.Kind);
    end.DurationSec = step.DurationSec;
    end.Developer = CurrentDevelopment.Developer;
    end.TemperatureC = temperature;
    end.Film = CurrentDevelopment.Film;
    end.Dilution = CurrentDevelopment.Dilution;
    end.Corrected = step.Corrected;
    end.FinishedAt = platform::LocalEpochSeconds();
    end.MemoTemperature = temperature;
    if (CurrentDevelopment.ProcKind == 1) {
        if (index == RunStepCount() - 1) {
            end.MemoDue = true;
            end.MemoTemperature = CurrentDevelopment.TargetTemp;
        }
    } else if (step.Kind == 2) {
        end.MemoDue = true;
        end.MemoLastSec = step.DurationSec;
        end.MemoFirstSec = step.OriginalSec;
    }
    if (end.MemoDue) {
        end.MemoDate = platform::LocalEpochSeconds();
        ++g_filmsCounted[end.ScenarioId];
    }

    end.Sequence = NextPendingSequence();
    // The trace carries the end second read above, however long the disk makes it wait.
    PendingStepEnds.push_back(std::move(end));
    WhenTheDiskMayWait([label = step.Label] {
        WriteOrKeepPendingWrites();
        // Not in the database: said at once, with where it waits (the file beside the database,
        // or memory only, retried at each tick). Still waiting, it is the newest of what waits
        // (one step ends per event, and its number may have been given again as the file was
        // written).
        if (!PendingStepEnds.empty())
            SayWhereTheStepEndWaits(PendingStepEnds.back().Sequence, label);
    });
}

} // namespace timer
