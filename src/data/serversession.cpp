/*
 * Prepares each server session with its lock wait and, on PostgreSQL, standard string quoting.
 * lockWaitStatement builds the dialect's wait setting in milliseconds, and prepareServerSession
 * sends it before checking the quoting.
 */
#include "data/serversession.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"

QString lockWaitStatement(Dialect::Kind kind, int milliseconds) {
    const QString ms = QString::number(milliseconds);
    switch (kind) {
        case Dialect::Kind::Sqlite:
            return QStringLiteral("PRAGMA busy_timeout = ") + ms;
        case Dialect::Kind::Postgres:
            return QStringLiteral("SET lock_timeout = ") + ms;
        case Dialect::Kind::TransactSql:
            break;
    }
    // Transact-SQL falls through to here; for example, 30000 ms gives "SET LOCK_TIMEOUT 30000".
    return QStringLiteral("SET LOCK_TIMEOUT ") + ms;
}

void prepareServerSession(QSqlDatabase& db, Dialect::Kind kind, int lockWaitSeconds) {
    QSqlQuery q(db);
    // A data source that knows no such setting still works, waiting as it will.
    q.exec(lockWaitStatement(kind, lockWaitSeconds * 1000));
    if (kind != Dialect::Kind::Postgres) return;
    q.exec(QStringLiteral("SET standard_conforming_strings = on"));
    // The SET's own result is ignored. Only the value read back decides, so a server that quietly
    // keeps the setting off is still refused.
    if (q.exec(QStringLiteral("SHOW standard_conforming_strings")) && q.next() &&
        q.value(0).toString() == QLatin1String("on"))
        return;
    throw DbError(
        QStringLiteral("数据库服务器不接受 standard_conforming_strings = on，"
                       "本系统无法在其上安全地保存文字。请数据库管理员打开这一设置。"));
}
