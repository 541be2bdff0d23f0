#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <functional>

#include "core/dbfailure.h"
#include "data/dialect.h"

// A server restart ends every connection to it. The next statement that
// fails on the lost connection opens it again (once, quietly) and is sent
// once more, unless it was part of a transaction, whose earlier statements
// went with the old connection. A server that cannot be reached gives a
// DbError saying so, with the server's words; nothing is retried behind the
// operator's back after that, the next command tries again.
bool sendReconnecting(const std::function<bool()>& send, const std::function<QSqlError()>& failure);

// Whether the connection was lost; if so it is opened again (throws DbError
// when it cannot be). For a statement that failed on its own (a refused
// value, a held lock) the connection is left alone.
bool reopenIfLost(const QSqlError& failure);

// The same for a connection of its own (a worker thread's), outside any
// transaction: whether it was lost and has been opened again, with the
// session's lock wait.
bool reopenIfLost(QSqlDatabase& db, Dialect::Kind kind, int lockWaitSeconds,
                  const QSqlError& failure);
