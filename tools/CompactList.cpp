/*
 * Holds a list's rows compactly and shows them through an item model. A CompactRows gets its Kinds
 * first, then AddRow opens each row and the Put procedures fill that last row. SortRows then sets
 * Order, and RowsMatching picks the rows whose text cells match a LIKE pattern, walking them in
 * that order. CompactListModel turns a view row into a source row, through shown_ when a filter
 * applies or through Order otherwise. PlaceRowList and FitLastColumn attach one LastColumnFitter
 * to a view, and ScrollSelectionIntoView leaves a one-shot ScrollWhenShown on a list that is still
 * hidden.
 */
#include "tools/CompactList.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

#include "storage/Collation.h"
#include "timer/Format.h"
#include "timer/RunSteps.h"

namespace tools {

namespace {

// The database refuses a LIKE pattern longer than this many UTF-8 bytes.
constexpr qsizetype kLikePatternLimit = 50000;

// The last row's cells start at Cells.size() minus the column count: with 3 columns and 2 rows,
// Cells holds 6 and column 1 is cell 4. AddRow must have run first, and the column is not checked.
ListCell& LastRowCell(CompactRows& rows, int column)
{
    return rows.Cells[rows.Cells.size() - rows.Kinds.size() + static_cast<size_t>(column)];
}

// A text up to its first NUL, as the database's LIKE reads it.
QStringView UpToNul(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? QStringView(text) : QStringView(text).left(end);
}

// The database's LIKE folds the ASCII letters of both sides and nothing else, as NOCASE does.
bool SameCharacter(char32_t p, char32_t t)
{
    return storage::FoldNoCase(p) == storage::FoldNoCase(t);
}

// A list's view, its column widths and the rule that fits its last column.
class LastColumnFitter final : public QObject {
public:
    // The fitter is a child of the view, so it is deleted with it; the viewport's resizes and the
    // scroll bar's show and hide drive the fit.
    LastColumnFitter(QTableView* view, const QList<int>& widths) : QObject(view), view_(view), widths_(widths)
    {
        view->viewport()->installEventFilter(this);
        // The vertical scroll bar takes its width from the box, or gives it back, once the view
        // has laid itself out again.
        view->verticalScrollBar()->installEventFilter(this);
        QHeaderView* header = view->horizontalHeader();
        // Fit resizes the earlier columns itself; fitting_ keeps those resizes from starting a fit
        // inside the fit.
        connect(header, &QHeaderView::sectionResized, this, [this](int section) {
            if (!fitting_ && section != LastColumn())
                Fit();
        });
        WatchModel();
    }

