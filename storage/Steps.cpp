#include "storage/Steps.h"

#include <charconv>
#include <limits>

#include <sqlite3.h>

#include "storage/Db.h"

namespace storage {

namespace {

// BEGIN does not nest: inside a caller's transaction our ROLLBACK or COMMIT would end theirs.
bool CannotBeginTransaction()
{
    return !IsDatabaseOpen() || TransactionIsOpen();
}

// Reads the rows of "SELECT id, name ..." into the list.
void ReadNamedIds(const QString& sql, std::vector<NamedId>& list)
{
    list.clear();
    if (!StartQuery(sql))
        return;
    while (NextRow()) {
        // A row whose id the 32-bit interfaces cannot carry could only be reached as another row.
        const int64_t id = ColumnInt64(0);
        if (FitsInt32(id))
            list.push_back(NamedId{id, ColumnText(1)});
    }
    FinishQuery();
}

// The columns of a step row, in the order of the step queries: the label, the duration and the
// five agitation numbers, the row's id, then (for a scenario's own steps) the kind.
const char* const kStepNumberColumns[] = {"duration_sec", "agit_mode", "agit_init_sec", "agit_every_sec",
                                           "agit_dur_sec", "agit_mid_sec"};
constexpr int kIdColumn = 7;
constexpr int kKindColumn = 8;

// A whole number the 32-bit columns hold, stored as an integer. A real is refused even when
// whole: it reaches an INTEGER column only through a table without that affinity, and a fraction
// would otherwise be cut to its whole part; a text or NULL is no number at all.
bool ReadWholeColumn(int column, int64_t& value)
{
    if (ColumnType(column) != SQLITE_INTEGER)
        return false;
    value = ColumnInt64(column);
    return FitsInt32(value);
}

// The value of a column as stored, for the user.
QString StoredValueText(int column)
{
    switch (ColumnType(column)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(ColumnInt64(column));
    case SQLITE_FLOAT: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, ColumnDouble(column));
        return result.ec == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer))
                                        : QString();
    }
    case SQLITE_BLOB: return QStringLiteral("BLOB de ") + QString::number(ColumnBytes(column).size()) + QStringLiteral(" octet(s)");
    default: return ColumnText(column);
    }
}

// The step on the current row of a step query (kStepNumberColumns); Kind 0. False when a value
// cannot be read: the column and its value are then in `refused`.
bool ReadStepRow(StepDef& step, bool withKind, UnreadableStep& refused)
{
    const auto refuse = [&refused](int column, const char* name) {
        refused.RowId = ColumnInt64(kIdColumn);
        refused.Label = ColumnType(0) == SQLITE_BLOB ? QString() : ColumnText(0);
        refused.Column = QString::fromLatin1(name);
        refused.Value = StoredValueText(column);
        return false;
    };
    if (ColumnType(0) == SQLITE_BLOB)
        return refuse(0, "label");
    // The four agitation numbers count only for a scheduled plan (mode 2); for any other mode
    // they are dropped on loading, whatever they hold.
    int64_t values[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (i >= 2 && values[1] != 2)
            break;
        if (!ReadWholeColumn(i + 1, values[i]))
            return refuse(i + 1, kStepNumberColumns[i]);
    }
    int64_t kind = 0;
    if (withKind && !ReadWholeColumn(kKindColumn, kind))
        return refuse(kKindColumn, "kind");
    step.Label = ColumnText(0);
    step.DurationSec = values[0];
    step.Kind = kind;
    InitAgitationPlan(step.Agit, values[1], values[2], values[3], values[4], values[5]);
    return true;
}

// The name in the first column of the query's one row for that id, or "".
QString NameOfRow(const QString& sql, int64_t id)
{
    if (!FitsInt32(id) || id <= 0)
        return QString();
    BindInt(1, static_cast<int32_t>(id));
    QString name;
    if (StartQuery(sql) && NextRow())
        name = ColumnText(0);
    FinishQuery();
    return name;
}

