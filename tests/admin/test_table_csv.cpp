// Table CSV files: the bytes written, the import engine's rules, round trips of every data
// table, and input that must be refused without changing anything.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "admin/TableCsv.h"
#include "admin/TableCsvFile.h"
#include "admin/TableFolders.h"
#include "storage/Paths.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

class TableCsv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
    }
    QString PathOf(const QString& name) const { return dir.filePath(name); }
    QString WriteText(const QString& name, const QString& text)
    {
        const QString path = PathOf(name);
        EXPECT_TRUE(WriteBytes(path, text.toUtf8()));
        return path;
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
};

const char* const kItemsTable =
    "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'sans', "
    "qty INTEGER NOT NULL DEFAULT 7, price REAL, note TEXT);";
const char* const kItemsRows =
    "DELETE FROM items; INSERT INTO items VALUES (1, 'a', 1, 1.5, 'n1'), (2, 'b', 2, NULL, NULL);";

QString ItemsState()
{
    return QueryColumn(QStringLiteral("SELECT id || '|' || quote(name) || '|' || quote(qty) || '|' || quote(price) || "
                                      "'|' || quote(note) FROM items ORDER BY id"))
        .join(QStringLiteral(" / "));
}

const QString kUnchanged = QStringLiteral("1|'a'|1|1.5|'n1' / 2|'b'|2|NULL|NULL");

} // namespace

TEST_F(TableCsv, ExactBytesOfASmallExport)
{
    ASSERT_TRUE(Exec(QString::fromLatin1(kItemsTable)));
    // Inserted out of id order: the file follows the rowid.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO items VALUES (3, 'Révélateur', 0, 20.5, 'x;y'), "
                                    "(1, '', 12, NULL, 'dit \"oui\"\r\nfin'), (2, '  a  ', -4, 1e20, NULL)")));
    const QString path = PathOf(QStringLiteral("items.csv"));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("items"), path), 3);
    const QByteArray expected = "\xEF\xBB\xBF"
                                "id;name;qty;price;note\r\n"
                                "1;;12;;\"dit \"\"oui\"\"\r\nfin\"\r\n"
                                "2;  a  ;-4;1.0e+20;\r\n"
                                "3;R\xC3\xA9v\xC3\xA9lateur;0;20.5;\"x;y\"\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    // An empty table: the header line alone, and no temporary file left beside it.
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM items")));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("items"), path), 0);
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFid;name;qty;price;note\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("items.csv")});
}

// A column named "rowid" hides the stored order behind its own values: the rows still come in
// the order they were stored.
TEST_F(TableCsv, ExportKeepsTheStoredOrderBesideAColumnNamedRowid)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE rid (rowid INTEGER, v TEXT); "
                                    "INSERT INTO rid VALUES (3, 'a'), (1, 'b'), (2, 'c')")));
    const QString path = PathOf(QStringLiteral("rid.csv"));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("rid"), path), 3);
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFrowid;v\r\n3;a\r\n1;b\r\n2;c\r\n"));
}

TEST_F(TableCsv, ExportFailuresAreReportedAndLeaveNoPartialFile)
{
    ASSERT_TRUE(Exec(QString::fromLatin1(kItemsTable)));
    ASSERT_TRUE(Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                    "INSERT INTO items (name, note) SELECT 'row', printf('%0200d', i) FROM n")));
    ASSERT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM items")), 200);

    // No such table, no such folder, a folder where the file should be.
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("missing"), PathOf(QStringLiteral("m.csv"))), -1);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("m.csv"))));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("items"), PathOf(QStringLiteral("no/such/items.csv"))), -1);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("items"), PathOf(QStringLiteral("folder.csv"))), -1);

    // The rows cannot be read (a value that fails to compute): a failure, not "0 rows".
    ASSERT_TRUE(Exec(QStringLiteral("CREATE VIEW keyed AS SELECT abs(-9223372036854775807 - 1) AS k, 'b' AS v")));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("keyed"), PathOf(QStringLiteral("keyed.csv"))), -1);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("keyed.csv"))));

    // A write that fails half-way (the file size limit reached): a failure, and the earlier
    // file of that name is left as it was.
    const QString earlier = WriteText(QStringLiteral("items.csv"), QStringLiteral("earlier"));
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int64_t result = ExportTableToCsv(QStringLiteral("items"), earlier);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadBytes(earlier), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("items.csv")});

    // A link at the chosen name is replaced by the file; what it pointed to is not touched.
    const QString target = WriteText(QStringLiteral("target.txt"), QStringLiteral("keep me"));
    const QString link = PathOf(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("items"), link), 200);
    EXPECT_EQ(ReadBytes(target), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(ReadBytes(link).startsWith("\xEF\xBB\xBFid;name;qty;price;note\r\n1;row;7;;"));
}

