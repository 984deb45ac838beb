// One refresh of the administration page as the user sees it (row count, page query and the
// grid filled) on a dev_times table of 200,000 rows: the first page, the last page reached
// with ">>", and a search that matches 1 % of the rows.
#include <benchmark/benchmark.h>

#include <clocale>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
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
