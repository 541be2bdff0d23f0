#pragma once

// What the benchmarks without a window share: CPU time (user and system) of
// this process or of the child processes it waited for, and a new embedded
// database with the program's schema.

#include <sys/resource.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include "data/dialect.h"
#include "data/schema.h"

// who: RUSAGE_SELF or RUSAGE_CHILDREN; milliseconds.
inline double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// An empty embedded database at path (replacing a file there); its data
// source name.
inline QString freshSqlite(const QString& path) {
    QFile::remove(path);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        if (!db.open()) qFatal("cannot create %s", qPrintable(path));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        ensureSchema(db, Dialect::Kind::Sqlite);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    return QStringLiteral("sqlite:") + path;
}
