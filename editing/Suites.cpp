// Suites: the suite steps of a sequence, saving them as a suite (update or new), the scenarios
// that use a suite, and deleting a suite while its users keep a copy of its steps.
#include <algorithm>

#include "editing/EditorState.h"
#include "editing/SuitesBlock.h"
#include "platform/Dialogs.h"
#include "storage/Backups.h"
#include "storage/Db.h"

namespace editing {

namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

const QString kSaveSuiteHeadline = QStringLiteral("Enregistrer la suite");
const QString kDeleteSuiteHeadline = QStringLiteral("Supprimer la suite");

std::vector<StepDef> SuiteStepsOf(const std::vector<StepDef>& steps)
{
    std::vector<StepDef> copy;
    for (const StepDef& step : steps)
        if (step.Kind == 0)
            copy.push_back(AsSuiteStep(step));
    return copy;
}

int64_t SelectedSuiteInBox()
{
    return EditorHooks.SelectedSuiteId ? EditorHooks.SelectedSuiteId() : EditorSuiteId;
}

QString SelectedSuiteTextInBox()
{
    return EditorHooks.SelectedSuiteText ? EditorHooks.SelectedSuiteText() : EditorSuiteName;
}

// The first column of the query's first row for one scenario id (0 without a row); false when the
// query cannot run, which must stop a deletion rather than read as "nothing to copy".
bool IntegerOfScenario(const QString& sql, int32_t id, int64_t& value)
{
    storage::BindInt(1, id);
    const bool started = storage::StartQuery(sql);
    value = started && storage::NextRow() ? storage::ColumnInt64(0) : 0;
    storage::FinishQuery();
    return started;
}

// The steps of that suite the editor could not read.
std::vector<storage::UnreadableStep> UnreadableStepsOfSuite(int64_t suiteId)
{
    std::vector<storage::UnreadableStep> steps;
    for (const storage::UnreadableStep& step : EditorUnreadableSteps)
        if (step.SequenceId == suiteId)
            steps.push_back(step);
    return steps;
}

// The steps the editor could not read that belong to the steps saved as a suite: those of the
// suite the list rests on, and the scenario's own ones placed after the first step saved. A suite
// made of the list would silently lack them.
std::vector<storage::UnreadableStep> UnreadableStepsOfBlock(const std::vector<StepDef>& marked)
{
    const auto firstMarked = std::find_if(marked.begin(), marked.end(), [](const StepDef& s) { return s.FromSuite; });
    const int64_t first = firstMarked == marked.end() ? -1 : static_cast<int64_t>(firstMarked - marked.begin());
    std::vector<storage::UnreadableStep> steps;
    for (const storage::UnreadableStep& step : EditorUnreadableSteps) {
        const bool inBlock = step.SequenceId != 0 ? step.SequenceId == EditorSuiteId
                                                  : first >= 0 && step.ListIndex >= first;
        if (inBlock)
            steps.push_back(step);
    }
    return steps;
}

void RefillSuiteBox(int64_t suiteId)
{
    if (EditorHooks.FillSuiteCombo)
        EditorHooks.FillSuiteCombo(suiteId);
}

} // namespace

StepDef AsSuiteStep(const StepDef& step)
{
    StepDef copy;
    copy.Label = step.Label;
    copy.DurationSec = step.DurationSec;
    storage::CopyAgitationPlan(copy.Agit, step.Agit);
    copy.Kind = 0;
    copy.FromSuite = true;
    return copy;
}

std::vector<StepDef> MarkedSuiteSteps(const std::vector<StepDef>& steps)
{
    std::vector<StepDef> marked;
    for (const StepDef& step : steps)
        if (step.FromSuite)
            marked.push_back(AsSuiteStep(step));
    return marked;
}

size_t CountMarkedSuiteSteps(const std::vector<StepDef>& steps)
{
    size_t count = 0;
    for (const StepDef& step : steps)
        if (step.FromSuite)
            ++count;
    return count;
}

size_t MarkStepsAfterDeveloper(std::vector<StepDef>& steps)
{
    if (CountMarkedSuiteSteps(steps) > 0)
        return 0;
    size_t first = 0;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].Kind == 1 || steps[i].Kind == 2)
            first = i + 1;
    size_t marked = 0;
    for (size_t i = first; i < steps.size(); ++i) {
        if (steps[i].Kind == 0) {
            steps[i].FromSuite = true;
            ++marked;
        }
    }
    return marked;
}

