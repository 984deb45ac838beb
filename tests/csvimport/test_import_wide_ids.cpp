// Rows whose ids exceed 32 bits (written by another program or after an explicit id): an import
// must refuse them, never write to the row at the clamped id 2,147,483,647.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "csvimport/ResourceImport.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/StepLoads.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

// One check per case: a row at id 2147483647 and a row at 3000000000, beyond 32 bits, are seeded,
// then a CSV file naming the wide row is imported.
struct WideIdCase {
    // Shown by SCOPED_TRACE, so a failing expectation says which case it came from.
    const char* name;
    const char* rows;        // SQL that writes the row at 2147483647 and the one beyond
    const char* fileName;
    // In every case the file names "Big", the wide row, and never "Real"; a wide id clamped to
    // 2147483647 would land on "Real".
    const char* content;
    const char* untouched;   // query that must still give 1 after the import
    const char* refused;     // query that must give 1: the wide row got nothing
};

// Four import paths: developer coefficients, times whose developer comes from the file name, times
// whose film column names the wide row, and suites.
const WideIdCase kCases[] = {
    {"coefficients",
     "INSERT INTO developers (id, name) VALUES (2147483647, 'Real'), (3000000000, 'Big')",
     "coeff.csv", "Revelateur;Temp_pct\nBig;15\n",
     "SELECT temp_coeff_pct = 7 FROM developers WHERE name = 'Real'",
     "SELECT temp_coeff_pct = 7 FROM developers WHERE name = 'Big'"},
    {"times named after the developer",
     "INSERT INTO developers (id, name) VALUES (2147483647, 'Real'), (3000000000, 'Big')",
     "Big.csv", "Film;Dilution;ISO;Temps;Temp\nHP5;1+9;400;6;20\n",
     "SELECT COUNT(*) = 0 FROM dev_times WHERE developer_id = 2147483647",
     "SELECT COUNT(*) = 0 FROM dev_times"},
    {"times naming the film",
     "INSERT INTO films (id, name) VALUES (2147483647, 'Real'), (3000000000, 'Big')",
     "Rodinal.csv", "Film;Dilution;ISO;Temps;Temp\nBig;1+9;400;6;20\n",
     "SELECT COUNT(*) = 0 FROM dev_times WHERE film_id = 2147483647",
     "SELECT COUNT(*) = 0 FROM dev_times"},
    {"suites",
     "INSERT INTO sequences (id, name) VALUES (2147483647, 'Real'), (3000000000, 'Big');"
     "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec) VALUES "
     "(2147483647, 1, 'Fixateur', 300), (3000000000, 1, 'Lavage', 600)",
     "suites.csv", "Suite;\xc3\x89tape;Dur\xc3\xa9" "e\nBig;Rin\xc3\xa7" "age;1\n",
     "SELECT COUNT(*) = 1 FROM sequence_steps WHERE sequence_id = 2147483647 AND label = 'Fixateur'",
     "SELECT COUNT(*) = 1 FROM sequence_steps WHERE sequence_id = 3000000000 AND label = 'Lavage'"},
};

} // namespace

TEST(WideIds, ImportsNeverReachTheRowAtTheClampedId)
{
    for (const WideIdCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh empty database for each case, so rows seeded or written by one case cannot
        // satisfy the next case's queries.
        testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
        ASSERT_TRUE(db.Ok());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // ExecSql returns 1 on success; on failure the database's last error text is printed with
        // the assertion.
        ASSERT_EQ(storage::ExecSql(QString::fromUtf8(c.rows)), 1) << storage::LastDbErrorText().toStdString();
        const QString path = WriteFile(dir.path(), QString::fromUtf8(c.fileName), QByteArray(c.content));
        ImportCounters counters;
        // Zeroed first so the sum checked after the import counts this file only.
        ResetImportCounters(counters);
        ImportResourceCsvFile(path, 0, counters);
        // Each query yields 1 when its condition holds, e.g. temp_coeff_pct of "Real" is still 7
        // although the coefficients file asked for 15.
        EXPECT_EQ(QueryInt(QString::fromUtf8(c.untouched)), 1);
        EXPECT_EQ(QueryInt(QString::fromUtf8(c.refused)), 1);
        // Zero means no coefficient was updated and no time or suite was added or updated.
        EXPECT_EQ(counters.CoeffsUpdated + counters.DevTimesAdded + counters.SuitesAdded + counters.SuitesUpdated, 0);
    }
}

TEST(WideIds, ListsAndScenarioSuitesSkipWideIds)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    // ExecSql runs the whole semicolon-separated script in one call; 1 means the script succeeded.
    ASSERT_EQ(storage::ExecSql(QStringLiteral(
                  "INSERT INTO developers (id, name) VALUES (2147483647, 'Real'), (3000000000, 'Big');"
                  "INSERT INTO sequences (id, name) VALUES (2147483647, 'Real'), (3000000000, 'Big');"
                  "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec) VALUES "
                  "(2147483647, 1, 'Fixateur', 300), (3000000000, 1, 'Lavage', 600);"
                  "INSERT INTO developments (id, name, sequence_id) VALUES (5, 'Avec suite large', 3000000000);"
                  "INSERT INTO steps (development_id, position, label, duration_sec) VALUES (5, 1, 'Rev', 60)")),
              1);

    std::vector<storage::NamedId> list;
    storage::LoadDeveloperList(list);
    // Only "Real" is listed; "Big" at 3000000000 is left out.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, QStringLiteral("Real"));
    // The same vector is refilled; a size of 1 again shows the load replaces its contents rather
    // than appending.
    storage::LoadSequenceList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Id, 2147483647);
    // Both name lookups of the wide row give 0, not 2147483647.
    EXPECT_EQ(storage::FindSequenceByName(QStringLiteral("Big")), 0);
    EXPECT_EQ(storage::GetOrCreateNamedId(storage::NamedTable::Developers, QStringLiteral("Big")), 0);

    // The scenario's suite cannot be loaded: its own step only, never the suite "Real".
    std::vector<storage::StepDef> steps;
    testsupport::LoadReadableStepsOfDevelopment(5, steps);
    // One step only: neither "Lavage" of the wide suite nor "Fixateur" of "Real" is joined to the
    // scenario's own step.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Label, QStringLiteral("Rev"));
}
