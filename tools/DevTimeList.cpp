/*
 * Loads development times from the database into compact rows for two lists: every row with a
 * developer column first, or one developer's rows without it. Each loader resets the rows, runs
 * one joined query and stores each developer or film name once per id through NamesById, so that
 * rows sharing a name share one text index. The rows are then sorted in memory. The filter
 * functions match the film or developer columns against a "%"-wrapped pattern, and DevTimeRowAt
 * turns a row of either layout back into a DevTimeRow, telling the two apart by width.
 */
#include "tools/DevTimeList.h"

#include <algorithm>
#include <limits>

#include <QHash>

#include "storage/Db.h"

namespace tools {

namespace {

// The shared FROM clause. Its leading and trailing spaces let it follow a column list and precede
// a WHERE clause directly.
const QString kJoin = QStringLiteral(
    " FROM dev_times t JOIN films f ON f.id = t.film_id JOIN developers d ON d.id = t.developer_id ");

// A name read once per id: the rows of one film share its text. Ids are mostly small and dense:
// a table by id, and a hash for the others.
struct NamesById {
    // Stores the text index plus 1, so a zero entry means the id has not been read yet: id 7 whose
    // name went to text 0 holds 1.
    std::vector<uint32_t> Small;   // text index + 1; 0 for not read yet
    // Holds ids outside the table's range (negative, or kSmallIds and above), mapped directly to
    // their text index.
    QHash<int64_t, uint32_t> Large;
};

// Bounds the table to 4,194,304 entries of 4 bytes.
constexpr int64_t kSmallIds = 1 << 22;

// Needs a current row. Returns the text index of the name in nameColumn and reads that text only
// the first time the id in idColumn is seen.
uint32_t NameOfId(CompactRows& rows, NamesById& known, int idColumn, int nameColumn)
{
    const int64_t id = storage::ColumnInt64(idColumn);
    if (id >= 0 && id < kSmallIds) {
        const auto at = static_cast<size_t>(id);
        // Grows by at least doubling, so a rising run of ids resizes rarely: at size 0, id 5 gives
        // 6 entries, and then id 9 gives max(10, 12) = 12.
        if (at >= known.Small.size())
            known.Small.resize(std::max(at + 1, known.Small.size() * 2), 0);
        if (known.Small[at] == 0)
            known.Small[at] = StoreText(rows, storage::ColumnText(nameColumn)) + 1;
        return known.Small[at] - 1;
    }
    const auto found = known.Large.constFind(id);
    if (found != known.Large.cend())
        return found.value();
    const uint32_t text = StoreText(rows, storage::ColumnText(nameColumn));
    known.Large.insert(id, text);
    return text;
}

// "  Ilford " gives "%Ilford%": the filter is found anywhere in the searched columns.
QString FilterPattern(const QString& filter)
{
    return QLatin1Char('%') + filter.trimmed() + QLatin1Char('%');
}

} // namespace

std::vector<ListColumn> AllDevTimeColumns()
{
    return {{QStringLiteral("Révélateur"), CellKind::Text}, {QStringLiteral("Film"), CellKind::Text},
            {QStringLiteral("Dilution"), CellKind::Text},   {QStringLiteral("ISO"), CellKind::Text},
            {QStringLiteral("Température"), CellKind::Temperature}, {QStringLiteral("Temps"), CellKind::Duration}};
}

std::vector<ListColumn> DeveloperDevTimeColumns()
{
    return {{QStringLiteral("Film"), CellKind::Text},
            {QStringLiteral("Dilution"), CellKind::Text},
            {QStringLiteral("ISO"), CellKind::Text},
            {QStringLiteral("Température"), CellKind::Temperature},
            {QStringLiteral("Temps"), CellKind::Duration}};
}

bool LoadAllDevTimeRows(CompactRows& rows)
{
    // Reset first, so a failed query returns empty rows that still have their kinds.
    rows = CompactRows{};
    rows.Kinds = KindsOf(AllDevTimeColumns());
    // A count first: the rows then fill memory taken once.
    ReserveRows(rows, static_cast<size_t>(std::max(0, storage::QueryScalarInt(QStringLiteral(
                                                          "SELECT COUNT(*) FROM dev_times")))));
    // Columns 1 and 3 are the developer and film ids that feed the name caches. Columns 2 and 4
    // are read only for an id not yet seen.
    if (!storage::StartQuery(QStringLiteral("SELECT t.id, t.developer_id, d.name, t.film_id, f.name, t.dilution, "
                                            "t.iso, t.temperature_c, t.duration_sec")
                             + kJoin))
        return false;
    // There is one cache per table, because a developer and a film may have the same id.
    NamesById developers;
    NamesById films;
    while (storage::NextRow()) {
        // AddRow opens the row that the Put calls then fill, in column order 0 to 5.
        AddRow(rows, storage::ColumnId(0));
        PutTextIndex(rows, 0, NameOfId(rows, developers, 1, 2));
        PutTextIndex(rows, 1, NameOfId(rows, films, 3, 4));
        PutText(rows, 2, storage::ColumnText(5));
        PutText(rows, 3, storage::ColumnText(6));
        PutNumber(rows, 4, storage::ColumnTemperature(7, std::numeric_limits<double>::quiet_NaN()));
        PutInteger(rows, 5, storage::ColumnInt(8));
    }
    // Taken before FinishQuery. A failure in the middle of the loop keeps the rows read so far,
    // sorted, and returns false.
    const bool read = storage::LastDbErrorCode() == 0;
    storage::FinishQuery();
    // Sorted here rather than by the query: the database would sort every row with its names.
    SortRows(rows, {{0, true}, {1, true}, {2, false}, {4, false}});
    return read;
}

bool LoadDeveloperDevTimeRows(int64_t developerId, CompactRows& rows)
{
    rows = CompactRows{};
    rows.Kinds = KindsOf(DeveloperDevTimeColumns());
    // An id beyond the range names no row: nothing there, and nothing failed.
    if (!storage::FitsInt32(developerId))
        return true;
    // The mark is bound before StartQuery, the order that every statement here follows.
    storage::BindInt(1, static_cast<int32_t>(developerId));
    if (!storage::StartQuery(QStringLiteral("SELECT t.id, t.film_id, f.name, t.dilution, t.iso, t.temperature_c, "
                                            "t.duration_sec")
                             + kJoin + QStringLiteral("WHERE t.developer_id = ?")))
        return false;
    NamesById films;
    while (storage::NextRow()) {
        AddRow(rows, storage::ColumnId(0));
        // The film is column 0 here, one less than in the full list, because there is no developer
        // column.
        PutTextIndex(rows, 0, NameOfId(rows, films, 1, 2));
        PutText(rows, 1, storage::ColumnText(3));
        PutText(rows, 2, storage::ColumnText(4));
        PutNumber(rows, 3, storage::ColumnTemperature(5, std::numeric_limits<double>::quiet_NaN()));
        PutInteger(rows, 4, storage::ColumnInt(6));
    }
    const bool read = storage::LastDbErrorCode() == 0;
    storage::FinishQuery();
    // Sorts by film, dilution and temperature (columns 0, 1 and 3).
    SortRows(rows, {{0, true}, {1, false}, {3, false}});
    return read;
}

std::vector<int32_t> AllDevTimesMatching(const CompactRows& rows, const QString& filter)
{
    // Searches the developer (0) and film (1) columns.
    return RowsMatching(rows, FilterPattern(filter), {0, 1});
}

std::vector<int32_t> DeveloperDevTimesMatching(const CompactRows& rows, const QString& filter)
{
    // Searches only the film column, which is column 0 in this layout.
    return RowsMatching(rows, FilterPattern(filter), {0});
}

storage::DevTimeRow DevTimeRowAt(const CompactRows& rows, size_t row)
{
    storage::DevTimeRow out;
    const size_t width = rows.Kinds.size();
    // Returns a default DevTimeRow for a row past the end or for a layout narrower than five
    // columns.
    if (row >= RowCount(rows) || width < 5)
        return out;
    // Cells are stored row after row: with width 6, row 3 starts at cell 18.
    const ListCell* cells = &rows.Cells[row * width];
    // The developer's list lacks the first column.
    const size_t first = width == 6 ? 1 : 0;
    out.Id = rows.Ids[row];
    if (first == 1)
        out.Developer = rows.Texts[cells[0].Text];
    out.Film = rows.Texts[cells[first].Text];
    out.Dilution = rows.Texts[cells[first + 1].Text];
    out.Iso = rows.Texts[cells[first + 2].Text];
    out.TemperatureC = cells[first + 3].Number;
    out.DurationSec = cells[first + 4].Integer;
    return out;
}

} // namespace tools
