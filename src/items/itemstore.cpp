/*
 * Writes items to lib_bianma by running the statements mediarecord.cpp builds. It adds the
 * transaction and the row lock that stop workstations from overwriting each other's edits, and it
 * keeps programmes from outliving their item.
 */
#include "items/itemstore.h"

#include <QSqlRecord>

#include "data/counter.h"
#include "data/libdm.h"
#include "data/query.h"
#include "data/searchcondition.h"
#include "data/transaction.h"

// Takes the code from the counter before anything is sent, so a locked counter stores nothing.
int addItem(const MediaValues& values, const QDate& today, const LoginRecord& cataloguer) {
    const int code = GetMaxBianMaID();
    execSql(insertItemSql(values, code, today, cataloguer));
    return code;
}

// Reads the row again inside the transaction through itemForUpdateSql, which holds it on Postgres
// and SQL Server. It then compares the row column by column with stateAsRead and returns without
// writing on any difference. Commit happens only on the Written path.
ItemUpdate updateItem(const MediaValues& values, int code, const QStringList& stateAsRead) {
    Transaction check;
    Query again;
    again.setSql(itemForUpdateSql(code, TLibDM::dialect().kind()));
    again.open();
    if (again.isEmpty()) return ItemUpdate::DeletedMeanwhile;
    if (itemState(again.raw().record()) != stateAsRead) return ItemUpdate::ChangedMeanwhile;
    again.close();
    // Zero rows updated means the row disappeared between the read and the write.
    if (execSql(updateItemSql(values, code)) == 0) return ItemUpdate::DeletedMeanwhile;
    check.commit();
    return ItemUpdate::Written;
}

// A single statement with no read or transaction; zero affected rows is taken to mean the item is
// gone.
ItemUpdate overwriteItem(const MediaValues& values, int code) {
    return execSql(updateItemSql(values, code)) == 0 ? ItemUpdate::DeletedMeanwhile
                                                     : ItemUpdate::Written;
}

void deleteItem(int code) {
    // An item never loses its programmes without going itself.
    Transaction both;
    // Programmes go before the item, and commit follows only when both deletes have run.
    execSql(deleteProgrammesSql(code));
    execSql(deleteItemSql(code));
    both.commit();
}

QString duplicateCondition(const QString& column, const QString& value) {
    return SearchCondition::textComparison(column, QStringLiteral("="), value);
}

// For example, ("bm_name", "X", 42) selects the count where the name matches and bm_code<>42;
// excludeCode 0 adds no such clause.
SqlText duplicateCountSql(const QString& column, const QString& value, int excludeCode) {
    SqlText sql{QStringLiteral("select count(*) as iNum from lib_bianma"),
                QStringLiteral("where ") + duplicateCondition(column, value)};
    if (excludeCode != 0) sql << QStringLiteral("and bm_code<>") + QString::number(excludeCode);
    return sql;
}

qlonglong countDuplicates(const QString& column, const QString& value, int excludeCode) {
    Query q;
    q.setSql(duplicateCountSql(column, value, excludeCode));
    q.open();
    const QVariant found = q.value(QStringLiteral("iNum"));
    q.close();
    // A missing or null count gives -1, so callers can tell it apart from a real zero.
    return found.isNull() ? -1 : found.toLongLong();
}
