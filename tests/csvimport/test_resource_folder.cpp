// Import of a folder of resource CSV files: order, fingerprints, texts, and the shipped files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "csvimport/ResourceImport.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "storage/Steps.h"
#include "storage/Paths.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

const QString kTimesHeader = QStringLiteral("Film;Dilution;ISO;Temps;Temp\u00e9rature\n");
const QString kCoeffHeader = QStringLiteral("R\u00e9v\u00e9lateur;Temp_pct_par_C;Rotatif\n");
const QString kSuitesHeader = QStringLiteral("Suite;\u00c9tape;Dur\u00e9e\n");

// A times file of 10 readable rows, 2 rows at zero time and 1 unreadable row.
QString TimesFile()
{
    QString text = kTimesHeader;
    for (int i = 1; i <= 10; ++i) {
        text += QStringLiteral("Film ") + QString::number(i) + QStringLiteral(";1+9;400;") + QString::number(i)
            + QStringLiteral(";20\n");
    }
    text += QStringLiteral("Zero A;1+9;400;0:00;20\nZero B;1+9;400;0:00;20\nBad;1+9;400;0;20\n");
    return text;
}

class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(csvDir.isValid());
        platform::SetRawProgramArguments(QStringList());
        storage::WriteSetting(QStringLiteral("csv_import_dir"), csvDir.path());
    }
    void TearDown() override { platform::SetRawProgramArguments(QStringList()); }

    ImportRun Run(int force = 0, int protect = 1)
    {
        ImportRun run;
        ImportResourceCsvFolder(force, protect, run);
        return run;
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir csvDir;
};

} // namespace

TEST_F(ResourceFolder, FolderChoice)
{
    EXPECT_EQ(ResourceCsvFolder(), csvDir.path());
    platform::SetRawProgramArguments(QStringList{QStringLiteral("base.db"), QStringLiteral("csv=/tmp/elsewhere")});
    EXPECT_EQ(ResourceCsvFolder(), QStringLiteral("/tmp/elsewhere"));
    platform::SetRawProgramArguments(QStringList());
    storage::WriteSetting(QStringLiteral("csv_import_dir"), QString());
    EXPECT_EQ(ResourceCsvFolder(), storage::JoinPath(storage::ResourcesFolder(), QStringLiteral("csv")));

    // A folder that does not exist: nothing read, nothing to say in either form.
    storage::WriteSetting(QStringLiteral("csv_import_dir"), csvDir.filePath(QStringLiteral("missing")));
    ImportRun run = Run();
    EXPECT_EQ(run.FolderExists, 0);
    EXPECT_EQ(run.Folder, csvDir.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(ImportSummaryText(run, 1).isEmpty());
    EXPECT_TRUE(ImportSummaryText(run, 0).isEmpty());
    // A folder without CSV files, and a file given as the folder.
    storage::WriteSetting(QStringLiteral("csv_import_dir"), csvDir.path());
    WriteText(csvDir.path(), QStringLiteral("notes.txt"), QStringLiteral("Film;Temps\nA;1\n"));
    run = Run();
    EXPECT_EQ(run.FolderExists, 1);
    EXPECT_EQ(run.FileCount, 0);
    EXPECT_TRUE(ImportSummaryText(run, 1).isEmpty());
    EXPECT_TRUE(ImportSummaryText(run, 0).isEmpty());
    storage::WriteSetting(QStringLiteral("csv_import_dir"), csvDir.filePath(QStringLiteral("notes.txt")));
    EXPECT_EQ(Run().FolderExists, 0);
}

TEST_F(ResourceFolder, ListingAndImportOrder)
{
    const QString folder = csvDir.path();
    // Suites a.csv, times z.csv, coefficients m.csv; each leaves a trace of when it ran.
    WriteText(folder, QStringLiteral("a.csv"), kSuitesHeader + QStringLiteral("Arr\u00eat;Bain;0:30\nArr\u00eat;;1\n"));
    WriteText(folder, QStringLiteral("z.csv"), kTimesHeader + QStringLiteral("HP5 Plus;stock;400;7:30;20\n"));
    WriteText(folder, QStringLiteral("m.csv"), kCoeffHeader + QStringLiteral("Rodinal;9;0.85\nBad;99;1\n"));
    WriteText(folder, QStringLiteral("B.CSV"), QStringLiteral("Nom;Valeur\nx;1\n"));
    // Not taken: hidden files, other extensions, folders named like CSV files.
    WriteText(folder, QStringLiteral(".hidden.csv"), kTimesHeader + QStringLiteral("Hidden;;;5;20\n"));
    WriteText(folder, QStringLiteral("notes.txt"), kTimesHeader + QStringLiteral("Txt;;;5;20\n"));
    WriteText(folder, QStringLiteral("csv"), kTimesHeader + QStringLiteral("NoExt;;;5;20\n"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("x.csv")));
    WriteText(folder + QStringLiteral("/x.csv"), QStringLiteral("inner.csv"), kTimesHeader + QStringLiteral("Inner;;;5;20\n"));

    const ImportRun run = Run();
    EXPECT_EQ(run.FolderExists, 1);
    EXPECT_EQ(run.FileCount, 4);
    EXPECT_EQ(run.Counters.FilesProcessed, 4);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM films")), QStringList{QStringLiteral("HP5 Plus")});
    // z.csv (times) ran before m.csv (coefficients): its developer has the first id.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM developers ORDER BY id")),
              (QStringList{QStringLiteral("z"), QStringLiteral("Rodinal")}));
    // Coefficients before suites, then the unrecognised file, in name order without case.
    EXPECT_EQ(run.Counters.Report,
              QStringLiteral("Coefficients : ligne 3 ignorée (valeurs absentes ou hors limites).\n"
                             "Suites : ligne 3 ignorée (nom, étape ou durée illisible).\n"
                             "B.CSV : type de fichier non reconnu (en-têtes attendus : voir Velorane_Formats_CSV.md).\n"));
    EXPECT_EQ(ImportSummaryText(run, 1),
              QStringLiteral("Import auto : 1 temps, 1 suite(s), 1 coefficient(s), 1 fichier(s) non importé(s)"));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT file_name FROM csv_imports ORDER BY file_name")),
              (QStringList{QStringLiteral("a.csv"), QStringLiteral("m.csv"), QStringLiteral("z.csv")}));
}

