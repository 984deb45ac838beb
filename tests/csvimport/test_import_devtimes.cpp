// The development-times importer against a fresh database.
#include <gtest/gtest.h>

#include <iterator>

#include <sqlite3.h>

#include "csvimport/DevTimesImport.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

const QString kHeader = QStringLiteral("Film;Dilution;ISO;Temps;Temp\u00e9rature\n");

class DevTimesImport : public ::testing::Test {
protected:
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};

    int Import(const QString& text, const QString& developer = QStringLiteral("Ilfosol 3"))
    {
        const QString path = WriteText(db.Folder(), QStringLiteral("times.csv"), text);
        return ImportDevTimesCsv(path, developer, counters);
    }

    // Duration stored for film and developer (the only row of that pair in these tests).
    int64_t Stored(const QString& film, const QString& developer)
    {
        return QueryInt(QStringLiteral("SELECT t.duration_sec FROM dev_times t JOIN films f ON f.id = t.film_id "
                                       "JOIN developers d ON d.id = t.developer_id WHERE f.name = ? AND d.name = ?"),
                        film, developer);
    }

    DevTimeCounters counters;
};

void ExpectCounters(const DevTimeCounters& c, int64_t added, int64_t updated, int64_t unchanged,
                    int64_t unreadable, int64_t zero)
{
    EXPECT_EQ(c.Added, added);
    EXPECT_EQ(c.Updated, updated);
    EXPECT_EQ(c.Unchanged, unchanged);
    EXPECT_EQ(c.Unreadable, unreadable);
    EXPECT_EQ(c.ZeroTime, zero);
    EXPECT_EQ(c.Imported, added + updated + unchanged);
}

} // namespace

TEST_F(DevTimesImport, AddedThenUnchangedThenUpdated)
{
    ASSERT_TRUE(db.Ok());
    ASSERT_EQ(Import(kHeader + QStringLiteral("HP5;1+9;400;6:30;20\n")), 1);
    ExpectCounters(counters, 1, 0, 0, 0, 0);
    storage::StartQuery(QStringLiteral(
        "SELECT d.name, f.name, t.dilution, t.iso, t.temperature_c, t.duration_sec FROM dev_times t "
        "JOIN films f ON f.id = t.film_id JOIN developers d ON d.id = t.developer_id"));
    ASSERT_TRUE(storage::NextRow());
    EXPECT_EQ(storage::ColumnText(0), QStringLiteral("Ilfosol 3"));
    EXPECT_EQ(storage::ColumnText(1), QStringLiteral("HP5"));
    EXPECT_EQ(storage::ColumnText(2), QStringLiteral("1+9"));
    EXPECT_EQ(storage::ColumnText(3), QStringLiteral("400"));
    EXPECT_DOUBLE_EQ(storage::ColumnDouble(4), 20.0);
    EXPECT_EQ(storage::ColumnInt64(5), 390);
    EXPECT_FALSE(storage::NextRow());
    storage::FinishQuery();

    ASSERT_EQ(Import(kHeader + QStringLiteral("HP5;1+9;400;6:30;20\n")), 1);
    ExpectCounters(counters, 0, 0, 1, 0, 0);

    ASSERT_EQ(Import(kHeader + QStringLiteral("HP5;1+9;400;7:00;20\n")), 1);
    ExpectCounters(counters, 0, 1, 0, 0, 0);
    EXPECT_EQ(Stored(QStringLiteral("HP5"), QStringLiteral("Ilfosol 3")), 420);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 1);

    // A later line of the same file with the same key replaces the earlier one.
    ASSERT_EQ(Import(kHeader + QStringLiteral("HP5;1+9;400;8;20\nhp5;1+9;400;8;20\nHP5;1+9;400;9;20\n")), 1);
    ExpectCounters(counters, 0, 2, 1, 0, 0);
    EXPECT_EQ(Stored(QStringLiteral("HP5"), QStringLiteral("Ilfosol 3")), 540);
}

