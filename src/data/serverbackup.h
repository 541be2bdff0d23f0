#pragma once

#include <QSqlDatabase>
#include <QString>

// A PostgreSQL server has no backup statement: the program writes the
// database's dump (custom format) to the named file with pg_dump. Throws
// DbError with pg_dump's own words when it fails.
void backupPostgres(const QSqlDatabase& db, const QString& target);

// The embedded database copies itself with VACUUM INTO. That refuses an
// existing file, and a backup replaces the one of the same name (the week's
// earlier one): the copy goes to a file beside it and then takes its name,
// so a failed backup leaves the old file as it was.
void backupSqlite(const QSqlDatabase& db, const QString& target);