TEST_F(ResourceFolder, FingerprintsSkipAndRetry)
{
    const QString folder = csvDir.path();
    const QString times = WriteText(folder, QStringLiteral("Ilfosol 3.csv"), TimesFile());
    WriteText(folder, QStringLiteral("coefficients.csv"), kCoeffHeader + QStringLiteral("Ilfosol 3;8;0.9\n"));
    WriteText(folder, QStringLiteral("suites.csv"), kSuitesHeader + QStringLiteral("Fixateur;Fixateur;5\n"));
    WriteText(folder, QStringLiteral("unknown.csv"), QStringLiteral("a;b\n1;2\n"));
    WriteFile(folder, QStringLiteral("empty.csv"), QByteArray());

    ImportRun run = Run();
    EXPECT_EQ(run.FileCount, 5);
    EXPECT_EQ(run.UnchangedCount, 0);
    EXPECT_EQ(ImportSummaryText(run, 1),
              QStringLiteral("Import auto : 10 temps, 1 suite(s), 1 coefficient(s) (2 ligne(s) à temps nul ignorée(s)), "
                             "2 fichier(s) non importé(s)"));
    EXPECT_EQ(run.Counters.DevTimesUnreadable, 1);
    // Rows for the imported files only; the times file counts its 10 written rows.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT file_name || '=' || imported || '/' || skipped FROM csv_imports "
                                         "ORDER BY file_name COLLATE NOCASE")),
              (QStringList{QStringLiteral("coefficients.csv=0/0"), QStringLiteral("Ilfosol 3.csv=10/0"),
                           QStringLiteral("suites.csv=0/0")}));
    const QString fingerprint =
        QueryText(QStringLiteral("SELECT fingerprint FROM csv_imports WHERE file_name = ?"), QStringLiteral("Ilfosol 3.csv"));
    EXPECT_EQ(fingerprint.size(), 32);
    EXPECT_EQ(fingerprint, fingerprint.toLower());
    EXPECT_EQ(StoredFingerprint(QStringLiteral("Ilfosol 3.csv")), fingerprint);
    EXPECT_TRUE(StoredFingerprint(QStringLiteral("unknown.csv")).isEmpty());

    // Second start: the imported files are skipped; the two that failed are tried again.
    run = Run();
    EXPECT_EQ(run.UnchangedCount, 3);
    EXPECT_EQ(run.Counters.FilesProcessed, 2);
    EXPECT_EQ(run.Counters.FilesFailed, 2);

    // Once the failing files are gone, a start with nothing changed says nothing.
    QFile::remove(folder + QStringLiteral("/unknown.csv"));
    QFile::remove(folder + QStringLiteral("/empty.csv"));
    run = Run();
    EXPECT_EQ(run.UnchangedCount, run.FileCount);
    EXPECT_EQ(run.Counters.FilesProcessed, 0);
    EXPECT_TRUE(ImportSummaryText(run, 1).isEmpty());

    // One byte changed (7 minutes become 8): that file only is imported again.
    QString changed = TimesFile();
    changed.replace(QStringLiteral("Film 7;1+9;400;7;"), QStringLiteral("Film 7;1+9;400;8;"));
    WriteText(folder, QStringLiteral("Ilfosol 3.csv"), changed);
    ASSERT_EQ(QFile(times).size(), TimesFile().toUtf8().size());
    run = Run();
    EXPECT_EQ(run.UnchangedCount, 2);
    EXPECT_EQ(run.Counters.FilesProcessed, 1);
    EXPECT_EQ(run.Counters.DevTimesUpdated, 1);
    EXPECT_EQ(run.Counters.DevTimesUnchanged, 9);
    EXPECT_EQ(ImportSummaryText(run, 1),
              QStringLiteral("Import auto : 1 temps, 0 suite(s), 0 coefficient(s) (2 ligne(s) à temps nul ignorée(s))"));
    EXPECT_NE(StoredFingerprint(QStringLiteral("Ilfosol 3.csv")), fingerprint);

    // Forced: every file again, and the report form names nothing unchanged.
    run = Run(1, 0);
    EXPECT_EQ(run.UnchangedCount, 0);
    EXPECT_EQ(run.Counters.FilesProcessed, 3);
    EXPECT_EQ(run.Counters.DevTimesUnchanged, 10);
    EXPECT_TRUE(ImportSummaryText(run, 0).startsWith(QStringLiteral("3 fichier(s) traité(s).\n\n")));
}

