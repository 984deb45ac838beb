// Every long action of the administration page shows the busy cursor while it works and leaves
// none behind, on success and on failure; no box waits for the user under it.
#include <functional>

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "admin/TableCsv.h"
#include "admin/TableFolders.h"
#include "platform/BusyCursor.h"
#include "storage/Paths.h"
#include "tests/admin/CsvActionsTestSupport.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using platform::BoxAnswer;
using platform::dialogscript::QueueInput;
using platform::dialogscript::QueuePath;

namespace {

// Boxes answered while a busy cursor showed.
int g_boxesUnderBusyCursor = 0;

// Queues one scripted answer together with a hook that runs when the box is shown. If an override
// cursor is active at that moment, the hook counts the box, so the test can require that no box
// waited under the busy cursor.
void Answer(BoxAnswer answer)
{
    platform::dialogscript::QueueAnswer(answer, [] {
        if (QGuiApplication::overrideCursor() != nullptr)
            ++g_boxesUnderBusyCursor;
    });
}

// Dereferences the global window without a check, so it is valid only between OpenCsvPage in init
// and CloseCsvPage in cleanup.
admin::AdminPageWindow& Page()
{
    return *admin::AdminWindow;
}

// One action of the data-driven test: Name becomes the row label, and Run queues the answers the
// action will consume and then clicks its button.
struct Action {
    const char* Name;
    bool OwnFailure;   // failing makes it fail of its own; else another program's lock does
    // Receives the temporary output folder and the failing flag. It must queue exactly the boxes
    // the action shows, because the test ends by requiring that no queued answer is left over.
    std::function<void(const QString& out, bool failing)> Run;
};

// Each action with its answers: failing makes it fail (a file or folder it cannot write, a value
// it cannot export, a folder without files, another program's lock).
const std::vector<Action>& Actions()
{
    // Built once on first call. The data rows store an index into this vector, so the position of
    // each entry is what links a row to its action.
    static const std::vector<Action> actions = {
        {"export table", true, [](const QString& out, bool failing) {
             // The failing case points the export under /proc. Only that case queues Ok, because a
             // successful export shows no box and an unused answer would leave PendingAnswers
             // above zero.
             QueuePath(failing ? QStringLiteral("/proc/films.csv") : out + QStringLiteral("/films.csv"));
             if (failing)
                 Answer(BoxAnswer::Ok);
             Page().ExportTableButton->click();
         }},
        {"import table", true, [](const QString& out, bool failing) {
             // Failing writes a hand-made file in place of a real export. Both cases still answer
             // Yes to the question and Ok to the closing box.
             const QString path = out + QStringLiteral("/films.csv");
             if (failing)
                 QVERIFY(csvtest::WriteBytes(path, "id;nope\n1;2\n"));
             else
                 QVERIFY(admin::ExportTableToCsv(QStringLiteral("films"), path) > 0);
             QueuePath(path);
             Answer(BoxAnswer::Yes);
             Answer(BoxAnswer::Ok);
             Page().ImportTableButton->click();
         }},
        {"export all", true, [](const QString& out, bool failing) {
             // 9e999 lies beyond the range of a double, so the developers table gets a value the
             // export cannot write. One Ok serves both the report and the error box.
             if (failing)
                 QVERIFY(csvtest::Exec(QStringLiteral("UPDATE developers SET temp_coeff_pct = 9e999")));
             QueuePath(out);
             Answer(BoxAnswer::Ok);
             Page().ExportAllButton->click();
         }},
        {"import folder", true, [](const QString& out, bool failing) {
             // The folder is made in both cases. The failing case leaves it without files.
             const QString folder = out + QStringLiteral("/tables");
             QVERIFY(QDir().mkdir(folder));
             if (!failing)
                 QVERIFY(admin::ExportDataTablesToFolder(folder) > 0);
             QueuePath(folder);
             Answer(BoxAnswer::Yes);
             Answer(BoxAnswer::Ok);
             Page().ImportFolderButton->click();
         }},
        {"export times", true, [](const QString& out, bool failing) {
             if (failing)
                 QVERIFY(csvtest::Exec(QStringLiteral("UPDATE dev_times SET temperature_c = 9e999")));
             QueuePath(out);
             Answer(BoxAnswer::Ok);
             Page().ExportDevTimesButton->click();
         }},
        {"export developers and suites", true, [](const QString& out, bool failing) {
             if (failing)
                 QVERIFY(csvtest::Exec(QStringLiteral("UPDATE developers SET push_factor = 9e999")));
             QueuePath(out);
             Answer(BoxAnswer::Ok);
             Page().ExportDevSuitesButton->click();
         }},
        {"reimport resources", false, [](const QString&, bool) {
             Answer(BoxAnswer::Yes);
             Answer(BoxAnswer::Ok);
             Page().ReimportResourcesButton->click();
         }},
        {"import developers and suites", true, [](const QString& out, bool failing) {
             // Failing names a subfolder that is never created. No answers the first question in
             // both cases.
             QueuePath(failing ? out + QStringLiteral("/missing") : out);
             Answer(BoxAnswer::No);
             Answer(BoxAnswer::Ok);
             Page().ImportDevSuitesButton->click();
         }},
        {"copy", false, [](const QString&, bool) {
             Answer(BoxAnswer::Ok);
             Page().BackupButton->click();
         }},
        {"integrity check", false, [](const QString&, bool) {
             Answer(BoxAnswer::Ok);
             Page().IntegrityButton->click();
         }},
        {"compaction", false, [](const QString&, bool failing) {
             // Compaction shows a box only when it fails. On success it only sets the status text.
             if (failing)
                 Answer(BoxAnswer::Ok);
             Page().CompactButton->click();
         }},
        {"clean-up", false, [](const QString&, bool) {
             Answer(BoxAnswer::Yes);
             Answer(BoxAnswer::Ok);
             Page().CleanOrphansButton->click();
         }},
        {"empty table", false, [](const QString&, bool failing) {
             // Selects settings first, so the name typed next matches the table the box asks
             // about. The true argument presses OK.
             admin::SelectAdminTable(QStringLiteral("settings"));
             QueueInput(QStringLiteral("settings"), true);
             if (failing)
                 Answer(BoxAnswer::Ok);
             Page().EmptyTableButton->click();
         }},
        {"reset", false, [](const QString&, bool failing) {
             QueueInput(QStringLiteral("REINITIALISER"), true);
             if (failing)
                 Answer(BoxAnswer::Ok);
             Page().ResetButton->click();
         }},
        {"another table", false, [](const QString&, bool) { admin::SelectAdminTable(QStringLiteral("dev_times")); }},
    };
    // Returns the same vector on every call, so indices stay stable across the data function and
    // the test function.
    return actions;
}

} // namespace

class BusyCursorTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row. The busy wait of 100 ms keeps rows that run against another program's
    // lock short. The counter is global, so it must start at zero for each row.
    void init()
    {
        QVERIFY(csvtest::OpenCsvPage(page_));
        admin::AdminActionBusyWaitMs = 100;
        g_boxesUnderBusyCursor = 0;
    }
    // Closes the page opened in init, so each row starts from a fresh page and database.
    void cleanup() { csvtest::CloseCsvPage(page_); }

    void eachLongActionShowsTheBusyCursorOnlyWhileItWorks_data();
    void eachLongActionShowsTheBusyCursorOnlyWhileItWorks();

private:
    // Holds the open page, its database and the temporary output folder handed to each action.
    csvtest::CsvPage page_;
};

// Builds two rows per action, one succeeding and one failing, so the 15 actions give 30 rows. Each
// row carries the action's index and a failure flag of 0 or 1.
void BusyCursorTest::eachLongActionShowsTheBusyCursorOnlyWhileItWorks_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("failure");   // 1: the action fails
    // Actions() returns a size_t count, so the loop casts it to int to match the int column.
    for (int i = 0; i < static_cast<int>(Actions().size()); ++i) {
        const QString name = QString::fromLatin1(Actions()[static_cast<size_t>(i)].Name);
        QTest::newRow(qPrintable(name)) << i << 0;
        QTest::newRow(qPrintable(name + QStringLiteral(", failing"))) << i << 1;
    }
}

void BusyCursorTest::eachLongActionShowsTheBusyCursorOnlyWhileItWorks()
{
    QFETCH(int, action);
    QFETCH(int, failure);
    const Action& run = Actions()[static_cast<size_t>(action)];
    // Stays empty unless a lock is needed. It is released when the function returns, after every
    // check has run.
    std::unique_ptr<admintest::WriteLockHolder> lock;
    // Snapshot taken before the action runs, so the later comparison counts only cursors shown by
    // this row.
    const int64_t shownBefore = platform::BusyCursorsShown();
    // For actions with no failure of their own, another program's write lock on the database file
    // is what makes them fail.
    if (failure == 1 && !run.OwnFailure) {
        lock = std::make_unique<admintest::WriteLockHolder>(page_.Db->Path());
        QVERIFY(lock->Locked());
    }
    // A QVERIFY that fails inside Run returns only from the lambda, but QTest has already recorded
    // the failure.
    run.Run(page_.Out->path(), failure == 1);
    // At least one busy cursor was shown, none is left active, no box appeared under one, and
    // every queued answer was consumed, so each expected box did appear.
    QVERIFY2(platform::BusyCursorsShown() > shownBefore, "no busy cursor shown");
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(g_boxesUnderBusyCursor, 0);
    QCOMPARE(platform::dialogscript::PendingAnswers(), 0);
}

QTEST_MAIN(BusyCursorTest)
#include "test_window_busy_cursor.moc"
