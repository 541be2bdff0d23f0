/*
 * Holds one contiguous stretch of the item list in held_ and grows it a page at a time through
 * readListPage. readOn appends rows after the last held row, readBack prepends rows before the
 * first, and each reload resets the model through show. startsList and endsList record whether the
 * stretch already reaches an end of the list, so growing stops there without another read. filter_
 * is kept from the last show and reused by every later read. stalled_ stops the view's automatic
 * fetchMore after a failed read.
 */
#include "catalogue/itemlistmodel.h"

#include <algorithm>

#include "core/dberror.h"
#include "core/guard.h"

ItemListModel::ItemListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces the rows with what `read` gives; a failed read leaves the list
// empty, never the rows of an earlier one.
template <typename Read>
void ItemListModel::show(const QString& filter, Read read) {
    // held_ is cleared inside the reset, before read runs, so a throw leaves an empty list.
    // endResetModel is still called before rethrowing so the begin/end pair stays matched.
    beginResetModel();
    // Set before read runs, because the read lambdas take the filter from filter_.
    filter_ = filter;
    held_ = {};
    stalled_ = false;
    try {
        held_ = read();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

ItemListModel::Held ItemListModel::firstPage() const {
    Held first;
    first.rows = readListPage(filter_, ListDirection::Forward, std::nullopt, kPageRows);
    // A short page marks the list's end; for example, 100 of 256 rows. An exactly full last page
    // leaves endsList false, and the next readOn then finds nothing and sets it.
    first.endsList = first.rows.size() < kPageRows;
    return first;
}

void ItemListModel::reload(const QString& filter) {
    show(filter, [this] { return firstPage(); });
}

int ItemListModel::reloadAround(const QString& filter, int code) {
    int row = -1;
    // row stays -1 when the filter does not list the item, because the firstPage fallback never
    // sets it.
    show(filter, [this, code, &row] {
        const std::optional<ListRow> item = readListRow(filter_, code);
        if (!item) return firstPage();
        Held around;
        // Up to 128 rows before the item are read nearest first, then reversed into list order.
        // Their count is the item's row: 128 earlier rows put the item at row 128.
        around.rows = readListPage(filter_, ListDirection::Backward, item, kPageRows / 2);
        around.startsList = around.rows.size() < kPageRows / 2;
        std::reverse(around.rows.begin(), around.rows.end());
        row = int(around.rows.size());
        const QList<ListRow> after = readListPage(filter_, ListDirection::Forward, item, kPageRows);
        around.endsList = after.size() < kPageRows;
        around.rows << *item << after;
        return around;
    });
    return row;
}

int ItemListModel::reloadAtEnd() {
    show(filter_, [this] {
        Held last;
        last.rows = readListPage(filter_, ListDirection::Backward, std::nullopt, kPageRows);
        last.startsList = last.rows.size() < kPageRows;
        std::reverse(last.rows.begin(), last.rows.end());
        return last;
    });
    return int(held_.rows.size()) - 1;
}

int ItemListModel::code(int row) const {
    return row >= 0 && row < held_.rows.size() ? held_.rows.at(row).code : 0;
}

QString ItemListModel::title(int row) const {
    return row >= 0 && row < held_.rows.size() ? held_.rows.at(row).title.toString().trimmed()
                                               : QString();
}

// row keeps its value across passes, so each scan after a readOn resumes where the previous one
// stopped. Only rows at or after the held stretch are searched.
int ItemListModel::locate(int wanted) {
    int row = 0;
    while (true) {
        for (const int held = rowCount(); row < held; ++row)
            if (held_.rows.at(row).code == wanted) return row;
        if (!readOn()) return -1;
    }
}

int ItemListModel::fetchAllRows() {
    // Each pass appends one page. The loop stops at the end of the list or after an empty page.
    while (readOn()) {
    }
    return rowCount() - 1;
}

bool ItemListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !held_.endsList && !stalled_;
}

void ItemListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The view asks while it lays out; a failure is shown, and the view is
    // not left asking again behind the message.
    stalled_ = true;
    // readOn clears stalled_ only once its read has returned. A read that throws therefore leaves
    // stalled_ set and canFetchMore false.
    guard([this] { readOn(); });
}

bool ItemListModel::readOn() {
    if (held_.endsList) return false;
    // With no row held, reading starts from the list's first row.
    const std::optional<ListRow> last =
        held_.rows.isEmpty() ? std::nullopt : std::optional<ListRow>(held_.rows.last());
    const QList<ListRow> more = readListPage(filter_, ListDirection::Forward, last, kPageRows);
    stalled_ = false;
    // Set before the empty check, so an empty page also marks the end.
    held_.endsList = more.size() < kPageRows;
    if (more.isEmpty()) return false;
    // For example, 300 held rows plus 256 more inserts rows 300 to 555.
    beginInsertRows({}, int(held_.rows.size()), int(held_.rows.size() + more.size()) - 1);
    held_.rows << more;
    endInsertRows();
    return true;
}

int ItemListModel::readBack() {
    // With nothing held there is no first row to read back from.
    if (held_.startsList || held_.rows.isEmpty()) return 0;
    QList<ListRow> earlier =
        readListPage(filter_, ListDirection::Backward, held_.rows.first(), kPageRows);
    held_.startsList = earlier.size() < kPageRows;
    if (earlier.isEmpty()) return 0;
    // Backward pages arrive nearest first, so they are reversed before being prepended. Row
    // indexes the caller holds shift down by the returned count.
    std::reverse(earlier.begin(), earlier.end());
    beginInsertRows({}, 0, int(earlier.size()) - 1);
    held_.rows = earlier + held_.rows;
    endInsertRows();
    return int(earlier.size());
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(held_.rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= held_.rows.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ListRow& row = held_.rows.at(index.row());
    // Column 0 is the code; any other column is the title as stored, not trimmed as title()
    // returns it.
    return index.column() == 0 ? QVariant(row.code) : row.title;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 1 ? QStringLiteral("媒体名称") : QStringLiteral("bm_code");
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}
