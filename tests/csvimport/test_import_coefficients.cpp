// The coefficients importer against a fresh database.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "csvimport/CoefficientsImport.h"
#include "storage/DevTimes.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

const QString kHeader =
    QStringLiteral("R\u00e9v\u00e9lateur;Temp_pct_par_C;Rotatif;Push_par_stop;Pull_par_stop;Exposant_dilution;"
                   "Corrections_auto\n");

// Columns read back from developers. AutoCorr and UserMark start at -1 so that a stored 0 can be
// told apart from a row that was never read.
struct DeveloperRow {
    double Temp = 0, Rotary = 0, Push = 0, Pull = 0, Exponent = 0;
    int AutoCorr = -1, UserMark = -1;
    bool Found = false;
};

// Binds the name before StartQuery, then reads at most one row. FinishQuery runs whether or not a
// row matched, so a missing developer returns the defaults with Found false.
DeveloperRow ReadDeveloper(const QString& name)
{
    DeveloperRow row;
    storage::BindText(1, name);
    if (storage::StartQuery(QStringLiteral(
            "SELECT temp_coeff_pct, rotary_reduction, push_factor, pull_factor, dilution_exponent, auto_corr, "
            "coeff_user FROM developers WHERE name = ?"))
        && storage::NextRow()) {
        row.Temp = storage::ColumnDouble(0);
        row.Rotary = storage::ColumnDouble(1);
        row.Push = storage::ColumnDouble(2);
        row.Pull = storage::ColumnDouble(3);
        row.Exponent = storage::ColumnDouble(4);
        row.AutoCorr = storage::ColumnInt(5);
        row.UserMark = storage::ColumnInt(6);
        row.Found = true;
    }
    storage::FinishQuery();
    return row;
}

// Imitates an edit made in the application: coeff_user 1 and temp_coeff_pct 11. The 11 differs
// from every file value used below, so a later read shows whether the import overwrote it.
// ASSERT_TRUE here returns only from this helper.
void MarkUserEdited(const QString& name, int autoCorr)
{
    storage::BindInt(1, autoCorr);
    storage::BindText(2, name);
    ASSERT_TRUE(storage::ExecSql(QStringLiteral(
        "UPDATE developers SET coeff_user = 1, temp_coeff_pct = 11, auto_corr = ? WHERE name = ?")));
}

// Each test gets a fresh empty database. The counters are shared by every Import call within that
// test.
class CoefficientsImport : public ::testing::Test {
protected:
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    ImportCounters counters;

    // Clears the counters first, so each check after a call sees only that import. The protect
    // argument is 1 in the tests where user-edited developers are kept and 0 where they are
    // overwritten.
    void Import(const QString& text, int protect)
    {
        ResetImportCounters(counters);
        ImportCoefficientsCsv(text, protect, counters);
    }
};

} // namespace

TEST_F(CoefficientsImport, WritesComparesAndCounts)
{
    ASSERT_TRUE(db.Ok());
    // D-76 uses decimal commas and Rodinal uses points. Push "1,3" and "1.3" both read as 1.3.
    Import(kHeader + QStringLiteral("D-76;9;0,85;1,3;0,75;0,7;1\nRodinal;7;0.85;1.23;0.8;0.76;\n"), 1);
    EXPECT_EQ(counters.CoeffsUpdated, 1);   // Rodinal is created with the defaults: nothing to write
    EXPECT_EQ(counters.FilesFailed, 0);
    EXPECT_TRUE(counters.Report.isEmpty());
    const DeveloperRow d76 = ReadDeveloper(QStringLiteral("D-76"));
    EXPECT_DOUBLE_EQ(d76.Temp, 9);
    EXPECT_DOUBLE_EQ(d76.Push, 1.3);
    EXPECT_DOUBLE_EQ(d76.Pull, 0.75);
    EXPECT_DOUBLE_EQ(d76.Exponent, 0.7);
    EXPECT_EQ(d76.UserMark, 0);
    EXPECT_TRUE(ReadDeveloper(QStringLiteral("Rodinal")).Found);

    // The same file again changes nothing.
    Import(kHeader + QStringLiteral("d-76;9;0,85;1,3;0,75;0,7;1\n"), 1);
    // This passes although the name is written "d-76" in lower case.
    EXPECT_EQ(counters.CoeffsUpdated, 0);

    // 0.0004 in total is no change; 0.001 is one.
    Import(kHeader + QStringLiteral("D-76;9.0002;0.85;1.3;0.7502;0.7;\n"), 1);
    // The total difference is |9.0002 - 9| + |0.7502 - 0.75| = 0.0004, which is below the step
    // that counts as a change.
    EXPECT_EQ(counters.CoeffsUpdated, 0);
    // A difference below that step is not written at all: the stored 9 stays, not 9.0002.
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("D-76")).Temp, 9);
    Import(kHeader + QStringLiteral("D-76;9.001;0.85;1.3;0.75;0.7;\n"), 1);
    EXPECT_EQ(counters.CoeffsUpdated, 1);
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("D-76")).Temp, 9.001);
}

