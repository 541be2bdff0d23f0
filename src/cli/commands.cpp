/*
 * Dispatches the batch command line. isCommandLine decides from the program's arguments whether a
 * command word was given. run then does one of three things: prints the general help, reports an
 * unknown word, or passes the arguments from the command word on to the matching Command. The
 * registry is built once, and both the help listing and the lookup walk it in its order. run turns
 * every exception a command throws into a message on err plus an exit code, so nothing escapes to
 * the caller.
 */
#include "cli/commands.h"

#include "cli/export.h"
#include "cli/import.h"
#include "cli/report.h"
#include "cli/restore.h"
#include "cli/serve.h"
#include "cli/z3950.h"
#include "core/dberror.h"
#include "print/reportjob.h"

namespace CommandLine {

namespace {

// Only these exact words count: "--HELP" or "-help" are not help.
bool isHelp(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

// Lists the registered names joined by ", " in registry order, so the unknown-command message
// shows every word that would have worked.
QString commandNames() {
    QStringList names;
    for (const auto& command : commands()) names << command->name();
    return names.join(QStringLiteral(", "));
}

QString helpText() {
    QString text = QStringLiteral(
                       "Usage:\n"
                       "  %1                        start the program\n"
                       "  %1 --connection-settings  open the connection settings dialog\n"
                       "  %1 COMMAND [options]      batch work without a window\n"
                       "  %1 COMMAND --help         what a command does, with an example\n"
                       "\nCommands:\n")
                       .arg(kProgram);
    // leftJustified(8) pads each name to 8 characters so the summaries line up; a longer name is
    // not cut, it just pushes its summary right.
    for (const auto& command : commands())
        text +=
            QStringLiteral("  %1  %2\n").arg(command->name().leftJustified(8), command->summary());
    text += QStringLiteral(
        "\nCommands that work on the database log an operator in (--user CODE, the\n"
        "password typed at the terminal or read from --password-file FILE, mode 600)\n"
        "who needs the right the main window asks for the same work.\n"
        "\nExit status: 0 done, 1 file or database error, 2 wrong arguments,\n"
        "3 done with rejected rows, 4 login or right refused.\n");
    return text;
}

// Returns nullptr when no command has exactly this name; the pointer belongs to the static
// registry and so stays valid for the whole run.
Command* findCommand(const QString& name) {
    for (const auto& command : commands())
        if (command->name() == name) return command.get();
    return nullptr;
}

}  // namespace

// One line per command: a new command is its own file and one line here.
const std::vector<std::unique_ptr<Command>>& commands() {
    // Built on the first call and kept until the program ends; the order of these lines is the
    // order help lists the commands.
    static const std::vector<std::unique_ptr<Command>> list = [] {
        std::vector<std::unique_ptr<Command>> all;
        all.push_back(std::make_unique<Report>());
        all.push_back(std::make_unique<Restore>());
        all.push_back(std::make_unique<Import>());
        all.push_back(std::make_unique<Export>());
        all.push_back(std::make_unique<Serve>());
        all.push_back(std::make_unique<Z3950>());
        return all;
    }();
    return list;
}

// arguments[0] is the program name, so a lone program name means the window. "lanyi-media
// --connection-settings" gives false, but a misspelt word such as "expor" gives true, so it gets
// the unknown-command message instead of opening a window.
bool isCommandLine(const QStringList& arguments) {
    if (arguments.size() < 2) return false;
    const QString& first = arguments[1];
    return isHelp(first) || !first.startsWith(QLatin1Char('-'));
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString first = arguments.value(1);
    // Flushed here because the help path returns without going through a command.
    if (isHelp(first)) {
        out << helpText();
        out.flush();
        return int(ExitCode::Done);
    }
    Command* command = findCommand(first);
    if (!command) {
        err << kProgram << ": \"" << first << "\" is not a command (commands: " << commandNames()
            << ")\nTry \"" << kProgram << " --help\"." << Qt::endl;
        return int(ExitCode::WrongArguments);
    }
    try {
        // mid(1) drops the program name, so the command receives its own word first, as
        // Command::run expects.
        return int(command->run(arguments.mid(1), out, err));
    } catch (const UsageError& e) {
        err << kProgram << ": " << e.text() << "\n"
            << "Try \"" << kProgram << " " << first << " --help\"." << Qt::endl;
        return int(ExitCode::WrongArguments);
    } catch (const Failure& e) {
        err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
        return int(e.code());
    } catch (const DbError& e) {
        err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
    } catch (const ReportOutputError& e) {
        err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
    } catch (const InputError& e) {
        err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
    } catch (const std::exception& e) {
        err << kProgram << ": " << first << ": " << e.what() << Qt::endl;
    }
    return int(ExitCode::FileOrDatabaseError);
}

}  // namespace CommandLine
