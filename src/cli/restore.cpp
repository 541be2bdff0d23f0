/*
 * Defines the restore command, which puts a backup file in place of the database through
 * restoreDatabase. checkArguments requires exactly one file name and --yes, and work passes the
 * file on and prints the text that restoreDatabase returns.
 */
#include "cli/restore.h"

#include "data/restore.h"

namespace CommandLine {

namespace {

// A flag without a value; checkArguments refuses the command when it is missing.
const QCommandLineOption kYes(QStringLiteral("yes"),
                              QStringLiteral("go ahead: everything in the database is replaced"));

}  // namespace

QString Restore::summary() const {
    return QStringLiteral("put a backup (Media_d.dat) in place of the database");
}

QString Restore::usage() const {
    return QStringLiteral("FILE --yes --user CODE [--password-file FILE] [--source NAME]");
}

QString Restore::description() const {
    return QStringLiteral(
               "Puts a backup made by the program's backup in place of the database. The\n"
               "backup is checked first; on any error the database is left as it was.\n"
               "The operator needs the right 9800 (backup and tidy-up).\n\n") +
           QString::fromUtf8(kLoginHelp);
}

QString Restore::example() const {
    return QStringLiteral(
               "  %1 restore /srv/backup/Media_3.dat --yes --user system\n"
               "      the database as it was at Wednesday's backup\n")
        .arg(kProgram);
}

QList<QCommandLineOption> Restore::commandOptions() const {
    return {kYes};
}

void Restore::checkArguments(const QCommandLineParser& parser) const {
    const QStringList words = parser.positionalArguments();
    // Exactly one positional word: a missing name is refused, and an extra word is named in the
    // refusal.
    if (words.isEmpty()) throw UsageError(QStringLiteral("restore: name the backup file"));
    if (words.size() > 1)
        throw UsageError(QStringLiteral("restore: unexpected \"%1\"").arg(words[1]));
    if (!parser.isSet(kYes))
        throw UsageError(QStringLiteral(
            "restore replaces everything in the database with the backup; add --yes to go ahead"));
}

ExitCode Restore::work(const QCommandLineParser& parser, QTextStream& out) {
    // The file is the first positional word, which checkArguments has required; the returned text
    // becomes the single output line.
    out << restoreDatabase(parser.positionalArguments().constFirst()) << Qt::endl;
    return ExitCode::Done;
}

}  // namespace CommandLine
