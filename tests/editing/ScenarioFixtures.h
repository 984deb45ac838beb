#pragma once
// Small builders for the scenario-editing tests: development times, suites and scenarios written
// straight into a temporary database, and the editor state reset around each test.
#include <gtest/gtest.h>

#include <vector>
#include <QDir>
#include <QFile>
#include <QString>

#include "editing/EditorState.h"
#include "platform/Dialogs.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"
#include "tests/support/StepLoads.h"
#include "tests/support/TempDatabase.h"

namespace scenariotest {

using storage::AgitationPlan;
using storage::StepDef;

inline AgitationPlan Plan(int64_t mode, int64_t init = 0, int64_t every = 0, int64_t dur = 0, int64_t mid = 0)
{
    AgitationPlan plan;
    storage::InitAgitationPlan(plan, mode, init, every, dur, mid);
    return plan;
}

inline AgitationPlan Preset(int preset)
{
    AgitationPlan plan;
    storage::FillAgitationPreset(preset, plan);
    return plan;
}

inline StepDef Step(const QString& label, int64_t seconds, int64_t kind = 0, AgitationPlan plan = {})
{
    StepDef step;
    step.Label = label;
    step.DurationSec = seconds;
    step.Kind = kind;
    step.Agit = plan;
    return step;
}

inline int Count(const QString& sql)
{
    return storage::QueryScalarInt(sql);
}

inline QStringList Labels(const std::vector<StepDef>& steps)
{
    QStringList labels;
    for (const StepDef& step : steps)
        labels << step.Label;
    return labels;
}

// Every database test starts from an empty, migrated database, a clean editor state and scripted
// boxes; a test that leaves a queued answer unused fails.
class EditingTest : public ::testing::Test {
protected:
    // The steps a build could not read (the suites of these tests hold none).
    std::vector<storage::UnreadableStep> unreadable_;
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok());
        editing::ResetEditorState();
        platform::dialogscript::Enable(true);
        platform::dialogscript::Clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::dialogscript::PendingAnswers(), 0);
        platform::dialogscript::Clear();
        platform::dialogscript::Enable(false);
        editing::ResetEditorState();
    }

    int64_t DevTime(const QString& developer, const QString& film, const QString& dilution, const QString& iso,
                    double temperature, int64_t seconds)
    {
        const int64_t developerId = storage::GetOrCreateNamedId(storage::NamedTable::Developers, developer);
        const int64_t filmId = storage::GetOrCreateNamedId(storage::NamedTable::Films, film);
        EXPECT_EQ(storage::UpsertDevTime(filmId, developerId, dilution, iso, temperature, seconds), 1);
        storage::BindInt(1, static_cast<int32_t>(filmId));
        storage::BindInt(2, static_cast<int32_t>(developerId));
        storage::BindText(3, dilution);
        storage::BindText(4, iso);
        return storage::QueryScalarInt(QStringLiteral(
            "SELECT id FROM dev_times WHERE film_id = ? AND developer_id = ? AND dilution = ? AND iso = ?"));
    }

    int64_t Suite(const QString& name, const std::vector<StepDef>& steps)
    {
        const int64_t id = storage::CreateSequence(name, steps, 0);
        EXPECT_GT(id, 0);
        return id;
    }

    // A scenario with its own steps (all stored, as an import or an older version left them) and
    // an optional suite reference.
    int64_t Scenario(const QString& name, const std::vector<StepDef>& own, int64_t suiteId = 0,
                     int64_t devTimeId = 0, int64_t memoOrigSec = 0)
    {
        const int sortOrder = Count(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM developments"));
        storage::BindText(1, name);
        storage::BindInt(2, sortOrder);
        if (suiteId > 0)
            storage::BindInt(3, static_cast<int32_t>(suiteId));
        else
            storage::BindNull(3);
        if (devTimeId > 0)
            storage::BindInt(4, static_cast<int32_t>(devTimeId));
        else
            storage::BindNull(4);
        storage::BindInt(5, static_cast<int32_t>(memoOrigSec));
        EXPECT_EQ(storage::ExecSql(QStringLiteral("INSERT INTO developments (name, sort_order, sequence_id, "
                                                  "dev_time_id, memo_orig_sec) VALUES (?, ?, ?, ?, ?)")),
                  1);
        const int id = storage::LastInsertId();
        int position = 0;
        for (const StepDef& step : own)
            EXPECT_TRUE(storage::InsertStep(id, ++position, step.Label, step.DurationSec, step.Agit, step.Kind));
        return id;
    }

    std::vector<StepDef> StoredSteps(int64_t developmentId)
    {
        std::vector<StepDef> steps;
        testsupport::LoadReadableStepsOfDevelopment(developmentId, steps);
        return steps;
    }

    std::vector<StepDef> SuiteSteps(int64_t suiteId)
    {
        std::vector<StepDef> steps;
        testsupport::LoadReadableStepsOfSequence(suiteId, steps);
        return steps;
    }

    // Rows of steps the scenario stores itself (its suite's steps not included).
    int OwnStepCount(int64_t developmentId)
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM steps WHERE development_id = ") + QString::number(developmentId));
    }

    int64_t SuiteOf(int64_t developmentId)
    {
        return Count(QStringLiteral("SELECT COALESCE(sequence_id, 0) FROM developments WHERE id = ") +
                     QString::number(developmentId));
    }

    int BackupCount() const
    {
        return static_cast<int>(QDir(db.Folder() + QStringLiteral("/backups"))
                                    .entryList({QStringLiteral("*_auto_*.db")}, QDir::Files)
                                    .size());
    }

    // Copies made within the same second share a name: tests that count copies start from none.
    void ClearBackups() const
    {
        QDir(db.Folder() + QStringLiteral("/backups")).removeRecursively();
    }

    // A file where the backups folder goes: no automatic copy can be made.
    void MakeBackupsImpossible() const
    {
        ClearBackups();
        QFile blocker(db.Folder() + QStringLiteral("/backups"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // The question asked when that copy fails: it names the file standing in the folder's place.
    QString NoCopyQuestion(const QString& actionWords) const
    {
        return QStringLiteral("La sauvegarde automatique a échoué.\n\nunable to create the backups folder ")
            + db.Folder() + QStringLiteral("/backups: File exists\n\nContinuer ") + actionWords
            + QStringLiteral(" SANS sauvegarde ?");
    }

    QStringList BackupNames() const
    {
        return QDir(db.Folder() + QStringLiteral("/backups")).entryList({QStringLiteral("*.db")}, QDir::Files);
    }

    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
};

} // namespace scenariotest
