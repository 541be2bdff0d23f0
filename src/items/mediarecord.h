#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbError;
class QSqlRecord;

#include "core/globals.h"
#include "data/dialect.h"
#include "data/sqltext.h"

// The fields of one item as texts, the way the record panel holds them (or an
// import reads them), before anything is trimmed or checked. The media type is
// "code:name" (mediaTypeEntry).
struct MediaRecord {
    QString bookid;
    QString name;
    QString bookno;
    QString jiezhi;  // the media type combo's text, "code:name"
    QString author;
    QString publish;
    QString pdate;
    QString number;
    QString price;
    QString runningTime;  // bm_long
    QString subject;
    QString link;
    QString summary;
};

// The values of a record in the form they take in a statement: quoted texts
// and "0"-prefixed numbers. Building them checks every number, so a value
// that cannot be written is refused before anything is sent.
struct MediaValues {
    QString jiezhi;
    QString bookno;
    QString bookid;
    QString name;
    QString author;
    QString publish;
    QString pdate;
    QString number;
    QString price;
    QString runningTime;
    QString subject;
    QString link;
    QString summary;
};
MediaValues mediaValues(const MediaRecord& record);

// Media type combo entries: "3:录像带". The code is the text before the first
// colon; an entry is found by its code followed by the colon, so code 1 never
// selects the entry of code 12.
QString mediaTypeEntry(const QVariant& id, const QString& typeName);
QString mediaTypeCode(const QString& comboText);
int mediaTypeIndex(const QStringList& entries, const QVariant& code);
// The entry a typed text stands for: its code alone ("3") or with the colon
// and anything after it ("3:", "3:录音"); -1 when the text is no code.
int typedMediaTypeIndex(const QStringList& entries, const QString& typed);
inline constexpr char kNoMediaType[] = "请选择媒体类型";
// Whether lib_jiezhilx holds the type whose code value (as mediaValues
// writes it) an item is about to be saved with.
SqlText mediaTypeCountSql(const QString& jiezhiValue);
bool mediaTypeExists(const QString& jiezhiValue);

// The media type entries in jz_id order. Throws DbError.
QStringList readMediaTypeEntries();

// One stored item as the record panel shows it.
struct StoredItem {
    MediaRecord shown;   // every field as displayed but the media type
    QVariant typeCode;   // bm_jiezhi
    QString cataloguer;  // bm_user
    QString catalogued;  // bm_date, as displayed
    QString code;        // bm_code in decimal; empty when no item has the code
    QStringList state;   // the whole row as read, to see later whether it changed
};
// Throws DbError.
StoredItem readItem(const QString& codeText);

SqlText insertItemSql(const MediaValues& values, int newCode, const QDate& today,
                      const LoginRecord& cataloguer);
// bm_date and bm_user keep what the insert wrote.
SqlText updateItemSql(const MediaValues& values, int code);
SqlText deleteProgrammesSql(int code);
SqlText deleteItemSql(int code);
SqlText itemSql(const QString& codeText);
// The item read again right before it is changed, held on the server until
// the transaction ends, so no other workstation writes it in between.
SqlText itemForUpdateSql(int code, Dialect::Kind dialect);
// The row of an item as read, every column as text: what Save in Modify mode
// compares to tell whether another workstation changed the item meanwhile.
// Columns the program does not maintain count as well, so a change made with
// any other tool is seen too.
QStringList itemState(const QSqlRecord& row);
SqlText programmesSql(const QString& codeText);

// Display forms of the panel.
QString shownPrice(const QVariant& price);
QString shownTimestamp(const QVariant& moment);  // "yyyy-MM-dd HH:mm"
QString cataloguerText(const LoginRecord& login);

// What the operator reads when a save did not reach the database: the
// failure, and that the typed values are still in the edit.
QString editKeptText(const DbError& refused);
// What the operator reads when the item was stored but the list could not be
// read again afterwards: it is saved, and must not be saved a second time.
QString savedButNotListedText(const DbError& refused);
