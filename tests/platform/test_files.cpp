#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Files.h"
#include "tests/support/TestFiles.h"

using namespace platform;
using testsupport::FileBytes;
using testsupport::WriteFileBytes;

namespace {

class FilesTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
};

TEST_F(FilesTest, Md5OfKnownContents)
{
    ASSERT_TRUE(WriteFileBytes(Path("fox.csv"), "The quick brown fox jumps over the lazy dog"));
    ASSERT_TRUE(WriteFileBytes(Path("empty.csv"), QByteArray()));
    // Bytes beyond 64 KiB and a NUL go through whole.
    QByteArray big(200000, 'a');
    big[1000] = '\0';
    ASSERT_TRUE(WriteFileBytes(Path("big.bin"), big));

    EXPECT_EQ(FileMd5Hex(Path("fox.csv")), QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
    EXPECT_EQ(FileMd5Hex(Path("empty.csv")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(FileMd5Hex(Path("big.bin")),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(FileMd5Hex(Path("missing.csv")).isEmpty());
    EXPECT_TRUE(FileMd5Hex(m_dir.path()).isEmpty());
}

TEST_F(FilesTest, RenameNeverOverwritesAnExistingTarget)
{
    ASSERT_TRUE(WriteFileBytes(Path("a.db"), "source"));
    ASSERT_TRUE(WriteFileBytes(Path("b.db"), "precious"));
    EXPECT_FALSE(RenameFileSafe(Path("a.db"), Path("b.db")));
    EXPECT_EQ(FileBytes(Path("a.db")), QByteArray("source"));
    EXPECT_EQ(FileBytes(Path("b.db")), QByteArray("precious"));

    // A folder or a dangling link in the way counts as existing too.
    ASSERT_TRUE(MakeFolder(Path("folder"), false));
    EXPECT_FALSE(RenameFileSafe(Path("a.db"), Path("folder")));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(Path("link.db")).constData()), 0);
    EXPECT_FALSE(RenameFileSafe(Path("a.db"), Path("link.db")));
    EXPECT_EQ(FileBytes(Path("a.db")), QByteArray("source"));

    EXPECT_TRUE(RenameFileSafe(Path("a.db"), Path("c.db")));
    EXPECT_EQ(KindOfPath(Path("a.db")), FileKind::Missing);
    EXPECT_EQ(FileBytes(Path("c.db")), QByteArray("source"));

    EXPECT_FALSE(RenameFileSafe(Path("a.db"), Path("d.db")));   // source gone
    EXPECT_EQ(KindOfPath(Path("d.db")), FileKind::Missing);
}

TEST_F(FilesTest, RenameAcrossVolumesCopiesThenDeletes)
{
    // /dev/shm is usually another file system than the temporary folder.
    QTemporaryDir other(QStringLiteral("/dev/shm/velorane-test-XXXXXX"));
    struct stat a {}, b {};
    if (!other.isValid() || ::stat(QFile::encodeName(m_dir.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to rename across";
    QByteArray content(300000, 'x');
    content[12345] = 'y';
    ASSERT_TRUE(WriteFileBytes(Path("a.db"), content));
    const QString target = other.path() + QStringLiteral("/a.db");
    ASSERT_TRUE(WriteFileBytes(other.path() + QStringLiteral("/taken.db"), "keep"));

    EXPECT_FALSE(RenameFileSafe(Path("a.db"), other.path() + QStringLiteral("/taken.db")));
    EXPECT_EQ(FileBytes(other.path() + QStringLiteral("/taken.db")), QByteArray("keep"));

    EXPECT_TRUE(RenameFileSafe(Path("a.db"), target));
    EXPECT_EQ(FileBytes(target), content);
    EXPECT_EQ(KindOfPath(Path("a.db")), FileKind::Missing);
}

TEST_F(FilesTest, CopyReplacesTheTargetWhole)
{
    ASSERT_TRUE(WriteFileBytes(Path("src.db"), "new contents"));
    ASSERT_TRUE(WriteFileBytes(Path("dst.db"), "old contents that are longer than the new ones"));
    EXPECT_TRUE(CopyFileOverwrite(Path("src.db"), Path("dst.db")));
    EXPECT_EQ(FileBytes(Path("dst.db")), QByteArray("new contents"));
    EXPECT_EQ(FileBytes(Path("src.db")), QByteArray("new contents"));

    // A failed copy leaves the old target and no stray file beside it.
    EXPECT_FALSE(CopyFileOverwrite(Path("missing.db"), Path("dst.db")));
    EXPECT_FALSE(CopyFileOverwrite(m_dir.path(), Path("dst.db")));
    EXPECT_EQ(FileBytes(Path("dst.db")), QByteArray("new contents"));
    EXPECT_FALSE(CopyFileOverwrite(Path("src.db"), Path("no/such/folder/dst.db")));
    EXPECT_EQ(ListFolder(m_dir.path()).size(), 2u);
}

TEST_F(FilesTest, WholeFileWriteAndRead)
{
    QByteArray bytes("line 1\r\nligne \xc3\xa9\n");
    bytes.append('\0');
    ASSERT_TRUE(WriteWholeFile(Path("f.txt"), bytes));
    ASSERT_TRUE(WriteWholeFile(Path("f.txt"), bytes + "more"));
    QByteArray read;
    ASSERT_TRUE(ReadWholeFile(Path("f.txt"), read));
    EXPECT_EQ(read, bytes + "more");
    EXPECT_EQ(ListFolder(m_dir.path()).size(), 1u);   // no temporary file left behind

    read = "stale";
    EXPECT_FALSE(ReadWholeFile(Path("missing.txt"), read));
    EXPECT_TRUE(read.isEmpty());
    EXPECT_FALSE(ReadWholeFile(m_dir.path(), read));
    EXPECT_FALSE(WriteWholeFile(Path("no/such/f.txt"), bytes));
}

TEST_F(FilesTest, KindsSizesDatesAndListing)
{
    ASSERT_TRUE(WriteFileBytes(Path("five.csv"), "12345"));
    ASSERT_TRUE(WriteFileBytes(Path(".hidden"), ""));
    ASSERT_TRUE(MakeFolder(Path("sub"), false));
    ASSERT_EQ(::symlink("five.csv", QFile::encodeName(Path("link.csv")).constData()), 0);

    EXPECT_EQ(KindOfPath(Path("five.csv")), FileKind::File);
    EXPECT_EQ(KindOfPath(Path("sub")), FileKind::Folder);
    EXPECT_EQ(KindOfPath(QStringLiteral("/dev/null")), FileKind::Other);
    EXPECT_EQ(KindOfPath(Path("missing")), FileKind::Missing);
    EXPECT_EQ(KindOfPath(QString()), FileKind::Missing);

    EXPECT_EQ(FileSizeBytes(Path("five.csv")), 5);
    EXPECT_EQ(FileSizeBytes(Path(".hidden")), 0);
    EXPECT_EQ(FileSizeBytes(Path("sub")), -1);
    EXPECT_EQ(FileSizeBytes(Path("missing")), -1);

    EXPECT_EQ(FileModifiedUtc(Path("missing")), 0);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(FileModifiedUtc(Path("five.csv")) - now), 5);

    std::vector<FolderEntry> entries = ListFolder(m_dir.path());
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.Name < b.Name; });
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Name, QStringLiteral(".hidden"));
    EXPECT_EQ(entries[1].Name, QStringLiteral("five.csv"));
    EXPECT_EQ(entries[2].Name, QStringLiteral("link.csv"));
    EXPECT_EQ(entries[2].Kind, FileKind::File);
    EXPECT_EQ(entries[3].Name, QStringLiteral("sub"));
    EXPECT_EQ(entries[3].Kind, FileKind::Folder);
    EXPECT_TRUE(ListFolder(Path("missing")).empty());
    EXPECT_TRUE(ListFolder(Path("five.csv")).empty());
}

TEST_F(FilesTest, FoldersAreCreatedPrivateOrWithTheirParents)
{
    ASSERT_TRUE(MakeFolder(Path("Velorane"), true));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("Velorane")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakeFolder(Path("Velorane"), true));   // already there
    EXPECT_FALSE(MakeFolder(Path("a/b"), false));      // one level only

    EXPECT_TRUE(MakeFolderPath(Path("a/b/c/")));
    EXPECT_EQ(KindOfPath(Path("a/b/c")), FileKind::Folder);
    ASSERT_TRUE(WriteFileBytes(Path("file"), "x"));
    EXPECT_FALSE(MakeFolderPath(Path("file/sub")));
    EXPECT_FALSE(MakeFolder(Path("file"), false));

    EXPECT_TRUE(DeleteFile(Path("file")));
    EXPECT_FALSE(DeleteFile(Path("file")));
    EXPECT_EQ(KindOfPath(Path("file")), FileKind::Missing);
}

