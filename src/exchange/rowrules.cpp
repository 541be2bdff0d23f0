#include "exchange/rowrules.h"

#include "core/dberror.h"
#include "core/gbk.h"
#include "data/sqltext.h"

void checkWidth(QList<RuleFailure>& failures, int column, const QString& caption,
                const QString& text, int width) {
    const int bytes = Gbk::length(text);
    if (bytes > width)
        failures << RuleFailure{column,
                                QStringLiteral("%1超长（最多%2字节，一个汉字占2字节）：%3字节")
                                    .arg(caption)
                                    .arg(width)
                                    .arg(bytes)};
}

namespace {

template <typename Check>
void checkNumber(QList<RuleFailure>& failures, int column, Check check) {
    try {
        check();
    } catch (const InputError& e) {
        failures << RuleFailure{column, e.text()};
    }
}

}  // namespace

int itemColumnWidth(ItemColumn column) {
    switch (column) {
        case ItemColumn::Bookid:
            return 22;
        case ItemColumn::Name:
        case ItemColumn::Subject:
            return 80;
        case ItemColumn::Bookno:
            return 20;
        case ItemColumn::Author:
            return 60;
        case ItemColumn::Publish:
            return 40;
        case ItemColumn::Pdate:
        case ItemColumn::Cataloguer:
            return 30;
        case ItemColumn::Link:
            return 128;
        default:
            return 0;
    }
}

QString typedUpperCase(const QString& text) {
    return text.toUpper();
}

QList<RuleFailure> itemFailures(const ItemTexts& item) {
    using C = ItemColumn;
    QList<RuleFailure> failures;
    if (item.name.isEmpty())
        failures << RuleFailure{int(C::Name), QStringLiteral("媒体名称不能为空。")};
    checkNumber(failures, int(C::Number), [&] { sqlInteger(item.number, QStringLiteral("数量")); });
    checkNumber(failures, int(C::Price), [&] { sqlNumber(item.price, QStringLiteral("价格")); });
    checkNumber(failures, int(C::RunningTime),
                [&] { sqlInteger(item.runningTime, QStringLiteral("总片长")); });
    const std::pair<C, const QString*> texts[] = {
        {C::Bookid, &item.bookid},   {C::Name, &item.name},       {C::Bookno, &item.bookno},
        {C::Author, &item.author},   {C::Publish, &item.publish}, {C::Pdate, &item.pdate},
        {C::Subject, &item.subject}, {C::Link, &item.link}};
    for (const auto& [column, text] : texts)
        checkWidth(failures, int(column), itemColumnName(column).caption, *text,
                   itemColumnWidth(column));
    return failures;
}

QList<RuleFailure> programmeFailures(const ProgrammeTexts& programme) {
    using C = ProgrammeColumn;
    QList<RuleFailure> failures;
    if (programme.title.isEmpty())
        failures << RuleFailure{int(C::Title), QStringLiteral("媒体节目标题不能为空。")};
    checkNumber(failures, int(C::RunningTime),
                [&] { sqlInteger(programme.runningTime, QStringLiteral("片长")); });
    checkNumber(failures, int(C::Order),
                [&] { sqlInteger(programme.order, QStringLiteral("显示顺序")); });
    checkWidth(failures, int(C::Title), QStringLiteral("节目标题"), programme.title, 80);
    checkWidth(failures, int(C::Link), QStringLiteral("节目链接网址"), programme.link, 80);
    return failures;
}
