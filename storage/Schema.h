#pragma once
// The twelve tables of the database.
#include <QString>
#include <vector>

namespace storage {

// The program's tables, in creation order. Wherever a table name goes into a statement text,
// it comes from here, never from outside input.
enum class Table {
    Developers,
    Films,
    DevTimes,
    Sequences,
    SequenceSteps,
    Developments,
    Steps,
    Settings,
    RunState,
    RunSteps,
    RunLog,
    CsvImports,
};

// The SQL name of the table ("developers", "dev_times", ...).
QString TableName(Table table);
// Finds the table of that exact name; false when the name is not one of the twelve.
bool TableFromName(const QString& name, Table& table);
// The twelve tables in creation order.
const std::vector<Table>& AllTables();

// Runs the twelve "CREATE TABLE IF NOT EXISTS" statements, all of them even after a failure;
// true when every one succeeded.
bool CreateTables();

// Runs the "CREATE INDEX IF NOT EXISTS" statements of the indexes the program's reads need (the
// steps of a scenario, the steps of a suite); an index changes no stored row. True when every
// one succeeded.
bool CreateIndexes();

} // namespace storage