int SuiteStepsEditedHere(const std::vector<StepDef>& steps)
{
    return CompareStepDefs(MarkedSuiteSteps(steps), EditorSuiteStepsAsLoaded);
}

int CountSuiteSteps(const std::vector<StepDef>& steps)
{
    int count = 0;
    for (const StepDef& step : steps)
        if (step.Kind == 0)
            ++count;
    return count;
}

int UpdateSuiteSteps(int64_t suiteId, const std::vector<StepDef>& steps)
{
    const std::vector<StepDef> copy = SuiteStepsOf(steps);
    if (copy.empty())
        return 0;
    return storage::ReplaceSequenceSteps(suiteId, copy, 1);
}

int64_t CreateSuiteFromSteps(const QString& name, const std::vector<StepDef>& steps)
{
    const std::vector<StepDef> copy = SuiteStepsOf(steps);
    if (copy.empty())
        return 0;
    return storage::CreateSequence(name, copy, 1);
}

int SaveSequenceAsSuite(int updateEditor)
{
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    QWidget* parent = EditorHooks.Window;
    const int64_t selectedBefore = SelectedSuiteInBox();
    // The button saves the steps marked as the suite's. A list without any (a scenario saved
    // as its own copy, the sample) offers the steps of kind 0 after its developer: its own steps
    // before them stay its own, so the save that follows finds the suite unchanged and the
    // scenario runs its steps in the order shown.
    // Before a rebuild (the hand-edit warning), the suite receives the steps the rebuild would
    // otherwise lose: every step of kind 0 after the last pre-soak or developer step, as the list
    // shows them, whether they came from the suite or were added by hand.
    std::vector<StepDef> marked = EditorSteps;
    if (updateEditor == 0)
        for (StepDef& step : marked)
            step.FromSuite = false;
    MarkStepsAfterDeveloper(marked);
    const std::vector<StepDef> block = MarkedSuiteSteps(marked);
    if (block.empty()) {
        platform::ShowMessageBox(parent, kSaveSuiteHeadline,
                                 QStringLiteral("La séquence ne contient aucune étape de suite.\nChoisissez une "
                                                "suite du pool ou ajoutez des étapes (bouton « Ajouter après »)."),
                                 BoxIcon::Caution, BoxButtons::Ok);
        return 0;
    }
    int64_t savedId = 0;
    QString newName;
    bool askName = true;
    if (EditorSuiteId > 0) {
        const BoxAnswer answer = platform::ShowMessageBox(
            parent, kSaveSuiteHeadline,
            QStringLiteral("Cette séquence repose sur la suite « ") + EditorSuiteName
                + QStringLiteral(" ».\n\nOui : mettre à jour cette suite avec les étapes actuelles\nNon : "
                                 "enregistrer sous un nouveau nom\nAnnuler : ne rien enregistrer"),
            BoxIcon::None, platform::Question::UpdateOrCopySuite);
        if (answer == BoxAnswer::Cancel)
            return 0;
        if (answer == BoxAnswer::Yes) {
            const QString notUpdated = QStringLiteral("La suite n'a pas pu être mise à jour.");
            // The steps are compared with the suite as this editor took it: steps not changed
            // here are not written, so the suite keeps what another program changed in it
            // meanwhile, and its mark of a suite left as imported, which the start-up import goes
            // on updating.
            const int changed = CompareStepDefs(block, EditorSuiteStepsAsLoaded);
            // A suite holding a step the editor could not read would lose it.
            if (changed != 0 && RefuseUnreadableSteps(parent, kSaveSuiteHeadline, UnreadableStepsOfSuite(EditorSuiteId)))
                return 0;
            if (changed != 0 && UpdateSuiteSteps(EditorSuiteId, block) == 0) {
                ShowActionFailure(parent, kSaveSuiteHeadline, notUpdated);
                return 0;
            }
            savedId = EditorSuiteId;
            askName = false;
        }
    }
    if (askName) {
        if (RefuseUnreadableSteps(parent, kSaveSuiteHeadline, UnreadableStepsOfBlock(marked)))
            return 0;
        const platform::InputAnswer answer = platform::AskInputLine(
            parent, kSaveSuiteHeadline, QStringLiteral("Nom de la nouvelle suite :"),
            EditorSuiteNameNotCreated.isEmpty() ? QStringLiteral("Personnalisée") : EditorSuiteNameNotCreated);
        newName = answer.Text.trimmed();
        if (!answer.Confirmed || newName.isEmpty())
            return 0;
        savedId = CreateSuiteFromSteps(newName, block);
        if (savedId <= 0) {
            // What was typed is offered again the next time a name is asked.
            EditorSuiteNameNotCreated = answer.Text;
            // Locked by another program, the name was never looked at.
            if (storage::LastErrorIsBusy())
                ShowActionFailure(parent, kSaveSuiteHeadline, QStringLiteral("La suite n'a pas pu être créée."));
            else
                platform::ShowMessageBox(parent, kSaveSuiteHeadline,
                                         QStringLiteral("La suite n'a pas pu être créée : ce nom existe peut-être déjà."),
                                         BoxIcon::Stop, BoxButtons::Ok);
            return 0;
        }
    }
    if (askName)
        EditorSuiteNameNotCreated.clear();
    // The saved steps are the suite's from now on.
    for (size_t i = 0; i < EditorSteps.size() && i < marked.size(); ++i)
        EditorSteps[i].FromSuite = marked[i].FromSuite;
    if (updateEditor != 0) {
        RefillSuiteBox(savedId);
        // The list now rests on the suite saved: the steps of another suite it could not read
        // are no longer in it.
        if (savedId != EditorSuiteId)
            std::erase_if(EditorUnreadableSteps,
                          [](const storage::UnreadableStep& step) { return step.SequenceId != 0; });
        EditorSuiteId = savedId;
        if (!newName.isEmpty())
            EditorSuiteName = newName;
    } else {
        RefillSuiteBox(selectedBefore);
    }
    if (savedId == EditorSuiteId)
        RememberSuiteStepsAsLoaded();
    return 1;
}