// The import engine's rules, one case per row; each case starts from the same two rows and
// runs a whole import (one transaction).
TEST_F(TableCsv, ImportRules)
{
    ASSERT_TRUE(Exec(QString::fromLatin1(kItemsTable)));
    QString elevenRefused = QStringLiteral("id;name\n");
    for (int i = 0; i < 11; ++i)
        elevenRefused += QStringLiteral("9;x;y\n");
    elevenRefused += QStringLiteral("5;bon\n");
    QString tenLines;
    for (int i = 2; i <= 11; ++i)
        tenLines += QStringLiteral("ligne ") + QString::number(i) + QStringLiteral(" : 3 colonne(s) au lieu de 2.\n");

    struct Case {
        const char* what;
        QString text;
        bool replace;
        bool committed;
        int64_t imported;
        int64_t refused;
        QString errors;
        QString ignored;
        QString state;
    };
    const Case cases[] = {
        {"empty fields by column kind", QStringLiteral("id;name;qty;price;note\n3;;;;\n"), false, true, 1, 0, {}, {},
         kUnchanged + QStringLiteral(" / 3|''|7|NULL|NULL")},
        {"empty integer key gives a new row", QStringLiteral("id;name\n;c\n"), false, true, 1, 0, {}, {},
         kUnchanged + QStringLiteral(" / 3|'c'|7|NULL|NULL")},
        {"key only: existing rows kept, new keys added", QStringLiteral("id\n1\n5\n"), false, true, 2, 0, {}, {},
         kUnchanged + QStringLiteral(" / 5|'sans'|7|NULL|NULL")},
        {"headers in capitals or with spaces", QStringLiteral(" ID ;NAME  ;Note\n1;z;\n"), false, true, 1, 0, {}, {},
         QStringLiteral("1|'z'|1|1.5|NULL / 2|'b'|2|NULL|NULL")},
        {"unknown headers listed and left out", QStringLiteral("id;couleur;name; Poids\n2;rouge;z;3\n"), false, true, 1, 0,
         {}, QStringLiteral("couleur,  Poids"), QStringLiteral("1|'a'|1|1.5|'n1' / 2|'z'|2|NULL|NULL")},
        {"no key column: plain inserts", QStringLiteral("name;qty\nx;3\ny;4\n"), false, true, 2, 0, {}, {},
         kUnchanged + QStringLiteral(" / 3|'x'|3|NULL|NULL / 4|'y'|4|NULL|NULL")},
        {"NULL word, null as text, comma decimal", QStringLiteral("id;price;note\n1; 2,5 ;null\n2;NULL;NULL\n"), false, true,
         2, 0, {}, {}, QStringLiteral("1|'a'|1|2.5|'null' / 2|'b'|2|NULL|NULL")},
        {"a line of separators is refused", QStringLiteral("id;name;qty\n1;x;2\n;;;\n"), false, false, 0, 1,
         QStringLiteral("ligne 3 : 4 colonne(s) au lieu de 3.\n"), {}, kUnchanged},
        {"blank lines: skipped before the header, counted after",
         QStringLiteral("\n  \nid;name\n\n1;x;y\n"), false, false, 0, 1,
         QStringLiteral("ligne 3 : 3 colonne(s) au lieu de 2.\n"), {}, kUnchanged},
        {"eleven refused: ten lines, count 11, nothing kept", elevenRefused, false, false, 0, 11, tenLines, {}, kUnchanged},
        {"eleven refused in replace mode: the emptying is undone too", elevenRefused, true, false, 0, 11, tenLines, {},
         kUnchanged},
        {"text in an integer column refused", QStringLiteral("id;qty\n1;12 kg\n"), false, false, 0, 1,
         QStringLiteral("ligne 2 : La colonne « qty » attend un nombre : « 12 kg » refusé.\n"), {}, kUnchanged},
        {"text in a real column refused", QStringLiteral("id;price\n2;abc\n"), false, false, 0, 1,
         QStringLiteral("ligne 2 : La colonne « price » attend un nombre : « abc » refusé.\n"), {}, kUnchanged},
        {"a database refusal quotes its message", QStringLiteral("id;name\n1;NULL\n"), false, false, 0, 1,
         QStringLiteral("ligne 2 : NOT NULL constraint failed: items.name\n"), {}, kUnchanged},
        {"separator of the first non-blank line", QStringLiteral("   \nid\tname\n2\tt;u\n"), false, true, 1, 0, {}, {},
         QStringLiteral("1|'a'|1|1.5|'n1' / 2|'t;u'|2|NULL|NULL")},
        {"quoted line breaks and carriage returns kept", QStringLiteral("id;note\r\n1;\"a\r\nb\"\"c\"\r\n"), false, true, 1,
         0, {}, {}, QStringLiteral("1|'a'|1|1.5|'a\r\nb\"c' / 2|'b'|2|NULL|NULL")},
        {"replace empties the table first", QStringLiteral("id;name\n7;seul\n"), true, true, 1, 0, {}, {},
         QStringLiteral("7|'seul'|7|NULL|NULL")},
        {"no header", QStringLiteral("\n \n\n"), false, false, 0, 0, QStringLiteral("aucune ligne d'en-têtes.\n"), {},
         kUnchanged},
        {"no header matches", QStringLiteral("nom;prix\n1;2\n"), true, false, 0, 0,
         QStringLiteral("aucune colonne du fichier ne correspond à la table (en-têtes attendus : les noms de colonnes "
                        "de la table).\n"),
         QStringLiteral("nom, prix"), kUnchanged},
        {"one column named twice", QStringLiteral("id;name;NAME\n1;x;y\n"), false, false, 0, 0,
         QStringLiteral("la colonne « name » est nommée deux fois dans les en-têtes.\n"), {}, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Exec(QString::fromLatin1(kItemsRows)));
        TableImportResult result;
        result.Imported = 99;
        const QString path = WriteText(QStringLiteral("in.csv"), c.text);
        EXPECT_EQ(ImportCsvFileIntoTable(QStringLiteral("items"), path, c.replace, result), c.committed);
        EXPECT_EQ(result.Imported, c.imported);
        EXPECT_EQ(result.Refused, c.refused);
        EXPECT_EQ(result.Errors, c.errors);
        EXPECT_EQ(result.IgnoredColumns, c.ignored);
        EXPECT_EQ(ItemsState(), c.state);
        EXPECT_FALSE(storage::TransactionIsOpen());
    }
}

