/*
 * Opens a transaction on LibDB when constructed and rolls it back in the destructor unless commit
 * succeeded. A file-wide counter lets isOpen report whether any is under way.
 */
#include "data/transaction.h"

#include <QSqlError>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"

namespace {
int openTransactions = 0;
}

Transaction::Transaction() {
    QSqlDatabase db = TLibDM::LibDB();
    if (!sendReconnecting([&db] { return db.transaction(); }, [&db] { return db.lastError(); }))
        throw DbError::from(db.lastError());
    open_ = true;
    ++openTransactions;
}

Transaction::~Transaction() {
    if (!open_) return;
    --openTransactions;
    TLibDM::LibDB().rollback();
}

void Transaction::commit() {
    QSqlDatabase db = TLibDM::LibDB();
    if (!db.commit()) throw DbError::from(db.lastError());
    // A commit that throws leaves open_ set, so the destructor still rolls back and lowers the
    // counter.
    open_ = false;
    --openTransactions;
}

bool Transaction::isOpen() {
    return openTransactions > 0;
}
