// A table's own file gives the same table back: the empty text and NULL, texts in number
// columns, an empty-text key with the rows that refer to it, NULL in a key, through one table
// and a whole folder, replacing and merging. Every value is compared with its type.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "admin/TableCsv.h"
#include "admin/TableFolders.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "storage/Db.h"
#include "tests/support/TempDatabase.h"

using namespace admin;
using namespace csvtest;

namespace {

// Tables of the user's own holding what a table file carries least easily.
const char* const kUserTables =
    "CREATE TABLE aa_ty (id INTEGER PRIMARY KEY, t TEXT, r REAL, n INTEGER, nu NUMERIC);"
    "INSERT INTO aa_ty VALUES (1, '', '1,5', 'abc', ''), (2, NULL, NULL, NULL, '2,5'), (3, 'NULL', 'inf', '0x10', 'abc'),"
    " (4, ' x ', 2.5, 1.5, 0.1), (5, '1,5', '', '', ' a '), (6, 'a;b', '1 000', 9223372036854775807, '1,2,3'),"
    " (7, '  ', 20.123456789012344, '-', 7), (8, 'x', '1e', '12abc', 'NULL');"
    "CREATE TABLE aa_ek (k TEXT PRIMARY KEY, v INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO aa_ek VALUES ('', 1), ('a', 2), (NULL, 3), (' ', 4), ('NULL', 5);"
    "CREATE TABLE aa_ekc (id INTEGER PRIMARY KEY, k TEXT REFERENCES aa_ek(k) ON DELETE CASCADE);"
    "INSERT INTO aa_ekc VALUES (1, ''), (2, 'a'), (3, ' '), (4, ''), (5, 'NULL');"
    "CREATE TABLE aa_ck (a, b TEXT, v, PRIMARY KEY (a, b));"
    "INSERT INTO aa_ck VALUES (NULL, 'y', 3), (1, 'y', 4), ('', NULL, 5), (NULL, NULL, 6), ('1', 'y', '');"
    "CREATE TABLE aa_nn (id INTEGER PRIMARY KEY, t TEXT NOT NULL DEFAULT 'd', n INTEGER NOT NULL DEFAULT 9);"
    "INSERT INTO aa_nn VALUES (1, '', ''), (2, 'x', 3), (3, 'y', 'z');"
    // No rowid free to name its rows: the file's keys are followed apart.
    "CREATE TABLE aa_nr (\"rowid\" TEXT, \"_rowid_\", \"oid\", v, PRIMARY KEY (\"rowid\", \"_rowid_\"));"
    "INSERT INTO aa_nr VALUES (NULL, 1, 'a', 1), ('', 1, 'b', 2), (NULL, NULL, 'c', 3), ('x', 2, '', NULL);";

const char* const kKeyedTables[] = {"aa_ty", "aa_ek", "aa_ekc", "aa_ck", "aa_nn", "aa_nr"};

// Every row of the table in its stored order, each value as typeof:quote.
QStringList TypedRows(const QString& table)
{
    QStringList columns;
    storage::BindText(1, table);
    if (storage::StartQuery(QStringLiteral("SELECT name FROM pragma_table_info(?)"))) {
        while (storage::NextRow()) {
            const QString name = QStringLiteral("\"") + storage::ColumnText(0) + QStringLiteral("\"");
            columns << QStringLiteral("typeof(") + name + QStringLiteral(") || ':' || quote(") + name + QLatin1Char(')');
        }
    }
    storage::FinishQuery();
    // aa_nr hides its rowid: its rows in key order.
    const QString order = table == QStringLiteral("aa_nr") ? QStringLiteral("1") : QStringLiteral("_rowid_");
    return QueryColumn(QStringLiteral("SELECT ") + columns.join(QStringLiteral(" || ' | ' || ")) + QStringLiteral(" FROM \"")
                       + table + QStringLiteral("\" ORDER BY ") + order);
}

class TableCsvOwnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(Exec(QString::fromLatin1(kUserTables))) << storage::LastDbErrorText().toStdString();
        for (const char* table : kKeyedTables)
            before.emplace_back(QString::fromLatin1(table), TypedRows(QString::fromLatin1(table)));
    }
    void ExpectUnchanged()
    {
        for (const auto& [table, rows] : before)
            EXPECT_EQ(TypedRows(table), rows) << table.toStdString();
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    QTemporaryDir dir;
    std::vector<std::pair<QString, QStringList>> before;
};

} // namespace

