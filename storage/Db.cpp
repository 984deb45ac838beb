#include "storage/Db.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <sqlite3.h>

namespace storage {

// Globals of the database module.
QString DatabasePath;

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// One statement text and the statements prepared from it so far. A text of several statements
// is prepared one statement at a time as it runs, because a later statement may name a table
// that an earlier one creates.
struct PreparedText {
    QByteArray Utf8;
    std::vector<StatementPtr> Parts;
    qsizetype NextOffset = 0;   // first byte of Utf8 not prepared yet
    bool Complete = false;      // every statement of the text is in Parts
};

enum class BindKind { Int, Int64, Double, Text, Null };

struct Binding {
    BindKind Kind = BindKind::Null;
    int Position = 0;
    int64_t Integer = 0;
    double Real = 0.0;
    QByteArray Text;
};

sqlite3* g_db = nullptr;
std::map<QString, std::unique_ptr<PreparedText>> g_cache;
std::vector<Binding> g_pending;   // values bound for the next statement text
sqlite3_stmt* g_cursor = nullptr; // the open query, if any
bool g_rowValid = false;          // the cursor stands on a row
QString g_lastError;
int g_lastErrorCode = SQLITE_OK;
bool g_damageSeen = false;

// Statement texts built from a table or column name are few, but the cache must not grow
// without bound if a caller builds many distinct texts.
constexpr size_t kCacheLimit = 1000;

int g_statementBusyWaitMs = 5000;

BusyWaitScope* g_busyScope = nullptr;   // innermost open scope, if any
int64_t g_statementWaitStartMs = 0;     // outside scopes: when the current statement began waiting
int64_t g_readersWaitStartMs = 0;       // when the current write began waiting for readers
bool g_readersWaitStarted = false;      // the current step has begun waiting for readers

int64_t MonotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int ms)
{
    timespec pause {};
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    nanosleep(&pause, nullptr);
}

// SQLite calls this each time a statement meets another program's lock; nonzero = try again.
// Short sleeps first (a lock held for a moment costs a moment), longer ones later.
int BusyHandler(void*, int count)
{
    static constexpr int kSteps[] = { 1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100 };
    const int step = kSteps[count < 12 ? count : 11];
    int allowed = 0;
    if (g_busyScope) {
        allowed = g_busyScope->RemainingMs;
    } else {
        const int64_t now = MonotonicMs();
        if (count == 0)
            g_statementWaitStartMs = now;
        allowed = static_cast<int>(std::max<int64_t>(0, g_statementWaitStartMs + g_statementBusyWaitMs - now));
    }
    // With our write transaction open, the wait is for the other program's readers to finish, and
    // our pending lock keeps every new reader out meanwhile: that wait lasts the scope's readers'
    // wait at most, and a scope whose write already gave up on readers does not keep them out again.
    // The count starts again with each step, not with each lock: one step of an autocommit write
    // may first wait for another program's write lock, then meet its readers at the commit. The
    // readers' wait starts at its own first call.
    if (count == 0)
        g_readersWaitStarted = false;
    if (g_db != nullptr && sqlite3_txn_state(g_db, nullptr) == SQLITE_TXN_WRITE) {
        if (g_busyScope != nullptr && g_busyScope->ReadersMet)
            return 0;
        const int cap = g_busyScope != nullptr ? g_busyScope->ReadersWaitMs : g_statementBusyWaitMs;
        const int64_t now = MonotonicMs();
        if (!g_readersWaitStarted) {
            g_readersWaitStartMs = now;
            g_readersWaitStarted = true;
        }
        allowed = static_cast<int>(std::min<int64_t>(allowed, g_readersWaitStartMs + cap - now));
        if (allowed <= 0) {
            for (BusyWaitScope* scope = g_busyScope; scope; scope = scope->Outer)
                scope->ReadersMet = true;
            return 0;
        }
    }
    if (allowed <= 0)
        return 0;
    const int pause = std::min(step, allowed);
    const int64_t before = MonotonicMs();
    SleepMs(pause);
    const int64_t waited = std::max<int64_t>(pause, MonotonicMs() - before);
    for (BusyWaitScope* scope = g_busyScope; scope; scope = scope->Outer)
        scope->RemainingMs = static_cast<int>(std::max<int64_t>(0, scope->RemainingMs - waited));
    return 1;
}