// Clears an injected fault whatever the test's outcome.
struct FaultScope {
    FaultScope(WholeFileFault fault, int error, int64_t budget = 0) { SetWholeFileFaultForTests(fault, error, budget); }
    ~FaultScope() { SetWholeFileFaultForTests(WholeFileFault::None, 0); }
};

QStringList NamesIn(const QString& folder)
{
    QStringList names;
    for (const FolderEntry& entry : ListFolder(folder))
        names << entry.Name;
    names.sort();
    return names;
}

// A disk that fills (part-way or at once), a sync or a rename that fails: no writer reports a
// file written, the target keeps its old bytes, and no temporary file stays beside it. A folder
// whose sync fails after the rename is a failure too.
TEST_F(FilesTest, AWriteOrCopyThatFailsAtAnyStepIsNeverReportedWritten)
{
    struct Case {
        const char* Name;
        WholeFileFault Fault;
        int Error;
        int64_t Budget;
    };
    const Case cases[] = {
        {"disk full at once", WholeFileFault::AtWrite, ENOSPC, 0},
        {"disk full part-way", WholeFileFault::AtWrite, ENOSPC, 70000},
        {"sync fails", WholeFileFault::AtSync, EIO, 0},
        {"rename fails", WholeFileFault::AtRename, EIO, 0},
        {"folder sync fails", WholeFileFault::AtFolderSync, EIO, 0},
    };
    QByteArray big(200000, 'n');
    big[150000] = 'z';
    ASSERT_TRUE(WriteFileBytes(Path("source.db"), big));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileBytes(Path("pending"), "old pending"));
        ASSERT_TRUE(WriteFileBytes(Path("copy.db"), "old copy"));
        ASSERT_TRUE(WriteFileBytes(Path("export.csv"), "old export"));
        const QStringList before = NamesIn(m_dir.path());
        {
            FaultScope fault(c.Fault, c.Error, c.Budget);
            EXPECT_FALSE(WriteWholeFile(Path("pending"), big));
            EXPECT_FALSE(CopyFileOverwrite(Path("source.db"), Path("copy.db")));
            WholeFileWrite file;
            ASSERT_TRUE(BeginWholeFileWrite(file, Path("export.csv"), ExistingTarget::ReplaceFileOrLink));
            const bool appended = AppendToWholeFile(file, big.constData(), big.size());
            EXPECT_FALSE(appended && CommitWholeFile(file));
            EXPECT_FALSE(LastFileErrorText().isEmpty());
        }
        EXPECT_EQ(NamesIn(m_dir.path()), before);
        if (c.Fault != WholeFileFault::AtFolderSync) {
            EXPECT_EQ(FileBytes(Path("pending")), QByteArray("old pending"));
            EXPECT_EQ(FileBytes(Path("copy.db")), QByteArray("old copy"));
            EXPECT_EQ(FileBytes(Path("export.csv")), QByteArray("old export"));
        }
    }
    // Without a fault the same writes go through whole.
    EXPECT_TRUE(WriteWholeFile(Path("pending"), big));
    EXPECT_TRUE(CopyFileOverwrite(Path("source.db"), Path("copy.db")));
    EXPECT_EQ(FileBytes(Path("pending")), big);
    EXPECT_EQ(FileBytes(Path("copy.db")), big);
    EXPECT_EQ(NamesIn(m_dir.path()), QStringList({"copy.db", "export.csv", "pending", "source.db"}));
}

