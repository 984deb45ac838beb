// The scenario manager on many scenarios, offscreen: the time from the G key to the list shown
// (built, shown and painted), the time of each action that refills the list ("Mettre de côté",
// "Réactiver", "Dupliquer...", "Supprimer...") and of its refill alone, and the main window's
// look-ups of the same data (the list of key S, Left / Right, a scenario's steps).
//
// Without arguments it measures 2,500, 10,000 and 50,000 scenarios of 4 steps, every other one
// on a suite of 3 steps; "--scenarios N" measures one count. The databases are built once in the
// temporary folder and kept (velorane-bench-scenarios/N.db); the copies the deletion makes go to
// the backups folder beside them.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTableView>

#include "editing/ScenarioManager.h"
#include "editing/ScenarioManagerData.h"
#include "platform/Dialogs.h"
#include "bench/support/FilledDatabase.h"
#include "storage/Db.h"
#include "storage/Migration.h"
#include "storage/Steps.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "tools/CompactList.h"

namespace {

using bench::Ms;
using bench::Number;
using bench::Print;

bool Fill(int scenarios)
{
    std::vector<storage::StepDef> suite(3);
    for (size_t i = 0; i < suite.size(); ++i) {
        suite[i].Label = QStringLiteral("Suite ") + QString::number(i + 1);
        suite[i].DurationSec = 60;
    }
    const int64_t suiteId = storage::CreateSequence(QStringLiteral("Suite du banc d'essai"), suite, 1);
    storage::BeginTransaction();
    storage::BindInt(1, scenarios);
    storage::BindInt(2, static_cast<int32_t>(suiteId));
    const bool ok =
        suiteId > 0
        && storage::ExecSql(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
               "INSERT INTO developments (name, sort_order, sequence_id, active) "
               "SELECT 'Scénario ' || i, i, CASE WHEN i % 2 = 0 THEN ?2 END, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END "
               "FROM n"))
               == 1
        && storage::ExecSql(QStringLiteral(
               "WITH p(p) AS (VALUES (1), (2), (3), (4)) "
               "INSERT INTO steps (development_id, position, label, duration_sec, kind) "
               "SELECT d.id, p.p, 'Étape ' || p.p, 60 * p.p, CASE WHEN p.p = 2 THEN 2 ELSE 0 END "
               "FROM developments d, p ORDER BY d.id, p.p"))
               == 1;
    if (!ok) {
        storage::RollbackTransaction();
        return false;
    }
    return storage::CommitTransaction();
}

bool OpenDatabase(int scenarios)
{
    QDir folder(QDir::temp().filePath(QStringLiteral("velorane-bench-scenarios")));
    folder.mkpath(QStringLiteral("."));
    return bench::OpenFilledDatabase(folder.filePath(QString::number(scenarios) + QStringLiteral(".db")),
                                     QStringLiteral("SELECT COUNT(*) FROM developments"), scenarios,
                                     QStringLiteral("DELETE FROM steps; DELETE FROM developments"),
                                     [scenarios] { return Fill(scenarios); });
}

using bench::Settle;

int Measure(int scenarios)
{
    if (!OpenDatabase(scenarios)) {
        std::fputs(("no database: " + storage::LastDbErrorText() + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 1;
    }
    platform::dialogscript::Enable(true);
    // The main window's current scenario, as the G key finds it: the first active one.
    const double chooserMs = Ms([] { timer::ReloadActiveDevelopments(); });
    timer::SelectDevelopmentAt(scenarios / 3);
    const double switchMs = Ms([] { timer::SelectDevelopmentAt(timer::CurrentDevelopmentIndex + 1); });
    const double stepsMs = Ms([] {
        std::vector<storage::StepDef> list;
        std::vector<storage::UnreadableStep> unreadable;
        storage::LoadStepsOfDevelopment(timer::CurrentDevelopmentId, list, unreadable);
    });

    std::unique_ptr<editing::ScenarioManagerWindow> w;
    const double openMs = Ms([&] {
        w = editing::BuildScenarioManagerWindow(nullptr);
        w->Dialog->show();
        Settle();
    });
    tools::CompactRows rows;
    const double queryMs = Ms([&] { editing::LoadScenarioListRows(rows); });
    std::vector<timer::DevelopmentRecord> records;
    const double recordsMs = Ms([&] { editing::LoadAllScenarios(records); });

    const auto action = [&](const std::function<void()>& run) {
        return Ms([&] {
            run();
            Settle();
        });
    };
    const double asideMs = action([&] { editing::ToggleScenarioAside(*w); });
    const double reactivateMs = action([&] { editing::ToggleScenarioAside(*w); });
    platform::dialogscript::QueueInput(QStringLiteral("Copie du banc d'essai"), true);
    const double duplicateMs = action([&] { editing::DuplicateScenarioDialog(*w); });
    platform::dialogscript::QueueAnswer(platform::BoxAnswer::Yes);
    const double deleteMs = action([&] { editing::DeleteScenarioDialog(*w); });
    const double refillMs = action([&] { editing::FillScenarioManagerList(*w, timer::CurrentDevelopmentId); });
    const bool restored =
        storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM developments")) == scenarios
        && w->Rows->rowCount() == scenarios;
    w.reset();
    platform::dialogscript::Clear();

    Print(QString::number(scenarios).rightJustified(6) + QStringLiteral(" scenarios: G to the list ") + Number(openMs)
          + QStringLiteral(" ms (list query ") + Number(queryMs) + QStringLiteral(" ms, as full records ")
          + Number(recordsMs) + QStringLiteral(" ms); Mettre de côté ")
          + Number(asideMs) + QStringLiteral(" ms, Réactiver ") + Number(reactivateMs) + QStringLiteral(" ms, Dupliquer ")
          + Number(duplicateMs) + QStringLiteral(" ms, Supprimer (with its copy of the base) ") + Number(deleteMs)
          + QStringLiteral(" ms, refill alone ") + Number(refillMs) + QStringLiteral(" ms; list of key S ")
          + Number(chooserMs) + QStringLiteral(" ms, Right ") + Number(switchMs) + QStringLiteral(" ms, steps ")
          + Number(stepsMs) + QStringLiteral(" ms") + (restored ? QString() : QStringLiteral(" (count changed!)")));
    storage::ShutDownDatabase();
    return restored ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::MeasureEachSizeInAChild(argc, argv, QStringLiteral("--scenarios"), {2500, 10000, 50000}, Measure);
}
