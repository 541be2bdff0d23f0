#pragma once

#include <QSqlDatabase>

#include "data/dialect.h"

// Settings every session on a server needs before the screens' statements
// mean what they say. On PostgreSQL a backslash in a quoted value must stay
// a plain character (standard_conforming_strings on), or a pasted \' would
// end the value early; a server that will not allow that is refused with a
// DbError saying so.
// A statement that meets a row or table held by another session gives up
// after lockWaitSeconds (PostgreSQL lock_timeout, SQL Server LOCK_TIMEOUT)
// instead of leaving the screen waiting for as long as the other holds it.
void prepareServerSession(QSqlDatabase& db, Dialect::Kind kind, int lockWaitSeconds);
// The session's usual wait, after a statement that waited differently.
QString lockWaitStatement(Dialect::Kind kind, int milliseconds);