// Reads the step rows of the started query into the list; the rows that cannot be read go to
// unreadable, numbered by their place among the rows. False when the query stopped on a failure
// (another program's lock) before its last row.
bool ReadStepRows(bool withKind, bool positiveOnly, std::vector<StepDef>& list, std::vector<UnreadableStep>& unreadable)
{
    int number = 0;
    while (NextRow()) {
        ++number;
        StepDef step;
        UnreadableStep refused;
        if (!ReadStepRow(step, withKind, refused)) {
            refused.Number = number;
            // A duration that can be read and is not positive keeps the step out of the list.
            int64_t duration = 0;
            const bool outOfList = positiveOnly && ReadWholeColumn(1, duration) && duration <= 0;
            refused.ListIndex = outOfList ? -1 : static_cast<int64_t>(list.size());
            unreadable.push_back(std::move(refused));
            continue;
        }
        if (positiveOnly && step.DurationSec <= 0)
            continue;
        list.push_back(std::move(step));
    }
    const bool complete = LastDbErrorCode() == 0;
    FinishQuery();
    return complete;
}

// Inserts the steps with positions from 1; false at the first step that could not be inserted.
bool InsertAllSequenceSteps(int64_t sequenceId, const std::vector<StepDef>& steps)
{
    int position = 0;
    for (const StepDef& step : steps) {
        ++position;
        if (!InsertSequenceStep(sequenceId, position, step.Label, step.DurationSec, step.Agit))
            return false;
    }
    return true;
}

} // namespace

int LoadSequenceList(std::vector<NamedId>& list)
{
    ReadNamedIds(QStringLiteral("SELECT id, name FROM sequences ORDER BY sort_order, name"), list);
    return static_cast<int>(list.size());
}

void LoadNamedIdList(NamedTable table, std::vector<NamedId>& list)
{
    // Fixed texts: the table is chosen by the enum, never taken from outside.
    ReadNamedIds(table == NamedTable::Films ? QStringLiteral("SELECT id, name FROM films ORDER BY name")
                                            : QStringLiteral("SELECT id, name FROM developers ORDER BY name"),
                 list);
}

void LoadDeveloperList(std::vector<NamedId>& list) { LoadNamedIdList(NamedTable::Developers, list); }

namespace {

// A suite's steps as LoadStepsOfSequence gives them; false when a query failed.
bool ReadSequenceSteps(int64_t sequenceId, std::vector<StepDef>& list, std::vector<UnreadableStep>& unreadable)
{
    list.clear();
    unreadable.clear();
    if (!FitsInt32(sequenceId))
        return true;
    BindInt(1, static_cast<int32_t>(sequenceId));
    if (!StartQuery(QStringLiteral(
            "SELECT label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, "
            "agit_mid_sec, id FROM sequence_steps WHERE sequence_id = ? ORDER BY position, id")))
        return false;
    if (!ReadStepRows(false, false, list, unreadable))
        return false;
    if (!unreadable.empty()) {
        const QString name = NameOfRow(QStringLiteral("SELECT name FROM sequences WHERE id = ?"), sequenceId);
        const bool nameRead = LastDbErrorCode() == 0;
        for (UnreadableStep& step : unreadable) {
            step.SequenceId = sequenceId;
            step.SuiteName = name;
        }
        return nameRead;
    }
    return true;
}

// The steps of a scenario; false at the first query that failed, its failure left for the caller.
bool ReadStepsOfDevelopment(int64_t developmentId, std::vector<StepDef>& list, std::vector<UnreadableStep>& unreadable)
{
    BindInt(1, static_cast<int32_t>(developmentId));
    if (!StartQuery(QStringLiteral("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ?")))
        return false;
    // Read whole: a suite id beyond 32 bits names no suite the program can load.
    const int64_t sequenceId = NextRow() ? ColumnInt64(0) : 0;
    const bool rowRead = LastDbErrorCode() == 0;
    FinishQuery();
    if (!rowRead)
        return false;

    BindInt(1, static_cast<int32_t>(developmentId));
    if (!StartQuery(QStringLiteral(
            "SELECT label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, "
            "agit_mid_sec, id, kind FROM steps WHERE development_id = ? ORDER BY position, id"))
        || !ReadStepRows(true, true, list, unreadable))
        return false;

    if (sequenceId > 0 && FitsInt32(sequenceId)) {
        std::vector<StepDef> suiteSteps;
        std::vector<UnreadableStep> suiteUnreadable;
        if (!ReadSequenceSteps(sequenceId, suiteSteps, suiteUnreadable))
            return false;
        for (StepDef& step : suiteSteps)
            step.FromSuite = true;
        for (UnreadableStep& step : suiteUnreadable) {
            if (step.ListIndex >= 0)
                step.ListIndex += static_cast<int64_t>(list.size());
        }
        list.insert(list.end(), suiteSteps.begin(), suiteSteps.end());
        unreadable.insert(unreadable.end(), suiteUnreadable.begin(), suiteUnreadable.end());
    }
    if (!unreadable.empty()) {
        const QString name = NameOfRow(QStringLiteral("SELECT name FROM developments WHERE id = ?"), developmentId);
        if (LastDbErrorCode() != 0)
            return false;
        for (UnreadableStep& step : unreadable) {
            step.DevelopmentId = developmentId;
            step.ScenarioName = name;
        }
    }
    return true;
}

} // namespace