TEST_F(ResourceFolder, KindsFromHeadersAndEncodings)
{
    const QString folder = csvDir.path();
    struct Case {
        const char* header;
        int kind;
    };
    const Case cases[] = {
        {"Suite;Film;Temps", CsvKindSuites},
        {"Developer,Temp_pct_par_C", CsvKindCoefficients},
        {"Film;Temps", CsvKindDevTimes},
        {"Film;Time (min)", CsvKindDevTimes},
        {"R\xC3\xA9v\xC3\xA9lateur;Film", CsvKindDevTimes},
        {"Dev;FILM", CsvKindDevTimes},
        {"Film;Dilution;ISO", CsvKindUnknown},
        {"Films;Temps", CsvKindUnknown},
        {"", CsvKindUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(CsvKindOfHeader(QString::fromUtf8(c.header) + QStringLiteral("\r\nx;y\r\n")), c.kind);
        const QString path = WriteFile(folder, QStringLiteral("k.csv"), QByteArray("\xEF\xBB\xBF") + c.header + "\n");
        EXPECT_EQ(SniffCsvKind(path), c.kind);
    }
    EXPECT_EQ(SniffCsvKind(folder + QStringLiteral("/missing.csv")), CsvKindUnknown);
    QFile::remove(folder + QStringLiteral("/k.csv"));

    // A pipe named like a CSV file is neither sniffed nor read: nothing waits for a writer.
    const QString pipe = folder + QStringLiteral("/pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(SniffCsvKind(pipe), CsvKindUnknown);
    ImportCounters pipeCounters;
    EXPECT_EQ(ImportResourceCsvFile(pipe, 1, pipeCounters), CsvKindUnknown);
    EXPECT_EQ(pipeCounters.Report, QStringLiteral("pipe.csv : fichier vide ou illisible.\n"));
    QFile::remove(pipe);

    // A UTF-16LE times file sniffs as unknown, goes with the last pass and is imported as times.
    const QString u16 = WriteFile(folder, QStringLiteral("D-76.csv"),
                                  Utf16LeWithMark(kTimesHeader + QStringLiteral("Tri-X 400;stock;400;6:45;20\n")));
    EXPECT_EQ(SniffCsvKind(u16), CsvKindUnknown);
    // An ISO-8859-1 suites file is recognised once decoded.
    WriteFile(folder, QStringLiteral("suites.csv"), QByteArray("Suite;\xC9tape;Dur\xE9" "e\nLavage;Lavage;10\n"));
    const ImportRun run = Run();
    EXPECT_EQ(run.Counters.FilesFailed, 0);
    EXPECT_EQ(run.Counters.DevTimesAdded, 1);
    EXPECT_EQ(run.Counters.SuitesAdded, 1);
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT t.duration_sec FROM dev_times t JOIN developers d ON d.id = t.developer_id "
                                      "WHERE d.name = ?"),
                       QStringLiteral("D-76")),
              405);

    // One file at a time, as the administration page uses it.
    ImportCounters counters;
    EXPECT_EQ(ImportResourceCsvFile(folder + QStringLiteral("/missing.csv"), 1, counters), CsvKindUnknown);
    EXPECT_EQ(counters.Report, QStringLiteral("missing.csv : fichier vide ou illisible.\n"));
    EXPECT_EQ(counters.FilesProcessed, 1);
    EXPECT_EQ(counters.FilesFailed, 1);
    // A times file whose name leaves no developer name cannot be read.
    ResetImportCounters(counters);
    const QString nameless = WriteText(folder, QStringLiteral(" .csv"), kTimesHeader + QStringLiteral("A;;;5;20\n"));
    EXPECT_EQ(ImportResourceCsvFile(nameless, 1, counters), CsvKindDevTimes);
    EXPECT_EQ(counters.Report, QStringLiteral(" .csv : fichier illisible.\n"));
    EXPECT_EQ(counters.FilesFailed, 1);
}

