/*
 * Wraps a QSqlQuery on the shared LibDB connection with open, exec and next calls plus eof and
 * emptiness flags, and passes every statement through the current dialect. Backup statements go to
 * the server backup code instead. Other statements are rewritten and sent, and on failure retried
 * once through sendReconnecting, which may reopen a lost server connection. Prepared statements
 * are rewritten once at prepare; when one fails, it only reopens a lost connection for the next
 * command before throwing.
 */
#include "data/query.h"

#include <QSqlError>
#include <QSqlRecord>
#include <utility>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"
#include "data/serverbackup.h"

namespace {
[[noreturn]] void fail(const QSqlQuery& q) {
    throw DbError::from(q.lastError());
}
}  // namespace

// Bound to the connection that exists when the object is made.
Query::Query() : query_(TLibDM::LibDB()) {}

void Query::run(const QString& tsql) {
    const Dialect& dialect = TLibDM::dialect();
    if (Dialect::backupTarget(tsql)) {
        runBackupStatement(TLibDM::LibDB(), dialect.kind(), tsql);
        return;
    }
    const QString text = dialect.rewrite(tsql);
    // A statement the dialect rewrites to blank is not sent, and the query stays unexecuted.
    if (text.trimmed().isEmpty()) return;
    bool again = false;
    const auto send = [&] {
        // A reopened connection needs a query object of its own.
        if (std::exchange(again, true)) query_ = QSqlQuery(TLibDM::LibDB());
        return query_.exec(text);
    };
    if (!sendReconnecting(send, [this] { return query_.lastError(); })) fail(query_);
}

void Query::open() {
    close();
    run(sql_.text());
    active_ = true;
    // A result with no rows is both empty and at its end.
    eof_ = !query_.first();
    empty_ = eof_;
}

void Query::exec() {
    close();
    run(sql_.text());
    // The count is read before finish() releases the result.
    rowsAffected_ = query_.numRowsAffected();
    query_.finish();
}

void Query::close() {
    query_.finish();
    active_ = false;
    empty_ = true;
    eof_ = true;
}

void Query::next() {
    if (!eof_) eof_ = !query_.next();
}

void Query::first() {
    eof_ = !query_.first();
}

int Query::recordCount() {
    if (!active_ || empty_) return 0;
    // Drivers that cannot report a size return -1. The count then comes from walking to the last
    // row: at row 3 of 10 the last index 9 gives 10, and the cursor returns to row 3.
    if (query_.size() >= 0) return query_.size();
    const int at = query_.at();
    query_.last();
    const int count = query_.at() + 1;
    if (at >= 0)
        query_.seek(at);
    else
        query_.first();
    return count;
}

QVariant Query::value(const QString& column) const {
    // Reading past the end gives an invalid value, while an unknown column throws.
    if (eof_) return QVariant();
    const int index = query_.record().indexOf(column);
    if (index < 0) throw DbError(QStringLiteral("字段“%1”不存在").arg(column));
    return query_.value(index);
}

QString Query::text(const QString& column) const {
    return value(column).toString().trimmed();
}

int Query::integer(const QString& column) const {
    return value(column).toInt();
}

void Query::prepare(const QString& tsql) {
    close();
    if (!query_.prepare(TLibDM::dialect().rewrite(tsql))) fail(query_);
}

void Query::bind(const QString& placeholder, const QVariant& value) {
    query_.bindValue(placeholder, value);
}

void Query::bind(int position, const QVariant& value) {
    query_.bindValue(position, value);
}

void Query::execPrepared() {
    // A statement prepared on a connection that went away cannot be sent
    // again; the connection is reopened for the next command.
    if (!query_.exec()) {
        reopenIfLost(query_.lastError());
        fail(query_);
    }
}

int execSql(const SqlText& sql) {
    Query q;
    q.setSql(sql);
    q.exec();
    return q.rowsAffected();
}

QDate storedDate(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QDate) return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime().date();
    // Only the first ten characters are parsed, so the time in "yyyy-MM-dd hh:mm:ss" text is
    // dropped.
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}
