#include "data/worktable.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"
#include "data/libdm.h"

namespace {

constexpr int kWaitSeconds = 30;

// Native codes of "another connection holds it": SQLITE_BUSY, PostgreSQL
// lock_not_available, SQL Server lock request time-out.
bool isLockError(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("55P03") ||
           code == QLatin1String("1222");
}

void run(QSqlDatabase db, const QString& table, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql)) return;
    const QSqlError e = q.lastError();
    const DbError refused = DbError::from(e);
    if (isLockError(e))
        throw DbError(QStringLiteral("另一台工作站正在使用打印表 %1，请稍后再试。\n%2")
                          .arg(table, refused.text()),
                      refused.nativeCode());
    throw refused;
}

void inSqliteTransaction(QSqlDatabase db, const QString& table, const std::function<void()>& work) {
    run(db, table, QStringLiteral("PRAGMA busy_timeout = %1").arg(kWaitSeconds * 1000));
    struct RestoreTimeout {
        QSqlDatabase db;
        ~RestoreTimeout() { QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000")); }
    } restore{db};
    // A write transaction from the start: the database is held before the
    // table is emptied, not only once the first row is written.
    run(db, table, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        run(db, table, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void inLockedTransaction(QSqlDatabase db, const QString& table, const QStringList& holdTable,
                         const std::function<void()>& work) {
    if (!db.transaction()) throw DbError::from(db.lastError());
    try {
        for (const QString& sql : holdTable) run(db, table, sql);
        work();
        if (!db.commit()) throw DbError::from(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}

}  // namespace

void withWorkTableHeld(const QString& table, const std::function<void()>& work) {
    QSqlDatabase db = TLibDM::LibDB();
    switch (TLibDM::dialect().kind()) {
        case Dialect::Kind::Sqlite:
            inSqliteTransaction(db, table, work);
            return;
        case Dialect::Kind::Postgres:
            // Exclusive mode still lets others read the table, but no one
            // else can take it or write to it until this transaction ends.
            inLockedTransaction(db, table,
                                {QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(kWaitSeconds),
                                 QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table)},
                                work);
            return;
        case Dialect::Kind::TransactSql:
            run(db, table, QStringLiteral("SET LOCK_TIMEOUT %1").arg(kWaitSeconds * 1000));
            inLockedTransaction(
                db, table,
                {QStringLiteral("select count(*) from %1 WITH (TABLOCKX, HOLDLOCK)").arg(table)},
                work);
            return;
    }
}