// A new file whose folder cannot be synced after the rename is reported not written and is
// removed again: the name is free as before, so the same write (or a move across volumes,
// whose source stays) can be tried again.
TEST_F(FilesTest, ANewFileWhoseFolderSyncFailsLeavesTheNameFree)
{
    {
        FaultScope fault(WholeFileFault::AtFolderSync, EIO);
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("new.txt"), ExistingTarget::KeepAnything));
        ASSERT_TRUE(AppendToWholeFile(file, "data", 4));
        EXPECT_FALSE(CommitWholeFile(file));
    }
    EXPECT_EQ(NamesIn(m_dir.path()), QStringList());
    WholeFileWrite file;
    ASSERT_TRUE(BeginWholeFileWrite(file, Path("new.txt"), ExistingTarget::KeepAnything));
    ASSERT_TRUE(AppendToWholeFile(file, "data", 4));
    EXPECT_TRUE(CommitWholeFile(file));
    EXPECT_EQ(FileBytes(Path("new.txt")), QByteArray("data"));

    QTemporaryDir other(QStringLiteral("/dev/shm/velorane-test-XXXXXX"));
    struct stat a {}, b {};
    if (!other.isValid() || ::stat(QFile::encodeName(m_dir.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    const QString target = other.path() + QStringLiteral("/moved.txt");
    {
        FaultScope fault(WholeFileFault::AtFolderSync, EIO);
        EXPECT_FALSE(RenameFileSafe(Path("new.txt"), target));
    }
    EXPECT_EQ(FileBytes(Path("new.txt")), QByteArray("data"));
    EXPECT_EQ(NamesIn(other.path()), QStringList());
    EXPECT_TRUE(RenameFileSafe(Path("new.txt"), target));
    EXPECT_EQ(FileBytes(target), QByteArray("data"));
    EXPECT_EQ(KindOfPath(Path("new.txt")), FileKind::Missing);
}

// A file written again keeps the permissions it had (an export made private stays private); a
// new file, or one replacing a link, gets 0666 less the umask; a mode given by the caller wins.
TEST_F(FilesTest, AFileWrittenAgainKeepsItsPermissions)
{
    const mode_t mask = ::umask(022);
    struct RestoreUmask {
        mode_t Mask;
        ~RestoreUmask() { ::umask(Mask); }
    } restore{mask};
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const int newMode = static_cast<int>(0666 & ~mask);   // the umask the tests started with
    for (const int kept : {0600, 0640, 0604, 0660}) {
        SCOPED_TRACE(kept);
        ASSERT_TRUE(WriteFileBytes(Path("export.csv"), "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(Path("export.csv")).constData(), static_cast<mode_t>(kept)), 0);
        ASSERT_TRUE(WriteWholeFile(Path("export.csv"), "again"));
        EXPECT_EQ(modeOf(Path("export.csv")), kept);
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("export.csv"), ExistingTarget::ReplaceFileOrLink));
        ASSERT_TRUE(AppendToWholeFile(file, "third", 5));
        ASSERT_TRUE(CommitWholeFile(file));
        EXPECT_EQ(modeOf(Path("export.csv")), kept);
        EXPECT_EQ(FileBytes(Path("export.csv")), QByteArray("third"));
    }
    ASSERT_TRUE(WriteWholeFile(Path("fresh.txt"), "new"));
    EXPECT_EQ(modeOf(Path("fresh.txt")), newMode);
    {
        ASSERT_TRUE(WriteFileBytes(Path("victim.txt"), "precious"));
        ASSERT_EQ(::chmod(QFile::encodeName(Path("victim.txt")).constData(), 0600), 0);
        ASSERT_EQ(::symlink("victim.txt", QFile::encodeName(Path("link")).constData()), 0);
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("link"), ExistingTarget::ReplaceFileOrLink));
        ASSERT_TRUE(CommitWholeFile(file));
        EXPECT_EQ(modeOf(Path("link")), newMode);
    }
    {
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("export.csv"), ExistingTarget::ReplaceFile, 0644));
        ASSERT_TRUE(CommitWholeFile(file));
        EXPECT_EQ(modeOf(Path("export.csv")), 0644);
    }
}