int LoadStepsOfSequence(int64_t sequenceId, std::vector<StepDef>& list, std::vector<UnreadableStep>& unreadable)
{
    ReadSequenceSteps(sequenceId, list, unreadable);
    return static_cast<int>(list.size());
}

int LoadStepsOfDevelopment(int64_t developmentId, std::vector<StepDef>& list, std::vector<UnreadableStep>& unreadable)
{
    list.clear();
    unreadable.clear();
    if (!FitsInt32(developmentId))
        return 0;
    // A list cut short by a failed read is no list: a caller would take it for the scenario's steps.
    if (!ReadStepsOfDevelopment(developmentId, list, unreadable)) {
        list.clear();
        unreadable.clear();
        return -1;
    }
    return static_cast<int>(list.size());
}

QString DescribeUnreadableStep(const UnreadableStep& step)
{
    QString text;
    if (step.DevelopmentId > 0)
        text = QStringLiteral("Scénario « ") + step.ScenarioName + QStringLiteral(" »");
    if (step.SequenceId > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", suite « ") + step.SuiteName + QStringLiteral(" »");
        else
            text = QStringLiteral("Suite « ") + step.SuiteName + QStringLiteral(" »");
    }
    text += QStringLiteral(", étape ") + QString::number(step.Number);
    if (!step.Label.isEmpty())
        text += QStringLiteral(" « ") + step.Label + QStringLiteral(" »");
    text += QStringLiteral(" (table ") + (step.SequenceId > 0 ? QStringLiteral("sequence_steps") : QStringLiteral("steps"))
        + QStringLiteral(", id ") + QString::number(step.RowId) + QStringLiteral(") : la colonne ") + step.Column
        + QStringLiteral(" contient « ") + step.Value + QStringLiteral(" », valeur illisible.");
    return text;
}

QString DescribeUnreadableSteps(const std::vector<UnreadableStep>& steps)
{
    QString text;
    for (const UnreadableStep& step : steps)
        text += DescribeUnreadableStep(step) + QLatin1Char('\n');
    return text;
}

