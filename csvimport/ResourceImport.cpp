/*
 * Finds the resource CSV folder, lists its regular CSV files, and imports them in a fixed order,
 * recording an MD5 fingerprint of each in csv_imports. File names are sorted, and each file's kind
 * is sniffed once from its first bytes to choose one of three passes. ImportResourceCsvFile
 * decodes the whole file, decides its kind again, and hands it to the development-times,
 * coefficients or suites importer. The database-refusal flags of ImportReport are cleared before
 * each file; when a refusal would meet every later file, the remaining files are counted as failed
 * without being tried.
 */
#include "csvimport/ResourceImport.h"

#include <algorithm>
#include <limits>
#include <vector>
#include <QFile>
#include <QFileInfo>

#include "csvimport/CoefficientsImport.h"
#include "csvimport/Csv.h"
#include "csvimport/DevTimesImport.h"
#include "csvimport/SuitesImport.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Db.h"
#include "storage/Paths.h"
#include "storage/ProgramArguments.h"

namespace csvimport {

namespace {

// Only the header has to fit within this many bytes; anything past it is never looked at when
// sniffing.
const qint64 kSniffBytes = 2000;

// The pass that imports a file of that kind: development times, then coefficients, then suites
// and the rest (a UTF-16 file sniffs as unknown and is recognised only once read whole).
int ImportPass(int kind)
{
    // Unknown (0) and suites (3) both fall into pass 3.
    switch (kind) {
    case CsvKindDevTimes:
        return 1;
    case CsvKindCoefficients:
        return 2;
    default:
        return 3;
    }
}

// A folder whose entries can be read; a missing path, a file or a folder without read and
// search rights cannot.
bool FolderCanBeListed(const QString& folder)
{
    if (platform::KindOfPath(folder) != platform::FileKind::Folder) {
        return false;
    }
    const QFileInfo info(folder);
    // On a folder, the executable right is the right to search it, which is needed to open its
    // entries.
    return info.isReadable() && info.isExecutable();
}

} // namespace

bool IsCsvName(const QString& name)
{
    // ".x.csv" is refused as hidden, "a.CSV" is taken, and "a.csv.bak" is refused because only the
    // text after the last dot counts.
    if (name.startsWith(QChar(u'.'))) {
        return false;
    }
    const qsizetype dot = name.lastIndexOf(QChar(u'.'));
    if (dot < 0) {
        return false;
    }
    return name.mid(dot + 1).compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
}

QString ResourceCsvFolder()
{
    // The first non-empty source wins: the program argument, then the setting, then the default
    // folder.
    QString folder = storage::ProgramArgumentValue(QStringLiteral("csv="));
    if (folder.isEmpty()) {
        folder = storage::ReadSetting(QStringLiteral("csv_import_dir"), QString());
    }
    if (folder.isEmpty()) {
        folder = storage::JoinPath(storage::ResourcesFolder(), QStringLiteral("csv"));
    }
    return folder;
}

int CsvKindOfHeader(const QString& text)
{
    CsvCursor cursor;
    CsvFields fields;
    if (!StartCsvText(text, cursor, fields)) {
        return CsvKindUnknown;
    }
    bool suite = false;
    bool coefficient = false;
    bool developer = false;
    bool film = false;
    bool time = false;
    // Each field sets at most one flag, tested in this order; for example, a field that normalises
    // to "suite" is never also checked as "film".
    for (const QString& field : fields) {
        const QString word = NormaliseHeader(field);
        if (word == u"suite") {
            suite = true;
        } else if (word.left(8) == u"temp_pct") {
            coefficient = true;
        } else if (word.left(5) == u"revel" || word.left(3) == u"dev") {
            developer = true;
        } else if (word == u"film") {
            film = true;
        } else if (word.left(5) == u"temps" || word.left(4) == u"time") {
            time = true;
        }
    }
    // Suites win over coefficients, which win over development times: "Film;Temps" is development
    // times, and "Film" alone is unknown.
    if (suite) {
        return CsvKindSuites;
    }
    if (coefficient) {
        return CsvKindCoefficients;
    }
    if (film && (developer || time)) {
        return CsvKindDevTimes;
    }
    return CsvKindUnknown;
}

int SniffCsvKind(const QString& path)
{
    // Regular files only: opening a pipe would wait for a writer.
    if (platform::KindOfPath(path) != platform::FileKind::File) {
        return CsvKindUnknown;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return CsvKindUnknown;
    }
    const QByteArray head = file.read(kSniffBytes);
    // The text ends at the first NUL byte, so a UTF-16 header is cut to its first bytes and sniffs
    // as unknown.
    qsizetype length = head.indexOf('\0');
    if (length < 0) {
        length = head.size();
    }
    QString text = QString::fromUtf8(head.constData(), length);
    // The byte-order mark is removed so that the first header word compares equal.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return CsvKindOfHeader(text);
}

int ImportResourceCsvFile(const QString& path, int protectUserEdits, ImportCounters& counters)
{
    // Clearing first makes DatabaseRefusedFile describe this file alone.
    ClearDatabaseRefusal();
    const QString text = ReadTextFile(path);
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    // The file counts as processed even when it turns out empty or unreadable.
    ++counters.FilesProcessed;
    if (text.isEmpty()) {
        ++counters.FilesFailed;
        AddReportLine(counters, fileName + QStringLiteral(" : fichier vide ou illisible."));
        return CsvKindUnknown;
    }
    // The kind is decided from the whole decoded text, so it can differ from the sniffed kind that
    // chose the pass.
    const int kind = CsvKindOfHeader(text);
    switch (kind) {
    case CsvKindDevTimes: {
        // The file's name without its extension names the developer of lines that give none.
        const QString developer = info.completeBaseName().trimmed();
        DevTimeCounters times;
        // The development-times importer reads the file again from its path, not from the text.
        if (ImportDevTimesCsv(path, developer, times) == 0) {
            ++counters.FilesFailed;
            AddReportLine(counters, DatabaseRefusedFile() ? DatabaseRefusalLine(fileName)
                                                          : fileName + QStringLiteral(" : fichier illisible."));
        } else {
            counters.DevTimesAdded += times.Added;
            counters.DevTimesUpdated += times.Updated;
            counters.DevTimesUnchanged += times.Unchanged;
            counters.DevTimesUnreadable += times.Unreadable;
            counters.DevTimesZeroTime += times.ZeroTime;
        }
        break;
    }
    // Only the report line is added here; this function does not add to FilesFailed in this case.
    case CsvKindCoefficients:
        ImportCoefficientsCsv(text, protectUserEdits, counters);
        if (DatabaseRefusedFile()) {
            AddReportLine(counters, DatabaseRefusalLine(fileName));
        }
        break;
    case CsvKindSuites:
        ImportSuitesCsv(text, protectUserEdits, counters);
        if (DatabaseRefusedFile()) {
            AddReportLine(counters, DatabaseRefusalLine(fileName));
        }
        break;
    default:
        ++counters.FilesFailed;
        AddReportLine(counters, fileName
                                    + QStringLiteral(" : type de fichier non reconnu (en-têtes attendus : voir Velorane_Formats_CSV.md)."));
        break;
    }
    return kind;
}

QString StoredFingerprint(const QString& fileName)
{
    QString fingerprint;
    storage::BindText(1, fileName);
    // The binding must come before the query starts. The result is empty both when there is no row
    // and when the query fails; FinishQuery runs in either case.
    if (storage::StartQuery(QStringLiteral("SELECT fingerprint FROM csv_imports WHERE file_name = ?"))) {
        if (storage::NextRow()) {
            fingerprint = storage::ColumnText(0);
        }
    }
    storage::FinishQuery();
    return fingerprint;
}

void RecordCsvImport(const QString& fileName, const QString& fingerprint, int64_t imported, int64_t skipped)
{
    storage::BindText(1, fileName);
    storage::BindText(2, fingerprint);
    // Counts are clamped to 32 bits; the time is local epoch seconds.
    storage::BindInt(3, storage::ClampToInt32(imported));
    storage::BindInt(4, storage::ClampToInt32(skipped));
    storage::BindInt64(5, platform::LocalEpochSeconds());
    storage::ExecSql(QStringLiteral(
        "INSERT OR REPLACE INTO csv_imports (file_name, fingerprint, imported, skipped, imported_at) "
        "VALUES (?, ?, ?, ?, ?)"));
}

void ImportResourceCsvFolder(int force, int protectUserEdits, ImportRun& run)
{
    run.Folder = ResourceCsvFolder();
    // Only the path kind is checked here; a folder that cannot be listed gives FolderExists 1 with
    // FileCount 0.
    run.FolderExists = platform::KindOfPath(run.Folder) == platform::FileKind::Folder ? 1 : 0;
    run.FileCount = 0;
    run.UnchangedCount = 0;
    ResetImportCounters(run.Counters);
    if (run.FolderExists == 0) {
        return;
    }
    // A nonzero force imports unchanged files too but still records their fingerprints.
    ImportCsvFilesOfFolder(run.Folder, force != 0 ? FingerprintPolicy::ImportAllRecord : FingerprintPolicy::SkipUnchanged,
                           protectUserEdits, run.Counters, run.FileCount, run.UnchangedCount);
}

bool ImportCsvFilesOfFolder(const QString& folder, FingerprintPolicy policy, int protectUserEdits,
                            ImportCounters& counters, int64_t& fileCount, int64_t& unchangedCount)
{
    fileCount = 0;
    unchangedCount = 0;
    if (!FolderCanBeListed(folder)) {
        return false;
    }

    // Only regular files (links to files included): a pipe or a device named x.csv would
    // block the reading.
    QStringList names;
    // Subfolders and other non-file entries are left out.
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.Kind == platform::FileKind::File && IsCsvName(entry.Name)) {
            names.append(entry.Name);
        }
    }
    // Names are ordered without regard to case, with case as the tie-breaker so the order is
    // fixed: "A.csv" comes before "a.csv".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    fileCount = names.size();

    // Every file is sniffed once, before any import, so each file falls into exactly one pass.
    std::vector<int> kinds;
    kinds.reserve(names.size());
    for (const QString& name : names) {
        kinds.push_back(SniffCsvKind(storage::JoinPath(folder, name)));
    }

    const auto timesWritten = [&counters]() {
        return counters.DevTimesAdded + counters.DevTimesUpdated + counters.DevTimesUnchanged;
    };
    // After a failure that every further file would meet too (a full disk, another program's
    // lock, a damaged file) the remaining files are not tried: each would wait or fail the same
    // way. They count as not imported and, without a fingerprint, are tried at the next start.
    bool stopped = false;
    for (int pass = 1; pass <= 3; ++pass) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (ImportPass(kinds[static_cast<size_t>(i)]) != pass) {
                continue;
            }
            // Once stopped, each file still to come is counted as failed in whichever pass it
            // belongs to.
            if (stopped) {
                ++counters.FilesFailed;
                continue;
            }
            const QString& name = names.at(i);
            const QString path = storage::JoinPath(folder, name);
            if (policy == FingerprintPolicy::Ignore) {
                ImportResourceCsvFile(path, protectUserEdits, counters);
                stopped = DatabaseRefusedFile() && DatabaseRefusalEndsImport();
                continue;
            }
            // Empty when the file cannot be hashed: then no comparison is made, the file is
            // imported, and an empty fingerprint is stored if it succeeds.
            const QString fingerprint = platform::FileMd5Hex(path);
            // ImportAllRecord computes the fingerprint only to record it.
            if (!fingerprint.isEmpty() && policy == FingerprintPolicy::SkipUnchanged) {
                const QString stored = StoredFingerprint(name);
                // A look-up failure that would end work stops the run, and this file counts as
                // failed.
                if (storage::LastErrorEndsWork()) {
                    stopped = true;
                    ++counters.FilesFailed;
                    continue;
                }
                // A skipped file is not counted as processed.
                if (stored == fingerprint) {
                    ++unchangedCount;
                    continue;
                }
            }
            // A row is recorded only when the file added nothing to FilesFailed. The imported
            // figure is the change in development times written, so coefficients and suites files
            // record 0.
            const int64_t failedBefore = counters.FilesFailed;
            const int64_t timesBefore = timesWritten();
            ImportResourceCsvFile(path, protectUserEdits, counters);
            if (counters.FilesFailed == failedBefore) {
                RecordCsvImport(name, fingerprint, timesWritten() - timesBefore, 0);
            }
            stopped = DatabaseRefusedFile() && DatabaseRefusalEndsImport();
        }
    }
    return true;
}

} // namespace csvimport
