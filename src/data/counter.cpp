#include "data/counter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"

namespace {

// Native codes of "the lock is held": SQLITE_BUSY, PostgreSQL lock_not_available,
// SQL Server lock request time-out.
bool isLockError(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("55P03") ||
           code == QLatin1String("1222");
}

class Step {
public:
    explicit Step(QSqlDatabase db) : q_(db) {}
    void run(const QString& sql) {
        if (!q_.exec(sql)) {
            const QSqlError e = q_.lastError();
            const DbError refused = DbError::from(e);
            if (isLockError(e)) throw CounterLockedError(refused.text(), refused.nativeCode());
            throw refused;
        }
    }
    QSqlQuery& query() { return q_; }

private:
    QSqlQuery q_;
};

// The highest code in use at or above the counter's value, if any.
std::optional<int> highestCodeFrom(Step& step, int code) {
    step.run(QStringLiteral("select max(bm_code) from lib_bianma where bm_code >= %1").arg(code));
    if (!step.query().next() || step.query().value(0).isNull()) return std::nullopt;
    return step.query().value(0).toInt();
}

int readAndIncrement(Step& step) {
    step.run(QStringLiteral("select id_id from lib_bianmaid"));
    const bool hasRow = step.query().next();
    int code = hasRow ? step.query().value(0).toInt() : 1;
    // A counter left behind the codes in use (a restore, a hand edit, a
    // database without its counter row) moves past the highest of them.
    if (const auto highest = highestCodeFrom(step, code)) code = *highest + 1;
    if (hasRow)
        step.run(QStringLiteral("update lib_bianmaid set id_id = %1").arg(code + 1));
    else
        step.run(QStringLiteral("insert into lib_bianmaid (id_id) values (%1)").arg(code + 1));
    return code;
}

int sqliteCounter(QSqlDatabase db) {
    Step step(db);
    step.run(QStringLiteral("PRAGMA busy_timeout = 0"));
    struct RestoreTimeout {
        QSqlDatabase db;
        ~RestoreTimeout() { QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000")); }
    } restore{db};
    step.run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const int code = readAndIncrement(step);
        step.run(QStringLiteral("COMMIT"));
        return code;
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

int lockedCounter(QSqlDatabase db, const QStringList& before, const QString& lockStatement) {
    Step step(db);
    for (const QString& sql : before) step.run(sql);
    if (!db.transaction()) throw DbError::from(db.lastError());
    try {
        step.run(lockStatement);
        const int code = readAndIncrement(step);
        if (!db.commit()) throw DbError::from(db.lastError());
        return code;
    } catch (...) {
        db.rollback();
        throw;
    }
}

int allocateOnce() {
    QSqlDatabase db = TLibDM::LibDB();
    switch (TLibDM::dialect().kind()) {
        case Dialect::Kind::Sqlite:
            return sqliteCounter(db);
        case Dialect::Kind::Postgres:
            return lockedCounter(
                db, {}, QStringLiteral("LOCK TABLE lib_bianmaid IN ACCESS EXCLUSIVE MODE NOWAIT"));
        case Dialect::Kind::TransactSql:
            return lockedCounter(
                db, {QStringLiteral("SET LOCK_TIMEOUT 0")},
                QStringLiteral("select id_id from lib_bianmaid WITH (TABLOCKX, HOLDLOCK)"));
    }
    return 0;
}

}  // namespace

int GetMaxBianMaID() {
    try {
        return allocateOnce();
    } catch (const CounterLockedError&) {
        throw;
    } catch (const DbError& e) {
        // Nothing was taken on a connection that went away: take it again on
        // the reopened one.
        if (!reopenIfLost(
                QSqlError(QString(), e.text(), QSqlError::StatementError, e.nativeCode())))
            throw;
        return allocateOnce();
    }
}
