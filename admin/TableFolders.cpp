#include "admin/TableFolders.h"

#include <algorithm>
#include <map>

#include <QSet>

#include "admin/AdminPageData.h"
#include "admin/TableCsvFile.h"
#include "admin/TableCsvRecords.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Collation.h"
#include "storage/Db.h"
#include "storage/Paths.h"

namespace admin {

namespace {

QString TableFileName(const QString& table)
{
    return table + QStringLiteral(".csv");
}

QString TableFilePath(const QString& folder, const QString& table)
{
    return storage::JoinPath(folder, TableFileName(table));
}

// The name a table's file is written under before any numbering: a name the file system or the
// folder import would not take whole is changed ("/" and control characters, a leading "." that
// hides the file, a blank name).
QString TableFileStem(const QString& table)
{
    QString stem = table;
    for (QChar& c : stem)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    if (stem.startsWith(QLatin1Char('.')))
        stem[0] = QLatin1Char('_');
    if (stem.trimmed().isEmpty())
        return QStringLiteral("sans_nom");
    return stem;
}

// The plain files of the folder by their exact names. A table's file is the one named exactly
// after it: a file system that folds case would otherwise open another table's file under it.
QSet<QString> FolderFileNames(const QString& folder)
{
    QSet<QString> names;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder))
        if (entry.Kind == platform::FileKind::File)
            names.insert(entry.Name);
    return names;
}

// A table's file counts when it is listed under the table's exact name and holds at least one byte.
bool HasTableFile(const QSet<QString>& listed, const QString& folder, const QString& table)
{
    return listed.contains(TableFileName(table)) && platform::FileSizeBytes(TableFilePath(folder, table)) > 0;
}

// The table's file as UTF-8 bytes (empty when it cannot be read).
QByteArray TableFileText(const QString& folder, const QString& table)
{
    QByteArray bytes;
    if (!platform::ReadWholeFile(TableFilePath(folder, table), bytes))
        return {};
    return TableFileUtf8(bytes);
}

} // namespace

QString ProposedTableFileName(const QString& table)
{
    QSet<QString> none;
    return DistinctFileName(none, TableFileStem(table), QStringLiteral(".csv"));
}

bool IsTechnicalTable(const QString& name)
{
    // Table names fold their ASCII letters only, as the database's do.
    for (const char* technical : {"run_state", "run_steps", "csv_imports", "run_log"}) {
        if (storage::CompareNoCase(name, QString::fromLatin1(technical)) == 0)
            return true;
    }
    return false;
}

int64_t TableExportOrder(const QString& name)
{
    static const char* const kOrder[] = {"developers", "films", "dev_times", "sequences",
                                         "sequence_steps", "developments", "steps", "settings"};
    for (int64_t i = 0; i < static_cast<int64_t>(std::size(kOrder)); ++i) {
        if (storage::CompareNoCase(name, QString::fromLatin1(kOrder[i])) == 0)
            return i + 1;
    }
    return 50;
}