TEST_F(TableCsv, ReportTexts)
{
    TableImportResult result;
    result.Imported = 4;
    EXPECT_EQ(TableImportReport(result), QStringLiteral("4 ligne(s) importée(s)."));
    result.IgnoredColumns = QStringLiteral("a, b");
    EXPECT_EQ(TableImportReport(result),
              QStringLiteral("4 ligne(s) importée(s).\nColonnes ignorées (absentes de la table) : a, b"));
    result = TableImportResult();
    AddImportError(result, QStringLiteral("Fichier vide ou illisible."));
    EXPECT_EQ(TableImportReport(result), QStringLiteral("0 ligne(s) importée(s).\nFichier vide ou illisible.\n"));
    result.Refused = 2;
    AddImportError(result, QStringLiteral("ligne 3 : x"));
    EXPECT_EQ(TableImportReport(result),
              QStringLiteral("IMPORT ANNULÉ : 2 ligne(s) refusée(s), aucune donnée n'a été modifiée.\n\n"
                             "Fichier vide ou illisible.\nligne 3 : x\n"));
    // The eleventh line is dropped.
    for (int i = 0; i < 20; ++i)
        AddImportError(result, QStringLiteral("e"));
    EXPECT_EQ(result.Errors.count(QLatin1Char('\n')), 10);

    EXPECT_TRUE(IsBlankRecord(csvimport::CsvFields{QStringLiteral("  ")}));
    EXPECT_FALSE(IsBlankRecord(csvimport::CsvFields{QString(), QString()}));
    EXPECT_FALSE(IsBlankRecord(csvimport::CsvFields{QStringLiteral("x")}));

    // An empty or unreadable file opens no transaction.
    TableImportResult empty;
    EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("films"), WriteText(QStringLiteral("e.csv"), QString()), false, empty));
    EXPECT_EQ(TableImportReport(empty), QStringLiteral("0 ligne(s) importée(s).\nFichier vide ou illisible.\n"));
    EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("films"), PathOf(QStringLiteral("none.csv")), false, empty));
    // An unknown table.
    storage::BeginTransaction();
    TableImportResult unknown;
    EXPECT_FALSE(LoadCsvIntoTable(QStringLiteral("nope"), QStringLiteral("a\n1\n"), unknown, QStringLiteral("nope : ")));
    storage::RollbackTransaction();
    EXPECT_EQ(unknown.Errors, QStringLiteral("nope : table inconnue.\n"));
}

