#include "csvimport/DevTimesImport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>
#include <QHash>

#include "csvimport/Csv.h"
#include "csvimport/ImportReport.h"
#include "storage/Collation.h"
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

// Maps under a text that are searched with a view into the line: the usual line, whose values
// were all met before, costs no copy of its fields.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const { return qHash(text); }
};
struct ViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};
template <typename Value>
using ViewMap = std::unordered_map<QString, Value, ViewHash, ViewEqual>;

// The call's cache of names: ids under the names as the name column compares them (NOCASE:
// "Éclair" and "éclair" are two films, "HP5" and "hp5" one), asking the database once per
// name. Names as written are remembered too, so that the usual line costs no folding.
struct NameCache {
    QHash<QString, int64_t> Folded;
    ViewMap<int64_t> Exact;
};

// A failed lookup is not cached, so the next line tries again.
int64_t CachedNamedId(NameCache& cache, storage::NamedTable table, QStringView written)
{
    const auto exact = cache.Exact.find(written);
    if (exact != cache.Exact.end()) {
        return exact->second;
    }
    const QString name = written.toString();
    const QString key = storage::NoCaseKey(name);
    const auto found = cache.Folded.constFind(key);
    int64_t id = 0;
    if (found != cache.Folded.constEnd()) {
        id = found.value();
    } else {
        id = storage::GetOrCreateNamedId(table, name);
        if (id <= 0) {
            return id;
        }
        cache.Folded.insert(key, id);
    }
    cache.Exact.emplace(name, id);
    return id;
}

// One key of the file (film, developer, dilution, ISO, temperature) with what its lines asked.
// Dilution and ISO are numbers in the call's table of texts: a file has few distinct ones.
struct FileKey {
    int32_t FilmId = 0;
    int32_t DeveloperId = 0;
    int32_t Dilution = 0;
    int32_t Iso = 0;
    double TemperatureC = 0;

    bool operator==(const FileKey& other) const
    {
        // Doubles compared as the database compares them: -0 and 0 are one temperature.
        return FilmId == other.FilmId && DeveloperId == other.DeveloperId && Dilution == other.Dilution
            && Iso == other.Iso && TemperatureC == other.TemperatureC;
    }
};

size_t qHash(const FileKey& key, size_t seed = 0)
{
    // 0.0 and -0.0 are equal keys and must hash alike.
    const double temperature = key.TemperatureC == 0 ? 0.0 : key.TemperatureC;
    return qHashMulti(seed, key.FilmId, key.DeveloperId, key.Dilution, key.Iso, temperature);
}

// A key of the file and its lines, in the order of its first line.
struct KeyLines {
    int32_t FilmId = 0;
    int32_t DeveloperId = 0;
    int32_t Dilution = 0;       // in the call's table of texts
    int32_t Iso = 0;
    double TemperatureC = 0;
    int64_t LastSec = 0;        // the time of its last line: the one stored
    int64_t Lines = 0;
    size_t FirstLine = 0;       // its first line among the lines that reach the table
    int64_t FirstSec = 0;       // the time of its first line, compared with the table
    int64_t LaterUpdated = 0;   // later lines whose time differs from the line before
    int64_t LaterUnchanged = 0; // later lines that repeat the time of the line before
};

// Texts of the dilution and ISO columns, each kept once, with their UTF-8 form for the database.
struct TextTable {
    ViewMap<int32_t> Index;
    std::vector<QString> Texts;
    std::vector<QByteArray> Utf8;

    int32_t Intern(QStringView written)
    {
        const auto found = Index.find(written);
        if (found != Index.end()) {
            return found->second;
        }
        const auto index = static_cast<int32_t>(Texts.size());
        const QString text = written.toString();
        Texts.push_back(text);
        Utf8.push_back(text.toUtf8());
        Index.emplace(text, index);
        return index;
    }
};

// A file writes the same few times and temperatures on thousands of lines: each text is read
// once. The reading depends on the text alone. Past a bound the cache stops growing (a file of
// all different values gains nothing from it).
template <typename Value>
struct ReadingCache {
    static constexpr size_t kLimit = 4096;
    ViewMap<Value> Values;

