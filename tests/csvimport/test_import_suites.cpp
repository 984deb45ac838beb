// The suites importer against a fresh database.
#include <gtest/gtest.h>

#include <vector>

#include <sqlite3.h>

#include "csvimport/SuitesImport.h"
#include "storage/Steps.h"
#include "tests/csvimport/ImportFixtures.h"
#include "tests/support/StepLoads.h"
#include "tests/support/TempDatabase.h"

using namespace csvimport;
using namespace csvtest;

namespace {

// All nine columns, for the tests that use the order and agitation columns. Other tests give only
// Suite, Étape and Durée, or their English names with commas.
const QString kHeader = QStringLiteral("Suite;Ordre;\u00c9tape;Dur\u00e9e;Agitation;D\u00e9but;Toutes;Pendant;Milieu\n");

// "label/seconds/mode/init/every/dur/mid" for every step of the named suite.
QStringList StepsOf(const QString& name)
{
    // A result of zero or less means no suite has that name. The list then stays empty, so a suite
    // that was never created compares equal to an empty expectation.
    const int64_t id = storage::FindSequenceByName(name);
    QStringList out;
    if (id <= 0) {
        return out;
    }
    std::vector<storage::StepDef> steps;
    testsupport::LoadReadableStepsOfSequence(id, steps);
    for (const storage::StepDef& s : steps) {
        out.append(s.Label + QStringLiteral("/") + QString::number(s.DurationSec) + QStringLiteral("/")
                   + QString::number(s.Agit.Mode) + QStringLiteral("/") + QString::number(s.Agit.InitSec)
                   + QStringLiteral("/") + QString::number(s.Agit.EverySec) + QStringLiteral("/")
                   + QString::number(s.Agit.DurSec) + QStringLiteral("/") + QString::number(s.Agit.MidSec));
    }
    return out;
}

// The database lives for the whole test, so each import sees what the earlier ones stored. The
// counters are reset before every import, so they describe only the last one.
class SuitesImport : public ::testing::Test {
protected:
    testsupport::TempDatabase db{testsupport::TempDatabase::Seed::Empty};
    ImportCounters counters;

    // As the tests use it, protect 1 is the start-up mode, which keeps suites edited in the
    // application, and 0 is the forced mode, which replaces them.
    void Import(const QString& text, int protect)
    {
        ResetImportCounters(counters);
        ImportSuitesCsv(text, protect, counters);
    }
};

} // namespace

TEST_F(SuitesImport, MinimalFileAndGrouping)
{
    ASSERT_TRUE(db.Ok());
    // Durations: "0:30" gives 30 s and a bare "1" gives 60 s, so a number alone counts as minutes.
    Import(QStringLiteral("Suite;\u00c9tape;Dur\u00e9e\nArr\u00eat;Bain d'arr\u00eat;0:30\nArr\u00eat;Rin\u00e7age;1\n"), 1);
    EXPECT_EQ(counters.SuitesAdded, 1);
    EXPECT_EQ(StepsOf(QStringLiteral("Arr\u00eat")),
              (QStringList{QStringLiteral("Bain d'arr\u00eat/30/0/0/0/0/0"), QStringLiteral("Rin\u00e7age/60/0/0/0/0/0")}));

    // Lines of one suite need not be adjacent; names compare without case, the first spelling wins;
    // suites are created in the order of their first line.
    Import(QStringLiteral("suite,step,duration\nA,a1,1\nfixateur,f1,2\nB,b1,1\nA,a2,2\nFixateur,f2,3\n"), 1);
    // Three suites, not four: "Fixateur" joins "fixateur", which was created first and keeps its
    // lower-case name.
    EXPECT_EQ(counters.SuitesAdded, 3);
    EXPECT_EQ(StepsOf(QStringLiteral("A")), (QStringList{QStringLiteral("a1/60/0/0/0/0/0"), QStringLiteral("a2/120/0/0/0/0/0")}));
    EXPECT_EQ(StepsOf(QStringLiteral("fixateur")).size(), 2);
    // Arrêt, from the first import, keeps its place. The three new suites follow in the order of
    // their first line, so B comes after fixateur even though A's second line lies between them.
    EXPECT_EQ(QueryColumn(QStringLiteral("SELECT name FROM sequences ORDER BY sort_order")),
              (QStringList{QStringLiteral("Arr\u00eat"), QStringLiteral("A"), QStringLiteral("fixateur"), QStringLiteral("B")}));

    // The same text again: every suite unchanged, nothing written.
    Import(QStringLiteral("suite,step,duration\nA,a1,1\nfixateur,f1,2\nB,b1,1\nA,a2,2\nFixateur,f2,3\n"), 1);
    // Comparing the file with the stored steps finds all three identical, so nothing is counted as
    // added or updated.
    EXPECT_EQ(counters.SuitesUnchanged, 3);
    EXPECT_EQ(counters.SuitesAdded + counters.SuitesUpdated, 0);
}

