#include "data/schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"
#include "data/mediarecordtype.h"

namespace {

QStringList scriptStatements(const char* file) {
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

}  // namespace

QStringList schemaStatements(Dialect::Kind kind) {
    return scriptStatements(kind == Dialect::Kind::Sqlite     ? ":/schema/sqlite.sql"
                            : kind == Dialect::Kind::Postgres ? ":/schema/postgresql.sql"
                                                              : ":/schema/tsql.sql");
}

QStringList catalogueIndexStatements() {
    return scriptStatements(":/schema/sqlite-indexes.sql") + textIndexUpkeepStatements();
}

QStringList textIndexUpkeepStatements() {
    return scriptStatements(":/schema/sqlite-text-upkeep.sql");
}

namespace {

void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw DbError::from(q.lastError());
}

bool hasSchema(QSqlDatabase& db, Dialect::Kind kind) {
    QSqlQuery q(db);
    const QString probe = kind == Dialect::Kind::Sqlite
                              ? QStringLiteral(
                                    "select name from sqlite_master where type='table' and "
                                    "name='lib_bianmaid'")
                              : QStringLiteral(
                                    "select 1 from information_schema.tables where table_schema = "
                                    "current_schema() and table_name = 'lib_bianmaid'");
    return q.exec(probe) && q.next();
}

// Held by the workstation that installs the schema on a server, until its
// transaction ends.
constexpr qint64 kSchemaLock = 0x4c616e7969;

// "Title contains" searches (like '%...%') read every row unless a trigram
// index serves them. pg_trgm ships with Debian's PostgreSQL; a server without
// it searches the slow way, which is no reason to refuse the database.
void addTrigramIndexes(QSqlDatabase& db) {
    run(db, QStringLiteral("SAVEPOINT trigram"));
    try {
        run(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        run(db, QStringLiteral("CREATE INDEX IX_lib_bianma_name_trgm ON lib_bianma "
                               "USING gin (bm_name gin_trgm_ops)"));
        run(db, QStringLiteral("CREATE INDEX IX_lib_jiemu_title_trgm ON lib_jiemu "
                               "USING gin (jm_title gin_trgm_ops)"));
        run(db, QStringLiteral("RELEASE SAVEPOINT trigram"));
    } catch (const DbError&) {
        run(db, QStringLiteral("ROLLBACK TO SAVEPOINT trigram"));
    }
}

struct LargeCatalogueIndexes {
    bool shortFragments = false;
    bool titleOrder = false;
    bool complete() const { return shortFragments && titleOrder; }
};

LargeCatalogueIndexes presentIndexes(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select to_regclass('ix_lib_bianma_name_grams') is not null and "
                               "to_regclass('ix_lib_jiemu_title_grams') is not null, "
                               "to_regclass('ix_lib_bianma_name_code') is not null")) ||
        !q.next())
        throw DbError::from(q.lastError());
    return {q.value(0).toBool(), q.value(1).toBool()};
}

// "Contains" with one or two characters has no trigram to look up: a GIN
// index holds each title's single characters and character pairs, lower
// case, so that a rare fragment's rows are found without reading them all.
//
// The list reads codes and titles in title order: an index of both serves
// it, and a "contains" filter on the title, from the index alone.
const QStringList kLargeCatalogueIndexes{
    QStringLiteral("CREATE INDEX IF NOT EXISTS IX_lib_bianma_name_code ON lib_bianma "
                   "(bm_name, bm_code)"),
    QStringLiteral("DROP INDEX IF EXISTS IX_lib_bianma_name"),
    QStringLiteral(
        "CREATE OR REPLACE FUNCTION lanyi_short_grams(text) RETURNS text[] LANGUAGE sql "
        "IMMUTABLE STRICT PARALLEL SAFE AS $$ select array(select distinct "
        "substr(lower($1), i, n) from generate_series(1, char_length($1)) i, (values (1), (2)) "
        "g(n) where i + n - 1 <= char_length($1)) $$"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS IX_lib_bianma_name_grams ON lib_bianma "
                   "USING gin (lanyi_short_grams(bm_name))"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS IX_lib_jiemu_title_grams ON lib_jiemu "
                   "USING gin (lanyi_short_grams(jm_title))"),
};

}  // namespace

namespace {
void installSchemaOnce(QSqlDatabase& db, Dialect::Kind kind);
}

bool ensureLargeCatalogueIndexes(QSqlDatabase& db,
                                 const std::function<void(const QString&)>& notice) {
    LargeCatalogueIndexes present = presentIndexes(db);
    if (present.complete()) return true;
    if (!db.transaction()) throw DbError::from(db.lastError());
    try {
        run(db, QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kSchemaLock));
        // The indexes that are there already are no news for the log.
        run(db, QStringLiteral("SET LOCAL client_min_messages = warning"));
        // Another workstation may have made them while this one waited.
        present = presentIndexes(db);
        if (!present.complete()) {
            if (notice) notice(QStringLiteral("首次打开：正在为大量资料建立检索索引，请稍候..."));
            run(db, QStringLiteral("SAVEPOINT fragments"));
            try {
                for (const QString& statement : kLargeCatalogueIndexes) run(db, statement);
                run(db, QStringLiteral("RELEASE SAVEPOINT fragments"));
                present = {true, true};
            } catch (const DbError&) {
                // A login without the right to add indexes searches the slow way.
                run(db, QStringLiteral("ROLLBACK TO SAVEPOINT fragments"));
            }
        }
        if (!db.commit()) throw DbError::from(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    return present.shortFragments;
}

void installSchema(QSqlDatabase& db, Dialect::Kind kind) {
    for (const QString& statement : schemaStatements(kind)) run(db, statement);
    if (kind == Dialect::Kind::Sqlite)
        for (const QString& statement : catalogueIndexStatements()) run(db, statement);
}

void ensureSchema(QSqlDatabase& db, Dialect::Kind kind) {
    installSchemaOnce(db, kind);
    MediaRecordType::ensureColumn(db, kind);
}

namespace {

void installSchemaOnce(QSqlDatabase& db, Dialect::Kind kind) {
    if (hasSchema(db, kind)) return;
    // Workstations starting on an empty database at the same moment: the
    // first installs, the others wait for it and then find the tables.
    if (kind == Dialect::Kind::Sqlite)
        run(db, QStringLiteral("BEGIN IMMEDIATE"));
    else if (!db.transaction())
        throw DbError::from(db.lastError());
    try {
        if (kind == Dialect::Kind::Postgres)
            run(db, QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kSchemaLock));
        if (!hasSchema(db, kind)) {
            installSchema(db, kind);
            if (kind == Dialect::Kind::Postgres) addTrigramIndexes(db);
        }
        if (kind == Dialect::Kind::Sqlite)
            run(db, QStringLiteral("COMMIT"));
        else if (!db.commit())
            throw DbError::from(db.lastError());
    } catch (...) {
        if (kind == Dialect::Kind::Sqlite)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        else
            db.rollback();
        throw;
    }
}

}  // namespace
