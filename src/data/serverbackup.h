#pragma once

#include <QSqlDatabase>
#include <QString>

// A PostgreSQL server has no backup statement: the program writes the
// database's dump (custom format) to the named file with pg_dump. Throws
// DbError with pg_dump's own words when it fails.
void backupPostgres(const QSqlDatabase& db, const QString& target);