// A write that must not wait for the disk skips both syncs, so a failing (or slow) sync does not
// touch it; every other step keeps its checks: a full disk or a failed rename still fails and
// leaves the old file and no temporary, and a link at the name is still refused.
TEST_F(FilesTest, AnUnsyncedWriteSkipsOnlyTheSyncs)
{
    struct Case {
        const char* Name;
        WholeFileFault Fault;
        int Error;
        bool Written;
    };
    const Case cases[] = {
        {"no fault", WholeFileFault::None, 0, true},
        {"sync fails", WholeFileFault::AtSync, EIO, true},
        {"folder sync fails", WholeFileFault::AtFolderSync, EIO, true},
        {"disk full", WholeFileFault::AtWrite, ENOSPC, false},
        {"rename fails", WholeFileFault::AtRename, EIO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileBytes(Path("heartbeat"), "old"));
        {
            FaultScope fault(c.Fault, c.Error);
            EXPECT_EQ(WriteWholeFile(Path("heartbeat"), "new", WholeFileDurability::Unsynced), c.Written);
        }
        EXPECT_EQ(FileBytes(Path("heartbeat")), QByteArray(c.Written ? "new" : "old"));
        EXPECT_EQ(NamesIn(m_dir.path()), QStringList({"heartbeat"}));
    }
    ASSERT_TRUE(WriteFileBytes(Path("victim.txt"), "precious"));
    ASSERT_EQ(::symlink("victim.txt", QFile::encodeName(Path("link")).constData()), 0);
    EXPECT_FALSE(WriteWholeFile(Path("link"), "intruder", WholeFileDurability::Unsynced));
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(FileBytes(Path("victim.txt")), QByteArray("precious"));
}