// Repeated keys within one file count against what the earlier line wrote, whether the film and
// developer are new or were already stored.
TEST_F(DevTimesImport, RepeatedKeysInOneFile)
{
    ASSERT_TRUE(db.Ok());
    const QString text = kHeader
        + QStringLiteral("Kentmere 400;1+9;400;6;20\n"       // added
                         "KENTMERE 400;1+9;400;6;20\n"       // same key, same time: unchanged
                         "Kentmere 400;1+9;400;7;20.0\n"     // same key, new time: updated
                         "Kentmere 400;1+9;400;7;-0\n"       // another temperature: added
                         "Kentmere 400;1+9;400;8;0\n"        // -0 and 0 are one temperature: updated
                         "Kentmere 400;1+9;400 ;8;20\n"      // fields are trimmed, same key: updated
                         "Kentmere 400;1+14;400;8;20\n");    // another dilution: added
    ASSERT_EQ(Import(text), 1);
    ExpectCounters(counters, 3, 3, 1, 0, 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 3);
    // The same file into a database that already holds them: every line compares with the table.
    ASSERT_EQ(Import(text), 1);
    ExpectCounters(counters, 0, 5, 2, 0, 0);
    // A new developer with a stored film: its rows are new as well.
    ASSERT_EQ(Import(text, QStringLiteral("Ilford ID-11")), 1);
    ExpectCounters(counters, 3, 3, 1, 0, 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 6);
}

// Names are one film or one developer exactly when the name column (NOCASE) takes them for one:
// ASCII capitals fold, accented, Turkish and German letters do not. Each line's name, looked up
// by the database afterwards, finds the time its group's last line wrote.
TEST_F(DevTimesImport, NamesFoldAsTheNameColumnDoes)
{
    ASSERT_TRUE(db.Ok());
    struct Line {
        QString Developer;
        QString Film;
        int64_t Stored;   // seconds the database then finds for this line's names
    };
    const Line lines[] = {
        {QStringLiteral("Rodinal"), QStringLiteral("\u00c9clair"), 420},
        {QStringLiteral("Rodinal"), QStringLiteral("\u00e9clair"), 540},
        {QStringLiteral("RODINAL"), QStringLiteral("\u00c9CLAIR"), 420},
        {QStringLiteral("Rodinal"), QStringLiteral("Ilford"), 330},
        {QStringLiteral("rodinal"), QStringLiteral("ILFORD"), 330},
        {QStringLiteral("Rodinal"), QStringLiteral("Stra\u00dfe"), 240},
        {QStringLiteral("Rodinal"), QStringLiteral("STRASSE"), 270},
        {QStringLiteral("Rodinal"), QStringLiteral("\u0130lford"), 180},
        {QStringLiteral("Rodinal"), QStringLiteral("\u0131lford"), 210},
        {QStringLiteral("\u00c5dol"), QStringLiteral("HP5"), 600},
        {QStringLiteral("\u00e5dol"), QStringLiteral("HP5"), 660},
    };
    const QStringList times{QStringLiteral("6:00"), QStringLiteral("9:00"), QStringLiteral("7:00"),
                            QStringLiteral("5:00"), QStringLiteral("5:30"), QStringLiteral("4:00"),
                            QStringLiteral("4:30"), QStringLiteral("3:00"), QStringLiteral("3:30"),
                            QStringLiteral("10:00"), QStringLiteral("11:00")};
    QString text = QStringLiteral("R\u00e9v\u00e9lateur;Film;Dilution;ISO;Temps;Temp\u00e9rature\n");
    for (size_t k = 0; k < std::size(lines); ++k)
        text += lines[k].Developer + QLatin1Char(';') + lines[k].Film + QStringLiteral(";1+9;400;")
            + times[static_cast<qsizetype>(k)] + QStringLiteral(";20\n");
    ASSERT_EQ(Import(text), 1);
    ExpectCounters(counters, 9, 2, 0, 0, 0);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM films ORDER BY id")),
              (QStringList{QStringLiteral("\u00c9clair"), QStringLiteral("\u00e9clair"), QStringLiteral("Ilford"),
                           QStringLiteral("Stra\u00dfe"), QStringLiteral("STRASSE"), QStringLiteral("\u0130lford"),
                           QStringLiteral("\u0131lford"), QStringLiteral("HP5")}));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM developers ORDER BY id")),
              (QStringList{QStringLiteral("Rodinal"), QStringLiteral("\u00c5dol"), QStringLiteral("\u00e5dol")}));
    for (const Line& line : lines) {
        SCOPED_TRACE(line.Film.toStdString() + " / " + line.Developer.toStdString());
        EXPECT_EQ(Stored(line.Film, line.Developer), line.Stored);
    }
}

