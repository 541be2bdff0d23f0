#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThreadStorage>
#include <QVariant>
#include <QVector>

#include "data/connectionsettings.h"
#include "data/datasource.h"
#include "data/dialect.h"

// The catalogue as the readers' web catalogue reads it: read-only, with one
// connection per worker thread, each opened on the thread's first request
// and closed when the thread ends. An embedded file is opened read-only (the
// desktop program keeps writing it in WAL mode, so neither waits for the
// other); a PostgreSQL connection lost to a server restart is opened again
// and the statement sent once more, as on the desktop.
class ReaderDatabase {
public:
    // sourceName: a data-source name as the settings store holds it, empty
    // for the store's own; the login comes from the store. Opens a first
    // connection to check that the catalogue can be read. Throws DbError.
    explicit ReaderDatabase(const QString& sourceName);
    ~ReaderDatabase();
    ReaderDatabase(const ReaderDatabase&) = delete;
    ReaderDatabase& operator=(const ReaderDatabase&) = delete;

    Dialect::Kind kind() const { return kind_; }
    // Whether the embedded file has the program's title key and trigram
    // indexes (a file the desktop program has not opened since they came has
    // not; it is searched the slow way until it does).
    bool hasTextIndexes() const { return textIndexes_; }
    // What the operator should know about the login: on a server, that it
    // could change the catalogue (a reader-only login is the safe one).
    QStringList loginWarnings() const { return warnings_; }

    using Row = QVariantList;
    // Runs one SELECT, prepared once per thread, with the values bound in
    // order, on the calling thread's connection. Throws DbError.
    QVector<Row> select(const QString& sql, const QVariantList& values) const;

private:
    struct ThreadConnection;
    ThreadConnection& connection() const;
    QSqlDatabase open(const QString& connectionName) const;
    void checkLogin(QSqlDatabase& db);

    DataSource source_;
    ConnectionSettings login_;
    Dialect::Kind kind_ = Dialect::Kind::Sqlite;
    QStringList warnings_;
    bool textIndexes_ = false;
    mutable QThreadStorage<ThreadConnection*> connections_;
};
