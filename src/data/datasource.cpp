/*
 * Turns a configured data-source name into a kind and a location, and checks names against the
 * ODBC driver manager's list. Separates a password written into a postgresql URI from the name.
 * Readies the embedded database file and its folders with owner-only rights before the database is
 * opened.
 */
#include "data/datasource.h"

#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "core/log.h"
#include "core/ownerfolder.h"

// Prefixed names are settled before any ODBC lookup. The default name means the embedded file only
// when no ODBC source of that name exists. "sqlite:" alone gives nothing; "sqlite:/x/a.db" gives
// SqliteFile with "/x/a.db".
std::optional<DataSource> resolveDataSource(const QString& name) {
    if (name.startsWith(QStringLiteral("sqlite:"))) {
        // 7 is the length of "sqlite:".
        const QString path = name.mid(7);
        if (path.isEmpty()) return std::nullopt;
        return DataSource{DataSource::Kind::SqliteFile, path};
    }
    if (name.startsWith(QStringLiteral("postgresql://")))
        return DataSource{DataSource::Kind::Postgres, name};
    // The empty test spares the driver-manager call; an empty name falls through to nothing.
    if (!name.isEmpty() && isOdbcDataSource(name)) return DataSource{DataSource::Kind::Odbc, name};
    if (name == QLatin1String(kDefaultDataSourceName))
        return DataSource{DataSource::Kind::Embedded, embeddedDatabasePath()};
    return std::nullopt;
}

QString embeddedDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/CorvaneSoft/Media/media.db");
}

// Walks the data-source list from its first entry and stops at the first exact match, comparing
// names decoded with the local 8-bit encoding. An environment that cannot be allocated counts as
// no such source.
bool isOdbcDataSource(const QString& name) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT dsnLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (!found &&
           SQL_SUCCEEDED(SQLDataSources(env, direction, dsn, sizeof dsn, &dsnLength, description,
                                        sizeof description, &descriptionLength))) {
        found = QString::fromLocal8Bit(reinterpret_cast<const char*>(dsn), dsnLength) == name;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

PasswordInName takePasswordFromName(const QString& name) {
    if (!name.startsWith(QStringLiteral("postgresql://"))) return {name, QString()};
    QUrl url(name);
    if (!url.isValid() || url.password().isEmpty()) return {name, QString()};
    const QString password = url.password(QUrl::FullyDecoded);
    url.setPassword(QString());
    return {url.toString(), password};
}

// A '/' separator selects backup/ beside the embedded database; otherwise the fixed server folder
// is used.
QString defaultBackupFolder() {
    if (QDir::separator() == QLatin1Char('/'))
        return QFileInfo(embeddedDatabasePath()).absolutePath() + QStringLiteral("/backup/");
    return QStringLiteral("c:\\mssql7\\backup\\");
}

void prepareDatabaseFile(const QString& databaseFile, bool ownFolder) {
    const auto made = [ownFolder](const QString& folder) {
        const OwnerOnlyFolder result = makeOwnerOnlyFolder(folder, ownFolder);
        if (!result.logLine.isEmpty()) qCWarning(lcDb).noquote() << result.logLine;
    };
    // The database's own folder is always prepared, the backup folder only for ownFolder. A
    // non-empty log line is written as a warning.
    made(QFileInfo(databaseFile).absolutePath());
    if (ownFolder) made(defaultBackupFolder());
    // O_EXCL makes the open fail on an existing file, so an existing database keeps its content
    // and rights. A failed open is ignored, and a created file is closed at once, still empty.
    const int fd = ::open(QFile::encodeName(databaseFile).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
}
