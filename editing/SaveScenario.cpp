// Saving the editor's sequence as a scenario: the name clash, the one-hour question, the suite
// decision, and the one transaction that writes the scenario row and its own steps.
#include <cmath>

#include "editing/EditorState.h"
#include "editing/SuitesBlock.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "timer/Format.h"
#include "timer/RunSteps.h"
#include "tools/Calculations.h"

namespace editing {

namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

const QString kSaveHeadline = QStringLiteral("Enregistrer");
const QString kNotSaved = QStringLiteral("Le scénario n'a pas pu être enregistré.");

// A process field's number: 0 unless it holds a readable, non-negative value.
double ProcessFieldNumber(const std::function<QString()>& field)
{
    const double value = tools::ParseNumberField(field ? field() : QString());
    if (!tools::IsValidNumber(value) || !std::isfinite(value) || value < 0)
        return 0;
    return value;
}

QString FieldText(const std::function<QString()>& field)
{
    return field ? field() : QString();
}

// A field that still shows the text it was loaded with was not touched: the stored value stays
// exactly as it is (the field may show it rounded, or trimmed).
bool FieldUntouched(const std::function<QString()>& field, const QString& loadedText)
{
    return EditorDevelopmentId > 0 && EditorFieldsAsLoaded.Loaded && FieldText(field) == loadedText;
}

} // namespace

bool BackupFailedOnBusyDatabase(const QString& copyPath)
{
    if (!copyPath.isEmpty())
        return false;
    if (storage::LastErrorIsBusy())
        return true;
    // The copy reads the whole file: when it could not, a read of our own tells whether another
    // program's lock was the cause (the action's wait is spent, so this read does not wait again).
    storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    return storage::LastErrorIsBusy();
}

void ShowBackupBusyFailure(QWidget* parent, const QString& headline, const QString& message)
{
    platform::ShowMessageBox(parent, headline,
                             message + QStringLiteral("\n\nLa sauvegarde automatique n'a pas pu être faite.\n")
                                 + storage::BusyDatabaseSentence() + QLatin1Char('\n') + storage::LastDbErrorText(),
                             BoxIcon::Stop, BoxButtons::Ok);
}

bool BackupBeforeAction(QWidget* parent, const QString& reason, const QString& headline, const QString& notDone,
                        const QString& actionWords)
{
    QString copy;
    {
        const platform::BusyCursorScope copying;
        copy = storage::MakeAutomaticBackup(reason);
    }
    if (!copy.isEmpty())
        return true;
    // Going on would only meet the same lock: say so, and stop.
    if (BackupFailedOnBusyDatabase(copy)) {
        ShowBackupBusyFailure(parent, headline, notDone);
        return false;
    }
    return platform::ShowMessageBox(parent, QStringLiteral("Sauvegarde impossible"),
                                    QStringLiteral("La sauvegarde automatique a échoué.\nContinuer ") + actionWords
                                        + QStringLiteral(" SANS sauvegarde ?"),
                                    BoxIcon::Caution, platform::Question::ContinueWithoutCopy)
        == BoxAnswer::Yes;
}

int64_t FindScenarioByName(const QString& name)
{
    storage::BindText(1, name);
    int64_t id = 0;
    if (storage::StartQuery(QStringLiteral("SELECT id FROM developments WHERE name = ?")) && storage::NextRow())
        id = storage::ColumnInt64(0);
    storage::FinishQuery();
    return id;
}

int IsLongRegularAgitation(int64_t seconds, const AgitationPlan& plan)
{
    if (seconds < 3600)
        return 0;
    if (plan.Mode == 1)
        return 1;
    if (plan.Mode == 2 && plan.EverySec > 0 && plan.DurSec > 0)
        return 1;
    return 0;
}

QString OneHourAgitationText(const std::vector<StepDef>& steps)
{
    for (const StepDef& step : steps) {
        if (step.Kind != 2 || IsLongRegularAgitation(step.DurationSec, step.Agit) == 0)
            continue;
        return QStringLiteral("Le temps du révélateur est de ") + timer::FormatDuration(step.DurationSec)
            + QStringLiteral(" (1 h) alors que l'agitation prévue est régulière ou continue.\n"
                             "Ce temps correspond probablement à un développement STAND (agitation au début "
                             "seulement) :\nvérifiez l'agitation de l'étape (préset « Stand » ou « Semi-stand »).");
    }
    return {};
}

