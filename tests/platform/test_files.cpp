#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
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

} // namespace
