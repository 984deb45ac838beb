// One refresh of the administration page as the user sees it (row count, page query and the
// grid filled) on a dev_times table of 200,000 rows: the first page, the last page reached
// with ">>", a search that matches 1 % of the rows (beside one plain pass of that search over
// the table, its yardstick), and the table sorted by duration_sec: the sort chosen, ">>", "<"
// and a change of direction.
#include <benchmark/benchmark.h>

#include <clocale>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
#include "admin/AdminPageData.h"
#include "admin/AdminPageState.h"
#include "storage/Db.h"
#include "storage/Migration.h"

namespace {

constexpr int kRows = 200000;
constexpr int kFilms = 400;
constexpr int kDevelopers = 50;

// 200,000 distinct development times; every hundredth has the dilution "1+49", the search.
bool FillDevTimes()
{
    storage::BeginTransaction();
    for (int i = 1; i <= kFilms; ++i) {
        storage::BindText(1, QStringLiteral("Film ") + QString::number(i));
        storage::ExecSql(QStringLiteral("INSERT INTO films (name) VALUES (?)"));
    }
    for (int i = 1; i <= kDevelopers; ++i) {
        storage::BindText(1, QStringLiteral("Révélateur ") + QString::number(i));
        storage::ExecSql(QStringLiteral("INSERT INTO developers (name) VALUES (?)"));
    }
    const QString insert = QStringLiteral(
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kRows; ++i) {
        storage::BindInt(1, 1 + i % kFilms);
        storage::BindInt(2, 1 + (i / kFilms) % kDevelopers);
        storage::BindText(3, i % 100 == 0 ? QStringLiteral("1+49") : QStringLiteral("1+") + QString::number(i % 9));
        storage::BindText(4, QString::number(100 + 100 * (i / (kFilms * kDevelopers))));
        storage::BindDouble(5, 20.0);
        storage::BindInt(6, 300 + i % 600);
        if (storage::ExecSql(insert) != 1) {
            storage::RollbackTransaction();
            return false;
        }
    }
    return storage::CommitTransaction();
}

struct Fixture {
    QTemporaryDir Dir;
    bool Ready = false;

    Fixture()
    {
        Ready = Dir.isValid() && storage::OpenAndMigrateDatabase(Dir.filePath(QStringLiteral("bench.db"))) == 1
            && FillDevTimes();
        if (!Ready)
            return;
        admin::AdminPageWindow& w = admin::BuildAdminPageWindow(nullptr);
        w.TableCombo->setCurrentIndex(w.TableCombo->findText(QStringLiteral("dev_times")));
        Ready = admin::AdminTable == QStringLiteral("dev_times") && admin::AdminRowCount == kRows;
    }
    ~Fixture()
    {
        admin::DestroyAdminPageWindow();
        storage::ShutDownDatabase();
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Report(benchmark::State& state)
{
    state.counters["rows"] = admin::AdminRowCount;
    state.counters["shown"] = static_cast<double>(admin::AdminWindow->Grid->rowCount());
}

void BM_FirstPage(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    admin::AdminWindow->SearchField->clear();
    // "<<" is disabled on the first page; "Rechercher" with an empty field runs the same refresh.
    for (auto _ : state)
        admin::AdminWindow->SearchButton->click();
    Report(state);
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);

void BM_LastPage(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    admin::AdminWindow->SearchField->clear();
    for (auto _ : state) {
        // ">>" is disabled once on the last page: the same refresh it runs.
        admin::AdminPage = 1000000;
        admin::RefreshAdminPage();
    }
    Report(state);
}
BENCHMARK(BM_LastPage)->Unit(benchmark::kMillisecond);

void BM_SearchOnePercent(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    admin::AdminWindow->SearchField->setText(QStringLiteral("1+49"));
    for (auto _ : state)
        admin::AdminWindow->SearchButton->click();
    Report(state);
    admin::AdminWindow->SearchField->clear();
}
BENCHMARK(BM_SearchOnePercent)->Unit(benchmark::kMillisecond);

// The yardstick of the search: the database reading the table once for it (the count alone).
void BM_OneScanOfTheSearch(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    int count = 0;
    for (auto _ : state)
        count = admin::CountAdminRows(admin::AdminTable, admin::AdminColumns, QStringLiteral("1+49"));
    state.counters["rows"] = count;
}
BENCHMARK(BM_OneScanOfTheSearch)->Unit(benchmark::kMillisecond);

void BM_SearchNextPage(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    admin::AdminWindow->SearchField->setText(QStringLiteral("1+49"));
    admin::AdminWindow->SearchButton->click();
    for (auto _ : state) {
        if (!admin::AdminWindow->NextPageButton->isEnabled()) {
            state.PauseTiming();
            admin::AdminWindow->FirstPageButton->click();
            state.ResumeTiming();
        }
        admin::AdminWindow->NextPageButton->click();
    }
    Report(state);
    admin::AdminWindow->SearchField->clear();
}
BENCHMARK(BM_SearchNextPage)->Unit(benchmark::kMillisecond);

// Sorted by duration_sec (600 distinct values: many equal keys, the rowid breaks the ties).
void SortByDuration(bool descending)
{
    admin::AdminPageWindow& w = *admin::AdminWindow;
    w.SearchField->clear();
    w.Descending->setChecked(descending);
    w.SortCombo->setCurrentIndex(w.SortCombo->findText(QStringLiteral("duration_sec")));
}

void Unsorted()
{
    admin::AdminWindow->SortCombo->setCurrentIndex(0);
    admin::AdminWindow->Descending->setChecked(false);
}

// Choosing the sort (or "Rechercher" with it chosen): the table sorted, the first page shown.
void BM_SortedFirstPage(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    SortByDuration(false);
    for (auto _ : state)
        admin::AdminWindow->SearchButton->click();
    Report(state);
    Unsorted();
}
BENCHMARK(BM_SortedFirstPage)->Unit(benchmark::kMillisecond);

// "décroissant" ticked or unticked: the table sorted again the other way.
void BM_SortedDirectionChange(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    SortByDuration(false);
    for (auto _ : state)
        admin::AdminWindow->Descending->toggle();
    Report(state);
    Unsorted();
}
BENCHMARK(BM_SortedDirectionChange)->Unit(benchmark::kMillisecond);

// ">>" pressed on the first page of the sorted table.
void BM_SortedLastPage(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    SortByDuration(false);
    for (auto _ : state) {
        state.PauseTiming();
        admin::AdminWindow->FirstPageButton->click();
        state.ResumeTiming();
        admin::AdminWindow->LastPageButton->click();
    }
    Report(state);
    state.counters["page"] = admin::AdminPage;
    Unsorted();
}
BENCHMARK(BM_SortedLastPage)->Unit(benchmark::kMillisecond);

// "<" pressed from the last page of the sorted table, page after page.
void BM_SortedPreviousPage(benchmark::State& state)
{
    if (!Shared().Ready) {
        state.SkipWithError("no fixture");
        return;
    }
    SortByDuration(true);
    admin::AdminWindow->LastPageButton->click();
    for (auto _ : state) {
        if (!admin::AdminWindow->PreviousPageButton->isEnabled()) {
            state.PauseTiming();
            admin::AdminWindow->LastPageButton->click();
            state.ResumeTiming();
        }
        admin::AdminWindow->PreviousPageButton->click();
    }
    Report(state);
    Unsorted();
}
BENCHMARK(BM_SortedPreviousPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