// An unquoted empty field is NULL, "" the empty text; a text the import would change or refuse
// bare goes out quoted. The program's columns of texts, NOT NULL, keep writing the empty text
// bare.
TEST_F(TableCsvOwnFiles, TextsGoOutQuotedWhereBareTheyWouldReadAsAnotherValue)
{
    const QString path = dir.filePath(QStringLiteral("aa_ty.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("aa_ty"), path), 8);
    EXPECT_EQ(ReadBytes(path).toStdString(),
              std::string("\xEF\xBB\xBFid;t;r;n;nu\r\n"
                          "1;\"\";\"1,5\";\"abc\";\"\"\r\n"
                          "2;;;;\"2,5\"\r\n"
                          "3;\"NULL\";\"inf\";\"0x10\";abc\r\n"
                          "4; x ;2.5;1.5;0.1\r\n"
                          "5;1,5;\"\";\"\";\" a \"\r\n"
                          "6;\"a;b\";\"1 000\";9223372036854775807;\"1,2,3\"\r\n"
                          "7;  ;20.123456789012344;\"-\";7\r\n"
                          "8;x;\"1e\";\"12abc\";\"NULL\"\r\n"));
    const QString nn = dir.filePath(QStringLiteral("aa_nn.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("aa_nn"), nn), 3);
    EXPECT_EQ(ReadBytes(nn).toStdString(), std::string("\xEF\xBB\xBFid;t;n\r\n1;;\"\"\r\n2;x;3\r\n3;y;\"z\"\r\n"));
}

// Replaced and merged from its own file, each table comes back value for value and type for
// type: no row added or deleted, the rows that refer to the empty-text key kept.
TEST_F(TableCsvOwnFiles, EachTableComesBackFromItsOwnFile)
{
    for (const char* name : kKeyedTables) {
        const QString table = QString::fromLatin1(name);
        const QString path = dir.filePath(table + QStringLiteral(".csv"));
        const int64_t rows = static_cast<int64_t>(TypedRows(table).size());
        ASSERT_EQ(ExportTableToCsv(table, path), rows) << name;
        for (bool replace : {true, false, false}) {
            SCOPED_TRACE(std::string(name) + (replace ? " replace" : " merge"));
            TableImportResult result;
            EXPECT_TRUE(ImportCsvFileIntoTable(table, path, replace, result)) << result.Errors.toStdString();
            const QString imported = QString::number(rows) + QStringLiteral(" ligne(s) importée(s).");
            EXPECT_EQ(TableImportReport(result),
                      replace ? imported + QStringLiteral("\nLignes supprimées : 0.") : imported);
            ExpectUnchanged();
        }
    }
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")), 0);
}

// "Exporter tout" then "Importer un dossier", replacing and merging, with the program's tables
// beside them.
TEST_F(TableCsvOwnFiles, AWholeFolderComesBack)
{
    ASSERT_TRUE(FillDataTables());
    std::vector<std::pair<int64_t, QString>> tables;
    ListDataTables(tables);
    std::vector<std::pair<QString, QStringList>> all;
    for (const auto& table : tables)
        all.emplace_back(table.second, TypedRows(table.second));
    QTemporaryDir folder;
    ASSERT_EQ(ExportDataTablesToFolder(folder.path()), static_cast<int64_t>(tables.size()));
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "merge");
        TableImportResult result;
        EXPECT_EQ(ImportFolderIntoTables(folder.path(), replace, result), static_cast<int64_t>(tables.size()))
            << result.Errors.toStdString();
        EXPECT_EQ(result.Refused, 0);
        EXPECT_TRUE(result.Consequences.isEmpty()) << result.Consequences.join(QStringLiteral(", ")).toStdString();
        for (const auto& [table, deleted] : result.Deleted)
            EXPECT_EQ(deleted, 0) << table.toStdString();
        for (const auto& [table, rows] : all)
            EXPECT_EQ(TypedRows(table), rows) << table.toStdString();
    }
}

// A table of one column: NULL goes out as the bare word NULL and a text of spaces quoted, since
// a line with nothing else on it is a blank line; a comma or a tab is quoted since its header
// shows no separator. Names holding separators are quoted in the header.
TEST_F(TableCsvOwnFiles, ALineOfOneColumnIsNeverBlank)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aa_one (t TEXT); INSERT INTO aa_one VALUES (NULL), (''), ('  '), "
                                    "('x'), ('NULL'), (' \u00a0'), ('a,b'), ('t\tu');"
                                    "CREATE TABLE aa_sp (\" \"); INSERT INTO aa_sp VALUES (NULL), (1)")));
    const QStringList rows = TypedRows(QStringLiteral("aa_one"));
    const QString path = dir.filePath(QStringLiteral("aa_one.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("aa_one"), path), 8);
    EXPECT_EQ(ReadBytes(path).toStdString(),
              std::string("\xEF\xBB\xBFt\r\nNULL\r\n\"\"\r\n\"  \"\r\nx\r\n\"NULL\"\r\n\" \xC2\xA0\"\r\n\"a,b\"\r\n"
                          "\"t\tu\"\r\n"));
    TableImportResult result;
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("aa_one"), path, true, result)) << result.Errors.toStdString();
    EXPECT_EQ(TypedRows(QStringLiteral("aa_one")), rows);

    // A column named with a space: its header line is not blank either.
    const QStringList spaced = TypedRows(QStringLiteral("aa_sp"));
    const QString other = dir.filePath(QStringLiteral("aa_sp.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("aa_sp"), other), 2);
    EXPECT_EQ(ReadBytes(other).toStdString(), std::string("\xEF\xBB\xBF\" \"\r\nNULL\r\n1\r\n"));
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("aa_sp"), other, true, result)) << result.Errors.toStdString();
    EXPECT_EQ(TypedRows(QStringLiteral("aa_sp")), spaced);

    // Names holding commas and tabs: the separator is still read from the header.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE aa_cn (\"a,b,c\" TEXT, \"d\te\" TEXT, \"f\"\"g\" TEXT);"
                                    "INSERT INTO aa_cn VALUES ('1,2', 'x\ty', 'z')")));
    const QStringList named = TypedRows(QStringLiteral("aa_cn"));
    const QString third = dir.filePath(QStringLiteral("aa_cn.csv"));
    ASSERT_EQ(ExportTableToCsv(QStringLiteral("aa_cn"), third), 1);
    EXPECT_EQ(ReadBytes(third).toStdString(),
              std::string("\xEF\xBB\xBF\"a,b,c\";\"d\te\";\"f\"\"g\"\r\n1,2;x\ty;z\r\n"));
    EXPECT_TRUE(ImportCsvFileIntoTable(QStringLiteral("aa_cn"), third, true, result)) << result.Errors.toStdString();
    EXPECT_EQ(TypedRows(QStringLiteral("aa_cn")), named);
}

