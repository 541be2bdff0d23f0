/*
 * Common frame for commands that work on the database for a logged-in operator. options appends
 * the login and source options to the command's own. execute keeps a fixed order: check the
 * arguments, get the user code and password, connect, log in, check the right, and only then call
 * the command's work.
 */
#include "cli/databasecommand.h"

#include <QFileInfo>

#include "cli/operatorlogin.h"
#include "core/dberror.h"
#include "data/libdm.h"

namespace CommandLine {

const char kLoginHelp[] =
    "Every such command runs for an operator of the program: --user names the\n"
    "account, whose password is asked at the terminal (not shown) or read from\n"
    "the first line of --password-file, a file only its owner may read (chmod 600).\n"
    "The account needs the right under which the main window opens the same work.\n"
    "A refused login or right: a message, exit 4, nothing done.";

namespace {

const QCommandLineOption kSource(QStringLiteral("source"),
                                 QStringLiteral("data source instead of the settings store's "
                                                "(sqlite:/path/media.db, postgresql://..., "
                                                "an ODBC name)"),
                                 QStringLiteral("NAME"));
const QCommandLineOption kUser(QStringLiteral("user"),
                               QStringLiteral("the operator's account code"),
                               QStringLiteral("CODE"));
const QCommandLineOption kPasswordFile(QStringLiteral("password-file"),
                                       QStringLiteral("read the password from FILE (mode 600)"),
                                       QStringLiteral("FILE"));

}  // namespace

// A "sqlite:" source naming a missing file is refused before any data module is made. For example,
// "sqlite:/tmp/media.db" checks "/tmp/media.db", since mid(7) strips the seven-character prefix.
// An empty or blank name uses the default-constructed module.
Connection::Connection(const QString& sourceName) {
    const QString name = sourceName.trimmed();
    if (name.startsWith(QLatin1String("sqlite:")) && !QFileInfo::exists(name.mid(7)))
        throw DbError(QStringLiteral("数据库文件“%1”不存在").arg(name.mid(7)));
    dataModule_ =
        name.isEmpty() ? std::make_unique<TLibDM>() : std::make_unique<TLibDM>(nullptr, name);
}

Connection::~Connection() = default;

QList<QCommandLineOption> DatabaseCommand::options() const {
    // The command's own options come first; the login and source options are added for every
    // database command alike.
    return commandOptions() + QList<QCommandLineOption>{kUser, kPasswordFile, kSource};
}

ExitCode DatabaseCommand::execute(const QCommandLineParser& parser, QTextStream& out,
                                  QTextStream& err) {
    // Checked before the password is read or any connection made, so a wrong call ends with exit 2
    // without asking for a password.
    checkArguments(parser);
    const QString code = parser.value(kUser).trimmed();
    // Blank after trimming counts as missing, so "--user ' '" is a usage error.
    if (code.isEmpty())
        throw UsageError(QStringLiteral("%1: name the operator with --user CODE").arg(name()));
    // --password-file, when given, is used instead of asking at the terminal.
    const QString password = parser.isSet(kPasswordFile)
                                 ? readPasswordFile(parser.value(kPasswordFile))
                                 : readPasswordFromTerminal(code, err);
    // A local, so the connection lasts from here until execute returns or throws, covering the
    // login, the right check and the work.
    const Connection connection(parser.value(kSource));
    logIn(code, password);
    // The operator needs one of the listed rights, not all of them.
    requireRight(rightsNeeded(parser), task());
    return work(parser, out);
}

}  // namespace CommandLine
