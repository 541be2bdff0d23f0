#pragma once

#include <QSqlError>
#include <QString>
#include <functional>

class DbError;

// Native codes of "another connection holds it": SQLITE_BUSY, PostgreSQL
// lock_not_available, SQL Server lock request time-out.
bool isLockError(const QSqlError& e);

// A table held by one connection for one transaction, so that no other
// workstation writes it (or, unless othersMayRead, reads it) meanwhile.
struct TableHold {
    QString table;
    bool othersMayRead = true;
    int waitSeconds = 0;  // for another holder to finish; 0: not at all
};

// Runs work in one transaction on LibDB that holds the table: SQLite
// BEGIN IMMEDIATE under busy_timeout, PostgreSQL LOCK TABLE (NOWAIT or under
// lock_timeout), T-SQL TABLOCKX under SET LOCK_TIMEOUT. When the table stays
// held elsewhere, `locked` gets the refusal and throws what the caller says
// of it; other failures throw DbError. Nothing stays unless work returns.
void withTableHeld(const TableHold& hold, const std::function<void()>& work,
                   const std::function<void(const DbError& refused)>& locked);
