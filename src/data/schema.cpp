#include "data/schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"

QStringList schemaStatements(Dialect::Kind kind) {
    const char* file = kind == Dialect::Kind::Sqlite     ? ":/schema/sqlite.sql"
                       : kind == Dialect::Kind::Postgres ? ":/schema/postgresql.sql"
                                                         : ":/schema/tsql.sql";
    QFile script(QString::fromLatin1(file));
    if (!script.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("缺少建库脚本"));
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("--")) || trimmed.isEmpty() ||
            trimmed.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty()) statements << current.trimmed();
    return statements;
}

void installSchema(QSqlDatabase& db, Dialect::Kind kind) {
    const QStringList statements = schemaStatements(kind);
    db.transaction();
    for (const QString& statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            const DbError reason = DbError::from(q.lastError());
            db.rollback();
            throw reason;
        }
    }
    if (!db.commit()) throw DbError::from(db.lastError());
}
