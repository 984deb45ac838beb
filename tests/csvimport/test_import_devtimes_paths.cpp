// The development-times importer writes a file's keys in groups: new keys many per statement,
// keys already stored one by one. Whatever the path, the tables and the counters must be those
// of the plain reading, one look-up and one upsert per line in the file's order.
#include <gtest/gtest.h>

#include <functional>

#include <QHash>

#include <sqlite3.h>

#include "csvimport/DevTimesImport.h"
#include "storage/DevTimes.h"
#include "storage/Parsers.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

const QString kHeader = QStringLiteral("R\u00e9v\u00e9lateur;Film;Dilution;ISO;Temps;Temp\n");

// The plain reading of a file of that header (no quotes): every line on its own, in order, with
// one upsert each; a name is looked up once under its lower-cased form, the developer given to
// the call once on its own.
DevTimeCounters ImportLineByLine(const QString& text, const QString& developerName)
{
    DevTimeCounters c;
    QHash<QString, int64_t> developers;
    QHash<QString, int64_t> films;
    int64_t givenDeveloper = 0;
    const auto named = [](QHash<QString, int64_t>& cache, storage::NamedTable table, const QString& name) {
        int64_t id = cache.value(name.toLower());
        if (id <= 0) {
            id = storage::GetOrCreateNamedId(table, name);
            if (id > 0) {
                cache.insert(name.toLower(), id);
            }
        }
        return id;
    };
    storage::BeginTransaction();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList f = lines.at(i).split(QLatin1Char(';'));
        while (f.size() < 6) {
            f.append(QString());
        }
        for (QString& field : f) {
            field = field.trimmed();
        }
        const int64_t seconds = storage::ParseDuration(f.at(4), 60);
        const double temperature = storage::ParseNumber(f.at(5));
        if (!f.at(1).isEmpty() && seconds == 0 && temperature >= -100) {
            ++c.ZeroTime;
            continue;
        }
        if (f.at(1).isEmpty() || seconds < 1 || temperature < -100) {
            ++c.Unreadable;
            continue;
        }
        if (f.at(0).isEmpty() && givenDeveloper <= 0) {
            givenDeveloper = storage::GetOrCreateNamedId(storage::NamedTable::Developers, developerName);
        }
        const int64_t developerId = f.at(0).isEmpty()
            ? givenDeveloper
            : named(developers, storage::NamedTable::Developers, f.at(0));
        const int64_t filmId = named(films, storage::NamedTable::Films, f.at(1));
        const storage::DevTimeWrite write
            = storage::UpsertDevTimeReporting(filmId, developerId, f.at(2), f.at(3), temperature, seconds);
        if (write == storage::DevTimeWrite::Failed) {
            ++c.Unreadable;
            continue;
        }
        ++c.Imported;
        if (write == storage::DevTimeWrite::Added) {
            ++c.Added;
        } else if (write == storage::DevTimeWrite::Updated) {
            ++c.Updated;
        } else {
            ++c.Unchanged;
        }
    }
    EXPECT_TRUE(storage::CommitTransaction());
    return c;
}

