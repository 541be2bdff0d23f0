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

// The folder of an embedded database file, made when missing, readable by
// its owner only (the file holds the operators' password hashes). A folder
// that exists is left as it is.
void createDatabaseFolder(const QString& databaseFile);

// A postgresql:// name with a password written into it: the name without the
// password, and the password (empty when there was none). Other names come
// back as they are.
struct PasswordInName {
    QString name;
    QString password;
};
PasswordInName takePasswordFromName(const QString& name);