// A real file system that fills: a 64 KiB tmpfs (needs the right to mount; skipped otherwise).
TEST_F(FilesTest, AFullFileSystemLeavesNoFileReportedWritten)
{
    const QString mountPoint = Path("small");
    ASSERT_TRUE(MakeFolder(mountPoint, false));
    const QByteArray native = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Unmount {
        QByteArray Point;
        ~Unmount() { ::umount2(Point.constData(), MNT_DETACH); }
    } unmount{native};
    const QString target = mountPoint + QStringLiteral("/Velorane.db.pending");
    ASSERT_TRUE(WriteWholeFile(target, "small"));
    const QByteArray big(300000, 'b');
    ASSERT_TRUE(WriteFileBytes(Path("big.db"), big));
    EXPECT_FALSE(WriteWholeFile(target, big));
    EXPECT_FALSE(CopyFileOverwrite(Path("big.db"), mountPoint + QStringLiteral("/copy.db")));
    EXPECT_EQ(FileBytes(target), QByteArray("small"));
    EXPECT_EQ(NamesIn(mountPoint), QStringList({"Velorane.db.pending"}));
    EXPECT_TRUE(WriteWholeFile(target, "again"));
    EXPECT_EQ(FileBytes(target), QByteArray("again"));

    // The disk filled to the last byte: a small write (which a buffered writer would only send
    // at its final flush) fails too, and the file keeps its old bytes.
    {
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.write(block.left(1));
    }
    EXPECT_FALSE(WriteWholeFile(target, QByteArray(600, 'j')));
    EXPECT_FALSE(CopyFileOverwrite(Path("big.db"), mountPoint + QStringLiteral("/copy.db")));
    EXPECT_EQ(FileBytes(target), QByteArray("again"));
    EXPECT_EQ(NamesIn(mountPoint), QStringList({"Velorane.db.pending", "filler"}));
}

// A link at the target's name is never written through and, unless the caller allows it, never
// replaced; a folder or a pipe there is never replaced either.
TEST_F(FilesTest, WhatStandsAtTheTargetDecidesWhetherItIsReplaced)
{
    ASSERT_TRUE(WriteFileBytes(Path("victim.txt"), "precious"));
    ASSERT_TRUE(WriteFileBytes(Path("source.db"), "copy me"));
    ASSERT_EQ(::symlink(QFile::encodeName(Path("victim.txt")).constData(), QFile::encodeName(Path("link")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(Path("absent.txt")).constData(), QFile::encodeName(Path("dangling")).constData()), 0);
    ASSERT_TRUE(MakeFolder(Path("folder"), false));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    const QStringList before = NamesIn(m_dir.path());
    for (const char* name : {"link", "dangling", "folder", "pipe"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WriteWholeFile(Path(name), "intruder"));
        EXPECT_TRUE(LastFileFailureWasTarget());
        EXPECT_FALSE(CopyFileOverwrite(Path("source.db"), Path(name)));
        WholeFileWrite file;
        EXPECT_FALSE(BeginWholeFileWrite(file, Path(name), ExistingTarget::ReplaceFile));
    }
    EXPECT_EQ(NamesIn(m_dir.path()), before);
    EXPECT_EQ(FileBytes(Path("victim.txt")), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("dangling")).isSymLink());
    EXPECT_EQ(KindOfPath(Path("absent.txt")), FileKind::Missing);

    // A link that appears after the begin is found again at the commit.
    {
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("late"), ExistingTarget::ReplaceFile));
        ASSERT_TRUE(AppendToWholeFile(file, "x", 1));
        ASSERT_EQ(::symlink("victim.txt", QFile::encodeName(Path("late")).constData()), 0);
        EXPECT_FALSE(CommitWholeFile(file));
        EXPECT_TRUE(QFileInfo(Path("late")).isSymLink());
    }

    // Where the caller allows it the link itself is replaced, never what it points to.
    {
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("link"), ExistingTarget::ReplaceFileOrLink));
        ASSERT_TRUE(AppendToWholeFile(file, "export", 6));
        ASSERT_TRUE(CommitWholeFile(file));
        EXPECT_FALSE(QFileInfo(Path("link")).isSymLink());
        EXPECT_EQ(FileBytes(Path("link")), QByteArray("export"));
        EXPECT_EQ(FileBytes(Path("victim.txt")), QByteArray("precious"));
    }
    // A new file only: nothing at the name is ever replaced.
    {
        WholeFileWrite file;
        EXPECT_FALSE(BeginWholeFileWrite(file, Path("victim.txt"), ExistingTarget::KeepAnything));
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("new.txt"), ExistingTarget::KeepAnything));
        ASSERT_TRUE(WriteFileBytes(Path("new.txt"), "came first"));
        ASSERT_TRUE(AppendToWholeFile(file, "second", 6));
        EXPECT_FALSE(CommitWholeFile(file));
        EXPECT_EQ(FileBytes(Path("new.txt")), QByteArray("came first"));
    }
    // A write never committed leaves nothing behind.
    {
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("abandoned"), ExistingTarget::ReplaceFile));
        ASSERT_TRUE(AppendToWholeFile(file, "x", 1));
    }
    EXPECT_EQ(KindOfPath(Path("abandoned")), FileKind::Missing);
    EXPECT_EQ(NamesIn(m_dir.path()).filter(QStringLiteral("abandoned")).size(), 0);
}

