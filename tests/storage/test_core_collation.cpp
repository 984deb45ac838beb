// Names compared in memory against what the database itself answers for the same texts.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include "storage/Collation.h"
#include "storage/ColumnRanges.h"
#include "storage/Db.h"
#include "tests/support/TempDatabase.h"

namespace {

// Names that differ by case in ASCII, by case outside ASCII (accented, Turkish, German, Greek,
// signs that some foldings take for letters), by a NUL, by characters beyond the basic plane.
QStringList NameTable()
{
    const QString nul(QChar(u'\0'));
    return {
        QString(),
        QStringLiteral("\u00c9clair"),              // Éclair
        QStringLiteral("\u00e9clair"),              // éclair
        QStringLiteral("\u00c9CLAIR"),
        QStringLiteral("eclair"),
        QStringLiteral("ECLAIR"),
        QStringLiteral("Stra\u00dfe"),              // Straße
        QStringLiteral("STRASSE"),
        QStringLiteral("strasse"),
        QStringLiteral("STRA\u1e9eE"),              // capital sharp s
        QStringLiteral("\u00df"),
        QStringLiteral("ss"),
        QStringLiteral("SS"),
        QStringLiteral("Ilford"),
        QStringLiteral("ILFORD"),
        QStringLiteral("ilford"),
        QStringLiteral("\u0130lford"),              // İlford
        QStringLiteral("\u0131lford"),              // ılford
        QStringLiteral("I\u0131"),
        QStringLiteral("\u03a9\u03bc\u03ad\u03b3\u03b1"),   // Ωμέγα
        QStringLiteral("\u03a9\u039c\u0388\u0393\u0391"),   // ΩΜΈΓΑ
        QStringLiteral("\u03c9\u03bc\u03ad\u03b3\u03b1"),   // ωμέγα
        QStringLiteral("\u212a"),                   // Kelvin sign
        QStringLiteral("k"),
        QStringLiteral("K"),
        QStringLiteral("\u017f"),                   // long s
        QStringLiteral("s"),
        QStringLiteral("["),
        QStringLiteral("_"),
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("a") + nul + QStringLiteral("b"),
        QStringLiteral("A") + nul + QStringLiteral("c"),
        QStringLiteral("a") + nul + QStringLiteral("bc"),
        QStringLiteral("a") + nul + QStringLiteral("\u00e9"),
        QStringLiteral("a") + nul,
        QStringLiteral("ab"),
        QStringLiteral("\U0001F600"),
        QString(QChar(0xE000)),
        QString(QChar(0xFFFF)),
        QString(QChar(0xD800)),                     // a lone surrogate
        QStringLiteral("?"),
    };
}

std::string Shown(const QString& text)
{
    std::string out;
    for (QChar c : text)
        out += c.unicode() < 0x80 && c.unicode() >= 0x20 ? std::string(1, static_cast<char>(c.unicode()))
                                                          : "\\u" + QString::number(c.unicode(), 16).toStdString();
    return out;
}

// -1, 0 or 1 as the database orders a and b under the collation.
int DatabaseOrder(const QString& a, const QString& b, const QString& collation)
{
    storage::BindText(1, a);
    storage::BindText(2, b);
    storage::BindText(3, a);
    storage::BindText(4, b);
    int answer = 99;
    if (storage::StartQuery(QStringLiteral("SELECT CASE WHEN ? = ? COLLATE %1 THEN 0 WHEN ? < ? COLLATE %1 THEN -1 "
                                           "ELSE 1 END")
                                .arg(collation))
        && storage::NextRow())
        answer = storage::ColumnInt(0);
    storage::FinishQuery();
    return answer;
}

int SignOf(int x)
{
    return x < 0 ? -1 : x > 0 ? 1 : 0;
}

} // namespace

// Every pair of the table: the same order and the same equality as the database's BINARY and
// NOCASE, and one key for exactly the names NOCASE takes for one.
TEST(CollationTest, EveryPairComparesAsTheDatabase)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    const QStringList names = NameTable();
    for (const QString& a : names) {
        for (const QString& b : names) {
            SCOPED_TRACE(Shown(a) + " / " + Shown(b));
            const int noCase = DatabaseOrder(a, b, QStringLiteral("NOCASE"));
            ASSERT_NE(noCase, 99);
            EXPECT_EQ(SignOf(storage::CompareNoCase(a, b)), noCase);
            EXPECT_EQ(SignOf(storage::CompareBinary(a, b)), DatabaseOrder(a, b, QStringLiteral("BINARY")));
            EXPECT_EQ(storage::NoCaseKey(a) == storage::NoCaseKey(b), noCase == 0);
        }
    }
}

