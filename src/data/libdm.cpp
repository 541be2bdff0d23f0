#include "data/libdm.h"

#include <sqlite3.h>

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "core/dberror.h"
#include "core/digitcodec.h"
#include "core/flash.h"
#include "core/globals.h"
#include "core/settingsstore.h"
#include "data/schema.h"

namespace {

Dialect& currentDialect() {
    static Dialect dialect;
    return dialect;
}

int comparePinyin(void*, int lengthA, const void* a, int lengthB, const void* b) {
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator.compare(QStringView(static_cast<const char16_t*>(a), lengthA / 2),
                            QStringView(static_cast<const char16_t*>(b), lengthB / 2));
}

void registerPinyinCollation(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3* sqlite = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_create_collation_v2(sqlite, "zh", SQLITE_UTF16, nullptr, &comparePinyin, nullptr);
}

QString paramValue(const QStringList& params, const QString& prefix) {
    for (const QString& line : params)
        if (line.startsWith(prefix)) return line.mid(prefix.size());
    return QString();
}

[[noreturn]] void failConnection(QSqlDatabase& db) {
    const QString reason = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
    throw DbError(reason);
}

bool scalarExists(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next();
}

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

TLibDM::TLibDM(QObject* parent) : QObject(parent) {
    LibDBBeforeConnect();
    const auto source = resolveDataSource(dataSourceName_);
    if (!source) throw DbError(QStringLiteral("数据源“%1”不存在").arg(dataSourceName_));
    connectTo(*source);
    LibDBAfterConnect();
}

TLibDM::~TLibDM() {
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnectionName), false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
    currentDialect() = Dialect();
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

void TLibDM::LibDBBeforeConnect() {
    params_.clear();
    dataSourceName_ = QLatin1String(kDefaultDataSourceName);
    const SettingsStore store;
    if (store.keyExists()) {
        dataSourceName_ = store.value(QStringLiteral("ODBCNAME")).trimmed();
        params_ << QStringLiteral("USER NAME=") +
                       DecodeDigits(store.value(QStringLiteral("USERNAME")).trimmed());
        params_ << QStringLiteral("PASSWORD=") +
                       DecodeDigits(store.value(QStringLiteral("PASSWORD")).trimmed());
    }
    globals().handOver = QStringLiteral("系统正在连接数据库，请稍候...");
    splash_ = std::make_unique<TFlash>();
    splash_->showNow();
}

void TLibDM::LibDBAfterConnect() {
    splash_.reset();
    globals().handOver = QStringLiteral("OK");
}

void TLibDM::connectTo(const DataSource& source) {
    const QString name = QLatin1String(kConnectionName);
    QString user = paramValue(params_, QStringLiteral("USER NAME="));
    QString password = paramValue(params_, QStringLiteral("PASSWORD="));
    QSqlDatabase db;
    switch (source.kind) {
        case DataSource::Kind::Embedded:
        case DataSource::Kind::SqliteFile: {
            QDir().mkpath(QFileInfo(source.location).absolutePath());
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(source.location);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open()) failConnection(db);
            prepareEmbedded(db);
            return;
        }
        case DataSource::Kind::Postgres: {
            const QUrl url(source.location);
            if (!url.isValid()) throw DbError(QStringLiteral("无效的数据库地址"));
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setDatabaseName(url.path().mid(1));
            db.setUserName(user.isEmpty() ? url.userName() : user);
            db.setPassword(password.isEmpty() ? url.password() : password);
            QStringList options;
            bool hasTimeout = false;
            for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
                options << key + QLatin1Char('=') + value;
                hasTimeout = hasTimeout || key == QLatin1String("connect_timeout");
            }
            if (!hasTimeout) options << QStringLiteral("connect_timeout=5");
            db.setConnectOptions(options.join(QLatin1Char(';')));
            if (!db.open()) failConnection(db);
            currentDialect() = Dialect(Dialect::Kind::Postgres);
            if (!scalarExists(db, QStringLiteral("select 1 from information_schema.tables where "
                                                 "table_schema = current_schema() and "
                                                 "table_name = 'lib_bianmaid'")))
                installSchema(db, Dialect::Kind::Postgres);
            return;
        }
        case DataSource::Kind::Odbc:
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(source.location);
            db.setUserName(user);
            db.setPassword(password);
            if (!db.open()) failConnection(db);
            currentDialect() = Dialect(odbcDialect(db));
            return;
    }
}

void TLibDM::prepareEmbedded(QSqlDatabase& db) {
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    registerPinyinCollation(db);
    currentDialect() = Dialect(Dialect::Kind::Sqlite, true);
    if (!scalarExists(db, QStringLiteral("select name from sqlite_master where type='table' and "
                                         "name='lib_bianmaid'")))
        installSchema(db, Dialect::Kind::Sqlite);
}
