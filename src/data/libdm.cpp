/*
 * Opens and holds the single named Qt SQL connection the program works through. It keeps the
 * connection's dialect and lock wait in function-local statics that the static accessors read. A
 * constructor reads the connection settings, sets the hand-over text, runs the caller's callback,
 * resolves the data source and connects; on success the hand-over text becomes OK. SQLite files
 * get WAL journaling, the pinyin collation and schema setup. PostgreSQL gets session preparation,
 * schema and index setup, and ODBC detects its dialect and prepares the session. A failure while
 * connecting removes the connection before the DbError propagates, and the destructor tears it
 * down the same way.
 */
#include "data/libdm.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "core/dberror.h"
#include "core/globals.h"
#include "data/pinyincollation.h"
#include "data/restore.h"
#include "data/schema.h"
#include "data/serversession.h"

namespace {

// Shared by every TLibDM and Query through TLibDM::dialect(); default-constructed until a
// connection sets it, and reset to the default when the connection is dropped.
Dialect& currentDialect() {
    static Dialect dialect;
    return dialect;
}

int& currentLockWait() {
    // Starts at the default settings' value so lockWaitSeconds() has an answer before any
    // connection; connectTo overwrites it with the configured value.
    static int seconds = ConnectionSettings().lockWaitSeconds;
    return seconds;
}

void dropConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnectionName), false);
        if (db.isValid()) db.close();
    }
    // Runs after the block so the local handle is already destroyed; Qt warns when a handle to the
    // connection is still alive at removal.
    QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
    currentDialect() = Dialect();
}

[[noreturn]] void failConnection(QSqlDatabase& db) {
    // The error is read before the handle is reset, because the reset discards it.
    const DbError reason = DbError::from(db.lastError());
    // Clearing the caller's handle too leaves no live copy when the connection is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
    throw reason;
}

// Takes the dialect from the driver's report of the server. When the driver cannot tell, a
// successful sqlite_version() query means SQLite, and anything else is treated as Transact-SQL.
Dialect::Kind odbcDialect(QSqlDatabase& db) {
    switch (db.driver()->dbmsType()) {
        case QSqlDriver::PostgreSQL:
            return Dialect::Kind::Postgres;
        case QSqlDriver::SQLite:
            return Dialect::Kind::Sqlite;
        default:
            break;
    }
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("select sqlite_version()"))) return Dialect::Kind::Sqlite;
    return Dialect::Kind::TransactSql;
}

}  // namespace