// Lines belong to one suite exactly when the stored suite would be found for both names (only
// ASCII letters without their case): "Éclair" and "éclair" are two suites, "ÉCLAIR" joins
// "Éclair".
TEST_F(SuitesImport, NamesGroupAsTheLookUpFindsThem)
{
    ASSERT_TRUE(db.Ok());
    // Eight lines give six suites. Only ASCII letters ignore case, so "ÉCLAIR" joins "Éclair" (É
    // matches exactly, the rest are ASCII) but "éclair" does not. "Straße" and "STRASSE" differ in
    // letters. "İlford" starts with a non-ASCII letter, while "ilford" and "ILFORD" join.
    Import(QStringLiteral("Suite;\u00c9tape;Dur\u00e9e\n"
                          "\u00c9clair;a;1\n\u00e9clair;b;2\n\u00c9CLAIR;c;3\n"
                          "Stra\u00dfe;d;1\nSTRASSE;e;2\n\u0130lford;f;1\nilford;g;2\nILFORD;h;3\n"),
           1);
    EXPECT_EQ(counters.SuitesAdded, 6);
    struct Case {
        QString Name;
        QStringList Steps;
    };
    const Case cases[] = {
        {QStringLiteral("\u00c9clair"), {QStringLiteral("a/60/0/0/0/0/0"), QStringLiteral("c/180/0/0/0/0/0")}},
        {QStringLiteral("\u00e9clair"), {QStringLiteral("b/120/0/0/0/0/0")}},
        {QStringLiteral("Stra\u00dfe"), {QStringLiteral("d/60/0/0/0/0/0")}},
        {QStringLiteral("STRASSE"), {QStringLiteral("e/120/0/0/0/0/0")}},
        {QStringLiteral("\u0130lford"), {QStringLiteral("f/60/0/0/0/0/0")}},
        {QStringLiteral("ilford"), {QStringLiteral("g/120/0/0/0/0/0"), QStringLiteral("h/180/0/0/0/0/0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(StepsOf(c.Name), c.Steps);
    }
}

TEST_F(SuitesImport, OrderColumn)
{
    ASSERT_TRUE(db.Ok());
    // Steps are sorted by the order column. The two lines with order 1 keep their file order, so
    // "first" comes before "first bis".
    Import(kHeader + QStringLiteral("S;2;second;1\nS;1;first;1\nS;3;third;1\nS;1;first bis;1\n"), 1);
    EXPECT_EQ(StepsOf(QStringLiteral("S")),
              (QStringList{QStringLiteral("first/60/0/0/0/0/0"), QStringLiteral("first bis/60/0/0/0/0/0"),
                           QStringLiteral("second/60/0/0/0/0/0"), QStringLiteral("third/60/0/0/0/0/0")}));

    // An empty order takes the line's running number among the accepted lines of the whole file.
    Import(kHeader + QStringLiteral("X;;x;1\nT;;t1;1\nT;1;t2;1\nT;;t3;1\n"), 1);
    // t1 is accepted line 2, t2 has order 1, t3 is line 4.
    EXPECT_EQ(StepsOf(QStringLiteral("T")),
              (QStringList{QStringLiteral("t2/60/0/0/0/0/0"), QStringLiteral("t1/60/0/0/0/0/0"), QStringLiteral("t3/60/0/0/0/0/0")}));
}

TEST_F(SuitesImport, AgitationColumns)
{
    ASSERT_TRUE(db.Ok());
    // Mode numbers: none is 0, continuous is 1, scheduled is 2. Line b, "Programmée" with no
    // values, and line c, "programmee" with only the every column, are both stored as mode 0.
    // Continue drops d's values. "1:00 min" and "-5" are stored for f as 1 and -5. A lone middle
    // value of 20 still makes g scheduled. An empty agitation gives mode 0 even with a start
    // value.
    Import(kHeader + QStringLiteral("G;;a;1;Programm\u00e9e;30;60;10;\n"
                                    "G;;b;1;Programm\u00e9e;;;;\n"
                                    "G;;c;1;programmee;;60;;\n"
                                    "G;;d;1;Continue;30;60;10;5\n"
                                    "G;;e;1;Aucune;30;60;10;\n"
                                    "G;;f;1;SCHEDULED;1:00 min;-5;;\n"
                                    "G;;g;1;Planifi\u00e9e;;;;20\n"
                                    "G;;h;1;;30;;;\n"),
           1);
    EXPECT_EQ(StepsOf(QStringLiteral("G")),
              (QStringList{QStringLiteral("a/60/2/30/60/10/0"), QStringLiteral("b/60/0/0/0/0/0"),
                           QStringLiteral("c/60/0/0/0/0/0"), QStringLiteral("d/60/1/0/0/0/0"),
                           QStringLiteral("e/60/0/0/0/0/0"), QStringLiteral("f/60/2/1/-5/0/0"),
                           QStringLiteral("g/60/2/0/0/0/20"), QStringLiteral("h/60/0/0/0/0/0")}));

    storage::AgitationPlan plan;
    // The mode word is matched after trimming and without case.
    EXPECT_TRUE(ParseAgitationColumns(QStringLiteral(" CONTINU "), QString(), QString(), QString(), QString(), plan));
    EXPECT_EQ(plan.Mode, 1);
    // An unreadable every column ("x") does not refuse the plan, and "  15s" is read as 15.
    EXPECT_TRUE(ParseAgitationColumns(QStringLiteral("Programme"), QStringLiteral("  15s"), QStringLiteral("x"),
                                      QString(), QString(), plan));
    EXPECT_EQ(plan.Mode, 2);
    EXPECT_EQ(plan.InitSec, 15);
    // A time beyond what the database holds refuses the plan instead of wrapping.
    EXPECT_FALSE(ParseAgitationColumns(QStringLiteral("scheduled"), QStringLiteral("4294967326"), QString(),
                                       QString(), QString(), plan));
    // A refusal also leaves the plan at mode 0, although the call before had set it to 2.
    EXPECT_EQ(plan.Mode, 0);
}

TEST_F(SuitesImport, RefusedLinesAndMissingColumns)
{
    ASSERT_TRUE(db.Ok());
    Import(kHeader + QStringLiteral("S;;ok;1\nS;;zero;0\n\nS;;empty;\n;;noname;1\nS;;;1\nS;;huge;35791395\n"
                                    "S;;agit;1;Programm\u00e9e;9999999999;;;\nR;;r;0\n"),
           1);
    EXPECT_EQ(counters.Report,
              QStringLiteral("Suites : ligne 3 ignorée (nom, étape ou durée illisible).\n"
                             "Suites : ligne 5 ignorée (nom, étape ou durée illisible).\n"
                             "Suites : ligne 6 ignorée (nom, étape ou durée illisible).\n"
                             "Suites : ligne 7 ignorée (nom, étape ou durée illisible).\n"
                             "Suites : ligne 8 ignorée (nom, étape ou durée illisible).\n"
                             "Suites : ligne 9 ignorée (nom, étape ou durée illisible).\n"
                             "Suites : ligne 10 ignorée (nom, étape ou durée illisible).\n"));
    // Refused lines only skip themselves; the file is not counted as failed.
    EXPECT_EQ(counters.FilesFailed, 0);
    EXPECT_EQ(counters.SuitesAdded, 1);
    EXPECT_EQ(StepsOf(QStringLiteral("S")), QStringList{QStringLiteral("ok/60/0/0/0/0/0")});
    // A suite whose every line was refused is not created.
    EXPECT_EQ(storage::FindSequenceByName(QStringLiteral("R")), 0);

    // Without a duration column the whole file fails, with a single report line.
    Import(QStringLiteral("Suite;Label;Agitation\nS;x;Continue\n"), 1);
    EXPECT_EQ(counters.Report, QStringLiteral("Suites : colonnes Suite, Étape et Durée obligatoires.\n"));
    EXPECT_EQ(counters.FilesFailed, 1);
    // Empty text is neither a failure nor a report.
    Import(QString(), 1);
    EXPECT_EQ(counters.FilesFailed, 0);
    EXPECT_TRUE(counters.Report.isEmpty());
}

TEST_F(SuitesImport, UserEditedSuitesKeptOrReplaced)
{
    ASSERT_TRUE(db.Ok());
    // Fixateur's 5 minutes become 300 s with a scheduled plan, and Lavage's 10 minutes become 600
    // s.
    const QString file = kHeader + QStringLiteral("Fixateur;;Fixateur;5;Programm\u00e9e;30;60;10;\n"
                                                  "Fixateur;;Lavage;10\n");
    Import(file, 1);
    ASSERT_EQ(counters.SuitesAdded, 1);
    // A suite created by an import is not marked as edited in the application.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT user_modified FROM sequences WHERE name = 'Fixateur'")), 0);

    // Edited in the application, to the very steps of the file: unchanged in both modes, mark kept.
    const int64_t id = storage::FindSequenceByName(QStringLiteral("Fixateur"));
    // Marked as edited but with the very steps of the file, the suite counts as unchanged in both
    // modes, and the mark survives the forced import.
    storage::SetSequenceUserModified(id, 1);
    Import(file, 1);
    EXPECT_EQ(counters.SuitesUnchanged, 1);
    Import(file, 0);
    EXPECT_EQ(counters.SuitesUnchanged, 1);
    EXPECT_EQ(storage::SequenceIsUserModified(id), 1);

    // Edited to other steps: kept at start-up, with its report line; replaced when forced.
    std::vector<storage::StepDef> mine(1);
    mine[0].Label = QStringLiteral("Mon fixateur");
    mine[0].DurationSec = 240;
    // The stored steps now differ from the file. Start-up keeps them and reports it. The forced
    // import replaces them with the file's steps and clears the mark.
    ASSERT_EQ(storage::ReplaceSequenceSteps(id, mine, 1), 1);
    Import(file, 1);
    EXPECT_EQ(counters.SuitesKept, 1);
    EXPECT_EQ(counters.Report, QStringLiteral("Suite « Fixateur » conservée : modifiée dans l'application.\n"));
    EXPECT_EQ(StepsOf(QStringLiteral("Fixateur")), QStringList{QStringLiteral("Mon fixateur/240/0/0/0/0/0")});
    Import(file, 0);
    EXPECT_EQ(counters.SuitesUpdated, 1);
    EXPECT_EQ(storage::SequenceIsUserModified(id), 0);
    EXPECT_EQ(StepsOf(QStringLiteral("Fixateur")),
              (QStringList{QStringLiteral("Fixateur/300/2/30/60/10/0"), QStringLiteral("Lavage/600/0/0/0/0/0")}));
}

namespace {

// Counts only the statements whose SQL text is exactly "COMMIT".
int g_commits = 0;

// For SQLITE_TRACE_STMT, SQLite passes the statement's unexpanded SQL text as the last argument.
int CountCommits(unsigned, void*, void*, void* sql)
{
    if (QByteArray(static_cast<const char*>(sql)) == "COMMIT") {
        ++g_commits;
    }
    return 0;
}

} // namespace

// A file is written in one transaction (one commit, not one per suite), and a suite that
// cannot be written, new or replaced, is still refused alone.
TEST_F(SuitesImport, OneCommitPerFileAndRefusedSuitesAlone)
{
    ASSERT_TRUE(db.Ok());
    QString text = QStringLiteral("Suite;\u00c9tape;Dur\u00e9e\n");
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral("S%1;Fixateur;5\nS%1;Lavage;10\n").arg(i);
    }
    text += QStringLiteral("Refus;Fixateur;5\nRefus;Interdit;10\n");
    // The trigger aborts any insert of a step labelled "Interdit". Refus's second step therefore
    // fails after its first step, "Fixateur", has been written.
    ASSERT_TRUE(storage::ExecSql(QStringLiteral(
        "CREATE TRIGGER refuse_step BEFORE INSERT ON sequence_steps WHEN NEW.label = 'Interdit' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    g_commits = 0;
    sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_STMT, CountCommits, nullptr);
    Import(text, 1);
    sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr);
    // 41 suites are written with a single COMMIT.
    EXPECT_EQ(g_commits, 1);
    EXPECT_EQ(counters.SuitesAdded, 40);
    EXPECT_EQ(counters.Report, QStringLiteral("Suite « Refus » : création impossible.\n"));
    EXPECT_EQ(storage::FindSequenceByName(QStringLiteral("Refus")), 0);
    // 40 rows, one for each of S0 to S39, so the "Fixateur" step written for Refus did not stay
    // once its suite was refused.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT COUNT(*) FROM sequence_steps WHERE label = 'Fixateur'")), 40);
    // New suites take the sort orders after the last one, in the order of the file.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT sort_order FROM sequences WHERE name = 'S0'")), 1);
    // In a fresh database the 40 new suites take sort orders 1 to 40 in file order.
    EXPECT_EQ(QueryInt(QStringLiteral("SELECT sort_order FROM sequences WHERE name = 'S39'")), 40);

    // Replacing: the refused suite keeps its steps, the others change.
    QString changed = QStringLiteral("Suite;\u00c9tape;Dur\u00e9e\nS0;Lavage;20\nS1;Interdit;20\nS2;Lavage;30\n");
    // A forced import with S1 given the refused label: S0 and S2 are replaced, while S1 fails
    // alone and keeps its old 300 s and 600 s steps.
    Import(changed, 0);
    EXPECT_EQ(counters.SuitesUpdated, 2);
    EXPECT_EQ(counters.Report, QStringLiteral("Suite « S1 » : mise à jour impossible.\n"));
    EXPECT_EQ(StepsOf(QStringLiteral("S1")),
              (QStringList{QStringLiteral("Fixateur/300/0/0/0/0/0"), QStringLiteral("Lavage/600/0/0/0/0/0")}));
    EXPECT_EQ(StepsOf(QStringLiteral("S2")), QStringList{QStringLiteral("Lavage/1800/0/0/0/0/0")});
    // Refused suites still leave no transaction open after the import.
    EXPECT_FALSE(storage::TransactionIsOpen());
}
