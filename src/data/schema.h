#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <functional>

#include "data/dialect.h"

// The creation script of a backend, split into its statements.
QStringList schemaStatements(Dialect::Kind kind);
// The embedded database's order key and text indexes (part of a new
// database; added once to one made before them).
QStringList catalogueIndexStatements();
// The part of them that keeps the text indexes and their term lists, and
// fills the indexes from the tables: run again on a database whose text
// indexes are of an older form.
QStringList textIndexUpkeepStatements();
// On PostgreSQL: adds the indexes a large catalogue needs (one- and
// two-character fragments of titles; codes and titles in title order) to a
// database made before them (once, telling the operator), if the login may;
// returns whether the database has the fragments' index. Throws DbError.
bool ensureLargeCatalogueIndexes(QSqlDatabase& db,
                                 const std::function<void(const QString&)>& notice);
// Runs the creation script: every table, the sysobjects view and the
// initial rows (inside the caller's transaction).
void installSchema(QSqlDatabase& db, Dialect::Kind kind);
// Creates the schema on a database that has none, all or nothing, once even
// when several workstations start on it at the same moment.
void ensureSchema(QSqlDatabase& db, Dialect::Kind kind);
