/*
 * Forward-only row source over one SQL statement. open runs the statement and maps lower-cased
 * column names to their positions. next steps the cursor, and value reads a column of the current
 * row by name, ignoring case. open must be called before next and value.
 */
#include "reports/queryrows.h"

#include <QSqlError>
#include <QSqlRecord>

#include "core/dberror.h"

void QueryRows::open() {
    query_ = std::make_unique<Query>();
    query_->raw().setForwardOnly(true);
    query_->setSql(sql_);
    query_->open();
    columns_.clear();
    const QSqlRecord record = query_->raw().record();
    for (int i = 0; i < record.count(); ++i) columns_.insert(record.fieldName(i).toLower(), i);
    // first_ makes the first next() report the row that open left the query on, without advancing
    // past it.
    first_ = true;
}

bool QueryRows::next() {
    // Before open, next reports no rows.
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
    const auto it = columns_.constFind(column.toLower());
    // With no query, past the last row, or for an unknown column, value returns a null QVariant
    // instead of throwing.
    if (!query_ || query_->eof() || it == columns_.constEnd()) return QVariant();
    return query_->raw().value(*it);
}
