/*
 * Tells whether a column of the program's tables holds 32-bit or 64-bit integers by searching two
 * fixed lists of table and column pairs. Each lookup walks a whole list and compares both names
 * with CompareNoCase, so only ASCII case may differ. IsInt32Column checks the first list;
 * IsIntegerColumn checks both. A pair found in neither list, such as a column of an unlisted
 * table, gives false.
 */
#include "storage/ColumnRanges.h"

#include "storage/Collation.h"

namespace storage {

namespace {

// One table and column pair. Both names are ASCII literals, converted with fromLatin1 each time
// they are compared.
struct NamedColumn {
    const char* Table;
    const char* Column;
};

// Order does not matter: a lookup stops at the first entry whose two names both match.
const NamedColumn kInt32Columns[] = {
    {"developers", "id"},
    {"developers", "auto_corr"},
    {"developers", "coeff_validated"},
    {"developers", "coeff_user"},
    {"films", "id"},
    {"dev_times", "id"},
    {"dev_times", "film_id"},
    {"dev_times", "developer_id"},
    {"dev_times", "duration_sec"},
    {"sequences", "id"},
    {"sequences", "sort_order"},
    {"sequences", "user_modified"},
    {"sequence_steps", "id"},
    {"sequence_steps", "sequence_id"},
    {"sequence_steps", "position"},
    {"sequence_steps", "duration_sec"},
    {"sequence_steps", "agit_mode"},
    {"sequence_steps", "agit_init_sec"},
    {"sequence_steps", "agit_every_sec"},
    {"sequence_steps", "agit_dur_sec"},
    {"sequence_steps", "agit_mid_sec"},
    {"developments", "id"},
    {"developments", "sort_order"},
    {"developments", "dev_time_id"},
    {"developments", "sequence_id"},
    {"developments", "active"},
    {"developments", "proc_kind"},
    {"developments", "memo_orig_sec"},
    {"developments", "memo_last_sec"},
    {"developments", "memo_films"},
    {"steps", "id"},
    {"steps", "development_id"},
    {"steps", "position"},
    {"steps", "duration_sec"},
    {"steps", "agit_mode"},
    {"steps", "agit_init_sec"},
    {"steps", "agit_every_sec"},
    {"steps", "agit_dur_sec"},
    {"steps", "agit_mid_sec"},
    {"steps", "kind"},
    {"run_state", "id"},
    {"run_state", "development_id"},
    {"run_state", "selected_index"},
    {"run_state", "running_index"},
    {"run_steps", "position"},
    {"run_steps", "remaining_sec"},
    {"run_steps", "finished"},
    {"run_steps", "duration_sec"},
    {"run_log", "id"},
    {"run_log", "scenario_id"},
    {"run_log", "duration_sec"},
    {"run_log", "corrected"},
    {"csv_imports", "imported"},
    {"csv_imports", "skipped"},
};

// Seconds since the epoch, read whole as 64-bit integers.
const NamedColumn kInt64Columns[] = {
    {"developments", "memo_last_date"},
    {"run_state", "end_epoch"},
    {"run_state", "saved_at"},
    {"run_log", "finished_at"},
    {"csv_imports", "imported_at"},
};

// N is deduced from the array, so the loop covers every entry. For example, ("STEPS", "Position")
// matches {"steps", "position"}, but a table name alone never matches.
template <size_t N>
bool Listed(const NamedColumn (&list)[N], const QString& table, const QString& column)
{
    for (const NamedColumn& entry : list) {
        // Identifiers fold their ASCII letters only, as the database's do: "duration_ſec" is
        // another column.
        if (CompareNoCase(table, QString::fromLatin1(entry.Table)) == 0
            && CompareNoCase(column, QString::fromLatin1(entry.Column)) == 0)
            return true;
    }
    // Reached when no entry matches, which includes an empty table or column name.
    return false;
}

} // namespace

bool IsInt32Column(const QString& table, const QString& column)
{
    return Listed(kInt32Columns, table, column);
}

bool IsIntegerColumn(const QString& table, const QString& column)
{
    // An epoch column such as run_state.end_epoch is found only by the second search.
    return Listed(kInt32Columns, table, column) || Listed(kInt64Columns, table, column);
}

} // namespace storage
