#include "timer/PendingWrites.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "platform/Files.h"
#include "storage/Db.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "timer/StepEnd.h"

namespace timer {

namespace {

const QString kDoneKey = QStringLiteral("pending_writes_done");
constexpr int kFileFormat = 1;

// ---- The file

QJsonObject StepEndToJson(const PendingStepEnd& end)
{
    QJsonObject o;
    o[QStringLiteral("sequence")] = static_cast<qint64>(end.Sequence);
    o[QStringLiteral("scenario_id")] = static_cast<qint64>(end.ScenarioId);
    o[QStringLiteral("scenario_name")] = end.ScenarioName;
    o[QStringLiteral("step_label")] = end.StepLabel;
    o[QStringLiteral("chem_kind")] = end.ChemKind;
    o[QStringLiteral("duration_sec")] = static_cast<qint64>(end.DurationSec);
    o[QStringLiteral("developer")] = end.Developer;
    o[QStringLiteral("temp_c")] = end.TemperatureC;
    o[QStringLiteral("film")] = end.Film;
    o[QStringLiteral("dilution")] = end.Dilution;
    o[QStringLiteral("corrected")] = static_cast<qint64>(end.Corrected);
    o[QStringLiteral("finished_at")] = static_cast<qint64>(end.FinishedAt);
    o[QStringLiteral("memo_due")] = end.MemoDue;
    o[QStringLiteral("memo_last_sec")] = static_cast<qint64>(end.MemoLastSec);
    o[QStringLiteral("memo_first_sec")] = static_cast<qint64>(end.MemoFirstSec);
    o[QStringLiteral("memo_date")] = static_cast<qint64>(end.MemoDate);
    o[QStringLiteral("memo_temp_c")] = end.MemoTemperature;
    return o;
}

QJsonObject SnapshotToJson(const PendingRunSnapshot& snapshot)
{
    QJsonObject o;
    o[QStringLiteral("sequence")] = static_cast<qint64>(snapshot.Sequence);
    o[QStringLiteral("delete")] = snapshot.Delete;
    o[QStringLiteral("development_id")] = static_cast<qint64>(snapshot.Row.DevelopmentId);
    o[QStringLiteral("selected_index")] = static_cast<qint64>(snapshot.Row.SelectedIndex);
    o[QStringLiteral("running_index")] = static_cast<qint64>(snapshot.Row.RunningIndex);
    o[QStringLiteral("end_epoch")] = static_cast<qint64>(snapshot.Row.EndEpoch);
    o[QStringLiteral("saved_at")] = static_cast<qint64>(snapshot.Row.SavedAt);
    QJsonArray steps;
    for (const SavedRunStep& step : snapshot.Steps) {
        steps.append(QJsonArray{static_cast<qint64>(step.Position), static_cast<qint64>(step.RemainingSec),
                                static_cast<qint64>(step.Finished), static_cast<qint64>(step.DurationSec)});
    }
    o[QStringLiteral("steps")] = steps;
    return o;
}

// Reading: every value must be there with its type; a whole number must be one.
struct Reader {
    bool Ok = true;

