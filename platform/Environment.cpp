/*
 * Tells the rest of the program where it runs from and where its per-user data lives, and keeps
 * the arguments the entry point hands it. The executable's path is read from the system on first
 * request and cached. The folder and bundle answers are cut from that path at its last "/".
 */
#include "platform/Environment.h"

#include <climits>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace platform {

namespace {

// Globals of the environment module.
QStringList g_rawArguments;
QString g_programFilePath;
// A separate flag, so that a failed read (an empty path) is cached too and not retried on every
// call.
bool g_programFilePathKnown = false;

QString WithoutTrailingSlash(QString path)
{
    // Size above 1 keeps a lone root: "///" becomes "/", never empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString ReadProgramFilePath()
{
#if defined(__APPLE__)
    uint32_t size = 0;
    // Called with no buffer, it stores the length it needs in size; one extra byte holds the
    // terminator.
    _NSGetExecutablePath(nullptr, &size);
    QByteArray buffer(static_cast<qsizetype>(size) + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    const QString path = QFile::decodeName(buffer.constData());
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Symbolic links are resolved; if that fails, the path as reported is kept.
    return canonical.isEmpty() ? path : canonical;
#else
    QByteArray buffer(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (n <= 0)
        return {};
    // readlink writes no terminator, so only its n bytes are kept.
    buffer.truncate(n);
    return QFile::decodeName(buffer);
#endif
}

} // namespace

QString UserDataRoot()
{
    QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is invalid and must be ignored: taken as is, every folder the
    // program is started from would get a database of its own.
    if (root.isEmpty() || QDir::isRelativePath(root))
        root = HomeFolder() + QStringLiteral("/.local/share");
    return WithoutTrailingSlash(root);
}

QString HomeFolder() { return WithoutTrailingSlash(QDir::homePath()); }

QString ProgramFilePath()
{
    if (!g_programFilePathKnown) {
        g_programFilePath = ReadProgramFilePath();
        g_programFilePathKnown = true;
    }
    return g_programFilePath;
}

QString ProgramFolderPath()
{
    const QString file = ProgramFilePath();
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // Keeps the slash: "/usr/bin/prog" gives "/usr/bin/".
    return file.left(slash + 1);
}

QString BundleResourcesFolder()
{
#if defined(__APPLE__)
    // A bundled program lives in <name>.app/Contents/MacOS/; its resources beside it in Contents/Resources.
    const QString folder = ProgramFolderPath();
    const QString macos = QStringLiteral(".app/Contents/MacOS/");
    if (!folder.endsWith(macos))
        return {};
    // "/A.app/Contents/MacOS/" less "MacOS/" plus "Resources" gives "/A.app/Contents/Resources".
    const QString resources = folder.left(folder.size() - QStringLiteral("MacOS/").size()) + QStringLiteral("Resources");
    return QFileInfo(resources).isDir() ? resources : QString();
#else
    return {};
#endif
}

void SetRawProgramArguments(const QStringList& args) { g_rawArguments = args; }

QStringList RawProgramArguments() { return g_rawArguments; }

} // namespace platform
