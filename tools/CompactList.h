#pragma once
// The lists of development times and of scenarios, held compactly so that a table of a million
// rows opens and filters at once: each row keeps its id and one small cell per column (a number,
// or the index of a text stored once for the whole list), and one item model shows them to any
// number of views. Also the rule that lets a list's columns fit its box.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

class QAbstractItemView;
class QTableView;

namespace tools {

// How a cell's value is shown.
enum class CellKind : uint8_t {
    Text,          // a text as stored
    Temperature,   // as timer::FormatTemperature shows it, followed by " °C"
    Duration,      // MM:SS, or HH:MM:SS from one hour up
    Count,         // a whole number
};

struct ListColumn {
    QString Title;
    CellKind Kind = CellKind::Text;
};

union ListCell {
    uint32_t Text;   // index into CompactRows::Texts
    double Number;
    int64_t Integer;
};

// Rows of a list: ids, cells row after row, and every distinct text once.
struct CompactRows {
    std::vector<CellKind> Kinds;   // one per column
    std::vector<int64_t> Ids;
    std::vector<ListCell> Cells;
    std::vector<QString> Texts;
    QHash<QString, uint32_t> TextIndex;
    // The rows in list order, as indexes; empty while the list order is the order of adding.
    std::vector<int32_t> Order;
};

// The kinds of the columns, for filling a CompactRows of a list of them.
std::vector<CellKind> KindsOf(const std::vector<ListColumn>& columns);
// The index of the text in the list's texts, added when new.
uint32_t StoreText(CompactRows& rows, const QString& text);
// Room for that many rows, so that a long list is not copied while it grows.
void ReserveRows(CompactRows& rows, size_t count);
// Appends a row of that id; its cells are set by the Put... procedures, unset ones read as
// the empty text or 0.
void AddRow(CompactRows& rows, int64_t id);
void PutText(CompactRows& rows, int column, const QString& text);
void PutTextIndex(CompactRows& rows, int column, uint32_t textIndex);
void PutNumber(CompactRows& rows, int column, double value);
void PutInteger(CompactRows& rows, int column, int64_t value);
size_t RowCount(const CompactRows& rows);
// The cell as the list shows it, whole.
QString CellText(const CompactRows& rows, size_t row, int column);

// The longest text a cell shows; a longer one is cut there and ends with "…", so that a name of
// millions of characters never reaches the text layout.
constexpr int kCellTextLimit = 300;
QString ElidedCellText(const QString& text);

// The database's LIKE: "%" any run of characters, "_" one character, ASCII letters compared
// without case, no escape character; a pattern longer than the database accepts matches nothing.
bool LikeMatches(const QString& pattern, const QString& text);
// One key of a row order: a text column in the database's BINARY or NOCASE order
// (storage/Collation.h), or a number column.
struct SortKey {
    int Column = 0;
    bool NoCase = false;
};
// Sets the list order of the rows to the order of the keys, as the database's ORDER BY would
// give it; rows equal on every key by their ids.
void SortRows(CompactRows& rows, std::initializer_list<SortKey> keys);
// The row at that position of the list order.
size_t ListedRow(const CompactRows& rows, size_t position);

// Indexes of the rows, in list order, where one of the text columns matches the pattern.
std::vector<int32_t> RowsMatching(const CompactRows& rows, const QString& pattern, std::initializer_list<int> columns);

// The item model of such a list: the display text of every cell (elided), and the row's id under
// Qt::UserRole in every column. It shows all its rows, or the chosen ones in the chosen order.
class CompactListModel final : public QAbstractTableModel {
public:
    CompactListModel(std::vector<ListColumn> columns, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces every row; all of them are shown.
    void SetRows(CompactRows rows);
    // Shows only these rows (indexes into Rows()), in this order; ShowAllRows, all in list order.
    void ShowRows(std::vector<int32_t> shown);
    void ShowAllRows();
    void Clear();

    const CompactRows& Rows() const { return rows_; }
    // Column kinds ready for filling a CompactRows of this list.
    std::vector<CellKind> Kinds() const { return KindsOf(columns_); }
    // Id of the shown row; 0 outside the list.
    int64_t IdAt(int row) const;
    // The shown row of that id; -1 when it is not shown.
    int RowOfId(int64_t id) const;
    // The cell's text, whole.
    QString TextAt(int row, int column) const;

private:
    size_t SourceRow(int row) const;

    std::vector<ListColumn> columns_;
    CompactRows rows_;
    std::vector<int32_t> shown_;
    bool showAll_ = true;
};

// A multi-column list of read-only rows, selected whole, one at a time, with grid lines, over
// the model; columns of the given widths, fitted by FitLastColumn.
QTableView* PlaceRowList(QWidget* parent, QAbstractItemModel* model, const QList<int>& widths, int x, int y, int w,
                         int h);
// Keeps the widths of every column but the last; the last takes the room that remains in the
// list's box (with or without its vertical scroll bar), never less than its content needs. Kept
// up to date while rows come and go and the box changes.
void FitLastColumn(QTableView* view, const QList<int>& widths);

// Scrolls the list so that its current row is in view. A refill leaves the list's scroll range
// as it was until the next layout (a new last row would stay just below the view), and a list
// not shown yet has no size to scroll in: the layout is brought up to date first, and a hidden
// list scrolls once it is shown.
void ScrollSelectionIntoView(QAbstractItemView* list);
// Row id of the view's selected row; 0 when no row is selected.
int64_t SelectedRowId(const QTableView* view);
// The view's selected row; -1 when none.
int SelectedViewRow(const QTableView* view);
// Selects the row (none for -1) and shows it, without raising the selection's handlers.
void SelectViewRowQuietly(QTableView* view, int row);

} // namespace tools
