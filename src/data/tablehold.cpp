#include "data/tablehold.h"

#include <QSqlQuery>

#include "core/dberror.h"
#include "data/libdm.h"

bool isLockError(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("55P03") ||
           code == QLatin1String("1222");
}

void withTableHeld(const TableHold& hold, const std::function<void()>& work,
                   const std::function<void(const DbError& refused)>& locked) {
    QSqlDatabase db = TLibDM::LibDB();
    // The statements of the hold itself, where a lock held elsewhere shows.
    const auto run = [&](const QString& sql) {
        QSqlQuery q(db);
        if (q.exec(sql)) return;
        const QSqlError e = q.lastError();
        const DbError refused = DbError::from(e);
        if (isLockError(e)) locked(refused);
        throw refused;
    };
    const Dialect::Kind kind = TLibDM::dialect().kind();
    const QString waitMs = QString::number(hold.waitSeconds * 1000);

    if (kind == Dialect::Kind::Sqlite) {
        run(QStringLiteral("PRAGMA busy_timeout = ") + waitMs);
        struct RestoreTimeout {
            QSqlDatabase db;
            ~RestoreTimeout() { QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000")); }
        } restore{db};
        // A write transaction from the start: the database is held before the
        // work's first statement, not only once it first writes.
        run(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            work();
            run(QStringLiteral("COMMIT"));
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        return;
    }

    if (kind == Dialect::Kind::TransactSql) run(QStringLiteral("SET LOCK_TIMEOUT ") + waitMs);
    if (!db.transaction()) throw DbError::from(db.lastError());
    try {
        if (kind == Dialect::Kind::Postgres) {
            QString lock =
                QStringLiteral("LOCK TABLE %1 IN %2 MODE")
                    .arg(hold.table, hold.othersMayRead ? QStringLiteral("EXCLUSIVE")
                                                        : QStringLiteral("ACCESS EXCLUSIVE"));
            if (hold.waitSeconds > 0)
                run(QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(hold.waitSeconds));
            else
                lock += QStringLiteral(" NOWAIT");
            run(lock);
        } else {
            run(QStringLiteral("select count(*) from %1 WITH (TABLOCKX, HOLDLOCK)")
                    .arg(hold.table));
        }
        work();
        if (!db.commit()) throw DbError::from(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}
