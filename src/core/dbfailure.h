#pragma once

#include <QString>

// The failures an operator meets most often, whatever the database.
enum class DbFailure { Other, DuplicateKey, Busy, ConnectionLost, Permission };

// Sorts a refusal by the database's native code (SQLite result code,
// PostgreSQL SQLSTATE) or, where the driver gives none, by its words.
DbFailure classifyDbFailure(const QString& serverText, const QString& nativeCode);

// What the operator reads: the common failures in Chinese with the
// database's own words after them; anything else as the database said it.
QString dbFailureText(const QString& serverText, const QString& nativeCode);
