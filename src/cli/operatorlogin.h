#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

// The operator a command runs for: the account code of --user and its
// password, typed at the terminal without echo or read from a file only its
// owner can read, checked as the login window checks them.
namespace CommandLine {

// The first line of the password file. Refuses (LoginRefused) a file that
// belongs to someone else or that the group or others may read, as ssh
// refuses such a key; FileError when it cannot be read.
QString readPasswordFile(const QString& path);

// Asks for the password on the terminal without echoing it. UsageError when
// standard input is not a terminal.
QString readPasswordFromTerminal(const QString& code, QTextStream& err);

// Logs the account in (the login record filled), or throws LoginRefused
// with the login window's words. Throws DbError.
void logIn(const QString& code, const QString& password);

// Throws LoginRefused, the operator logged out, unless the logged-in operator
// holds one of the rights (function codes) the task needs; task names it
// ("打印报表"). Throws DbError.
void requireRight(const QList<int>& anyOf, const QString& task);

}  // namespace CommandLine
