#include "admin/TableFoldersSubfolder.h"

#include <QDir>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Paths.h"

namespace admin {

QString CreateDatedSubfolder(const QString& folder, const QString& prefix)
{
    if (platform::KindOfPath(folder) != platform::FileKind::Folder)
        return QString();
    const QString name = prefix + QLatin1Char('_')
        + platform::FormatLocalEpoch(platform::LocalEpochSeconds(), QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"));
    const QString path = storage::JoinPath(folder, name);
    // mkdir fails when anything of that name exists: an export never writes into an old one.
    if (!QDir().mkdir(path))
        return QString();
    return path;
}

void RemoveFailedExportSubfolder(const QString& subfolder)
{
    // rmdir removes an empty folder only.
    if (!subfolder.isEmpty())
        QDir().rmdir(subfolder);
}

QString DistinctFileName(QSet<QString>& taken, const QString& stem, const QString& extension)
{
    QString name = stem + extension;
    for (int number = 2; taken.contains(name.toCaseFolded()); ++number)
        name = stem + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')') + extension;
    taken.insert(name.toCaseFolded());
    return name;
}

QStringList DistinctFileNames(QSet<QString>& taken, const QStringList& names, const QStringList& stems,
                              const QString& extension)
{
    QStringList fileNames;
    for (qsizetype i = 0; i < names.size(); ++i)
        fileNames << QString();
    for (const bool asTheyAre : {true, false}) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if ((stems.at(i) == names.at(i)) == asTheyAre)
                fileNames[i] = DistinctFileName(taken, stems.at(i), extension);
        }
    }
    return fileNames;
}

} // namespace admin