// Files typed elsewhere: bare, the decimal comma and the empty field as no value stay; quoted,
// a field is the text written unless it is a number, and the program's number columns refuse a
// text. Keys holding NULL name one row: given twice, the file is refused.
TEST_F(TableCsvOwnFiles, FieldsTypedInASpreadsheet)
{
    ASSERT_TRUE(FillDataTables());
    struct Case {
        const char* what;
        const char* table;
        const char* bytes;
        const char* errors;   // "" when the file is imported
        const char* query;
        const char* expected;
    };
    const Case cases[] = {
        {"bare decimal comma and spaces", "aa_ty", "id;r;n;nu\r\n2; 1,5 ; 12 ;2,5\r\n", "",
         "SELECT quote(r) || quote(n) || quote(nu) FROM aa_ty WHERE id = 2", "1.5122.5"},
        {"quoted numbers are numbers", "aa_ty", "id;r;n;nu\r\n2;\" 2.5 \";\"12\";\"7\"\r\n", "",
         "SELECT typeof(r) || quote(r) || typeof(n) || quote(n) || typeof(nu) || quote(nu) FROM aa_ty WHERE id = 2",
         "real2.5integer12integer7"},
        {"quoted texts are texts", "aa_ty", "id;t;r;n;nu\r\n2;\"\";\"1,5\";\" 1,5 \";\"\"\r\n", "",
         "SELECT quote(t) || quote(r) || quote(n) || quote(nu) FROM aa_ty WHERE id = 2", "'''1,5'' 1,5 '''"},
        {"bare empty fields", "aa_ty", "id;t;r;n;nu\r\n1;;;;\r\n", "",
         "SELECT quote(t) || quote(r) || quote(n) || quote(nu) FROM aa_ty WHERE id = 1", "NULLNULLNULLNULL"},
        {"bare empty into NOT NULL columns", "aa_nn", "id;t;n\r\n2;;\r\n", "",
         "SELECT quote(t) || quote(n) FROM aa_nn WHERE id = 2", "''3"},
        {"quoted empty into NOT NULL columns", "aa_nn", "id;t;n\r\n2;\"\";\"\"\r\n", "",
         "SELECT quote(t) || quote(n) FROM aa_nn WHERE id = 2", "''''"},
        {"a quoted overflow is still no number", "aa_ty", "id;r\r\n2;\"1e400\"\r\n",
         "ligne 2 : La colonne « r » attend un nombre : « 1e400 » refusé.\n", "SELECT quote(r) FROM aa_ty WHERE id = 2",
         "'1,5'"},
        {"the program's number columns take no text", "dev_times", "id;duration_sec\r\n31;\"soixante\"\r\n",
         "ligne 2 : La colonne « duration_sec » attend un nombre : « soixante » refusé.\n",
         "SELECT quote(duration_sec) FROM dev_times WHERE id = 31", "660"},
        {"nor a quoted empty field", "dev_times", "id;temperature_c\r\n31;\"\"\r\n",
         "ligne 2 : La colonne « temperature_c » attend un nombre : «  » refusé.\n",
         "SELECT quote(temperature_c) FROM dev_times WHERE id = 31", "20.0"},
        {"but a quoted number", "dev_times", "id;duration_sec\r\n31;\"75\"\r\n", "",
         "SELECT quote(duration_sec) FROM dev_times WHERE id = 31", "75"},
        {"NULL in a key, merged", "aa_ck", "a;b;v\r\n;y;30\r\nNULL;;60\r\n", "",
         "SELECT COUNT(*) || ':' || group_concat(quote(v), ',') FROM (SELECT v FROM aa_ck ORDER BY rowid)", "5:30,4,5,60,''"},
        {"NULL in a key given twice", "aa_ck", "a;b;v\r\n;y;30\r\nNULL;\"y\";31\r\n",
         "ligne 3 : la clé « NULL », « y » figure déjà à la ligne 2 (une clé ne peut figurer qu'une fois dans le "
         "fichier).\n",
         "SELECT COUNT(*) FROM aa_ck", "5"},
        {"NULL in a key given twice, no rowid", "aa_nr", "rowid;_rowid_;v\r\n;;30\r\nNULL;NULL;31\r\n",
         "ligne 3 : la clé « NULL », « NULL » figure déjà à la ligne 2 (une clé ne peut figurer qu'une fois dans le "
         "fichier).\n",
         "SELECT COUNT(*) FROM aa_nr", "4"},
        {"an empty-text key is a key", "aa_ek", "k;v\r\n\"\";10\r\n;30\r\n", "",
         "SELECT group_concat(quote(k) || '=' || v, ',') FROM (SELECT k, v FROM aa_ek ORDER BY rowid)",
         "''=10,'a'=2,NULL=30,' '=4,'NULL'=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("typed.csv"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        TableImportResult result;
        const bool imported = ImportCsvFileIntoTable(QString::fromLatin1(c.table), path, false, result);
        EXPECT_EQ(imported, std::string(c.errors).empty());
        EXPECT_EQ(result.Errors.toStdString(), std::string(c.errors));
        EXPECT_EQ(QueryColumn(QString::fromUtf8(c.query)).join(QLatin1Char('/')).toStdString(), std::string(c.expected));
    }
}

// Random values of every kind in columns of every affinity, NOT NULL or not, and in a key of
// two columns that may hold NULL: the table replaced and merged from its own file is the same,
// value for value and type for type.
TEST_F(TableCsvOwnFiles, RandomValuesComeBackInEveryKindOfColumn)
{
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TABLE aa_rand (id INTEGER PRIMARY KEY, t TEXT, tn TEXT NOT NULL DEFAULT '', i INTEGER, "
        "inn INTEGER NOT NULL DEFAULT 0, r REAL, nu NUMERIC, d DATE, x, b BLOB);"
        "CREATE TABLE aa_randk (k1 TEXT, k2 NUMERIC, v, PRIMARY KEY (k1, k2))")));
    const QString alphabet = QStringLiteral("019.,eE+- ;\"\n\r\taNUL\u00e9\u00a0");
    QRandomGenerator random(45);
    const auto value = [&random, &alphabet](int position, bool nullable) {
        const int kind = static_cast<int>(random.bounded(nullable ? 5 : 4));
        if (kind == 0) {
            storage::BindInt64(position, static_cast<int64_t>(random.bounded(2000)) - 1000);
        } else if (kind == 1) {
            storage::BindDouble(position, (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(12)));
        } else if (kind == 4) {
            storage::BindNull(position);
        } else {
            QString text;
            const int length = static_cast<int>(random.bounded(6));
            for (int k = 0; k < length; ++k)
                text.append(alphabet.at(static_cast<qsizetype>(random.bounded(alphabet.size()))));
            storage::BindText(position, text);
        }
    };
    ASSERT_TRUE(Exec(QStringLiteral("BEGIN")));
    for (int row = 0; row < 300; ++row) {
        const bool nullable[] = {true, false, true, false, true, true, true, true, true};
        for (int c = 0; c < 9; ++c)
            value(c + 1, nullable[c]);
        ASSERT_EQ(Exec(QStringLiteral("INSERT INTO aa_rand (t, tn, i, inn, r, nu, d, x, b) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
                  true)
            << storage::LastDbErrorText().toStdString();
        for (int c = 0; c < 3; ++c)
            value(c + 1, true);
        ASSERT_TRUE(Exec(QStringLiteral("INSERT OR IGNORE INTO aa_randk VALUES (?, ?, ?)")));
    }
    ASSERT_TRUE(Exec(QStringLiteral("COMMIT")));
    // What no file carries back as the same value (an infinity; a real beyond the 64-bit
    // integers in an INTEGER column, which the import refuses), and keys that NULL makes equal.
    ASSERT_TRUE(Exec(QStringLiteral(
        "DELETE FROM aa_rand WHERE (typeof(i) = 'real' AND abs(i) >= 9.2e18) OR (typeof(inn) = 'real' AND abs(inn) >= 9.2e18);"
        "DELETE FROM aa_randk WHERE rowid NOT IN (SELECT min(rowid) FROM aa_randk GROUP BY k1, k2)")));
    for (const char* name : {"aa_rand", "aa_randk"}) {
        const QString table = QString::fromLatin1(name);
        const QStringList rows = TypedRows(table);
        ASSERT_GT(rows.size(), 200);
        const QString path = dir.filePath(table + QStringLiteral(".csv"));
        ASSERT_EQ(ExportTableToCsv(table, path), rows.size());
        for (bool replace : {true, false}) {
            SCOPED_TRACE(std::string(name) + (replace ? " replace" : " merge"));
            TableImportResult result;
            EXPECT_TRUE(ImportCsvFileIntoTable(table, path, replace, result)) << result.Errors.toStdString();
            EXPECT_EQ(result.Imported, rows.size());
            const QStringList after = TypedRows(table);
            ASSERT_EQ(after.size(), rows.size());
            for (qsizetype k = 0; k < rows.size(); ++k)
                EXPECT_EQ(after.at(k), rows.at(k));
        }
    }
}
