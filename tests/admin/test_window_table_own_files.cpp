// Tables of the user's own written out and read back through the page's buttons, as a user
// would: "Exporter la table..." then "Importer dans la table..." (replacing, then merging), and
// "Exporter tout..." then "Importer un dossier...": every value and type, every row and the rows
// that refer to an empty-text key come back.
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "storage/Paths.h"
#include "tests/admin/CsvActionsTestSupport.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/timer/test_window_support.h"

using csvtest::LastShown;
using platform::BoxAnswer;
using platform::dialogscript::QueueAnswer;
using platform::dialogscript::QueueInput;
using platform::dialogscript::QueuePath;

namespace {

// The tables that init creates. They come first in AllRows, so entry i of its result holds the
// rows of kTables[i].
const char* const kTables[] = {"aa_ty", "aa_ek", "aa_ekc", "aa_ck"};

// Every value of the table with its type, in stored order.
QStringList TypedRows(const QString& table)
{
    // Each column becomes "typeof(col) || ':' || quote(col)", and the columns are joined with " |
    // ". For example, the first row of aa_ty reads "integer:1 | text:'' | text:'1,5' | text:'abc'
    // | text:''", so empty text, NULL and a changed type all show up in a comparison.
    QStringList columns;
    for (const QString& name : csvtest::QueryColumn(QStringLiteral("SELECT name FROM pragma_table_info('") + table
                                                    + QStringLiteral("')")))
        columns << QStringLiteral("typeof(\"") + name + QStringLiteral("\") || ':' || quote(\"") + name
                + QStringLiteral("\")");
    return csvtest::QueryColumn(QStringLiteral("SELECT ") + columns.join(QStringLiteral(" || ' | ' || "))
                                + QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY rowid"));
}

// The own tables come first and then every data table, so one comparison also catches rows that a
// cascade would remove elsewhere.
std::vector<QStringList> AllRows()
{
    std::vector<QStringList> rows;
    for (const char* table : kTables)
        rows.push_back(TypedRows(QString::fromLatin1(table)));
    for (const char* table : csvtest::kDataTables)
        rows.push_back(TypedRows(QString::fromLatin1(table)));
    return rows;
}

} // namespace

class OwnFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tableReplacedAndMergedFromItsOwnFile();
    void folderReplacedAndMergedFromItsOwnExport();

private:
    void ShowTable(const QString& table);
    csvtest::CsvPage page_;
};

void OwnFilesTest::init()
{
    QVERIFY(csvtest::OpenCsvPage(page_));
    // aa_ty stores values whose types differ from their columns' types. aa_ek has an empty-text
    // key that aa_ekc refers to with ON DELETE CASCADE, and aa_ck has a two-column key with a NULL
    // part. The page is rebuilt afterwards so that its list shows these tables.
    QVERIFY(csvtest::Exec(QStringLiteral(
        "CREATE TABLE aa_ty (id INTEGER PRIMARY KEY, t TEXT, r REAL, n INTEGER, nu NUMERIC);"
        "INSERT INTO aa_ty VALUES (1, '', '1,5', 'abc', ''), (2, NULL, 1.5, 7, '2,5'), (3, 'NULL', NULL, NULL, 0.1);"
        "CREATE TABLE aa_ek (k TEXT PRIMARY KEY);"
        "INSERT INTO aa_ek VALUES (''), ('a');"
        "CREATE TABLE aa_ekc (id INTEGER PRIMARY KEY, k TEXT REFERENCES aa_ek(k) ON DELETE CASCADE);"
        "INSERT INTO aa_ekc VALUES (1, ''), (2, 'a');"
        "CREATE TABLE aa_ck (a, b TEXT, v, PRIMARY KEY (a, b));"
        "INSERT INTO aa_ck VALUES (NULL, 'y', 3), (1, 'y', 4)")));
    admin::DestroyAdminPageWindow();
    admin::BuildAdminPageWindow(nullptr);
}

void OwnFilesTest::cleanup()
{
    csvtest::CloseCsvPage(page_);
}

void OwnFilesTest::ShowTable(const QString& table)
{
    QComboBox* combo = admin::AdminWindow->TableCombo;
    // The table is chosen through the list, as a user would choose it; AdminTable must follow the
    // choice.
    combo->setCurrentIndex(combo->findText(table));
    QCOMPARE(admin::AdminTable, table);
}

void OwnFilesTest::tableReplacedAndMergedFromItsOwnFile()
{
    const std::vector<QStringList> before = AllRows();
    for (size_t i = 0; i < std::size(kTables); ++i) {
        const QString table = QString::fromLatin1(kTables[i]);
        ShowTable(table);
        const QString file = page_.Out->filePath(table + QStringLiteral(".csv"));
        QueuePath(file);
        admin::AdminWindow->ExportTableButton->click();
        QVERIFY(QFile::exists(file));
        // before.at(i) is this table's rows, because kTables come first in AllRows.
        const QString rows = QString::number(before.at(i).size());
        QCOMPARE(csvtest::Status(), rows + QStringLiteral(" ligne(s) exportée(s) vers ") + file);

        // Replace: the typed word, nothing deleted, here or by a cascade.
        QueuePath(file);
        QueueAnswer(BoxAnswer::No);
        QueueInput(QStringLiteral("REMPLACER"), true);
        QueueAnswer(BoxAnswer::Ok);
        admin::AdminWindow->ImportTableButton->click();
        QCOMPARE(LastShown().Headline, QStringLiteral("Import terminé"));
        QCOMPARE(LastShown().Text, rows + QStringLiteral(" ligne(s) importée(s).\nLignes supprimées : 0."));
        // All tables are equal to before, so the aa_ekc row that refers to the empty key survived
        // the replace.
        QVERIFY(AllRows() == before);

        // Merged twice: no row added.
        for (int round = 0; round < 2; ++round) {
            QueuePath(file);
            QueueAnswer(BoxAnswer::Yes);
            QueueAnswer(BoxAnswer::Ok);
            admin::AdminWindow->ImportTableButton->click();
            // A merge report has no "Lignes supprimées" part.
            QCOMPARE(LastShown().Text, rows + QStringLiteral(" ligne(s) importée(s)."));
            QVERIFY(AllRows() == before);
        }
    }
}

void OwnFilesTest::folderReplacedAndMergedFromItsOwnExport()
{
    const std::vector<QStringList> before = AllRows();
    const QString folder = page_.Out->path();
    QueuePath(folder);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ExportAllButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Export terminé"));
    const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    const QString subfolder = storage::JoinPath(folder, made.front());

    QueuePath(subfolder);
    QueueAnswer(BoxAnswer::No);
    QueueInput(QStringLiteral("REMPLACER"), true);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportFolderButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Import terminé"));
    // 12 files: the 8 data tables plus the 4 tables made in init.
    QVERIFY2(LastShown().Text.startsWith(QStringLiteral("12 fichier(s) importé(s), ")), qPrintable(LastShown().Text));
    // No "Par suite" part means that no cascade removed rows or cleared links during the replace.
    QVERIFY2(!LastShown().Text.contains(QStringLiteral("Par suite")), qPrintable(LastShown().Text));
    QVERIFY(AllRows() == before);

    QueuePath(subfolder);
    QueueAnswer(BoxAnswer::Yes);
    QueueAnswer(BoxAnswer::Ok);
    admin::AdminWindow->ImportFolderButton->click();
    QCOMPARE(LastShown().Headline, QStringLiteral("Import terminé"));
    // Merging the same export back leaves every table as it was.
    QVERIFY(AllRows() == before);
}

QTEST_MAIN(OwnFilesTest)
#include "test_window_table_own_files.moc"