// The reference files shipped with the program import cleanly.
TEST_F(ResourceFolder, ShippedReferenceFiles)
{
    storage::WriteSetting(QStringLiteral("csv_import_dir"), QStringLiteral(VELORANE_SOURCE_CSV_DIR));
    ImportRun run = Run();
    EXPECT_EQ(run.FolderExists, 1);
    EXPECT_GE(run.FileCount, 3);
    const ImportCounters& c = run.Counters;
    EXPECT_EQ(c.FilesProcessed, run.FileCount);
    EXPECT_EQ(c.FilesFailed, 0);
    EXPECT_EQ(c.DevTimesUnreadable, 0);
    EXPECT_EQ(c.DevTimesZeroTime, 0);
    EXPECT_EQ(c.DevTimesUpdated, 0) << "two lines of the shipped files share one key";
    EXPECT_TRUE(c.Report.isEmpty()) << c.Report.toStdString();
    EXPECT_GE(c.DevTimesAdded, 200);
    EXPECT_GE(c.SuitesAdded, 3);
    EXPECT_GE(c.CoeffsUpdated, 5);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), c.DevTimesAdded);
    // Every developer named by the times has its coefficients line.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM developers WHERE id IN (SELECT developer_id FROM dev_times) "
                                      "AND ABS(temp_coeff_pct - 7) + ABS(dilution_exponent - 0.76) + "
                                      "ABS(push_factor - 1.23) < 0.0005")),
              0);
    run = Run();
    EXPECT_EQ(run.UnchangedCount, run.FileCount);
    EXPECT_TRUE(ImportSummaryText(run, 1).isEmpty());
}

