// The database refusing an import: a failed commit, a full disk, another program's lock.
// The file is reported as refused by the database (not as unreadable), nothing of it stays,
// it is retried at the next start, and a failure that would meet every line ends the file at once.
#include <gtest/gtest.h>

#include <chrono>

#include <sqlite3.h>

#include <QTemporaryDir>

#include "csvimport/DevTimesImport.h"
#include "csvimport/ResourceImport.h"
#include "platform/Environment.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

struct RefusalCase {
    const char* fileName;
    const char* content;
    const char* table;   // the table the file writes to
};

const RefusalCase kFiles[] = {
    {"Rodinal.csv", "Film;Dilution;ISO;Temps;Temp\nHP5;1+25;400;11;20\n", "dev_times"},
    {"coeff.csv", "Revelateur;Temp_pct\nXtol;9\n", "developers"},
    {"suites.csv", "Suite;\xc3\x89tape;Dur\xc3\xa9" "e\nFin;Lavage;10\n", "sequences"},
};

QString TimesFile(int lines)
{
    QString text = QStringLiteral("Film;Dilution;ISO;Temps;Temp\n");
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("Film ") + QString::number(i) + QStringLiteral(";1+9;400;6;20\n");
    }
    return text;
}

int g_statements = 0;

int CountStatement(unsigned, void*, void*, void*)
{
    ++g_statements;
    return 0;
}

class ImportRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
    }
    // Another connection holds a read lock, so our COMMIT cannot take the file (no waiting).
    void HoldReadLock()
    {
        storage::SetStatementBusyWaitMs(0);
        ASSERT_EQ(sqlite3_open_v2(db.Path().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void ReleaseReadLock()
    {
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        reader = nullptr;
        storage::SetStatementBusyWaitMs(5000);
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
    sqlite3* reader = nullptr;
};

} // namespace

TEST_F(ImportRefusals, AFailedCommitNamesTheFileAndTheDatabase)
{
    for (const RefusalCase& c : kFiles) {
        SCOPED_TRACE(c.fileName);
        const QString path = WriteFile(dir.path(), QString::fromUtf8(c.fileName), QByteArray(c.content));
        const QString countRows = QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(c.table);
        const int64_t rowsBefore = QueryInt(countRows);
        ImportCounters counters;
        ResetImportCounters(counters);
        HoldReadLock();
        ImportResourceCsvFile(path, 1, counters);
        ReleaseReadLock();
        EXPECT_EQ(counters.FilesFailed, 1);
        EXPECT_EQ(counters.Report, QString::fromUtf8(c.fileName)
                                       + QStringLiteral(" : modifications refusées par la base de données.\n"));
        EXPECT_EQ(counters.DevTimesAdded + counters.CoeffsUpdated + counters.SuitesAdded, 0);
        EXPECT_EQ(QueryInt(countRows), rowsBefore);
        EXPECT_FALSE(storage::TransactionIsOpen());

        // Once the database lets go, the same file goes in.
        ResetImportCounters(counters);
        ImportResourceCsvFile(path, 1, counters);
        EXPECT_EQ(counters.FilesFailed, 0);
        EXPECT_EQ(counters.DevTimesAdded + counters.CoeffsUpdated + counters.SuitesAdded, 1);
    }
}

TEST_F(ImportRefusals, AFullDiskEndsTheFileAtTheFirstRefusedLine)
{
    // The database may not grow: once its pages are full, every new row meets "database or disk
    // is full". A few hundred lines fit; the file must stop at the first refusal, not try the
    // thousands after it.
    const int64_t pages = QueryInt(QStringLiteral("SELECT page_count FROM pragma_page_count"));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("PRAGMA max_page_count = ") + QString::number(pages)), 1);
    const QString path = WriteText(dir.path(), QStringLiteral("Rodinal.csv"), TimesFile(5000));

    g_statements = 0;
    sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_STMT, CountStatement, nullptr);
    DevTimeCounters counters;
    const int result = ImportDevTimesCsv(path, QStringLiteral("Rodinal"), counters);
    sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(DatabaseRefusedFile());
    EXPECT_EQ(counters.Unreadable + counters.Imported, 0);
    EXPECT_LT(g_statements, 2000);   // 5000 lines would take at least 10,000
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM films")), 0);
    EXPECT_FALSE(storage::TransactionIsOpen());
}

TEST_F(ImportRefusals, AFolderImportStopsAtTheFirstLockedFileAndRetriesAll)
{
    for (const RefusalCase& c : kFiles) {
        WriteFile(dir.path(), QString::fromUtf8(c.fileName), QByteArray(c.content));
    }
    platform::SetRawProgramArguments({QStringLiteral("base.db"), QStringLiteral("csv=") + dir.path()});
    const storage::BusyWaitScope shortWait(300);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.Path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    g_statements = 0;
    sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_STMT, CountStatement, nullptr);
    ImportRun run;
    ImportResourceCsvFolder(0, 1, run);
    sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(run.FileCount, 3);
    EXPECT_EQ(run.Counters.FilesFailed, 3);
    EXPECT_LE(g_statements, 2);   // one wait for the lock, not one per file
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM csv_imports")), 0);

    // The next start imports them all.
    ImportResourceCsvFolder(0, 1, run);
    EXPECT_EQ(run.Counters.FilesFailed, 0);
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM csv_imports")), 3);
    platform::SetRawProgramArguments({});
}