TEST_F(CoefficientsImport, ProtectedDevelopersKeptOrReplaced)
{
    ASSERT_TRUE(db.Ok());
    Import(kHeader + QStringLiteral("Xtol;8;0.85;1.25;0.8;0.7;1\n"), 1);
    MarkUserEdited(QStringLiteral("Xtol"), 0);

    // Protected: neither the coefficients nor auto_corr change.
    Import(kHeader + QStringLiteral("Xtol;8;0.85;1.25;0.8;0.7;1\n"), 1);
    // The user mark from MarkUserEdited makes the row kept under protect 1.
    EXPECT_EQ(counters.CoeffsKept, 1);
    EXPECT_EQ(counters.CoeffsUpdated, 0);
    DeveloperRow row = ReadDeveloper(QStringLiteral("Xtol"));
    EXPECT_DOUBLE_EQ(row.Temp, 11);
    EXPECT_EQ(row.AutoCorr, 0);
    EXPECT_EQ(row.UserMark, 1);
    // The report text gives the kept count.
    EXPECT_NE(ImportReportText(counters).indexOf(QStringLiteral("1 conservé(s) (modifiés dans l'application)")), -1);

    // Forced: the file's values, the mark cleared, and counted even when the values are equal.
    Import(kHeader + QStringLiteral("Xtol;8;0.85;1.25;0.8;0.7;1\n"), 0);
    EXPECT_EQ(counters.CoeffsUpdated, 1);
    row = ReadDeveloper(QStringLiteral("Xtol"));
    EXPECT_DOUBLE_EQ(row.Temp, 8);
    EXPECT_EQ(row.AutoCorr, 1);
    EXPECT_EQ(row.UserMark, 0);

    MarkUserEdited(QStringLiteral("Xtol"), 1);
    // This puts temp back to the file's 8, so every value equals the file. The forced import still
    // counts one update, because it clears the mark.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("UPDATE developers SET temp_coeff_pct = 8 WHERE name = 'Xtol'")));
    Import(kHeader + QStringLiteral("Xtol;8;0.85;1.25;0.8;0.7;1\n"), 0);
    EXPECT_EQ(counters.CoeffsUpdated, 1);
    EXPECT_EQ(ReadDeveloper(QStringLiteral("Xtol")).UserMark, 0);
}