int ListDataTables(std::vector<std::pair<int64_t, QString>>& list)
{
    list.clear();
    std::vector<storage::NamedId> tables;
    if (ListTables(tables) < 0)
        return -1;
    for (const storage::NamedId& table : tables) {
        if (!IsTechnicalTable(table.Name))
            list.emplace_back(TableExportOrder(table.Name), table.Name);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return static_cast<int>(list.size());
}

int64_t ExportDataTablesToFolder(const QString& folder, QString* problem, QStringList* notes)
{
    if (notes != nullptr)
        notes->clear();
    std::vector<std::pair<int64_t, QString>> tables;
    if (ListDataTables(tables) < 0)
        return -1;   // nothing read is no database without tables
    QStringList written;
    QStringList said;
    // Two tables whose file names are one without regard to case (as many file systems compare
    // them) never write into one file.
    // A table renamed for its file never takes the file of a table written under its own name.
    QSet<QString> takenNames;
    QStringList names;
    QStringList stems;
    for (const auto& table : tables) {
        names << table.second;
        stems << TableFileStem(table.second);
    }
    const QStringList fileNames = DistinctFileNames(takenNames, names, stems, QStringLiteral(".csv"));
    for (size_t t = 0; t < tables.size(); ++t) {
        const auto& table = tables[t];
        const QString& name = fileNames.at(static_cast<qsizetype>(t));
        const QString path = storage::JoinPath(folder, name);
        QString tableProblem;
        if (ExportTableToCsv(table.second, path, &tableProblem) < 0) {
            if (tableProblem.isEmpty() && ResultTooWide(storage::LastDbErrorText())) {
                // A limit of SQLite, not of the data: that table is said and the others go on.
                std::vector<AdminColumn> columns;
                LoadTableColumns(table.second, columns);
                said << TooWideTableText(table.second, columns.size()) + QStringLiteral(" : table non exportée.");
                continue;
            }
            if (problem != nullptr && !tableProblem.isEmpty())
                *problem = tableProblem;   // names its table itself
            RemoveWrittenFiles(written);
            return -1;
        }
        written << path;
        if (name != TableFileName(table.second))
            said << QStringLiteral("La table « ") + table.second + QStringLiteral(" » est écrite dans « ") + name
                    + QStringLiteral(" » : « Importer un dossier » ne la reprendra pas sous ce nom.");
    }
    if (notes != nullptr)
        *notes = said;
    return static_cast<int64_t>(written.size());
}

int64_t ImportFolderIntoTables(const QString& folder, bool replace, TableImportResult& result, QStringList* notes)
{
    result = TableImportResult();
    if (notes != nullptr)
        notes->clear();
    bool ok = true;
    int64_t files = 0;
    std::vector<std::pair<int64_t, QString>> tables;
    if (ListDataTables(tables) < 0) {
        // The tables could not even be listed: no folder is missing its files.
        AddImportError(result, storage::LastErrorIsBusy()
                                   ? storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText()
                                   : QStringLiteral("Import impossible : ") + storage::LastDbErrorText());
        return -1;
    }
    const QSet<QString> listed = FolderFileNames(folder);
    const auto hasFile = [&listed, &folder](const QString& table) { return HasTableFile(listed, folder, table); };
    if (notes != nullptr) {
        // What the import leaves aside is said, not only what the export renamed.
        QSet<QString> taken;
        QStringList untouched;
        for (const auto& table : tables) {
            if (hasFile(table.second))
                taken.insert(TableFileName(table.second));
            else
                untouched << table.second;
        }
        QStringList others;
        for (const QString& name : listed)
            if (!taken.contains(name) && name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
                others << name;
        others.sort(Qt::CaseInsensitive);
        if (!others.isEmpty())
            *notes << QStringLiteral("Fichiers non repris (aucune table de données à leur nom exact, ou vides) : ")
                          + NameListText(others);
        if (!untouched.isEmpty())
            *notes << QStringLiteral("Tables laissées telles quelles (aucun fichier à leur nom dans le dossier) : ")
                          + NameListText(untouched);
    }
    if (!storage::BeginTransaction()) {
        AddImportError(result, storage::LastErrorIsBusy()
                                   ? storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText()
                                   : QStringLiteral("Import impossible : ") + storage::LastDbErrorText());
        return -1;
    }

    // The text of each table's file, read and decoded once for both passes of a replace.
    std::map<QString, QByteArray> texts;
    const auto textOf = [&texts, &folder](const QString& table) -> const QByteArray& {
        auto found = texts.find(table);
        if (found == texts.end())
            found = texts.emplace(table, TableFileText(folder, table)).first;
        return found->second;
    };
    DeletionTally tally;
    if (replace) {
        const bool counting = tally.Start();
        if (!counting) {
            AddImportError(result, storage::LastErrorIsBusy()
                                       ? storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText()
                                       : QStringLiteral("Import impossible : ") + storage::LastDbErrorText());
            ok = false;
        }
        // Children first, so that a parent's cascade finds nothing left to do in rows that go
        // anyway. Only the rows whose key the file lacks go: the others are updated in place.
        for (auto it = tables.rbegin(); counting && it != tables.rend(); ++it) {
            if (!hasFile(it->second))
                continue;
            const QByteArray& text = textOf(it->second);
            if (text.isEmpty())
                continue;   // reported by the load below
            QString errorLine;
            int64_t deleted = 0;
            if (!DeleteRowsMissingFromBytes(it->second, text, QStringLiteral("impossible de vider la table : "), errorLine,
                                           &deleted)) {
                AddImportError(result, it->second + QStringLiteral(" : ") + errorLine);
                ok = false;
                if (storage::LastErrorEndsWork())
                    break;
            }
            tally.Direct(it->second, deleted);
        }
        if (ok && !tally.Finish(result)) {
            AddImportError(result, QStringLiteral("Import impossible : ") + storage::LastDbErrorText());
            ok = false;
        }
        result.DeletedPerTable = true;
    }
    if (ok) {
        for (const auto& table : tables) {
            if (!hasFile(table.second))
                continue;
            QByteArray text = textOf(table.second);
            texts.erase(table.second);   // loaded once: its memory goes with it
            if (text.isEmpty()) {
                AddImportError(result, table.second + QStringLiteral(" : fichier illisible."));
                ok = false;
            } else if (LoadCsvBytesIntoTable(table.second, text, result, table.second + QStringLiteral(" : "))) {
                ++files;
            } else {
                ok = false;
            }
        }
    }

    if (ok && result.Refused == 0 && files > 0) {
        if (storage::CommitTransaction()) {
            result.ReplaceDone = replace;
            return files;
        }
        AddImportError(result, QStringLiteral("Enregistrement impossible : ") + storage::LastDbErrorText());
        result.Imported = 0;
        return -1;
    }
    storage::RollbackTransaction();
    result.Imported = 0;
    if (ok && files == 0)
        AddImportError(result, QStringLiteral("Aucun fichier <table>.csv trouvé dans ce dossier."));
    return -1;
}

} // namespace admin
