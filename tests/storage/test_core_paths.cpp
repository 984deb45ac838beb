// File locations: path joining, folders, the data folder, resource search, database path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "storage/Db.h"
#include "storage/Migration.h"
#include "storage/Paths.h"
#include "tests/support/TestFiles.h"

using namespace storage;
using testsupport::ScopedArguments;
using testsupport::ScopedEnv;

namespace {

// Returns only the permission bits (owner, group and others) of the path, so a result can be
// compared straight with a value such as 0700; a failed stat gives -1, which matches no mode.
int ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// A home folder of its own, with XDG_DATA_HOME unset, for the length of a test.
class FreshHome : public ::testing::Test {
protected:
    // A temporary folder that could not be made stops the test before its body runs, so no test
    // writes into the real home.
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }
    QString Home() const { return home_.path(); }

    QTemporaryDir home_;
    // home_ is declared before homeEnv_, so the folder exists when HOME is pointed at it; members
    // are destroyed in reverse order, so HOME is restored before the folder is removed.
    ScopedEnv homeEnv_{"HOME", QFile::encodeName(home_.path())};
    ScopedEnv xdgEnv_{"XDG_DATA_HOME"};
};

// A file created for one test and removed afterwards, wherever it lies.
class ScopedFile {
public:
    // The result of the write is kept for Ok() rather than asserted, so the caller decides how to
    // fail; the destructor removes the path even when the write failed.
    ScopedFile(const QString& path, const QByteArray& bytes) : path_(path)
    {
        ok_ = testsupport::WriteFileBytes(path, bytes);
    }
    ~ScopedFile() { QFile::remove(path_); }
    bool Ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
};

} // namespace

