/*
 * Turns a QSqlError into a DbError by picking the first non-empty text among the server's words,
 * the driver's words and a fixed fallback.
 */
#include "core/dberror.h"

#include <QSqlError>

DbError DbError::from(const QSqlError& error) {
    QString words = error.databaseText().trimmed();
    if (words.isEmpty()) words = error.driverText().trimmed();
    if (words.isEmpty()) words = QStringLiteral("数据库拒绝了这项操作，但没有说明原因。");
    // The native error code is passed through unchanged, so that classifyDbFailure can sort the
    // error by it.
    return DbError(words, error.nativeErrorCode());
}