int LoadScenariosUsingSuite(int64_t suiteId, std::vector<NamedId>& users)
{
    users.clear();
    if (!storage::FitsInt32(suiteId))
        return 0;
    storage::BindInt(1, static_cast<int32_t>(suiteId));
    if (storage::StartQuery(QStringLiteral("SELECT id, name FROM developments WHERE sequence_id = ? ORDER BY name"))) {
        while (storage::NextRow()) {
            NamedId user;
            user.Id = storage::ColumnInt64(0);
            user.Name = storage::ColumnText(1);
            users.push_back(user);
        }
    }
    storage::FinishQuery();
    return static_cast<int>(users.size());
}

int SetScenarioActive(int64_t developmentId, int flag)
{
    if (!storage::FitsInt32(developmentId))
        return 0;
    storage::BindInt(1, flag != 0 ? 1 : 0);
    storage::BindInt(2, static_cast<int32_t>(developmentId));
    if (storage::ExecSql(QStringLiteral("UPDATE developments SET active = ? WHERE id = ?")) != 1)
        return 0;
    return storage::ChangedRows() > 0 ? 1 : 0;
}

int DetachScenarioFromSuite(int64_t developmentId)
{
    if (!storage::FitsInt32(developmentId))
        return 0;
    const int32_t id = static_cast<int32_t>(developmentId);
    int64_t suiteId = 0;
    if (!IntegerOfScenario(QStringLiteral("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ?"), id, suiteId))
        return 0;
    if (suiteId == 0)
        return 1;
    int64_t highest = 0;
    if (!IntegerOfScenario(QStringLiteral("SELECT COALESCE(MAX(position), 0) FROM steps WHERE development_id = ?"), id,
                           highest))
        return 0;

    std::vector<StepDef> suite;
    std::vector<storage::UnreadableStep> unreadable;
    storage::LoadStepsOfSequence(suiteId, suite, unreadable);
    // Steps that could not be read are not "no steps": the scenario would lose them with the suite.
    if (storage::LastDbErrorCode() != 0 || !unreadable.empty())
        return 0;
    int64_t position = highest;
    for (const StepDef& step : suite) {
        ++position;
        if (!storage::FitsInt32(position)
            || !storage::InsertStep(id, static_cast<int>(position), step.Label, step.DurationSec, step.Agit, 0))
            return 0;
    }
    storage::BindInt(1, id);
    return storage::ExecSql(QStringLiteral("UPDATE developments SET sequence_id = NULL WHERE id = ?")) == 1 ? 1 : 0;
}

