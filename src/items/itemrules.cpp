/*
 * Checks a MediaRecord against the rules lib_bianma imposes and returns each failure with its
 * field and a sentence for the operator. checkItemFields needs no database: it reuses the
 * statement builders' number converters through malformed, so a record it accepts is one
 * mediaValues can convert, and it takes column widths in GBK bytes from kFields. checkItemType and
 * checkDuplicate query the database. checkItem runs them only once the field checks pass, because
 * a malformed type code makes the type query throw.
 */
#include "items/itemrules.h"

#include "core/dberror.h"
#include "core/gbk.h"
#include "data/sqltext.h"
#include "items/itemstore.h"

namespace {

// One row of kFields: the field, its caption for messages, its column width in GBK bytes (0 where
// no width check applies), and a pointer to the MediaRecord member holding its text, so the width
// loop can read every field the same way.
struct FieldInfo {
    ItemField field;
    const char* caption;
    int width;
    QString MediaRecord::*text;
};

// The columns of lib_bianma the fields go to, in the panel's order.
const FieldInfo kFields[] = {
    {ItemField::Bookid, "标准编号", 22, &MediaRecord::bookid},
    {ItemField::Name, "媒体名称", 80, &MediaRecord::name},
    {ItemField::Bookno, "索取号", 20, &MediaRecord::bookno},
    {ItemField::Type, "媒体类型", 0, &MediaRecord::jiezhi},
    {ItemField::Author, "责任者", 60, &MediaRecord::author},
    {ItemField::Publish, "出版者", 40, &MediaRecord::publish},
    {ItemField::Pdate, "出版日期", 30, &MediaRecord::pdate},
    {ItemField::Number, "数量", 0, &MediaRecord::number},
    {ItemField::Price, "价格", 0, &MediaRecord::price},
    {ItemField::RunningTime, "总片长", 0, &MediaRecord::runningTime},
    {ItemField::Subject, "主题词", 80, &MediaRecord::subject},
    {ItemField::Link, "相关连接", 128, &MediaRecord::link},
    {ItemField::Summary, "提要", 0, &MediaRecord::summary},
};

// A linear search over kFields. An unlisted field would fall back to the first row (Bookid), but
// each of the thirteen ItemField values has a row.
const FieldInfo& info(ItemField field) {
    for (const FieldInfo& f : kFields)
        if (f.field == field) return f;
    return kFields[0];
}

// The value's own rule, as the statement builders apply it.
std::optional<FieldFailure> malformed(ItemField field,
                                      QString (*writes)(const QString&, const QString&),
                                      const QString& typed) {
    // Runs the converter that mediaValues uses and ignores its result. Only the InputError it
    // throws matters; its text, which names the caption, becomes the reason.
    try {
        writes(typed, itemFieldCaption(field));
    } catch (const InputError& e) {
        return FieldFailure{field, FailureKind::Malformed, e.text()};
    }
    return std::nullopt;
}

}  // namespace

int itemFieldWidth(ItemField field) {
    return info(field).width;
}

QString itemFieldCaption(ItemField field) {
    return QString::fromUtf8(info(field).caption);
}

QString tooLongReason(const QString& caption, int width) {
    return QStringLiteral("%1不能超过%2个字节（一个汉字占两个字节）。").arg(caption).arg(width);
}

QVector<FieldFailure> checkItemFields(const MediaRecord& item) {
    QVector<FieldFailure> failures;
    const auto add = [&](std::optional<FieldFailure> failure) {
        if (failure) failures << *failure;
    };
    // A name of nothing but spaces counts as missing.
    if (item.name.trimmed().isEmpty())
        failures << FieldFailure{ItemField::Name, FailureKind::Missing,
                                 QStringLiteral("媒体名称不能为空。")};
    add(malformed(ItemField::Number, sqlInteger, item.number));
    // Text without a colon is not a combo entry, so it counts as no type chosen. For example, ""
    // or "录像带" gives Missing. With a colon, only the code before it must be an integer: "3:录像带"
    // checks "3".
    if (!item.jiezhi.contains(QLatin1Char(':')))
        failures << FieldFailure{ItemField::Type, FailureKind::Missing,
                                 QString::fromUtf8(kNoMediaType)};
    else
        add(malformed(ItemField::Type, sqlInteger, mediaTypeCode(item.jiezhi)));
    add(malformed(ItemField::Price, sqlNumber, item.price));
    add(malformed(ItemField::RunningTime, sqlInteger, item.runningTime));
    // The width loop runs after the number checks, so failures keep the panel's order. Width-0
    // fields (type, count, price, running time, summary) are skipped. At two bytes per Chinese
    // character, 21 characters in 出版者 make 42 bytes, which is over its 40.
    for (const FieldInfo& f : kFields) {
        if (f.width == 0) continue;
        // Values are stored trimmed (sqlQuote), so the trimmed text must fit.
        if (Gbk::length((item.*f.text).trimmed()) > f.width)
            failures << FieldFailure{f.field, FailureKind::TooLong,
                                     tooLongReason(QString::fromUtf8(f.caption), f.width)};
    }
    return failures;
}

// Reads the trimmed count as an int. "12" gives true and "10" gives false. "12.0" and "" give
// false because toInt fails, and a negative count gives false.
bool countLooksMistyped(const MediaRecord& item) {
    bool whole = false;
    const int count = item.number.trimmed().toInt(&whole);
    return whole && count > 10;
}

std::optional<FieldFailure> checkItemType(const MediaRecord& item) {
    // Converts the code exactly as mediaValues does, so the query looks for the value that would
    // be stored. A malformed code throws here instead of being reported.
    if (mediaTypeExists(sqlInteger(mediaTypeCode(item.jiezhi), itemFieldCaption(ItemField::Type))))
        return std::nullopt;
    return FieldFailure{ItemField::Type, FailureKind::Unknown,
                        QStringLiteral("媒体类型[%1]不存在，%2")
                            .arg(item.jiezhi.trimmed(), QString::fromUtf8(kNoMediaType))};
}

// A standard number, when present, is the only thing compared, and a repeated title is then
// allowed. The title is checked only when the number is empty. The -1 that countDuplicates gives
// for "no count" passes as no duplicate.
std::optional<FieldFailure> checkDuplicate(const MediaRecord& item, int excludeCode) {
    const QString bookid = item.bookid.trimmed();
    if (!bookid.isEmpty()) {
        if (countDuplicates(QStringLiteral("bm_bookid"), bookid, excludeCode) <= 0)
            return std::nullopt;
        return FieldFailure{ItemField::Bookid, FailureKind::Duplicate,
                            QStringLiteral("已有标准编号为[%1]的记录。").arg(bookid)};
    }
    const QString name = item.name.trimmed();
    if (name.isEmpty() || countDuplicates(QStringLiteral("bm_name"), name, excludeCode) <= 0)
        return std::nullopt;
    return FieldFailure{ItemField::Name, FailureKind::Duplicate,
                        QStringLiteral("已有媒体名称为[%1]的记录。").arg(name)};
}

// Field failures return at once without touching the database. Otherwise the type and duplicate
// checks both run, so both can be reported together.
QVector<FieldFailure> checkItem(const MediaRecord& item, int excludeCode) {
    QVector<FieldFailure> failures = checkItemFields(item);
    if (!failures.isEmpty()) return failures;
    if (const auto type = checkItemType(item)) failures << *type;
    if (const auto duplicate = checkDuplicate(item, excludeCode)) failures << *duplicate;
    return failures;
}