std::vector<QString> StepLabelsInPlace(const std::vector<StepDef>& list, const std::vector<UnreadableStep>& unreadable)
{
    std::vector<QString> labels;
    labels.reserve(list.size() + unreadable.size());
    size_t next = 0;
    // The refused steps come in row order: those of no duration (-1) are passed over.
    const auto addUnreadableBefore = [&](int64_t index) {
        for (; next < unreadable.size() && unreadable[next].ListIndex <= index; ++next) {
            if (unreadable[next].ListIndex >= 0)
                labels.push_back(unreadable[next].Label);
        }
    };
    for (size_t i = 0; i < list.size(); ++i) {
        addUnreadableBefore(static_cast<int64_t>(i));
        labels.push_back(list[i].Label);
    }
    addUnreadableBefore(std::numeric_limits<int64_t>::max());
    return labels;
}

QString UnreadableStepCondition(const QString& alias, bool withKind)
{
    const QString a = alias + QLatin1Char('.');
    const auto notWhole = [&a](const QString& column) {
        return QStringLiteral("typeof(") + a + column + QStringLiteral(") <> 'integer' OR ") + a + column
            + QStringLiteral(" NOT BETWEEN -2147483648 AND 2147483647");
    };
    QString condition = QStringLiteral("(typeof(") + a + QStringLiteral("label) = 'blob' OR ")
        + notWhole(QStringLiteral("duration_sec")) + QStringLiteral(" OR ") + notWhole(QStringLiteral("agit_mode"));
    if (withKind)
        condition += QStringLiteral(" OR ") + notWhole(QStringLiteral("kind"));
    // The four numbers of a scheduled plan only, as the loaders read them.
    condition += QStringLiteral(" OR (") + a + QStringLiteral("agit_mode = 2 AND (");
    for (int i = 2; i < 6; ++i)
        condition += (i > 2 ? QStringLiteral(" OR ") : QString()) + notWhole(QString::fromLatin1(kStepNumberColumns[i]));
    return condition + QStringLiteral(")))");
}

int64_t FindSequenceByName(const QString& name)
{
    BindText(1, name);
    if (!StartQuery(QStringLiteral("SELECT id FROM sequences WHERE name = ? COLLATE NOCASE")))
        return 0;
    const int64_t id = NextRow() ? ColumnId(0) : 0;
    FinishQuery();
    return id;
}

int SequenceIsUserModified(int64_t sequenceId)
{
    if (!FitsInt32(sequenceId))
        return 0;
    BindInt(1, static_cast<int32_t>(sequenceId));
    return QueryScalarInt(QStringLiteral("SELECT user_modified FROM sequences WHERE id = ?"));
}

bool SequenceStepsEqual(int64_t sequenceId, const std::vector<StepDef>& steps)
{
    std::vector<StepDef> stored;
    std::vector<UnreadableStep> unreadable;
    LoadStepsOfSequence(sequenceId, stored, unreadable);
    if (!unreadable.empty() || stored.size() != steps.size())
        return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].Label != steps[i].Label || stored[i].DurationSec != steps[i].DurationSec
            || !AgitationPlansEqual(stored[i].Agit, steps[i].Agit))
            return false;
    }
    return true;
}

