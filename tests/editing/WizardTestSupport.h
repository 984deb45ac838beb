#pragma once
// Rows and steps the wizard's tests build their database from.
#include <cstdint>
#include <QString>

#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Steps.h"

namespace wizardtest {

// Adds a development time (developer and film created when missing); its id.
inline int64_t AddDevTime(const QString& developer, const QString& film, const QString& dilution, const QString& iso,
                          double temperature, int64_t seconds)
{
    const int64_t developerId = storage::GetOrCreateNamedId(storage::NamedTable::Developers, developer);
    const int64_t filmId = storage::GetOrCreateNamedId(storage::NamedTable::Films, film);
    if (storage::UpsertDevTime(filmId, developerId, dilution, iso, temperature, seconds) != 1)
        return 0;
    return storage::QueryScalarInt(QStringLiteral("SELECT MAX(id) FROM dev_times"));
}

inline storage::StepDef Step(const QString& label, int64_t seconds)
{
    storage::StepDef step;
    step.Label = label;
    step.DurationSec = seconds;
    return step;
}

inline int CountRows(const QString& table)
{
    return storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

} // namespace wizardtest
