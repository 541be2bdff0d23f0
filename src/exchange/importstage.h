#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

#include "data/query.h"

// The accepted rows of an import, held in temporary tables of the import's
// own connection while the file is read once: the number of items is only
// known at its end, and the counter hands out their codes as one block
// then. moveInto() copies them into lib_bianma and lib_jiemu by set
// statements inside the caller's transaction, the items in their order
// numbers, codes first..first+count-1. Throws DbError.
class ImportStage {
public:
    ImportStage();
    ~ImportStage();
    ImportStage(const ImportStage&) = delete;
    ImportStage& operator=(const ImportStage&) = delete;

    struct Item {
        int jiezhi = 0;
        QString bookno, bookid, name, author, publish, pdate;
        qlonglong number = 0;
        double price = 0;
        qlonglong runningTime = 0;
        QString subject, link, date, user, summary;
    };
    struct Programme {
        qlonglong order = 0;
        QString title, link;
        qlonglong runningTime = 0;
        QString summary;
    };

    // seq: the item's place among the accepted items, from 1.
    void addItem(int seq, const Item& item);
    void addProgramme(int itemSeq, const Programme& programme);
    void moveInto(int firstCode);

private:
    // Rows go to a stage table a batch at a time: one statement for many
    // rows spares a server a round trip per row.
    class Batch {
    public:
        Batch(const QString& table, const QString& columns);
        void add(const QVariantList& row);
        void flush();

    private:
        QString insertOf(int rows) const;
        QString table_;
        QString columns_;
        int width_;
        Query full_;
        QVariantList pending_;
    };

    void dropTables();

    QString items_;
    QString programmes_;
    int programmeSeq_ = 0;
    std::optional<Batch> itemRows_;
    std::optional<Batch> programmeRows_;
};
