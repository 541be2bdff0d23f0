#pragma once

#include <QString>

// The rows a new database lacks, created at the main window's first start.

// The first password of the built-in account "system" when the settings
// store names none (value SYSTEMPASS).
inline constexpr char kDefaultSystemPassword[] = "482915";

// Returns the backup folder of the parameters row; an empty table gets a row
// with the default folder, after telling the operator. Throws DbError.
QString ensureParametersRow();

// Creates the account "system" with its one right 9900 when there is no such
// account; an existing account is left as it is. Throws DbError.
void ensureSystemAccount();

// Databases made before the case-insensitive search get the indexes on the
// upper-cased call and standard numbers it uses (embedded and PostgreSQL;
// a server reached through ODBC compares by its own collation). Throws DbError.
void ensureSearchIndexes();