// Every row of the query, its columns joined by "|".
QStringList Rows(const QString& sql, int columns)
{
    QStringList rows;
    EXPECT_TRUE(storage::StartQuery(sql)) << storage::LastDbErrorText().toStdString();
    while (storage::NextRow()) {
        QStringList values;
        for (int i = 0; i < columns; ++i) {
            values.append(storage::ColumnText(i));
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    storage::FinishQuery();
    return rows;
}

// What an import leaves: the counters and every row it may touch, ids included.
struct Outcome {
    DevTimeCounters Counters;
    QStringList Times;
    QStringList Names;
    QStringList Sequence;
};

Outcome Collect(const DevTimeCounters& counters)
{
    Outcome o;
    o.Counters = counters;
    o.Times = Rows(QStringLiteral("SELECT id, film_id, developer_id, dilution, iso, quote(temperature_c), duration_sec "
                                  "FROM dev_times ORDER BY id"),
                   7);
    o.Names = Rows(QStringLiteral("SELECT 'f', id, name FROM films UNION ALL SELECT 'd', id, name FROM developers "
                                  "ORDER BY 1, 2"),
                   3);
    o.Sequence = Rows(QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"), 2);
    return o;
}

void ExpectSame(const Outcome& plain, const Outcome& grouped)
{
    EXPECT_EQ(grouped.Counters.Imported, plain.Counters.Imported);
    EXPECT_EQ(grouped.Counters.Added, plain.Counters.Added);
    EXPECT_EQ(grouped.Counters.Updated, plain.Counters.Updated);
    EXPECT_EQ(grouped.Counters.Unchanged, plain.Counters.Unchanged);
    EXPECT_EQ(grouped.Counters.Unreadable, plain.Counters.Unreadable);
    EXPECT_EQ(grouped.Counters.ZeroTime, plain.Counters.ZeroTime);
    EXPECT_EQ(grouped.Times, plain.Times);
    EXPECT_EQ(grouped.Names, plain.Names);
    EXPECT_EQ(grouped.Sequence, plain.Sequence);
}

// Two developers, films under names that differ in case, repeated keys (same time, another
// time, "-0" and "0"), keys of new and of stored pairs interleaved, refused lines between them.
const QString kMixedLines = QStringLiteral(
    "Rodinal;HP5;1+25;400;11;20\n"
    ";Tri-X;stock;400;6:45;20\n"
    "Rodinal;hp5;1+25;400;11;20\n"
    "RODINAL;HP5;1+50;400;19;20\n"
    ";FP4;stock;125;8;20\n"
    ";Tri-X;stock;400;7;20\n"
    "Rodinal;HP5;1+25;400;12;20\n"
    ";Tri-X;stock;400;7;-0\n"
    ";Tri-X;stock;400;7:30;0\n"
    ";;stock;400;7;20\n"
    ";Delta 100;stock;100;0:00;20\n"
    ";Delta 100;stock;100;abc;20\n"
    "Rodinal;FP4;1+25;125;9;20\n"
    ";Pan F;stock;50;6;20\n"
    ";FP4;stock;125;8:30;20\n");

// Rows stored before the import: HP5 and FP4 already have times with Rodinal (one of them
// the same key as a line of the file), Tri-X has one under the given developer.
const char* const kStoredPairs =
    "INSERT INTO developers (name) VALUES ('Rodinal'), ('Ilfosol 3');"
    "INSERT INTO films (name) VALUES ('FP4'), ('HP5'), ('Tri-X');"
    "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
    "(2, 1, '1+25', '400', 20, 660), (1, 1, '1+25', '125', 20, 500), (3, 2, 'stock', '400', 24, 300)";

// Many keys over several statements, each repeated once further down with another time.
QString LongFile(int films)
{
    QString text;
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < films; ++f) {
            for (int iso : {100, 400}) {
                for (int temperature : {18, 20, 22, 24}) {
                    text += QStringLiteral(";Film ") + QString::number(f) + QStringLiteral(";stock;")
                        + QString::number(iso) + QLatin1Char(';') + QString::number(5 + pass + f % 3)
                        + QLatin1Char(';') + QString::number(temperature) + QLatin1Char('\n');
                }
            }
        }
    }
    return text;
}

struct PathCase {
    const char* name;
    const char* stored;        // SQL run before the import
    QString lines;             // the file after its header
    int lengthLimit;           // the database's longest text, 0 for its default
};

} // namespace