// A file giving the key and some columns updates those columns of the rows of that key, even
// when the table has NOT NULL columns the file does not give.
TEST_F(TableCsv, MergeByKeyUpdatesOnlyTheGivenColumns)
{
    ASSERT_TRUE(FillDataTables());
    TableImportResult result;
    const QString path = WriteText(QStringLiteral("t.csv"), QStringLiteral("id;duration_sec\n31;700\n33;400\n"));
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("dev_times"), path, false, result)) << result.Errors.toStdString();
    EXPECT_EQ(result.Imported, 2);
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT id || ':' || duration_sec || ':' || dilution FROM dev_times ORDER BY id")),
              (QStringList{QStringLiteral("31:700:1+50"), QStringLiteral("32:1215:stock"), QStringLiteral("33:400:")}));

    // A new key in such a file cannot be a whole row: refused, and nothing of the file is kept.
    const QString withNew = WriteText(QStringLiteral("t2.csv"), QStringLiteral("id;duration_sec\n31;660\n99;100\n"));
    EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("dev_times"), withNew, false, result));
    EXPECT_EQ(result.Refused, 1);
    EXPECT_EQ(result.Errors, QStringLiteral("ligne 3 : NOT NULL constraint failed: dev_times.film_id\n"));
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT duration_sec FROM dev_times WHERE id = 31")), 700);

    // A row colliding with another unique key is refused by the database.
    const QString clash = WriteText(QStringLiteral("f.csv"), QStringLiteral("name\nhp5 plus\n"));
    EXPECT_FALSE(ImportCsvFileIntoTable(QStringLiteral("films"), clash, false, result));
    EXPECT_EQ(result.Errors, QStringLiteral("ligne 2 : UNIQUE constraint failed: films.name\n"));
}

// Every data table exported and imported back, merging then replacing: every row reported
// imported and the database unchanged, hard values included.
TEST_F(TableCsv, RoundTripOfEveryDataTable)
{
    ASSERT_TRUE(FillDataTables());
    std::vector<QStringList> before;
    for (const char* table : kDataTables)
        before.push_back(TableRows(QString::fromLatin1(table)));
    ASSERT_GE(before[1].size(), 3);

    const QString folder = dir.path();
    ASSERT_EQ(ExportDataTablesToFolder(folder), 8);
    for (size_t i = 0; i < std::size(kDataTables); ++i) {
        const QString table = QString::fromLatin1(kDataTables[i]);
        SCOPED_TRACE(table.toStdString());
        TableImportResult result;
        EXPECT_TRUE(ImportCsvFileIntoTable(table, storage::JoinPath(folder, table + QStringLiteral(".csv")), false, result))
            << result.Errors.toStdString();
        EXPECT_EQ(result.Imported, before[i].size());
        EXPECT_TRUE(result.IgnoredColumns.isEmpty());
        for (size_t k = 0; k < std::size(kDataTables); ++k)
            EXPECT_EQ(TableRows(QString::fromLatin1(kDataTables[k])), before[k]) << kDataTables[k];
    }
    // Replacing a table that nothing refers to gives it back as it was.
    for (const char* leaf : {"sequence_steps", "steps", "settings"}) {
        const QString table = QString::fromLatin1(leaf);
        TableImportResult result;
        EXPECT_TRUE(ImportCsvFileIntoTable(table, storage::JoinPath(folder, table + QStringLiteral(".csv")), true, result));
    }
    TableImportResult all;
    EXPECT_EQ(ImportFolderIntoTables(folder, true, all), 8) << all.Errors.toStdString();
    int64_t rows = 0;
    for (size_t k = 0; k < std::size(kDataTables); ++k) {
        EXPECT_EQ(TableRows(QString::fromLatin1(kDataTables[k])), before[k]) << kDataTables[k];
        rows += before[k].size();
    }
    EXPECT_EQ(all.Imported, rows);

    // The hard values come back byte for byte.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT notes FROM developments WHERE id = 51")),
              QStringList{QStringLiteral("Notes \"a\";\r\nb")});
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM films WHERE id = 23")), QStringList{QStringLiteral("Foma\r\nPan; 100")});
}

