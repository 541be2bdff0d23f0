#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QTextStream>

#include "cli/exitcode.h"

// One command of "lanyi-media COMMAND ...": its options on a
// QCommandLineParser, its help ("lanyi-media COMMAND --help") with an
// example, and its work.
namespace CommandLine {

inline const QString kProgram = QStringLiteral("lanyi-media");

class Command {
public:
    virtual ~Command() = default;

    virtual QString name() const = 0;
    // One line for the list of commands.
    virtual QString summary() const = 0;

    // Runs the command with its arguments (the command word first) and
    // returns the exit code. Throws Failure, DbError and the errors of the
    // files it writes.
    ExitCode run(const QStringList& arguments, QTextStream& out, QTextStream& err);

    QString helpText() const;

protected:
    // What follows "lanyi-media NAME" in the usage line.
    virtual QString usage() const = 0;
    // What the command does, its arguments and what it needs; may span lines.
    virtual QString description() const = 0;
    // A command line a school would run, with what it does.
    virtual QString example() const = 0;
    virtual QList<QCommandLineOption> options() const = 0;
    // The work, once the options parsed: parser.positionalArguments() are the
    // words after the command word.
    virtual ExitCode execute(const QCommandLineParser& parser, QTextStream& out,
                             QTextStream& err) = 0;
};

}  // namespace CommandLine