int DeleteSuiteRows(int64_t suiteId)
{
    if (!storage::FitsInt32(suiteId))
        return 0;
    storage::BindInt(1, static_cast<int32_t>(suiteId));
    if (storage::ExecSql(QStringLiteral("DELETE FROM sequence_steps WHERE sequence_id = ?")) != 1)
        return 0;
    storage::BindInt(1, static_cast<int32_t>(suiteId));
    return storage::ExecSql(QStringLiteral("DELETE FROM sequences WHERE id = ?")) == 1 ? 1 : 0;
}

int DeleteSuiteKeepingScenarios(int64_t suiteId, int setAside)
{
    if (!storage::BeginTransaction())
        return 0;
    std::vector<NamedId> users;
    LoadScenariosUsingSuite(suiteId, users);
    // Users that could not be listed would keep a reference to a suite that is gone.
    if (storage::LastDbErrorCode() != 0) {
        if (storage::TransactionIsOpen())
            storage::RollbackTransaction();
        return 0;
    }
    for (const NamedId& user : users) {
        if (DetachScenarioFromSuite(user.Id) == 0 || (setAside != 0 && SetScenarioActive(user.Id, 0) == 0)) {
            storage::RollbackTransaction();
            return 0;
        }
    }
    if (DeleteSuiteRows(suiteId) == 0) {
        storage::RollbackTransaction();
        return 0;
    }
    return storage::CommitTransaction() ? 1 : 0;
}

void DeleteSuiteDialog()
{
    QWidget* parent = EditorHooks.Window;
    const int64_t suiteId = SelectedSuiteInBox();
    if (suiteId <= 0) {
        platform::ShowMessageBox(parent, kDeleteSuiteHeadline,
                                 QStringLiteral("Sélectionnez d'abord une suite dans la liste."), BoxIcon::Caution,
                                 BoxButtons::Ok);
        return;
    }
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    const QString notDeleted = QStringLiteral("La suite n'a pas pu être supprimée.");
    const QString name = SelectedSuiteTextInBox();
    std::vector<NamedId> users;
    const int count = LoadScenariosUsingSuite(suiteId, users);
    if (storage::LastErrorIsBusy()) {
        ShowActionFailure(parent, kDeleteSuiteHeadline, notDeleted);
        return;
    }
    // Its users keep a copy of its steps: a step that cannot be read could not be copied.
    if (count > 0) {
        std::vector<StepDef> steps;
        std::vector<storage::UnreadableStep> unreadable;
        storage::LoadStepsOfSequence(suiteId, steps, unreadable);
        if (RefuseUnreadableSteps(parent, kDeleteSuiteHeadline, unreadable))
            return;
    }
    int setAside = 0;
    if (count > 0) {
        QString list;
        for (size_t i = 0; i < users.size() && i < 8; ++i)
            list += QStringLiteral("  - ") + users[i].Name + QLatin1Char('\n');
        if (users.size() > 8)
            list += QStringLiteral("...\n");
        const BoxAnswer answer = platform::ShowMessageBox(
            parent, kDeleteSuiteHeadline,
            QStringLiteral("La suite « ") + name + QStringLiteral(" » est utilisée par ") + QString::number(count)
                + QStringLiteral(" scénario(s) :\n") + list
                + QStringLiteral("\nOui : supprimer la suite ; ces scénarios en gardent une copie de ses étapes\n"
                                 "Non : supprimer la suite ET mettre ces scénarios de côté\nAnnuler : ne rien "
                                 "supprimer"),
            BoxIcon::Caution, platform::Question::DeleteUsedSuite);
        if (answer == BoxAnswer::Cancel)
            return;
        setAside = answer == BoxAnswer::No ? 1 : 0;
    } else if (platform::ShowMessageBox(parent, kDeleteSuiteHeadline,
                                        QStringLiteral("Supprimer la suite « ") + name
                                            + QStringLiteral(" » ?\nAucun scénario ne l'utilise."),
                                        BoxIcon::Caution, platform::Question::DeleteUnusedSuite)
               != BoxAnswer::Yes) {
        return;
    }
    if (!BackupBeforeAction(parent, QStringLiteral("suppression suite"), kDeleteSuiteHeadline, notDeleted,
                            QStringLiteral("la suppression de la suite")))
        return;
    if (DeleteSuiteKeepingScenarios(suiteId, setAside) == 0) {
        ShowActionFailure(parent, kDeleteSuiteHeadline, notDeleted);
        return;
    }
    if (EditorSuiteId == suiteId) {
        EditorSuiteId = 0;
        EditorSuiteName.clear();
    }
    RefillSuiteBox(EditorSuiteId);
}

} // namespace editing
