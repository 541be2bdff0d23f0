#pragma once

#include <QString>

// The opening words of every message about a lost connection. A text that
// begins with them has been explained already and is shown as it stands.
inline constexpr char kConnectionLost[] = "与数据库服务器的连接已断开。";

// The failures an operator meets most often, whatever the database.
enum class DbFailure { Other, DuplicateKey, Busy, ConnectionLost, Permission };

// Sorts a refusal by the database's native code (SQLite result code,
// PostgreSQL SQLSTATE) or, where the driver gives none, by its words.
DbFailure classifyDbFailure(const QString& serverText, const QString& nativeCode);

// What the operator reads: the common failures in Chinese with the
// database's own words after them; anything else as the database said it.
QString dbFailureText(const QString& serverText, const QString& nativeCode);
