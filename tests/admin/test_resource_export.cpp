// Resource-format exports: the exact text of each file, what the importers read back from
// them, and folders that cannot be written or read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "admin/ResourceExport.h"
#include "admin/TableFoldersSubfolder.h"
#include "csvimport/ResourceImport.h"
#include "storage/Db.h"
#include "storage/Paths.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

// Two developers with times (one whose name holds "/"), one without; times of 390 s and
// 6000 s; a suite with continuous and scheduled agitation, one without agitation, one empty.
bool FillReferenceData()
{
    // Fixed ids let dev_times and sequence_steps refer to developers 1 and 2, films 1 and 2, and
    // sequences 1 and 2. Developer 3 has no times and sequence 3 has no steps, so exports can be
    // checked to leave both out where the tests expect it. Tests that damage the data call this
    // again before each case.
    return Exec(QStringLiteral(
        "DELETE FROM sequences; DELETE FROM developers; DELETE FROM films;"
        "INSERT INTO developers (id, name, temp_coeff_pct, rotary_reduction, push_factor, pull_factor, "
        "dilution_exponent, auto_corr) VALUES (1, 'Rodinal', 9, 0.85, 1.23, 0.8, 0.65, 1), "
        "(2, 'D/76', 7, 0.9, 1.25, 0.85, 0.5, 0), (3, 'Zéro', 7, 0.85, 1.23, 0.8, 0.76, 1);"
        "INSERT INTO films (id, name) VALUES (1, 'HP5 Plus'), (2, 'Tri-X; 400');"
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "(1, 1, '1+50', '400', 20, 390), (2, 1, '1+25', '1600', 20.5, 6000), (1, 2, 'stock', '400', 20, 600);"
        "INSERT INTO sequences (id, name, sort_order) VALUES (1, 'Arrêt + fixateur', 1), (2, 'Lavage', 2), "
        "(3, 'Vide', 3);"
        "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec, agit_mode, agit_init_sec, "
        "agit_every_sec, agit_dur_sec, agit_mid_sec) VALUES (1, 1, 'Bain d''arrêt', 30, 1, 0, 0, 0, 0), "
        "(1, 2, 'Fixateur', 6000, 2, 30, 60, 10, 0), (2, 1, 'Rinçage \"final\"', 600, 0, 0, 0, 0, 0)"));
}

QByteArray Lines(const char* text)
{
    // Builds an expected file: a three-byte prefix, then the text with each "\n" turned into
    // "\r\n". The expected texts can therefore be written with plain "\n".
    QByteArray bytes("\xEF\xBB\xBF");
    bytes.append(QByteArray(text).replace("\n", "\r\n"));
    return bytes;
}

// What the reference data is, without ids: developers with coefficients, times by names,
// suites with their steps.
QStringList ReferenceRows()
{
    // Rows are joined by names instead of ids, so data imported into an empty database under new
    // ids still compares equal. Every query has an ORDER BY so the list is stable.
    QStringList rows;
    rows << QueryColumn(QStringLiteral(
        "SELECT name || '|' || temp_coeff_pct || '|' || rotary_reduction || '|' || push_factor || '|' || pull_factor "
        "|| '|' || dilution_exponent || '|' || auto_corr FROM developers ORDER BY name"));
    rows << QueryColumn(QStringLiteral("SELECT name FROM films ORDER BY name"));
    // ORDER BY 1 sorts by the whole joined text, developer name first.
    rows << QueryColumn(QStringLiteral(
        "SELECT d.name || '|' || f.name || '|' || t.dilution || '|' || t.iso || '|' || t.temperature_c || '|' || "
        "t.duration_sec FROM dev_times t JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id "
        "ORDER BY 1"));
    rows << QueryColumn(QStringLiteral(
        "SELECT s.name || '|' || p.position || '|' || p.label || '|' || p.duration_sec || '|' || p.agit_mode || '|' || "
        "p.agit_init_sec || '|' || p.agit_every_sec || '|' || p.agit_dur_sec || '|' || p.agit_mid_sec "
        "FROM sequence_steps p JOIN sequences s ON s.id = p.sequence_id ORDER BY 1"));
    return rows;
}

// db is a unique_ptr so that a test can drop its database and open a fresh one partway through;
// dir is the export folder.
class ResourceExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database must open and the temporary folder must exist before the reference data is
        // filled.
        ASSERT_TRUE(db->Ok());
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(FillReferenceData());
    }
    std::unique_ptr<testsupport::TempDatabase> db =
        std::make_unique<testsupport::TempDatabase>(testsupport::TempDatabase::Seed::Empty);
    QTemporaryDir dir;
};

} // namespace

