#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "catalogue/itempages.h"

// The catalogue's item list (bm_code, bm_name): a stretch of the list held in
// memory and read on a page at a time at either end as the operator moves,
// so opening the list, or finding a saved item again, reads a page or two
// however long the list is.
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;

    explicit ItemListModel(QObject* parent = nullptr);

    // filter: the condition that narrows the list, empty for all items. Each
    // shows the list afresh; a refused read leaves it empty and throws DbError.
    // From the first row:
    void reload(const QString& filter);
    // Around the item; its row, or -1 (shown from the first row) when the
    // filter does not list it:
    int reloadAround(const QString& filter, int code);
    // With the filter in use, from the first row:
    void reloadAtStart() { reload(filter_); }
    // With the filter in use, the last rows; the last row, or -1:
    int reloadAtEnd();

    bool isEmpty() const { return held_.rows.isEmpty(); }
    int code(int row) const;
    QString title(int row) const;
    // The row of the item with this code, reading on as needed; -1 when it
    // is not listed after the rows held.
    int locate(int code);
    // Reads every remaining row; the last row, or -1 for an empty list.
    int fetchAllRows();

    // Reading on past the last row held: the view asks for it as it scrolls.
    // A read that fails is reported once and not repeated until a command
    // asks for it (readOn) or the list is shown afresh.
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;
    // The same on command; throws DbError. Whether rows were added.
    bool readOn();
    // Rows before the first one held; reading them adds them at the top and
    // returns how many were added. Throws DbError.
    bool startsList() const { return held_.startsList; }
    bool endsList() const { return held_.endsList; }
    int readBack();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The stretch of the list held, and whether it reaches the list's ends.
    struct Held {
        QList<ListRow> rows;
        bool startsList = true;
        bool endsList = true;
    };
    template <typename Read>
    void show(const QString& filter, Read read);
    Held firstPage() const;

    QString filter_;
    Held held_;
    bool stalled_ = false;  // the last read on failed
};