// Any folder, with each fingerprint policy: same order, fingerprints used or left alone.
TEST_F(ResourceFolder, AnyFolderWithEachFingerprintPolicy)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString folder = other.path();
    WriteText(folder, QStringLiteral("a.csv"), kSuitesHeader + QStringLiteral("Fixateur;Fixateur;5\n"));
    WriteText(folder, QStringLiteral("z.csv"), kTimesHeader + QStringLiteral("HP5 Plus;stock;400;7:30;20\n"));
    WriteText(folder, QStringLiteral("m.csv"), kCoeffHeader + QStringLiteral("Rodinal;9;0.85\n"));
    WriteText(folder, QStringLiteral("notes.txt"), kTimesHeader + QStringLiteral("Txt;;;5;20\n"));

    struct Case {
        FingerprintPolicy policy;
        int64_t processed;   // on a second run over the same files
        int64_t unchanged;
        int64_t rows;        // csv_imports rows afterwards
    };
    const Case cases[] = {
        {FingerprintPolicy::Ignore, 3, 0, 0},
        {FingerprintPolicy::ImportAllRecord, 3, 0, 3},
        {FingerprintPolicy::SkipUnchanged, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM csv_imports")));
        for (int round = 1; round <= 2; ++round) {
            ImportCounters counters;
            int64_t files = -1;
            int64_t unchanged = -1;
            ASSERT_TRUE(ImportCsvFilesOfFolder(folder, c.policy, 0, counters, files, unchanged));
            EXPECT_EQ(files, 3);
            if (round == 2) {
                EXPECT_EQ(counters.FilesProcessed, c.processed);
                EXPECT_EQ(unchanged, c.unchanged);
            }
            EXPECT_EQ(counters.FilesFailed, 0);
        }
        EXPECT_EQ(CountRows(QStringLiteral("csv_imports")), c.rows);
    }
    // Times before coefficients before suites, whatever the names.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM developers ORDER BY id")),
              (QStringList{QStringLiteral("z"), QStringLiteral("Rodinal")}));

    // Counters are added to, not reset: the caller decides.
    ImportCounters counters;
    counters.FilesProcessed = 10;
    int64_t files = 0;
    int64_t unchanged = 0;
    ASSERT_TRUE(ImportCsvFilesOfFolder(folder, FingerprintPolicy::Ignore, 1, counters, files, unchanged));
    EXPECT_EQ(counters.FilesProcessed, 13);

    // A missing folder, or a file given as the folder, cannot be listed.
    EXPECT_FALSE(ImportCsvFilesOfFolder(folder + QStringLiteral("/missing"), FingerprintPolicy::Ignore, 1, counters,
                                        files, unchanged));
    EXPECT_FALSE(ImportCsvFilesOfFolder(folder + QStringLiteral("/a.csv"), FingerprintPolicy::Ignore, 1, counters,
                                        files, unchanged));
    EXPECT_EQ(files, 0);
    EXPECT_EQ(counters.FilesProcessed, 13);
}

namespace {

const QString kProcessSuitesFile = QStringLiteral("Suites_procédés.csv");
const QStringList kBlackAndWhiteSuites{
    QStringLiteral("Arrêt + fixateur + lavage Ilford"), QStringLiteral("Arrêt + fixateur + eau courante"),
    QStringLiteral("Arrêt + fixateur + éliminateur d'hypo"), QStringLiteral("Rinçage à l'eau + fixateur"),
    QStringLiteral("Fixateur Kodak + lavage long"), QStringLiteral("Fixateur seul + lavage")};
const QStringList kProcessSuites{
    QStringLiteral("C-41 standard 37.8 °C"), QStringLiteral("C-41 kit blix 38 °C"),
    QStringLiteral("E-6 kit 3 bains 38 °C"), QStringLiteral("RA-4 papier en tambour 35 °C"),
    QStringLiteral("Révélateur deux bains 21 °C"), QStringLiteral("Monobain N&B (bain unique) 21 °C")};

bool CopyShipped(const QString& name, const QString& folder)
{
    return QFile::copy(QStringLiteral(VELORANE_SOURCE_CSV_DIR) + QLatin1Char('/') + name,
                       folder + QLatin1Char('/') + name);
}

} // namespace

