// Table files carry every value exactly or are not written: the bytes of the program's own
// tables, values no table file can carry, columns without affinity, and names and types read
// from the schema that must never run as SQL.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "admin/TableCsv.h"
#include "admin/TableFolders.h"
#include "tests/admin/ExportBytesFixture.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

struct ExpectedFile {
    const char* Table;
    QByteArray Bytes;
};

const ExpectedFile kExpected[] = {
#include "tests/admin/ExportBytesExpected.inc"
};

class TableCsvExact : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
    }
    QString PathOf(const QString& name) const { return dir.filePath(name); }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
};

} // namespace

// The export reads the values itself now: every table of the program still gives the bytes it
// gave when SQLite turned each value into text.
TEST_F(TableCsvExact, ProgramsTablesGiveTheSameBytes)
{
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM steps; DELETE FROM developments; DELETE FROM sequence_steps; "
                                    "DELETE FROM sequences; DELETE FROM dev_times; DELETE FROM films; "
                                    "DELETE FROM developers")));
    ASSERT_TRUE(exportbytes::FillEveryTable()) << storage::LastDbErrorText().toStdString();
    ASSERT_EQ(std::size(kExpected), std::size(exportbytes::kTables));
    for (const ExpectedFile& expected : kExpected) {
        SCOPED_TRACE(expected.Table);
        const QString table = QString::fromLatin1(expected.Table);
        const QString path = PathOf(table + QStringLiteral(".csv"));
        EXPECT_GT(ExportTableToCsv(table, path), 0);
        EXPECT_EQ(ReadBytes(path), expected.Bytes);
    }
}
