/*
 * Gives the web reader read-only access to the catalogue database, with one connection per worker
 * thread. The constructor resolves the data source and accepts only SQLite files and PostgreSQL.
 * It then opens a short-lived probe that proves the catalogue is readable, records warnings when a
 * server login could write to it, and notes whether SQLite text indexes exist. connection() opens
 * each thread's own connection on first use, together with its cache of prepared statements.
 * select runs a statement on it, reopening a lost connection once, and copies every row out before
 * finishing the query.
 */
#include "web/readerdatabase.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "core/dberror.h"
#include "data/catalogueindexes.h"
#include "data/libdm.h"
#include "data/pinyincollation.h"
#include "data/reconnect.h"
#include "data/serversession.h"

namespace {

QString nextConnectionName() {
    // The counter is atomic, so threads opening connections at the same time still get distinct
    // names, as QSqlDatabase requires.
    static QAtomicInteger<int> counter;
    return QStringLiteral("lanyi-web-%1").arg(++counter);
}

// The tables a reader's page shows; writing rights on them make a login
// more than a reader's.
const QStringList kCatalogueTables{QStringLiteral("lib_bianma"), QStringLiteral("lib_jiemu"),
                                   QStringLiteral("lib_jiezhilx")};

}  // namespace

// Held in connections_' thread-local storage, which deletes it when its thread ends.
struct ReaderDatabase::ThreadConnection {
    QString name;
    QSqlDatabase db;
    QHash<QString, std::shared_ptr<QSqlQuery>> prepared;

