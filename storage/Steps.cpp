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
    while (NextRow())
        list.push_back(NamedId{ColumnInt(0), ColumnText(1)});
    FinishQuery();
}

// The step on the current row of a query whose columns are label, duration and the five
// agitation columns; Kind 0.
StepDef ReadStepRow()
{
    StepDef step;
    step.Label = ColumnText(0);
    step.DurationSec = ColumnInt(1);
    InitAgitationPlan(step.Agit, ColumnInt(2), ColumnInt(3), ColumnInt(4), ColumnInt(5), ColumnInt(6));
    return step;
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
    while (NextRow())
        list.push_back(ReadStepRow());
    FinishQuery();
    return static_cast<int>(list.size());
}

int LoadStepsOfDevelopment(int64_t developmentId, std::vector<StepDef>& list)
{
    list.clear();
    if (!FitsInt32(developmentId))
        return 0;
    BindInt(1, static_cast<int32_t>(developmentId));
    const int sequenceId =
        QueryScalarInt(QStringLiteral("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ?"));

    BindInt(1, static_cast<int32_t>(developmentId));
    if (StartQuery(QStringLiteral(
            "SELECT label, duration_sec, agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, "
            "agit_mid_sec, kind FROM steps WHERE development_id = ? ORDER BY position, id"))) {
        while (NextRow()) {
            StepDef step = ReadStepRow();
            if (step.DurationSec <= 0)
                continue;
            step.Kind = ColumnInt(7);
            list.push_back(std::move(step));
        }
        FinishQuery();
    }

    if (sequenceId > 0) {
        std::vector<StepDef> suiteSteps;
        LoadStepsOfSequence(sequenceId, suiteSteps);
        list.insert(list.end(), suiteSteps.begin(), suiteSteps.end());
    }
    return static_cast<int>(list.size());
}

int64_t FindSequenceByName(const QString& name)
{
    BindText(1, name);
    if (!StartQuery(QStringLiteral("SELECT id FROM sequences WHERE name = ? COLLATE NOCASE")))
        return 0;
    const int64_t id = NextRow() ? ColumnInt(0) : 0;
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

int64_t CreateSequence(const QString& name, const std::vector<StepDef>& steps, int flag)
{
    if (CannotBeginTransaction())
        return 0;
    BeginTransaction();
    const int64_t id = InsertSequence(name, NextSequenceSortOrder());
    if (id == 0) {
        RollbackTransaction();
        return 0;
    }
    SetSequenceUserModified(id, flag);
    // A suite missing one of its steps would run short in every scenario that uses it.
    if (!InsertAllSequenceSteps(id, steps)) {
        RollbackTransaction();
        return 0;
    }
    return CommitTransaction() ? id : 0;
}

int ReplaceSequenceSteps(int64_t sequenceId, const std::vector<StepDef>& steps, int flag)
{
    if (!FitsInt32(sequenceId) || CannotBeginTransaction())
        return 0;
    BeginTransaction();
    SetSequenceUserModified(sequenceId, flag);
    BindInt(1, static_cast<int32_t>(sequenceId));
    if (!ExecSql(QStringLiteral("DELETE FROM sequence_steps WHERE sequence_id = ?"))) {
        RollbackTransaction();
        return 0;
    }
    if (!InsertAllSequenceSteps(sequenceId, steps)) {
        RollbackTransaction();
        return 0;
    }
    return CommitTransaction() ? 1 : 0;
}

} // namespace storage
