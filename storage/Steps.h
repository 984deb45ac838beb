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

// Loads clear the list they are given first; a failing query leaves it empty.
// Suites ordered by sort_order, then name; returns the count.
int LoadSequenceList(std::vector<NamedId>& list);
// Developers or films ordered by name (without regard to case).
void LoadNamedIdList(NamedTable table, std::vector<NamedId>& list);
void LoadDeveloperList(std::vector<NamedId>& list);
// A suite's steps in order, each with Kind 0; returns the count.
int LoadStepsOfSequence(int64_t sequenceId, std::vector<StepDef>& list);
// A scenario's own steps of positive duration (with their kind), then its suite's steps (Kind 0,
// marked FromSuite).
int LoadStepsOfDevelopment(int64_t developmentId, std::vector<StepDef>& list);

// Id of the suite of that name without regard to case, or 0.
int64_t FindSequenceByName(const QString& name);
// 1 when the suite was changed in the application; 0 otherwise or when it does not exist.
int SequenceIsUserModified(int64_t sequenceId);
// Same count, and position by position the same label (case included), duration and plan.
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
