// Texts built from import counters: the start-up line and the multi-line report.
#include <gtest/gtest.h>

#include "csvimport/ImportReport.h"

using namespace csvimport;

// The start-up form (second argument 1) is a single line. Its time count adds added and updated
// times, 5 + 2 = 7, and leaves out the 9 unchanged ones. Suites are SuitesAdded here (1),
// coefficients are CoeffsUpdated (3), and the zero-time and failed-files clauses follow.
TEST(ImportTexts, StartUpSummary)
{
    ImportRun run;
    run.FolderExists = 1;
    run.FileCount = 4;
    run.Counters.FilesProcessed = 4;
    run.Counters.DevTimesAdded = 5;
    run.Counters.DevTimesUpdated = 2;
    run.Counters.DevTimesUnchanged = 9;
    run.Counters.SuitesAdded = 1;
    run.Counters.CoeffsUpdated = 3;
    run.Counters.DevTimesZeroTime = 4;
    run.Counters.FilesFailed = 1;
    EXPECT_EQ(ImportSummaryText(run, 1),
              QStringLiteral("Import auto : 7 temps, 1 suite(s), 3 coefficient(s) (4 ligne(s) à temps nul ignorée(s)), "
                             "1 fichier(s) non importé(s)"));

    // With both of those counters at zero their clauses vanish. SuitesUpdated 2 joins the 1 added,
    // which gives 3 suite(s).
    run.Counters.DevTimesZeroTime = 0;
    run.Counters.FilesFailed = 0;
    run.Counters.SuitesUpdated = 2;
    EXPECT_EQ(ImportSummaryText(run, 1), QStringLiteral("Import auto : 7 temps, 3 suite(s), 3 coefficient(s)"));

    // Nothing processed (every file unchanged), no file, or no folder: nothing to say.
    ImportRun quiet = run;
    // FilesProcessed alone at zero empties the text, even though the other counters are still set.
    quiet.Counters.FilesProcessed = 0;
    EXPECT_TRUE(ImportSummaryText(quiet, 1).isEmpty());
    // No folder, or a folder with no file, gives no text in either form, start-up or full.
    for (int atStart : {0, 1}) {
        ImportRun none = run;
        none.FileCount = 0;
        EXPECT_TRUE(ImportSummaryText(none, atStart).isEmpty());
        none = run;
        none.FolderExists = 0;
        EXPECT_TRUE(ImportSummaryText(none, atStart).isEmpty());
    }
}

// The full form (second argument 0) first names the skipped unchanged files, then the processed
// count and a blank line. The three sections follow and appear even when every count is zero.
TEST(ImportTexts, FullReport)
{
    ImportRun run;
    run.FolderExists = 1;
    run.FileCount = 3;
    run.UnchangedCount = 2;
    ImportCounters& c = run.Counters;
    c.FilesProcessed = 1;
    EXPECT_EQ(ImportSummaryText(run, 0),
              QStringLiteral("2 fichier(s) inchangé(s) depuis le dernier import (ignorés).\n"
                             "1 fichier(s) traité(s).\n\n"
                             "Développements : 0 ajouté(s), 0 mis à jour, 0 inchangé(s).\n"
                             "Coefficients : 0 mis à jour.\n"
                             "Suites : 0 ajoutée(s), 0 mise(s) à jour, 0 inchangée(s).\n"));

    // Once every counter is set, the optional parts appear: the unreadable and zero-time counts,
    // kept coefficients and suites, a paragraph for failed files, and the report lines after a
    // blank line. ImportReportText takes only the counters, so it has no unchanged-files line.
    c.FilesProcessed = 12;
    c.DevTimesAdded = 1;
    c.DevTimesUpdated = 2;
    c.DevTimesUnchanged = 3;
    c.DevTimesUnreadable = 4;
    c.DevTimesZeroTime = 5;
    c.CoeffsUpdated = 6;
    c.CoeffsKept = 7;
    c.SuitesAdded = 8;
    c.SuitesUpdated = 9;
    c.SuitesUnchanged = 10;
    c.SuitesKept = 11;
    c.FilesFailed = 2;
    AddReportLine(c, QStringLiteral("x.csv : fichier illisible."));
    EXPECT_EQ(ImportReportText(c),
              QStringLiteral("12 fichier(s) traité(s).\n\n"
                             "Développements : 1 ajouté(s), 2 mis à jour, 3 inchangé(s), 4 ignoré(s) (illisibles), "
                             "5 à temps nul (ignorés).\n"
                             "Coefficients : 6 mis à jour, 7 conservé(s) (modifiés dans l'application).\n"
                             "Suites : 8 ajoutée(s), 9 mise(s) à jour, 10 inchangée(s), "
                             "11 conservée(s) (modifiées dans l'application).\n"
                             "\n2 fichier(s) non importé(s).\n"
                             "\nx.csv : fichier illisible.\n"));
}

// Of 13 added lines, the report keeps the first twelve and drops the thirteenth. The reset then
// empties the report and zeroes FilesFailed.
TEST(ImportTexts, ReportKeepsTwelveLines)
{
    ImportCounters c;
    for (int i = 1; i <= 13; ++i) {
        AddReportLine(c, QStringLiteral("ligne ") + QString::number(i));
    }
    EXPECT_EQ(c.Report.count(QChar(u'\n')), 12);
    EXPECT_TRUE(c.Report.startsWith(QStringLiteral("ligne 1\nligne 2\n")));
    EXPECT_TRUE(c.Report.endsWith(QStringLiteral("ligne 12\n")));
    ResetImportCounters(c);
    EXPECT_TRUE(c.Report.isEmpty());
    EXPECT_EQ(c.FilesFailed, 0);
}
