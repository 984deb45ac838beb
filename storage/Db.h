#pragma once
// The one SQLite connection and the statement facility every module uses.
//
// Values are bound to the positional "?" marks (position 1 is the first mark) immediately
// before the one statement text that uses them; they apply to that run only and are cleared
// afterwards. A statement text of several statements runs them in order with the same values
// and stops at the first failure. A query is stepped row by row and finished before the next
// one starts (starting a query finishes one still open). Statements are prepared once and
// cached by their text.
#include <cstdint>
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace storage {

// Path of the open database file; written once at start-up.
extern QString DatabasePath;

// The name to hand SQLite for a file path: a path beginning "file:" would otherwise be read as a
// URI with options. Every open of a database file goes through it.
QString SqliteFileName(const QString& path);

// Opens an existing file read-write (no create). False when it cannot be opened read-write.
bool OpenConnection(const QString& path);
// Creates the file exclusively (never truncates an existing one) and opens it.
bool CreateConnection(const QString& path);
bool IsDatabaseOpen();
sqlite3* DbHandle();   // nullptr when closed; for the backup API and the administration page
void ShutDownDatabase();

// True when the value fits BindInt and ColumnInt. Ids and durations travel as 32-bit integers;
// a value outside that range names no row and must not be truncated into one that does.
inline bool FitsInt32(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The nearest value a 32-bit column holds: out-of-range values are held at the limits,
// never wrapped into an unrelated number.
inline int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

void BindInt(int position, int32_t value);
void BindInt64(int position, int64_t value);
void BindDouble(int position, double value);
void BindText(int position, const QString& value);
// Text already in UTF-8: a value bound many times is converted once by its caller.
void BindTextUtf8(int position, const QByteArray& utf8);
void BindNull(int position);

// Runs the statement text with the values bound just before; 1 when every statement succeeded.
int ExecSql(const QString& sql);
// First column of the first row as a 32-bit integer; 0 on failure or no row.
int QueryScalarInt(const QString& sql);
// The same read as a 64-bit integer (an id of another program may exceed 32 bits).
int64_t QueryScalarInt64(const QString& sql);
int LastInsertId();
// Rows changed by the last statement.
int ChangedRows();

// Cursor over one query at a time.
bool StartQuery(const QString& sql);   // false when the query cannot be prepared
bool NextRow();                         // false at the end or on an error
int32_t ColumnInt(int column);          // NULL reads as 0
int64_t ColumnInt64(int column);
// An id column: its 64-bit value when the 32-bit interfaces can carry it, else 0 ("no row"),
// so that an id beyond the range never names the row at the clamped limit.
int64_t ColumnId(int column);
double ColumnDouble(int column);
// A stored temperature: a finite number not below -100 °C. Anything else (NULL, a text or a blob
// another program wrote, an infinite value) is as unreadable as a mistyped one, and the caller
// says what stands in its place.
double ColumnTemperature(int column, double unreadable);
QString ColumnText(int column);         // NULL reads as ""
bool ColumnIsNull(int column);
// The stored value exactly: its SQLite type (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
// SQLITE_BLOB or SQLITE_NULL; SQLITE_NULL past the row), and the bytes of a text or a blob as
// stored (a text in UTF-8, never converted).
int ColumnType(int column);
QByteArray ColumnBytes(int column);
void FinishQuery();

QString LastDbErrorText();
// Primary SQLite result code of the last failure (SQLITE_BUSY, SQLITE_FULL...), 0 after a success.
int LastDbErrorCode();
// True when the last failure means that the next statements would fail the same way: the
// database is locked by another program, the disk is full, the file is damaged or cannot be
// written. A long operation stops at once instead of trying every remaining statement.
bool LastErrorEndsWork();
// True when the last failure is another program's lock (SQLITE_BUSY or SQLITE_LOCKED).
bool LastErrorIsBusy();
// The sentence a user action shows when another program holds the database; the action's box
// or status line follows it with LastDbErrorText().
QString BusyDatabaseSentence();

// How long statements wait for another program's lock. Outside any scope each statement
// waits up to 5 s on its own. Inside a scope every statement draws on one budget of waiting
// shared by the whole scope: a user action waits once, then every later statement fails at
// once with SQLITE_BUSY. Scopes nest; the innermost one holds, and the time it waits also
// counts against the scopes around it.
struct BusyWaitScope {
    explicit BusyWaitScope(int budgetMs);
    // A scope that does not draw on the scopes around it, nor they on it: the countdown's tick run
    // while a box waits for its answer inside some action.
    struct OwnBudget {};
    BusyWaitScope(int budgetMs, OwnBudget);
    ~BusyWaitScope();
    BusyWaitScope(const BusyWaitScope&) = delete;
    BusyWaitScope& operator=(const BusyWaitScope&) = delete;
    int RemainingMs = 0;
    BusyWaitScope* Outer = nullptr;     // the scope whose wait this one also counts against
    BusyWaitScope* Previous = nullptr;  // the scope in force again when this one ends
    // Set when a statement run inside this scope, and not inside a scope nested in it, failed on
    // another program's lock: the action can say so.
    bool LockMet = false;
    // The longest a write of this scope waits for another program's readers to finish, its
    // pending lock keeping their new readers out meanwhile (the budget unless shortened), and set
    // once such a wait gave up: the scope's later writes do not wait for readers again.
    int ReadersWaitMs = 0;
    bool ReadersMet = false;
};
// The wait of a statement outside any scope (5000 ms unless changed); tests shorten it.
void SetStatementBusyWaitMs(int ms);
// The budget of one user action (one busy wait), and of one tick of the timer's path.
constexpr int kActionBusyWaitMs = 5000;
constexpr int kTickBusyWaitMs = 100;
// For work done on a connection of its own (the copies of the database): after the attempt-th
// refusal for a lock (0 for the first), sleeps a little and returns true while the wait of the
// current scope (or of one statement outside any scope) allows another try. The copy then draws
// on the same budget as the action's statements.
bool WaitForLockOnceMore(int attempt);
// Records a failure met on a connection of its own, so that LastDbErrorText, LastDbErrorCode and
// LastErrorIsBusy describe it to the caller.
void RecordOutsideFailure(int code, const QString& text);

// True once a statement on the open connection failed because the file is damaged (not a
// database, or corrupt); cleared when a database is opened.
bool DatabaseDamageSeen();

// True while a transaction begun on the open connection is not yet committed or rolled back.
bool TransactionIsOpen();
// BEGIN IMMEDIATE: a transaction takes the write lock when it begins, so that waiting for
// another program's lock happens there, within the action's one wait (a transaction that read
// first could not wait for the lock when it comes to write). False when it could not begin
// (another program's lock, a damaged file): the caller writes nothing.
bool BeginTransaction();
// COMMIT; when it fails, ROLLBACK so no transaction outlives its caller. True when committed.
bool CommitTransaction();
void RollbackTransaction();

// A nested group of changes inside the open transaction (or a transaction of its own when none
// is open). Release keeps the changes; RollbackToSavepoint undoes them and ends the group.
bool BeginSavepoint();
bool ReleaseSavepoint();
void RollbackToSavepoint();

// A value still waiting to be written (see WriteSetting) reads before the stored one.
QString ReadSetting(const QString& key, const QString& defaultValue);
// A setting that another program's lock keeps out is written later (WriteWaitingSettings), never
// waited for again statement after statement.
void WriteSetting(const QString& key, const QString& value);
// Writes the settings a lock kept out, the latest value of each; true when none is left waiting.
bool WriteWaitingSettings();
void ForgetWaitingSettings();

} // namespace storage
