#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include "data/sqltext.h"

// A query object on LibDB: given its statement text, it is opened (SELECT,
// positioned on the first row) or executed. The text passes through the
// dialect of the connection; a refused statement throws DbError.
class Query {
public:
    Query();

    SqlText& sql() { return sql_; }
    void setSql(const SqlText& sql) { sql_ = sql; }
    void setSql(const QString& text) { sql_ = SqlText{text}; }

    void open();
    void exec();
    // Rows the last executed statement changed.
    int rowsAffected() const { return rowsAffected_; }
    void close();
    bool isActive() const { return active_; }

    bool isEmpty() const { return empty_; }
    bool eof() const { return eof_; }
    void next();
    void first();
    int recordCount();

    QVariant value(const QString& column) const;
    // The column as trimmed text (character columns come back blank-padded
    // on some servers).
    QString text(const QString& column) const;
    int integer(const QString& column) const;

    // A statement prepared once and run per row with bound values; "?" or
    // ":name" placeholders as QSqlQuery takes them.
    void prepare(const QString& tsql);
    void bind(const QString& placeholder, const QVariant& value);
    void bind(int position, const QVariant& value);
    void execPrepared();

    QSqlQuery& raw() { return query_; }

private:
    void run(const QString& tsql);

    SqlText sql_;
    QSqlQuery query_;
    bool active_ = false;
    bool empty_ = true;
    bool eof_ = true;
    int rowsAffected_ = 0;
};

// Runs one statement (not a SELECT) and returns the rows it changed; throws
// DbError.
int execSql(const SqlText& sql);

// A date or date-time column as a date: a QDate or QDateTime from a server,
// "yyyy-MM-dd[ hh:mm:ss]" text from the embedded database (read without a
// QDateTime's time-zone work). Invalid for anything else.
QDate storedDate(const QVariant& value);
