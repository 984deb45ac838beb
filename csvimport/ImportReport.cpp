/*
 * Keeps the database-refusal state of the file being imported in two file-scope flags, and builds
 * the counters' report texts. ClearDatabaseRefusal resets both flags before each file,
 * NoteDatabaseRefusal raises them, and the two query functions read them. AddReportLine caps the
 * report at twelve lines. ImportReportText turns the counters into the multi-line report, and
 * ImportSummaryText either shortens it to one start-up line or puts the unchanged-files line in
 * front of it.
 */
#include "csvimport/ImportReport.h"

#include "storage/Db.h"

namespace csvimport {

namespace {

// Compared with the count of line feeds, which equals the lines held because AddReportLine ends
// each line with one.
const int kMaxReportLines = 12;

// Globals of the import module: the database's refusal of the file being imported.
bool g_databaseRefused = false;
bool g_refusalEndsImport = false;

QString Num(int64_t value)
{
    return QString::number(value);
}

} // namespace

void ClearDatabaseRefusal()
{
    g_databaseRefused = false;
    g_refusalEndsImport = false;
}

void NoteDatabaseRefusal()
{
    g_databaseRefused = true;
    // The OR keeps the flag raised until the next ClearDatabaseRefusal, even if a later refusal in
    // the same file would not end work.
    g_refusalEndsImport = g_refusalEndsImport || storage::LastErrorEndsWork();
}

bool DatabaseRefusedFile()
{
    return g_databaseRefused;
}

bool DatabaseRefusalEndsImport()
{
    return g_refusalEndsImport;
}

QString DatabaseRefusalLine(const QString& fileName)
{
    return fileName + QStringLiteral(" : modifications refusées par la base de données.");
}

void ResetImportCounters(ImportCounters& counters)
{
    counters = ImportCounters();
}

void AddReportLine(ImportCounters& counters, const QString& line)
{
    // When 12 line feeds are already held, the line is dropped silently, so the 13th and later
    // lines never appear; a line that contains its own line feed uses more than one of the 12.
    if (counters.Report.count(QChar(u'\n')) >= kMaxReportLines) {
        return;
    }
    counters.Report += line;
    counters.Report += QChar(u'\n');
}

QString ImportReportText(const ImportCounters& c)
{
    QString text;
    text += Num(c.FilesProcessed) + QStringLiteral(" fichier(s) traité(s).\n\n");

    text += QStringLiteral("Développements : ") + Num(c.DevTimesAdded) + QStringLiteral(" ajouté(s), ")
        + Num(c.DevTimesUpdated) + QStringLiteral(" mis à jour, ") + Num(c.DevTimesUnchanged)
        + QStringLiteral(" inchangé(s)");
    // Added, updated and unchanged are always written; the unreadable and zero-time parts appear
    // only when nonzero.
    if (c.DevTimesUnreadable > 0) {
        text += QStringLiteral(", ") + Num(c.DevTimesUnreadable) + QStringLiteral(" ignoré(s) (illisibles)");
    }
    if (c.DevTimesZeroTime > 0) {
        text += QStringLiteral(", ") + Num(c.DevTimesZeroTime) + QStringLiteral(" à temps nul (ignorés)");
    }
    text += QStringLiteral(".\n");

    text += QStringLiteral("Coefficients : ") + Num(c.CoeffsUpdated) + QStringLiteral(" mis à jour");
    if (c.CoeffsKept > 0) {
        text += QStringLiteral(", ") + Num(c.CoeffsKept) + QStringLiteral(" conservé(s) (modifiés dans l'application)");
    }
    text += QStringLiteral(".\n");

    text += QStringLiteral("Suites : ") + Num(c.SuitesAdded) + QStringLiteral(" ajoutée(s), ") + Num(c.SuitesUpdated)
        + QStringLiteral(" mise(s) à jour, ") + Num(c.SuitesUnchanged) + QStringLiteral(" inchangée(s)");
    if (c.SuitesKept > 0) {
        text += QStringLiteral(", ") + Num(c.SuitesKept) + QStringLiteral(" conservée(s) (modifiées dans l'application)");
    }
    text += QStringLiteral(".\n");

    if (c.FilesFailed > 0) {
        text += QStringLiteral("\n") + Num(c.FilesFailed) + QStringLiteral(" fichier(s) non importé(s).\n");
    }
    if (!c.Report.isEmpty()) {
        text += QStringLiteral("\n") + c.Report;
    }
    return text;
}

QString ImportSummaryText(const ImportRun& run, int atStartUp)
{
    // Nothing to say when the folder is missing or listed no CSV file.
    if (run.FolderExists == 0 || run.FileCount == 0) {
        return QString();
    }
    const ImportCounters& c = run.Counters;
    if (atStartUp != 0) {
        // Files skipped as unchanged are not processed, so a start-up where every file was skipped
        // stays silent.
        if (c.FilesProcessed == 0) {
            return QString();
        }
        // Adds added and updated together, so 3 added and 2 updated times read "5 temps";
        // unchanged items are not counted.
        QString text = QStringLiteral("Import auto : ") + Num(c.DevTimesAdded + c.DevTimesUpdated)
            + QStringLiteral(" temps, ") + Num(c.SuitesAdded + c.SuitesUpdated) + QStringLiteral(" suite(s), ")
            + Num(c.CoeffsUpdated) + QStringLiteral(" coefficient(s)");
        if (c.DevTimesZeroTime > 0) {
            text += QStringLiteral(" (") + Num(c.DevTimesZeroTime) + QStringLiteral(" ligne(s) à temps nul ignorée(s))");
        }
        if (c.FilesFailed > 0) {
            text += QStringLiteral(", ") + Num(c.FilesFailed) + QStringLiteral(" fichier(s) non importé(s)");
        }
        return text;
    }
    QString text;
    if (run.UnchangedCount > 0) {
        text += Num(run.UnchangedCount) + QStringLiteral(" fichier(s) inchangé(s) depuis le dernier import (ignorés).\n");
    }
    text += ImportReportText(c);
    return text;
}

} // namespace csvimport
