/*
 * Decides after a failed statement whether the server connection was lost, and if so reopens it
 * and prepares its session again. A closed connection always counts as lost. An open one counts
 * when the error code is empty, in class 08, or a shutdown code, and a select 1 probe also fails;
 * inside a transaction the probe is skipped. sendReconnecting sends once, reopens on such a
 * failure and resends, except inside a transaction, where it throws after reconnecting instead of
 * resending.
 */
#include "data/reconnect.h"

#include <QSqlQuery>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/serversession.h"
#include "data/transaction.h"

namespace {

QString serverWords(const QSqlError& e) {
    return DbError::from(e).text().trimmed();
}

// Errors that can mean the server went away: none of the server's own codes
// (the client noticed the broken line), a connection exception, or the
// server shutting down or restarting.
bool mayBeLostConnection(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code.isEmpty() || code.startsWith(QLatin1String("08")) ||
           code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
           code == QLatin1String("57P03");
}

}  // namespace

namespace {

bool reopenIfLost(QSqlDatabase& db, Dialect::Kind kind, int lockWaitSeconds,
                  const QSqlError& failure, bool inTransaction) {
    // An embedded file does not go away the way a server does.
    if (!db.isValid() || kind == Dialect::Kind::Sqlite) return false;
    if (db.isOpen()) {
        if (!mayBeLostConnection(failure)) return false;
        // Outside a transaction, a working probe shows the line is fine and the error was the
        // statement's own.
        if (!inTransaction && QSqlQuery(db).exec(QStringLiteral("select 1"))) return false;
    }
    // Closed first, so the open below starts a new session.
    db.close();
    if (!db.open()) {
        const QString words = serverWords(db.lastError());
        db.close();
        throw DbError(QString::fromUtf8(kConnectionLost) +
                      QStringLiteral("请检查数据库服务器是否在运行、网络是否正常，然后再试一次。"
                                     "\n服务器的消息：") +
                      words);
    }
    // Session settings are applied again on the new session.
    prepareServerSession(db, kind, lockWaitSeconds);
    return true;
}

}  // namespace

bool reopenIfLost(const QSqlError& failure) {
    QSqlDatabase db = TLibDM::LibDB();
    return reopenIfLost(db, TLibDM::dialect().kind(), TLibDM::lockWaitSeconds(), failure,
                        Transaction::isOpen());
}

bool reopenIfLost(QSqlDatabase& db, Dialect::Kind kind, int lockWaitSeconds,
                  const QSqlError& failure) {
    // Callers with their own connection count as outside a transaction, so the probe always runs
    // for them while the connection is open.
    return reopenIfLost(db, kind, lockWaitSeconds, failure, false);
}

bool sendReconnecting(const std::function<bool()>& send,
                      const std::function<QSqlError()>& failure) {
    if (send()) return true;
    const QSqlError first = failure();
    if (!reopenIfLost(first)) return false;
    if (Transaction::isOpen())
        throw DbError(
            QString::fromUtf8(kConnectionLost) +
            QStringLiteral("已重新连接，但这一操作没有完成，请再做一次。\n服务器的消息：") +
            serverWords(first));
    // The retry's result is returned as is; a second failure is not retried.
    return send();
}
