#include "catalogue/itemlistmodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"

ItemListModel::ItemListModel(QObject* parent) : QSqlQueryModel(parent) {}

void ItemListModel::reload(const SqlText& sql) {
    const QString text = TLibDM::dialect().rewrite(sql.text());
    const auto send = [&] {
        setQuery(text, TLibDM::LibDB());
        return query().isActive();
    };
    // A list that could not be read is a failure, even where the driver
    // leaves its error unset (a closed connection).
    if (!sendReconnecting(send, [this] { return lastError(); })) {
        const DbError refused = DbError::from(lastError());
        clear();
        throw refused;
    }
}

int ItemListModel::code(int row) const {
    return data(index(row, 0)).toInt();
}

QString ItemListModel::title(int row) const {
    return data(index(row, 1)).toString().trimmed();
}

int ItemListModel::locate(int wanted) {
    int row = 0;
    while (true) {
        for (const int fetched = rowCount(); row < fetched; ++row) {
            const QVariant code = data(index(row, 0));
            if (!code.isNull() && code.toInt() == wanted) return row;
        }
        if (!canFetchMore()) return -1;
        fetchMore();
    }
}

int ItemListModel::fetchAllRows() {
    while (canFetchMore()) fetchMore();
    return rowCount() - 1;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 1)
        return QStringLiteral("媒体名称");
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QSqlQueryModel::headerData(section, orientation, role);
}