TEST(DevTimesImportPaths, GroupedWritesLeaveWhatTheLineByLineReadingLeaves)
{
    const QString tooLong(300, QLatin1Char('x'));
    const PathCase cases[] = {
        {"a new database", "", kMixedLines, 0},
        {"stored times for some pairs", kStoredPairs, kMixedLines, 0},
        {"ids given before and deleted since",
         "INSERT INTO developers (name) VALUES ('Ilfosol 3'); INSERT INTO films (name) VALUES ('Old');"
         "INSERT INTO dev_times (film_id, developer_id, temperature_c, duration_sec) VALUES (1, 1, 20, 60), "
         "(1, 1, 21, 60), (1, 1, 22, 60); DELETE FROM dev_times WHERE temperature_c > 20",
         kMixedLines, 0},
        {"many keys over several statements", "", LongFile(40), 0},
        // Made by another program: numbered without a sequence.
        {"a table that keeps no id sequence",
         "DROP TABLE dev_times; CREATE TABLE dev_times (id INTEGER PRIMARY KEY, film_id INTEGER NOT NULL, "
         "developer_id INTEGER NOT NULL, dilution TEXT NOT NULL DEFAULT '', iso TEXT NOT NULL DEFAULT '', "
         "temperature_c REAL NOT NULL, duration_sec INTEGER NOT NULL, "
         "UNIQUE (film_id, developer_id, dilution, iso, temperature_c))",
         kMixedLines + LongFile(30), 0},
        {"many keys, some of their pairs stored",
         "INSERT INTO developers (name) VALUES ('Ilfosol 3'); INSERT INTO films (name) VALUES ('Film 7'), ('Film 31');"
         "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
         "(1, 1, 'stock', '100', 18, 300), (2, 1, 'stock', '400', 24, 999)",
         LongFile(40), 0},
        // A value the database refuses (longer than it accepts) in the middle of new keys: that
        // line alone is refused, the others of its statement go in on their own.
        {"a value the database refuses", "",
         QStringLiteral(";HP5;stock;400;6;20\n;FP4;") + tooLong + QStringLiteral(";125;7;20\n;Pan F;stock;50;5;20\n"
                                                                                ";FP4;") + tooLong
             + QStringLiteral(";125;8;20\n"),
         200},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = kHeader + c.lines;
        const auto run = [&c, &text](const std::function<DevTimeCounters(testsupport::TempDatabase&)>& import) {
            testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
            EXPECT_TRUE(db.Ok());
            if (*c.stored != '\0') {
                EXPECT_EQ(storage::ExecSql(QString::fromUtf8(c.stored)), 1) << storage::LastDbErrorText().toStdString();
            }
            if (c.lengthLimit > 0) {
                sqlite3_limit(storage::DbHandle(), SQLITE_LIMIT_LENGTH, c.lengthLimit);
            }
            return Collect(import(db));
        };
        const Outcome plain = run([&text](testsupport::TempDatabase&) {
            return ImportLineByLine(text, QStringLiteral("Ilfosol 3"));
        });
        const Outcome grouped = run([&text](testsupport::TempDatabase& db) {
            DevTimeCounters counters;
            const QString path = WriteText(db.Folder(), QStringLiteral("times.csv"), text);
            EXPECT_EQ(ImportDevTimesCsv(path, QStringLiteral("Ilfosol 3"), counters), 1);
            return counters;
        });
        ExpectSame(plain, grouped);
        EXPECT_GT(grouped.Counters.Imported, 0);
    }
}

namespace {

int g_statements = 0;

int CountStatement(unsigned, void*, void*, void*)
{
    ++g_statements;
    return 0;
}

} // namespace

// A large file of new times must not cost a statement per line: they go in many at a time.
TEST(DevTimesImportPaths, NewKeysGoInManyPerStatement)
{
    testsupport::TempDatabase db(testsupport::TempDatabase::Seed::Empty);
    ASSERT_TRUE(db.Ok());
    const QString path = WriteText(db.Folder(), QStringLiteral("times.csv"), kHeader + LongFile(125));

    g_statements = 0;
    sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_STMT, CountStatement, nullptr);
    DevTimeCounters counters;
    const int result = ImportDevTimesCsv(path, QStringLiteral("Ilfosol 3"), counters);
    sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr);

    ASSERT_EQ(result, 1);
    EXPECT_EQ(counters.Added, 1000);
    EXPECT_EQ(counters.Imported, 2000);
    EXPECT_EQ(CountRows(QStringLiteral("dev_times")), 1000);
    // 125 films cost two statements each to find or create; the 1,000 keys, a few dozen.
    EXPECT_LT(g_statements, 2 * 125 + 200);
}