void NoteErrorCode(int code)
{
    g_lastErrorCode = code & 0xff;
    if (g_busyScope && (g_lastErrorCode == SQLITE_BUSY || g_lastErrorCode == SQLITE_LOCKED))
        g_busyScope->LockMet = true;
    if (g_lastErrorCode == SQLITE_CORRUPT || g_lastErrorCode == SQLITE_NOTADB)
        g_damageSeen = true;
}

void RecordError()
{
    g_lastError = g_db ? QString::fromUtf8(sqlite3_errmsg(g_db)) : QStringLiteral("no database is open");
    NoteErrorCode(g_db ? sqlite3_errcode(g_db) : SQLITE_MISUSE);
}

void ClearError()
{
    g_lastError.clear();
    g_lastErrorCode = SQLITE_OK;
}

void CloseCursor()
{
    if (g_cursor) {
        sqlite3_reset(g_cursor);
        sqlite3_clear_bindings(g_cursor);
    }
    g_cursor = nullptr;
    g_rowValid = false;
}

bool HoldsCursor(const PreparedText& text)
{
    for (const StatementPtr& part : text.Parts)
        if (part.get() == g_cursor)
            return true;
    return false;
}

PreparedText& Lookup(const QString& sql)
{
    auto found = g_cache.find(sql);
    if (found != g_cache.end())
        return *found->second;
    if (g_cache.size() >= kCacheLimit) {
        for (auto it = g_cache.begin(); it != g_cache.end();) {
            if (HoldsCursor(*it->second))
                ++it;
            else
                it = g_cache.erase(it);
        }
    }
    auto entry = std::make_unique<PreparedText>();
    entry->Utf8 = sql.toUtf8();
    PreparedText& result = *entry;
    g_cache.emplace(sql, std::move(entry));
    return result;
}

// The statement at index, preparing it when needed. False on a preparation error; true with
// nullptr when the text holds no statement at that index.
bool PartAt(PreparedText& text, size_t index, sqlite3_stmt*& out)
{
    out = nullptr;
    while (index >= text.Parts.size()) {
        if (text.Complete)
            return true;
        const char* begin = text.Utf8.constData();
        const qsizetype size = text.Utf8.size();
        if (text.NextOffset >= size) {
            text.Complete = true;
            return true;
        }
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(g_db, begin + text.NextOffset,
                                          static_cast<int>(size - text.NextOffset),
                                          SQLITE_PREPARE_PERSISTENT, &statement, &tail);
        if (rc != SQLITE_OK) {
            RecordError();
            sqlite3_finalize(statement);
            return false;
        }
        const qsizetype next = tail ? static_cast<qsizetype>(tail - begin) : size;
        if (next <= text.NextOffset && !statement) {
            text.Complete = true;   // no progress: only blanks or comments remain
            return true;
        }
        text.NextOffset = next;
        if (statement)
            text.Parts.emplace_back(statement);
    }
    out = text.Parts[index].get();
    return true;
}

// False when a value could not be bound (too long for the database, out of memory): the
// statement must not run with that mark left NULL. When the values outlive the statement's run
// (its bindings are cleared before they go), SQLite reads texts in place instead of copying them.
bool ApplyBindings(sqlite3_stmt* statement, const std::vector<Binding>& bindings, bool valuesOutliveRun = false)
{
    const int count = sqlite3_bind_parameter_count(statement);
    for (const Binding& b : bindings) {
        // A statement of a multi-statement text may use fewer marks than were bound.
        if (b.Position < 1 || b.Position > count)
            continue;
        int rc = SQLITE_OK;
        switch (b.Kind) {
        case BindKind::Int:
            rc = sqlite3_bind_int(statement, b.Position, static_cast<int>(b.Integer));
            break;
        case BindKind::Int64:
            rc = sqlite3_bind_int64(statement, b.Position, static_cast<sqlite3_int64>(b.Integer));
            break;
        case BindKind::Double:
            rc = sqlite3_bind_double(statement, b.Position, b.Real);
            break;
        case BindKind::Text:
            rc = sqlite3_bind_text(statement, b.Position, b.Text.constData(), static_cast<int>(b.Text.size()),
                                   valuesOutliveRun ? SQLITE_STATIC : SQLITE_TRANSIENT);
            break;
        case BindKind::Null:
            rc = sqlite3_bind_null(statement, b.Position);
            break;
        }
        if (rc != SQLITE_OK) {
            RecordError();
            sqlite3_clear_bindings(statement);
            return false;
        }
    }
    return true;
}

