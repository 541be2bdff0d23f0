#pragma once

#include <memory>

#include "cli/command.h"

class TLibDM;

namespace CommandLine {

// The data source of the settings store, or --source: connected for the
// command's lifetime. Throws DbError.
class Connection {
public:
    explicit Connection(const QString& sourceName);
    ~Connection();

private:
    std::unique_ptr<TLibDM> dataModule_;
};

// A command that works on the database for an operator: it takes --source,
// --user and --password-file besides its own options, checks its arguments,
// connects, logs the operator in and checks the right before its work. A
// refused login or right ends it with LoginRefused and nothing done. A
// command that shows only what any reader may see derives from Command and
// takes no login.
class DatabaseCommand : public Command {
protected:
    // The command's own options.
    virtual QList<QCommandLineOption> commandOptions() const = 0;
    // Throws UsageError for arguments that are wrong whatever the database holds.
    virtual void checkArguments(const QCommandLineParser& parser) const = 0;
    // The rights (function codes) of which the operator needs one, and the
    // task they are for ("打印报表"), for the refusal.
    virtual QList<int> rightsNeeded(const QCommandLineParser& parser) const = 0;
    virtual QString task() const = 0;
    // The work, connected and logged in.
    virtual ExitCode work(const QCommandLineParser& parser, QTextStream& out) = 0;

private:
    QList<QCommandLineOption> options() const final;
    ExitCode execute(const QCommandLineParser& parser, QTextStream& out, QTextStream& err) final;
};

// The words of the login options for a command's description.
extern const char kLoginHelp[];

}  // namespace CommandLine
