#include "timer/PendingWrites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Db.h"
#include "storage/LockFile.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "timer/StepEnd.h"
#include "timer/Format.h"

namespace timer {

namespace {

const QString kDoneKey = QStringLiteral("pending_writes_done");
constexpr int kFileFormat = 1;
// Sequence numbers stay far below the 64-bit limit and within what a JSON number carries exactly.
constexpr int64_t kMaxSequence = int64_t{1} << 53;
constexpr int64_t kInt32Max = INT32_MAX;

// Why the file beside the database does not hold what waits (empty while it does).
QString g_fileProblem;
// What start-up says about a file it could not take (one box).
QString g_startNotice;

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

// Reading: the file is outside input. Every value must be there with its type and within what
// its column takes, whole numbers whole, texts without NUL; nothing is clamped.
struct Reader {
    bool Ok = true;

    int64_t Integer(const QJsonValue& v, int64_t low, int64_t high)
    {
        // A value that is not a whole number within 64 bits gives back the default asked for.
        const qint64 value = v.toInteger(0);
        if (!v.isDouble() || value != v.toInteger(1) || value < low || value > high) {
            Ok = false;
            return 0;
        }
        return value;
    }
    int64_t Sequence(const QJsonValue& v) { return Integer(v, 1, kMaxSequence); }
    int64_t Id(const QJsonValue& v) { return Integer(v, 1, kInt32Max); }
    int64_t Seconds(const QJsonValue& v) { return Integer(v, 0, kInt32Max); }
    int64_t Epoch(const QJsonValue& v)
    {
        const int64_t value = Integer(v, INT64_MIN, INT64_MAX);
        if (!platform::IsCalendarEpoch(value))
            Ok = false;
        return value;
    }
    QString Text(const QJsonValue& v)
    {
        const QString text = v.toString();
        if (!v.isString() || text.contains(QChar(u'\0')) || !text.isValidUtf16())
            Ok = false;
        return text;
    }
    double Real(const QJsonValue& v)
    {
        const double value = v.toDouble();
        if (!v.isDouble() || !std::isfinite(value))
            Ok = false;
        return value;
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
    end.Sequence = r.Sequence(o.value(QStringLiteral("sequence")));
    // The scenario may have been deleted since: run_log keeps the name of a scenario gone.
    end.ScenarioId = r.Id(o.value(QStringLiteral("scenario_id")));
    end.ScenarioName = r.Text(o.value(QStringLiteral("scenario_name")));
    end.StepLabel = r.Text(o.value(QStringLiteral("step_label")));
    end.ChemKind = r.Text(o.value(QStringLiteral("chem_kind")));
    if (!IsChemKind(end.ChemKind))
        r.Ok = false;
    end.DurationSec = r.Seconds(o.value(QStringLiteral("duration_sec")));
    end.Developer = r.Text(o.value(QStringLiteral("developer")));
    end.TemperatureC = r.Real(o.value(QStringLiteral("temp_c")));
    end.Film = r.Text(o.value(QStringLiteral("film")));
    end.Dilution = r.Text(o.value(QStringLiteral("dilution")));
    end.Corrected = r.Integer(o.value(QStringLiteral("corrected")), 0, 1);
    end.FinishedAt = r.Epoch(o.value(QStringLiteral("finished_at")));
    end.MemoDue = r.Flag(o.value(QStringLiteral("memo_due")));
    end.MemoLastSec = r.Seconds(o.value(QStringLiteral("memo_last_sec")));
    end.MemoFirstSec = r.Seconds(o.value(QStringLiteral("memo_first_sec")));
    end.MemoDate = r.Epoch(o.value(QStringLiteral("memo_date")));
    end.MemoTemperature = r.Real(o.value(QStringLiteral("memo_temp_c")));
    return end;
}

PendingRunSnapshot SnapshotFromJson(const QJsonObject& o, Reader& r)
{
    PendingRunSnapshot snapshot;
    snapshot.Sequence = r.Sequence(o.value(QStringLiteral("sequence")));
    snapshot.Delete = r.Flag(o.value(QStringLiteral("delete")));
    snapshot.Row.DevelopmentId = r.Integer(o.value(QStringLiteral("development_id")), snapshot.Delete ? 0 : 1, kInt32Max);
    snapshot.Row.SelectedIndex = r.Integer(o.value(QStringLiteral("selected_index")), 0, kInt32Max);
    snapshot.Row.RunningIndex = r.Integer(o.value(QStringLiteral("running_index")), -1, kInt32Max);
    snapshot.Row.EndEpoch = r.Epoch(o.value(QStringLiteral("end_epoch")));
    snapshot.Row.SavedAt = r.Epoch(o.value(QStringLiteral("saved_at")));
    const QJsonValue steps = o.value(QStringLiteral("steps"));
    if (!steps.isArray())
        r.Ok = false;
    int64_t lastPosition = -1;
    for (const QJsonValue& item : steps.toArray()) {
        const QJsonArray values = item.toArray();
        if (!item.isArray() || values.size() != 4) {
            r.Ok = false;
            break;
        }
        const SavedRunStep step{r.Integer(values[0], 0, kInt32Max), r.Seconds(values[1]),
                                r.Integer(values[2], 0, 1), r.Seconds(values[3])};
        // One row per position (the column is the table's key), in order.
        if (step.Position <= lastPosition)
            r.Ok = false;
        lastPosition = step.Position;
        snapshot.Steps.push_back(step);
    }
    // A deletion carries no run.
    if (snapshot.Delete && !snapshot.Steps.empty())
        r.Ok = false;
    return snapshot;
}

// What was read from a file, before it is taken.
struct FileContents {
    QString Token;
    std::vector<PendingStepEnd> Ends;
    std::optional<PendingRunSnapshot> Snapshot;
};

enum class FileCheck { Whole, Damaged, Newer, OutOfRange };

FileCheck ParsePendingFile(const QByteArray& bytes, FileContents& out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return FileCheck::Damaged;
    const QJsonObject root = document.object();
    Reader r;
    const int64_t format = r.Integer(root.value(QStringLiteral("format")), 1, INT64_MAX);
    if (!r.Ok)
        return FileCheck::Damaged;
    if (format > kFileFormat)
        return FileCheck::Newer;
    out.Token = r.Text(root.value(QStringLiteral("token")));
    // The token names the file in the record of what its writes reached: one word.
    if (out.Token.isEmpty() || out.Token.size() > 64 || out.Token.contains(QLatin1Char(' '))
        || out.Token.contains(QLatin1Char('\n')))
        r.Ok = false;
    const QJsonValue list = root.value(QStringLiteral("step_ends"));
    if (!list.isArray())
        return FileCheck::Damaged;
    int64_t lastSequence = 0;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject())
            return FileCheck::Damaged;
        out.Ends.push_back(StepEndFromJson(item.toObject(), r));
        // In the order they ended, each its own number.
        if (out.Ends.back().Sequence <= lastSequence)
            r.Ok = false;
        lastSequence = out.Ends.back().Sequence;
    }
    const QJsonValue run = root.value(QStringLiteral("run_state"));
    if (run.isObject()) {
        out.Snapshot = SnapshotFromJson(run.toObject(), r);
        for (const PendingStepEnd& end : out.Ends)
            if (end.Sequence == out.Snapshot->Sequence)
                r.Ok = false;
    } else if (!run.isUndefined() && !run.isNull()) {
        return FileCheck::Damaged;
    }
    return r.Ok ? FileCheck::Whole : FileCheck::OutOfRange;
}

QString CheckReason(FileCheck check)
{
    switch (check) {
    case FileCheck::Whole:
        break;
    case FileCheck::Damaged:
        return QStringLiteral("il est endommagé");
    case FileCheck::Newer:
        return QStringLiteral("il vient d'une version plus récente");
    case FileCheck::OutOfRange:
        return QStringLiteral("une de ses valeurs est hors limites");
    }
    return QString();
}

// 1 when the scenario is in the database, 0 when it is not, -1 when that could not be read.
int ScenarioExists(int64_t id)
{
    storage::BindInt64(1, id);
    if (!storage::StartQuery(QStringLiteral("SELECT 1 FROM developments WHERE id = ?")))
        return -1;
    const bool found = storage::NextRow();
    storage::FinishQuery();
    if (storage::LastDbErrorCode() != 0)
        return -1;
    return found ? 1 : 0;
}

// Moves a file that cannot be taken aside, under a name of its own that replaces nothing; the
// program never deletes it. The new name, or empty when it could not be moved.
QString SetFileAside(const QString& path)
{
    const QString stamp = platform::FormatLocalEpoch(platform::LocalEpochSeconds(), QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"));
    for (int n = 1; n <= 100; ++n) {
        const QString aside = path + QStringLiteral(".ecarte-") + stamp
                            + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
        if (platform::RenameFileSafe(path, aside))
            return aside;
        struct stat st {};
        // Only a name already taken is worth another try.
        if (::lstat(QFile::encodeName(aside).constData(), &st) != 0)
            break;
    }
    return QString();
}

// Says, at start in one box or later in the status line, what became of a file not taken.
void Tell(const QString& boxText, const QString& statusText)
{
    if (StartUpInProgress == 1)
        g_startNotice = g_startNotice.isEmpty() ? boxText : g_startNotice + QStringLiteral("\n\n") + boxText;
    else
        ShowStatus(statusText);
}

// The file could not be taken: nothing of it is written, and it goes aside.
void RefuseFile(const QString& path, const QString& reason)
{
    const QString aside = SetFileAside(path);
    QString box = QStringLiteral("Le fichier des étapes en attente, à côté de la base, n'a pas été repris (") + reason
                + QStringLiteral(") :\n") + path + QStringLiteral("\n\nRien n'en a été inscrit dans la base.");
    QString status = QStringLiteral("Fichier des étapes en attente non repris (") + reason + QStringLiteral(")");
    if (!aside.isEmpty()) {
        box += QStringLiteral(" Il a été mis de côté sous :\n") + aside;
        status += QStringLiteral(", mis de côté sous ") + aside;
    } else {
        box += QStringLiteral(" Il n'a pas pu être mis de côté et reste tel quel ; rien n'y sera écrit.");
        status += QStringLiteral(", laissé tel quel");
    }
    Tell(box, status);
}

enum class FileLoad { Nothing, Taken, NotYet };

// True while what waits may hold writes of a file taken at start that are already in the database
// (the record of its done writes could not be read then): until a flush, its numbers are kept.
bool g_doneUnknown = false;

bool ReadDoneMark(const QString& token, int64_t& done);

// A file read and checked whose scenario could not be asked yet (another program's lock): kept as
// read, so that the ticks that try again ask only the database, never reading and parsing the
// file again. Valid while the same file (path, inode, size, time) stands at the name.
struct FileAwaitingScenario {
    QString Path;
    ino_t Inode = 0;
    off_t Size = 0;
    struct timespec Modified {};
    FileContents Contents;
};
std::optional<FileAwaitingScenario> g_fileAwaitingScenario;

bool SameFile(const FileAwaitingScenario& kept, const QString& path, const struct stat& st)
{
    return kept.Path == path && kept.Inode == st.st_ino && kept.Size == st.st_size
        && kept.Modified.tv_sec == st.st_mtim.tv_sec && kept.Modified.tv_nsec == st.st_mtim.tv_nsec;
}

// Takes the file an earlier run left behind into memory, once every check passed. A file that
// fails one is written nothing from and set aside; a link or anything but a plain file at its
// name is left alone and said. NotYet when the database could not be asked (another program's
// lock): the file stays as it is and is read again later.
FileLoad LoadPendingWritesFile()
{
    const QString path = PendingWritesFilePath();
    if (path.isEmpty())
        return FileLoad::Nothing;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        g_fileAwaitingScenario.reset();
        return FileLoad::Nothing;
    }
    if (!S_ISREG(st.st_mode)) {
        g_fileAwaitingScenario.reset();
        const QString what = S_ISLNK(st.st_mode) ? QStringLiteral("Un lien symbolique")
                           : S_ISDIR(st.st_mode) ? QStringLiteral("Un dossier")
                                                 : QStringLiteral("Autre chose qu'un fichier");
        Tell(what + QStringLiteral(" occupe la place du fichier des étapes en attente, à côté de la base :\n") + path
                 + QStringLiteral("\n\nIl est laissé tel quel. Tant qu'il est là, ce que la base ne peut pas prendre "
                                  "n'est gardé qu'en mémoire et serait perdu en quittant."),
             what + QStringLiteral(" occupe la place du fichier des étapes en attente : il n'est pas utilisé"));
        return FileLoad::Nothing;
    }
    FileContents contents;
    if (g_fileAwaitingScenario && SameFile(*g_fileAwaitingScenario, path, st)) {
        contents = std::move(g_fileAwaitingScenario->Contents);
    } else {
        QByteArray bytes;
        if (!platform::ReadWholeFile(path, bytes)) {
            g_fileAwaitingScenario.reset();
            RefuseFile(path, QStringLiteral("il ne peut pas être lu"));
            return FileLoad::Nothing;
        }
        const FileCheck check = ParsePendingFile(bytes, contents);
        if (check != FileCheck::Whole) {
            g_fileAwaitingScenario.reset();
            RefuseFile(path, CheckReason(check));
            return FileLoad::Nothing;
        }
    }
    g_fileAwaitingScenario.reset();
    auto notYet = [&] {
        g_fileAwaitingScenario = FileAwaitingScenario{path, st.st_ino, st.st_size, st.st_mtim, std::move(contents)};
        return FileLoad::NotYet;
    };
    // What a crash between the commit of its writes and its removal left in the file is already
    // in the database: it is not taken, so that what waits holds no write already made and its
    // numbers may be given again (SavePendingWritesFile). Under a lock that keeps even reads out
    // the file is taken all the same (the flush skips what is done); the numbers then wait.
    int64_t done = 0;
    const bool doneKnown = ReadDoneMark(contents.Token, done);
    int64_t fileHighest = contents.Snapshot ? contents.Snapshot->Sequence : 0;
    for (const PendingStepEnd& end : contents.Ends)
        fileHighest = std::max(fileHighest, end.Sequence);
    std::erase_if(contents.Ends, [done](const PendingStepEnd& end) { return end.Sequence <= done; });
    if (contents.Snapshot && contents.Snapshot->Sequence <= done)
        contents.Snapshot.reset();
    // Once a step of this run has counted, this run is the one kept: the file's run (older)
    // is not written over it. Its finished steps still are.
    if (contents.Snapshot && (PendingRunState || SavedRunReplaced == 1))
        contents.Snapshot.reset();
    // A run of a scenario that no longer exists could never be resumed; a finished step's row
    // may name one deleted since.
    if (contents.Snapshot && !contents.Snapshot->Delete) {
        const int exists = ScenarioExists(contents.Snapshot->Row.DevelopmentId);
        if (exists < 0)
            return notYet();
        if (exists == 0) {
            RefuseFile(path, QStringLiteral("son scénario n'existe plus"));
            return FileLoad::Nothing;
        }
    }

    // Writes of this run made while the file could not be taken follow the file's, numbered after
    // them under the file's name.
    std::vector<PendingStepEnd> own = std::move(PendingStepEnds);
    std::optional<PendingRunSnapshot> ownRun = std::move(PendingRunState);
    PendingStepEnds = std::move(contents.Ends);
    PendingRunState = std::move(contents.Snapshot);
    PendingWritesToken = contents.Token;
    PendingWritesInFile = 1;
    PendingWritesFileHighest = fileHighest;
    PendingWritesSequence = std::max(fileHighest, done);
    g_doneUnknown = !doneKnown;
    for (PendingStepEnd& end : own) {
        end.Sequence = NextPendingSequence();
        PendingStepEnds.push_back(std::move(end));
    }
    if (ownRun) {
        ownRun->Sequence = NextPendingSequence();
        PendingRunState = std::move(ownRun);
    }
    return FileLoad::Taken;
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
bool ReadDoneMark(const QString& token, int64_t& done)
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
    if (space > 0 && value.left(space) == token) {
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

// Why the database did not take what waits, as the last flush met it.
QString g_databaseProblem;
bool g_databaseBusy = false;

PendingOutcome NoteKept()
{
    g_databaseBusy = storage::LastErrorIsBusy();
    g_databaseProblem = storage::LastDbErrorText();
    return PendingOutcome::Kept;
}

// Everything waits for a later flush: the transaction is undone.
PendingOutcome KeepForLater()
{
    NoteKept();
    if (storage::TransactionIsOpen())
        storage::RollbackTransaction();
    return PendingOutcome::Kept;
}

// The highest sequence number the file on disk holds (0 when it holds nothing of what waits).
int64_t HeldInFile()
{
    return PendingWritesInFile == 1 ? PendingWritesFileHighest : 0;
}

bool SomethingOnlyInMemory()
{
    const int64_t held = HeldInFile();
    if (PendingRunState && PendingRunState->Sequence > held)
        return true;
    for (const PendingStepEnd& end : PendingStepEnds)
        if (end.Sequence > held)
            return true;
    return false;
}

bool SomethingAtPath(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Once nothing waits and no file of ours stands, the numbering starts again from 1: the next file
// has a name of its own, which no record of done writes covers.
void RestartNumberingWhenNothingWaits()
{
    if (!PendingWritesWaiting() && PendingWritesInFile == 0)
        PendingWritesSequence = 0;
}

// Removes this run's own file once nothing of it waits. A link put at its name is left alone;
// a file that cannot be removed stays this run's (the record of its writes keeps a replay from
// writing them twice, and the next save replaces it).
void RemoveOwnFile()
{
    const QString path = PendingWritesFilePath();
    if (!storage::IsSymbolicLink(path) && !platform::DeleteFile(path) && SomethingAtPath(path))
        return;
    PendingWritesInFile = 0;
    PendingWritesFileHighest = 0;
    PendingWritesToken.clear();
    RestartNumberingWhenNothingWaits();
}

// The status line's sentence for finished steps that neither the database nor the file holds.
QString UnkeptSentence(const std::vector<QString>& labels)
{
    QString names;
    for (const QString& label : labels)
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("« ") + label + QStringLiteral(" »");
    return (labels.size() == 1 ? QStringLiteral("Étape ") + names + QStringLiteral(" non enregistrée")
                               : QStringLiteral("Étapes ") + names + QStringLiteral(" non enregistrées"))
         + QStringLiteral(" : ni la base ni le fichier à côté d'elle ne ")
         + (labels.size() == 1 ? QStringLiteral("la") : QStringLiteral("les")) + QStringLiteral(" gardent (")
         + PendingFileProblemText()
         + QStringLiteral("). Nouvel essai en continu.");
}

// The database refused this row itself (a constraint), with the transaction still open. Any
// other failure (a lock, a full disk, a read-only file, an I/O error) is the database's, not the
// row's: everything keeps waiting.
bool RefusedForGood()
{
    return storage::LastDbErrorCode() == SQLITE_CONSTRAINT && storage::TransactionIsOpen();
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
    // The count may pass the file's limit (a file taken at that limit, then writes of this run):
    // such numbers never reach the file, which numbers them again (SavePendingWritesFile). This
    // guard only keeps the count from ever wrapping.
    if (PendingWritesSequence < INT64_MAX)
        ++PendingWritesSequence;
    return PendingWritesSequence;
}

std::vector<QString> UnkeptStepLabels()
{
    std::vector<QString> labels;
    const int64_t held = HeldInFile();
    for (const PendingStepEnd& end : PendingStepEnds)
        if (end.Sequence > held)
            labels.push_back(end.StepLabel);
    return labels;
}

bool RunSnapshotUnkept()
{
    return PendingRunState && !PendingRunState->Delete && PendingRunState->Sequence > HeldInFile();
}

QString PendingFileProblemText()
{
    return g_fileProblem.isEmpty() ? QStringLiteral("raison inconnue") : g_fileProblem;
}

QString PendingDatabaseProblemText()
{
    if (g_databaseBusy)
        return storage::BusyDatabaseSentence() + QLatin1Char(' ') + g_databaseProblem;
    return g_databaseProblem;
}

QString TakePendingFileNotice()
{
    QString notice;
    notice.swap(g_startNotice);
    return notice;
}

void KeepWaitingWritesAtTick(int busyWaitMs)
{
    // A file an earlier run left, which a lock kept from being taken, is taken once it can be,
    // even after this run has writes of its own: its finished steps are still written.
    if (g_fileAwaitingScenario && PendingWritesInFile == 0)
        LoadPendingWritesFile();
    const bool wereUnkept = !UnkeptStepLabels().empty();
    if (FlushPendingWrites(busyWaitMs) == PendingOutcome::Kept && SomethingOnlyInMemory())
        SavePendingWritesFile();
    const std::vector<QString> unkept = UnkeptStepLabels();
    if (!unkept.empty()) {
        // Said again whenever the status line is free, until the steps are kept.
        if (StatusText.isEmpty() || platform::MillisecondClock() >= StatusExpiresMs)
            ShowStatus(UnkeptSentence(unkept));
    } else if (wereUnkept) {
        ShowStatus(PendingWritesWaiting()
                       ? QStringLiteral("Les étapes terminées sont maintenant gardées à côté de la base.")
                       : QStringLiteral("Les étapes terminées sont maintenant inscrites dans la base."));
    }
}

void SayWhereTheStepEndWaits(int64_t sequence, const QString& label)
{
    bool waiting = false;
    for (const PendingStepEnd& end : PendingStepEnds)
        waiting = waiting || end.Sequence == sequence;
    if (!waiting)
        return;
    if (sequence > HeldInFile()) {
        ShowStatus(UnkeptSentence(UnkeptStepLabels()));
        return;
    }
    // The step first: the line is cut at its end when too long.
    ShowStatus(QStringLiteral("Étape « ") + label
               + QStringLiteral(" » gardée à côté de la base, inscrite dès que possible : ") + PendingDatabaseProblemText());
}

bool SavePendingWritesFile()
{
    const QString path = PendingWritesFilePath();
    if (path.isEmpty()) {
        g_fileProblem = QStringLiteral("aucune base ouverte");
        return false;
    }
    if (!PendingWritesWaiting()) {
        // Only a file of this run's own is removed; one an earlier run left waits for its replay.
        if (PendingWritesInFile == 1)
            RemoveOwnFile();
        g_fileProblem.clear();
        return true;
    }
    // Whatever stands at that name and is not this run's file (one an earlier run left and that
    // could not be taken, a link, a folder) is never replaced: what waits stays in memory.
    if (PendingWritesInFile == 0 && SomethingAtPath(path)) {
        g_fileProblem = storage::IsSymbolicLink(path)
            ? QStringLiteral("un lien symbolique occupe sa place, il n'est pas utilisé")
            : QStringLiteral("un autre fichier occupe sa place, il n'est pas utilisé");
        return false;
    }
    // What the file holds is read back: numbers past its reader's limit are given again from 1,
    // under a new name that no record of done writes covers. Nothing that waits is already in
    // the database (a file's done writes are left out when it is taken, and what a flush wrote
    // is cleared), so nothing is written twice. Memory takes the new numbers once the file holds
    // them.
    const bool renumber = HighestWaiting() > kMaxSequence;
    if (renumber && g_doneUnknown) {
        int64_t done = 0;
        if (!ReadDoneMark(PendingWritesToken, done)) {
            g_fileProblem = QStringLiteral("il doit être renuméroté et la base n'a pas pu être lue");
            return false;
        }
        std::erase_if(PendingStepEnds, [done](const PendingStepEnd& end) { return end.Sequence <= done; });
        if (PendingRunState && PendingRunState->Sequence <= done)
            PendingRunState.reset();
        g_doneUnknown = false;
    }
    QString token = renumber || PendingWritesToken.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                             : PendingWritesToken;
    std::vector<PendingStepEnd> renumberedEnds;
    std::optional<PendingRunSnapshot> renumberedRun;
    int64_t renumberedHighest = 0;
    if (renumber) {
        renumberedEnds = PendingStepEnds;
        renumberedRun = PendingRunState;
        // In the order they were numbered: the run's snapshot keeps its place among the steps.
        bool runPlaced = !renumberedRun;
        for (PendingStepEnd& end : renumberedEnds) {
            if (!runPlaced && renumberedRun->Sequence < end.Sequence) {
                renumberedRun->Sequence = ++renumberedHighest;
                runPlaced = true;
            }
            end.Sequence = ++renumberedHighest;
        }
        if (!runPlaced)
            renumberedRun->Sequence = ++renumberedHighest;
    }
    const std::vector<PendingStepEnd>& fileEnds = renumber ? renumberedEnds : PendingStepEnds;
    const std::optional<PendingRunSnapshot>& fileRun = renumber ? renumberedRun : PendingRunState;
    QJsonObject root;
    root[QStringLiteral("format")] = kFileFormat;
    root[QStringLiteral("token")] = token;
    QJsonArray ends;
    for (const PendingStepEnd& end : fileEnds)
        ends.append(StepEndToJson(end));
    root[QStringLiteral("step_ends")] = ends;
    if (fileRun)
        root[QStringLiteral("run_state")] = SnapshotToJson(*fileRun);
    // Checked to the disk: true only once the whole file is there; a crash leaves the old file
    // or the new one, and a link at its name is never written through nor replaced.
    if (!platform::WriteWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact))) {
        if (platform::LastFileFailureWasTarget()) {
            // Something took the file's place since it was written: it holds nothing of ours now.
            g_fileProblem = QStringLiteral("un lien symbolique ou autre chose qu'un fichier occupe sa place, il n'est pas utilisé");
            PendingWritesInFile = 0;
            PendingWritesFileHighest = 0;
            PendingWritesToken.clear();
        } else {
            // The file as it was stays whole: what it held is still held.
            g_fileProblem = platform::LastFileErrorText();
        }
        return false;
    }
    g_fileProblem.clear();
    if (renumber) {
        PendingStepEnds = std::move(renumberedEnds);
        PendingRunState = std::move(renumberedRun);
        PendingWritesSequence = renumberedHighest;
    }
    PendingWritesToken = token;
    PendingWritesInFile = 1;
    PendingWritesFileHighest = HighestWaiting();
    return true;
}

PendingOutcome FlushPendingWrites(int busyWaitMs)
{
    if (!PendingWritesWaiting())
        return PendingOutcome::Written;
    // Inside another's transaction the writes wait: committing here would commit that one too.
    if (storage::TransactionIsOpen()) {
        g_databaseBusy = false;
        g_databaseProblem = QStringLiteral("une autre écriture est en cours");
        return PendingOutcome::Kept;
    }
    storage::BusyWaitScope scope(busyWaitMs);
    // The write lock from the start: the wait covers the whole transaction, and the read of the
    // record below cannot leave it unable to write.
    if (!storage::BeginTransaction())
        return NoteKept();

    // What a file's earlier flush wrote before a crash kept the file from being removed.
    int64_t done = 0;
    if (PendingWritesInFile == 1 && !ReadDoneMark(PendingWritesToken, done))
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
        // The database refused the row itself: this trace is given up, and only this one.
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
        return NoteKept();
    g_databaseProblem.clear();
    g_databaseBusy = false;

    PendingStepEnds.clear();
    g_doneUnknown = false;
    if (snapshotRefused) {
        // Retried in memory: a newer number, so that no record of this file's writes covers it.
        PendingRunState->Sequence = NextPendingSequence();
    } else if (PendingRunState) {
        PendingRunState.reset();
        RunStateSavePending = 0;
    }
    if (PendingWritesInFile == 1) {
        // Should the removal fail, the record written above keeps a replay from writing twice.
        RemoveOwnFile();
    }
    RestartNumberingWhenNothingWaits();
    // The info line shows the new memo at the next drawing; the run steps are not touched.
    if (reload) {
        LoadDevelopment(CurrentDevelopmentId, CurrentDevelopment);
        if (MemoCountersWritten)
            MemoCountersWritten(CurrentDevelopmentId);
    }
    return snapshotRefused ? PendingOutcome::SnapshotRefused : PendingOutcome::Written;
}

namespace {

bool g_diskHeldBack = false;
std::vector<std::function<void()>> g_diskWork;

} // namespace

DiskAfterCuesScope::DiskAfterCuesScope()
{
    g_diskHeldBack = true;
}

DiskAfterCuesScope::~DiskAfterCuesScope()
{
    // A scope that ends lifts every hold: the tick run behind a box that a held key opened writes
    // what waits, and so does the key once its box is answered. Work queued while the queue runs
    // (a write that leads to another) runs at once.
    g_diskHeldBack = false;
    while (!g_diskWork.empty()) {
        std::vector<std::function<void()>> work = std::exchange(g_diskWork, {});
        for (std::function<void()>& w : work)
            w();
    }
}

void WhenTheDiskMayWait(std::function<void()> work)
{
    if (!work)
        return;
    if (g_diskHeldBack) {
        g_diskWork.push_back(std::move(work));
        return;
    }
    work();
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

QString WaitingWritesAtQuitText()
{
    const std::vector<QString> unkept = UnkeptStepLabels();
    const size_t kept = PendingStepEnds.size() - unkept.size();
    if (PendingStepEnds.empty() && !RunSnapshotUnkept())
        return QString();
    QString text;
    const QString reason = PendingDatabaseProblemText();
    if (!reason.isEmpty())
        text = reason + QStringLiteral("\n\n");
    if (kept > 0)
        text += QString::number(static_cast<qulonglong>(kept))
              + QStringLiteral(" étape(s) terminée(s) seront inscrites au prochain démarrage.\n\n");
    if (!unkept.empty()) {
        QString names;
        for (const QString& label : unkept)
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("« ") + label + QStringLiteral(" »");
        text += QString::number(static_cast<qulonglong>(unkept.size()))
              + QStringLiteral(" étape(s) terminée(s) n'ont pu être gardées ni dans la base ni dans le fichier à côté "
                               "d'elle (")
              + PendingFileProblemText() + QStringLiteral(") et sont perdues : ") + names + QStringLiteral(".\n\n");
    }
    if (RunSnapshotUnkept())
        text += QStringLiteral("La session en cours n'a pas pu être enregistrée et ne pourra pas être reprise.");
    return text.trimmed();
}

void RemovePendingFileTemporaries()
{
    platform::RemoveStaleWholeFileTemporaries(PendingWritesFilePath());
}

int ReplayPendingWritesFile(int busyWaitMs)
{
    if (PendingWritesInFile == 0 && (!PendingWritesWaiting() || g_fileAwaitingScenario)) {
        storage::BusyWaitScope scope(busyWaitMs);
        if (LoadPendingWritesFile() == FileLoad::NotYet)
            return 0;
    }
    if (!PendingWritesWaiting()) {
        // A file whose every write proved done (a crash after its commit) goes too.
        if (PendingWritesInFile == 1)
            SavePendingWritesFile();
        return 1;
    }
    return FlushPendingWrites(busyWaitMs) == PendingOutcome::Kept ? 0 : 1;
}

} // namespace timer