    int64_t Integer(const QJsonValue& v)
    {
        // A value that is not a whole number within 64 bits gives back the default asked for.
        const qint64 value = v.toInteger(0);
        if (!v.isDouble() || value != v.toInteger(1)) {
            Ok = false;
            return 0;
        }
        return value;
    }
    QString Text(const QJsonValue& v)
    {
        if (!v.isString())
            Ok = false;
        return v.toString();
    }
    double Real(const QJsonValue& v)
    {
        if (!v.isDouble())
            Ok = false;
        return v.toDouble();
    }
    bool Flag(const QJsonValue& v)
    {
        if (!v.isBool())
            Ok = false;
        return v.toBool();
    }
};

PendingStepEnd StepEndFromJson(const QJsonObject& o, Reader& r)
{
    PendingStepEnd end;
    end.Sequence = r.Integer(o.value(QStringLiteral("sequence")));
    end.ScenarioId = r.Integer(o.value(QStringLiteral("scenario_id")));
    end.ScenarioName = r.Text(o.value(QStringLiteral("scenario_name")));
    end.StepLabel = r.Text(o.value(QStringLiteral("step_label")));
    end.ChemKind = r.Text(o.value(QStringLiteral("chem_kind")));
    end.DurationSec = r.Integer(o.value(QStringLiteral("duration_sec")));
    end.Developer = r.Text(o.value(QStringLiteral("developer")));
    end.TemperatureC = r.Real(o.value(QStringLiteral("temp_c")));
    end.Film = r.Text(o.value(QStringLiteral("film")));
    end.Dilution = r.Text(o.value(QStringLiteral("dilution")));
    end.Corrected = r.Integer(o.value(QStringLiteral("corrected")));
    end.FinishedAt = r.Integer(o.value(QStringLiteral("finished_at")));
    end.MemoDue = r.Flag(o.value(QStringLiteral("memo_due")));
    end.MemoLastSec = r.Integer(o.value(QStringLiteral("memo_last_sec")));
    end.MemoFirstSec = r.Integer(o.value(QStringLiteral("memo_first_sec")));
    end.MemoDate = r.Integer(o.value(QStringLiteral("memo_date")));
    end.MemoTemperature = r.Real(o.value(QStringLiteral("memo_temp_c")));
    return end;
}

PendingRunSnapshot SnapshotFromJson(const QJsonObject& o, Reader& r)
{
    PendingRunSnapshot snapshot;
    snapshot.Sequence = r.Integer(o.value(QStringLiteral("sequence")));
    snapshot.Delete = r.Flag(o.value(QStringLiteral("delete")));
    snapshot.Row.DevelopmentId = r.Integer(o.value(QStringLiteral("development_id")));
    snapshot.Row.SelectedIndex = r.Integer(o.value(QStringLiteral("selected_index")));
    snapshot.Row.RunningIndex = r.Integer(o.value(QStringLiteral("running_index")));
    snapshot.Row.EndEpoch = r.Integer(o.value(QStringLiteral("end_epoch")));
    snapshot.Row.SavedAt = r.Integer(o.value(QStringLiteral("saved_at")));
    const QJsonValue steps = o.value(QStringLiteral("steps"));
    if (!steps.isArray())
        r.Ok = false;
    for (const QJsonValue& item : steps.toArray()) {
        const QJsonArray values = item.toArray();
        if (!item.isArray() || values.size() != 4) {
            r.Ok = false;
            break;
        }
        snapshot.Steps.push_back(SavedRunStep{r.Integer(values[0]), r.Integer(values[1]), r.Integer(values[2]),
                                              r.Integer(values[3])});
    }
    return snapshot;
}

// Takes the file an earlier run left behind into memory. A file that cannot be read as one of
// ours is left where it is, untouched.
void LoadPendingWritesFile()
{
    const QString path = PendingWritesFilePath();
    if (path.isEmpty() || platform::KindOfPath(path) != platform::FileKind::File)
        return;
    QByteArray bytes;
    if (!platform::ReadWholeFile(path, bytes))
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject root = document.object();
    Reader r;
    if (r.Integer(root.value(QStringLiteral("format"))) != kFileFormat)
        return;
    const QString token = r.Text(root.value(QStringLiteral("token")));
    std::vector<PendingStepEnd> ends;
    const QJsonValue list = root.value(QStringLiteral("step_ends"));
    if (!list.isArray())
        r.Ok = false;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) {
            r.Ok = false;
            break;
        }
        ends.push_back(StepEndFromJson(item.toObject(), r));
    }
    std::optional<PendingRunSnapshot> snapshot;
    const QJsonValue run = root.value(QStringLiteral("run_state"));
    if (run.isObject())
        snapshot = SnapshotFromJson(run.toObject(), r);
    else if (!run.isUndefined() && !run.isNull())
        r.Ok = false;
    if (!r.Ok || token.isEmpty())
        return;

    PendingStepEnds = std::move(ends);
    PendingRunState = std::move(snapshot);
    PendingWritesToken = token;
    PendingWritesInFile = 1;
    for (const PendingStepEnd& end : PendingStepEnds)
        PendingWritesSequence = std::max(PendingWritesSequence, end.Sequence);
    if (PendingRunState)
        PendingWritesSequence = std::max(PendingWritesSequence, PendingRunState->Sequence);
    PendingWritesFileHighest = PendingWritesSequence;
}