TEST(Paths, JoinPath)
{
    struct Case {
        const char* Folder;
        const char* Name;
        const char* Joined;
    };
    // A separator is added only when the folder does not already end with one. An empty name keeps
    // the trailing "/", and a relative folder stays relative.
    const Case cases[] = {
        {"/a/b/", "c", "/a/b/c"},
        {"/a/b", "c", "/a/b/c"},
        {"/", "c", "/c"},
        {"", "c", "./c"},   // the current folder, never the root
        {"relatif", "Velorane.db", "relatif/Velorane.db"},
        {"/a/b", "", "/a/b/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.Folder, c.Name), QString(c.Joined)) << c.Folder << " + " << c.Name;
    EXPECT_EQ(PathSeparator(), QString("/"));
}

TEST(Paths, EnsureFolderCreatesOneUserOnlyLevel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("backups");
    EnsureFolder(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A folder made by EnsureFolder is open to its owner only.
    EXPECT_EQ(ModeOf(folder), 0700);

    // An existing folder is left as it is.
    ASSERT_EQ(::chmod(folder.toUtf8().constData(), 0755), 0);
    // A second call on a folder set to 0755 by hand must not reset it to 0700.
    EnsureFolder(folder);
    EXPECT_EQ(ModeOf(folder), 0755);

    // One level only; a missing parent or a file in the way fails silently.
    EnsureFolder(dir.filePath("x/y"));
    // Parents are not created, so "x" must still be absent after asking for "x/y".
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.filePath("fichier"), "data"));
    // The path names a regular file; it must keep both its kind and its four bytes.
    EnsureFolder(dir.filePath("fichier"));
    EXPECT_TRUE(QFileInfo(dir.filePath("fichier")).isFile());
    EXPECT_EQ(testsupport::FileBytes(dir.filePath("fichier")), QByteArray("data"));
}

TEST_F(FreshHome, DataFolderIsCreatedWithItsParents)
{
    // With XDG_DATA_HOME unset the folder falls back to HOME; .local and .local/share do not exist
    // in the fresh home, so they are created on the way.
    const QString expected = Home() + "/.local/share/Velorane";
    EXPECT_EQ(DataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(ModeOf(expected), 0700);
    // Again: the same folder, no trailing "/".
    EXPECT_EQ(DataFolder(), expected);
}

TEST_F(FreshHome, DataFolderFollowsXdgDataHome)
{
    const QString data = Home() + "/donnees";
    // This inner ScopedEnv overrides the fixture's unset value for this test only. "donnees" does
    // not exist beforehand, so DataFolder makes it as well.
    ScopedEnv xdg("XDG_DATA_HOME", QFile::encodeName(data));
    EXPECT_EQ(DataFolder(), data + "/Velorane");
    EXPECT_TRUE(QFileInfo(data + "/Velorane").isDir());
}

TEST_F(FreshHome, ARelativeXdgDataHomeIsIgnored)
{
    for (const char* relative : {"donnees", "./donnees", "../donnees"}) {
        SCOPED_TRACE(relative);
        // Each pass restores the variable at the end of its scope, so the three values do not leak
        // into one another.
        ScopedEnv xdg("XDG_DATA_HOME", relative);
        EXPECT_EQ(DataFolder(), Home() + "/.local/share/Velorane");
    }
}

TEST_F(FreshHome, WithoutArgumentsTheDatabaseGoesIntoTheDataFolder)
{
    ScopedArguments none({});
    const QString path = DatabaseFilePath();
    EXPECT_EQ(path, Home() + "/.local/share/Velorane/Velorane.db");
    // OpenAndMigrateDatabase returns 1 on success; the database is shut down before the file
    // checks.
    ASSERT_EQ(OpenAndMigrateDatabase(path), 1);
    ShutDownDatabase();
    EXPECT_TRUE(QFileInfo(path).isFile());
    // Only the database file is left in the data folder once the database is shut down.
    EXPECT_EQ(QDir(Home() + "/.local/share/Velorane").entryList(QDir::Files), QStringList{"Velorane.db"});
}

TEST_F(FreshHome, FirstArgumentIsTheDatabasePathUnchanged)
{
    struct Case {
        QStringList Args;
        const char* Path;
    };
    // The first argument is taken as is, even when it looks like an option or is relative; an
    // argument starting with "-psn_" is skipped, so the one after it becomes the path.
    const Case cases[] = {
        {{"/tmp/autre.db", "scale=2"}, "/tmp/autre.db"},
        {{"scale=2"}, "scale=2"},   // an option alone is also the path
        {{"-psn_0_12345", "scale=2"}, "scale=2"},
        {{"-psn_0_12345", "../base.db"}, "../base.db"},
    };
    for (const Case& c : cases) {
        ScopedArguments args(c.Args);
        EXPECT_EQ(DatabaseFilePath(), QString(c.Path)) << c.Args.join(' ').toStdString();
    }
}

TEST(Paths, ProgramAndResourcesFolders)
{
    const QString program = ProgramFolder();
    EXPECT_TRUE(program.endsWith('/'));
    EXPECT_TRUE(QFileInfo(program).isDir());
    // ProgramFolder ends with "/", so ResourcesFolder is plain concatenation with no separator
    // added and none at its end.
    EXPECT_EQ(ResourcesFolder(), program + "resources");
}

TEST_F(FreshHome, LocateResourceFileSearchesDataThenResourcesThenProgramFolder)
{
    // Names of our own, so nothing that the build put there is touched.
    const QString name = "essai-recherche-" + QString::number(::getpid()) + ".wav";
    // DataFolder is called first and creates the data folder in the fresh home, so files can later
    // be written there.
    const QString inData = JoinPath(DataFolder(), name);
    const QString inResources = JoinPath(ResourcesFolder(), name);
    const QString inProgram = JoinPath(ProgramFolder(), name);
    // The build may not ship a resources folder; mkpath creates it, or succeeds when it is already
    // there.
    ASSERT_TRUE(QDir().mkpath(ResourcesFolder()));

    EXPECT_TRUE(LocateResourceFile(name, "").isEmpty());
    {
        // Files are added from lowest to highest priority, so each new one must take over the
        // result: program, then resources, then data.
        ScopedFile program(inProgram, "P");
        ASSERT_TRUE(program.Ok());
        EXPECT_EQ(LocateResourceFile(name, ""), inProgram);
        ScopedFile resources(inResources, "R");
        ASSERT_TRUE(resources.Ok());
        EXPECT_EQ(LocateResourceFile(name, ""), inResources);
        {
            ScopedFile data(inData, "D");
            ASSERT_TRUE(data.Ok());
            EXPECT_EQ(LocateResourceFile(name, ""), inData);
        }
        // An empty copy in the data folder does not count.
        ScopedFile empty(inData, "");
        ASSERT_TRUE(empty.Ok());
        EXPECT_EQ(LocateResourceFile(name, ""), inResources);
    }
    // A folder of that name never counts either.
    ASSERT_TRUE(QDir().mkdir(inData));
    // By now every ScopedFile has been removed, so only the folder named like the file is left and
    // nothing is found.
    EXPECT_TRUE(LocateResourceFile(name, "").isEmpty());
    QDir().rmdir(inData);
}

TEST(Paths, LocateResourceFileInAGivenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.filePath("short.wav"), "RIFF"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.filePath("vide.wav"), ""));
    ASSERT_TRUE(QDir(dir.path()).mkdir("dossier.wav"));
    // With a folder given, only that folder is searched. A trailing "/" is accepted, and an empty
    // file, a folder or a missing name each give an empty string.
    EXPECT_EQ(LocateResourceFile("short.wav", dir.path()), dir.filePath("short.wav"));
    EXPECT_EQ(LocateResourceFile("short.wav", dir.path() + "/"), dir.filePath("short.wav"));
    EXPECT_TRUE(LocateResourceFile("vide.wav", dir.path()).isEmpty());
    EXPECT_TRUE(LocateResourceFile("dossier.wav", dir.path()).isEmpty());
    EXPECT_TRUE(LocateResourceFile("absent.wav", dir.path()).isEmpty());
}