// Input that is not a table file at all: a report, nothing half-imported, no crash.
TEST_F(TableCsv, BadInput)
{
    ASSERT_TRUE(Exec(QString::fromLatin1(kItemsTable)));
    QRandomGenerator random(1234);
    QByteArray garbage(200000, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random.bounded(256));
    garbage[0] = 'x';   // not a byte-order mark, nor a NUL at the start
    QByteArray utf16;
    for (const QChar c : QStringLiteral("id;name\n3;seize\n")) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray wide = "id;name\n1;";
    for (int i = 0; i < 10000; ++i)
        wide.append(";x");
    wide.append('\n');
    // 50 MB of good rows ending with one bad row: nothing is kept.
    QByteArray big = "id;name;note\n";
    const QByteArray filler(200, 'z');
    for (int i = 10; big.size() < 50 * 1024 * 1024; ++i)
        big.append(QByteArray::number(i) + ";n;" + filler + '\n');
    big.append("oops\n");

    struct Case {
        const char* what;
        QByteArray bytes;
        QString errorsStart;
    };
    const Case cases[] = {
        {"binary garbage", garbage, QString()},
        {"UTF-16 without its mark", utf16, QStringLiteral("Fichier vide ou illisible.")},
        {"a record of 10,000 fields", wide, QStringLiteral("ligne 2 : 10002 colonne(s) au lieu de 2.")},
        {"a quoted field never closed", QByteArray("id;note\n1;\"jamais fermé\n2;x\n3;\"y\n"), QString()},
        {"50 MB ending with a bad row", big, QStringLiteral("ligne ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Exec(QString::fromLatin1(kItemsRows)));
        const QString path = PathOf(QStringLiteral("bad.csv"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        TableImportResult result;
        const bool committed = ImportCsvFileIntoTable(QStringLiteral("items"), path, false, result);
        EXPECT_FALSE(storage::TransactionIsOpen());
        EXPECT_FALSE(TableImportReport(result).isEmpty());
        if (!committed) {
            EXPECT_EQ(ItemsState(), kUnchanged);
            EXPECT_EQ(result.Imported, 0);
        }
        if (!c.errorsStart.isEmpty()) {
            EXPECT_FALSE(committed);
            EXPECT_TRUE(result.Errors.startsWith(c.errorsStart)) << result.Errors.left(200).toStdString();
        }
    }
    // The quote never closed swallows the rest of the file into one value of row 1.
    TableImportResult result;
    ASSERT_TRUE(WriteBytes(PathOf(QStringLiteral("q.csv")), "id;note\n1;\"jamais\n2;x\n"));
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("items"), PathOf(QStringLiteral("q.csv")), false, result));
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT note FROM items WHERE id = 1")), QStringList{QStringLiteral("jamais\n2;x\n")});
}

// A spreadsheet program's reader (Python's csv module, "excel" dialect with ";") finds in the
// exported file the same cells as the table holds.
TEST_F(TableCsv, ReadBySpreadsheetReader)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 not found";
    // The user-mode emulator of the 32-bit edition refuses the process creation QProcess uses;
    // the bytes exported are the same in both editions (checked byte for byte above).
    if (!qEnvironmentVariableIsEmpty("VELORANE_TEST_EMULATOR"))
        GTEST_SKIP() << "no child process through QProcess under the emulator";
    ASSERT_TRUE(FillDataTables());
    const QString path = PathOf(QStringLiteral("films.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("developments"), path), 2);
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import csv, json, sys\n"
                                            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                            "    rows = list(csv.reader(f, dialect='excel', delimiter=';'))\n"
                                            "sys.stdout.write(json.dumps(rows))\n"),
                             path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();

    // The same cells, from the database.
    QStringList columns;
    ASSERT_TRUE(storage::StartQuery(QStringLiteral("SELECT name FROM pragma_table_info('developments')")));
    while (storage::NextRow())
        columns << storage::ColumnText(0);
    storage::FinishQuery();
    QJsonArray expected;
    expected.append(QJsonArray::fromStringList(columns));
    QStringList cast;
    for (const QString& column : columns)
        cast << QStringLiteral("CAST(\"") + column + QStringLiteral("\" AS TEXT)");
    ASSERT_TRUE(storage::StartQuery(QStringLiteral("SELECT ") + cast.join(QStringLiteral(", "))
                                    + QStringLiteral(" FROM developments ORDER BY rowid")));
    while (storage::NextRow()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << storage::ColumnText(i);
        expected.append(QJsonArray::fromStringList(cells));
    }
    storage::FinishQuery();
    EXPECT_EQ(rows, expected) << QJsonDocument(rows).toJson().toStdString();
    // The hard cell is among them: quotes, ";" and CR LF inside one value.
    EXPECT_TRUE(QJsonDocument(rows).toJson().contains("Notes \\\"a\\\";\\r\\nb"));
}

// A table without rowid is exported in the order of its primary key.
TEST_F(TableCsv, TableWithoutRowidIsExportedInKeyOrder)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE keyed (grp INTEGER, k TEXT, v TEXT, PRIMARY KEY (k, grp)) WITHOUT ROWID;"
                                    "INSERT INTO keyed VALUES (2, 'b', 'x'), (1, 'b', 'y'), (9, 'a', 'z')")));
    const QString path = PathOf(QStringLiteral("keyed.csv"));
    EXPECT_EQ(ExportTableToCsv(QStringLiteral("keyed"), path), 3);
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFgrp;k;v\r\n9;a;z\r\n1;b;y\r\n2;b;x\r\n"));
    // And it comes back as it was.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE keyed SET v = 'changed'")));
    TableImportResult result;
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("keyed"), path, false, result)) << result.Errors.toStdString();
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT group_concat(v, ',') FROM keyed")), QStringList{"z,y,x"});
}

