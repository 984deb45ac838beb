/*
 * Builds the program's file paths from platform folders. JoinPath glues a folder and a name with
 * one "/", and DataFolder creates the per-user folder when it is missing. LocateResourceFile tries
 * a given folder, or else the data, resources and program folders in turn. DatabaseFilePath lets
 * the first program argument replace the default database file.
 */
#include "storage/Paths.h"

#include "platform/Environment.h"
#include "platform/Files.h"
#include "storage/ProgramArguments.h"

namespace storage {

QString PathSeparator()
{
    return QStringLiteral("/");
}

QString JoinPath(const QString& folder, const QString& name)
{
    // An empty folder is the current folder; joining it as "/" + name would point at the root.
    if (folder.isEmpty())
        return QStringLiteral("./") + name;
    // A folder that already ends in "/", such as "data/", gives "data/name" rather than
    // "data//name".
    if (folder.endsWith(PathSeparator()))
        return folder + name;
    return folder + PathSeparator() + name;
}

void EnsureFolder(const QString& path)
{
    // An existing folder is left alone; anything else, including a file of that name, goes on to
    // MakeFolder.
    if (platform::KindOfPath(path) == platform::FileKind::Folder)
        return;
    platform::MakeFolder(path, true);
}

QString DataFolder()
{
    const QString root = platform::UserDataRoot();
    const QString folder = JoinPath(root, QStringLiteral("Velorane"));
    // The application-data root itself may not exist yet on a fresh account.
    if (!root.isEmpty() && platform::KindOfPath(root) != platform::FileKind::Folder)
        platform::MakeFolderPath(root);
    EnsureFolder(folder);
    return folder;
}

QString ResourcesFolder()
{
    const QString bundle = platform::BundleResourcesFolder();
    // An empty bundle path, or one that is not a folder, falls back to the program folder; that
    // fallback is not checked for existence.
    if (!bundle.isEmpty() && platform::KindOfPath(bundle) == platform::FileKind::Folder)
        return bundle;
    return JoinPath(ProgramFolder(), QStringLiteral("resources"));
}

QString ProgramFolder()
{
    return platform::ProgramFolderPath();
}

QString LocateResourceFile(const QString& name, const QString& folder)
{
    // An empty file or a folder of that name never counts.
    const auto usable = [](const QString& path) {
        return platform::KindOfPath(path) == platform::FileKind::File && platform::FileSizeBytes(path) > 0;
    };
    if (!folder.isEmpty()) {
        const QString path = JoinPath(folder, name);
        return usable(path) ? path : QString();
    }
    // Without a folder, calling DataFolder here can create the data folder as a side effect; the
    // first usable candidate in this order wins.
    for (const QString& candidate : {JoinPath(DataFolder(), name), JoinPath(ResourcesFolder(), name),
                                     JoinPath(ProgramFolder(), name)}) {
        if (usable(candidate))
            return candidate;
    }
    return {};
}

QString DatabaseFilePath()
{
    const QStringList args = ProgramArguments();
    if (!args.isEmpty())
        return args.first();
    return JoinPath(DataFolder(), QStringLiteral("Velorane.db"));
}

} // namespace storage
