/*
 * Writes catalogue rows for the label and card tests. ItemRow carries the fields that vary, with
 * defaults, and insertItem turns them into one lib_bianma insert with a fixed price, length, time
 * of day and user.
 */
#pragma once

#include <QDate>
#include <QString>

#include "support/testsupport.h"

// One catalogued item as the label and card tests need it.
struct ItemRow {
    int code = 0;
    QString bookno = QString();
    QString name = QString();
    int copies = 1;
    QString bookid = QString();
    QDate date{2025, 3, 14};
    QString author = QString();
    QString publish = QString();
    QString pdate = QString();
};

// A null QString becomes SQL null; any other string is quoted, even an empty one. So QString()
// gives null and "" gives ''.
inline QString sqlOrNull(const QString& text) {
    return text.isNull() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(text);
}

// With the default date, the row's date is written as '2025-03-14 10:30:00'.
inline void insertItem(const ItemRow& item) {
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, "
                              "bm_name, bm_author, bm_publish, bm_pdate, bm_number, bm_price, "
                              "bm_long, bm_date, bm_user) values "
                              "(%1, 1, %2, %3, %4, %5, %6, %7, %8, 12.5, 90, '%9 10:30:00', '甲')")
                   .arg(item.code)
                   .arg(sqlOrNull(item.bookno), sqlOrNull(item.bookid), sqlOrNull(item.name),
                        sqlOrNull(item.author), sqlOrNull(item.publish), sqlOrNull(item.pdate))
                   .arg(item.copies)
                   .arg(item.date.toString(QStringLiteral("yyyy-MM-dd"))));
}