// A target whose name is as long as a name can be (255 bytes, accented letters included) is
// still written: its temporary name, which adds the writer's mark, is shortened to fit.
TEST_F(FilesTest, TheLongestNamesAreWrittenWhole)
{
    for (const QString& name : {QString(255, QLatin1Char('n')), QString(127, QChar(0xE9)) + QStringLiteral("x"),
                                QString(240, QLatin1Char('n')) + QStringLiteral(".csv")}) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        ASSERT_TRUE(WriteWholeFile(Path(name), "whole")) << LastFileErrorText().toStdString();
        EXPECT_EQ(FileBytes(Path(name)), QByteArray("whole"));
        EXPECT_EQ(NamesIn(m_dir.path()), QStringList{name});
        ASSERT_TRUE(DeleteFile(Path(name)));
    }
}

TEST_F(FilesTest, TheTemporariesACrashLeftAreClearedForTheirOwnFileOnly)
{
    // What a write cut short really leaves: the writer's own temporary name.
    QString leftover;
    {
        WholeFileWrite file;
        ASSERT_TRUE(BeginWholeFileWrite(file, Path("Velorane.db.pending"), ExistingTarget::ReplaceFile));
        leftover = QFileInfo(file.TempPath).fileName();
        ASSERT_EQ(::link(QFile::encodeName(file.TempPath).constData(),
                         QFile::encodeName(Path(leftover + QStringLiteral("-kept"))).constData()), 0);
    }
    ASSERT_TRUE(QFile::rename(Path(leftover + QStringLiteral("-kept")), Path(leftover)));
    // Beside it, files of the user's whose names look alike (six letters or digits after a dot
    // included), another file's leftovers and a link at a leftover's name all stay.
    const QStringList kept({"Other.db.pending.velorane-temp-Ab3xZ9", "Velorane.db.lock.ancien",
                            "Velorane.db.pending", "Velorane.db.pending.000000", "Velorane.db.pending.Ab3xZ9",
                            "Velorane.db.pending.backup", "Velorane.db.pending.ecarte-20260101_101010",
                            "Velorane.db.pending.velorane-temp-Ab3xZ", "Velorane.db.pending.velorane-temp-LINK00",
                            "Velorane.db.velorane-temp-Ab3xZ9"});
    for (const QString& name : kept) {
        if (name != QStringLiteral("Velorane.db.pending.velorane-temp-LINK00")) {
            ASSERT_TRUE(WriteFileBytes(Path(name), "x"));
        }
    }
    ASSERT_EQ(::symlink("Velorane.db.pending",
                        QFile::encodeName(Path("Velorane.db.pending.velorane-temp-LINK00")).constData()), 0);
    ASSERT_TRUE(WriteFileBytes(Path("Velorane.db.pending.velorane-temp-Zz0099"), "x"));
    RemoveStaleWholeFileTemporaries(Path("Velorane.db.pending"));
    EXPECT_EQ(NamesIn(m_dir.path()), kept);
}

} // namespace
