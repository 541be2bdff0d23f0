#pragma once

#include <QSqlQueryModel>

#include "data/sqltext.h"

// The catalogue's item list (bm_code, bm_name). Rows are fetched from the
// database as the view needs them, so a long list opens at once.
class ItemListModel : public QSqlQueryModel {
    Q_OBJECT
public:
    explicit ItemListModel(QObject* parent = nullptr);

    // Runs the list statement. A refused statement leaves the list empty and
    // throws DbError.
    void reload(const SqlText& sql);
    bool isEmpty() const { return rowCount() == 0; }
    int code(int row) const;
    QString title(int row) const;
    // The row of the item with this code, fetching further rows as needed;
    // -1 when it is not listed.
    int locate(int code);
    // Fetches every remaining row; the last row, or -1 for an empty list.
    int fetchAllRows();

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};
