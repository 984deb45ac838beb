#pragma once
// Table CSV files: one table written to a file (header of column names, one line per row in
// rowid order, NULL as an empty field) and a file loaded into a table, records matched to
// columns by their header names, all or nothing.
#include <cstdint>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

#include "csvimport/Csv.h"

namespace admin {

// What a table import did, for its report.
struct TableImportResult {
    int64_t Imported = 0;     // records whose statement succeeded; 0 again after a rollback
    int64_t Refused = 0;      // records refused (wrong field count, refused value, statement failed)
    QString IgnoredColumns;   // header names matching no column, as written, joined by ", "; at most 20
    int64_t IgnoredListed = 0;      // names in IgnoredColumns
    int64_t IgnoredNotListed = 0;   // further such names, counted only
    QString Errors;           // error lines, each ended by "\n"; at most 10 (AddImportError)
    int64_t ErrorsNotListed = 0;    // error lines dropped past the tenth
    // A replace that was committed: what its deletions removed, for the report.
    bool ReplaceDone = false;
    bool DeletedPerTable = false;   // a folder: the deleted rows are named per table
    std::vector<std::pair<QString, int64_t>> Deleted;   // per table the replace emptied, rows it deleted
    // What ON DELETE actions did elsewhere: "sequence_steps 26 supprimée(s)", "developments 4 lien(s) vidé(s)",
    // "x 2 lien(s) remis à leur valeur par défaut"
    QStringList Consequences;
};

// Counts what the deletions of a replace remove, from Start to Finish inside the import's
// transaction: the rows of the replaced tables (given by Direct) and the rows that ON DELETE
// actions delete (CASCADE) or whose link they empty (SET NULL) or set to its default (SET
// DEFAULT) in every table; a row whose link changed and that a cascade then deleted counts as
// deleted only. Temporary triggers count them; Finish removes them before the rows are loaded.
class DeletionTally {
public:
    DeletionTally() = default;
    DeletionTally(const DeletionTally&) = delete;
    DeletionTally& operator=(const DeletionTally&) = delete;
    ~DeletionTally();
    // False on a database failure (nothing counted; the caller rolls back).
    bool Start();
    // Rows the replace itself deleted from the table.
    void Direct(const QString& table, int64_t rows);
    // Fills Deleted and Consequences of the result and removes the triggers; false on a failure.
    bool Finish(TableImportResult& result);

private:
    void DropAll();
    enum class Effect { Deleted, Emptied, Defaulted };
    struct Counter {
        QString Table;
        Effect What = Effect::Deleted;
        QString Rowid;   // a link's row is named by it, so that a row deleted later is not counted
    };
    std::vector<Counter> counters_;   // by id - 1
    std::vector<std::pair<QString, int64_t>> direct_;
    bool started_ = false;
};

// Writes every row of the table; the number of rows written, or -1 when the table has no
// columns, the file cannot be created, the rows cannot be read, a row holds a value the file
// cannot carry (a BLOB, an infinite real, a text with a NUL or that is not UTF-8), or the file
// cannot be written whole (then no file is left at the path, or the earlier one is left as it
// was). NULL is an empty field (the bare word NULL in a table of one column, where an empty line
// would be a blank line); a text is written quoted whenever the import would read it bare as
// another value: NULL, the empty text of a column that allows NULL, a text in a number column,
// a text with a decimal comma, a text that reads as a number in a column without affinity.
// problem, when given, receives a sentence for the user naming the table, the column and the
// row when a value was the cause.
int64_t ExportTableToCsv(const QString& table, const QString& path, QString* problem = nullptr);

// Loads the decoded text into the table: the first non-blank record is the header (its line
// also gives the separator), every later record one INSERT, or one UPDATE of the row of the
// same key when the file gives every key column. Never begins, commits or rolls back a
// transaction. True when the file was usable (a header naming at least one column); refused
// records do not make it false. prefix goes before every error line it adds.
bool LoadCsvIntoTable(const QString& table, const QString& text, TableImportResult& result, const QString& prefix);

// Reads the file and loads it into the table in one transaction; true when the import was
// committed. Nothing is kept otherwise. replace: the table ends equal to the file (first the
// rows whose key the file does not give are deleted, then the load's updates and inserts).
// Must not be called inside a transaction.
bool ImportCsvFileIntoTable(const QString& table, const QString& path, bool replace, TableImportResult& result);

// The report shown after an import.
QString TableImportReport(const TableImportResult& result);
// Appends the line and a line feed while Errors holds fewer than 10 lines; later lines are dropped.
void AddImportError(TableImportResult& result, const QString& line);
// One field, empty once its spaces are trimmed.
bool IsBlankRecord(const csvimport::CsvFields& fields);

} // namespace admin