int64_t DeveloperStepSeconds(const std::vector<StepDef>& steps)
{
    for (const StepDef& step : steps)
        if (step.Kind == 2)
            return step.DurationSec;
    return 0;
}

int64_t TotalStepsDuration(const std::vector<StepDef>& steps)
{
    int64_t total = 0;
    for (const StepDef& step : steps)
        total += step.DurationSec;
    return total;
}

int NextScenarioSortOrder()
{
    return storage::QueryScalarInt(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM developments"));
}

void BindScenarioLinks(int firstIndex, const timer::DevelopmentRecord& record)
{
    if (record.DevTimeId > 0 && storage::FitsInt32(record.DevTimeId))
        storage::BindInt(firstIndex, static_cast<int32_t>(record.DevTimeId));
    else
        storage::BindNull(firstIndex);
    if (record.SequenceId > 0 && storage::FitsInt32(record.SequenceId))
        storage::BindInt(firstIndex + 1, static_cast<int32_t>(record.SequenceId));
    else
        storage::BindNull(firstIndex + 1);
}

int DeleteScenarioRows(int64_t id)
{
    if (!storage::FitsInt32(id))
        return 0;
    storage::BindInt(1, static_cast<int32_t>(id));
    const int stepsDeleted = storage::ExecSql(QStringLiteral("DELETE FROM steps WHERE development_id = ?"));
    storage::BindInt(1, static_cast<int32_t>(id));
    const int rowDeleted = storage::ExecSql(QStringLiteral("DELETE FROM developments WHERE id = ?"));
    return stepsDeleted == 1 && rowDeleted == 1 ? 1 : 0;
}

int UpdateScenarioRow(const timer::DevelopmentRecord& record)
{
    if (!storage::FitsInt32(record.Id) || !storage::FitsInt32(record.ProcKind)
        || !storage::FitsInt32(record.MemoOrigSec))
        return 0;
    storage::BindText(1, record.Name);
    BindScenarioLinks(2, record);
    storage::BindInt(4, static_cast<int32_t>(record.ProcKind));
    storage::BindDouble(5, record.TargetTemp);
    storage::BindDouble(6, record.TempTol);
    storage::BindText(7, record.Notes);
    storage::BindInt(8, static_cast<int32_t>(record.MemoOrigSec));
    storage::BindInt(9, static_cast<int32_t>(record.Id));
    if (storage::ExecSql(QStringLiteral(
            "UPDATE developments SET name = ?, dev_time_id = ?, sequence_id = ?, proc_kind = ?, target_temp = ?, "
            "temp_tol = ?, notes = ?, memo_orig_sec = ? WHERE id = ?"))
        != 1)
        return 0;
    // A scenario deleted meanwhile (by the other program) is not saved by updating nothing.
    return storage::ChangedRows() > 0 ? 1 : 0;
}

int64_t InsertScenarioRow(const timer::DevelopmentRecord& record, int sortOrder)
{
    if (!storage::FitsInt32(record.ProcKind) || !storage::FitsInt32(record.MemoOrigSec))
        return 0;
    storage::BindText(1, record.Name);
    storage::BindInt(2, sortOrder);
    BindScenarioLinks(3, record);
    storage::BindInt(5, record.Active != 0 ? 1 : 0);
    storage::BindInt(6, static_cast<int32_t>(record.ProcKind));
    storage::BindDouble(7, record.TargetTemp);
    storage::BindDouble(8, record.TempTol);
    storage::BindText(9, record.Notes);
    storage::BindInt(10, static_cast<int32_t>(record.MemoOrigSec));
    if (storage::ExecSql(QStringLiteral(
            "INSERT INTO developments (name, sort_order, dev_time_id, sequence_id, active, proc_kind, target_temp, "
            "temp_tol, notes, memo_orig_sec) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
            != 1
        || storage::ChangedRows() <= 0)
        return 0;
    return storage::LastInsertId();
}

int RewriteScenarioSteps(int64_t id, const std::vector<StepDef>& steps, int64_t suiteId)
{
    if (!storage::FitsInt32(id))
        return 0;
    storage::BindInt(1, static_cast<int32_t>(id));
    if (storage::ExecSql(QStringLiteral("DELETE FROM steps WHERE development_id = ?")) != 1)
        return 0;
    int position = 0;
    for (const StepDef& step : steps) {
        // The referenced suite supplies its own steps when the scenario is loaded.
        if (suiteId > 0 && step.FromSuite)
            continue;
        // Durations travel as 32-bit values; a longer one is refused, never cut to another time.
        if (step.DurationSec <= 0 || !storage::FitsInt32(step.DurationSec))
            return 0;
        ++position;
        if (!storage::InsertStep(static_cast<int>(id), position, step.Label, step.DurationSec, step.Agit, step.Kind))
            return 0;
    }
    return 1;
}

int64_t WriteScenario(const timer::DevelopmentRecord& record, const std::vector<StepDef>& steps,
                      int64_t replaceId)
{
    int64_t id = record.Id;
    if (!storage::BeginTransaction())
        return 0;
    if (replaceId > 0 && replaceId != id && DeleteScenarioRows(replaceId) == 0) {
        storage::RollbackTransaction();
        return 0;
    }
    if (id > 0) {
        if (UpdateScenarioRow(record) == 0) {
            storage::RollbackTransaction();
            return 0;
        }
    } else {
        id = InsertScenarioRow(record, NextScenarioSortOrder());
        if (id <= 0) {
            storage::RollbackTransaction();
            return 0;
        }
    }
    if (RewriteScenarioSteps(id, steps, record.SequenceId) == 0) {
        storage::RollbackTransaction();
        return 0;
    }
    if (!storage::CommitTransaction())
        return 0;
    return id;
}

int64_t ConfirmSuiteChange()
{
    if (EditorSuiteId <= 0 || CountMarkedSuiteSteps(EditorSteps) == 0)
        return 0;
    if (SuiteStepsEditedHere(EditorSteps) == 0) {
        // The suite's steps are as the editor took them: the scenario goes on referencing the
        // suite, whatever another program changed in it meanwhile. A suite deleted meanwhile
        // leaves the scenario a copy of the steps it showed.
        if (!storage::FitsInt32(EditorSuiteId))
            return 0;
        storage::BindInt(1, static_cast<int32_t>(EditorSuiteId));
        const int exists = storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM sequences WHERE id = ?"));
        if (storage::LastErrorIsBusy()) {
            ShowActionFailure(EditorHooks.Window, kSaveHeadline, kNotSaved);
            return -1;
        }
        return exists > 0 ? EditorSuiteId : 0;
    }
    // Only the steps that came from the suite (or were added among them) go back into it; the
    // scenario's own steps stay its own.
    const std::vector<StepDef> block = MarkedSuiteSteps(EditorSteps);
    std::vector<NamedId> users;
    const int count = LoadScenariosUsingSuite(EditorSuiteId, users);
    if (storage::LastErrorIsBusy()) {
        ShowActionFailure(EditorHooks.Window, kSaveHeadline, kNotSaved);
        return -1;
    }
    const BoxAnswer answer = platform::ShowMessageBox(
        EditorHooks.Window, QStringLiteral("Suite modifiée"),
        QStringLiteral("Vous avez retouché les étapes de la suite « ") + EditorSuiteName
            + QStringLiteral(" ».\nCette suite est utilisée par ") + QString::number(count)
            + QStringLiteral(" scénario(s).\n\nOui : modifier la suite PARTOUT (tous les scénarios qui la "
                             "référencent)\nNon : garder ces étapes pour CE scénario seulement (copie "
                             "autonome)\nAnnuler : revenir à la fenêtre"),
        BoxIcon::Caution, platform::Question::ChangeSuiteEverywhere);
    if (answer == BoxAnswer::Cancel)
        return -1;
    if (answer == BoxAnswer::No)
        return 0;
    const QString suiteNotUpdated = QStringLiteral("La suite n'a pas pu être mise à jour.");
    if (!BackupBeforeAction(EditorHooks.Window, QStringLiteral("modification suite"), QStringLiteral("Suite modifiée"),
                            suiteNotUpdated, QStringLiteral("la modification de la suite")))
        return -1;
    if (UpdateSuiteSteps(EditorSuiteId, block) == 0) {
        ShowActionFailure(EditorHooks.Window, QStringLiteral("Suite modifiée"), suiteNotUpdated);
        return -1;
    }
    // The suite now holds these steps: a save tried again after a failure asks nothing more.
    RememberSuiteStepsAsLoaded();
    return EditorSuiteId;
}

int64_t SaveScenario(const QString& name, int processFlag)
{
    // Another program's lock is waited for once for the whole save, not once per statement.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    QWidget* parent = EditorHooks.Window;
    int64_t replaceId = 0;
    const int64_t existing = FindScenarioByName(name);
    if (storage::LastErrorIsBusy()) {
        ShowActionFailure(parent, kSaveHeadline, kNotSaved);
        return 0;
    }
    if (EditorDevelopmentId > 0) {
        if (existing > 0 && existing != EditorDevelopmentId) {
            platform::ShowMessageBox(parent, kSaveHeadline,
                                     QStringLiteral("Un autre scénario porte déjà le nom « ") + name
                                         + QStringLiteral(" ». Choisissez un autre nom."),
                                     BoxIcon::Caution, BoxButtons::Ok);
            return 0;
        }
    } else if (existing > 0) {
        if (platform::ShowMessageBox(parent, QStringLiteral("Scénario existant"),
                                     QStringLiteral("Un scénario nommé « ") + name
                                         + QStringLiteral(" » existe déjà.\nLe remplacer ?"),
                                     BoxIcon::Caution, platform::Question::ReplaceScenario)
            != BoxAnswer::Yes)
            return 0;
        replaceId = existing;
    }

    if (processFlag == 0) {
        const QString warning = OneHourAgitationText(EditorSteps);
        if (!warning.isEmpty()
            && platform::ShowMessageBox(parent, QStringLiteral("Temps d'1 heure : à vérifier"),
                                        warning + QStringLiteral("\n\nEnregistrer quand même ?"), BoxIcon::Caution,
                                        platform::Question::SaveDespiteOneHourTimes)
                != BoxAnswer::Yes)
            return 0;
    }

    const int64_t suiteId = ConfirmSuiteChange();
    if (suiteId < 0)
        return 0;

    // The stored row as it is now: what the editor does not show, or shows greyed, or shows
    // untouched, is written back exactly as stored.
    timer::DevelopmentRecord record;
    timer::ClearDevelopmentRecord(record);
    if (EditorDevelopmentId > 0 && timer::LoadDevelopment(EditorDevelopmentId, record) == 0) {
        if (storage::LastErrorIsBusy()) {
            ShowActionFailure(parent, kSaveHeadline, kNotSaved);
            return 0;
        }
        timer::ClearDevelopmentRecord(record);
    }
    const int64_t storedDevTimeId = record.DevTimeId;
    const int64_t storedMemoSec = record.MemoOrigSec;
    const bool storedAsProcess = EditorDevelopmentId > 0 && record.ProcKind == 1;
    record.Id = EditorDevelopmentId > 0 ? EditorDevelopmentId : 0;
    record.Name = name;
    record.SequenceId = suiteId;

    if (processFlag != 0) {
        record.ProcKind = 1;
        // A process keeps the development time and origin time it was stored with (the list
        // shows the row greyed); one that was a developer scenario drops them.
        if (!storedAsProcess) {
            record.DevTimeId = 0;
            record.MemoOrigSec = 0;
        }
        if (!FieldUntouched(EditorHooks.TargetTempText, EditorFieldsAsLoaded.TargetTemp))
            record.TargetTemp = ProcessFieldNumber(EditorHooks.TargetTempText);
        if (!FieldUntouched(EditorHooks.ToleranceText, EditorFieldsAsLoaded.Tolerance))
            record.TempTol = ProcessFieldNumber(EditorHooks.ToleranceText);
        if (!FieldUntouched(EditorHooks.NotesText, EditorFieldsAsLoaded.Notes))
            record.Notes = FieldText(EditorHooks.NotesText).trimmed();
    } else {
        // The target temperature, tolerance and notes are greyed: they keep their stored values
        // (none for a new scenario).
        record.ProcKind = 0;
        const bool keepMemo = EditorDevelopmentId > 0 && storedDevTimeId == EditorDevTimeId && storedMemoSec > 0;
        record.MemoOrigSec = keepMemo ? storedMemoSec : DeveloperStepSeconds(EditorSteps);
        record.DevTimeId = EditorDevTimeId;
    }

    if (replaceId > 0
        && !BackupBeforeAction(parent, QStringLiteral("remplacement scenario"), kSaveHeadline, kNotSaved,
                               QStringLiteral("le remplacement du scénario")))
        return 0;

    const int64_t id = WriteScenario(record, EditorSteps, replaceId);
    if (id <= 0) {
        ShowActionFailure(parent, kSaveHeadline, kNotSaved);
        return 0;
    }
    return id;
}

} // namespace editing