QSqlDatabase addPostgresConnection(const QString& name, const QString& uri, const QString& user,
                                   const QString& password) {
    const QUrl url(uri);
    if (!url.isValid()) throw DbError(QStringLiteral("无效的数据库地址"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(user.isEmpty() ? url.userName() : user);
    db.setPassword(password.isEmpty() ? url.password() : password);
    QStringList options;
    bool hasTimeout = false;
    // Each query item becomes key=value, joined with semicolons, e.g. ?sslmode=require gives
    // sslmode=require;connect_timeout=5.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        options << key + QLatin1Char('=') + value;
        hasTimeout = hasTimeout || key == QLatin1String("connect_timeout");
    }
    if (!hasTimeout) options << QStringLiteral("connect_timeout=5");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    return db;
}

TLibDM::TLibDM(const std::function<void()>& whileConnecting, QObject* parent,
               PreparationNotice notice)
    : QObject(parent), notice_(std::move(notice)) {
    // Settings and the connecting message are in place before the callback, so a splash shown
    // there already sees the message.
    LibDBBeforeConnect();
    if (whileConnecting) whileConnecting();
    connectNamed();
}

TLibDM::TLibDM(QObject* parent, const QString& dataSourceName) : QObject(parent) {
    LibDBBeforeConnect();
    // LibDBBeforeConnect has just replaced settings_ from the store, so the name is set after it
    // and overrides only the data source.
    settings_.dataSourceName = dataSourceName.trimmed();
    connectNamed();
}

void TLibDM::connectNamed() {
    const auto source = resolveDataSource(settings_.dataSourceName);
    // An unknown name throws before any connection exists, so there is nothing to drop.
    if (!source) throw DbError(QStringLiteral("数据源“%1”不存在").arg(settings_.dataSourceName));
    try {
        connectTo(*source);
    } catch (...) {
        dropConnection();  // opened, but the schema could not be installed
        throw;
    }
    LibDBAfterConnect();
}

// Closes and removes the process-wide connection and resets the dialect for every user of LibDB().
TLibDM::~TLibDM() {
    dropConnection();
}

QSqlDatabase TLibDM::LibDB() {
    return QSqlDatabase::database(QLatin1String(kConnectionName), false);
}

const Dialect& TLibDM::dialect() {
    return currentDialect();
}

bool TLibDM::isOpen() {
    return LibDB().isOpen();
}

int TLibDM::lockWaitSeconds() {
    return currentLockWait();
}

void TLibDM::LibDBBeforeConnect() {
    settings_ = readConnectionSettings();
    globals().handOver = QStringLiteral("系统正在连接数据库，请稍候...");
}

void TLibDM::LibDBAfterConnect() {
    globals().handOver = QStringLiteral("OK");
}

void TLibDM::connectTo(const DataSource& source) {
    const QString name = QLatin1String(kConnectionName);
    const QString& user = settings_.userName;
    const QString& password = settings_.password;
    QSqlDatabase db;
    // Published before connecting so reopenIfLost prepares later sessions with the same wait.
    currentLockWait() = settings_.lockWaitSeconds;
    switch (source.kind) {
        case DataSource::Kind::Embedded:
        case DataSource::Kind::SqliteFile: {
            // Embedded and SqliteFile share this path; only Embedded is flagged to
            // prepareDatabaseFile.
            prepareDatabaseFile(source.location, source.kind == DataSource::Kind::Embedded);
            clearInterruptedRestore(source.location);
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(source.location);
            // SQLite's busy timeout is in milliseconds, e.g. 30 seconds gives
            // QSQLITE_BUSY_TIMEOUT=30000.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") +
                                 QString::number(settings_.lockWaitSeconds * 1000));
            if (!db.open()) failConnection(db);
            prepareEmbedded(db);
            return;
        }
        case DataSource::Kind::Postgres: {
            db = addPostgresConnection(name, source.location, user, password);
            if (!db.open()) failConnection(db);
            // The dialect is set before preparation and replaced once the index setup returns its
            // result.
            currentDialect() = Dialect(Dialect::Kind::Postgres);
            try {
                prepareServerSession(db, Dialect::Kind::Postgres, settings_.lockWaitSeconds);
                ensureSchema(db, Dialect::Kind::Postgres);
                currentDialect() = Dialect(Dialect::Kind::Postgres, false,
                                           ensureLargeCatalogueIndexes(db, notice()));
            } catch (const DbError&) {
                // After this cleanup, connectNamed's handler still calls dropConnection, which
                // also resets the dialect set above.
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw;
            }
            return;
        }
        case DataSource::Kind::Odbc:
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(source.location);
            db.setUserName(user);
            db.setPassword(password);
            if (!db.open()) failConnection(db);
            currentDialect() = Dialect(odbcDialect(db));
            // ODBC sources get session preparation only, with no schema or index setup.
            prepareServerSession(db, currentDialect().kind(), settings_.lockWaitSeconds);
            return;
    }
}

void TLibDM::prepareEmbedded(QSqlDatabase& db) {
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // SQLite collations are registered per connection, so this runs on every open, ahead of schema
    // and index preparation.
    registerPinyinCollation(db);
    currentDialect() = Dialect(Dialect::Kind::Sqlite, true);
    ensureSchema(db, Dialect::Kind::Sqlite);
    prepareCatalogueIndexes(db, notice());
}

PreparationNotice TLibDM::notice() const {
    // Without a callback, each notice becomes one unquoted log line.
    return notice_ ? notice_ : [](const QString& text) { qInfo().noquote() << text; };
}
