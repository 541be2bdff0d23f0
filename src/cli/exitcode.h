#pragma once

#include <QString>
#include <stdexcept>

namespace CommandLine {

// What a command's exit status tells the script that ran it.
enum class ExitCode : int {
    Done = 0,
    FileOrDatabaseError = 1,
    WrongArguments = 2,
    DoneWithRejectedRows = 3,
    LoginRefused = 4,
};

// A command stopped before doing anything, with the exit code and the
// message for stderr.
class Failure : public std::runtime_error {
public:
    Failure(ExitCode code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), text_(message) {}
    ExitCode code() const { return code_; }
    QString text() const { return text_; }

private:
    ExitCode code_;
    QString text_;
};

// Wrong arguments: the message says which and how.
class UsageError : public Failure {
public:
    explicit UsageError(const QString& message) : Failure(ExitCode::WrongArguments, message) {}
};

// The operator is not logged in: unknown, wrong password, disabled account,
// a missing right, or a password file others can read.
class LoginRefused : public Failure {
public:
    explicit LoginRefused(const QString& message) : Failure(ExitCode::LoginRefused, message) {}
};

// A file the command reads cannot be read.
class FileError : public Failure {
public:
    explicit FileError(const QString& message) : Failure(ExitCode::FileOrDatabaseError, message) {}
};

}  // namespace CommandLine
