#pragma once
// The development-time rows as the correction window, the development-time manager, the
// scenario editor and the wizard read and write them, apart from any window: look-ups, the
// labels of corrected rows, saving, copying and deleting rows, the developers' coefficients,
// the default agitation of developer steps, and the checks and texts of the manager's form
// and of its CSV import.
#include <cstdint>
#include <vector>
#include <QString>

#include "csvimport/DevTimesImport.h"
#include "storage/Agitation.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"

namespace tools {

// Id of the row with these names (compared as the tables store them: without regard to case),
// exactly this dilution and ISO (case and spaces count) and this temperature (within
// 0.001 °C); 0 when none or on error.
int64_t FindDevTimeRow(const QString& film, const QString& developer, const QString& dilution,
                       const QString& iso, double temperatureC);

// The other rows of the same film, developer and ISO at the same temperature, ordered by
// dilution text. The list is emptied first and stays empty on a query error.
void LoadSiblingDevTimes(const storage::DevTimeRow& row, std::vector<storage::DevTimeRow>& list);

// True when the statement ran (also when no row has that id). A duration that is not a
// positive 32-bit number is refused.
bool SetDevTimeDuration(int64_t id, int64_t seconds);

// Stores the coefficients of the developer of that name and marks them as the user's own, so
// that neither the start-up import nor the purge of unused developers drops them. True when
// the statement ran (also when no developer has that name).
bool WriteDeveloperCoefficients(const QString& developerName, const storage::DeveloperCoefficients& coefficients);

// Stores the plan as the default agitation of new developer steps ("Mode;Init;Every;Dur;Mid").
void StoreDefaultAgitation(const storage::AgitationPlan& plan);
// The text StoreDefaultAgitation stores for a plan.
QString DefaultAgitationText(const storage::AgitationPlan& plan);

// "1+1 (rotatif, prémouillage, x1.10)": the conditions of a corrected time written into its
// dilution. The pre-soak is tagged only with rotary agitation; a factor within 0.0005 of 1
// is not tagged.
QString TaggedDilutionLabel(const QString& dilution, int rotary, int prewash, double factor);
// "800 (push +1)", "200 (pull -1)": the first number of the ISO text scaled by the stops.
QString PushedIsoLabel(const QString& iso, int stops);

// Inserts the row (existingId 0) or updates row existingId, creating the developer and film
// names when needed. The row's id (new or existing), or 0 on failure (an identical row, a
// duration that is not a positive 32-bit number, an id that names no row). Unused films and
// developers are purged in every case.
int64_t SaveDevTimeRow(int64_t existingId, const storage::DevTimeRow& row);
// Copies the row with " (copie)", " (copie 2)" ... " (copie 50)" added to its dilution; the
// new id, or 0.
int64_t DuplicateDevTimeRow(int64_t id);
// Deletes the row, then purges unused films and developers. Failures are silent.
void DeleteDevTimeRow(int64_t id);
// Deletes the films and developers no development time uses; developers whose coefficients
// the user saved stay. Failures are ignored.
void PurgeUnusedFilmsAndDevelopers();
// Rows whose film or developer name contains the filter (trimmed; "%" and "_" act as
// wildcards), ordered by developer and film (names sort without regard to case), dilution and
// temperature. The list is emptied first.
void LoadDevTimesFiltered(const QString& filter, std::vector<storage::DevTimeRow>& list);
// Films ordered by name, the counterpart of storage::LoadDeveloperList.
void LoadFilmList(std::vector<storage::NamedId>& list);

// The development-time manager's form as typed.
struct DevTimeFormTexts {
    QString Developer;
    QString Film;
    QString Dilution;
    QString Iso;
    QString Temperature;
    QString Time;   // a bare number counts as minutes
};

// Fills the row from the form (names, dilution and ISO trimmed) and checks it. Returns the
// text of the first refusal (names missing, temperature unreadable, time unreadable), or an
// empty text when the row can be saved. The row's Id is left alone.
QString ReadDevTimeFormTexts(const DevTimeFormTexts& form, storage::DevTimeRow& row);

// The developer name the CSV import proposes for a file: its name without folder and
// extension (an extension holding a space is part of the name).
QString DefaultDeveloperNameForFile(const QString& path);
// The text of the box shown after a development-times import.
QString DevTimesImportReport(const csvimport::DevTimeCounters& counters, const QString& developerName);

} // namespace tools