// Runs every statement of the text in order; stops at the first failure.
bool RunText(const QString& sql, const std::vector<Binding>& bindings)
{
    if (!g_db) {
        RecordError();
        return false;
    }
    ClearError();
    PreparedText& text = Lookup(sql);
    for (size_t index = 0;; ++index) {
        sqlite3_stmt* statement = nullptr;
        if (!PartAt(text, index, statement))
            return false;
        if (!statement)
            return true;
        if (statement == g_cursor)
            CloseCursor();   // the same statement cannot be open twice
        if (!ApplyBindings(statement, bindings, true)) {
            // Texts already bound in place must not outlive the values they point into.
            sqlite3_clear_bindings(statement);
            return false;
        }
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE)
            RecordError();
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE)
            return false;
    }
}

std::vector<Binding> TakePending()
{
    std::vector<Binding> bindings;
    bindings.swap(g_pending);
    return bindings;
}

// The pending value for that mark; the caller fills in the value of its kind.
Binding& AddBinding(BindKind kind, int position)
{
    Binding& binding = g_pending.emplace_back();
    binding.Kind = kind;
    binding.Position = position;
    return binding;
}

bool OpenFile(const QString& path)
{
    ShutDownDatabase();
    g_damageSeen = false;
    const QString name = SqliteFileName(path);
    // Only the main thread uses SQLite: memory statistics and the connection mutex cost a
    // lock per allocation and per call, a large share of a big import. The statistics switch
    // only takes before SQLite's first use; later it is refused harmlessly.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        g_lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        NoteErrorCode(rc);
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_handler(db, BusyHandler, nullptr);
    // A misquoted identifier must be an error, not a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // Reading the schema tells a database from any other file; nothing is written.
    const int check = sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // A large import runs in one transaction; with SQLite's 2 MB default its dirty pages
    // spill to disk half-way. 16 MB holds the reference data many times over. The setting
    // reads the schema: while another program holds the file locked it would wait a second
    // busy time-out, for nothing but speed.
    if (check == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK && check != SQLITE_BUSY) {
        g_lastError = QString::fromUtf8(sqlite3_errmsg(db));
        NoteErrorCode(check);
        sqlite3_close_v2(db);
        return false;
    }
    // SQLite falls back to read-only on a write-protected file; the program needs to write.
    if (sqlite3_db_readonly(db, "main") != 0) {
        g_lastError = QStringLiteral("the database file is read-only");
        NoteErrorCode(SQLITE_READONLY);
        sqlite3_close_v2(db);
        return false;
    }
    g_db = db;
    ClearError();
    // Another program holding a lock is no reason to refuse the file here, but the caller
    // may want to know that the first read already waited its time-out.
    if (check == SQLITE_BUSY) {
        g_lastError = QString::fromUtf8(sqlite3_errmsg(db));
        NoteErrorCode(check);
    }
    return true;
}

bool ColumnReadable(int column)
{
    return g_cursor && g_rowValid && column >= 0 && column < sqlite3_column_count(g_cursor);
}

} // namespace

QString SqliteFileName(const QString& path)
{
    if (path.startsWith(QStringLiteral("file:")))
        return QStringLiteral("./") + path;
    return path;
}

bool OpenConnection(const QString& path)
{
    return OpenFile(path);
}

bool CreateConnection(const QString& path)
{
    // O_EXCL: a file that appeared meanwhile is never truncated or taken over.
    const int fd = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        g_lastError = QStringLiteral("the database file cannot be created");
        NoteErrorCode(SQLITE_CANTOPEN);
        return false;
    }
    ::close(fd);
    return OpenFile(path);
}

bool IsDatabaseOpen()
{
    return g_db != nullptr;
}

sqlite3* DbHandle()
{
    return g_db;
}

void ShutDownDatabase()
{
    CloseCursor();
    g_pending.clear();
    g_cache.clear();   // finalizes every statement before the connection closes
    if (g_db)
        sqlite3_close_v2(g_db);
    g_db = nullptr;
    ForgetWaitingSettings();
}

void BindInt(int position, int32_t value)
{
    AddBinding(BindKind::Int, position).Integer = value;
}

