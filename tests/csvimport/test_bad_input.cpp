// Inputs that must never crash an importer nor leave a transaction or a partial write behind.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTemporaryDir>

#include "csvimport/CoefficientsImport.h"
#include "csvimport/Csv.h"
#include "csvimport/DevTimesImport.h"
#include "csvimport/ResourceImport.h"
#include "csvimport/SuitesImport.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

struct BadInput {
    const char* name;
    QByteArray bytes;
};

// Each input targets the readers: random bytes, unclosed quotes, one line of a megabyte, a
// megabyte of separators and UTF-16 without its mark.
std::vector<BadInput> BadInputs()
{
    // A fixed-seed linear congruential generator gives the same 32768 bytes on every run; each
    // byte is the top 8 bits of the state.
    QByteArray garbage;
    quint32 state = 987654321u;
    for (int i = 0; i < 32768; ++i) {
        state = state * 1664525u + 1013904223u;
        garbage.append(static_cast<char>(state >> 24));
    }
    QByteArray bigLine("Film;Dilution;ISO;Temps;Temp\n");
    bigLine += QByteArray(1 << 20, 'x') + ";1+9;400;6:30;20\n";
    QByteArray separators("Suite;Etape;Duree\n");
    separators += QByteArray(1 << 20, ';') + "\n";
    // Each ASCII byte is followed by a zero byte, as UTF-16 little-endian would write it, but with
    // no byte-order mark in front.
    QByteArray utf16NoMark;
    for (char c : QByteArray("Film;Temps;Temp\nHP5;6;20\n")) {
        utf16NoMark.append(c);
        utf16NoMark.append('\0');
    }
    return {
        {"garbage", garbage},
        {"lone quote", QByteArray("\"")},
        {"quote after header", QByteArray("Suite;Etape;Duree\n\"")},
        {"one megabyte line", bigLine},
        {"one megabyte of separators", separators},
        {"utf16 without mark", utf16NoMark},
    };
}

bool InTransaction()
{
    // SQLite reports autocommit as 0 only while a transaction is open, so a nonzero value means
    // none was left behind.
    return sqlite3_get_autocommit(storage::DbHandle()) == 0;
}

} // namespace

TEST(BadInputs, EveryImporterSurvives)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    for (const BadInput& input : BadInputs()) {
        SCOPED_TRACE(input.name);
        // Each input overwrites the same file; the text is decoded once and handed to the
        // importers that take text.
        const QString path = WriteFile(db.Folder(), QStringLiteral("bad.csv"), input.bytes);
        const QString text = ReadTextFile(path);

        DevTimeCounters times;
        ImportDevTimesCsv(path, QStringLiteral("Bad"), times);
        EXPECT_FALSE(InTransaction());
        // Every imported row must fall into exactly one of added, updated or unchanged, even on
        // bad input.
        EXPECT_EQ(times.Imported, times.Added + times.Updated + times.Unchanged);

        // One set of counters is shared by three importers, so the report limit applies to their
        // combined lines for each input.
        ImportCounters counters;
        ImportCoefficientsCsv(text, 1, counters);
        EXPECT_FALSE(InTransaction());
        ImportSuitesCsv(text, 1, counters);
        EXPECT_FALSE(InTransaction());
        ImportResourceCsvFile(path, 0, counters);
        EXPECT_FALSE(InTransaction());
        EXPECT_LE(counters.Report.count(QChar(u'\n')), 12);
    }
    // The one readable line among them: the megabyte film name is stored whole.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT MAX(LENGTH(name)) FROM films")), 1 << 20);
    // No suite may come out of any input.
    EXPECT_EQ(CountRows(QStringLiteral("sequences")), 0);
}

TEST(BadInputs, Utf16WithoutMarkInTheFolder)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    storage::WriteSetting(QStringLiteral("csv_import_dir"), folder.path());
    for (const BadInput& input : BadInputs()) {
        // Only the UTF-16 input without a mark goes into the import folder.
        if (QByteArray(input.name) == "utf16 without mark") {
            WriteFile(folder.path(), QStringLiteral("Rodinal.csv"), input.bytes);
        }
    }
    // Its zero bytes make it unreadable as a whole.
    ImportRun run;
    ImportResourceCsvFolder(0, 1, run);
    EXPECT_EQ(run.Counters.FilesFailed, 1);
    EXPECT_EQ(run.Counters.Report,
              QStringLiteral("Rodinal.csv : fichier vide ou illisible.\n"));
    // A failed file leaves no import record and no development times.
    EXPECT_EQ(CountRows(QStringLiteral("csv_imports")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 0);
}
