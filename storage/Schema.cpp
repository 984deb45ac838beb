/*
 * Keeps one list of the program's tables, each with its enum value, SQL name and creation
 * statement, and derives everything else from it: name lookups in both directions, the creation
 * order, and the create calls. CreateTables runs the statements in list order, which is why a
 * table that refers to another comes after it. CreateIndexes names steps and sequence_steps, so it
 * can only succeed once CreateTables has made them. Both keep going after a failed statement and
 * report the combined result.
 */
#include "storage/Schema.h"

#include "storage/Db.h"

namespace storage {

namespace {

// One entry of kTables; the array order is the creation order that AllTables returns, and each Id
// should appear once, since lookups stop at the first match.
struct TableText {
    Table Id;
    // Compared exactly, case included, by TableFromName, and must be the same name that the Create
    // text uses.
    const char* Name;
    // Every statement uses IF NOT EXISTS, so on an existing database it leaves that table and its
    // columns untouched and still succeeds.
    const char* Create;
};

// Creation order matters: a table is created after the tables it refers to.
// developers holds only id and name here; the migration adds its coefficient columns, so that
// a new database and an upgraded one end with the same column order.
const TableText kTables[] = {
    {Table::Developers, "developers",
     "CREATE TABLE IF NOT EXISTS developers ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "name TEXT NOT NULL UNIQUE COLLATE NOCASE)"},
    {Table::Films, "films",
     "CREATE TABLE IF NOT EXISTS films ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "name TEXT NOT NULL UNIQUE COLLATE NOCASE)"},
    {Table::DevTimes, "dev_times",
     "CREATE TABLE IF NOT EXISTS dev_times ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "film_id INTEGER NOT NULL REFERENCES films(id) ON DELETE CASCADE, "
     "developer_id INTEGER NOT NULL REFERENCES developers(id) ON DELETE CASCADE, "
     "dilution TEXT NOT NULL DEFAULT '', "
     "iso TEXT NOT NULL DEFAULT '', "
     "temperature_c REAL NOT NULL, "
     "duration_sec INTEGER NOT NULL CHECK (duration_sec > 0), "
     "UNIQUE (film_id, developer_id, dilution, iso, temperature_c))"},
    {Table::Sequences, "sequences",
     "CREATE TABLE IF NOT EXISTS sequences ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "name TEXT NOT NULL UNIQUE, "
     "sort_order INTEGER NOT NULL DEFAULT 0, "
     "user_modified INTEGER NOT NULL DEFAULT 0)"},
    {Table::SequenceSteps, "sequence_steps",
     "CREATE TABLE IF NOT EXISTS sequence_steps ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "sequence_id INTEGER NOT NULL REFERENCES sequences(id) ON DELETE CASCADE, "
     "position INTEGER NOT NULL DEFAULT 0, "
     "label TEXT NOT NULL, "
     "duration_sec INTEGER NOT NULL CHECK (duration_sec > 0), "
     "agit_mode INTEGER NOT NULL DEFAULT 0, "
     "agit_init_sec INTEGER NOT NULL DEFAULT 0, "
     "agit_every_sec INTEGER NOT NULL DEFAULT 0, "
     "agit_dur_sec INTEGER NOT NULL DEFAULT 0, "
     "agit_mid_sec INTEGER NOT NULL DEFAULT 0)"},
    {Table::Developments, "developments",
     "CREATE TABLE IF NOT EXISTS developments ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "name TEXT NOT NULL UNIQUE, "
     "sort_order INTEGER NOT NULL DEFAULT 0, "
     "dev_time_id INTEGER REFERENCES dev_times(id) ON DELETE SET NULL, "
     "sequence_id INTEGER REFERENCES sequences(id) ON DELETE SET NULL, "
     "active INTEGER NOT NULL DEFAULT 1, "
     "proc_kind INTEGER NOT NULL DEFAULT 0, "
     "target_temp REAL NOT NULL DEFAULT 0, "
     "temp_tol REAL NOT NULL DEFAULT 0, "
     "notes TEXT NOT NULL DEFAULT '', "
     "memo_orig_sec INTEGER NOT NULL DEFAULT 0, "
     "memo_last_sec INTEGER NOT NULL DEFAULT 0, "
     "memo_last_temp REAL NOT NULL DEFAULT 0, "
     "memo_last_date INTEGER NOT NULL DEFAULT 0, "
     "memo_films INTEGER NOT NULL DEFAULT 0, "
     "memo_note TEXT NOT NULL DEFAULT '')"},
    {Table::Steps, "steps",
     "CREATE TABLE IF NOT EXISTS steps ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "development_id INTEGER NOT NULL REFERENCES developments(id) ON DELETE CASCADE, "
     "position INTEGER NOT NULL DEFAULT 0, "
     "label TEXT NOT NULL, "
     "duration_sec INTEGER NOT NULL CHECK (duration_sec > 0), "
     "agit_mode INTEGER NOT NULL DEFAULT 0, "
     "agit_init_sec INTEGER NOT NULL DEFAULT 0, "
     "agit_every_sec INTEGER NOT NULL DEFAULT 0, "
     "agit_dur_sec INTEGER NOT NULL DEFAULT 0, "
     "agit_mid_sec INTEGER NOT NULL DEFAULT 0, "
     "kind INTEGER NOT NULL DEFAULT 0)"},
    {Table::Settings, "settings",
     "CREATE TABLE IF NOT EXISTS settings ("
     "setting_key TEXT PRIMARY KEY, "
     "setting_value TEXT)"},
    {Table::RunState, "run_state",
     "CREATE TABLE IF NOT EXISTS run_state ("
     "id INTEGER PRIMARY KEY CHECK (id = 1), "
     "development_id INTEGER NOT NULL REFERENCES developments(id) ON DELETE CASCADE, "
     "selected_index INTEGER NOT NULL DEFAULT 0, "
     "running_index INTEGER NOT NULL DEFAULT -1, "
     "end_epoch INTEGER NOT NULL DEFAULT 0, "
     "saved_at INTEGER NOT NULL DEFAULT 0)"},
    {Table::RunSteps, "run_steps",
     "CREATE TABLE IF NOT EXISTS run_steps ("
     "position INTEGER PRIMARY KEY, "
     "remaining_sec INTEGER NOT NULL DEFAULT 0, "
     "finished INTEGER NOT NULL DEFAULT 0, "
     "duration_sec INTEGER NOT NULL DEFAULT 0)"},
    {Table::RunLog, "run_log",
     "CREATE TABLE IF NOT EXISTS run_log ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "finished_at INTEGER NOT NULL, "
     "scenario_id INTEGER, "
     "scenario_name TEXT NOT NULL DEFAULT '', "
     "step_label TEXT NOT NULL DEFAULT '', "
     "chem_kind TEXT NOT NULL DEFAULT 'other', "
     "duration_sec INTEGER NOT NULL DEFAULT 0, "
     "temp_c REAL NOT NULL DEFAULT 0, "
     "developer TEXT NOT NULL DEFAULT '', "
     "film TEXT NOT NULL DEFAULT '', "
     "dilution TEXT NOT NULL DEFAULT '', "
     "corrected INTEGER NOT NULL DEFAULT 0)"},
    {Table::CsvImports, "csv_imports",
     "CREATE TABLE IF NOT EXISTS csv_imports ("
     "file_name TEXT PRIMARY KEY, "
     "fingerprint TEXT NOT NULL, "
     "imported INTEGER NOT NULL DEFAULT 0, "
     "skipped INTEGER NOT NULL DEFAULT 0, "
     "imported_at INTEGER NOT NULL DEFAULT 0)"},
};

// Every scenario's steps and every suite's steps are looked up by their owner, once per
// scenario in a list of all of them: without these indexes each look-up reads the whole table,
// and a list of 50,000 scenarios takes minutes.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS steps_development ON steps (development_id, position)",
    "CREATE INDEX IF NOT EXISTS sequence_steps_sequence ON sequence_steps (sequence_id, position)",
};

} // namespace

