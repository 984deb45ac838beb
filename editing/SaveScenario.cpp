// Saving the editor's sequence as a scenario: the name clash, the one-hour question, the suite
// decision, and the one transaction that writes the scenario row and its own steps.
#include <cmath>

#include <QStringList>

#include "editing/EditorState.h"
#include "editing/SuitesBlock.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "timer/Format.h"
#include "timer/RunSteps.h"
#include "tools/Calculations.h"
#include "tools/WindowParts.h"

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
    QString failure;
    {
        const platform::BusyCursorScope copying;
        copy = storage::MakeAutomaticBackup(reason, &failure);
    }
    if (!copy.isEmpty())
        return true;
    // Going on would only meet the same lock: say so, and stop.
    if (BackupFailedOnBusyDatabase(copy)) {
        ShowBackupBusyFailure(parent, headline, notDone);
        return false;
    }
    return platform::ShowMessageBox(parent, QStringLiteral("Sauvegarde impossible"),
                                    tools::ContinueWithoutCopyText(actionWords, failure),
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

int UpdateScenarioRow(const timer::DevelopmentRecord& record, const ScenarioColumns& columns)
{
    if (!storage::FitsInt32(record.Id) || (columns.ProcKind && !storage::FitsInt32(record.ProcKind))
        || (columns.MemoOrigSec && !storage::FitsInt32(record.MemoOrigSec)))
        return 0;
    // Only the columns the save changes are written: one it leaves alone keeps what is stored,
    // also a value the program could not read (a text where a temperature belongs).
    QStringList assignments;
    int index = 0;
    if (columns.Name) {
        assignments << QStringLiteral("name = ?");
        storage::BindText(++index, record.Name);
    }
    if (columns.DevTimeId) {
        assignments << QStringLiteral("dev_time_id = ?");
        if (record.DevTimeId > 0 && storage::FitsInt32(record.DevTimeId))
            storage::BindInt(++index, static_cast<int32_t>(record.DevTimeId));
        else
            storage::BindNull(++index);
    }
    if (columns.SequenceId) {
        assignments << QStringLiteral("sequence_id = ?");
        if (record.SequenceId > 0 && storage::FitsInt32(record.SequenceId))
            storage::BindInt(++index, static_cast<int32_t>(record.SequenceId));
        else
            storage::BindNull(++index);
    }
    if (columns.ProcKind) {
        assignments << QStringLiteral("proc_kind = ?");
        storage::BindInt(++index, static_cast<int32_t>(record.ProcKind));
    }
    if (columns.TargetTemp) {
        assignments << QStringLiteral("target_temp = ?");
        storage::BindDouble(++index, record.TargetTemp);
    }
    if (columns.TempTol) {
        assignments << QStringLiteral("temp_tol = ?");
        storage::BindDouble(++index, record.TempTol);
    }
    if (columns.Notes) {
        assignments << QStringLiteral("notes = ?");
        storage::BindText(++index, record.Notes);
    }
    if (columns.MemoOrigSec) {
        assignments << (columns.MemoOrigSecOnlyOverZero
                            ? QStringLiteral("memo_orig_sec = CASE WHEN memo_orig_sec = 0 THEN ? ELSE memo_orig_sec END")
                            : QStringLiteral("memo_orig_sec = ?"));
        storage::BindInt(++index, static_cast<int32_t>(record.MemoOrigSec));
    }
    // Nothing to change: the row is still looked for, so that a scenario deleted meanwhile is
    // not taken for saved.
    if (assignments.isEmpty())
        assignments << QStringLiteral("id = id");
    storage::BindInt(++index, static_cast<int32_t>(record.Id));
    if (storage::ExecSql(QStringLiteral("UPDATE developments SET ") + assignments.join(QStringLiteral(", "))
                         + QStringLiteral(" WHERE id = ?"))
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
                      int64_t replaceId, const ScenarioColumns& columns)
{
    int64_t id = record.Id;
    if (!storage::BeginTransaction())
        return 0;
    if (replaceId > 0 && replaceId != id && DeleteScenarioRows(replaceId) == 0) {
        storage::RollbackTransaction();
        return 0;
    }
    if (id > 0) {
        if (UpdateScenarioRow(record, columns) == 0) {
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
    if (columns.Steps && RewriteScenarioSteps(id, steps, record.SequenceId) == 0) {
        storage::RollbackTransaction();
        return 0;
    }
    if (!storage::CommitTransaction())
        return 0;
    return id;
}

int64_t ConfirmSuiteChange(bool& rewriteSuite)
{
    rewriteSuite = false;
    if (EditorSuiteId <= 0)
        return 0;
    // Every step of the suite deleted by hand: the scenario keeps no suite. A suite that had no
    // step the editor could show, and still has none, stays linked: the user changed nothing.
    if (CountMarkedSuiteSteps(EditorSteps) == 0 && !EditorSuiteStepsAsLoaded.empty())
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
    rewriteSuite = true;
    return EditorSuiteId;
}

namespace {

const QString kSuiteChangedHeadline = QStringLiteral("Suite modifiée");
const QString kSuiteNotUpdated = QStringLiteral("La suite n'a pas pu être mise à jour.");

} // namespace

bool RewriteEditedSuite()
{
    // Only the steps that came from the suite (or were added among them) go back into it; the
    // scenario's own steps stay its own.
    if (UpdateSuiteSteps(EditorSuiteId, MarkedSuiteSteps(EditorSteps)) == 0) {
        ShowActionFailure(EditorHooks.Window, kSuiteChangedHeadline, kSuiteNotUpdated);
        return false;
    }
    // The suite now holds these steps: a save tried again after a failure asks nothing more.
    RememberSuiteStepsAsLoaded();
    return true;
}

bool RefuseUnreadableSteps(QWidget* parent, const QString& headline,
                           const std::vector<storage::UnreadableStep>& unreadable, const QString& reason)
{
    if (unreadable.empty())
        return false;
    platform::ShowMessageBox(parent, headline,
                             QStringLiteral("Une étape enregistrée ne peut pas être lue : ") + reason
                                 + QStringLiteral("\n\n") + storage::DescribeUnreadableSteps(unreadable)
                                 + QLatin1Char('\n') + kMendUnreadableStep + QLatin1Char('.'),
                             BoxIcon::Stop, BoxButtons::Ok);
    return true;
}

int64_t SaveScenario(const QString& name, int processFlag)
{
    QWidget* parent = EditorHooks.Window;
    // A scenario whose steps the editor could not all read would lose or round them: nothing is
    // written until they are mended.
    if (RefuseUnreadableSteps(parent, kSaveHeadline, EditorUnreadableSteps))
        return 0;
    // Another program's lock is waited for once for the whole save, not once per statement.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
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

    bool rewriteSuite = false;
    const int64_t suiteId = ConfirmSuiteChange(rewriteSuite);
    if (suiteId < 0)
        return 0;

    // The stored row as it is now: what the editor does not show, or shows greyed, or shows
    // untouched, is not written at all (a value the program could not read stays as stored).
    timer::DevelopmentRecord stored;
    timer::ClearDevelopmentRecord(stored);
    if (EditorDevelopmentId > 0 && timer::LoadDevelopment(EditorDevelopmentId, stored) == 0) {
        if (storage::LastErrorIsBusy()) {
            ShowActionFailure(parent, kSaveHeadline, kNotSaved);
            return 0;
        }
        timer::ClearDevelopmentRecord(stored);
    }
    const bool editing = EditorDevelopmentId > 0;
    // What the user changed is measured against the row as the editor loaded it: a value the
    // program read as a default (a text where a number belongs, an unknown kind) is not taken
    // for a choice of the user's and written back.
    const bool compareWithLoaded = editing && EditorFieldsAsLoaded.Loaded;
    const timer::DevelopmentRecord& before = compareWithLoaded ? EditorFieldsAsLoaded.Record : stored;
    const bool storedAsProcess = editing && before.ProcKind == 1;
    timer::DevelopmentRecord record = stored;
    record.Id = editing ? EditorDevelopmentId : 0;
    record.Name = name;
    record.SequenceId = suiteId;
    ScenarioColumns columns;

    if (processFlag != 0) {
        record.ProcKind = 1;
        // A process keeps the development time and origin time it was stored with (the list
        // shows the row greyed); one that was a developer scenario drops them.
        if (!storedAsProcess) {
            record.DevTimeId = 0;
            record.MemoOrigSec = 0;
        }
        columns.TargetTemp = !FieldUntouched(EditorHooks.TargetTempText, EditorFieldsAsLoaded.TargetTemp);
        columns.TempTol = !FieldUntouched(EditorHooks.ToleranceText, EditorFieldsAsLoaded.Tolerance);
        if (columns.TargetTemp)
            record.TargetTemp = ProcessFieldNumber(EditorHooks.TargetTempText);
        if (columns.TempTol)
            record.TempTol = ProcessFieldNumber(EditorHooks.ToleranceText);
    } else {
        // The target temperature and tolerance are greyed: they keep their stored values (none
        // for a new scenario).
        record.ProcKind = 0;
        // The origin time follows the development time: taken from the steps for a new scenario
        // or another development time, else kept. One read as 0 is filled, but only where the
        // row holds 0: a value the program could not read is not taken for none.
        const bool sameRow = editing && before.DevTimeId == EditorDevTimeId;
        const bool keepMemo = sameRow && before.MemoOrigSec > 0;
        record.MemoOrigSec = keepMemo ? before.MemoOrigSec : DeveloperStepSeconds(EditorSteps);
        columns.MemoOrigSecOnlyOverZero = sameRow && !keepMemo;
        record.DevTimeId = EditorDevTimeId;
        columns.TargetTemp = !editing;
        columns.TempTol = !editing;
    }
    // The notes are the scenario's own whatever its kind.
    columns.Notes = !FieldUntouched(EditorHooks.NotesText, EditorFieldsAsLoaded.Notes);
    if (columns.Notes)
        record.Notes = FieldText(EditorHooks.NotesText).trimmed();
    if (compareWithLoaded) {
        // A column is written only when the save gives it another value than the editor loaded:
        // what the user left alone keeps what is stored, a change another program made to it
        // meanwhile included. The kind is written only when the Procédé box changed (a kind the
        // program does not know shows unticked and stays as stored).
        const timer::DevelopmentRecord& loaded = EditorFieldsAsLoaded.Record;
        columns.Name = record.Name != loaded.Name;
        columns.ProcKind = (processFlag != 0) != (loaded.ProcKind == 1);
        columns.DevTimeId = record.DevTimeId != loaded.DevTimeId;
        columns.SequenceId = record.SequenceId != loaded.SequenceId;
        columns.MemoOrigSec = record.MemoOrigSec != loaded.MemoOrigSec;
        // The steps the save would store, as RewriteScenarioSteps picks them.
        std::vector<StepDef> own;
        for (const StepDef& step : EditorSteps)
            if (!(suiteId > 0 && step.FromSuite))
                own.push_back(step);
        columns.Steps = CompareStepDefs(own, EditorFieldsAsLoaded.OwnSteps) != 0;
    }

    // Every copy, and its question when it cannot be made, before the first write: "No" to going
    // on without a copy leaves the suite and the scenarios as they were.
    if (rewriteSuite
        && !BackupBeforeAction(parent, QStringLiteral("modification suite"), kSuiteChangedHeadline, kSuiteNotUpdated,
                               QStringLiteral("la modification de la suite")))
        return 0;
    if (replaceId > 0
        && !BackupBeforeAction(parent, QStringLiteral("remplacement scenario"), kSaveHeadline, kNotSaved,
                               QStringLiteral("le remplacement du scénario")))
        return 0;
    if (rewriteSuite && !RewriteEditedSuite())
        return 0;

    const int64_t id = WriteScenario(record, EditorSteps, replaceId, columns);
    if (id <= 0) {
        ShowActionFailure(parent, kSaveHeadline, kNotSaved);
        return 0;
    }
    return id;
}

} // namespace editing
