// The CSV file writer of the administration page: the quoting rule, the bytes of a file, a
// file put in place whole or not at all, the folder the exchange dialogs start in, and the
// dated subfolder of the exports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "admin/TableCsvFile.h"
#include "admin/TableFoldersSubfolder.h"
#include "platform/Clock.h"
#include "storage/Db.h"
#include "tests/admin/TableCsvTestSupport.h"

using namespace admin;
using namespace csvtest;

TEST(TableCsvFile, QuotingRule)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("plain, with comma and\ttab"), QStringLiteral("plain, with comma and\ttab")},
        {QStringLiteral("  spaces kept  "), QStringLiteral("  spaces kept  ")},
        {QStringLiteral("a;b"), QStringLiteral("\"a;b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\ronly"), QStringLiteral("\"cr\ronly\"")},
        {QStringLiteral("\""), QStringLiteral("\"\"\"\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteCsvField(c.in), c.out) << c.in.toStdString();
}

TEST(TableCsvFile, WrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    {
        std::unique_ptr<CsvFile> file = CreateCsvFile(path);
        ASSERT_TRUE(file);
        WriteCsvLine(*file, QStringLiteral("Révélateur;x"));
        WriteCsvLine(*file, QString());
        // Nothing under the chosen name until the file is complete.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(CloseCsvFile(*file));
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFR\xC3\xA9v\xC3\xA9lateur;x\r\n\r\n"));

    // A file abandoned before it is closed leaves the earlier file as it was, and no trace.
    {
        std::unique_ptr<CsvFile> file = CreateCsvFile(path);
        ASSERT_TRUE(file);
        WriteCsvLine(*file, QStringLiteral("new"));
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFR\xC3\xA9v\xC3\xA9lateur;x\r\n\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.csv")});

    // A link at the name is replaced; the file it pointed to is not touched.
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    ASSERT_TRUE(WriteBytes(target, "keep"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(target, link));
    std::unique_ptr<CsvFile> file = CreateCsvFile(link);
    ASSERT_TRUE(file);
    EXPECT_TRUE(CloseCsvFile(*file));
    EXPECT_EQ(ReadBytes(target), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(link), QByteArray("\xEF\xBB\xBF"));

    // No file where the folder is missing, or where a folder has that name.
    EXPECT_FALSE(CreateCsvFile(dir.filePath(QStringLiteral("missing/a.csv"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.csv")));
    EXPECT_FALSE(CreateCsvFile(dir.filePath(QStringLiteral("d.csv"))));
    EXPECT_FALSE(CreateCsvFile(QString()));

    // Files written by a failed export of several files go again.
    RemoveWrittenFiles({path, link});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("target.txt")});
}

TEST(TableCsvFile, DefaultExchangeFolder)
{
    const QString saved = storage::DatabasePath;
    struct Case {
        QString database;
        QString folder;
    };
    const Case cases[] = {
        {QStringLiteral("/data/base/Velorane.db"), QStringLiteral("/data/base/")},
        {QStringLiteral("/Velorane.db"), QStringLiteral("/")},
        {QStringLiteral("Velorane.db"), QString()},
        {QString(), QDir::homePath() + QLatin1Char('/')},
    };
    for (const Case& c : cases) {
        storage::DatabasePath = c.database;
        EXPECT_EQ(DefaultExchangeFolder(), c.folder) << c.database.toStdString();
    }
    storage::DatabasePath = saved;
}

TEST(TableCsvFile, DatedSubfolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::FakeClock clock;
    clock.Utc = 1704164645;   // 2024-01-02 03:04:05 UTC
    platform::SetClockSource(&clock);
    platform::SetLocalUtcOffsetSeconds(3600);
    const QString made = CreateDatedSubfolder(dir.path(), QStringLiteral("Velorane_export"));
    EXPECT_EQ(made, dir.filePath(QStringLiteral("Velorane_export_20240102_040405")));
    EXPECT_TRUE(QFileInfo(made).isDir());
    // The same second again: the folder exists, so no export may write into it.
    EXPECT_EQ(CreateDatedSubfolder(dir.path(), QStringLiteral("Velorane_export")), QString());
    // Another prefix in the same second is another folder.
    EXPECT_FALSE(CreateDatedSubfolder(dir.path(), QStringLiteral("Velorane_temps")).isEmpty());
    // A missing folder, a file, a folder where nothing can be created.
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(WriteBytes(file, "x"));
    EXPECT_EQ(CreateDatedSubfolder(dir.filePath(QStringLiteral("missing")), QStringLiteral("x")), QString());
    EXPECT_EQ(CreateDatedSubfolder(file, QStringLiteral("x")), QString());
    EXPECT_EQ(CreateDatedSubfolder(QStringLiteral("/proc"), QStringLiteral("x")), QString());
    platform::SetClockSource(nullptr);
    platform::ResetLocalUtcOffset();
}
