/*
 * Converts between the texts the record panel holds and lib_bianma. mediaValues turns a
 * MediaRecord into statement literals, and the *Sql builders splice those literals into insert,
 * update, delete and select statements. readItem and readMediaTypeEntries turn rows back into
 * display texts. Media types travel as "code:name" combo entries, which mediaTypeEntry builds and
 * mediaTypeCode, mediaTypeIndex and typedMediaTypeIndex parse and look up. itemState snapshots a
 * whole row so updateItem can tell whether another workstation changed it. The closing functions
 * word the messages shown when a save fails.
 */
#include "items/mediarecord.h"

#include <QDateTime>
#include <QSqlRecord>

#include "core/dberror.h"
#include "core/dbfailure.h"
#include "data/query.h"

// The converters throw on a bad number, so conversion stops at the first one and no MediaValues is
// returned. Its captions are the same as kFields', so the message matches what checkItemFields
// reports.
MediaValues mediaValues(const MediaRecord& record) {
    MediaValues v;
    v.jiezhi = sqlInteger(mediaTypeCode(record.jiezhi), QStringLiteral("媒体类型"));
    v.bookno = sqlQuote(record.bookno);
    v.bookid = sqlQuote(record.bookid);
    v.name = sqlQuote(record.name);
    v.author = sqlQuote(record.author);
    v.publish = sqlQuote(record.publish);
    v.pdate = sqlQuote(record.pdate);
    v.number = sqlInteger(record.number, QStringLiteral("数量"));
    v.price = sqlNumber(record.price, QStringLiteral("价格"));
    v.runningTime = sqlInteger(record.runningTime, QStringLiteral("总片长"));
    v.subject = sqlQuote(record.subject);
    v.link = sqlQuote(record.link);
    v.summary = sqlQuote(record.summary);
    return v;
}

// The id goes through toLongLong and the name is trimmed: (3, " 录像带 ") gives "3:录像带".
QString mediaTypeEntry(const QVariant& id, const QString& typeName) {
    return QString::number(id.toLongLong()) + QLatin1Char(':') + typeName.trimmed();
}

// jiezhiValue is spliced in unquoted, so it must already be the literal sqlInteger produced.
SqlText mediaTypeCountSql(const QString& jiezhiValue) {
    return {QStringLiteral("select count(*) as iNum from lib_jiezhilx"),
            QStringLiteral("where jz_id=") + jiezhiValue};
}

bool mediaTypeExists(const QString& jiezhiValue) {
    Query q;
    q.setSql(mediaTypeCountSql(jiezhiValue));
    q.open();
    // A missing row or a null count reads as 0, which means the type does not exist.
    const bool found = q.value(QStringLiteral("iNum")).toLongLong() > 0;
    q.close();
    return found;
}

QString mediaTypeCode(const QString& comboText) {
    // Takes the text up to the first colon: "12:光盘" gives "12". Text with no colon is returned
    // whole, trimmed, so " 3 " gives "3".
    return comboText.section(QLatin1Char(':'), 0, 0).trimmed();
}

int mediaTypeIndex(const QStringList& entries, const QVariant& code) {
    // A null code means no type was stored, which gives -1. Otherwise the prefix includes the
    // colon, so code 1 matches "1:…" and never "12:…", and the first match wins.
    if (code.isNull()) return -1;
    const QString prefix = QString::number(code.toLongLong()) + QLatin1Char(':');
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).startsWith(prefix)) return i;
    return -1;
}

int typedMediaTypeIndex(const QStringList& entries, const QString& typed) {
    // "3:录音" gives code "3" and the index of the entry starting with "3:". "录音" fails toLongLong
    // and gives -1.
    const QString code = mediaTypeCode(typed);
    bool number = false;
    const qlonglong value = code.toLongLong(&number);
    return number ? mediaTypeIndex(entries, value) : -1;
}

