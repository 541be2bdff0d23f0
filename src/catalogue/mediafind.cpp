/*
 * Decides what the item list is read with after each kind of reload, builds fast-search
 * conditions, decides when duplicate checks run and looks items up by code. planListReload maps a
 * cause, the remembered condition and the command's condition to the next list filter and
 * remembered condition, without touching the database.
 */
#include "catalogue/mediafind.h"

#include "data/libdm.h"
#include "data/query.h"
#include "data/searchcondition.h"

ListPlan planListReload(ListReload cause, const QString& remembered, const QString& given,
                        int savedCode) {
    switch (cause) {
        case ListReload::Creation:
        case ListReload::AllItems:
            return {QString(), QString()};
        case ListReload::QueryBuilder:
            // The filter is wrapped in parentheses with a trailing space, while the remembered
            // condition stays bare. An empty condition lists all items.
            return {
                given.isEmpty() ? QString() : QStringLiteral("(") + given + QStringLiteral(") "),
                given};
        case ListReload::FastSearch:
        case ListReload::Duplicate:
            return {given, given};
        case ListReload::Save:
            // With no remembered condition, the list already shows all items. Otherwise "(A) or
            // bm_code=42" keeps the saved item 42 in view even when it no longer meets A.
            if (remembered.isEmpty()) return {QString(), remembered};
            return {QStringLiteral("(") + remembered + QStringLiteral(") or bm_code=") +
                        QString::number(savedCode),
                    remembered};
        case ListReload::Delete:
            // After a delete the list shows all items, but the condition is still remembered.
            return {QString(), remembered};
    }
    // Reached only by a value outside the enumeration.
    return {QString(), remembered};
}

QString fastCondition(FastField field, const QString& text) {
    switch (field) {
        case FastField::CallNumber:
            return SearchCondition::textComparison(QStringLiteral("bm_bookno"), QStringLiteral("="),
                                                   text);
        case FastField::Title:
            return SearchCondition::containsCondition(QStringLiteral("bm_name"), text,
                                                      TLibDM::dialect());
        case FastField::ProgrammeTitle:
            // Matches items that have any programme whose title contains the text, through a
            // subquery on lib_jiemu's jm_code.
            return QStringLiteral("(bm_code in (select jm_code from lib_jiemu where ") +
                   SearchCondition::containsCondition(QStringLiteral("jm_title"), text,
                                                      TLibDM::dialect()) +
                   QStringLiteral("))");
    }
    return QString();
}

QString fastSearchLabel(FastField field) {
    return field == FastField::CallNumber ? QStringLiteral("等于") : QStringLiteral("包含");
}

// Runs only while adding with checks on, and only for a non-empty number that differs from the
// number on entry.
bool bookidCheckRuns(const DuplicateCheckState& s) {
    return s.bookid != s.bookidOnEntry && s.adding && s.checksOn && !s.bookid.isEmpty();
}

// Requires an empty standard number, so it never runs when bookidCheckRuns could. The title is
// checked only for items without a number.
bool nameCheckRuns(const DuplicateCheckState& s) {
    return s.bookid.isEmpty() && s.name != s.nameOnEntry && s.adding && s.checksOn &&
           !s.name.isEmpty();
}

QString itemCodeCondition(int code) {
    return QStringLiteral("bm_code=") + QString::number(code);
}

bool itemExists(int code) {
    Query q;
    q.setSql({QStringLiteral("select count(*) as iNum from lib_bianma"),
              QStringLiteral("where ") + itemCodeCondition(code)});
    q.open();
    return q.value(QStringLiteral("iNum")).toLongLong() > 0;
}
