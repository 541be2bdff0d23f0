#pragma once

#include <QList>
#include <QString>

#include "exchange/mapping.h"

// The fields of one item as a file gives them, trimmed, before any check:
// the record panel's fields.
struct ItemTexts {
    QString bookid;
    QString name;
    QString bookno;
    QString jiezhi;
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

struct ProgrammeTexts {
    QString order;
    QString title;
    QString runningTime;
    QString link;
    QString summary;
};

// A field that fails a rule, and why, in a sentence for the operator.
struct RuleFailure {
    int column;  // an ItemColumn or ProgrammeColumn
    QString reason;
};

// The record panel's rules for the fields that need no database: the title
// required, 数量 and 总片长 whole numbers that fit their column, the price a
// decimal number, every text within its column's width in GBK bytes. The
// media type is looked up by the caller (it may be a code or a name).
QList<RuleFailure> itemFailures(const ItemTexts& item);
// The programme list's rules: the title required, order and running time
// whole numbers, texts within their widths.
QList<RuleFailure> programmeFailures(const ProgrammeTexts& programme);

// A text wider than its column: the reason says the column's caption, its
// width and the text's (a Chinese character counts two bytes).
void checkWidth(QList<RuleFailure>& failures, int column, const QString& caption,
                const QString& text, int width);

// The record panel forces these to upper case as they are typed.
QString typedUpperCase(const QString& text);

// The width in GBK bytes of the column a field is stored in (bm_user for
// the cataloguer).
int itemColumnWidth(ItemColumn column);
