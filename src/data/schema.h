#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include "data/dialect.h"

// The creation script of a backend, split into its statements.
QStringList schemaStatements(Dialect::Kind kind);
// Creates every table, the sysobjects view and the initial rows, all or none.
void installSchema(QSqlDatabase& db, Dialect::Kind kind);