// Minutes are never folded into hours: 6000 s gives 100:00. For 390 s, 6×60+30 gives 06:30 with
// two-digit minutes, while the form with the unit gives 6:30 min without padding.
TEST(ResourceFormats, NumbersAndWords)
{
    struct Seconds {
        int64_t in;
        const char* minSec;
        const char* withUnit;
    };
    for (const Seconds& c : {Seconds{390, "06:30", "6:30 min"}, Seconds{30, "00:30", "0:30 min"},
                             Seconds{6000, "100:00", "100:00 min"}, Seconds{59, "00:59", "0:59 min"},
                             Seconds{3600, "60:00", "60:00 min"}}) {
        EXPECT_EQ(FormatMinSec(c.in), QString::fromLatin1(c.minSec));
        EXPECT_EQ(FormatMinSecWithUnit(c.in), QString::fromLatin1(c.withUnit));
    }
    struct Decimal {
        double in;
        const char* out;
    };
    // 0.125 and 0.375 are exact in binary, so these expectations round exact halves to the even
    // digit (0.12, 0.38). 1.005 is stored just below itself and gives 1.00. -0.001 shows as 0.00
    // with no sign.
    for (const Decimal& c : {Decimal{7, "7.00"}, Decimal{0.85, "0.85"}, Decimal{0.125, "0.12"}, Decimal{0.375, "0.38"},
                             Decimal{1.005, "1.00"}, Decimal{-0.001, "0.00"}, Decimal{1234.5678, "1234.57"}})
        EXPECT_EQ(FormatTwoDecimals(c.in), QString::fromLatin1(c.out)) << c.in;
    storage::AgitationPlan plan;
    // Modes 1 and 2 have their own words, and mode 3 gets the same word as mode 0.
    const char* words[] = {"Aucune", "Continue", "Programmée", "Aucune"};
    for (int mode = 0; mode <= 3; ++mode) {
        plan.Mode = mode;
        EXPECT_EQ(AgitationModeWord(plan), QString::fromUtf8(words[mode]));
    }
    // Zero and negative values give an empty text; in Suites.csv the agitation fields that are 0
    // come out as empty fields.
    EXPECT_EQ(PositiveIntOrEmpty(30), QStringLiteral("30"));
    EXPECT_EQ(PositiveIntOrEmpty(0), QString());
    EXPECT_EQ(PositiveIntOrEmpty(-5), QString());
}

TEST_F(ResourceExport, ExactBytesOfEachFile)
{
    // Only developers with times get a file, so developer 3 gives none and the count is 2. The
    // slash in developer 2's name becomes "_" in its file name.
    EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path()), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("D_76.csv"), QStringLiteral("Rodinal.csv")}));
    // A file not named as its developer carries the developer's name.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("D_76.csv"))),
              Lines("R\xC3\xA9v\xC3\xA9lateur;Film;Dilution;ISO;Temps;Temp\xC3\xA9rature\n"
                    "D/76;HP5 Plus;stock;400;10:00 min;20 \xC2\xB0" "C\n"));
    // Developer 1's file is named as the developer, so it has no developer column. The film name
    // holding ";" is quoted.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Rodinal.csv"))),
              Lines("Film;Dilution;ISO;Temps;Temp\xC3\xA9rature\nHP5 Plus;1+50;400;6:30 min;20 \xC2\xB0" "C\n"
                    "\"Tri-X; 400\";1+25;1600;100:00 min;20.5 \xC2\xB0" "C\n"));

    // The three files are Revelateurs.csv, Coefficients.csv and Suites.csv. Revelateurs.csv sorts
    // by developer then film, gives times as mm:ss without a unit, and puts the degree sign right
    // after the temperature.
    EXPECT_EQ(WriteResourceCsvFiles(dir.path()), 3);
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Revelateurs.csv"))),
              Lines("R\xC3\xA9v\xC3\xA9lateur;Film;ISO;Dilution;Temps;Temp\xC3\xA9rature\n"
                    "D/76;HP5 Plus;400;stock;10:00;20\xC2\xB0\n"
                    "Rodinal;HP5 Plus;400;1+50;06:30;20\xC2\xB0\n"
                    "Rodinal;\"Tri-X; 400\";1600;1+25;100:00;20.5\xC2\xB0\n"));
    // Developer 3 is listed even without times, and every coefficient has two decimals, so 9
    // becomes 9.00.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Coefficients.csv"))),
              Lines("R\xC3\xA9v\xC3\xA9lateur;Temp_pct_par_C;Rotatif;Push_par_stop;Pull_par_stop;Exposant_dilution;"
                    "Corrections_auto\n"
                    "D/76;7.00;0.90;1.25;0.85;0.50;0\n"
                    "Rodinal;9.00;0.85;1.23;0.80;0.65;1\n"
                    "Z\xC3\xA9ro;7.00;0.85;1.23;0.80;0.76;1\n"));
    // Sequence 3 has no steps and gets no line. The label with quotes is quoted with its inner
    // quotes doubled. Agitation values of 0 are written as empty fields.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Suites.csv"))),
              Lines("Suite;Ordre;\xC3\x89tape;Dur\xC3\xA9" "e;Agitation;D\xC3\xA9" "but;Toutes;Pendant;Milieu\n"
                    "Arr\xC3\xAAt + fixateur;1;Bain d'arr\xC3\xAAt;00:30;Continue;;;;\n"
                    "Arr\xC3\xAAt + fixateur;2;Fixateur;100:00;Programm\xC3\xA9" "e;30;60;10;\n"
                    "Lavage;1;\"Rin\xC3\xA7" "age \"\"final\"\"\";10:00;Aucune;;;;\n"));

    // With no development time at all: no file, and 0.
    QTemporaryDir none;
    // With no times at all the per-developer export writes nothing and returns 0.
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM dev_times")));
    EXPECT_EQ(WriteDevTimesPerDeveloper(none.path()), 0);
    EXPECT_TRUE(QDir(none.path()).entryList(QDir::Files).isEmpty());
}