    ~ThreadConnection() {
        // The cached queries and the handle are released first, because removeDatabase expects no
        // live references to the connection.
        prepared.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

ReaderDatabase::ReaderDatabase(const QString& sourceName) : login_(readConnectionSettings()) {
    // A blank source name falls back to the one in the connection settings.
    const QString name =
        sourceName.trimmed().isEmpty() ? login_.dataSourceName : sourceName.trimmed();
    const auto source = resolveDataSource(name);
    if (!source) throw DbError(QStringLiteral("数据源“%1”不存在").arg(name));
    source_ = *source;
    switch (source_.kind) {
        case DataSource::Kind::Embedded:
        case DataSource::Kind::SqliteFile:
            kind_ = Dialect::Kind::Sqlite;
            // An embedded or file source must already exist as a file.
            if (!QFileInfo::exists(source_.location))
                throw DbError(QStringLiteral("数据库文件“%1”不存在").arg(source_.location));
            break;
        case DataSource::Kind::Postgres:
            kind_ = Dialect::Kind::Postgres;
            break;
        case DataSource::Kind::Odbc:
            throw DbError(
                QStringLiteral(
                    "网上目录只能使用嵌入式数据库或 PostgreSQL 服务器，不能使用 ODBC 数据源“%1”")
                    .arg(name));
    }
    const QString probeName = nextConnectionName();
    {
        QSqlDatabase probe = open(probeName);
        try {
            QSqlQuery q(probe);
            // Counting the media types proves the catalogue tables can be read; a failure throws
            // with the driver's error.
            if (!q.exec(QStringLiteral("select count(*) from lib_jiezhilx")))
                throw DbError::from(q.lastError());
            q.finish();
            // Login checks apply only to the server, and textIndexes_ is set only for SQLite.
            if (kind_ == Dialect::Kind::Postgres) checkLogin(probe);
            if (kind_ == Dialect::Kind::Sqlite) textIndexes_ = hasCatalogueIndexes(probe);
        } catch (...) {
            probe.close();
            probe = QSqlDatabase();
            QSqlDatabase::removeDatabase(probeName);
            throw;
        }
        probe.close();
    }
    // The name is removed only after probe has gone out of scope.
    QSqlDatabase::removeDatabase(probeName);
}

ReaderDatabase::~ReaderDatabase() = default;

QSqlDatabase ReaderDatabase::open(const QString& connectionName) const {
    QSqlDatabase db;
    if (kind_ == Dialect::Kind::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(source_.location);
        // Read-only by construction; a reader waits for a checkpoint as long
        // as the desktop waits for a lock, rather than failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=") +
                             QString::number(login_.lockWaitSeconds * 1000));
    } else {
        db = addPostgresConnection(connectionName, source_.location, login_.userName,
                                   login_.password);
        // A reader's session never writes, whatever the login may do; the
        // option goes with every reconnection too.
        db.setConnectOptions(db.connectOptions() +
                             QStringLiteral(";options=-cdefault_transaction_read_only=on"));
    }
    // A failed open removes the connection name before throwing, leaving no half-made connection
    // registered.
    if (!db.open()) {
        const DbError reason = DbError::from(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw reason;
    }
    // Each new SQLite connection needs the pinyin collation registered before any query can use
    // it.
    if (kind_ == Dialect::Kind::Sqlite) {
        registerPinyinCollation(db);
    } else {
        prepareServerSession(db, kind_, login_.lockWaitSeconds);
    }
    return db;
}

// Only collects warnings and never refuses the login. A privilege query that fails simply leaves
// its table off the list.
void ReaderDatabase::checkLogin(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")) &&
        q.next() && q.value(0).toBool())
        warnings_ << QStringLiteral("数据库登录是超级用户，可以修改目录数据");
    QStringList writable;
    q.prepare(QStringLiteral(
        "select has_table_privilege(current_user, ?, 'INSERT,UPDATE,DELETE,TRUNCATE')"));
    for (const QString& table : kCatalogueTables) {
        q.bindValue(0, table);
        if (q.exec() && q.next() && q.value(0).toBool()) writable << table;
    }
    if (!writable.isEmpty())
        warnings_ << QStringLiteral("数据库登录可以修改这些表：%1")
                         .arg(writable.join(QStringLiteral("、")));
}

ReaderDatabase::ThreadConnection& ReaderDatabase::connection() const {
    // The first call on a thread opens that thread's connection, and later calls reuse it. The
    // unique_ptr frees the holder if open throws, and ownership then passes to the storage.
    if (!connections_.hasLocalData()) {
        auto held = std::make_unique<ThreadConnection>();
        held->name = nextConnectionName();
        held->db = open(held->name);
        connections_.setLocalData(held.release());
    }
    return *connections_.localData();
}

QVector<ReaderDatabase::Row> ReaderDatabase::select(const QString& sql,
                                                    const QVariantList& values) const {
    ThreadConnection& held = connection();
    std::shared_ptr<QSqlQuery> q;
    const auto send = [&] {
        // Statements are cached per thread by their SQL text, and values are rebound on every
        // call.
        q = held.prepared.value(sql);
        if (!q) {
            q = std::make_shared<QSqlQuery>(held.db);
            q->setForwardOnly(true);
            if (!q->prepare(sql)) return false;
            held.prepared.insert(sql, q);
        }
        for (int i = 0; i < values.size(); ++i) q->bindValue(i, values.at(i));
        return q->exec();
    };
    // On failure the cached statement is dropped. If reopenIfLost restores the connection, the
    // whole cache is cleared and the statement is sent once more. Otherwise the first error is
    // thrown, and a second failure throws its own error.
    if (!send()) {
        const QSqlError failure = q->lastError();
        held.prepared.remove(sql);
        // Statements prepared on a lost connection went with it.
        if (!reopenIfLost(held.db, kind_, login_.lockWaitSeconds, failure))
            throw DbError::from(failure);
        held.prepared.clear();
        if (!send()) {
            const QSqlError again = q->lastError();
            held.prepared.remove(sql);
            throw DbError::from(again);
        }
    }
    QVector<Row> rows;
    // Every column of every row is copied into plain QVariants, so the caller holds no query.
    const int columns = q->record().count();
    while (q->next()) {
        Row row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) row << q->value(i);
        rows << row;
    }
    // An error while stepping through rows ends the loop just as the end of the data does, so
    // lastError is checked once the loop is done.
    const QSqlError after = q->lastError();
    // Done with the statement: an open read would hold back the desktop's checkpoints.
    q->finish();
    if (after.isValid()) throw DbError::from(after);
    return rows;
}
