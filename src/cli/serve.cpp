/*
 * Parses and checks the options of the "serve" command, then hands them to serveReaders. The
 * option objects are built once, at namespace scope, and are shared by options(), which registers
 * them with the parser, and execute(), which reads them back through the same objects. execute()
 * turns each bad value into a UsageError before anything starts to listen.
 */
#include "cli/serve.h"

#include "web/serve.h"

namespace CommandLine {

namespace {

// The default "8080" lets parser.value return a value even when --port is not given. That is why
// execute never checks isSet for it.
const QCommandLineOption kPort(QStringLiteral("port"),
                               QStringLiteral("the port (default 8080; 0: any free port)"),
                               QStringLiteral("N"), QStringLiteral("8080"));
const QCommandLineOption kBind(QStringLiteral("bind"),
                               QStringLiteral("the address to listen on (default 127.0.0.1)"),
                               QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
const QCommandLineOption kSource(QStringLiteral("source"),
                                 QStringLiteral("data source instead of the settings store's"),
                                 QStringLiteral("NAME"));

}  // namespace

QString Serve::summary() const {
    return QStringLiteral("the readers' web catalogue (read-only), until Ctrl+C or SIGTERM");
}

QString Serve::usage() const {
    return QStringLiteral("[--port 8080] [--bind ADDRESS] [--source NAME]");
}

QString Serve::description() const {
    return QStringLiteral(
        "Offers the catalogue to readers' browsers: search, items with their programmes,\n"
        "new items, media types, and the same as JSON under /api/. It only reads, needs\n"
        "no operator login, listens on 127.0.0.1 unless --bind names another address,\n"
        "and logs one line per request. Ctrl+C or SIGTERM stops it.\n");
}

QString Serve::example() const {
    return QStringLiteral(
               "  %1 serve --bind 0.0.0.0 --port 8080\n"
               "      the catalogue for the school network at http://THIS-MACHINE:8080/\n")
        .arg(kProgram);
}

QList<QCommandLineOption> Serve::options() const {
    return {kPort, kBind, kSource};
}

ExitCode Serve::execute(const QCommandLineParser& parser, QTextStream& out, QTextStream& err) {
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("serve: unexpected \"%1\"").arg(parser.positionalArguments().first()));
    ServeOptions options;
    bool ok = false;
    // toUInt accepts values above 65535, so the range test is needed before narrowing to quint16.
    // "0" passes, and it means any free port.
    const uint port = parser.value(kPort).toUInt(&ok);
    if (!ok || port > 65535)
        throw UsageError(QStringLiteral("serve: --port takes a number from 0 to 65535"));
    options.port = quint16(port);
    // setAddress parses only a numeric IPv4 or IPv6 address, so a host name such as "localhost" is
    // refused here.
    if (!options.address.setAddress(parser.value(kBind)))
        throw UsageError(QStringLiteral("serve: --bind takes an IP address, not \"%1\"")
                             .arg(parser.value(kBind)));
    // With no --source, value() gives an empty string, which stands for the settings store's
    // source.
    options.source = parser.value(kSource);
    // Any nonzero result from serveReaders is reported as FileOrDatabaseError.
    return serveReaders(options, out, err) == 0 ? ExitCode::Done : ExitCode::FileOrDatabaseError;
}

}  // namespace CommandLine