    void WatchModel()
    {
        // The model's signals are connected once per model; a model set on the view later is
        // picked up when FitLastColumn calls this again.
        QAbstractItemModel* model = view_->model();
        if (model == nullptr || model == watched_)
            return;
        watched_ = model;
        connect(model, &QAbstractItemModel::modelReset, this, [this] { FitLater(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { FitLater(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { FitLater(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { FitLater(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { FitLater(); });
    }

    void Fit()
    {
        // Cleared first, so that a change arriving during or after this fit queues a new one.
        pending_ = false;
        const int last = LastColumn();
        if (last < 0)
            return;
        QHeaderView* header = view_->horizontalHeader();
        fitting_ = true;
        int used = 0;
        for (int c = 0; c < last; ++c) {
            // A column of size 0 gets back its given width before the widths are summed.
            if (header->sectionSize(c) == 0 && c < widths_.size())
                header->resizeSection(c, widths_[c]);
            used += header->sectionSize(c);
        }
        // The view measures a bounded number of rows, however long the list.
        const QAbstractItemView* view = view_;
        // The last column needs the wider of its header's hint and the view's hint for its cells.
        const int content = std::max(header->sectionSizeHint(last), view->sizeHintForColumn(last));
        const int room = view_->viewport()->width() - used;
        // Example: a viewport 500 wide with earlier columns of 120 and 80 leaves a room of 300.
        // Content of 150 makes the column 300; content of 350 makes it 350, and the view scrolls
        // sideways.
        header->resizeSection(last, std::max(room, content));
        fitting_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A resize gives the new width at once; a scroll bar that shows or hides changes the width
        // only after the next layout, hence the queued fit.
        if (event->type() == QEvent::Resize && watched == view_->viewport())
            Fit();
        else if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
                 && watched == view_->verticalScrollBar())
            FitLater();
        return QObject::eventFilter(watched, event);
    }

private:
    // -1 without a model, which makes Fit do nothing.
    int LastColumn() const { return view_->model() != nullptr ? view_->model()->columnCount() - 1 : -1; }

    // Rows change one by one while a small list is refilled: one fit once they are in.
    void FitLater()
    {
        if (pending_)
            return;
        pending_ = true;
        // Queued, the fit runs once control returns to the event loop, after every row signal of
        // the refill; pending_ drops the requests that arrive in between.
        QMetaObject::invokeMethod(this, [this] { Fit(); }, Qt::QueuedConnection);
    }

    QTableView* view_;
    QList<int> widths_;
    QPointer<QAbstractItemModel> watched_;
    bool fitting_ = false;
    bool pending_ = false;
};

} // namespace

std::vector<CellKind> KindsOf(const std::vector<ListColumn>& columns)
{
    std::vector<CellKind> kinds;
    for (const ListColumn& column : columns)
        kinds.push_back(column.Kind);
    return kinds;
}

// Texts and TextIndex stay in step: a text's index is its position in Texts, so an equal text
// always gets the index stored first.
uint32_t StoreText(CompactRows& rows, const QString& text)
{
    const auto found = rows.TextIndex.constFind(text);
    if (found != rows.TextIndex.cend())
        return found.value();
    const auto index = static_cast<uint32_t>(rows.Texts.size());
    rows.Texts.push_back(text);
    rows.TextIndex.insert(text, index);
    return index;
}

void ReserveRows(CompactRows& rows, size_t count)
{
    rows.Ids.reserve(count);
    // Cells hold one entry per column for each row, so the room is count times the column count.
    rows.Cells.reserve(count * rows.Kinds.size());
}

void AddRow(CompactRows& rows, int64_t id)
{
    // The first row stores the empty text, so that the zeroed Text of an unset cell points at it.
    if (rows.Texts.empty())
        StoreText(rows, QString());   // index 0: the empty text of unset cells
    rows.Ids.push_back(id);
    // Cells made with every bit 0: text 0, the number 0 and the integer 0 alike.
    rows.Cells.resize(rows.Cells.size() + rows.Kinds.size());
}

void PutText(CompactRows& rows, int column, const QString& text)
{
    PutTextIndex(rows, column, StoreText(rows, text));
}

void PutTextIndex(CompactRows& rows, int column, uint32_t textIndex)
{
    // The Put procedures write only into the last row added, into the union member named by the
    // procedure; the column's kind is not checked here.
    LastRowCell(rows, column).Text = textIndex;
}

void PutNumber(CompactRows& rows, int column, double value)
{
    LastRowCell(rows, column).Number = value;
}

void PutInteger(CompactRows& rows, int column, int64_t value)
{
    LastRowCell(rows, column).Integer = value;
}

size_t RowCount(const CompactRows& rows)
{
    return rows.Ids.size();
}

QString CellText(const CompactRows& rows, size_t row, int column)
{
    const size_t columns = rows.Kinds.size();
    // A row or column outside the list reads as the empty text.
    if (row >= rows.Ids.size() || column < 0 || static_cast<size_t>(column) >= columns)
        return QString();
    const ListCell& cell = rows.Cells[row * columns + static_cast<size_t>(column)];
    switch (rows.Kinds[static_cast<size_t>(column)]) {
    case CellKind::Text: return cell.Text < rows.Texts.size() ? rows.Texts[cell.Text] : QString();
    case CellKind::Temperature:
        // A temperature that could not be read is shown as none.
        return std::isfinite(cell.Number) ? timer::FormatTemperature(cell.Number) + QStringLiteral(" °C") : QString();
    case CellKind::Duration:
        // A total worked out from a step that could not be read is no time.
        return cell.Integer == timer::kTotalOfUnreadableSteps ? QStringLiteral("illisible")
                                                              : timer::FormatDuration(cell.Integer);
    case CellKind::Count: return QString::number(cell.Integer);
    }
    return QString();
}

QString ElidedCellText(const QString& text)
{
    if (text.size() <= kCellTextLimit)
        return text;
    // Example: a text of 301 units is cut to 300; if unit 299 is a high surrogate, it is cut to
    // 299 so that no pair is split, and "…" follows.
    qsizetype cut = kCellTextLimit;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

bool LikeMatches(const QString& pattern, const QString& text)
{
    // A UTF-16 unit takes at most 3 UTF-8 bytes, so only a pattern longer than a third of the
    // limit can exceed it, and only then is it encoded.
    if (pattern.size() > kLikePatternLimit / 3 && pattern.toUtf8().size() > kLikePatternLimit)
        return false;
    const QStringView p = UpToNul(pattern);
    const QStringView t = UpToNul(text);
    // Greedy match that falls back to the last "%": the same answer as the database's
    // recursive search, without its depth.
    qsizetype pi = 0, ti = 0;
    qsizetype starP = -1, starT = 0;
    // Example: "a%c" against "abcbc". "a" matches and "%" notes its place. "c" fails on "b", so
    // "%" takes "b". "c" then matches the first "c", the pattern ends with text left over, and "%"
    // takes "bc" one code point at a time until the last "c" matches.
    while (ti < t.size()) {
        if (pi < p.size()) {
            qsizetype pNext = 0;
            const char32_t pc = storage::CodePointAt(p, pi, pNext);
            if (pc == U'%') {
                starP = pNext;
                starT = ti;
                pi = pNext;
                continue;
            }
            qsizetype tNext = 0;
            const char32_t tc = storage::CodePointAt(t, ti, tNext);
            if (pc == U'_' || SameCharacter(pc, tc)) {
                pi = pNext;
                ti = tNext;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // The last "%" takes one more character.
        qsizetype after = 0;
        // The "%" grows by a whole code point, so a surrogate pair is never split.
        storage::CodePointAt(t, starT, after);
        starT = after;
        ti = starT;
        pi = starP;
    }
    // Trailing "%" signs match the empty rest: "ab%%" matches "ab".
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

void SortRows(CompactRows& rows, std::initializer_list<SortKey> keys)
{
    const size_t count = RowCount(rows);
    const size_t width = rows.Kinds.size();
    // Each distinct text gets its rank once; rows then compare by numbers only.
    std::vector<uint32_t> byText(rows.Texts.size());
    for (size_t t = 0; t < byText.size(); ++t)
        byText[t] = static_cast<uint32_t>(t);
    // Texts are sorted once by the collation, and texts that compare equal share the position of
    // the first of them. Example under NOCASE: "b", "A", "a" give the ranks 2, 0, 0.
    const auto ranks = [&rows, &byText](bool noCase) {
        std::vector<uint32_t> order = byText;
        const auto compare = noCase ? storage::CompareNoCase : storage::CompareBinary;
        std::sort(order.begin(), order.end(), [&rows, compare](uint32_t a, uint32_t b) {
            return compare(rows.Texts[a], rows.Texts[b]) < 0;
        });
        std::vector<uint32_t> rank(order.size());
        uint32_t current = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (k > 0 && compare(rows.Texts[order[k - 1]], rows.Texts[order[k]]) != 0)
                current = static_cast<uint32_t>(k);
            rank[order[k]] = current;
        }
        return rank;
    };
    std::vector<uint32_t> binaryRank, noCaseRank;
    // Each rank table is built at most once, and only for a collation that some text key uses. Key
    // columns must be valid; they are not checked.
    for (const SortKey& key : keys) {
        if (rows.Kinds[static_cast<size_t>(key.Column)] != CellKind::Text)
            continue;
        std::vector<uint32_t>& rank = key.NoCase ? noCaseRank : binaryRank;
        if (rank.empty())
            rank = ranks(key.NoCase);
    }
    std::vector<int32_t> order(count);
    for (size_t r = 0; r < count; ++r)
        order[r] = static_cast<int32_t>(r);
    // Keys are tried in the order given, and the first one that differs decides. Rows equal on
    // every key fall back to their ids.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const ListCell* ca = &rows.Cells[static_cast<size_t>(a) * width];
        const ListCell* cb = &rows.Cells[static_cast<size_t>(b) * width];
        for (const SortKey& key : keys) {
            const auto column = static_cast<size_t>(key.Column);
            switch (rows.Kinds[column]) {
            case CellKind::Text: {
                const std::vector<uint32_t>& rank = key.NoCase ? noCaseRank : binaryRank;
                const uint32_t ra = rank[ca[column].Text];
                const uint32_t rb = rank[cb[column].Text];
                if (ra != rb)
                    return ra < rb;
                break;
            }
            case CellKind::Temperature: {
                // A temperature that could not be read (NaN) comes after every number: NaN
                // compares with nothing, and the sort needs a strict order.
                const double na = ca[column].Number;
                const double nb = cb[column].Number;
                if (std::isnan(na) != std::isnan(nb))
                    return std::isnan(nb);
                if (!std::isnan(na) && na != nb)
                    return na < nb;
                break;
            }
            // Duration and Count cells compare as integers.
            default:
                if (ca[column].Integer != cb[column].Integer)
                    return ca[column].Integer < cb[column].Integer;
                break;
            }
        }
        return rows.Ids[static_cast<size_t>(a)] < rows.Ids[static_cast<size_t>(b)];
    });
    // ListedRow reads this order from now on.
    rows.Order = std::move(order);
}

size_t ListedRow(const CompactRows& rows, size_t position)
{
    // With Order empty the position is the row itself; the position must be below the row count.
    return rows.Order.empty() ? position : static_cast<size_t>(rows.Order[position]);
}

std::vector<int32_t> RowsMatching(const CompactRows& rows, const QString& pattern, std::initializer_list<int> columns)
{
    std::vector<int32_t> shown;
    // A pattern too long for the database matches no row, as LikeMatches would answer for each
    // text.
    if (pattern.size() > kLikePatternLimit / 3 && pattern.toUtf8().size() > kLikePatternLimit)
        return shown;
    const size_t count = rows.Ids.size();
    // "%" alone (an empty filter) matches every text: every row, without reading one.
    if (!pattern.isEmpty() && std::all_of(pattern.begin(), pattern.end(), [](QChar c) { return c == u'%'; })) {
        shown.resize(count);
        for (size_t k = 0; k < count; ++k)
            shown[k] = static_cast<int32_t>(ListedRow(rows, k));
        return shown;
    }
    // Each distinct text is matched once, however many rows share it.
    std::vector<int8_t> verdict(rows.Texts.size(), -1);
    const auto matches = [&](uint32_t text) {
        int8_t& v = verdict[text];
        if (v < 0)
            v = LikeMatches(pattern, rows.Texts[text]) ? 1 : 0;
        return v == 1;
    };
    const size_t width = rows.Kinds.size();
    for (size_t k = 0; k < count; ++k) {
        const size_t r = ListedRow(rows, k);
        for (int column : columns) {
            // A row is taken at its first matching column, so it appears once. The columns given
            // are read as text columns.
            if (matches(rows.Cells[r * width + static_cast<size_t>(column)].Text)) {
                shown.push_back(static_cast<int32_t>(r));
                break;
            }
        }
    }
    return shown;
}

CompactListModel::CompactListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    // Set here so that even before the first SetRows the empty rows carry this list's kinds, which
    // is what Clear keeps as well.
    rows_.Kinds = Kinds();
}

int CompactListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // While every row is shown, the count is all ids; otherwise it is the chosen rows.
    return static_cast<int>(showAll_ ? rows_.Ids.size() : shown_.size());
}

int CompactListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

size_t CompactListModel::SourceRow(int row) const
{
    // A view row goes through the list order when all rows are shown, or through the chosen
    // indexes otherwise.
    return showAll_ ? ListedRow(rows_, static_cast<size_t>(row)) : static_cast<size_t>(shown_[static_cast<size_t>(row)]);
}

QVariant CompactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return ElidedCellText(CellText(rows_, SourceRow(index.row()), index.column()));
    if (role == Qt::UserRole)
        return QVariant::fromValue<qlonglong>(rows_.Ids[SourceRow(index.row())]);
    return QVariant();
}

QVariant CompactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return columns_[static_cast<size_t>(section)].Title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CompactListModel::SetRows(CompactRows rows)
{
    // The reset around the swap makes the attached views read everything again.
    beginResetModel();
    rows_ = std::move(rows);
    shown_.clear();
    showAll_ = true;
    endResetModel();
}

void CompactListModel::ShowRows(std::vector<int32_t> shown)
{
    beginResetModel();
    // The indexes are taken as given; each must be below the row count.
    shown_ = std::move(shown);
    showAll_ = false;
    endResetModel();
}

void CompactListModel::ShowAllRows()
{
    beginResetModel();
    shown_.clear();
    showAll_ = true;
    endResetModel();
}

void CompactListModel::Clear()
{
    CompactRows empty;
    empty.Kinds = Kinds();
    SetRows(std::move(empty));
}

int64_t CompactListModel::IdAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return rows_.Ids[SourceRow(row)];
}

int CompactListModel::RowOfId(int64_t id) const
{
    const int count = rowCount();
    // A linear scan over the shown rows.
    for (int row = 0; row < count; ++row)
        if (rows_.Ids[SourceRow(row)] == id)
            return row;
    return -1;
}

QString CompactListModel::TextAt(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return CellText(rows_, SourceRow(row), column);
}

QTableView* PlaceRowList(QWidget* parent, QAbstractItemModel* model, const QList<int>& widths, int x, int y, int w,
                         int h)
{
    auto* view = new QTableView(parent);
    view->setGeometry(x, y, w, h);
    view->setModel(model);
    view->setShowGrid(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->setVisible(false);
    // Every row has the same height: the view never measures a million of them.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height of 22 for every row.
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setHighlightSections(false);
    FitLastColumn(view, widths);
    return view;
}

void FitLastColumn(QTableView* view, const QList<int>& widths)
{
    QHeaderView* header = view->horizontalHeader();
    // Stretching is off so that only the fitter sets the last column's width.
    header->setStretchLastSection(false);
    for (int c = 0; c < widths.size(); ++c)
        header->resizeSection(c, widths[c]);
    LastColumnFitter* fitter = nullptr;
    // One fitter per view: a second call reuses it and adds no filter or connection. It keeps the
    // widths it was made with.
    for (QObject* child : view->children())
        if (auto* found = dynamic_cast<LastColumnFitter*>(child))
            fitter = found;
    if (fitter == nullptr)
        fitter = new LastColumnFitter(view, widths);
    fitter->WatchModel();
    // The fit runs at once so that the view starts with its widths set.
    fitter->Fit();
}

int SelectedViewRow(const QTableView* view)
{
    if (view == nullptr || view->selectionModel() == nullptr)
        return -1;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int64_t SelectedRowId(const QTableView* view)
{
    const int row = SelectedViewRow(view);
    if (row < 0)
        return 0;
    // The id is read from column 0's Qt::UserRole; it is 0 when the model gives nothing there.
    return view->model()->index(row, 0).data(Qt::UserRole).toLongLong();
}

namespace {

// Scrolls its list once, just after the list is first shown (its window may show only after a
// box asked something first), then goes.
class ScrollWhenShown : public QObject {
public:
    explicit ScrollWhenShown(QAbstractItemView* list) : QObject(list), list_(list) { list->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && event->type() == QEvent::Show) {
            // The list may be gone or hidden again by the time the queued call runs; the guarded
            // pointer turns a deleted list into null.
            const QPointer<QAbstractItemView> later(list_);
            QMetaObject::invokeMethod(
                list_,
                [later] {
                    if (later && later->isVisible())
                        ScrollSelectionIntoView(later);
                },
                Qt::QueuedConnection);
            // One-shot: the filter removes itself after the first show.
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* list_;
};

} // namespace

void ScrollSelectionIntoView(QAbstractItemView* list)
{
    // A hidden list cannot scroll yet, so the scroll is left for its first show.
    if (!list->isVisible()) {
        // One waiting scroll is enough: it scrolls to the current row of the moment it is shown.
        for (QObject* child : list->children())
            if (dynamic_cast<ScrollWhenShown*>(child) != nullptr)
                return;
        new ScrollWhenShown(list);
        return;
    }
    // The layout is brought up to date so that the scroll range already holds rows that were just
    // added.
    list->doItemsLayout();
    if (list->currentIndex().isValid())
        list->scrollTo(list->currentIndex());
}

void SelectViewRowQuietly(QTableView* view, int row)
{
    QItemSelectionModel* selection = view->selectionModel();
    {
        // With both the selection model and the view blocked, no handler sees the clearing or the
        // new selection. ClearAndSelect with Rows selects the whole row and makes it current.
        const QSignalBlocker quiet(selection);
        const QSignalBlocker quietView(view);
        selection->clearSelection();
        if (row >= 0 && row < view->model()->rowCount()) {
            const QModelIndex first = view->model()->index(row, 0);
            selection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            selection->clearCurrentIndex();
        }
    }
    // The scroll comes after the blockers end; a row outside the list leaves nothing selected and
    // nothing to scroll to.
    if (row >= 0 && row < view->model()->rowCount())
        view->scrollTo(view->model()->index(row, 0));
    // The blocked signals also kept the view from repainting the changed selection, so the
    // viewport is repainted by hand.
    view->viewport()->update();
}

} // namespace tools