// The black-and-white suites file is the one every earlier database imported: kept byte for byte,
// its fingerprint still matches, and a database that holds it never reads it again (suites the
// user changed are not even reported).
TEST_F(ResourceFolder, ShippedBlackAndWhiteSuitesUnchanged)
{
    EXPECT_EQ(platform::FileMd5Hex(QStringLiteral(VELORANE_SOURCE_CSV_DIR "/Suites.csv")),
              QStringLiteral("eb75885b093379cd470f02b38392ba28"));
}

// A fresh database gets the black-and-white suites first, then the process suites; a database
// made before the process suites shipped gets them at its next start, beside its own suites.
TEST_F(ResourceFolder, ShippedProcessSuitesReachNewAndExistingDatabases)
{
    storage::WriteSetting(QStringLiteral("csv_import_dir"), QStringLiteral(VELORANE_SOURCE_CSV_DIR));
    ImportRun run = Run();
    EXPECT_EQ(run.Counters.FilesFailed, 0);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM sequences ORDER BY sort_order")),
              kBlackAndWhiteSuites + kProcessSuites);
    // Each process suite holds the whole process, its first bath agitated from the start.
    for (const QString& name : kProcessSuites) {
        SCOPED_TRACE(name.toStdString());
        const int64_t id = storage::FindSequenceByName(name);
        ASSERT_GT(id, 0);
        std::vector<storage::StepDef> steps;
        std::vector<storage::UnreadableStep> unreadable;
        storage::LoadStepsOfSequence(id, steps, unreadable);
        EXPECT_TRUE(unreadable.empty());
        EXPECT_GE(steps.size(), 3u);
    }

    // An earlier database: every other shipped file imported, one suite changed by its user.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM sequence_steps; DELETE FROM sequences; "
                                                "DELETE FROM csv_imports")));
    for (const QString& name : QDir(QStringLiteral(VELORANE_SOURCE_CSV_DIR)).entryList(QDir::Files)) {
        if (name != kProcessSuitesFile) {
            ASSERT_TRUE(CopyShipped(name, csvDir.path())) << name.toStdString();
        }
    }
    storage::WriteSetting(QStringLiteral("csv_import_dir"), csvDir.path());
    run = Run();
    EXPECT_EQ(run.Counters.FilesFailed, 0);
    EXPECT_EQ(run.Counters.SuitesAdded, kBlackAndWhiteSuites.size());
    const int64_t mine = storage::FindSequenceByName(kBlackAndWhiteSuites.front());
    storage::StepDef step;
    step.Label = QStringLiteral("Mon fixateur");
    step.DurationSec = 420;
    ASSERT_EQ(storage::ReplaceSequenceSteps(mine, {step}, 1), 1);

    // The new file comes: its suites are added after the user's, nothing else is read or touched.
    ASSERT_TRUE(CopyShipped(kProcessSuitesFile, csvDir.path()));
    run = Run();
    EXPECT_EQ(run.UnchangedCount, run.FileCount - 1);
    EXPECT_EQ(run.Counters.FilesProcessed, 1);
    EXPECT_EQ(run.Counters.FilesFailed, 0);
    EXPECT_EQ(run.Counters.SuitesAdded, kProcessSuites.size());
    EXPECT_EQ(run.Counters.SuitesKept, 0);
    EXPECT_EQ(ImportSummaryText(run, 1), QStringLiteral("Import auto : 0 temps, 6 suite(s), 0 coefficient(s)"));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM sequences ORDER BY sort_order")),
              kBlackAndWhiteSuites + kProcessSuites);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT label FROM sequence_steps WHERE sequence_id = ")
                          + QString::number(mine)),
              QStringList{QStringLiteral("Mon fixateur")});
    EXPECT_EQ(Run().UnchangedCount, run.FileCount);
}
