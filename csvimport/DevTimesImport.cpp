#include "csvimport/DevTimesImport.h"

#include <cmath>
#include <cstdint>
#include <QHash>

#include "csvimport/Csv.h"
#include "csvimport/ImportReport.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Parsers.h"

namespace csvimport {

namespace {

// Column positions of one file; -1 for the developer means "the name given to the call".
struct DevTimeColumns {
    int64_t Developer = -1;
    int64_t Film = 0;
    int64_t Dilution = 1;
    int64_t Iso = 2;
    int64_t Time = 3;
    int64_t Temperature = 4;
};

QString ChooseSeparator(QStringView headerLine)
{
    const auto semicolons = headerLine.count(QChar(u';'));
    const auto commas = headerLine.count(QChar(u','));
    const auto tabs = headerLine.count(QChar(u'\t'));
    if (semicolons > commas) {
        return QStringLiteral(";");
    }
    if (tabs > commas) {
        return QStringLiteral("\t");
    }
    return QStringLiteral(",");
}

// Header words are only lower-cased here, accents kept: "révél" and "revel" are both looked for.
void AssignColumns(const CsvFields& header, DevTimeColumns& columns)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString word = header.at(i).toLower();
        const auto index = static_cast<int64_t>(i);
        if (word.contains(QStringLiteral("r\u00e9v\u00e9l")) || word.contains(QStringLiteral("revel"))
            || word.startsWith(QStringLiteral("dev"))) {
            columns.Developer = index;
        } else if (word.contains(QStringLiteral("film"))) {
            columns.Film = index;
        } else if (word.contains(QStringLiteral("dilu"))) {
            columns.Dilution = index;
        } else if (word.contains(QStringLiteral("iso"))) {
            columns.Iso = index;
        } else if (word.startsWith(QStringLiteral("temps")) || word.startsWith(QStringLiteral("time"))) {
            columns.Time = index;
        } else if (word.startsWith(QStringLiteral("temp"))) {
            columns.Temperature = index;
        }
    }
}

// The call's cache of names: ids under lower-cased names, asking the database once per name.
// Names as written are remembered too, so that the usual line costs no lower-casing.
struct NameCache {
    QHash<QString, int64_t> Lower;
    QHash<QString, int64_t> Exact;
};

// A failed lookup is not cached, so the next line tries again.
int64_t CachedNamedId(NameCache& cache, storage::NamedTable table, const QString& name)
{
    const auto exact = cache.Exact.constFind(name);
    if (exact != cache.Exact.constEnd()) {
        return exact.value();
    }
    const QString key = name.toLower();
    const auto found = cache.Lower.constFind(key);
    int64_t id = 0;
    if (found != cache.Lower.constEnd()) {
        id = found.value();
    } else {
        id = storage::GetOrCreateNamedId(table, name);
        if (id <= 0) {
            return id;
        }
        cache.Lower.insert(key, id);
    }
    cache.Exact.insert(name, id);
    return id;
}

} // namespace

int ImportDevTimesCsv(const QString& path, const QString& developerName, DevTimeCounters& counters)
{
    counters = DevTimeCounters();
    ClearDatabaseRefusal();
    const QString raw = ReadTextFile(path);
    if (raw.isEmpty() || developerName.isEmpty()) {
        return 0;
    }
    const QString text = NormaliseLineEnds(raw);

    DevTimeColumns columns;
    QString separator = QStringLiteral(",");
    bool headerSeen = false;
    int64_t givenDeveloperId = 0;
    NameCache developerIds;
    NameCache filmIds;
    CsvFields fields;

    storage::BeginTransaction();
    // A full disk, another program's lock or a damaged file fails every later line the same way:
    // the file stops at the first such failure, nothing of it is kept, and it counts as refused.
    const auto refuse = [&counters] {
        storage::RollbackTransaction();
        NoteDatabaseRefusal();
        counters = DevTimeCounters();
        return 0;
    };

    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype size = all.size();
    while (start <= size) {
        qsizetype end = all.indexOf(QChar(u'\n'), start);
        if (end < 0) {
            end = size;
        }
        const QStringView line = all.mid(start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty()) {
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            separator = ChooseSeparator(line);
            SplitCsvLine(line, separator, fields);
            AssignColumns(fields, columns);
            continue;
        }

        SplitCsvLine(line, separator, fields);
        const QString film = FieldAt(fields, columns.Film);
        const int64_t seconds = storage::ParseDuration(FieldAt(fields, columns.Time), 60);
        const double temperature = storage::ParseNumber(FieldAt(fields, columns.Temperature));
        // A temperature too long to be a number reads as infinite: no usable key.
        const bool temperatureUsable = std::isfinite(temperature) && temperature >= -100;

        if (!film.isEmpty() && seconds == 0 && temperatureUsable) {
            ++counters.ZeroTime;
            continue;
        }
        // ParseDuration already refuses (-1) a duration beyond the 32-bit column: never wrapped.
        if (film.isEmpty() || seconds < 1 || !temperatureUsable) {
            ++counters.Unreadable;
            continue;
        }

        const QString lineDeveloper = FieldAt(fields, columns.Developer);   // empty without the column
        int64_t developerId = 0;
        if (lineDeveloper.isEmpty()) {
            if (givenDeveloperId <= 0) {
                givenDeveloperId = storage::GetOrCreateNamedId(storage::NamedTable::Developers, developerName);
            }
            developerId = givenDeveloperId;
        } else {
            developerId = CachedNamedId(developerIds, storage::NamedTable::Developers, lineDeveloper);
        }
        if (developerId <= 0 && storage::LastErrorEndsWork()) {
            return refuse();
        }
        const int64_t filmId = developerId > 0 ? CachedNamedId(filmIds, storage::NamedTable::Films, film) : 0;
        if (developerId <= 0 || filmId <= 0) {
            if (storage::LastErrorEndsWork()) {
                return refuse();
            }
            ++counters.Unreadable;
            continue;
        }
        const storage::DevTimeWrite write = storage::UpsertDevTimeReporting(
            filmId, developerId, FieldAt(fields, columns.Dilution), FieldAt(fields, columns.Iso), temperature, seconds);
        if (write == storage::DevTimeWrite::Failed) {
            if (storage::LastErrorEndsWork()) {
                return refuse();
            }
            ++counters.Unreadable;
            continue;
        }
        ++counters.Imported;
        if (write == storage::DevTimeWrite::Added) {
            ++counters.Added;
        } else if (write == storage::DevTimeWrite::Unchanged) {
            ++counters.Unchanged;
        } else {
            ++counters.Updated;
        }
    }
    if (!storage::CommitTransaction()) {
        // Rolled back: nothing of this file is stored, so it must not be reported as imported.
        NoteDatabaseRefusal();
        counters = DevTimeCounters();
        return 0;
    }
    return 1;
}

} // namespace csvimport