void BindInt64(int position, int64_t value)
{
    AddBinding(BindKind::Int64, position).Integer = value;
}

void BindDouble(int position, double value)
{
    AddBinding(BindKind::Double, position).Real = value;
}

void BindText(int position, const QString& value)
{
    AddBinding(BindKind::Text, position).Text = value.toUtf8();
}

void BindTextUtf8(int position, const QByteArray& utf8)
{
    AddBinding(BindKind::Text, position).Text = utf8;
}

void BindNull(int position)
{
    AddBinding(BindKind::Null, position);
}

int ExecSql(const QString& sql)
{
    std::vector<Binding> bindings = TakePending();
    const bool ok = RunText(sql, bindings);
    // Its room serves the values of the next statement: a statement run many times in a row
    // does not grow a new list each time.
    bindings.clear();
    if (g_pending.empty())
        g_pending.swap(bindings);
    return ok ? 1 : 0;
}


int64_t QueryScalarInt64(const QString& sql)
{
    if (!StartQuery(sql))
        return 0;
    int64_t value = 0;
    if (NextRow())
        value = ColumnInt64(0);
    FinishQuery();
    return value;
}

int QueryScalarInt(const QString& sql)
{
    return ClampToInt32(QueryScalarInt64(sql));
}

int LastInsertId()
{
    if (!g_db)
        return 0;
    const sqlite3_int64 id = sqlite3_last_insert_rowid(g_db);
    // An id that does not fit the 32-bit ids the program uses is no usable id.
    if (id < 0 || id > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int>(id);
}

int ChangedRows()
{
    return g_db ? sqlite3_changes(g_db) : 0;
}

bool StartQuery(const QString& sql)
{
    const std::vector<Binding> bindings = TakePending();
    CloseCursor();
    if (!g_db) {
        RecordError();
        return false;
    }
    ClearError();
    PreparedText& text = Lookup(sql);
    sqlite3_stmt* statement = nullptr;
    if (!PartAt(text, 0, statement))
        return false;
    if (!statement) {
        g_lastError = QStringLiteral("the query is empty");
        return false;
    }
    sqlite3_stmt* extra = nullptr;
    if (!PartAt(text, 1, extra) || extra) {
        g_lastError = QStringLiteral("a query must be a single statement");
        return false;
    }
    if (!ApplyBindings(statement, bindings))
        return false;
    g_cursor = statement;
    g_rowValid = false;
    return true;
}

bool NextRow()
{
    if (!g_cursor)
        return false;
    const int rc = sqlite3_step(g_cursor);
    if (rc == SQLITE_ROW) {
        g_rowValid = true;
        return true;
    }
    if (rc != SQLITE_DONE)
        RecordError();
    // Finished at once, so a caller that forgets FinishQuery holds no lock.
    CloseCursor();
    return false;
}

int32_t ColumnInt(int column)
{
    if (!ColumnReadable(column))
        return 0;
    return ClampToInt32(sqlite3_column_int64(g_cursor, column));
}

int64_t ColumnInt64(int column)
{
    if (!ColumnReadable(column))
        return 0;
    return sqlite3_column_int64(g_cursor, column);
}

int64_t ColumnId(int column)
{
    const int64_t value = ColumnInt64(column);
    return FitsInt32(value) ? value : 0;
}

double ColumnDouble(int column)
{
    if (!ColumnReadable(column))
        return 0.0;
    return sqlite3_column_double(g_cursor, column);
}

double ColumnTemperature(int column, double unreadable)
{
    if (!ColumnReadable(column))
        return unreadable;
    const int type = sqlite3_column_type(g_cursor, column);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return unreadable;
    const double value = sqlite3_column_double(g_cursor, column);
    return std::isfinite(value) && value >= -100 ? value : unreadable;
}

QString ColumnText(int column)
{
    if (!ColumnReadable(column))
        return {};
    const unsigned char* text = sqlite3_column_text(g_cursor, column);
    if (!text)
        return {};
    const int bytes = sqlite3_column_bytes(g_cursor, column);
    return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

bool ColumnIsNull(int column)
{
    if (!ColumnReadable(column))
        return true;
    return sqlite3_column_type(g_cursor, column) == SQLITE_NULL;
}

int ColumnType(int column)
{
    if (!ColumnReadable(column))
        return SQLITE_NULL;
    return sqlite3_column_type(g_cursor, column);
}

QByteArray ColumnBytes(int column)
{
    if (!ColumnReadable(column))
        return {};
    // The type first: asking for a blob's bytes never converts a text or a number first.
    const int type = sqlite3_column_type(g_cursor, column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return {};
    const void* bytes = sqlite3_column_blob(g_cursor, column);
    const int size = sqlite3_column_bytes(g_cursor, column);
    if (bytes == nullptr || size <= 0)
        return {};
    return QByteArray(static_cast<const char*>(bytes), size);
}

void FinishQuery()
{
    CloseCursor();
}

QString LastDbErrorText()
{
    return g_lastError;
}

int LastDbErrorCode()
{
    return g_lastErrorCode;
}

bool LastErrorEndsWork()
{
    switch (g_lastErrorCode) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

bool LastErrorIsBusy()
{
    return g_lastErrorCode == SQLITE_BUSY || g_lastErrorCode == SQLITE_LOCKED;
}

QString BusyDatabaseSentence()
{
    return QStringLiteral("La base de données est occupée par un autre programme.");
}

bool WaitForLockOnceMore(int attempt)
{
    return BusyHandler(nullptr, attempt < 0 ? 0 : attempt) != 0;
}

void RecordOutsideFailure(int code, const QString& text)
{
    g_lastError = text;
    NoteErrorCode(code);
}

void SetStatementBusyWaitMs(int ms)
{
    g_statementBusyWaitMs = ms < 0 ? 0 : ms;
}

BusyWaitScope::BusyWaitScope(int budgetMs)
    : RemainingMs(budgetMs < 0 ? 0 : budgetMs), Outer(g_busyScope), Previous(g_busyScope)
{
    // An inner scope never waits longer than the action around it still may.
    if (Outer && Outer->RemainingMs < RemainingMs)
        RemainingMs = Outer->RemainingMs;
    ReadersWaitMs = RemainingMs;
    if (Outer) {
        ReadersWaitMs = std::min(ReadersWaitMs, Outer->ReadersWaitMs);
        ReadersMet = Outer->ReadersMet;
    }
    g_busyScope = this;
}

BusyWaitScope::BusyWaitScope(int budgetMs, OwnBudget)
    : RemainingMs(budgetMs < 0 ? 0 : budgetMs), Outer(nullptr), Previous(g_busyScope)
{
    ReadersWaitMs = RemainingMs;
    g_busyScope = this;
}

BusyWaitScope::~BusyWaitScope()
{
    g_busyScope = Previous;
}

bool DatabaseDamageSeen()
{
    return g_damageSeen;
}

bool TransactionIsOpen()
{
    return g_db != nullptr && sqlite3_get_autocommit(g_db) == 0;
}

bool BeginTransaction()
{
    // Values a caller bound for its next statement are kept for that statement.
    return RunText(QStringLiteral("BEGIN IMMEDIATE"), {});
}

bool CommitTransaction()
{
    if (RunText(QStringLiteral("COMMIT"), {}))
        return true;
    const QString commitError = g_lastError;
    const int commitCode = g_lastErrorCode;
    // No transaction may outlive its caller: undo what COMMIT could not make permanent.
    if (TransactionIsOpen())
        RunText(QStringLiteral("ROLLBACK"), {});
    g_lastError = commitError;
    g_lastErrorCode = commitCode;
    return false;
}

void RollbackTransaction()
{
    // The error that made the caller roll back stays readable for its message.
    const QString earlierError = g_lastError;
    const int earlierCode = g_lastErrorCode;
    RunText(QStringLiteral("ROLLBACK"), {});
    if (!earlierError.isEmpty()) {
        g_lastError = earlierError;
        g_lastErrorCode = earlierCode;
    }
}

bool BeginSavepoint()
{
    return RunText(QStringLiteral("SAVEPOINT velorane_group"), {});
}

bool ReleaseSavepoint()
{
    return RunText(QStringLiteral("RELEASE velorane_group"), {});
}

void RollbackToSavepoint()
{
    const QString earlierError = g_lastError;
    const int earlierCode = g_lastErrorCode;
    RunText(QStringLiteral("ROLLBACK TO velorane_group"), {});
    RunText(QStringLiteral("RELEASE velorane_group"), {});
    if (!earlierError.isEmpty()) {
        g_lastError = earlierError;
        g_lastErrorCode = earlierCode;
    }
}

} // namespace storage