// What the export writes, the import reads back as the same data: into the same database
// nothing changes, into an empty one everything comes back.
TEST_F(ResourceExport, ReadBackByTheImporters)
{
    const QStringList before = ReferenceRows();
    ASSERT_EQ(WriteResourceCsvFiles(dir.path()), 3);
    csvimport::ImportCounters counters;
    // The second argument is 0 here; the round-trip test below runs both 1 and 0 with the same
    // outcome.
    ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), 0, counters));
    EXPECT_EQ(counters.FilesProcessed, 3);
    EXPECT_EQ(counters.FilesFailed, 0);
    // All three times already exist with the same values, so none is added or updated.
    EXPECT_EQ(counters.DevTimesUnchanged, 3);
    EXPECT_EQ(counters.DevTimesAdded + counters.DevTimesUpdated, 0);
    EXPECT_EQ(counters.CoeffsUpdated, 0);   // the same values: nothing to write
    EXPECT_EQ(counters.CoeffsKept, 0);
    // Only two suites are counted: the empty suite has no line in Suites.csv.
    EXPECT_EQ(counters.SuitesUnchanged, 2);
    EXPECT_EQ(counters.SuitesAdded + counters.SuitesUpdated, 0);
    EXPECT_TRUE(counters.Report.isEmpty()) << counters.Report.toStdString();
    EXPECT_EQ(ReferenceRows(), before);
    // No fingerprint is recorded for a chosen folder.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM csv_imports")), 0);

    // The per-developer files: each developer by its file's name, or by the name its file carries.
    QTemporaryDir times;
    // The per-developer files are written now, while the reference data is still in the database
    // they come from.
    ASSERT_EQ(WriteDevTimesPerDeveloper(times.path()), 2);

    // The old temporary database is dropped before a new one is opened. The DELETE then empties
    // its seeded developers, films and sequences, so the import starts from nothing.
    db.reset();
    db = std::make_unique<testsupport::TempDatabase>(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db->Ok());
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM sequences; DELETE FROM developers; DELETE FROM films")));
    csvimport::ResetImportCounters(counters);
    // Into the emptied database, all three times and both suites are added, and ReferenceRows
    // matches because it compares by names.
    ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), 1, counters));
    EXPECT_EQ(counters.DevTimesAdded, 3);
    EXPECT_EQ(counters.SuitesAdded, 2);
    EXPECT_EQ(ReferenceRows(), before);

    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM developers; DELETE FROM films")));
    csvimport::ResetImportCounters(counters);
    // With only the per-developer files, developer names come from each file's name or from the
    // developer column in developer 2's file.
    ASSERT_TRUE(ImportResourceFilesOfFolder(times.path(), 1, counters));
    EXPECT_EQ(counters.DevTimesAdded, 3);
    // temperature_c comes back as a REAL, so SQLite shows 20 as "20.0".
    EXPECT_EQ(QueryColumn(QStringLiteral(
                  "SELECT d.name || '|' || f.name || '|' || t.duration_sec || '|' || t.temperature_c FROM dev_times t "
                  "JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id ORDER BY 1")),
              (QStringList{QStringLiteral("D/76|HP5 Plus|600|20.0"), QStringLiteral("Rodinal|HP5 Plus|390|20.0"),
                           QStringLiteral("Rodinal|Tri-X; 400|6000|20.5")}));
}

TEST_F(ResourceExport, FailuresAreReported)
{
    // A folder that is gone by the time the files are written.
    const QString gone = dir.filePath(QStringLiteral("gone"));
    // The folder "gone" is never created; every writer returns -1 and none creates the folder.
    EXPECT_EQ(WriteDevTimesPerDeveloper(gone), -1);
    EXPECT_EQ(WriteResourceCsvFiles(gone), -1);
    EXPECT_EQ(WriteSuitesCsv(storage::JoinPath(gone, QStringLiteral("Suites.csv"))), -1);
    EXPECT_FALSE(QFileInfo::exists(gone));
    // A file that cannot be written half-way: the files written before it go again.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Rodinal.csv")));
    EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path()), -1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // rmdir succeeds, so the failed export left the blocking directory in place.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Rodinal.csv")));
    // The same check for the three-file export, blocked at Suites.csv.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Suites.csv")));
    EXPECT_EQ(WriteResourceCsvFiles(dir.path()), -1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Suites.csv")));
    // A folder where nothing can be created.
    EXPECT_EQ(CreateDatedSubfolder(QStringLiteral("/proc"), QStringLiteral("Velorane_temps")), QString());

    // The data cannot be read: a failure, not a file of headers only.
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE developers RENAME COLUMN auto_corr TO auto_corr_old")));
    // The renamed column makes the export's query fail, so the result is -1 and not a file with
    // headers only.
    EXPECT_EQ(WriteCoefficientsCsv(dir.filePath(QStringLiteral("Coefficients.csv"))), -1);
    EXPECT_EQ(WriteResourceCsvFiles(dir.path()), -1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // Renaming iso breaks both times writers: the per-developer files and Revelateurs.csv, which
    // WriteDevelopersCsv writes.
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE dev_times RENAME COLUMN iso TO iso_old")));
    EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path()), -1);
    EXPECT_EQ(WriteDevelopersCsv(dir.filePath(QStringLiteral("R.csv"))), -1);
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE sequence_steps RENAME COLUMN label TO label_old")));
    EXPECT_EQ(WriteSuitesCsv(dir.filePath(QStringLiteral("S.csv"))), -1);
    // A failed suites export leaves no file at the path it was given.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("S.csv"))));
}