    template <typename Read>
    Value Get(QStringView written, Read read)
    {
        const auto found = Values.find(written);
        if (found != Values.end()) {
            return found->second;
        }
        const QString text = written.toString();
        const Value value = read(text);
        if (Values.size() < kLimit) {
            Values.emplace(text, value);
        }
        return value;
    }
};

// The field at the 0-based index, or an empty text outside the line.
QStringView FieldView(const QList<QStringView>& fields, int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(fields.size())) {
        return {};
    }
    return fields.at(static_cast<qsizetype>(index));
}

// What writing one key did, for the counters.
enum class KeyWrite { Added, Updated, Unchanged, Failed };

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
    QList<QStringView> views;
    TextTable texts;
    ReadingCache<int64_t> durations;
    ReadingCache<double> temperatures;
    // Every distinct key once, in the order of its first line, with the time its last line
    // asks: a later line of the same key replaces an earlier one, so only that time is written.
    QHash<FileKey, size_t> keyIndex;
    std::vector<KeyLines> keyLines;
    // The key of each line that reaches the table, in the file's order.
    std::vector<uint32_t> lineKeys;

    const bool begun = storage::BeginTransaction();
    // A full disk, another program's lock or a damaged file fails every later line the same way:
    // the file stops at the first such failure, nothing of it is kept, and it counts as refused.
    const auto refuse = [&counters] {
        if (storage::TransactionIsOpen()) {
            storage::RollbackTransaction();
        }
        NoteDatabaseRefusal();
        counters = DevTimeCounters();
        return 0;
    };
    if (!begun) {
        return refuse();
    }

    // Room for one key per line at once: growing the lists and the map step by step would copy
    // them again and again and touch twice the memory.
    const auto lineCount = static_cast<size_t>(text.count(QChar(u'\n'))) + 1;
    keyIndex.reserve(static_cast<qsizetype>(lineCount));
    keyLines.reserve(lineCount);
    lineKeys.reserve(lineCount);

    // Reading: the names are found or created line by line (their ids follow the file's order),
    // the times are gathered per key.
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

        // A line with quotes or no-break spaces is cut with copies; its views then point into them.
        if (!SplitPlainCsvLine(line, separator.at(0), views)) {
            SplitCsvLine(line, separator, fields);
            for (const QString& field : std::as_const(fields)) {
                views.append(field);
            }
        }
        const QStringView film = FieldView(views, columns.Film);
        const int64_t seconds = durations.Get(FieldView(views, columns.Time),
                                              [](const QString& t) { return storage::ParseDuration(t, 60); });
        const double temperature = temperatures.Get(FieldView(views, columns.Temperature),
                                                    [](const QString& t) { return storage::ParseNumber(t); });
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

        const QStringView lineDeveloper = FieldView(views, columns.Developer);   // empty without the column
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

        FileKey key;
        key.FilmId = static_cast<int32_t>(filmId);        // ids come back within 32 bits
        key.DeveloperId = static_cast<int32_t>(developerId);
        key.Dilution = texts.Intern(FieldView(views, columns.Dilution));
        key.Iso = texts.Intern(FieldView(views, columns.Iso));
        key.TemperatureC = temperature;
        const auto known = keyIndex.constFind(key);
        const size_t keyNumber = known == keyIndex.constEnd() ? keyLines.size() : known.value();
        lineKeys.push_back(static_cast<uint32_t>(keyNumber));
        if (known == keyIndex.constEnd()) {
            keyIndex.insert(key, keyLines.size());
            KeyLines& lines = keyLines.emplace_back();
            lines.FilmId = key.FilmId;
            lines.DeveloperId = key.DeveloperId;
            lines.Dilution = key.Dilution;
            lines.Iso = key.Iso;
            lines.TemperatureC = temperature;
            lines.LastSec = seconds;
            lines.Lines = 1;
            lines.FirstLine = lineKeys.size() - 1;
            lines.FirstSec = seconds;
        } else {
            KeyLines& lines = keyLines[known.value()];
            ++lines.Lines;
            if (lines.LastSec == seconds) {
                ++lines.LaterUnchanged;
            } else {
                ++lines.LaterUpdated;
            }
            lines.LastSec = seconds;
        }
    }
    keyIndex.clear();

    // Writing, keys in the order of their first line. A key whose film and developer have no
    // development time yet is new: such keys go in many per statement. The others are written
    // one by one, each told from the table whether its first line added, changed or repeated
    // a time.
    //
    // Ids: line by line, every line the table accepts takes the next id of the table's
    // sequence, whether it adds a row or changes one, and a new row keeps the id of its first
    // line. The rows get those same ids, and the sequence ends where the last line leaves it.
    const int64_t firstId = keyLines.empty() ? 0 : storage::NextDevTimeId();
    if (firstId <= 0 && !keyLines.empty() && storage::LastErrorEndsWork()) {
        return refuse();
    }
    // A table without that sequence (made so by another program) numbers its rows itself, one
    // after the other, without gaps.
    const bool idsGiven = firstId > 0;
    // The id the table gives next when known (after this call's own insertions), else -1.
    int64_t nextTableId = firstId;
    // Lines of keys the table refused, in the file's order: they take no id.
    std::vector<size_t> refusedLines;
    const auto idOf = [&](size_t index) -> int64_t {
        if (!idsGiven) {
            return 0;
        }
        const size_t first = keyLines[index].FirstLine;
        const auto before = std::lower_bound(refusedLines.begin(), refusedLines.end(), first) - refusedLines.begin();
        return firstId + static_cast<int64_t>(first) - static_cast<int64_t>(before);
    };
    const auto noteRefused = [&](size_t index) {
        std::vector<size_t> lines;
        for (size_t position = keyLines[index].FirstLine; position < lineKeys.size(); ++position) {
            if (lineKeys[position] == index) {
                lines.push_back(position);
            }
        }
        std::vector<size_t> merged;
        merged.reserve(refusedLines.size() + lines.size());
        std::merge(refusedLines.begin(), refusedLines.end(), lines.begin(), lines.end(), std::back_inserter(merged));
        refusedLines.swap(merged);
    };
    const auto countKey = [&counters, &keyLines](size_t index, KeyWrite write) {
        const KeyLines& lines = keyLines[index];
        if (write == KeyWrite::Failed) {
            counters.Unreadable += lines.Lines;   // the same key fails on each of its lines
            return;
        }
        counters.Imported += lines.Lines;
        if (write == KeyWrite::Added) {
            ++counters.Added;
        } else if (write == KeyWrite::Unchanged) {
            ++counters.Unchanged;
        } else {
            ++counters.Updated;
        }
        counters.Updated += lines.LaterUpdated;
        counters.Unchanged += lines.LaterUnchanged;
    };
    // One key through the upsert: its first line's time against the table, then its last.
    const auto writeOne = [&](size_t index) {
        const KeyLines& lines = keyLines[index];
        const QString& dilution = texts.Texts[static_cast<size_t>(lines.Dilution)];
        const QString& iso = texts.Texts[static_cast<size_t>(lines.Iso)];
        const int64_t id = idOf(index);
        nextTableId = -1;
        const storage::DevTimeWrite first = storage::UpsertDevTimeReporting(
            lines.FilmId, lines.DeveloperId, dilution, iso, lines.TemperatureC, lines.FirstSec, id);
        if (first == storage::DevTimeWrite::Failed
            || (lines.LastSec != lines.FirstSec
                && storage::UpsertDevTimeReporting(lines.FilmId, lines.DeveloperId, dilution, iso,
                                                   lines.TemperatureC, lines.LastSec, id)
                    == storage::DevTimeWrite::Failed)) {
            if (!storage::LastErrorEndsWork()) {
                noteRefused(index);
            }
            return KeyWrite::Failed;
        }
        return first == storage::DevTimeWrite::Added ? KeyWrite::Added
            : first == storage::DevTimeWrite::Unchanged ? KeyWrite::Unchanged
                                                        : KeyWrite::Updated;
    };

    QHash<QPair<int32_t, int32_t>, bool> pairHasTimes;
    std::vector<storage::DevTimeValues> batch;
    size_t batchStart = 0;
    size_t batchSize = 0;
    // Writes the gathered new keys; false when the database refuses the file.
    const auto flushBatch = [&]() {
        if (batchSize == 0) {
            return true;
        }
        const size_t from = batchStart;
        const size_t count = batchSize;
        batchSize = 0;
        // Ids that follow on from the table's next one are the ones it gives anyway: then it
        // numbers the rows itself, which spares it a search for each id given.
        const int64_t batchFirstId = idOf(from);
        bool contiguous = idsGiven;
        batch.resize(count);
        for (size_t k = 0; k < count; ++k) {
            const KeyLines& lines = keyLines[from + k];
            storage::DevTimeValues& row = batch[k];
            row.Id = idOf(from + k);
            contiguous = contiguous && row.Id == batchFirstId + static_cast<int64_t>(k);
            row.FilmId = lines.FilmId;
            row.DeveloperId = lines.DeveloperId;
            row.Dilution = texts.Utf8[static_cast<size_t>(lines.Dilution)];
            row.Iso = texts.Utf8[static_cast<size_t>(lines.Iso)];
            row.TemperatureC = lines.TemperatureC;
            row.DurationSec = lines.LastSec;
        }
        if (contiguous && nextTableId < 0) {
            nextTableId = storage::NextDevTimeId();
        }
        if (contiguous && nextTableId == batchFirstId) {
            for (storage::DevTimeValues& row : batch) {
                row.Id = 0;
            }
        }
        nextTableId = -1;
        if (storage::InsertNewDevTimes(batch, 0, count)) {
            if (contiguous) {
                nextTableId = batchFirstId + static_cast<int64_t>(count);
            }
            for (size_t i = from; i < from + count; ++i) {
                countKey(i, KeyWrite::Added);
            }
            return true;
        }
        if (storage::LastErrorEndsWork()) {
            return false;
        }
        // A key the table held after all, or a value it refuses: each key on its own.
        for (size_t i = from; i < from + count; ++i) {
            const KeyWrite write = writeOne(i);
            if (write == KeyWrite::Failed && storage::LastErrorEndsWork()) {
                return false;
            }
            countKey(i, write);
        }
        return true;
    };
    constexpr size_t kKeysPerBatch = 100;
    for (size_t i = 0; i < keyLines.size(); ++i) {
        const KeyLines& row = keyLines[i];
        const QPair<int32_t, int32_t> pair(row.FilmId, row.DeveloperId);
        auto known = pairHasTimes.constFind(pair);
        if (known == pairHasTimes.constEnd()) {
            // Asked before this call writes any time of that pair, so only earlier rows count.
            const int exists = storage::DevTimesExistForPair(row.FilmId, row.DeveloperId);
            if (exists < 0 && storage::LastErrorEndsWork()) {
                return refuse();
            }
            known = pairHasTimes.insert(pair, exists != 0);
        }
        if (!known.value()) {
            if (batchSize == 0) {
                batchStart = i;
            }
            ++batchSize;
            if (batchSize == kKeysPerBatch && !flushBatch()) {
                return refuse();
            }
            continue;
        }
        if (!flushBatch()) {
            return refuse();
        }
        const KeyWrite write = writeOne(i);
        if (write == KeyWrite::Failed && storage::LastErrorEndsWork()) {
            return refuse();
        }
        countKey(i, write);
    }
    if (!flushBatch()) {
        return refuse();
    }
    const size_t acceptedLines = lineKeys.size() - refusedLines.size();
    if (idsGiven && acceptedLines > 0 && !storage::ReserveDevTimeIds(firstId + static_cast<int64_t>(acceptedLines) - 1)) {
        return refuse();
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
