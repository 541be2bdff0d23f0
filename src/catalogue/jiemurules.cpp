#include "catalogue/jiemurules.h"

#include <Qt>

namespace JieMuRules {

namespace {
QString itemCodeText(const QString& itemCode) {
    return sqlInteger(itemCode, QStringLiteral("媒体编码"));
}

QString orderText(const Programme& p) {
    return sqlInteger(p.order, QStringLiteral("排列次序"));
}

QString runningTimeText(const Programme& p) {
    return sqlInteger(p.runningTime, QStringLiteral("片长(分钟)"));
}
}  // namespace

SqlText listSql(const QString& itemCode) {
    return {QStringLiteral("select jm_id,jm_code,jm_order,jm_title,jm_long,jm_link from lib_jiemu"),
            QStringLiteral("where jm_code=") + itemCodeText(itemCode),
            QStringLiteral("order by jm_order")};
}

SqlText rowSql(int id) {
    return {QStringLiteral("select * from lib_jiemu"),
            QStringLiteral("where jm_id=") + QString::number(id)};
}

SqlText insertSql(const QString& itemCode, const Programme& p) {
    const QString code = itemCodeText(itemCode);
    const QString order = orderText(p);
    const QString runningTime = runningTimeText(p);
    return {QStringLiteral("insert into lib_jiemu("),
            QStringLiteral("jm_code,jm_order,jm_title,jm_link,"),
            QStringLiteral("jm_long,jm_summaary) values("),
            code + QLatin1Char(','),
            order + QLatin1Char(','),
            sqlQuote(p.title) + QLatin1Char(','),
            sqlQuote(p.link) + QLatin1Char(','),
            runningTime + QLatin1Char(','),
            sqlQuote(p.summary) + QLatin1Char(')')};
}

SqlText updateSql(int id, const Programme& p) {
    const QString order = orderText(p);
    const QString runningTime = runningTimeText(p);
    return {QStringLiteral("update lib_jiemu set"),
            QStringLiteral("jm_order=") + order + QLatin1Char(','),
            QStringLiteral("jm_title=") + sqlQuote(p.title) + QLatin1Char(','),
            QStringLiteral("jm_link=") + sqlQuote(p.link) + QLatin1Char(','),
            QStringLiteral("jm_long=") + runningTime + QLatin1Char(','),
            QStringLiteral("jm_summaary=") + sqlQuote(p.summary) + QLatin1Char(' '),
            QStringLiteral("where jm_id=") + QString::number(id)};
}

SqlText deleteSql(int id) {
    return {QStringLiteral("delete from lib_jiemu"),
            QStringLiteral("where jm_id=") + QString::number(id)};
}

KeyCommand commandForKey(int key, bool readOnly, bool copyShown) {
    switch (key) {
        case Qt::Key_F2:
            return readOnly ? KeyCommand::None : KeyCommand::Add;
        case Qt::Key_F3:
            return readOnly ? KeyCommand::None : KeyCommand::Save;
        case Qt::Key_F4:
            return readOnly ? KeyCommand::None : KeyCommand::Cancel;
        case Qt::Key_F6:
            return copyShown && !readOnly ? KeyCommand::Copy : KeyCommand::None;
        case Qt::Key_F9:
            return KeyCommand::Exit;
        default:
            return KeyCommand::None;
    }
}

bool numberFieldAccepts(int key, const QString& text) {
    // Delete types nothing, although the keyboard layer may give it the DEL character.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete) return true;
    if (text.isEmpty() || text == QStringLiteral("\b")) return true;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace JieMuRules