// The highest sequence number among what waits.
int64_t HighestWaiting()
{
    int64_t highest = PendingRunState ? PendingRunState->Sequence : 0;
    for (const PendingStepEnd& end : PendingStepEnds)
        highest = std::max(highest, end.Sequence);
    return highest;
}

// ---- The record of what a file's writes reached

// The highest sequence number of this file's writes already in the database (0 when none).
// False when it could not be read.
bool ReadDoneMark(int64_t& done)
{
    done = 0;
    storage::BindText(1, kDoneKey);
    if (!storage::StartQuery(QStringLiteral("SELECT setting_value FROM settings WHERE setting_key = ?")))
        return false;
    QString value;
    if (storage::NextRow())
        value = storage::ColumnText(0);
    storage::FinishQuery();
    if (storage::LastDbErrorCode() != 0)
        return false;
    const int space = value.indexOf(QLatin1Char(' '));
    if (space > 0 && value.left(space) == PendingWritesToken) {
        bool ok = false;
        const qlonglong number = value.mid(space + 1).toLongLong(&ok);
        if (ok && number > 0)
            done = number;
    }
    return true;
}

bool WriteDoneMark(int64_t done)
{
    storage::BindText(1, kDoneKey);
    storage::BindText(2, PendingWritesToken + QLatin1Char(' ') + QString::number(done));
    return storage::ExecSql(QStringLiteral(
               "INSERT OR REPLACE INTO settings (setting_key, setting_value) VALUES (?, ?)")) == 1;
}

// Everything waits for a later flush: the transaction is undone.
PendingOutcome KeepForLater()
{
    if (storage::TransactionIsOpen())
        storage::RollbackTransaction();
    return PendingOutcome::Kept;
}

// A failed statement inside the flush that only this write meets: not another program's lock,
// and the transaction still open (the database ends it itself on a full disk or an I/O error).
bool RefusedForGood()
{
    return !storage::LastErrorIsBusy() && storage::TransactionIsOpen();
}

} // namespace

QString PendingWritesFilePath()
{
    if (storage::DatabasePath.isEmpty())
        return QString();
    return storage::DatabasePath + QStringLiteral(".pending");
}

bool PendingWritesWaiting()
{
    return !PendingStepEnds.empty() || PendingRunState.has_value();
}

int64_t NextPendingSequence()
{
    return ++PendingWritesSequence;
}

