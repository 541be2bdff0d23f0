#pragma once

#include <QSqlDatabase>

#include "data/dialect.h"

// Settings every session on a server needs before the screens' statements
// mean what they say. On PostgreSQL a backslash in a quoted value must stay
// a plain character (standard_conforming_strings on), or a pasted \' would
// end the value early; a server that will not allow that is refused with a
// DbError saying so.
void prepareServerSession(QSqlDatabase& db, Dialect::Kind kind);
