#include "catalogue/itemlistmodel.h"

#include <algorithm>

#include "core/dberror.h"
#include "core/guard.h"

ItemListModel::ItemListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces the rows with what `read` gives; a failed read leaves the list
// empty, never the rows of an earlier one.
template <typename Read>
void ItemListModel::show(const QString& filter, Read read) {
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    startsList_ = endsList_ = true;
    stalled_ = false;
    try {
        read();
    } catch (...) {
        rows_.clear();
        startsList_ = endsList_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void ItemListModel::reload(const QString& filter) {
    show(filter, [this] {
        rows_ = readListPage(filter_, ListDirection::Forward, std::nullopt, kPageRows);
        endsList_ = rows_.size() < kPageRows;
    });
}

int ItemListModel::reloadAround(const QString& filter, int code) {
    int row = -1;
    show(filter, [this, code, &row] {
        const std::optional<ListRow> item = readListRow(filter_, code);
        if (!item) {
            rows_ = readListPage(filter_, ListDirection::Forward, std::nullopt, kPageRows);
            endsList_ = rows_.size() < kPageRows;
            return;
        }
        QList<ListRow> before = readListPage(filter_, ListDirection::Backward, item, kPageRows / 2);
        startsList_ = before.size() < kPageRows / 2;
        std::reverse(before.begin(), before.end());
        QList<ListRow> after = readListPage(filter_, ListDirection::Forward, item, kPageRows);
        endsList_ = after.size() < kPageRows;
        row = int(before.size());
        rows_ = before;
        rows_ << *item << after;
    });
    return row;
}

int ItemListModel::reloadAtEnd() {
    show(filter_, [this] {
        rows_ = readListPage(filter_, ListDirection::Backward, std::nullopt, kPageRows);
        startsList_ = rows_.size() < kPageRows;
        std::reverse(rows_.begin(), rows_.end());
    });
    return int(rows_.size()) - 1;
}

int ItemListModel::code(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).code : 0;
}

QString ItemListModel::title(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).title.toString().trimmed() : QString();
}

int ItemListModel::locate(int wanted) {
    int row = 0;
    while (true) {
        for (const int held = rowCount(); row < held; ++row)
            if (rows_.at(row).code == wanted) return row;
        if (endsList_ || !readOn()) return -1;
    }
}

int ItemListModel::fetchAllRows() {
    while (!endsList_ && readOn()) {
    }
    return rowCount() - 1;
}

bool ItemListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !endsList_ && !stalled_;
}

void ItemListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The view asks while it lays out; a failure is shown, and the view is
    // not left asking again behind the message.
    stalled_ = true;
    guard([this] { readOn(); });
}

bool ItemListModel::readOn() {
    if (endsList_) return false;
    const std::optional<ListRow> last =
        rows_.isEmpty() ? std::nullopt : std::optional<ListRow>(rows_.last());
    const QList<ListRow> more = readListPage(filter_, ListDirection::Forward, last, kPageRows);
    stalled_ = false;
    endsList_ = more.size() < kPageRows;
    if (more.isEmpty()) return false;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    rows_ << more;
    endInsertRows();
    return true;
}

int ItemListModel::readBack() {
    if (startsList_ || rows_.isEmpty()) return 0;
    QList<ListRow> earlier =
        readListPage(filter_, ListDirection::Backward, rows_.first(), kPageRows);
    startsList_ = earlier.size() < kPageRows;
    if (earlier.isEmpty()) return 0;
    std::reverse(earlier.begin(), earlier.end());
    beginInsertRows({}, 0, int(earlier.size()) - 1);
    rows_ = earlier + rows_;
    endInsertRows();
    return int(earlier.size());
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ListRow& row = rows_.at(index.row());
    return index.column() == 0 ? QVariant(row.code) : row.title;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 1 ? QStringLiteral("媒体名称") : QStringLiteral("bm_code");
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}
