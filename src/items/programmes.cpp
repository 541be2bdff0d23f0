/*
 * Builds the SQL text that reads and writes an item's programme rows in lib_jiemu, checks typed
 * programme fields, and runs the writes. Every number passes through sqlInteger and every text
 * through sqlQuote before it joins a statement, so a bad number throws InputError while the
 * statement is still being built. check applies the same integer rules but collects them as
 * Failure records instead of throwing, so a caller can report every problem before calling add or
 * update.
 */
#include "items/programmes.h"

#include "core/dberror.h"
#include "core/gbk.h"
#include "data/libdm.h"
#include "data/query.h"
#include "data/transaction.h"
#include "items/itemrules.h"
#include "items/mediarecord.h"

namespace Programmes {

namespace {
// Shared by check and the statement builders, so a failure from either names the field with the
// same caption.
const QString kOrderCaption = QStringLiteral("排列次序");
const QString kRunningTimeCaption = QStringLiteral("片长(分钟)");

QString itemCodeText(const QString& itemCode) {
    return sqlInteger(itemCode, QStringLiteral("媒体编码"));
}

QString orderText(const Programme& p) {
    return sqlInteger(p.order, kOrderCaption);
}

QString runningTimeText(const Programme& p) {
    return sqlInteger(p.runningTime, kRunningTimeCaption);
}
}  // namespace

SqlText listSql(const QString& itemCode) {
    return {QStringLiteral("select jm_id,jm_code,jm_order,jm_title,jm_long,jm_link from lib_jiemu"),
            QStringLiteral("where jm_code=") + itemCodeText(itemCode),
            QStringLiteral("order by jm_order")};
}

SqlText rowSql(int id) {
    return {QStringLiteral("select * from lib_jiemu"),
            QStringLiteral("where jm_id=") + QString::number(id)};
}

SqlText insertSql(const QString& itemCode, const Programme& p) {
    const QString code = itemCodeText(itemCode);
    const QString order = orderText(p);
    const QString runningTime = runningTimeText(p);
    return {QStringLiteral("insert into lib_jiemu("),
            QStringLiteral("jm_code,jm_order,jm_title,jm_link,"),
            QStringLiteral("jm_long,jm_summaary) values("),
            code + QLatin1Char(','),
            order + QLatin1Char(','),
            sqlQuote(p.title) + QLatin1Char(','),
            sqlQuote(p.link) + QLatin1Char(','),
            runningTime + QLatin1Char(','),
            sqlQuote(p.summary) + QLatin1Char(')')};
}

SqlText updateSql(int id, const Programme& p) {
    const QString order = orderText(p);
    const QString runningTime = runningTimeText(p);
    return {QStringLiteral("update lib_jiemu set"),
            QStringLiteral("jm_order=") + order + QLatin1Char(','),
            QStringLiteral("jm_title=") + sqlQuote(p.title) + QLatin1Char(','),
            QStringLiteral("jm_link=") + sqlQuote(p.link) + QLatin1Char(','),
            QStringLiteral("jm_long=") + runningTime + QLatin1Char(','),
            QStringLiteral("jm_summaary=") + sqlQuote(p.summary) + QLatin1Char(' '),
            QStringLiteral("where jm_id=") + QString::number(id)};
}

SqlText deleteSql(int id) {
    return {QStringLiteral("delete from lib_jiemu"),
            QStringLiteral("where jm_id=") + QString::number(id)};
}

// Failures come in a fixed order: blank title, order, running time, then title length and link
// length. A blank title gives only the first failure, because its trimmed length is 0.
QVector<Failure> check(const Programme& p) {
    QVector<Failure> failures;
    if (p.title.trimmed().isEmpty())
        failures << Failure{Field::Title, QStringLiteral("媒体节目标题不能为空。")};
    // Calls sqlInteger only for its throw: the converted text is dropped, and the InputError's
    // text becomes the failure reason.
    const auto whole = [&](Field field, const QString& typed, const QString& caption) {
        try {
            sqlInteger(typed, caption);
        } catch (const InputError& e) {
            failures << Failure{field, e.text()};
        }
    };
    whole(Field::Order, p.order, kOrderCaption);
    whole(Field::RunningTime, p.runningTime, kRunningTimeCaption);
    // Counts GBK bytes of the trimmed text, and most Chinese characters take two bytes each, so a
    // title of 41 such characters counts 82 and fails the limit of 80.
    const auto fits = [&](Field field, const QString& text, const QString& caption, int width) {
        if (Gbk::length(text.trimmed()) > width)
            failures << Failure{field, tooLongReason(caption, width)};
    };
    fits(Field::Title, p.title, QStringLiteral("标题"), 80);
    fits(Field::Link, p.link, QStringLiteral("相关连接"), 128);
    return failures;
}

bool add(const QString& itemCode, const Programme& programme) {
    // Built before the transaction opens, so an InputError from a bad number leaves the database
    // untouched.
    const SqlText statement = insertSql(itemCode, programme);
    Transaction both;
    Query item;
    // Reads the item row with itemForUpdateSql in the connected dialect's form, so the item is
    // held while the programme is inserted.
    item.setSql(itemForUpdateSql(itemCode.toInt(), TLibDM::dialect().kind()));
    item.open();
    // An empty result means the item is gone; returning here skips the commit, so nothing is
    // stored.
    if (item.isEmpty()) return false;
    item.close();
    execSql(statement);
    both.commit();
    return true;
}

bool update(int id, const Programme& programme) {
    // A result of zero, as when no row has this id, gives false.
    return execSql(updateSql(id, programme)) > 0;
}

void remove(int id) {
    execSql(deleteSql(id));
}

}  // namespace Programmes