TEST_F(CoefficientsImport, RangesDefaultsAndAutomaticCorrections)
{
    ASSERT_TRUE(db.Ok());
    // Only the two required columns: the other coefficients take the defaults, auto_corr untouched.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral(
        "INSERT INTO developers (name, rotary_reduction, push_factor, auto_corr) VALUES ('Perceptol', 1.1, 2, 0)")));
    // Comma-separated, with the unaccented aliases Revelateur and Temp_pct. The stored rotary 1.1
    // and push 2 are replaced by the defaults 0.85, 1.23, 0.8 and 0.76. auto_corr stays 0 because
    // the file has no such column.
    Import(QStringLiteral("Revelateur,Temp_pct\nPerceptol,12\n"), 1);
    DeveloperRow row = ReadDeveloper(QStringLiteral("Perceptol"));
    EXPECT_DOUBLE_EQ(row.Temp, 12);
    EXPECT_DOUBLE_EQ(row.Rotary, 0.85);
    EXPECT_DOUBLE_EQ(row.Push, 1.23);
    EXPECT_DOUBLE_EQ(row.Pull, 0.8);
    EXPECT_DOUBLE_EQ(row.Exponent, 0.76);
    EXPECT_EQ(row.AutoCorr, 0);

    struct Case {
        const char* line;
        bool accepted;
    };
    // Temp is accepted from 0 to 20; 20.5 and -0.1 are refused. Rotary 0.3 to 1.5 is accepted and
    // 0.29 refused. Push 0.99 and pull 1.21 are refused, push 3 is accepted. Exponent 2.5 is
    // accepted and 2.51 refused. An empty name, or an empty or non-numeric temp, is refused. A
    // non-numeric rotary such as "abc" still lets the row through. Each refused row adds a report
    // line.
    const Case cases[] = {
        {"A;20;;;;;", true},       {"A;20.5;;;;;", false},   {"A;0;;;;;", true},      {"A;-0.1;;;;;", false},
        {"A;;;;;;", false},        {"A;x;;;;;", false},      {";7;;;;;", false},      {"A;7;0.3;;;;", true},
        {"A;7;0.29;;;;", false},   {"A;7;1.5;;;;", true},    {"A;7;;0.99;;;", false}, {"A;7;;3;;;", true},
        {"A;7;;;1.21;;", false},   {"A;7;;;;2.5;", true},    {"A;7;;;;2.51;", false}, {"A;7;abc;;;;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The table is emptied before each case, so Found reflects only that case's line.
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM developers")));
        Import(kHeader + QString::fromUtf8(c.line) + QStringLiteral("\n"), 1);
        EXPECT_EQ(ReadDeveloper(QStringLiteral("A")).Found, c.accepted);
        EXPECT_EQ(counters.Report.isEmpty(), c.accepted);
    }

    struct AutoCase {
        const char* field;
        int expected;
    };
    // "oui" and "0" give 0, while "1" and "2" give 1. A blank or empty field leaves the 5 stored
    // beforehand.
    const AutoCase autoCases[] = {{"oui", 0}, {"1", 1}, {"2", 1}, {"0", 0}, {" ", 5}, {"", 5}};
    for (const AutoCase& c : autoCases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM developers")));
        // auto_corr is preset to 5 so that an untouched value can be seen.
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("INSERT INTO developers (name, auto_corr) VALUES ('B', 5)")));
        Import(kHeader + QStringLiteral("B;7;;;;;") + QString::fromUtf8(c.field) + QStringLiteral("\n"), 1);
        EXPECT_EQ(ReadDeveloper(QStringLiteral("B")).AutoCorr, c.expected);
    }
}

TEST_F(CoefficientsImport, ReportsAndColumnChoice)
{
    ASSERT_TRUE(db.Ok());
    // Record numbers count the header as 1, blank records too.
    Import(kHeader + QStringLiteral("A;99;;;;;\n;;\nB;7;;;;;\nC;-3;;;;;\n"), 1);
    EXPECT_EQ(counters.Report, QStringLiteral("Coefficients : ligne 2 ignorée (valeurs absentes ou hors limites).\n"
                                              "Coefficients : ligne 5 ignorée (valeurs absentes ou hors limites).\n"));
    EXPECT_EQ(counters.FilesFailed, 0);

    // Required columns missing: one line, the file failed, nothing written.
    Import(QStringLiteral("Developer;Rotatif\nA;1\n"), 1);
    EXPECT_EQ(counters.Report, QStringLiteral("Coefficients : colonnes Révélateur et Temp_pct_par_C obligatoires.\n"));
    EXPECT_EQ(counters.FilesFailed, 1);
    // No header at all: nothing counted.
    Import(QString(), 1);
    EXPECT_EQ(counters.FilesFailed, 0);
    EXPECT_TRUE(counters.Report.isEmpty());

    // Two fields for one role: the leftmost is used; aliases compare after folding.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM developers")));
    // " DÉVELOPPEUR " matches the developer alias after trimming and case and accent folding. Push
    // (1.4) is left of Push_par_stop (2.5), so 1.4 is stored.
    Import(QStringLiteral(" D\u00c9VELOPPEUR ;TEMP_PCT;Push;Push_par_stop\nHC-110;9;1.4;2.5\n"), 1);
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("HC-110")).Push, 1.4);

    // Quoted names may hold the separator and line breaks.
    Import(QStringLiteral("Revelateur;Temp_pct\n\"Ilford; ID-11\n\";6\n"), 1);
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("Ilford; ID-11")).Temp, 6);

    // FindColumnByAliases on its own.
    const CsvFields header{QStringLiteral("x"), QStringLiteral(" \u00c9tape"), QStringLiteral("step")};
    // " Étape" at index 1 matches "etape" after folding. It wins over "step" at index 2 because it
    // is leftmost. Aliases are separated by '|', and -1 means no column matched.
    EXPECT_EQ(FindColumnByAliases(header, QStringLiteral("etape|step")), 1);
    EXPECT_EQ(FindColumnByAliases(header, QStringLiteral("step")), 2);
    EXPECT_EQ(FindColumnByAliases(header, QStringLiteral("none")), -1);
    // A row with no fields, or with only blank or null fields, is blank. Any non-blank field makes
    // the row not blank.
    EXPECT_TRUE(IsBlankRow(CsvFields{}));
    EXPECT_TRUE(IsBlankRow(CsvFields{QStringLiteral(" "), QString()}));
    EXPECT_FALSE(IsBlankRow(CsvFields{QString(), QStringLiteral("a")}));
}