// The column list and the value list are matched by position, so a column added to one must go to
// the same place in the other. The date is written as yyyy-MM-dd and bm_user as cataloguerText.
SqlText insertItemSql(const MediaValues& v, int newCode, const QDate& today,
                      const LoginRecord& cataloguer) {
    const QString comma = QStringLiteral(",");
    return SqlText{QStringLiteral("insert into lib_bianma("),
                   QStringLiteral("bm_code,bm_jiezhi,bm_bookno,bm_bookid,"),
                   QStringLiteral("bm_name,bm_author,bm_publish,bm_pdate,"),
                   QStringLiteral("bm_number,bm_price,bm_long,bm_subject,bm_link,"),
                   QStringLiteral("bm_date,bm_user,bm_summaary) values("),
                   QString::number(newCode) + comma,
                   v.jiezhi + comma,
                   v.bookno + comma,
                   v.bookid + comma,
                   v.name + comma,
                   v.author + comma,
                   v.publish + comma,
                   v.pdate + comma,
                   v.number + comma,
                   v.price + comma,
                   v.runningTime + comma,
                   v.subject + comma,
                   v.link + comma,
                   sqlQuote(today.toString(QStringLiteral("yyyy-MM-dd"))) + comma,
                   sqlQuote(cataloguerText(cataloguer)) + comma,
                   v.summary + QStringLiteral(")")};
}

// Each assignment ends with a comma except the last, which ends with a space before the where
// clause; a new column must keep that pattern.
SqlText updateItemSql(const MediaValues& v, int code) {
    const QString comma = QStringLiteral(",");
    return SqlText{QStringLiteral("update lib_bianma set"),
                   QStringLiteral("bm_jiezhi=") + v.jiezhi + comma,
                   QStringLiteral("bm_bookno=") + v.bookno + comma,
                   QStringLiteral("bm_bookid=") + v.bookid + comma,
                   QStringLiteral("bm_name=") + v.name + comma,
                   QStringLiteral("bm_author=") + v.author + comma,
                   QStringLiteral("bm_publish=") + v.publish + comma,
                   QStringLiteral("bm_pdate=") + v.pdate + comma,
                   QStringLiteral("bm_number=") + v.number + comma,
                   QStringLiteral("bm_price=") + v.price + comma,
                   QStringLiteral("bm_long=") + v.runningTime + comma,
                   QStringLiteral("bm_subject=") + v.subject + comma,
                   QStringLiteral("bm_link=") + v.link + comma,
                   QStringLiteral("bm_summaary=") + v.summary + QStringLiteral(" "),
                   QStringLiteral("where bm_code=") + QString::number(code)};
}

SqlText deleteProgrammesSql(int code) {
    return SqlText{QStringLiteral("delete from lib_jiemu"),
                   QStringLiteral("where jm_code=") + QString::number(code)};
}

SqlText deleteItemSql(int code) {
    return SqlText{QStringLiteral("delete from lib_bianma"),
                   QStringLiteral("where bm_code=") + QString::number(code)};
}

// Entries come in jz_id order, so combo indexes follow that order.
QStringList readMediaTypeEntries() {
    Query q;
    q.setSql(
        SqlText{QStringLiteral("select * from lib_jiezhilx "), QStringLiteral("order by jz_id")});
    q.open();
    QStringList entries;
    for (; !q.eof(); q.next())
        entries << mediaTypeEntry(q.value(QStringLiteral("jz_id")),
                                  q.text(QStringLiteral("jz_type")));
    q.close();
    return entries;
}

// The item's number, running time and code pass through toLongLong, and the price through
// shownPrice. typeCode stays a raw QVariant for mediaTypeIndex. The empty code, derived from a
// null bm_code, is what tells callers no row matched. state comes from the same row so updateItem
// can compare against it later.
StoredItem readItem(const QString& codeText) {
    Query q;
    q.setSql(itemSql(codeText));
    q.open();
    StoredItem item;
    MediaRecord& shown = item.shown;
    shown.bookid = q.text(QStringLiteral("bm_bookid"));
    shown.name = q.text(QStringLiteral("bm_name"));
    shown.bookno = q.text(QStringLiteral("bm_bookno"));
    shown.author = q.text(QStringLiteral("bm_author"));
    shown.publish = q.text(QStringLiteral("bm_publish"));
    shown.pdate = q.text(QStringLiteral("bm_pdate"));
    shown.subject = q.text(QStringLiteral("bm_subject"));
    shown.link = q.text(QStringLiteral("bm_link"));
    shown.summary = q.text(QStringLiteral("bm_summaary"));
    shown.number = QString::number(q.value(QStringLiteral("bm_number")).toLongLong());
    shown.price = shownPrice(q.value(QStringLiteral("bm_price")));
    shown.runningTime = QString::number(q.value(QStringLiteral("bm_long")).toLongLong());
    item.typeCode = q.value(QStringLiteral("bm_jiezhi"));
    item.cataloguer = q.text(QStringLiteral("bm_user"));
    item.catalogued = shownTimestamp(q.value(QStringLiteral("bm_date")));
    const QVariant code = q.value(QStringLiteral("bm_code"));
    item.code = code.isNull() ? QString() : QString::number(code.toLongLong());
    item.state = itemState(q.raw().record());
    q.close();
    return item;
}