// Spelled out for the names that tell the folds apart: only the 26 ASCII capitals fold.
TEST(CollationTest, OnlyAsciiCapitalsFold)
{
    struct Case {
        QString A;
        QString B;
        bool OneName;
    };
    const Case cases[] = {
        {QStringLiteral("\u00c9clair"), QStringLiteral("\u00e9clair"), false},
        {QStringLiteral("\u00c9clair"), QStringLiteral("\u00c9CLAIR"), true},
        {QStringLiteral("Ilford"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Stra\u00dfe"), QStringLiteral("STRASSE"), false},
        {QStringLiteral("\u0130lford"), QStringLiteral("ilford"), false},
        {QStringLiteral("\u0131lford"), QStringLiteral("Ilford"), false},
        {QStringLiteral("\u03a9\u03bc\u03ad\u03b3\u03b1"), QStringLiteral("\u03c9\u03bc\u03ad\u03b3\u03b1"), false},
        {QStringLiteral("\u212a"), QStringLiteral("k"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.A) + " / " + Shown(c.B));
        EXPECT_EQ(storage::CompareNoCase(c.A, c.B) == 0, c.OneName);
        EXPECT_EQ(storage::NoCaseKey(c.A) == storage::NoCaseKey(c.B), c.OneName);
    }
}

// A sort by CompareNoCase gives the rows of ORDER BY ... COLLATE NOCASE, and the names a UNIQUE
// NOCASE column keeps are the first of each key.
TEST(CollationTest, SortAndUniqueAsTheDatabase)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("CREATE TABLE n (id INTEGER PRIMARY KEY, name TEXT)")));
    ASSERT_TRUE(storage::ExecSql(QStringLiteral("CREATE TABLE u (name TEXT UNIQUE COLLATE NOCASE)")));
    const QStringList names = NameTable();
    std::vector<int> ids;
    QStringList kept;
    QStringList keys;
    for (int k = 0; k < names.size(); ++k) {
        storage::BindInt(1, k);
        storage::BindText(2, names[k]);
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("INSERT INTO n (id, name) VALUES (?, ?)")));
        storage::BindText(1, names[k]);
        ASSERT_TRUE(storage::ExecSql(QStringLiteral("INSERT OR IGNORE INTO u (name) VALUES (?)")));
        ids.push_back(k);
        if (!keys.contains(storage::NoCaseKey(names[k]))) {
            keys << storage::NoCaseKey(names[k]);
            kept << names[k];
        }
    }
    std::stable_sort(ids.begin(), ids.end(),
                     [&names](int a, int b) { return storage::CompareNoCase(names[a], names[b]) < 0; });
    std::vector<int> databaseIds;
    ASSERT_TRUE(storage::StartQuery(QStringLiteral("SELECT id FROM n ORDER BY name COLLATE NOCASE, id")));
    while (storage::NextRow())
        databaseIds.push_back(storage::ColumnInt(0));
    storage::FinishQuery();
    EXPECT_EQ(ids, databaseIds);

    QStringList databaseKept;
    ASSERT_TRUE(storage::StartQuery(QStringLiteral("SELECT name FROM u ORDER BY rowid")));
    while (storage::NextRow())
        databaseKept << storage::ColumnText(0);
    storage::FinishQuery();
    // The lone surrogate is stored as the "?" it is written as.
    kept.replaceInStrings(QString(QChar(0xD800)), QStringLiteral("?"));
    EXPECT_EQ(kept, databaseKept);
}

// Table and column names of the program's 32-bit columns are found as the database finds
// identifiers: ASCII letters without their case, nothing else folded (a long s or a Kelvin sign
// is another name to the database, though Unicode folds them to "s" and "k").
TEST(CollationTest, ColumnNamesFoundAsTheDatabaseFindsThem)
{
    struct Case {
        QString Table;
        QString Column;
        bool Listed;
    };
    const Case cases[] = {
        {QStringLiteral("dev_times"), QStringLiteral("duration_sec"), true},
        {QStringLiteral("DEV_TIMES"), QStringLiteral("Duration_Sec"), true},
        {QStringLiteral("dev_times"), QStringLiteral("duration_\u017fec"), false},
        {QStringLiteral("dev_time\u017f"), QStringLiteral("duration_sec"), false},
        {QStringLiteral("run_steps"), QStringLiteral("position"), true},
        {QStringLiteral("steps"), QStringLiteral("temperature_c"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storage::IsInt32Column(c.Table, c.Column), c.Listed) << Shown(c.Table) << "." << Shown(c.Column);
}