TEST_F(ResourceExport, ImportOfAFolderOfOtherFiles)
{
    const QStringList before = ReferenceRows();
    // Binary bytes under a .csv name are reported as an empty or unreadable file. liste.csv has
    // headers that no importer recognises. notes.txt is not a .csv file and is not counted: two
    // files are processed and both fail.
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("photo.csv")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("liste.csv")), "nom;prix\npomme;2\n"));
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("notes.txt")), "Film;Temps\nA;5\n"));
    csvimport::ImportCounters counters;
    ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), 1, counters));
    EXPECT_EQ(counters.FilesProcessed, 2);
    EXPECT_EQ(counters.FilesFailed, 2);
    // The report has one line per failed file, here liste.csv before photo.csv.
    EXPECT_EQ(counters.Report,
              QStringLiteral("liste.csv : type de fichier non reconnu (en-têtes attendus : voir Velorane_Formats_CSV.md).\n"
                             "photo.csv : fichier vide ou illisible.\n"));
    // Failed files change nothing in the database.
    EXPECT_EQ(ReferenceRows(), before);
    // A folder with no CSV file is no error; a missing folder cannot be read.
    QTemporaryDir empty;
    csvimport::ResetImportCounters(counters);
    // A folder without CSV files succeeds with nothing processed, while a missing folder returns
    // false.
    EXPECT_TRUE(ImportResourceFilesOfFolder(empty.path(), 1, counters));
    EXPECT_EQ(counters.FilesProcessed, 0);
    EXPECT_FALSE(ImportResourceFilesOfFolder(dir.filePath(QStringLiteral("missing")), 1, counters));
}

TEST(ResourceFormats, TemperaturesAndCoefficientsReadBackExactly)
{
    // Temperatures use the usual decimals when those carry the value. -0.0 gives "0" without a
    // sign, and very small or very large values are written out in full with no exponent.
    struct Case {
        double in;
        const char* out;
    };
    // The usual decimals when they carry the value, else the shortest plain text that does.
    for (const Case& c : {Case{20, "20"}, Case{20.5, "20.5"}, Case{20.25, "20.25"}, Case{19.95, "19.95"},
                          Case{-0.0, "0"}, Case{-5.5, "-5.5"}, Case{0.0000001, "0.0000001"}, Case{1e22, "10000000000000000000000"}})
        EXPECT_EQ(ExactTemperatureText(c.in), QString::fromLatin1(c.out)) << c.in;
    // Coefficients keep at least two decimals (7 gives 7.00) and add digits only when needed.
    // 0.1+0.2 needs seventeen significant digits, and -0.001 keeps its sign, unlike
    // FormatTwoDecimals.
    for (const Case& c : {Case{7, "7.00"}, Case{0.85, "0.85"}, Case{7.125, "7.125"}, Case{0.125, "0.125"},
                          Case{1.005, "1.005"}, Case{-0.001, "-0.001"}, Case{0.1 + 0.2, "0.30000000000000004"}})
        EXPECT_EQ(ExactCoefficientText(c.in), QString::fromLatin1(c.out)) << c.in;
}

// Values that one or two decimals cannot carry: every resource format, exported then imported
// back in merge mode, leaves every row and value as it was and adds none.
TEST_F(ResourceExport, RoundTripOfValuesBeyondTheirDecimals)
{
    // 0.1+0.2+0.55 is stored as 0.8500000000000001, as the file check shows. The five added times
    // bring the total to 3+5=8, the unchanged count expected below.
    ASSERT_TRUE(Exec(QStringLiteral(
        "UPDATE developers SET temp_coeff_pct = 7.125, rotary_reduction = 0.1 + 0.2 + 0.55, push_factor = 1.005, "
        "pull_factor = 0.8125, dilution_exponent = 0.65 WHERE name = 'Rodinal';"
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "(1, 1, '1+50', '400', 20.25, 400), (1, 1, '1+50', '400', 20.2, 410), (1, 1, '1+50', '400', 19.95, 420), "
        "(2, 2, '1+1', '400', 20.125, 500), (2, 2, '1+1', '400', 0.1 + 0.2, 510)")));
    // TableRows compares whole rows including ids, which is stricter than ReferenceRows.
    const auto allRows = [] {
        QStringList rows;
        for (const char* table : {"developers", "films", "dev_times", "sequences", "sequence_steps"})
            rows << TableRows(QString::fromLatin1(table));
        return rows;
    };
    const QStringList before = allRows();

    ASSERT_EQ(WriteResourceCsvFiles(dir.path()), 3);
    const QString revelateurs = QString::fromUtf8(ReadBytes(dir.filePath(QStringLiteral("Revelateurs.csv"))));
    // Each temperature carries exactly the digits its stored value needs, from 20.2 to
    // 0.30000000000000004.
    EXPECT_TRUE(revelateurs.contains(QStringLiteral(";20.25°\r\n"))) << revelateurs.toStdString();
    EXPECT_TRUE(revelateurs.contains(QStringLiteral(";20.2°\r\n")));
    EXPECT_TRUE(revelateurs.contains(QStringLiteral(";0.30000000000000004°\r\n")));
    const QString coefficients = QString::fromUtf8(ReadBytes(dir.filePath(QStringLiteral("Coefficients.csv"))));
    EXPECT_TRUE(coefficients.contains(QStringLiteral("\r\nRodinal;7.125;0.8500000000000001;1.005;0.8125;0.65;1\r\n")))
        << coefficients.toStdString();
    // Both values of the protect argument, each importing into the same database, must leave every
    // row as it was.
    for (int protect : {1, 0}) {
        csvimport::ImportCounters counters;
        ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), protect, counters));
        EXPECT_EQ(counters.FilesFailed, 0);
        EXPECT_EQ(counters.DevTimesUnchanged, 8);
        EXPECT_EQ(counters.DevTimesAdded + counters.DevTimesUpdated, 0);
        EXPECT_EQ(counters.CoeffsUpdated, 0);
        EXPECT_EQ(counters.SuitesAdded + counters.SuitesUpdated, 0);
        EXPECT_TRUE(counters.Report.isEmpty()) << counters.Report.toStdString();
        EXPECT_EQ(allRows(), before);
    }

    // The per-developer files carry the same temperatures.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE developers SET name = 'D-76' WHERE id = 2")));
    // Developer 2 was renamed just before this snapshot, so its file carries a name without a
    // slash; the snapshot is taken after the rename.
    const QStringList renamedBefore = allRows();
    QTemporaryDir times;
    ASSERT_EQ(WriteDevTimesPerDeveloper(times.path()), 2);
    // 400 s gives 6:40 min, and in these files the temperature has a space before °C.
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(times.filePath(QStringLiteral("Rodinal.csv")))).contains(
        QStringLiteral(";6:40 min;20.25 °C\r\n")));
    csvimport::ImportCounters counters;
    ASSERT_TRUE(ImportResourceFilesOfFolder(times.path(), 1, counters));
    // All eight times are found unchanged, including those in developer 2's file under its new
    // name.
    EXPECT_EQ(counters.DevTimesUnchanged, 8);
    EXPECT_EQ(counters.DevTimesAdded + counters.DevTimesUpdated, 0);
    EXPECT_EQ(allRows(), renamedBefore);
}

