/*
 * Adds the title sort key and text indexes to an embedded database and keeps titles keyed.
 * prepareCatalogueIndexes does the one-time index work inside an immediate transaction when a
 * marker object is missing. It then installs connection-only triggers that fill bm_namekey through
 * zh_key for rows this connection writes. Last, it keys, in batches, any titles still left with an
 * empty key. The triggers and placeNewTitles both call zh_key, so the connection must have that
 * function registered.
 */
#include "data/catalogueindexes.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/dberror.h"
#include "data/schema.h"

namespace {

// For statements whose result is not read; any failure becomes a DbError.
void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw DbError::from(q.lastError());
}

// Returns the first column of the first row. A failed statement and a statement with no row both
// throw.
qint64 count(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) throw DbError::from(q.lastError());
    return q.value(0).toLongLong();
}

// Titles waiting for their key: found through a partial index that is empty
// the rest of the time.
const QString kUnplaced = QStringLiteral("bm_namekey = x'' AND bm_name <> ''");

// Temporary triggers live with the connection: the sqlite3 tool never sees
// them, so it never needs our key function.
const QStringList kKeyTriggers{
    QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS TR_lib_bianma_key_insert "
                   "AFTER INSERT ON main.lib_bianma "
                   "WHEN new.bm_namekey = x'' AND new.bm_name <> '' BEGIN UPDATE lib_bianma SET "
                   "bm_namekey = zh_key(new.bm_name) "
                   "WHERE bm_code = new.bm_code; END"),
    // Also after the schema's trigger has emptied the key of a changed title.
    QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS TR_lib_bianma_key_update "
                   "AFTER UPDATE OF bm_name, bm_namekey ON main.lib_bianma "
                   "WHEN new.bm_namekey = x'' AND new.bm_name <> '' BEGIN UPDATE lib_bianma SET "
                   "bm_namekey = zh_key(new.bm_name) "
                   "WHERE bm_code = new.bm_code; END"),
};

// Counts sqlite_master rows of that type and name. The callers pass fixed literals, which are
// pasted into the statement text.
bool exists(QSqlDatabase& db, const char* type, const char* name) {
    return count(db, QStringLiteral("select count(*) from sqlite_master where type = '%1' and "
                                    "name = '%2'")
                         .arg(QLatin1String(type), QLatin1String(name))) > 0;
}

// In addIndexes, the presence of this index decides whether the bm_namekey column still has to be
// added.
bool hasTitleKey(QSqlDatabase& db) {
    return exists(db, "index", "IX_lib_bianma_namekey");
}

// The term lists came with the end marks the short fragments need.
bool hasFragmentTerms(QSqlDatabase& db) {
    return exists(db, "table", "lib_bianma_terms");
}

// BEGIN IMMEDIATE takes the write lock before the markers are read again. A second workstation
// doing the same waits here, then finds the work already committed and skips it.
void addIndexes(QSqlDatabase& db, const PreparationNotice& notice) {
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Another workstation may have done it while this one waited.
        if (!hasCatalogueIndexes(db)) {
            if (notice)
                notice(QStringLiteral("首次打开：正在为大量资料建立排序和检索索引，请稍候..."));
            // With the key already present, only the fragment term tables are missing, so only the
            // upkeep statements run. Otherwise the new column defaults to an empty blob, which
            // leaves every titled row matching kUnplaced until placeNewTitles keys it.
            if (hasTitleKey(db)) {
                for (const QString& statement : textIndexUpkeepStatements()) run(db, statement);
            } else {
                run(db,
                    QStringLiteral(
                        "ALTER TABLE lib_bianma ADD COLUMN bm_namekey BLOB NOT NULL DEFAULT x''"));
                for (const QString& statement : catalogueIndexStatements()) run(db, statement);
            }
        }
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The ROLLBACK's own result is ignored, so the exception that caused it is the one
        // rethrown.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

}  // namespace

// Both markers must exist; a database with the title key but without lib_bianma_terms counts as
// unprepared.
bool hasCatalogueIndexes(QSqlDatabase& db) {
    return hasTitleKey(db) && hasFragmentTerms(db);
}

// The temp triggers vanish with the connection, so they are created on every call; IF NOT EXISTS
// makes a repeat on the same connection harmless.
void prepareCatalogueIndexes(QSqlDatabase& db, const PreparationNotice& notice) {
    if (!hasCatalogueIndexes(db)) addIndexes(db, notice);
    for (const QString& trigger : kKeyTriggers) run(db, trigger);
    placeNewTitles(db, notice);
}

void placeNewTitles(QSqlDatabase& db, const PreparationNotice& notice) {
    const QString waiting = QStringLiteral("select bm_code from lib_bianma where ") + kUnplaced;
    // The exists probe stops at the first waiting row, so a database with none returns without a
    // full count.
    if (count(db, QStringLiteral("select exists (") + waiting + QLatin1Char(')')) == 0) return;
    const qint64 total =
        count(db, QStringLiteral("select count(*) from lib_bianma where ") + kUnplaced);
    // Each batch keys up to 20000 rows, and progress is shown only when more than one batch is
    // expected. With 45000 waiting rows, batches start at 0, 20000 and 40000; the last affects
    // 5000 rows and ends the loop.
    constexpr int kBatch = 20000;
    for (qint64 done = 0; done < total; done += kBatch) {
        if (notice && total > kBatch)
            notice(QStringLiteral("正在为资料名称建立排序键：%1 / %2").arg(done).arg(total));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("UPDATE lib_bianma SET bm_namekey = zh_key(bm_name) "
                                   "WHERE bm_code IN (") +
                    waiting + QStringLiteral(" LIMIT %1)").arg(kBatch)))
            throw DbError::from(q.lastError());
        // Rows that a batch gives a non-empty key drop out of kUnplaced, so the next batch selects
        // others. Fewer rows than a batch means none are left.
        if (q.numRowsAffected() < kBatch) break;
    }
}