// codeText is spliced in as is, so callers must pass a decimal code.
SqlText itemSql(const QString& codeText) {
    return SqlText{QStringLiteral("select * from lib_bianma"),
                   QStringLiteral("where bm_code=") + codeText};
}

// Each dialect has its own way of holding the row until the transaction ends: Postgres uses "for
// update" and SQL Server uses updlock and rowlock table hints.
SqlText itemForUpdateSql(int code, Dialect::Kind dialect) {
    const QString where = QStringLiteral("where bm_code=") + QString::number(code);
    switch (dialect) {
        case Dialect::Kind::Postgres:
            return SqlText{QStringLiteral("select * from lib_bianma"), where,
                           QStringLiteral("for update")};
        case Dialect::Kind::TransactSql:
            return SqlText{QStringLiteral("select * from lib_bianma with (updlock, rowlock)"),
                           where};
        case Dialect::Kind::Sqlite:
            break;
    }
    // SQLite: the transaction's first write fails if another one wrote since its read.
    return SqlText{QStringLiteral("select * from lib_bianma"), where};
}

// A null column is shown as "<null>" so it differs from an empty text. Columns are compared by
// position, and both reads use select * from lib_bianma.
QStringList itemState(const QSqlRecord& row) {
    QStringList state;
    for (int i = 0; i < row.count(); ++i)
        state << (row.isNull(i) ? QStringLiteral("<null>") : row.value(i).toString());
    return state;
}

// The item's programme titles and lengths, in jm_order.
SqlText programmesSql(const QString& codeText) {
    return SqlText{QStringLiteral("select jm_title,jm_long "), QStringLiteral("from lib_jiemu "),
                   QStringLiteral("where jm_code = ") + codeText + QStringLiteral(" "),
                   QStringLiteral("order by jm_order ")};
}

QString shownPrice(const QVariant& price) {
    // Always two decimals: 12.5 gives "12.50", and a null price gives "0.00".
    return QString::number(price.toDouble(), 'f', 2);
}

QString shownTimestamp(const QVariant& moment) {
    if (moment.isNull()) return QString();
    // Uses the driver's datetime first. Failing that, it parses the text as "yyyy-MM-dd HH:mm:ss",
    // then "yyyy-MM-dd HH:mm", then a bare date at midnight. Text matching none of these gives an
    // empty string.
    QDateTime at = moment.toDateTime();
    if (!at.isValid()) {
        const QString text = moment.toString().trimmed();
        at = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid())
            at = QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!at.isValid())
            at = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                           QTime(0, 0));
    }
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString cataloguerText(const LoginRecord& login) {
    // The login's code and name joined by one space, as insertItemSql stores them in bm_user.
    return login.code + QLatin1Char(' ') + login.name;
}

QString editKeptText(const DbError& refused) {
    // The database failure first, then the note that nothing was saved and the typed values are
    // still in the edit.
    return dbFailureText(refused.text(), refused.nativeCode()) +
           QStringLiteral("\n没有保存。您输入的内容仍在编辑中，稍后可以再按“保存”。");
}

QString savedButNotListedText(const DbError& refused) {
    // The stored item is reported first; the operator is asked not to save again, since a second
    // save would add a second item.
    return QStringLiteral(
               "资料已经保存，但保存后没能重新读出列表，列表暂时是空的。"
               "请不要再次保存，以免重复；稍后按“全部”即可看到它。\n原因：") +
           dbFailureText(refused.text(), refused.nativeCode());
}