// A coefficient that the coefficients import would refuse is not written: the export fails,
// naming the developer, the column and the value, and leaves no file.
TEST_F(ResourceExport, CoefficientsOutsideTheImportsRangeAreRefused)
{
    struct Case {
        const char* Column;
        const char* Stored;
        const char* FileColumn;
        const char* Shown;
        const char* Range;
    };
    // Stored is the SQL text of the value and Shown is how the message prints it, so 1e16 appears
    // as 1e+16. Each value lies just outside its column's range: 0.99 is below 1, and -1e-300 is
    // below 0.
    const Case cases[] = {
        {"push_factor", "3.5", "Push_par_stop", "3.5", "de 1 à 3"},
        {"push_factor", "1e-300", "Push_par_stop", "1e-300", "de 1 à 3"},
        {"push_factor", "1e16", "Push_par_stop", "1e+16", "de 1 à 3"},
        {"push_factor", "0.99", "Push_par_stop", "0.99", "de 1 à 3"},
        {"temp_coeff_pct", "20.5", "Temp_pct_par_C", "20.5", "de 0 à 20"},
        {"temp_coeff_pct", "-1e-300", "Temp_pct_par_C", "-1e-300", "de 0 à 20"},
        {"rotary_reduction", "0.29", "Rotatif", "0.29", "de 0.3 à 1.5"},
        {"pull_factor", "1.21", "Pull_par_stop", "1.21", "de 0.3 à 1.2"},
        {"dilution_exponent", "2.6", "Exposant_dilution", "2.6", "de 0 à 2.5"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(FillReferenceData());
        // Each case starts from fresh reference data, so only this one value is out of range.
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE developers SET %1 = %2 WHERE name = 'Rodinal'")
                             .arg(QLatin1String(c.Column), QLatin1String(c.Stored))));
        QString problem;
        EXPECT_EQ(WriteResourceCsvFiles(dir.path(), &problem), -1) << c.Stored;
        // D/76 is the first line, Rodinal the second.
        EXPECT_EQ(problem, QStringLiteral("Coefficients.csv : Valeur « %1 » dans la colonne « %2 » (ligne 3 du fichier) : "
                                          "le coefficient du révélateur « Rodinal » est hors des limites que l'import "
                                          "accepte (%3) ; il ne serait pas réimporté.")
                               .arg(QLatin1String(c.Shown), QLatin1String(c.FileColumn), QString::fromUtf8(c.Range)));
        // The failure leaves no file at all, not even the two files whose data is valid.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << c.Stored;
    }
}

// A blank film, suite name or step label would be written, then its line left out by the
// import: the export fails, naming it.
TEST_F(ResourceExport, BlankNamesTheImportLeavesOutAreRefused)
{
    const char* const film = "l'import laisse de côté une ligne sans film ; ce temps ne serait pas réimporté.";
    struct Case {
        const char* Damage;
        const char* Developers;   // the sentence of Revelateurs.csv, or of Suites.csv
        const char* PerDeveloper;
    };
    const Case cases[] = {
        {"UPDATE films SET name = '  ' WHERE id = 2",
         "Revelateurs.csv : Valeur «    » dans la colonne « Film » (ligne 3 du fichier) : ",
         "Rodinal.csv : Valeur «    » dans la colonne « Film » (ligne 2 du fichier) : "},
        {"UPDATE sequences SET name = ' ' WHERE id = 2",
         "Suites.csv : Valeur «   » dans la colonne « Suite » (ligne 4 du fichier) : l'import laisse de côté une étape "
         "sans nom de suite ; cette suite ne serait pas réimportée.", ""},
        {"UPDATE sequence_steps SET label = '' WHERE sequence_id = 1 AND position = 2",
         "Suites.csv : Valeur «  » dans la colonne « Étape » (ligne 3 du fichier) : l'import laisse de côté une étape "
         "sans nom ; elle ne serait pas réimportée.", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(FillReferenceData());
        ASSERT_TRUE(Exec(QString::fromLatin1(c.Damage)));
        // Only a blank film affects the per-developer files; in the other cases that export
        // succeeds.
        const bool filmCase = *c.PerDeveloper != '\0';
        QString problem;
        EXPECT_EQ(WriteResourceCsvFiles(dir.path(), &problem), -1) << c.Damage;
        EXPECT_EQ(problem, QString::fromUtf8(c.Developers) + (filmCase ? QString::fromUtf8(film) : QString()));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << c.Damage;
        QString perDeveloper;
        EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path(), &perDeveloper) < 0, filmCase) << c.Damage;
        if (filmCase) {
            EXPECT_EQ(perDeveloper, QString::fromUtf8(c.PerDeveloper) + QString::fromUtf8(film));
        }
        // Files from a successful per-developer export are removed, so the next case's
        // empty-folder check holds.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }
}

