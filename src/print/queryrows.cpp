#include "print/queryrows.h"

#include <QSqlError>
#include <QSqlRecord>

#include "core/dberror.h"
#include "data/libdm.h"

void QueryRows::open() {
    query_ = std::make_unique<Query>();
    // A server driver loses a forward-only result when another statement
    // runs on the connection before it is read through (a report that reads
    // more per row does that), so only the embedded database reads forward.
    query_->raw().setForwardOnly(TLibDM::dialect().kind() == Dialect::Kind::Sqlite);
    query_->setSql(sql_);
    query_->open();
    columns_.clear();
    const QSqlRecord record = query_->raw().record();
    for (int i = 0; i < record.count(); ++i) columns_.insert(record.fieldName(i).toLower(), i);
    first_ = true;
}

bool QueryRows::next() {
    if (!query_) return false;
    if (first_) {
        first_ = false;
        return !query_->eof();
    }
    query_->next();
    if (!query_->eof()) return true;
    // A connection lost in the middle of the rows is an error, not the end.
    const QSqlError error = query_->raw().lastError();
    if (error.isValid()) throw DbError::from(error);
    return false;
}

QVariant QueryRows::value(const QString& column) const {
    // Reports name their columns in lower case, as the drivers give them;
    // only another spelling pays for the conversion.
    auto it = columns_.constFind(column);
    if (it == columns_.constEnd()) it = columns_.constFind(column.toLower());
    if (!query_ || query_->eof() || it == columns_.constEnd()) return QVariant();
    return query_->raw().value(*it);
}
