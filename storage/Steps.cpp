#include "storage/Steps.h"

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

// The step on the current row of a query whose columns are label, duration and the five
// agitation columns; Kind 0. False when a value lies outside the 32-bit columns' range: such a
// step is unreadable (a duration of 3,000,000,000 s must not become 68 years).
bool ReadStepRow(StepDef& step)
{
    int64_t values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = ColumnInt64(i + 1);
        if (!FitsInt32(values[i]))
            return false;
    }
    step.Label = ColumnText(0);
    step.DurationSec = values[0];
    InitAgitationPlan(step.Agit, values[1], values[2], values[3], values[4], values[5]);
    return true;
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

int LoadStepsOfSequence(int64_t sequenceId, std::vector<StepDef>& list)
{
    list.clear();
    if (!FitsInt32(sequenceId))
        return 0;
    BindInt(1, static_cast<int32_t>(sequenceId));
    if (!StartQuery(QStringLiteral(
            "SELECT label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, "
            "agit_mid_sec FROM sequence_steps WHERE sequence_id = ? ORDER BY position, id")))
        return 0;
    while (NextRow()) {
        StepDef step;
        if (ReadStepRow(step))
            list.push_back(std::move(step));
    }
    FinishQuery();
    return static_cast<int>(list.size());
}

int LoadStepsOfDevelopment(int64_t developmentId, std::vector<StepDef>& list)
{
    list.clear();
    if (!FitsInt32(developmentId))
        return 0;
    BindInt(1, static_cast<int32_t>(developmentId));
    // Read whole: a suite id beyond 32 bits names no suite the program can load.
    const int64_t sequenceId =
        QueryScalarInt64(QStringLiteral("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ?"));

    BindInt(1, static_cast<int32_t>(developmentId));
    if (StartQuery(QStringLiteral(
            "SELECT label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, "
            "agit_mid_sec, kind FROM steps WHERE development_id = ? ORDER BY position, id"))) {
        while (NextRow()) {
            StepDef step;
            if (!ReadStepRow(step) || step.DurationSec <= 0)
                continue;
            step.Kind = ColumnInt(7);
            list.push_back(std::move(step));
        }
        FinishQuery();
    }

    if (sequenceId > 0 && FitsInt32(sequenceId)) {
        std::vector<StepDef> suiteSteps;
        LoadStepsOfSequence(sequenceId, suiteSteps);
        for (StepDef& step : suiteSteps)
            step.FromSuite = true;
        list.insert(list.end(), suiteSteps.begin(), suiteSteps.end());
    }
    return static_cast<int>(list.size());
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
    LoadStepsOfSequence(sequenceId, stored);
    if (stored.size() != steps.size())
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
