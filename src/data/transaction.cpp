#include "data/transaction.h"

#include <QSqlError>

#include "core/dberror.h"
#include "data/libdm.h"

Transaction::Transaction() {
    QSqlDatabase db = TLibDM::LibDB();
    if (!db.transaction()) throw DbError::from(db.lastError());
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) TLibDM::LibDB().rollback();
}

void Transaction::commit() {
    QSqlDatabase db = TLibDM::LibDB();
    if (!db.commit()) throw DbError::from(db.lastError());
    open_ = false;
}
