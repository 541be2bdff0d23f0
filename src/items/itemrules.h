#pragma once

#include <QString>
#include <QVector>
#include <optional>

#include "items/mediarecord.h"

// The rules a catalogued item obeys wherever it comes from (the record panel,
// an import, the catalogue on the web): plain values in, every failing field
// with its reason out, so a caller can mark the cells or fields concerned.

enum class ItemField {
    Bookid,
    Name,
    Bookno,
    Type,
    Author,
    Publish,
    Pdate,
    Number,
    Price,
    RunningTime,
    Subject,
    Link,
    Summary
};

enum class FailureKind {
    Missing,    // a required value is empty
    Malformed,  // not a number of the kind the column takes, or beyond its range
    TooLong,    // wider than its column in GBK bytes
    Unknown,    // a media type lib_jiezhilx does not hold
    Duplicate,  // another item holds the same standard number or title
};

struct FieldFailure {
    ItemField field;
    FailureKind kind;
    QString reason;  // a sentence for the operator
};

// The column width in GBK bytes of a text field; 0 for fields that are not
// width-limited texts.
int itemFieldWidth(ItemField field);
QString itemFieldCaption(ItemField field);
// The reason given for a text wider than its column.
QString tooLongReason(const QString& caption, int width);

// Checks that need no database: the title is required, a media type chosen,
// 数量 and 总片长 whole numbers that fit the column, the price a decimal
// number, every text within its column. Failures come in the order the record
// panel reports them: title, count, type, price, running time, then widths.
QVector<FieldFailure> checkItemFields(const MediaRecord& item);

// A count this high is more often a typing slip than a fact; the record panel
// asks the operator to check it. False when the count is no whole number.
bool countLooksMistyped(const MediaRecord& item);

// Whether lib_jiezhilx holds the item's media type. Expects a record
// checkItemFields accepts. Throws DbError.
std::optional<FieldFailure> checkItemType(const MediaRecord& item);

// Another item with the same standard number, or without one the same
// title. excludeCode: the item being changed (0: none). Throws DbError.
std::optional<FieldFailure> checkDuplicate(const MediaRecord& item, int excludeCode = 0);

// Every check above, the database ones only once the fields pass.
QVector<FieldFailure> checkItem(const MediaRecord& item, int excludeCode = 0);