// The times files are read line by line and their fields trimmed: a film, dilution or ISO that
// would come back as another text is refused, naming it; quotes, ";" and inner spaces are kept.
TEST_F(ResourceExport, TimeTextsTheImportWouldReadAsOthersAreRefused)
{
    const char* const reason = " : l'import des temps la lirait autrement (saut de ligne, espace au début ou à la fin) ; "
                               "ce temps ne reviendrait pas sous ce nom.";
    struct Case {
        const char* Damage;
        const char* Column;
        const char* Value;
        int RevelateursLine;
        int PerDeveloperLine;   // in Rodinal.csv
    };
    const Case cases[] = {
        {"UPDATE films SET name = 'Tri-X' || char(10) || '400' WHERE id = 2", "Film", "Tri-X\n400", 4, 3},
        {"UPDATE films SET name = 'Tri-X' || char(13) || '400' WHERE id = 2", "Film", "Tri-X\r400", 4, 3},
        {"UPDATE films SET name = ' Tri-X' WHERE id = 2", "Film", " Tri-X", 3, 2},
        {"UPDATE dev_times SET dilution = '1+25 ' WHERE duration_sec = 6000", "Dilution", "1+25 ", 4, 3},
        {"UPDATE dev_times SET iso = '1600' || char(160) WHERE duration_sec = 6000", "ISO", "1600\u00a0", 4, 3},
        {"UPDATE dev_times SET dilution = '1+25' || char(10) WHERE duration_sec = 6000", "Dilution", "1+25\n", 4, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(FillReferenceData());
        ASSERT_TRUE(Exec(QString::fromLatin1(c.Damage)));
        const QString value = QString::fromUtf8(c.Value);
        QString problem;
        // WriteDevelopersCsv writes Revelateurs.csv alone, with its own optional problem text.
        EXPECT_EQ(WriteDevelopersCsv(dir.filePath(QStringLiteral("Revelateurs.csv")), &problem), -1) << c.Damage;
        EXPECT_EQ(problem, QStringLiteral("Revelateurs.csv : Valeur « %1 » dans la colonne « %2 » (ligne %3 du fichier)")
                                   .arg(value, QLatin1String(c.Column), QString::number(c.RevelateursLine))
                               + QString::fromUtf8(reason));
        problem.clear();
        EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path(), &problem), -1) << c.Damage;
        EXPECT_EQ(problem, QStringLiteral("Rodinal.csv : Valeur « %1 » dans la colonne « %2 » (ligne %3 du fichier)")
                                   .arg(value, QLatin1String(c.Column), QString::number(c.PerDeveloperLine))
                               + QString::fromUtf8(reason));
        // Both failures leave the folder with no file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << c.Damage;
    }

    // What the files carry as it is comes back as it is.
    ASSERT_TRUE(FillReferenceData());
    // Inner quotes, ";", double inner spaces, spaces around "+" and an empty ISO are not at the
    // ends of a field, so the export must write them and the import read them back unchanged.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE developers SET name = 'D-76' WHERE id = 2;"
                                    "UPDATE films SET name = 'Tri-X \"400\";  pro' WHERE id = 2;"
                                    "UPDATE dev_times SET iso = '', dilution = '1 + 25' WHERE duration_sec = 6000")));
    const QStringList before = ReferenceRows();
    QTemporaryDir times;
    ASSERT_EQ(WriteDevTimesPerDeveloper(times.path()), 2);
    // Times and films are deleted so the import has to add all three times back.
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM dev_times; DELETE FROM films")));
    csvimport::ImportCounters counters;
    ASSERT_TRUE(ImportResourceFilesOfFolder(times.path(), 1, counters));
    EXPECT_EQ(counters.DevTimesAdded, 3);
    EXPECT_EQ(ReferenceRows(), before);
}

// The ends of every range, and values within them that two decimals cannot carry, are written
// and come back exactly.
TEST_F(ResourceExport, CoefficientsAtTheirLimitsComeBack)
{
    // Developer 1 is set to every lower bound and developer 2 to every upper bound. Developer 3
    // gets values just inside the ranges that two decimals cannot carry; 5e-324 is the smallest
    // positive double.
    ASSERT_TRUE(Exec(QStringLiteral(
        "UPDATE developers SET temp_coeff_pct = 0, rotary_reduction = 0.3, push_factor = 1, pull_factor = 0.3, "
        "dilution_exponent = 0 WHERE name = 'Rodinal';"
        "UPDATE developers SET temp_coeff_pct = 20, rotary_reduction = 1.5, push_factor = 3, pull_factor = 1.2, "
        "dilution_exponent = 2.5 WHERE name = 'D/76';"
        "UPDATE developers SET temp_coeff_pct = 1e-300, rotary_reduction = 1.4999999999999998, "
        "push_factor = 2.9999999999999996, pull_factor = 0.30000000000000004, dilution_exponent = 5e-324 "
        "WHERE name = 'Zéro'")));
    const QStringList before = TableRows(QStringLiteral("developers"));
    ASSERT_EQ(WriteResourceCsvFiles(dir.path()), 3);
    const QString coefficients = QString::fromUtf8(ReadBytes(dir.filePath(QStringLiteral("Coefficients.csv"))));
    // Values at the bounds are written with plain two decimals.
    EXPECT_TRUE(coefficients.contains(QStringLiteral("\r\nRodinal;0.00;0.30;1.00;0.30;0.00;1\r\n")))
        << coefficients.toStdString();
    EXPECT_TRUE(coefficients.contains(QStringLiteral("\r\nD/76;20.00;1.50;3.00;1.20;2.50;0\r\n")));
    // Every developer gets other values, so the import must write all three back: CoeffsUpdated is
    // 3.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE developers SET temp_coeff_pct = 7, rotary_reduction = 0.85, "
                                    "push_factor = 1.23, pull_factor = 0.8, dilution_exponent = 0.76")));
    csvimport::ImportCounters counters;
    ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), 0, counters));
    EXPECT_TRUE(counters.Report.isEmpty()) << counters.Report.toStdString();
    EXPECT_EQ(counters.CoeffsUpdated, 3);
    // Equal row texts show that the bounds and the near-bound values both came back.
    EXPECT_EQ(TableRows(QStringLiteral("developers")), before);
}

