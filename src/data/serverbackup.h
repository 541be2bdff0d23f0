#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/dialect.h"

// What a checked backup holds.
struct BackupCheck {
    qint64 items = -1;  // rows of lib_bianma; -1 when the server checked it without counting
};

// Runs "backup database Media to disk='P' ..." on the server behind db and
// checks what it wrote. The embedded database copies itself with VACUUM
// INTO, PostgreSQL is dumped with pg_dump; both write a file beside P, check
// it and compare its item count with the live database, and only then give
// it P's name, so a failed or broken backup leaves an older file of that name
// as it was. A Transact-SQL server writes P itself and is asked to verify
// it. The file is its owner's only. Throws DbError saying what went wrong
// (for a file that cannot be written, the system's words for the cause).
BackupCheck runBackupStatement(const QSqlDatabase& db, Dialect::Kind kind, const QString& tsql);

// Checks a backup of the embedded database: opened read-only, the integrity
// check passes and it holds the item table. Returns the number of items;
// throws DbError saying what is wrong.
qint64 checkSqliteBackup(const QString& file);

// Checks a PostgreSQL dump: pg_restore reads its table of contents and the
// item table's rows. Returns the number of items; throws DbError.
qint64 checkPostgresBackup(const QString& file);

// How pg_dump and pg_restore reach the server of db: the connection
// arguments and, in the environment only, its password.
struct PgToolCall {
    QStringList connection;  // -h, -p, -U, -w
    QString password;
};
PgToolCall pgToolCall(const QSqlDatabase& db);
// Runs a PostgreSQL client program; returns its standard output, or hands it
// to onLine one line at a time (and then returns nothing). Throws DbError
// with the program's own words when it fails. The program is killed when the
// thread that started it ends, so call it from the main thread.
QByteArray runPgTool(const QString& program, const QStringList& args,
                     const QString& password = QString(),
                     const std::function<void(const QByteArray&)>& onLine = {});
