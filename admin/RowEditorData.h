#pragma once
// The row editor's database side: how a typed value is bound, and the insert, update and
// deletion of rows addressed by rowid. Shared with the table CSV import.
#include <cstdint>
#include <vector>
#include <QByteArray>
#include <QString>

#include "admin/AdminPageState.h"

namespace admin {

// A column whose Pk is not 0 and whose type contains "INT": the alias of the rowid.
bool IsIntegerKey(const AdminColumn& column);
// Type empty, or containing "CHAR", "TEXT" or "CLOB" (any case).
bool IsTextColumn(const AdminColumn& column);
// Type giving the column SQLite's INTEGER or REAL affinity: such a column must hold a number.
bool IsNumberColumn(const AdminColumn& column);

// Type giving the column no affinity: none at all, "ANY" (a STRICT table's column that keeps
// every value as given; elsewhere ANY converts numbers itself, so the rule changes nothing
// there), or a type that reads as BLOB. Such a column keeps a text "12" and the integer 12
// apart, so a table file marks the text by quoting it.
bool IsNoAffinityColumn(const AdminColumn& column);
// True when a column without affinity takes the text, bare in a table file, for a number: an
// integer bound as such, anything else with a point or an exponent as a real.
bool TextReadsAsNumber(const QString& text);
// True when SQLite's numeric affinity turns the text into a number: ASCII spaces around it, a
// sign, digits with at most one point, an exponent (an overflowing one included).
bool SqliteReadsAsNumber(const QString& text);

// A finite real as the shortest text that reads back as the same double, with "." and, when it
// would read as an integer, ".0" after it ("0.1", "20.5", "5.0", "1e+21", "5e-324"); "" for an
// infinity or NaN.
QString RealValueText(double value);

// What the value rules need to know of a column, worked out once (an import applies them to
// every value of a file).
struct ColumnRule {
    bool Text = false;      // IsTextColumn
    bool Number = false;    // IsNumberColumn
    bool Integer = false;   // INTEGER affinity (its type contains "INT")
    bool Int32 = false;     // read by the program as 32-bit (storage::IsInt32Column)
    bool WholeOnly = false; // read by the program as an integer (storage::IsIntegerColumn)
    bool IntegerKey = false;
    bool NoAffinity = false;  // IsNoAffinityColumn
    // A column declared as a number (Number, or a type naming NUMERIC or DECIMAL): a typed
    // decimal comma is read as a point there, and nowhere else (dates, JSON, blobs...).
    bool DecimalComma = false;
    // A number column of one of the program's own tables: the program reads it as a number, so
    // it takes no text, quoted or not.
    bool ProgramNumber = false;
};
ColumnRule ColumnRuleOf(const QString& table, const AdminColumn& column);

// Binds one value to the statement's "?" at position (0 = the first):
// exactly "NULL" (unless quoted) -> SQL NULL; empty in a column that is not a text column ->
// NULL; a column without affinity -> a bare number (TextReadsAsNumber) as that number, anything
// else as the text it is; a text column -> the text as it is; a column declared as a number
// (DecimalComma) -> the text trimmed, "," turned into ".", and in a column of INTEGER or REAL
// affinity a number so written bound as the value the column stores (a whole number as its
// integer in an INTEGER column, else the nearest double); any other column (JSON, dates...) ->
// the text as it is. quoted: the value came from a quoted CSV field, where NULL is four letters
// and the empty field the empty text, and which is a text unless the column's affinity takes it
// for a number (SqliteReadsAsNumber): no decimal comma, no trimming.
void BindColumnValue(int position, const QString& text, const AdminColumn& column, bool quoted = false);
// The value BindColumnValue binds, for a caller that runs its own statements.
struct ColumnValue {
    enum KindOf { Null, Integer, Real, Text };
    KindOf Kind = Null;
    int64_t IntegerValue = 0;
    double RealValue = 0;
    QString TextValue;
};
ColumnValue ColumnValueFor(const QString& text, const ColumnRule& rule, bool quoted);
void BindColumnValue(int position, const QString& text, const ColumnRule& rule, bool quoted);

// False when the text, bound as above, would put into a column of INTEGER or REAL affinity of
// the table something the program cannot hold: no number at all ("abc", "12 kg", "inf"), a
// number that overflows ("1e400"), an integer beyond 64 bits, beyond 32 bits in a column the
// program reads as 32-bit (storage::IsInt32Column), or a number that is not whole in a column
// the program reads as an integer (storage::IsIntegerColumn). quoted: a text that is no number
// for the column's affinity is kept as written, except in a number column of the program's own
// tables. The reason, in words for the user naming the column, goes to reason when given. The
// one check of both the row editor and the table import.
bool ColumnValueAccepted(const QString& table, const QString& text, const AdminColumn& column,
                         QString* reason = nullptr, bool quoted = false);
bool ColumnValueAccepted(const ColumnRule& rule, const QString& text, const AdminColumn& column, QString* reason,
                         bool quoted);

// The refusal line of the first value of the list that ColumnValueAccepted refuses, or "" when
// every value passes: what the user is told instead of a database error.
QString RefusedValueLine(const QString& table, const std::vector<AdminColumn>& columns);

// Every Value emptied.
void ClearColumnValues(std::vector<AdminColumn>& columns);

// Replaces columns with a copy of AdminColumns whose Values are the row's stored values as
// text: NULL as "NULL", numbers with ".", reals at full precision, texts unchanged (line
// breaks kept). False when the row cannot be read (AdminLastError says why).
bool ReadRowValues(const QString& table, int64_t rowid, std::vector<AdminColumn>& columns);

// The rows an action of the page works on, as the page showed them: the stamp of each
// (AdminPageRowStamps, over AdminColumns), in the order of the rowids the action is given. The
// action reads them again inside its transaction; when one differs or is gone, it writes
// nothing and sets Changed (its result is then that of a failure).
struct ShownRows {
    std::vector<QByteArray> Stamps;
    bool Changed = false;
};

// The row a duplicate starts from. The columns marked Kept (same order as the columns list)
// are copied from that row in the database, value and type as stored, not bound from their
// Value: a blob, a text "NULL", an empty text or blob, an integer in a column without a type
// stay what they are.
struct RowCopySource {
    int64_t Rowid = 0;
    std::vector<bool> Kept;
    ShownRows Shown;   // the stamp of the row, as the page showed it
};

// INSERT naming only the columns whose Value is not empty (DEFAULT VALUES when none is), and,
// with a source, the kept columns of the source row. False on failure or a refused value, with
// the reason in AdminLastError; nothing written.
bool InsertRowFromValues(const QString& table, const std::vector<AdminColumn>& columns,
                         RowCopySource* source = nullptr);

// UPDATE of the row: every column of the list but the integer key gets its Value. Pass only
// the columns to change. True without a statement when nothing is left to write.
// False on failure or a refused value, with the reason in AdminLastError; nothing written.
bool UpdateRowByRowid(const QString& table, int64_t rowid, const std::vector<AdminColumn>& columns,
                      ShownRows* shown = nullptr);

// Deletes the rows in one transaction; the number deleted (cascades not counted), or -1 with
// nothing deleted and the error in AdminLastError.
int DeleteRowsByRowid(const QString& table, const std::vector<int64_t>& rowids, ShownRows* shown = nullptr);

} // namespace admin
