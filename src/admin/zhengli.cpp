/*
 * The database tidy-up of the maintenance menu. First it deletes lib_bianma items without a code
 * or title, then lib_jiemu programmes whose code matches no remaining item, so programmes orphaned
 * by the first delete go as well.
 */
#include "admin/zhengli.h"

#include "core/guard.h"
#include "core/messages.h"
#include "data/query.h"

void tidyUpDatabase() {
    Query qrTmp;
    // An item without a code has code 0; a title of blanks only counts as empty.
    qrTmp.setSql(SqlText{QStringLiteral("delete from lib_bianma "),
                         QStringLiteral("where bm_code=0 or rtrim(bm_name)=''")});
    qrTmp.exec();
    qrTmp.close();
    qrTmp.setSql(SqlText{QStringLiteral("delete from lib_jiemu "),
                         QStringLiteral("where jm_code not in (select bm_code from lib_bianma)")});
    qrTmp.exec();
    qrTmp.close();
}

void w_zhengliClick() {
    if (!Messages::question(
            QStringLiteral("提示信息"),
            QStringLiteral("您确定要整理数据库吗？系统将删除表中的空记录及其他一些处理！")))
        return;
    if (guard(tidyUpDatabase))
        Messages::info(QStringLiteral("提示信息"), QStringLiteral("整理数据库完成！"));
}
