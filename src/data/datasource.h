#pragma once

#include <QString>
#include <optional>

// What a data-source name from the settings store means.
struct DataSource {
    enum class Kind { Embedded, SqliteFile, Postgres, Odbc };
    Kind kind;
    QString location;  // database file, postgresql:// URI or ODBC data source name
};

inline constexpr char kDefaultDataSourceName[] = "MediaODBC";

// In this order: "sqlite:PATH", a "postgresql://" URI, a data source the ODBC
// driver manager knows, and the built-in default name, which means the
// embedded database. Anything else cannot be reached.
std::optional<DataSource> resolveDataSource(const QString& name);

// media.db in the per-user data folder of CorvaneSoft/Media.
QString embeddedDatabasePath();

bool isOdbcDataSource(const QString& name);

// The backup folder of a new parameters row: backup/ beside the embedded
// database, or the server's folder on Windows.
QString defaultBackupFolder();

// Makes an embedded database file ready to be opened; the file holds the
// operators' password hashes, so only its owner may read it. A missing
// folder is made 0700 and a missing file is made empty with 0600 (the
// database engine would make it readable by all). The program's own
// database (ownFolder) also has its data folder narrowed to 0700 when it is
// wider, and its backup folder made beside it; a folder an administrator
// named is left as it is. What is narrowed is logged.
void prepareDatabaseFile(const QString& databaseFile, bool ownFolder);

// A postgresql:// name with a password written into it: the name without the
// password, and the password (empty when there was none). Other names come
// back as they are.
struct PasswordInName {
    QString name;
    QString password;
};
PasswordInName takePasswordFromName(const QString& name);