TEST_F(DevTimesImport, UnreadableAndZeroTimeLines)
{
    ASSERT_TRUE(db.Ok());
    struct Case {
        const char* line;
        int64_t unreadable;
        int64_t zero;
        int64_t seconds;   // stored duration when imported
    };
    const Case cases[] = {
        {"F;;;0;20", 1, 0, 0},              // a bare 0 is unreadable
        {"F;;;0:00;20", 0, 1, 0},           // 0:00 is a zero time
        {"F;;;0:00:00;20", 0, 1, 0},
        {";;;0:00;20", 1, 0, 0},            // no film: unreadable, even at zero time
        {"F;;;0:00;", 1, 0, 0},             // no temperature
        {"F;;;5;", 1, 0, 0},
        {"F;;;5;-101", 1, 0, 0},            // below -100
        {"F;;;5;-100", 0, 0, 300},
        {"F;;;abc;20", 1, 0, 0},
        {";;;5;20", 1, 0, 0},
        {"F;;;6,5;20", 0, 0, 390},          // a decimal comma inside a ";" file
        {"F;;;90 s;20", 0, 0, 90},
        {"F;;;35791394:07;20", 0, 0, 2147483647},
        {"F;;;35791394:08;20", 1, 0, 0},    // one second beyond the 32-bit range: not wrapped
        {"F;;;99999999999;20", 1, 0, 0},
        {"F;;;5;999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
         1, 0, 0},                          // a temperature too long to be a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM dev_times")));
        ASSERT_EQ(Import(kHeader + QString::fromUtf8(c.line) + QStringLiteral("\n")), 1);
        EXPECT_EQ(counters.Unreadable, c.unreadable);
        EXPECT_EQ(counters.ZeroTime, c.zero);
        EXPECT_EQ(counters.Imported, c.seconds > 0 ? 1 : 0);
        if (c.seconds > 0) {
            EXPECT_EQ(Stored(QStringLiteral("F"), QStringLiteral("Ilfosol 3")), c.seconds);
        } else {
            EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 0);
        }
    }
}

TEST_F(DevTimesImport, DeveloperColumnAndNames)
{
    ASSERT_TRUE(db.Ok());
    // ID-11 and id-11 are one developer; an empty developer field takes the name given.
    ASSERT_EQ(Import(QStringLiteral("R\u00e9v\u00e9lateur;Film;ISO;Dilution;Temps;Temp\u00e9rature\n"
                                    "ID-11;HP5 Plus;400;stock;7:30;20\n"
                                    "id-11;FP4 Plus;125;stock;8:30;20\n"
                                    ";Delta 100;100;stock;8:30;20\n"),
                     QStringLiteral("Given")),
              1);
    ExpectCounters(counters, 3, 0, 0, 0, 0);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM developers ORDER BY name")),
              (QStringList{QStringLiteral("Given"), QStringLiteral("ID-11")}));
    EXPECT_EQ(Stored(QStringLiteral("FP4 Plus"), QStringLiteral("ID-11")), 510);
    EXPECT_EQ(Stored(QStringLiteral("Delta 100"), QStringLiteral("Given")), 510);
    // The columns followed the header, not the default order (ISO before dilution here).
    EXPECT_EQ(QueryText(QStringLiteral("SELECT iso FROM dev_times WHERE dilution = 'stock' LIMIT 1")),
              QStringLiteral("400"));

    // Headers that name the developer: Revelateur, Developer; Développeur is not one of them.
    struct Case {
        QString header;
        QString expectedDeveloper;
    };
    const Case cases[] = {
        {QStringLiteral("Revelateur"), QStringLiteral("Rodinal")},
        {QStringLiteral("Developer"), QStringLiteral("Rodinal")},
        {QStringLiteral("D\u00e9veloppeur"), QStringLiteral("Given")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM dev_times; DELETE FROM developers")));
        ASSERT_EQ(Import(c.header + QStringLiteral(",Film,Dilution,ISO,Temps,Temp\n")
                             + QStringLiteral("Rodinal,Tri-X 400,1+25,400,7:00,20\n"),
                         QStringLiteral("Given")),
                  1);
        EXPECT_EQ(counters.Imported, 1);
        EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM developers")), QStringList{c.expectedDeveloper});
    }
}

