#include "data/counter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <stdexcept>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"
#include "data/tablehold.h"

namespace {

class Step {
public:
    explicit Step(QSqlDatabase db) : q_(db) {}
    void run(const QString& sql) {
        if (!q_.exec(sql)) throw DbError::from(q_.lastError());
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

int readAndAdvance(Step& step, int count) {
    step.run(QStringLiteral("select id_id from lib_bianmaid"));
    const bool hasRow = step.query().next();
    int code = hasRow ? step.query().value(0).toInt() : 1;
    // A counter left behind the codes in use (a restore, a hand edit, a
    // database without its counter row) moves past the highest of them.
    if (const auto highest = highestCodeFrom(step, code)) code = *highest + 1;
    if (hasRow)
        step.run(QStringLiteral("update lib_bianmaid set id_id = %1").arg(code + count));
    else
        step.run(QStringLiteral("insert into lib_bianmaid (id_id) values (%1)").arg(code + count));
    return code;
}

// Nobody else reads the counter while it is held. Another workstation holds
// it for a few milliseconds per code, so a short wait gets it; a counter
// still held after that is refused and the operator decides whether to try
// again.
int allocateOnce(int count) {
    int code = 0;
    withTableHeld(
        {.table = QStringLiteral("lib_bianmaid"),
         .othersMayRead = false,
         .waitSeconds = kCounterWaitSeconds},
        [&code, count] {
            Step step(TLibDM::LibDB());
            code = readAndAdvance(step, count);
        },
        [](const DbError& refused) {
            throw CounterLockedError(refused.text(), refused.nativeCode());
        });
    return code;
}

}  // namespace

int GetMaxBianMaID() {
    return allocateCodeBlock(1);
}

int allocateCodeBlock(int count) {
    if (count < 1) throw std::invalid_argument("allocateCodeBlock: count must be positive");
    try {
        return allocateOnce(count);
    } catch (const CounterLockedError&) {
        throw;
    } catch (const DbError& e) {
        // Nothing was taken on a connection that went away: take it again on
        // the reopened one.
        if (!reopenIfLost(
                QSqlError(QString(), e.text(), QSqlError::StatementError, e.nativeCode())))
            throw;
        return allocateOnce(count);
    }
}
