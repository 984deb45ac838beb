// What a finished step leaves behind: its run_log row and the scenario's memo.
#include "tests/timer/test_engine_fixture.h"

#include "timer/StepEnd.h"

using namespace enginetest;

namespace {

// Each row is checked on its own. A kind of 2 or 1 decides the word whatever the label says. With
// kind 0 the label decides: surrounding spaces and letter case do not matter ("  Bain d'ARRÊT ",
// "BLIX"). "Blanchiment-fixage" must give blix rather than bleach or fixer. An empty or unmatched
// label gives "other".
TEST(ChemKind, KindFirstThenTheFoldedLabel)
{
    const struct {
        const char* Label;
        int64_t Kind;
        const char* Word;
    } cases[] = {
        {"Révélateur", 2, "developer"},
        {"Lavage", 1, "prewash"},               // the kind wins over the label
        {"Prémouillage", 1, "prewash"},
        {"Blanchiment-fixage", 0, "blix"},      // tested before "fix"
        {"BLIX", 0, "blix"},
        {"Blanchiment", 0, "bleach"},
        {"Bleach", 0, "bleach"},
        {"Fixateur", 0, "fixer"},
        {"Arrêt", 0, "stop"},
        {"  Bain d'ARRÊT ", 0, "stop"},
        {"Stop bath", 0, "stop"},
        {"Rinçage", 0, "wash"},
        {"Lavage final", 0, "wash"},
        {"Final wash", 0, "wash"},
        {"Agent mouillant", 0, "wetting"},
        {"Wetting agent", 0, "wetting"},
        {"Eau", 0, "other"},
        {"", 0, "other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timer::ChemKindOf(QString::fromUtf8(c.Label), c.Kind), QString::fromLatin1(c.Word)) << c.Label;
}

// Adds to the engine fixture a helper that plays a whole scenario through the real countdown.
class StepEndTest : public EngineTest {
protected:
    // Runs every step of the current scenario to its end, one after the other.
    void RunAllSteps()
    {
        for (int i = 0; i < timer::RunStepCount(); ++i) {
            // The step is selected before it is started, because StartCountdown starts the
            // selected step.
            timer::SelectedStepIndex = i;
            timer::StartCountdown();
            // The clock runs 100 ms past the step's remaining time, so the countdown passes zero.
            // For example, a 6 s step runs for 6100 ms.
            Run(Step(i).RemainingSec * 1000 + 100);
            ASSERT_EQ(Step(i).Finished, 1) << i;
        }
    }
};

// Five steps give five rows in step order. Each row carries the developer, film, dilution and
// temperature of the scenario's development time. The memo counts one film, and its times are the
// development time's 6 s.
TEST_F(StepEndTest, DeveloperScenarioLogsEveryStepAndCountsOneFilm)
{
    const int64_t devTime = AddDevTime(QStringLiteral("Kodak D-76"), QStringLiteral("Tri-X 400"),
                                       QStringLiteral("stock"), 20.5, 6);
    const int64_t id = AddScenario(QStringLiteral("Tri-X"), 1, devTime);
    // Kind 1 makes this step the prewash even though its label is a wash-like word.
    AddStep(id, 1, QStringLiteral("Prélavage"), 3, 1);
    AddStep(id, 2, QStringLiteral("Révélateur"), 6, 2);
    AddStep(id, 3, QStringLiteral("Bain d'arrêt"), 2, 0);
    AddStep(id, 4, QStringLiteral("Fixateur"), 4, 0);
    AddStep(id, 5, QStringLiteral("Lavage"), 5, 0);
    Select(id);
    RunAllSteps();

    const std::vector<LogRow> rows = ReadRunLog();
    ASSERT_EQ(rows.size(), 5u);
    const char* words[] = {"prewash", "developer", "stop", "fixer", "wash"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].ChemKind, QString::fromLatin1(words[i]));
        EXPECT_EQ(rows[i].ScenarioId, id);
        EXPECT_EQ(rows[i].Developer, QStringLiteral("Kodak D-76"));
        EXPECT_EQ(rows[i].Film, QStringLiteral("Tri-X 400"));
        EXPECT_EQ(rows[i].Dilution, QStringLiteral("stock"));
        EXPECT_DOUBLE_EQ(rows[i].TempC, 20.5);
    }
    const Memo memo = ReadMemo(id);
    EXPECT_EQ(memo.Films, 1);
    EXPECT_EQ(memo.LastSec, 6);
    EXPECT_EQ(memo.OrigSec, 6);
    // Every step finished and none counts: nothing left to resume.
    EXPECT_FALSE(ReadSnapshot().Present);
}

TEST_F(StepEndTest, CompleteProcessUpdatesTheMemoAtItsLastStepOnly)
{
    // This scenario has no development time but still has a temperature of 38.0, which every row
    // and the memo's LastTemp must carry.
    const int64_t id = AddScenario(QStringLiteral("C-41"), 1, 0, 1, 38.0);
    AddStep(id, 1, QStringLiteral("Révélateur couleur"), 3, 0);
    AddStep(id, 2, QStringLiteral("Blix"), 2, 0);
    AddStep(id, 3, QStringLiteral("Lavage"), 2, 0);
    AddStep(id, 4, QStringLiteral("Stabilisateur"), 2, 0);
    Select(id);
    // Only the first three of the four steps are run here, so the film count is checked before the
    // last step ends.
    for (int i = 0; i < 3; ++i) {
        timer::SelectedStepIndex = i;
        timer::StartCountdown();
        Run(Step(i).RemainingSec * 1000 + 100);
    }
    EXPECT_EQ(ReadMemo(id).Films, 0);
    timer::SelectedStepIndex = 3;
    timer::StartCountdown();
    // 2 s for the last step plus 100 ms.
    Run(2'100);

    const std::vector<LogRow> rows = ReadRunLog();
    ASSERT_EQ(rows.size(), 4u);
    for (const LogRow& row : rows)
        EXPECT_DOUBLE_EQ(row.TempC, 38.0);
    // With kind 0, "Révélateur couleur" is not recognised as developer, so it logs "other".
    EXPECT_EQ(rows[0].ChemKind, QStringLiteral("other"));
    EXPECT_EQ(rows[1].ChemKind, QStringLiteral("blix"));
    const Memo memo = ReadMemo(id);
    EXPECT_EQ(memo.Films, 1);
    // With no development time, both the memo's seconds are 0.
    EXPECT_EQ(memo.LastSec, 0);
    EXPECT_EQ(memo.OrigSec, 0);
    EXPECT_DOUBLE_EQ(memo.LastTemp, 38.0);
    EXPECT_EQ(memo.LastDate, LocalNow());
}

// The step is corrected from 480 s to 420 s at 22 °C. The memo keeps 480 as OrigSec and takes 420
// and 22 °C as its last values.
TEST_F(StepEndTest, CorrectedStepLogsItsOwnTimeAndTemperature)
{
    const int64_t devTime = AddDevTime(QStringLiteral("Ilfosol 3"), QStringLiteral("FP4 Plus"),
                                       QStringLiteral("1+9"), 20.0, 480);
    const int64_t id = AddScenario(QStringLiteral("FP4"), 1, devTime);
    AddStep(id, 1, QStringLiteral("Révélateur"), 480, 2);
    Select(id);
    Step(0).DurationSec = 420;
    Step(0).RemainingSec = 420;
    Step(0).Corrected = 1;
    Step(0).CorrectedTempC = 22.0;
    // Paused and resumed several times: the step's duration is logged, not the time spent.
    timer::StartCountdown();
    // The step counts 100 + 100 + 221 = 421 s in all, one second past 420. The 50 s while it is
    // stopped do not count.
    Run(100'000);
    timer::StopCountdown();
    Run(50'000);
    timer::StartCountdown();
    Run(100'000);
    timer::StopCountdown();
    timer::StartCountdown();
    Run(221'000);

    const std::vector<LogRow> rows = ReadRunLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DurationSec, 420);
    EXPECT_DOUBLE_EQ(rows[0].TempC, 22.0);
    EXPECT_EQ(rows[0].Corrected, 1);
    const Memo memo = ReadMemo(id);
    EXPECT_EQ(memo.LastSec, 420);
    EXPECT_DOUBLE_EQ(memo.LastTemp, 22.0);
    EXPECT_EQ(memo.OrigSec, 480);

    // Corrected without a temperature: the development time's temperature is logged.
    Step(0).CorrectedTempC = 0;
    timer::StartCountdown();
    Run(421'000);
    const std::vector<LogRow> again = ReadRunLog();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_DOUBLE_EQ(again[1].TempC, 20.0);
    EXPECT_DOUBLE_EQ(ReadMemo(id).LastTemp, 20.0);
}

TEST_F(StepEndTest, DeletedDevelopmentTimeLogsEmptyNames)
{
    const int64_t devTime = AddDevTime(QStringLiteral("Rodinal"), QStringLiteral("Fomapan 100"),
                                       QStringLiteral("1+50"), 20.0, 5);
    const int64_t id = AddScenario(QStringLiteral("Foma"), 1, devTime);
    AddStep(id, 1, QStringLiteral("Révélateur"), 5, 2);
    // The parameter is bound before ExecSql, which is expected to report one deleted row.
    storage::BindInt(1, static_cast<int32_t>(devTime));
    ASSERT_EQ(storage::ExecSql(QStringLiteral("DELETE FROM dev_times WHERE id = ?")), 1);
    Select(id);
    // After the delete, the selected scenario no longer links to a development time.
    EXPECT_EQ(timer::CurrentDevelopment.DevTimeId, 0);
    timer::StartCountdown();
    Run(5'100);
    const std::vector<LogRow> rows = ReadRunLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].Developer.isEmpty());
    EXPECT_TRUE(rows[0].Film.isEmpty());
    EXPECT_TRUE(rows[0].Dilution.isEmpty());
    // No names are found and no temperature, so empty strings and 0.0 are logged.
    EXPECT_DOUBLE_EQ(rows[0].TempC, 0.0);
}

TEST_F(StepEndTest, NothingIsRecordedWithoutACurrentScenario)
{
    // This first call comes before any scenario is selected.
    timer::RecordStepEnd(0);
    const int64_t id = AddScenario(QStringLiteral("Seul"), 1);
    AddStep(id, 1, QStringLiteral("Révélateur"), 5, 2);
    Select(id);
    // Clearing the current id makes the second call behave as if no scenario were current, even
    // though one was just selected.
    timer::CurrentDevelopmentId = 0;
    timer::RecordStepEnd(0);
    EXPECT_TRUE(ReadRunLog().empty());
    EXPECT_EQ(ReadMemo(id).Films, 0);
}

TEST_F(StepEndTest, EachValueGoesToItsOwnColumn)
{
    const int64_t id = AddScenario(QStringLiteral("Colonnes"), 1);
    // InsertRunLog is called directly with a distinct value in each argument, so a swapped column
    // shows as a mismatch.
    timer::InsertRunLog(id, QStringLiteral("nom"), QStringLiteral("étape"), QStringLiteral("fixer"), 321,
                        QStringLiteral("révélateur"), 19.5, QStringLiteral("film"), QStringLiteral("1+4"), 1,
                        4'000'000'000LL);
    const std::vector<LogRow> rows = ReadRunLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FinishedAt, 4'000'000'000LL);   // beyond 32 bits
    EXPECT_EQ(rows[0].ScenarioId, id);
    EXPECT_EQ(rows[0].ScenarioName, QStringLiteral("nom"));
    EXPECT_EQ(rows[0].StepLabel, QStringLiteral("étape"));
    EXPECT_EQ(rows[0].ChemKind, QStringLiteral("fixer"));
    EXPECT_EQ(rows[0].DurationSec, 321);
    EXPECT_DOUBLE_EQ(rows[0].TempC, 19.5);
    EXPECT_EQ(rows[0].Developer, QStringLiteral("révélateur"));
    EXPECT_EQ(rows[0].Film, QStringLiteral("film"));
    EXPECT_EQ(rows[0].Dilution, QStringLiteral("1+4"));
    EXPECT_EQ(rows[0].Corrected, 1);

    // The first update sets every memo value and counts one film.
    timer::UpdateDevelopmentMemo(id, 300, 360, 4'000'000'001LL, 21.5);
    Memo memo = ReadMemo(id);
    EXPECT_EQ(memo.LastSec, 300);
    EXPECT_EQ(memo.OrigSec, 360);
    EXPECT_EQ(memo.LastDate, 4'000'000'001LL);
    EXPECT_DOUBLE_EQ(memo.LastTemp, 21.5);
    EXPECT_EQ(memo.Films, 1);
    // The second update changes LastSec and adds a film. It keeps the OrigSec of 360 and ignores
    // the 999 passed now.
    timer::UpdateDevelopmentMemo(id, 310, 999, 5, 20.0);
    memo = ReadMemo(id);
    EXPECT_EQ(memo.OrigSec, 360);
    EXPECT_EQ(memo.LastSec, 310);
    EXPECT_EQ(memo.Films, 2);
}

} // namespace
