#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include "data/dialect.h"

// The creation script of a backend, split into its statements.
QStringList schemaStatements(Dialect::Kind kind);
// The embedded database's order key and text indexes (part of a new
// database; added once to one made before them).
QStringList catalogueIndexStatements();
// Runs the creation script: every table, the sysobjects view and the
// initial rows (inside the caller's transaction).
void installSchema(QSqlDatabase& db, Dialect::Kind kind);
// Creates the schema on a database that has none, all or nothing, once even
// when several workstations start on it at the same moment.
void ensureSchema(QSqlDatabase& db, Dialect::Kind kind);