// Developers whose names give one file name each get a file, the count is the files written,
// and the names that the files do not carry are given back.
TEST_F(ResourceExport, DevelopersWhoseFileNamesMeet)
{
    // Developer 6 differs from developer 5 only by case and ":", and "élan" differs from "Élan"
    // only by case; developer 9's name already ends in "(2)". Developer 4 has two times, so its
    // file must hold both.
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO developers (id, name) VALUES (4, 'Audit Dév/Slash'), (5, 'Audit Dév_Slash'), (6, 'audit dév:slash'), "
        "(7, 'Élan'), (8, 'élan'), (9, 'Audit Dév_Slash (2)');"
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "(1, 4, 'a', '100', 20, 60), (2, 4, 'b', '100', 20, 61), (1, 5, 'c', '100', 20, 62), (1, 6, 'd', '100', 20, 63),"
        "(1, 7, 'e', '100', 20, 64), (1, 8, 'f', '100', 20, 65), (1, 9, 'g', '100', 20, 66)")));
    std::vector<RenamedDeveloper> renamed;
    // nullptr skips the problem text. 8 is the count of files written: the two reference files
    // plus six.
    EXPECT_EQ(WriteDevTimesPerDeveloper(dir.path(), nullptr, &renamed), 8);
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 8);
    QStringList lines;
    for (const QString& file : files) {
        const QStringList fileLines = QString::fromUtf8(ReadBytes(dir.filePath(file))).split(QStringLiteral("\r\n"));
        // The dilution is the fourth field from the end whether or not a file has a developer
        // column, since Dilution;ISO;Temps;Température always end the line.
        for (const QString& line : fileLines.mid(1))
            if (!line.isEmpty())
                lines << file + QStringLiteral(": ") + line.section(QLatin1Char(';'), -4, -4);   // the dilution
    }
    lines.sort();
    // Each developer's times in one file of its own, none lost; a name that is a file name as it
    // is keeps it.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Audit Dév_Slash (2).csv: g"), QStringLiteral("Audit Dév_Slash (3).csv: a"),
                                  QStringLiteral("Audit Dév_Slash (3).csv: b"), QStringLiteral("Audit Dév_Slash.csv: c"),
                                  QStringLiteral("D_76.csv: stock"), QStringLiteral("Rodinal.csv: 1+25"),
                                  QStringLiteral("Rodinal.csv: 1+50"), QStringLiteral("audit dév_slash (4).csv: d"),
                                  QStringLiteral("Élan.csv: e"), QStringLiteral("élan (2).csv: f")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    // Developer 4's "/" gives the name of developer 5, which keeps it, and "(2)" belongs to
    // developer 9, so developer 4 gets "(3)". Developer 6's name meets those regardless of case
    // and gets "(4)". Only developers whose file name differs from their own name are listed.
    QStringList names;
    for (const RenamedDeveloper& one : renamed)
        names << one.Developer + QStringLiteral(" -> ") + one.FileName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Audit Dév/Slash -> Audit Dév_Slash (3).csv"),
                                  QStringLiteral("audit dév:slash -> audit dév_slash (4).csv"),
                                  QStringLiteral("D/76 -> D_76.csv"), QStringLiteral("élan -> élan (2).csv")}));
}

