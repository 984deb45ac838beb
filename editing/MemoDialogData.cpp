#include "editing/MemoDialog.h"

#include "storage/Db.h"

namespace editing {

// Ids outside the 32-bit range name no row: nothing is bound or run for them.

namespace {

// 1 when the statement ran and changed the scenario's row; a scenario deleted meanwhile is not
// written by changing nothing.
int WroteTheRow(int execResult)
{
    return execResult == 1 && storage::ChangedRows() > 0 ? 1 : 0;
}

} // namespace

int SetMemoFilms(int64_t developmentId, int64_t count)
{
    if (!storage::FitsInt32(developmentId))
        return 0;
    storage::BindInt(1, storage::ClampToInt32(count < 0 ? 0 : count));
    storage::BindInt(2, static_cast<int32_t>(developmentId));
    return WroteTheRow(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_films = ? WHERE id = ?")));
}

int ResetMemoStatistics(int64_t developmentId)
{
    if (!storage::FitsInt32(developmentId))
        return 0;
    storage::BindInt(1, static_cast<int32_t>(developmentId));
    return WroteTheRow(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_last_sec = 0, memo_last_temp = 0, "
                                                       "memo_last_date = 0, memo_films = 0 WHERE id = ?")));
}

int SaveMemoNote(int64_t developmentId, const QString& text)
{
    if (!storage::FitsInt32(developmentId))
        return 0;
    storage::BindText(1, text);
    storage::BindInt(2, static_cast<int32_t>(developmentId));
    return WroteTheRow(storage::ExecSql(QStringLiteral("UPDATE developments SET memo_note = ? WHERE id = ?")));
}

} // namespace editing
