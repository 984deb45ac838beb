#include "editing/ScenarioManagerData.h"

#include <cmath>

#include "editing/EditorState.h"
#include "platform/Clock.h"
#include "storage/Db.h"
#include "storage/Steps.h"
#include "timer/Format.h"
#include "timer/RunSteps.h"

namespace editing {

int ScenarioListChanged = 0;

int LoadAllScenarios(std::vector<timer::DevelopmentRecord>& list)
{
    list.clear();
    if (storage::StartQuery(timer::DevelopmentSelectSql()
                            + QStringLiteral("ORDER BY d.active DESC, d.sort_order, d.name"))) {
        while (storage::NextRow()) {
            timer::DevelopmentRecord record;
            timer::ReadDevelopmentRow(record);
            list.push_back(record);
        }
    }
    storage::FinishQuery();
    return static_cast<int>(list.size());
}

std::vector<tools::ListColumn> ScenarioListColumns()
{
    return {{QStringLiteral("Scénario"), tools::CellKind::Text},
            {QStringLiteral("État"), tools::CellKind::Text},
            {QStringLiteral("Nature"), tools::CellKind::Text},
            {QStringLiteral("Durée"), tools::CellKind::Duration},
            {QStringLiteral("Films"), tools::CellKind::Count}};
}

bool LoadScenarioListRows(tools::CompactRows& rows)
{
    rows = tools::CompactRows{};
    rows.Kinds = tools::KindsOf(ScenarioListColumns());
    // Only the columns the list shows, read as the scenario's record reads them, in the order of
    // LoadAllScenarios: on tens of thousands of scenarios the other columns and their joins
    // would double the time to the list.
    static const QString sql = QStringLiteral("SELECT d.id, d.name, d.active, d.proc_kind, d.memo_films, ")
        + timer::DevelopmentTotalSql()
        + QStringLiteral(" FROM developments d ORDER BY d.active DESC, d.sort_order, d.name");
    if (storage::StartQuery(sql)) {
        const QString active = QStringLiteral("actif");
        const QString aside = QStringLiteral("de côté");
        const QString process = QStringLiteral("Procédé");
        const QString developer = QStringLiteral("Révélateur");
        while (storage::NextRow()) {
            tools::AddRow(rows, storage::ColumnId(0));
            tools::PutText(rows, 0, storage::ColumnText(1));
            tools::PutText(rows, 1, storage::ColumnInt(2) != 0 ? active : aside);
            tools::PutText(rows, 2, storage::ColumnInt(3) == 1 ? process : developer);
            tools::PutInteger(rows, 3, storage::ColumnInt64(5));
            tools::PutInteger(rows, 4, storage::ColumnInt(4));
        }
    }
    const bool read = storage::LastDbErrorCode() == 0;
    storage::FinishQuery();
    return read;
}

namespace {

// The last time against the origin time, in whole percent; empty under half a percent.
QString DeviationFromOrigin(int64_t lastSec, int64_t originSec)
{
    if (originSec <= 0)
        return QString();
    const double pct = static_cast<double>(lastSec - originSec) * 100.0 / static_cast<double>(originSec);
    if (std::fabs(pct) < 0.5)
        return QString();
    // Halves round away from zero, so a deviation shown is never "+0" or "-0".
    const long long whole = std::llround(pct);
    const QString number = QString::number(whole);
    if (pct > 0)
        return QStringLiteral("  (+") + number + QStringLiteral(" % par rapport à l'origine)");
    return QStringLiteral("  (") + number + QStringLiteral(" % par rapport à l'origine)");
}

} // namespace

QString DescribeScenario(const timer::DevelopmentRecord& record)
{
    QString text;
    if (record.ProcKind == 1) {
        text += QStringLiteral("Procédé (suite seule, sans révélateur)\n");
        if (record.TargetTemp > 0) {
            text += QStringLiteral("Température cible : ") + timer::FormatTemperature(record.TargetTemp)
                    + QStringLiteral(" °C");
            if (record.TempTol > 0)
                text += QStringLiteral(" (± ") + timer::FormatTemperature(record.TempTol) + QStringLiteral(" °C)");
            text += QLatin1Char('\n');
        }
    } else {
        text += record.Film;
        if (!record.Developer.isEmpty())
            text += QStringLiteral(" - ") + (record.Developer + QLatin1Char(' ') + record.Dilution).trimmed();
        text += QLatin1Char('\n');
        // The temperature, as every other one of the record, only when there is one (above 0).
        if (record.MemoOrigSec > 0)
            text += QStringLiteral("Temps d'origine : ") + timer::FormatDuration(record.MemoOrigSec)
                    + (record.TemperatureC > 0 ? QStringLiteral(" (") + timer::FormatTemperature(record.TemperatureC)
                                                     + QStringLiteral(" °C)")
                                               : QString())
                    + QLatin1Char('\n');
        if (record.MemoLastSec > 0)
            text += QStringLiteral("Dernier temps utilisé : ") + timer::FormatDuration(record.MemoLastSec)
                    + DeviationFromOrigin(record.MemoLastSec, record.MemoOrigSec) + QLatin1Char('\n');
    }
    // The notes are the scenario's own whatever its kind (the wizard saves them for a
    // black-and-white one too).
    if (!record.Notes.isEmpty())
        text += QStringLiteral("Notes : ") + record.Notes + QLatin1Char('\n');
    // A date the calendar cannot show (a damaged row) is no date at all.
    if (record.MemoLastDate > 0 && platform::IsCalendarEpoch(record.MemoLastDate)) {
        text += QStringLiteral("Dernier développement : ") + FormatMemoDate(record.MemoLastDate);
        if (record.MemoLastTemp > 0)
            text += QStringLiteral(" à ") + timer::FormatTemperature(record.MemoLastTemp) + QStringLiteral(" °C");
        text += QLatin1Char('\n');
    } else {
        text += QStringLiteral("Aucun développement terminé pour l'instant.\n");
    }
    return text;
}

QString UnreadableStepsNotice(const timer::DevelopmentRecord& record)
{
    // The list's total already tells whether a step could not be read: only then are the steps
    // read again, to say which.
    if (record.TotalSec != timer::kTotalOfUnreadableSteps)
        return QString();
    std::vector<storage::StepDef> steps;
    std::vector<storage::UnreadableStep> unreadable;
    if (storage::LoadStepsOfDevelopment(record.Id, steps, unreadable) < 0 || unreadable.empty())
        return QString();
    return timer::kUnreadableStepSentence + QStringLiteral(".\n") + storage::DescribeUnreadableSteps(unreadable);
}

QString FormatMemoDate(int64_t seconds)
{
    const QString date =
        seconds > 0 ? platform::FormatLocalEpoch(seconds, QStringLiteral("%dd/%mm/%yyyy à %hh:%ii")) : QString();
    return date.isEmpty() ? QStringLiteral("-") : date;
}

QString SuiteNameOf(int64_t suiteId)
{
    if (suiteId <= 0 || !storage::FitsInt32(suiteId))
        return QString();
    QString name;
    storage::BindInt(1, static_cast<int32_t>(suiteId));
    if (storage::StartQuery(QStringLiteral("SELECT name FROM sequences WHERE id = ?")) && storage::NextRow())
        name = storage::ColumnText(0);
    storage::FinishQuery();
    return name;
}

int CountScenariosNamed(const QString& name, int64_t leaveOutId)
{
    storage::BindText(1, name);
    storage::BindInt(2, storage::ClampToInt32(leaveOutId));
    const int count = storage::QueryScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM developments WHERE name = ? COLLATE NOCASE AND id <> ?"));
    return count > 0 ? 1 : 0;
}

int64_t CopyScenario(int64_t sourceId, const QString& name)
{
    if (sourceId <= 0 || !storage::FitsInt32(sourceId))
        return 0;
    const auto source = static_cast<int32_t>(sourceId);
    if (!storage::BeginTransaction())
        return 0;
    storage::BindText(1, name);
    storage::BindInt(2, source);
    int64_t newId = 0;
    // A source that vanished inserts no row: the last insert id would then name another scenario.
    if (storage::ExecSql(QStringLiteral(
            "INSERT INTO developments (name, sort_order, dev_time_id, sequence_id, active, proc_kind, "
            "target_temp, temp_tol, notes, memo_orig_sec) SELECT ?, "
            "(SELECT COALESCE(MAX(sort_order), 0) + 1 FROM developments), dev_time_id, sequence_id, 1, "
            "proc_kind, target_temp, temp_tol, notes, memo_orig_sec FROM developments WHERE id = ?")) == 1
        && storage::ChangedRows() > 0)
        newId = storage::LastInsertId();
    bool ok = newId > 0 && storage::FitsInt32(newId);
    if (ok) {
        storage::BindInt(1, static_cast<int32_t>(newId));
        storage::BindInt(2, source);
        ok = storage::ExecSql(QStringLiteral(
                 "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, agit_init_sec, "
                 "agit_every_sec, agit_dur_sec, agit_mid_sec, kind) SELECT ?, position, label, duration_sec, "
                 "agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, agit_mid_sec, kind FROM steps "
                 "WHERE development_id = ? ORDER BY position, id")) == 1;
    }
    if (ok && storage::CommitTransaction())
        return newId;
    if (storage::TransactionIsOpen())
        storage::RollbackTransaction();
    return 0;
}

bool DeleteScenarioWithItsSteps(int64_t id)
{
    // Steps and row go together: a failure between them must not leave a scenario without steps.
    if (!storage::BeginTransaction())
        return false;
    if (DeleteScenarioRows(id) == 1 && storage::CommitTransaction())
        return true;
    if (storage::TransactionIsOpen())
        storage::RollbackTransaction();
    return false;
}

} // namespace editing