QString TableName(Table table)
{
    // Linear scan over the array; the first entry with that Id gives the name.
    for (const TableText& t : kTables)
        if (t.Id == table)
            return QString::fromLatin1(t.Name);
    // Reached only for a value with no entry, such as an integer cast to Table; the caller then
    // gets an empty text.
    return {};
}

// Fills table only on success; on false it keeps whatever the caller put there.
bool TableFromName(const QString& name, Table& table)
{
    for (const TableText& t : kTables) {
        // Exact, case-sensitive match: "Films" is not found, even though SQLite itself would
        // accept that spelling.
        if (name == QLatin1String(t.Name)) {
            table = t.Id;
            return true;
        }
    }
    return false;
}

const std::vector<Table>& AllTables()
{
    // Built once on the first call from kTables and kept for the life of the program, so the
    // returned reference stays valid; C++ makes that first initialisation thread-safe.
    static const std::vector<Table> tables = [] {
        std::vector<Table> list;
        for (const TableText& t : kTables)
            list.push_back(t.Id);
        return list;
    }();
    return tables;
}

bool CreateTables()
{
    bool all = true;
    // The order matters: ExecSql comes before && all, because the other way round the first
    // failure would short-circuit and skip every later statement. Only a result of exactly 1
    // counts as success.
    for (const TableText& t : kTables)
        all = ExecSql(QString::fromLatin1(t.Create)) == 1 && all;
    // False when any one statement failed; which one failed is not reported.
    return all;
}

bool CreateIndexes()
{
    bool all = true;
    // Same order as in CreateTables, so a failed index statement does not stop the next one.
    for (const char* text : kIndexes)
        all = ExecSql(QString::fromLatin1(text)) == 1 && all;
    return all;
}

} // namespace storage
