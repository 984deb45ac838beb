// The statement facility: binding, multi-statement texts, cursors, transactions, errors.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <sqlite3.h>

#include "storage/Db.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TempDatabase.h"

using namespace storage;

namespace {

class DbFacility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db_.Ok());
        ASSERT_EQ(ExecSql("CREATE TABLE t (a, b)"), 1);
    }

    static std::vector<QString> ColumnA()
    {
        std::vector<QString> values;
        if (StartQuery("SELECT quote(a) FROM t ORDER BY rowid")) {
            while (NextRow())
                values.push_back(ColumnText(0));
            FinishQuery();
        }
        return values;
    }

    testsupport::TempDatabase db_;
};

// A second connection that asks for a write lock without waiting: it fails while the program
// holds any lock on the file.
bool OtherConnectionCanWrite(const QString& path)
{
    sqlite3* other = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok = sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    return ok;
}

} // namespace

TEST_F(DbFacility, BoundValuesOfEveryKindRoundTrip)
{
    const QString text = QStringLiteral("Bain d'arrêt \"5\" ☕ %1");
    BindInt(1, -7);
    BindText(2, text);
    ASSERT_EQ(ExecSql("INSERT INTO t (a, b) VALUES (?, ?)"), 1);
    BindInt64(1, 5'000'000'000LL);
    BindDouble(2, 20.5);
    ASSERT_EQ(ExecSql("INSERT INTO t (a, b) VALUES (?, ?)"), 1);
    BindNull(1);
    BindNull(2);
    ASSERT_EQ(ExecSql("INSERT INTO t (a, b) VALUES (?, ?)"), 1);

    ASSERT_TRUE(StartQuery("SELECT a, b FROM t ORDER BY rowid"));
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(ColumnInt(0), -7);
    EXPECT_EQ(ColumnText(1), text);
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(ColumnInt64(0), 5'000'000'000LL);
    // A value beyond 32 bits is never wrapped into a different number.
    EXPECT_EQ(ColumnInt(0), INT32_MAX);
    EXPECT_DOUBLE_EQ(ColumnDouble(1), 20.5);
    ASSERT_TRUE(NextRow());
    EXPECT_TRUE(ColumnIsNull(0));
    EXPECT_EQ(ColumnInt(0), 0);
    EXPECT_EQ(ColumnInt64(0), 0);
    EXPECT_EQ(ColumnDouble(1), 0.0);
    EXPECT_EQ(ColumnText(1), QString());
    EXPECT_FALSE(NextRow());
    // After the end, and past the last column, reads are harmless zeros.
    EXPECT_EQ(ColumnInt(0), 0);
    EXPECT_EQ(ColumnText(5), QString());
    FinishQuery();
}

TEST_F(DbFacility, BoundValuesApplyToOneRunOnly)
{
    BindInt(1, 7);
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (?)"), 1);
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (?)"), 1);   // nothing bound: NULL

    // Values bound before a failing statement do not leak into the next one either.
    BindInt(1, 8);
    EXPECT_EQ(ExecSql("INSERT INTO missing_table (a) VALUES (?)"), 0);
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (?)"), 1);

    // Nor do values bound for a query.
    BindInt(1, 9);
    EXPECT_EQ(QueryScalarInt("SELECT ?"), 9);
    EXPECT_EQ(QueryScalarInt("SELECT ?"), 0);

    EXPECT_EQ(ColumnA(), (std::vector<QString>{"7", "NULL", "NULL"}));
}

TEST_F(DbFacility, MultiStatementTextRunsInOrderWithTheSameValues)
{
    BindInt(1, 3);
    BindText(2, "x");
    ASSERT_EQ(ExecSql("INSERT INTO t (a, b) VALUES (?, ?); INSERT INTO t (a) VALUES (?);"), 1);
    EXPECT_EQ(ColumnA(), (std::vector<QString>{"3", "3"}));
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM t WHERE b = 'x'"), 1);

    // A later statement may use a table that an earlier one creates, also on a second run.
    const char* createAndFill = "CREATE TABLE u (v); INSERT INTO u VALUES (1)";
    ASSERT_EQ(ExecSql(createAndFill), 1);
    ASSERT_EQ(ExecSql("DROP TABLE u"), 1);
    ASSERT_EQ(ExecSql(createAndFill), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM u"), 1);
}

TEST_F(DbFacility, MultiStatementTextStopsAtFirstFailure)
{
    ASSERT_EQ(ExecSql("CREATE TABLE k (id INTEGER PRIMARY KEY)"), 1);
    EXPECT_EQ(ExecSql("INSERT INTO k VALUES (1); INSERT INTO k VALUES (1); INSERT INTO k VALUES (2)"), 0);
    EXPECT_FALSE(LastDbErrorText().isEmpty());
    // The first statement stays applied, the third never ran.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM k"), 1);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM k WHERE id = 2"), 0);
    // A statement that cannot be prepared stops the text the same way.
    EXPECT_EQ(ExecSql("INSERT INTO k VALUES (3); SELEKT 1; INSERT INTO k VALUES (4)"), 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM k"), 2);
}

TEST_F(DbFacility, StartingAQueryClosesTheOpenOne)
{
    for (int i = 1; i <= 3; ++i) {
        BindInt(1, i);
        ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (?)"), 1);
    }
    ASSERT_TRUE(StartQuery("SELECT a FROM t ORDER BY a"));
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(ColumnInt(0), 1);
    ASSERT_TRUE(StartQuery("SELECT a FROM t ORDER BY a DESC"));
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(ColumnInt(0), 3);
    // A scalar query is a query too.
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM t"), 3);
    EXPECT_FALSE(NextRow());
    // The same text can be started again from its first row.
    ASSERT_TRUE(StartQuery("SELECT a FROM t ORDER BY a"));
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(ColumnInt(0), 1);
    FinishQuery();
}

TEST_F(DbFacility, CursorReleasesItsLockWhenFinishedOrExhausted)
{
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (1); INSERT INTO t (a) VALUES (2)"), 1);
    ASSERT_TRUE(OtherConnectionCanWrite(db_.Path()));

    ASSERT_TRUE(StartQuery("SELECT a FROM t"));
    ASSERT_TRUE(NextRow());
    EXPECT_FALSE(OtherConnectionCanWrite(db_.Path()));   // the open cursor holds a read lock
    FinishQuery();
    EXPECT_TRUE(OtherConnectionCanWrite(db_.Path()));

    // Stepping past the last row releases it even when the caller forgets FinishQuery.
    ASSERT_TRUE(StartQuery("SELECT a FROM t"));
    while (NextRow()) {
    }
    EXPECT_TRUE(OtherConnectionCanWrite(db_.Path()));
}

TEST_F(DbFacility, QueriesThatYieldNothingReadAsZero)
{
    EXPECT_EQ(QueryScalarInt("SELECT a FROM t"), 0);             // no row
    EXPECT_EQ(QueryScalarInt("SELECT nope FROM t"), 0);          // fails
    EXPECT_EQ(QueryScalarInt("SELECT NULL"), 0);
    EXPECT_EQ(QueryScalarInt("SELECT 3000000000"), INT32_MAX);   // never wrapped
    EXPECT_FALSE(StartQuery("SELECT 1; SELECT 2"));              // one statement per query
    EXPECT_FALSE(StartQuery("   "));
    EXPECT_EQ(QueryScalarInt("SELECT 42;  "), 42);               // a trailing ";" is fine
}

TEST_F(DbFacility, DoubleQuotedWordIsAnIdentifierNeverAString)
{
    EXPECT_EQ(ExecSql("INSERT INTO t (a) VALUES (\"not_a_column\")"), 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM t"), 0);
    EXPECT_EQ(ExecSql("INSERT INTO t (a) VALUES ('text')"), 1);
}

TEST_F(DbFacility, LastInsertIdAndChangedRows)
{
    ASSERT_EQ(ExecSql("CREATE TABLE ids (id INTEGER PRIMARY KEY AUTOINCREMENT, v)"), 1);
    ASSERT_EQ(ExecSql("INSERT INTO ids (v) VALUES (1)"), 1);
    ASSERT_EQ(ExecSql("INSERT INTO ids (v) VALUES (1)"), 1);
    EXPECT_EQ(LastInsertId(), 2);
    ASSERT_EQ(ExecSql("UPDATE ids SET v = 2"), 1);
    EXPECT_EQ(ChangedRows(), 2);
    // An id outside the 32-bit ids the program uses is reported as no id.
    ASSERT_EQ(ExecSql("INSERT INTO ids (id, v) VALUES (4000000000, 1)"), 1);
    EXPECT_EQ(LastInsertId(), 0);
}

TEST_F(DbFacility, TransactionCommitsAndRollsBack)
{
    BeginTransaction();
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (1)"), 1);
    EXPECT_TRUE(CommitTransaction());
    BeginTransaction();
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (2)"), 1);
    RollbackTransaction();
    EXPECT_EQ(ColumnA(), (std::vector<QString>{"1"}));
    EXPECT_NE(sqlite3_get_autocommit(DbHandle()), 0);
    // COMMIT without a transaction is a failure, not a success.
    EXPECT_FALSE(CommitTransaction());
}

// A transaction takes the write lock when it begins: it waits there for another program's
// write lock, within the one wait of the scope, and a transaction that reads before it writes
// is not refused when it comes to write.
TEST_F(DbFacility, TransactionWaitsForTheWriteLockWhenItBegins)
{
    {
        testsupport::OtherProgramLock lock(db_.Path(), "BEGIN IMMEDIATE");
        ASSERT_TRUE(lock.Locked());
        std::thread release([&lock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            lock.Release();
        });
        BusyWaitScope wait(5000);
        BeginTransaction();
        EXPECT_TRUE(TransactionIsOpen());
        EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM t"), 0);
        EXPECT_EQ(ExecSql("INSERT INTO t (a) VALUES (1)"), 1) << LastDbErrorText().toStdString();
        EXPECT_TRUE(CommitTransaction());
        release.join();
    }
    EXPECT_EQ(ColumnA(), (std::vector<QString>{"1"}));
    {
        // Held beyond the wait: no transaction, another program's lock said as such.
        testsupport::OtherProgramLock lock(db_.Path(), "BEGIN IMMEDIATE");
        ASSERT_TRUE(lock.Locked());
        BusyWaitScope wait(100);
        BeginTransaction();
        EXPECT_FALSE(TransactionIsOpen());
        EXPECT_TRUE(LastErrorIsBusy());
    }
}

// One step of a write without a transaction may wait twice: first for another program's write
// lock, then, at its commit, for that program's readers. The readers' wait counts from its own
// start: the write is not refused at once as if the readers had been waited for already.
TEST_F(DbFacility, AWriteThatWaitedForTheWriteLockStillWaitsForReaders)
{
    testsupport::OtherProgramLock reader(db_.Path(), "BEGIN; SELECT COUNT(*) FROM t");
    testsupport::OtherProgramLock writer(db_.Path(), "BEGIN IMMEDIATE");
    ASSERT_TRUE(reader.Locked());
    ASSERT_TRUE(writer.Locked());
    std::thread release([&reader, &writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writer.Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader.Release();
    });
    BusyWaitScope wait(5000);
    EXPECT_EQ(ExecSql("INSERT INTO t (a) VALUES (1)"), 1) << LastDbErrorText().toStdString();
    EXPECT_FALSE(wait.ReadersMet);
    release.join();
    EXPECT_EQ(ColumnA(), (std::vector<QString>{"1"}));
}

TEST_F(DbFacility, FailedCommitRollsBackAndReportsFailure)
{
    ASSERT_EQ(ExecSql("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE child (id INTEGER PRIMARY KEY, "
                      "parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"),
              1);
    BeginTransaction();
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (1)"), 1);
    ASSERT_EQ(ExecSql("INSERT INTO child VALUES (1, 99)"), 1);   // checked only at COMMIT
    EXPECT_FALSE(CommitTransaction());
    EXPECT_TRUE(LastDbErrorText().contains("FOREIGN KEY")) << LastDbErrorText().toStdString();
    // No transaction outlives the call, and nothing of it was kept.
    EXPECT_NE(sqlite3_get_autocommit(DbHandle()), 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM child"), 0);
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM t"), 0);
    // The next transaction starts normally.
    BeginTransaction();
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (2)"), 1);
    EXPECT_TRUE(CommitTransaction());
    EXPECT_EQ(ColumnA(), (std::vector<QString>{"2"}));
}

TEST_F(DbFacility, ErrorTextOutlivesTheRollbackAndClearsOnTheNextStatement)
{
    BeginTransaction();
    EXPECT_EQ(ExecSql("INSERT INTO t (zzz) VALUES (1)"), 0);
    const QString error = LastDbErrorText();
    EXPECT_TRUE(error.contains("zzz")) << error.toStdString();
    RollbackTransaction();
    EXPECT_EQ(LastDbErrorText(), error);
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (1)"), 1);
    EXPECT_TRUE(LastDbErrorText().isEmpty());
}

TEST_F(DbFacility, ValuesBoundBeforeBeginAreKeptForTheirStatement)
{
    BindInt(1, 5);
    BeginTransaction();
    ASSERT_EQ(ExecSql("INSERT INTO t (a) VALUES (?)"), 1);
    EXPECT_TRUE(CommitTransaction());
    EXPECT_EQ(ColumnA(), (std::vector<QString>{"5"}));
}

TEST_F(DbFacility, ValueTheDatabaseCannotTakeFailsTheStatementInsteadOfStoringNull)
{
    sqlite3_limit(DbHandle(), SQLITE_LIMIT_LENGTH, 100);
    BindText(1, QString(200, QLatin1Char('x')));
    BindInt(2, 1);
    EXPECT_EQ(ExecSql("INSERT INTO t VALUES (?, ?)"), 0);
    EXPECT_EQ(LastDbErrorText(), QStringLiteral("string or blob too big"));
    BindText(1, QString(200, QLatin1Char('x')));
    EXPECT_FALSE(StartQuery("SELECT ?"));
    sqlite3_limit(DbHandle(), SQLITE_LIMIT_LENGTH, 1000000000);
    EXPECT_EQ(ColumnA(), std::vector<QString>{});
    // The marks were cleared: the next run of the same text binds afresh.
    BindText(1, QStringLiteral("ok"));
    BindInt(2, 2);
    EXPECT_EQ(ExecSql("INSERT INTO t VALUES (?, ?)"), 1);
    EXPECT_EQ(ColumnA(), std::vector<QString>{QStringLiteral("'ok'")});
}

TEST(DbWithoutConnection, EverythingFailsQuietly)
{
    ShutDownDatabase();
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_EQ(DbHandle(), nullptr);
    BindInt(1, 1);
    EXPECT_EQ(ExecSql("SELECT ?"), 0);
    EXPECT_FALSE(LastDbErrorText().isEmpty());
    EXPECT_EQ(QueryScalarInt("SELECT 1"), 0);
    EXPECT_FALSE(StartQuery("SELECT 1"));
    EXPECT_FALSE(NextRow());
    EXPECT_EQ(LastInsertId(), 0);
    EXPECT_EQ(ChangedRows(), 0);
    EXPECT_EQ(ReadSetting("mute_melody", "0"), QString("0"));
    WriteSetting("mute_melody", "1");
    BeginTransaction();
    EXPECT_FALSE(CommitTransaction());
    RollbackTransaction();
    FinishQuery();
    ShutDownDatabase();   // twice is harmless
}

// Another connection holding the write lock: outside a scope every statement waits on its own;
// inside a scope the whole action waits once, and nested scopes never outwait their action.
TEST_F(DbFacility, BusyWaitIsOneBudgetPerScope)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.Path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto elapsedMs = [](auto&& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        return timer.elapsed();
    };

    SetStatementBusyWaitMs(150);
    const qint64 unscoped = elapsedMs([] {
        EXPECT_EQ(ExecSql("INSERT INTO t VALUES (1, 1)"), 0);
        EXPECT_EQ(ExecSql("INSERT INTO t VALUES (2, 2)"), 0);
    });
    EXPECT_GE(unscoped, 280);
    EXPECT_TRUE(LastErrorIsBusy());

    const qint64 scoped = elapsedMs([] {
        BusyWaitScope action(200);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ExecSql("INSERT INTO t VALUES (3, 3)"), 0);
        EXPECT_EQ(action.RemainingMs, 0);
    });
    EXPECT_GE(scoped, 190);
    EXPECT_LT(scoped, 600);

    const qint64 nested = elapsedMs([] {
        BusyWaitScope action(300);
        {
            BusyWaitScope tick(kTickBusyWaitMs);
            EXPECT_EQ(ExecSql("INSERT INTO t VALUES (4, 4)"), 0);
        }
        EXPECT_LE(action.RemainingMs, 300 - kTickBusyWaitMs);
        EXPECT_EQ(ExecSql("INSERT INTO t VALUES (5, 5)"), 0);
        EXPECT_EQ(action.RemainingMs, 0);
    });
    EXPECT_GE(nested, 290);
    EXPECT_LT(nested, 800);

    // Once the lock goes, the same statement succeeds and clears the busy state.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    {
        BusyWaitScope action(kActionBusyWaitMs);
        EXPECT_EQ(ExecSql("INSERT INTO t VALUES (6, 6)"), 1);
    }
    EXPECT_FALSE(LastErrorIsBusy());
    SetStatementBusyWaitMs(5000);
}
