#pragma once
// Steps of scenarios and suites, and the lists of suites, developers and films.
#include <cstdint>
#include <vector>
#include <QString>

#include "storage/Agitation.h"

namespace storage {

// An id and a name: element of the lists of scenarios, suites, developers and films.
struct NamedId {
    int64_t Id = 0;
    QString Name;
};

// The two tables of plain names.
enum class NamedTable { Developers, Films };

// A stored step that the program cannot read as it is: a value beyond 32 bits, a fraction in a
// whole-number column, a text (or nothing) where a number belongs, bytes where a label belongs.
// It is never rounded into another step nor left out without a word: every loader of steps
// gives it to its caller, which says it and writes nothing over it.
struct UnreadableStep {
    int64_t DevelopmentId = 0;   // the scenario whose steps were loaded (0 for a suite alone)
    int64_t SequenceId = 0;      // the suite holding the step; 0 for a scenario's own step
    int64_t RowId = 0;           // the row's id in steps or sequence_steps
    int Number = 0;              // its place among the steps of its scenario or suite, from 1
    QString ScenarioName;
    QString SuiteName;
    QString Label;
    QString Column;              // the first column that could not be read
    QString Value;               // that column's value as stored
    // Its place in the loaded list had it been read (the steps before it that were read); -1 when
    // it would not be in the list (a scenario's step of no duration).
    int64_t ListIndex = -1;
};
// One line for the user: where the step is, which column, what it holds.
QString DescribeUnreadableStep(const UnreadableStep& step);
// The lines of every step, each ended by a line feed.
QString DescribeUnreadableSteps(const std::vector<UnreadableStep>& steps);
// The labels of a loaded list with each step that could not be read back at its place: the
// positions of a run built before the step became unreadable name the right rows.
std::vector<QString> StepLabelsInPlace(const std::vector<StepDef>& list, const std::vector<UnreadableStep>& unreadable);
// The condition, in SQL, that a row of steps or sequence_steps (under that table alias) holds a
// value the loaders refuse: the same rule as theirs, for queries that sum or count steps. The
// kind is looked at only in steps (withKind).
QString UnreadableStepCondition(const QString& alias, bool withKind);

// Loads clear the list they are given first; a failing query leaves it empty.
// Suites ordered by sort_order, then name; returns the count.
int LoadSequenceList(std::vector<NamedId>& list);
// Developers or films ordered by name (without regard to case).
void LoadNamedIdList(NamedTable table, std::vector<NamedId>& list);
void LoadDeveloperList(std::vector<NamedId>& list);
// A suite's steps in order, each with Kind 0; returns the count. The steps that cannot be read
// are not in the list: they are in unreadable (emptied first).
int LoadStepsOfSequence(int64_t sequenceId, std::vector<StepDef>& list, std::vector<UnreadableStep>& unreadable);
// A scenario's own steps of positive duration (with their kind), then its suite's steps (Kind 0,
// marked FromSuite). The steps of either that cannot be read are in unreadable, not in the list.
// The count of the list, or -1 with both emptied when a query failed (another program's lock):
// the failure is then LastDbErrorCode's.
int LoadStepsOfDevelopment(int64_t developmentId, std::vector<StepDef>& list,
                           std::vector<UnreadableStep>& unreadable);

// Id of the suite of that name without regard to case, or 0.
int64_t FindSequenceByName(const QString& name);
// 1 when the suite was changed in the application; 0 otherwise or when it does not exist.
int SequenceIsUserModified(int64_t sequenceId);
// Same count, and position by position the same label (case included), duration and plan; a
// suite holding a step that cannot be read equals no list.
bool SequenceStepsEqual(int64_t sequenceId, const std::vector<StepDef>& steps);
// The sort order after the last suite (1 for the first).
int NextSequenceSortOrder();

// Id of the new suite, or 0.
int64_t InsertSequence(const QString& name, int sortOrder);
void SetSequenceUserModified(int64_t sequenceId, int flag);
// True when the step was inserted.
bool InsertSequenceStep(int64_t sequenceId, int position, const QString& label, int64_t durationSec,
                        const AgitationPlan& plan);

// Creates the suite with its steps in one transaction; the new id, or 0 with nothing written
// (the name exists, or a step could not be inserted). Must not be called inside a transaction.
int64_t CreateSequence(const QString& name, const std::vector<StepDef>& steps, int flag);
// Replaces the suite's steps in one transaction; 1, or 0 with the suite unchanged.
// Must not be called inside a transaction.
int ReplaceSequenceSteps(int64_t sequenceId, const std::vector<StepDef>& steps, int flag);

// The same two writes for a caller that holds one transaction around many suites (an import):
// each runs in a savepoint, so a failure undoes this suite only and the caller's transaction
// goes on. The caller gives the new suite's sort order (NextSequenceSortOrder once, then one
// more after each suite created), sparing a scan of the table per suite.
int64_t CreateSequenceInTransaction(const QString& name, const std::vector<StepDef>& steps, int flag,
                                    int sortOrder);
int ReplaceSequenceStepsInTransaction(int64_t sequenceId, const std::vector<StepDef>& steps, int flag);

} // namespace storage
