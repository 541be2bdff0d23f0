#pragma once

#include <QString>
#include <QVector>

#include "core/globals.h"
#include "data/sqltext.h"

// What makes the list reload, and what each cause does to the condition line
// and to the remembered condition.
enum class ListReload { Creation, AllItems, QueryBuilder, FastSearch, Duplicate, Save, Delete };
struct ListPlan {
    QString filter;      // the condition the list is read with; empty: all items
    QString remembered;  // the remembered condition afterwards
};
// given: the condition the command brings (query builder, fast search,
// duplicate); savedCode: the item a save wrote.
ListPlan planListReload(ListReload cause, const QString& remembered, const QString& given = {},
                        int savedCode = 0);

// Fast search over the call number (whole), the title or a programme title (part).
enum class FastField { CallNumber, Title, ProgrammeTitle };
QString fastCondition(FastField field, const QString& text);
// The label before the search box: equality for the call number, else "contains".
QString fastSearchLabel(FastField field);
// The list condition of one item, found by its (scanned) item code.
QString itemCodeCondition(int code);
// Whether an item has this code. Throws DbError.
bool itemExists(int code);

// Duplicate checks on leaving the standard number or the title.
struct DuplicateCheckState {
    bool adding = false;    // Add or Copy
    bool checksOn = false;  // ckbMore
    QString bookid;         // bm_bookid now, trimmed
    QString bookidOnEntry;
    QString name;  // bm_name now, trimmed
    QString nameOnEntry;
};
bool bookidCheckRuns(const DuplicateCheckState& s);
bool nameCheckRuns(const DuplicateCheckState& s);
inline constexpr char kDuplicateFound[] = "查重到相同标准代号或媒体名称的记录，请修改或复制。";
