#include "admin/TableFoldersSubfolder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/Paths.h"

namespace admin {

QString CreateDatedSubfolder(const QString& folder, const QString& prefix, QString* cause)
{
    if (platform::KindOfPath(folder) != platform::FileKind::Folder) {
        if (cause != nullptr)
            *cause = QString::fromLocal8Bit(::strerror(platform::KindOfPath(folder) == platform::FileKind::Missing
                                                           ? ENOENT
                                                           : ENOTDIR));
        return QString();
    }
    const QString name = prefix + QLatin1Char('_')
        + platform::FormatLocalEpoch(platform::LocalEpochSeconds(), QStringLiteral("%yyyy%mm%dd_%hh%ii%ss"));
    const QString path = storage::JoinPath(folder, name);
    // mkdir fails when anything of that name exists: an export never writes into an old one.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        if (cause != nullptr)
            *cause = QString::fromLocal8Bit(::strerror(errno));
        return QString();
    }
    return path;
}

void RemoveFailedExportSubfolder(const QString& subfolder)
{
    // rmdir removes an empty folder only.
    if (!subfolder.isEmpty())
        QDir().rmdir(subfolder);
}

namespace {

// The longest file name an export writes, in bytes: a little below the 255 the file systems the
// program runs on take, so that a file of the export can still take a short suffix (a copy of it
// beside it, " (2)") and remain a file name.
constexpr qsizetype kFileNameBytes = 255 - 7;

// stem + tail + extension, the stem cut at a character's end so that the whole name fits in
// kFileNameBytes bytes of UTF-8 (the file's name on the disk).
QString FittedName(const QString& stem, const QString& tail, const QString& extension)
{
    const qsizetype room = kFileNameBytes - (tail + extension).toUtf8().size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < stem.size()) {
        const bool pair = stem.at(end).isHighSurrogate() && end + 1 < stem.size() && stem.at(end + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(stem.at(end), stem.at(end + 1)) : stem.at(end).unicode();
        const qsizetype size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + size > room)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return stem.left(end) + tail + extension;
}

} // namespace

QString DistinctFileName(QSet<QString>& taken, const QString& stem, const QString& extension)
{
    QString name = FittedName(stem, QString(), extension);
    for (int number = 2; taken.contains(name.toCaseFolded()); ++number)
        name = FittedName(stem, QStringLiteral(" (") + QString::number(number) + QLatin1Char(')'), extension);
    taken.insert(name.toCaseFolded());
    return name;
}

QStringList DistinctFileNames(QSet<QString>& taken, const QStringList& names, const QStringList& stems,
                              const QString& extension)
{
    QStringList fileNames;
    for (qsizetype i = 0; i < names.size(); ++i)
        fileNames << QString();
    // First every name that is a file name as it is and still free keeps it; only then are the
    // others numbered, so that none of them takes a name that one of the first would have kept.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString own = names.at(i) + extension;
        if (stems.at(i) == names.at(i) && FittedName(stems.at(i), QString(), extension) == own
            && !taken.contains(own.toCaseFolded())) {
            taken.insert(own.toCaseFolded());
            fileNames[i] = own;
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (fileNames.at(i).isEmpty())
            fileNames[i] = DistinctFileName(taken, stems.at(i), extension);
    }
    return fileNames;
}

QString NameListText(const QStringList& names)
{
    constexpr qsizetype kShown = 20;
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" et ") + QString::number(names.size() - kShown) + QStringLiteral(" autre(s)");
    return text;
}

} // namespace admin