TEST_F(CoefficientsImport, ThirteenthReportLineDropped)
{
    ASSERT_TRUE(db.Ok());
    QString text = kHeader;
    // The fourteen rows all carry temp 50, out of range, on records 2 to 15.
    for (int i = 0; i < 14; ++i) {
        text += QStringLiteral("X;50;;;;;\n");
    }
    Import(text, 1);
    // Only twelve report lines remain, records 2 through 13. Records 14 and 15 are not reported.
    EXPECT_EQ(counters.Report.count(QChar(u'\n')), 12);
    EXPECT_TRUE(counters.Report.endsWith(QStringLiteral("ligne 13 ignorée (valeurs absentes ou hors limites).\n")));
}

// A line the database refuses is not reported as written.
TEST_F(CoefficientsImport, DatabaseFailuresAreNotCountedAsWritten)
{
    ASSERT_TRUE(db.Ok());
    // Xtol gets the default temp 7, which the later reads compare against.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("INSERT INTO developers (name) VALUES ('Xtol')")));
    // The update trigger aborts with an error, while the insert trigger silently drops the new
    // row.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral(
        "CREATE TRIGGER refuse_update BEFORE UPDATE OF temp_coeff_pct ON developers "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END; "
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON developers BEGIN SELECT RAISE(IGNORE); END")));
    // Neither row is counted, yet FilesFailed stays 0, so a refused row does not fail the file.
    Import(kHeader + QStringLiteral("Xtol;9;;;;;\nNouveau;9;;;;;\n"), 1);
    EXPECT_EQ(counters.CoeffsUpdated, 0);
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("Xtol")).Temp, 7);
    EXPECT_FALSE(ReadDeveloper(QStringLiteral("Nouveau")).Found);
    EXPECT_EQ(counters.FilesFailed, 0);
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("DROP TRIGGER refuse_update; DROP TRIGGER refuse_insert")));

    // A transaction that cannot be committed leaves nothing written, and the file counts as
    // failed so that it is read again.
    const storage::BusyWaitScope noWait(0);   // the lock below is met at once
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.Path().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The reader's open transaction holds its shared lock until the COMMIT below. With no busy
    // wait, the import's commit meets that lock at once.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM developers;", nullptr, nullptr, nullptr), SQLITE_OK);
    Import(kHeader + QStringLiteral("Xtol;9;;;;;\n"), 1);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(counters.CoeffsUpdated, 0);
    EXPECT_EQ(counters.FilesFailed, 1);
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("Xtol")).Temp, 7);
    // With the reader closed, the same file now writes and counts one update.
    Import(kHeader + QStringLiteral("Xtol;9;;;;;\n"), 1);
    EXPECT_EQ(counters.CoeffsUpdated, 1);
    EXPECT_DOUBLE_EQ(ReadDeveloper(QStringLiteral("Xtol")).Temp, 9);
}
