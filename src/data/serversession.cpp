#include "data/serversession.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"

void prepareServerSession(QSqlDatabase& db, Dialect::Kind kind) {
    if (kind != Dialect::Kind::Postgres) return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET standard_conforming_strings = on"));
    if (q.exec(QStringLiteral("SHOW standard_conforming_strings")) && q.next() &&
        q.value(0).toString() == QLatin1String("on"))
        return;
    throw DbError(
        QStringLiteral("数据库服务器不接受 standard_conforming_strings = on，"
                       "本系统无法在其上安全地保存文字。请数据库管理员打开这一设置。"));
}