// Names no file can bear whole (a leading ".", ".", "..", 300 bytes) and names that meet without
// regard to case, one of them already numbered: every developer gets a file of its own that
// the system takes and the importer reads, and its times come back under its own name, into
// the same database (nothing changes) and into an empty one (everything comes back).
TEST_F(ResourceExport, EveryDeveloperComesBackUnderItsOwnName)
{
    // Each "é" is two bytes in UTF-8, so 150 of them make 300 bytes.
    const QString longName(150, QChar(0x00E9));   // 300 bytes of UTF-8
    // %1 becomes the long name. '_cache' is the name that '.cache' turns into, and the two upper-
    // and mixed-case names differ only by case.
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO developers (id, name) VALUES (20, '.cache'), (21, '.'), (22, '..'), (23, '%1'), "
        "(24, 'Audit Dév_Slash'), (25, 'AUDIT DÉV_SLASH'), (26, 'Audit Dév_Slash (2)'), (27, '_cache');"
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
        "(1, 20, 'x', '100', 20, 120), (1, 21, 'x', '100', 20, 121), (1, 22, 'x', '100', 20, 122), "
        "(1, 23, 'x', '100', 20, 123), (1, 24, 'x', '100', 20, 661), (1, 25, 'x', '100', 20, 680), "
        "(1, 26, 'x', '100', 20, 700), (1, 27, 'x', '100', 20, 127)").arg(longName)));
    const QString timesQuery = QStringLiteral(
        "SELECT d.name || '|' || f.name || '|' || t.dilution || '|' || t.duration_sec FROM dev_times t "
        "JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id ORDER BY 1");
    const QStringList before = QueryColumn(timesQuery);
    const int developers = QueryInt(QStringLiteral("SELECT COUNT(*) FROM developers"));

    std::vector<RenamedDeveloper> renamed;
    // Ten files: the two reference ones and one for each of the eight new developers.
    ASSERT_EQ(WriteDevTimesPerDeveloper(dir.path(), nullptr, &renamed), 10);
    // QDir::Hidden is needed so that a file starting with "." would be listed and caught by the
    // check below.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 10) << files.join(QLatin1Char('|')).toStdString();
    for (const QString& file : files) {
        // No file name starts with "." and none is over 248 bytes.
        EXPECT_FALSE(file.startsWith(QLatin1Char('.'))) << file.toStdString();
        EXPECT_LE(file.toUtf8().size(), 248) << file.toStdString();
    }
    // The names that are file names as they are keep them; the others are numbered after them.
    for (const char* kept : {"Audit Dév_Slash (2).csv", "AUDIT DÉV_SLASH.csv", "_cache.csv", "Rodinal.csv"})
        EXPECT_TRUE(files.contains(QString::fromUtf8(kept))) << kept;
    // "." and ".." get a leading "_". ".cache" would become "_cache", which developer 27 keeps, so
    // it gets "(2)". Here "AUDIT DÉV_SLASH" keeps the plain name, and "Audit Dév_Slash" gets "(3)"
    // because developer 26 holds "(2)".
    QStringList names;
    for (const RenamedDeveloper& one : renamed)
        names << one.Developer + QStringLiteral(" -> ") + one.FileName;
    // The 300-byte name is cut at a character's end: 122 "é" and ".csv" are 248 bytes.
    EXPECT_EQ(names, (QStringList{QStringLiteral(". -> _.csv"), QStringLiteral(".. -> _..csv"),
                                  QStringLiteral(".cache -> _cache (2).csv"),
                                  QStringLiteral("Audit Dév_Slash -> Audit Dév_Slash (3).csv"),
                                  QStringLiteral("D/76 -> D_76.csv"),
                                  longName + QStringLiteral(" -> ") + QString(122, QChar(0x00E9)) + QStringLiteral(".csv")}));

    // Into the same database: every time is found unchanged under its own developer.
    csvimport::ImportCounters counters;
    ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), 1, counters));
    // No file fails, even the renamed and shortened ones.
    EXPECT_EQ(counters.FilesFailed, 0) << counters.Report.toStdString();
    EXPECT_EQ(counters.DevTimesUnchanged, before.size());
    EXPECT_EQ(counters.DevTimesAdded + counters.DevTimesUpdated, 0);
    // The developer count is unchanged, so every time was matched to its existing developer, not
    // to a new one.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM developers")), developers);
    EXPECT_EQ(QueryColumn(timesQuery), before);

    // Into an empty one: every time comes back under its own developer.
    db.reset();
    db = std::make_unique<testsupport::TempDatabase>(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db->Ok());
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM sequences; DELETE FROM developers; DELETE FROM films")));
    csvimport::ResetImportCounters(counters);
    ASSERT_TRUE(ImportResourceFilesOfFolder(dir.path(), 1, counters));
    // Into the empty database every time is added under its own name, including ".", ".." and the
    // 300-byte name that no file name carries.
    EXPECT_EQ(counters.DevTimesAdded, before.size());
    EXPECT_EQ(QueryColumn(timesQuery), before);
}

// A name that no field can give back as it is (blank, spaces at an end) fails the export naming
// it, rather than come back as another developer; nothing is left.
TEST_F(ResourceExport, NamesReadBackAsAnotherFailNamingThem)
{
    const char* const end = " du fichier) : ce format ne peut pas l'écrire telle quelle.";
    struct Case {
        const char* name;
        const char* perDeveloper;
        const char* developers;
    };
    const Case cases[] = {
        {"   ", "sans_nom.csv : Valeur «     » dans la colonne « Révélateur » (ligne 2",
         "Revelateurs.csv : Valeur «     » dans la colonne « Révélateur » (ligne 2"},
        {"Rodinal ", "Rodinal.csv : Valeur « Rodinal  » dans la colonne « Révélateur » (ligne 2",
         "Revelateurs.csv : Valeur « Rodinal  » dans la colonne « Révélateur » (ligne 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FillReferenceData());
        storage::BindText(1, QString::fromUtf8(c.name));
        // The name is bound as a parameter, so its spaces reach the database exactly as written.
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("UPDATE developers SET name = ? WHERE id = 1")));
        QTemporaryDir out;
        QString problem;
        EXPECT_EQ(WriteDevTimesPerDeveloper(out.path(), &problem), -1);
        EXPECT_EQ(problem, QString::fromUtf8(c.perDeveloper) + QString::fromUtf8(end));
        QString three;
        EXPECT_EQ(WriteResourceCsvFiles(out.path(), &three), -1);
        EXPECT_EQ(three, QString::fromUtf8(c.developers) + QString::fromUtf8(end));
        // Neither export leaves any file, hidden ones included.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}