bool SavePendingWritesFile()
{
    const QString path = PendingWritesFilePath();
    if (path.isEmpty())
        return false;
    if (!PendingWritesWaiting()) {
        // Only a file of this run's own is removed; one an earlier run left waits for its replay.
        if (PendingWritesInFile == 1)
            platform::DeleteFile(path);
        PendingWritesInFile = 0;
        PendingWritesFileHighest = 0;
        PendingWritesToken.clear();
        return true;
    }
    if (PendingWritesToken.isEmpty())
        PendingWritesToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject root;
    root[QStringLiteral("format")] = kFileFormat;
    root[QStringLiteral("token")] = PendingWritesToken;
    QJsonArray ends;
    for (const PendingStepEnd& end : PendingStepEnds)
        ends.append(StepEndToJson(end));
    root[QStringLiteral("step_ends")] = ends;
    if (PendingRunState)
        root[QStringLiteral("run_state")] = SnapshotToJson(*PendingRunState);
    // Through a temporary file, synced and renamed: a crash leaves the old file or the new one.
    if (!platform::WriteWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        return false;
    PendingWritesInFile = 1;
    PendingWritesFileHighest = HighestWaiting();
    return true;
}

PendingOutcome FlushPendingWrites(int busyWaitMs)
{
    if (!PendingWritesWaiting())
        return PendingOutcome::Written;
    // Inside another's transaction the writes wait: committing here would commit that one too.
    if (storage::TransactionIsOpen())
        return PendingOutcome::Kept;
    storage::BusyWaitScope scope(busyWaitMs);
    // The write lock from the start: the wait covers the whole transaction, and the read of the
    // record below cannot leave it unable to write.
    if (!storage::BeginTransaction())
        return PendingOutcome::Kept;

    // What a file's earlier flush wrote before a crash kept the file from being removed.
    int64_t done = 0;
    if (PendingWritesInFile == 1 && !ReadDoneMark(done))
        return KeepForLater();
    int64_t highest = done;
    bool reload = false;
    for (const PendingStepEnd& end : PendingStepEnds) {
        if (end.Sequence <= done)
            continue;
        highest = std::max(highest, end.Sequence);
        if (!storage::BeginSavepoint())
            return KeepForLater();
        // The row and the memo together or not at all, so that a film is never counted twice.
        const bool written =
            InsertRunLog(end.ScenarioId, end.ScenarioName, end.StepLabel, end.ChemKind, end.DurationSec,
                         end.Developer, end.TemperatureC, end.Film, end.Dilution, end.Corrected, end.FinishedAt)
                == 1
            && (!end.MemoDue
                || UpdateDevelopmentMemo(end.ScenarioId, end.MemoLastSec, end.MemoFirstSec, end.MemoDate,
                                         end.MemoTemperature)
                    == 1);
        if (written) {
            storage::ReleaseSavepoint();
            if (end.MemoDue && end.ScenarioId == CurrentDevelopmentId)
                reload = true;
            continue;
        }
        if (!RefusedForGood())
            return KeepForLater();
        // Refused for good (not a lock): this trace is given up, as a failed write always was.
        storage::RollbackToSavepoint();
    }

    bool snapshotRefused = false;
    if (PendingRunState && PendingRunState->Sequence > done) {
        highest = std::max(highest, PendingRunState->Sequence);
        if (!storage::BeginSavepoint())
            return KeepForLater();
        const bool written = PendingRunState->Delete
            ? DeleteSavedRunState() == 1
            : InsertRunStateRows(PendingRunState->Row, PendingRunState->Steps) == 1;
        if (written) {
            storage::ReleaseSavepoint();
        } else {
            if (!RefusedForGood())
                return KeepForLater();
            // The previous snapshot stays in the database.
            storage::RollbackToSavepoint();
            snapshotRefused = true;
        }
    }
    // The record covers only what the file holds: a write numbered after it (joined since, or
    // after a restart that read this file again) is never taken for done.
    if (PendingWritesInFile == 1 && !WriteDoneMark(std::max(done, std::min(highest, PendingWritesFileHighest))))
        return KeepForLater();
    if (!storage::CommitTransaction())
        return PendingOutcome::Kept;

    PendingStepEnds.clear();
    if (snapshotRefused) {
        // Retried in memory: a newer number, so that no record of this file's writes covers it.
        PendingRunState->Sequence = NextPendingSequence();
    } else if (PendingRunState) {
        PendingRunState.reset();
        RunStateSavePending = 0;
    }
    if (PendingWritesInFile == 1) {
        // Should the removal fail, the record written above keeps a replay from writing twice.
        platform::DeleteFile(PendingWritesFilePath());
        PendingWritesInFile = 0;
        PendingWritesFileHighest = 0;
        PendingWritesToken.clear();
    }
    // The info line shows the new memo at the next drawing; the run steps are not touched.
    if (reload) {
        LoadDevelopment(CurrentDevelopmentId, CurrentDevelopment);
        if (MemoCountersWritten)
            MemoCountersWritten(CurrentDevelopmentId);
    }
    return snapshotRefused ? PendingOutcome::SnapshotRefused : PendingOutcome::Written;
}

bool WriteOrKeepPendingWrites()
{
    const PendingOutcome outcome = FlushPendingWrites(0);
    if (outcome == PendingOutcome::Written)
        return true;
    if (outcome == PendingOutcome::SnapshotRefused)
        return false;
    return SavePendingWritesFile();
}

int ReplayPendingWritesFile(int busyWaitMs)
{
    if (!PendingWritesWaiting() && PendingWritesInFile == 0)
        LoadPendingWritesFile();
    if (!PendingWritesWaiting()) {
        // A file whose every write proved done (a crash after its commit) goes too.
        if (PendingWritesInFile == 1)
            SavePendingWritesFile();
        return 1;
    }
    return FlushPendingWrites(busyWaitMs) == PendingOutcome::Kept ? 0 : 1;
}

} // namespace timer
