#include "catalogue/mediafind.h"

#include "catalogue/searchcondition.h"
#include "data/query.h"

ListPlan planListReload(ListReload cause, const QString& remembered, const QString& given,
                        int savedCode) {
    switch (cause) {
        case ListReload::Creation:
        case ListReload::AllItems:
            return {QString(), QString()};
        case ListReload::QueryBuilder:
            return {
                given.isEmpty() ? QString() : QStringLiteral("(") + given + QStringLiteral(") "),
                given};
        case ListReload::FastSearch:
        case ListReload::Duplicate:
            return {given, given};
        case ListReload::Save:
            if (remembered.isEmpty()) return {QString(), remembered};
            return {QStringLiteral("(") + remembered + QStringLiteral(") or bm_code=") +
                        QString::number(savedCode),
                    remembered};
        case ListReload::Delete:
            return {QString(), remembered};
    }
    return {QString(), remembered};
}

QString fastCondition(FastField field, const QString& text) {
    switch (field) {
        case FastField::CallNumber:
            return SearchCondition::textComparison(QStringLiteral("bm_bookno"), QStringLiteral("="),
                                                   text);
        case FastField::Title:
            return SearchCondition::containsCondition(QStringLiteral("bm_name"), text);
        case FastField::ProgrammeTitle:
            return QStringLiteral("(bm_code in (select jm_code from lib_jiemu where ") +
                   SearchCondition::containsCondition(QStringLiteral("jm_title"), text) +
                   QStringLiteral("))");
    }
    return QString();
}

QString fastSearchLabel(FastField field) {
    return field == FastField::CallNumber ? QStringLiteral("等于") : QStringLiteral("包含");
}

bool bookidCheckRuns(const DuplicateCheckState& s) {
    return s.bookid != s.bookidOnEntry && s.adding && s.checksOn && !s.bookid.isEmpty();
}

bool nameCheckRuns(const DuplicateCheckState& s) {
    return s.bookid.isEmpty() && s.name != s.nameOnEntry && s.adding && s.checksOn &&
           !s.name.isEmpty();
}

SqlText duplicateCountSql(const QString& column, const QString& value) {
    return SqlText{QStringLiteral("select count(*) as iNum from lib_bianma"),
                   QStringLiteral("where ") + duplicateCondition(column, value)};
}

qlonglong countDuplicates(const QString& column, const QString& value) {
    Query q;
    q.setSql(duplicateCountSql(column, value));
    q.open();
    const QVariant found = q.value(QStringLiteral("iNum"));
    q.close();
    return found.isNull() ? -1 : found.toLongLong();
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

QString duplicateCondition(const QString& column, const QString& value) {
    return SearchCondition::textComparison(column, QStringLiteral("="), value);
}

QVector<QueryField> catalogueQueryFields() {
    const QChar text('C');
    return {
        {QStringLiteral("bm_bookno"), QStringLiteral("索取号"), text, QString()},
        {QStringLiteral("bm_bookid"), QStringLiteral("标准编号"), text, QString()},
        {QStringLiteral("bm_jiezhi"), QStringLiteral("媒体类型"), QChar('B'),
         QStringLiteral("LibDB;select jz_id,jz_type from lib_jiezhilx order by jz_id")},
        {QStringLiteral("bm_name"), QStringLiteral("媒体名称"), text, QString()},
        {QStringLiteral("bm_date"), QStringLiteral("编目日期"), QChar('D'), QString()},
        {QStringLiteral("bm_author"), QStringLiteral("责任者"), text, QString()},
        {QStringLiteral("bm_publish"), QStringLiteral("出版者"), text, QString()},
        {QStringLiteral("bm_subject"), QStringLiteral("主题词"), text, QString()},
        {QString(), QString(), QChar(), QString()},
    };
}
