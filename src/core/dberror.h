#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

// A statement the database refused, carrying the server's own words.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& serverText, const QString& nativeCode = QString())
        : std::runtime_error(serverText.toStdString()), text_(serverText), code_(nativeCode) {}
    // The one reading of a driver's error: the server's own words where it gave
    // any, else the driver's, else a plain statement that the database refused
    // without a reason; never an empty text.
    static DbError from(const QSqlError& error);
    QString text() const { return text_; }
    QString nativeCode() const { return code_; }

private:
    QString text_;
    QString code_;
};

// The item-code counter is held by another workstation.
class CounterLockedError : public DbError {
public:
    using DbError::DbError;
};

// A typed value that cannot go into a statement (not a number, out of range).
// The screens turn it into their own message before anything is sent.
class InputError : public std::runtime_error {
public:
    explicit InputError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    QString text() const { return text_; }

private:
    QString text_;
};
