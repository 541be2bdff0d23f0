/*
 * Gives each subcommand the same help layout and argument handling. run registers -h/--help
 * together with the command's options and parses the arguments. It then prints help, or checks the
 * option values and passes the parser on to execute. Parse errors and bad values are thrown as
 * UsageError carrying the command's name.
 */
#include "cli/command.h"

namespace CommandLine {

namespace {

const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("show this text"));

// Single-letter names take "-", longer ones "--". The left column is indented two and padded to 22
// characters, so descriptions start at column 24. For example, "-o, --output FILE" is 17
// characters and gets padded. A left part longer than 22 puts the description on the next line,
// indented 24.
QString optionLine(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString left = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) left += QLatin1Char(' ') + option.valueName();
    QString line = QStringLiteral("  ") + left.leftJustified(22);
    if (left.size() > 22) line += QStringLiteral("\n") + QString(24, QLatin1Char(' '));
    return line + option.description() + QLatin1Char('\n');
}

}  // namespace

QString Command::helpText() const {
    QString text = QStringLiteral("Usage: %1 %2 %3\n\n%4\n")
                       .arg(kProgram, name(), usage(), description().trimmed());
    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption& option : options()) text += optionLine(option);
    // Help is listed last, after the command's own options.
    text += optionLine(kHelp);
    text += QStringLiteral("\nExample:\n") + example();
    // Ensures the text ends with a newline even when the example does not.
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return text;
}

ExitCode Command::run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.addOption(kHelp);
    const QList<QCommandLineOption> accepted = options();
    for (const QCommandLineOption& option : accepted) parser.addOption(option);
    // QCommandLineParser takes the first element as the program name, so kProgram stands there in
    // place of the first given argument. An unknown option fails the parse.
    if (!parser.parse(QStringList{kProgram} + arguments.mid(1)))
        throw UsageError(name() + QStringLiteral(": ") + parser.errorText());
    // Help wins over everything else, with no check of the other values.
    if (parser.isSet(kHelp)) {
        out << helpText();
        out.flush();
        return ExitCode::Done;
    }
    // An option given with an empty value is as wrong as one given without, and
    // so is one followed by the next option instead of its value.
    for (const QCommandLineOption& option : accepted)
        if (!option.valueName().isEmpty() && parser.isSet(option))
            for (const QString& value : parser.values(option))
                if (value.isEmpty() || value.startsWith(QLatin1String("--")))
                    throw UsageError(QStringLiteral("%1: --%2 needs a value")
                                         .arg(name(), option.names().constLast()));
    // Reached only when each valued option's values are non-empty and do not start with "--"; a
    // value such as "-x" still passes.
    return execute(parser, out, err);
}

}  // namespace CommandLine