TEST_F(DevTimesImport, HeaderWordsSeparatorsAndLayout)
{
    ASSERT_TRUE(db.Ok());
    // Temp before Temps: the column headed Temps is the time, Temp the temperature.
    ASSERT_EQ(Import(QStringLiteral("Temp;Film;Temps\n24;Pan F;5:00\n")), 1);
    ExpectCounters(counters, 1, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(QueryInt(QStringLiteral("SELECT temperature_c FROM dev_times"))), 24.0);
    EXPECT_EQ(Stored(QStringLiteral("Pan F"), QStringLiteral("Ilfosol 3")), 300);

    // One ";" and one "," on the header: split on ",". The line then has its fields at
    // positions film 0, dilution 1 (taking "Dilution,ISO" apart).
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM dev_times")));
    ASSERT_EQ(Import(QStringLiteral("Film;Dilution,ISO\nA;x,1+4\n")), 1);
    EXPECT_EQ(counters.Unreadable, 1);   // no time column on such a line

    // Tabs, blank lines, CR LF and a quoted field; a file without a header loses its first line.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM dev_times")));
    ASSERT_EQ(Import(QStringLiteral("\r\n  \r\nHP5\t1+1\t400\t11\t20\r\n\"FP4, 125\"\t1+1\t125\t9\t20\r\n"
                                    "\r\nDelta 400\t1+1\t400\t9:30\t20\r\n")),
              1);
    ExpectCounters(counters, 2, 0, 0, 0, 0);
    EXPECT_EQ(Stored(QStringLiteral("FP4, 125"), QStringLiteral("Ilfosol 3")), 540);
    EXPECT_EQ(Stored(QStringLiteral("HP5"), QStringLiteral("Ilfosol 3")), -12345);

    // A line break inside quotes still ends the line.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("DELETE FROM dev_times")));
    ASSERT_EQ(Import(kHeader + QStringLiteral("\"Acros\nII\";stock;100;9;20\n")), 1);
    EXPECT_EQ(counters.Unreadable, 2);   // "Acros and II";stock;100;9;20 both lack something
}

TEST_F(DevTimesImport, FilesThatAreNotRead)
{
    ASSERT_TRUE(db.Ok());
    counters.Added = 7;
    EXPECT_EQ(ImportDevTimesCsv(db.Folder() + QStringLiteral("/missing.csv"), QStringLiteral("X"), counters), 0);
    ExpectCounters(counters, 0, 0, 0, 0, 0);
    EXPECT_EQ(Import(QString()), 0);
    // Empty developer name: nothing written, even with a developer column.
    EXPECT_EQ(Import(QStringLiteral("Developer;Film;Dilution;ISO;Temps;Temp\nD76;HP5;1+1;400;13;20\n"), QString()), 0);
    ExpectCounters(counters, 0, 0, 0, 0, 0);
    EXPECT_EQ(CountRows(QStringLiteral("developers")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("films")), 0);
    // Only a header, or only blank lines after it: read, nothing counted.
    EXPECT_EQ(Import(kHeader + QStringLiteral("\n   \n")), 1);
    ExpectCounters(counters, 0, 0, 0, 0, 0);
    // UTF-16LE with its mark.
    const QString path = WriteFile(db.Folder(), QStringLiteral("u16.csv"),
                                   Utf16LeWithMark(kHeader + QStringLiteral("Fomapan 100;1+9;100;7;20\n")));
    EXPECT_EQ(ImportDevTimesCsv(path, QStringLiteral("Ilfosol 3"), counters), 1);
    EXPECT_EQ(Stored(QStringLiteral("Fomapan 100"), QStringLiteral("Ilfosol 3")), 420);
}

// When the transaction cannot be committed nothing is stored, and the call says so.
TEST_F(DevTimesImport, CommitFailureReportsNothingWritten)
{
    ASSERT_TRUE(db.Ok());
    const storage::BusyWaitScope noWait(0);   // the lock below is met at once
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.Path().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Another program reading the database holds its shared lock until its transaction ends.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM films;", nullptr, nullptr, nullptr), SQLITE_OK);

    const int result = Import(kHeader + QStringLiteral("HP5;1+9;400;6:30;20\n"));
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    EXPECT_EQ(result, 0);
    ExpectCounters(counters, 0, 0, 0, 0, 0);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("films")), 0);
    // No transaction outlives the call: a new one can start and commit.
    ASSERT_EQ(Import(kHeader + QStringLiteral("HP5;1+9;400;6:30;20\n")), 1);
    EXPECT_EQ(counters.Added, 1);
}