int NextSequenceSortOrder()
{
    return QueryScalarInt(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM sequences"));
}

int64_t InsertSequence(const QString& name, int sortOrder)
{
    BindText(1, name);
    BindInt(2, sortOrder);
    if (!ExecSql(QStringLiteral("INSERT INTO sequences (name, sort_order) VALUES (?, ?)")))
        return 0;
    return LastInsertId();
}

void SetSequenceUserModified(int64_t sequenceId, int flag)
{
    if (!FitsInt32(sequenceId))
        return;
    BindInt(1, flag != 0 ? 1 : 0);
    BindInt(2, static_cast<int32_t>(sequenceId));
    ExecSql(QStringLiteral("UPDATE sequences SET user_modified = ? WHERE id = ?"));
}

bool InsertSequenceStep(int64_t sequenceId, int position, const QString& label, int64_t durationSec,
                        const AgitationPlan& plan)
{
    if (!FitsInt32(sequenceId) || !FitsInt32(durationSec) || !FitsInt32(plan.Mode) || !FitsInt32(plan.InitSec)
        || !FitsInt32(plan.EverySec) || !FitsInt32(plan.DurSec) || !FitsInt32(plan.MidSec))
        return false;
    BindInt(1, static_cast<int32_t>(sequenceId));
    BindInt(2, position);
    BindText(3, label);
    BindInt(4, static_cast<int32_t>(durationSec));
    BindInt(5, static_cast<int32_t>(plan.Mode));
    BindInt(6, static_cast<int32_t>(plan.InitSec));
    BindInt(7, static_cast<int32_t>(plan.EverySec));
    BindInt(8, static_cast<int32_t>(plan.DurSec));
    BindInt(9, static_cast<int32_t>(plan.MidSec));
    return ExecSql(QStringLiteral(
               "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec, agit_mode, "
               "agit_init_sec, agit_every_sec, agit_dur_sec, agit_mid_sec) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        != 0;
}

namespace {

// The writes of a new suite, inside the caller's transaction or savepoint; the id, or 0 after a
// failure (the caller undoes what was written).
int64_t WriteNewSequence(const QString& name, const std::vector<StepDef>& steps, int flag, int sortOrder)
{
    const int64_t id = InsertSequence(name, sortOrder);
    if (id == 0)
        return 0;
    if (flag != 0)   // a new row already holds 0
        SetSequenceUserModified(id, flag);
    // A suite missing one of its steps would run short in every scenario that uses it.
    return InsertAllSequenceSteps(id, steps) ? id : 0;
}

// The writes that replace a suite's steps, inside the caller's transaction or savepoint.
bool WriteSequenceSteps(int64_t sequenceId, const std::vector<StepDef>& steps, int flag)
{
    SetSequenceUserModified(sequenceId, flag);
    BindInt(1, static_cast<int32_t>(sequenceId));
    if (!ExecSql(QStringLiteral("DELETE FROM sequence_steps WHERE sequence_id = ?")))
        return false;
    return InsertAllSequenceSteps(sequenceId, steps);
}

} // namespace

int64_t CreateSequence(const QString& name, const std::vector<StepDef>& steps, int flag)
{
    if (CannotBeginTransaction())
        return 0;
    if (!BeginTransaction())
        return 0;
    const int64_t id = WriteNewSequence(name, steps, flag, NextSequenceSortOrder());
    if (id == 0) {
        RollbackTransaction();
        return 0;
    }
    return CommitTransaction() ? id : 0;
}

int ReplaceSequenceSteps(int64_t sequenceId, const std::vector<StepDef>& steps, int flag)
{
    if (!FitsInt32(sequenceId) || CannotBeginTransaction())
        return 0;
    if (!BeginTransaction())
        return 0;
    if (!WriteSequenceSteps(sequenceId, steps, flag)) {
        RollbackTransaction();
        return 0;
    }
    return CommitTransaction() ? 1 : 0;
}

int64_t CreateSequenceInTransaction(const QString& name, const std::vector<StepDef>& steps, int flag,
                                    int sortOrder)
{
    if (!IsDatabaseOpen() || !BeginSavepoint())
        return 0;
    const int64_t id = WriteNewSequence(name, steps, flag, sortOrder);
    if (id == 0) {
        RollbackToSavepoint();
        return 0;
    }
    if (!ReleaseSavepoint()) {
        RollbackToSavepoint();
        return 0;
    }
    return id;
}

int ReplaceSequenceStepsInTransaction(int64_t sequenceId, const std::vector<StepDef>& steps, int flag)
{
    if (!FitsInt32(sequenceId) || !IsDatabaseOpen() || !BeginSavepoint())
        return 0;
    if (!WriteSequenceSteps(sequenceId, steps, flag)) {
        RollbackToSavepoint();
        return 0;
    }
    if (!ReleaseSavepoint()) {
        RollbackToSavepoint();
        return 0;
    }
    return 1;
}

} // namespace storage
