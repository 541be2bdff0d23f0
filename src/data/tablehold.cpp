#include "data/tablehold.h"

#include <QSqlQuery>
#include <optional>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/serversession.h"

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
    const int waitMs = hold.waitSeconds * 1000;
    // The hold waits its own time; afterwards the session waits as usual.
    struct RestoreWait {
        QSqlDatabase db;
        Dialect::Kind kind;
        ~RestoreWait() {
            QSqlQuery(db).exec(lockWaitStatement(kind, TLibDM::lockWaitSeconds() * 1000));
        }
    };

    if (kind == Dialect::Kind::Sqlite) {
        run(lockWaitStatement(kind, waitMs));
        const RestoreWait restore{db, kind};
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

    std::optional<RestoreWait> restore;
    if (kind == Dialect::Kind::TransactSql) {
        run(lockWaitStatement(kind, waitMs));
        restore.emplace(db, kind);
    }
    if (!db.transaction()) throw DbError::from(db.lastError());
    try {
        if (kind == Dialect::Kind::Postgres) {
            const QString lock =
                QStringLiteral("LOCK TABLE %1 IN %2 MODE")
                    .arg(hold.table, hold.othersMayRead ? QStringLiteral("EXCLUSIVE")
                                                        : QStringLiteral("ACCESS EXCLUSIVE"));
            // lock_timeout 0 would mean no limit; NOWAIT is not waiting at all.
            if (hold.waitSeconds > 0) {
                run(QStringLiteral("SET LOCAL lock_timeout = %1").arg(waitMs));
                run(lock);
            } else {
                run(lock + QStringLiteral(" NOWAIT"));
            }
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