// Column names beginning or ending with spaces survive the page's own export and import: a
// header is matched to the column named exactly so first, and only then trimmed.
TEST_F(TableCsv, ColumnNamesWithSpacesComeBack)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE sp (id INTEGER PRIMARY KEY, \" lead\" TEXT, \"trail \" TEXT, "
                                    "\" both \" TEXT, both TEXT);"
                                    "INSERT INTO sp VALUES (1, 'l1', 't1', 'b1', 'B1'), (2, 'l2', 't2', 'b2', 'B2')")));
    const QStringList rows = TableRows(QStringLiteral("sp"));
    const QString path = PathOf(QStringLiteral("sp.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("sp"), path), 2);
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE sp SET \" lead\" = NULL, \"trail \" = NULL, \" both \" = NULL, both = NULL")));
    TableImportResult result;
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("sp"), path, false, result)) << result.Errors.toStdString();
    EXPECT_EQ(result.IgnoredColumns, QString());
    EXPECT_EQ(TableRows(QStringLiteral("sp")), rows);
    // A header written with other spaces or letter case finds its column once trimmed; one
    // written exactly as a column's name takes that column.
    TableImportResult trimmed;
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("sp"), WriteText(QStringLiteral("t.csv"), QStringLiteral("id;BOTH ; both \r\n1;U;V\r\n")),
                                       false, trimmed))
        << trimmed.Errors.toStdString();
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT both || '|' || \" both \" FROM sp WHERE id = 1")), QStringList{"U|V"});
}

// A header finds its column as the database matches column names: ASCII letters without regard
// to case, every other character as written. "ſ" and the Kelvin sign "K" name no column here,
// although a Unicode case fold would take them for "s" and "k".
TEST_F(TableCsv, HeadersMatchColumnsAsTheDatabaseMatchesNames)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE hk (id INTEGER PRIMARY KEY, kind TEXT, status TEXT, \"\u00c9tat\" TEXT);"
                                    "INSERT INTO hk VALUES (1, 'k', 's', 'e')")));
    const struct {
        const char* Header;
        const char* Ignored;
        const char* Stored;
    } cases[] = {
        {"id;KIND;Status;\u00c9TAT", "", "K|S|E"},
        {"id;\u212aind;\u017ftatus;\u00e9tat", "\u212aind, \u017ftatus, \u00e9tat", "k|s|e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Header);
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE hk SET kind = 'k', status = 's', \"\u00c9tat\" = 'e'")));
        TableImportResult result;
        EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("hk"),
                                           WriteText(QStringLiteral("hk.csv"), QString::fromUtf8(c.Header) + QStringLiteral("\r\n1;K;S;E\r\n")),
                                           false, result))
            << result.Errors.toStdString();
        EXPECT_EQ(result.IgnoredColumns, QString::fromUtf8(c.Ignored));
        EXPECT_EQ(QueryColumn(QStringLiteral("SELECT kind || '|' || status || '|' || \"\u00c9tat\" FROM hk")),
                  QStringList{QString::fromUtf8(c.Stored)});
    }
}
