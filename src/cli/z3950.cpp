/*
 * Runs one Z39.50 search from the command line and prints what it returns as a single MARCXML
 * collection on stdout, with a count line on stderr. execute() first checks the sub-command and
 * how the options combine. It then resolves --server to a server, either one set up in the
 * parameters screen or one read from HOST:PORT/DATABASE, and lets --syntax and --charset override
 * that server's settings. z3950Search is given just that one server, and the records of its one
 * outcome are wrapped together. Every misuse throws UsageError, and a server that returns nothing
 * useful throws Failure.
 */
#include "cli/z3950.h"

#include "exchange/marcio.h"
#include "exchange/z3950client.h"

namespace CommandLine {

namespace {

using O = QCommandLineOption;
const O kServer(QStringLiteral("server"),
                QStringLiteral("a server set up in the parameters screen, or HOST:PORT/DATABASE"),
                QStringLiteral("NAME"));
const O kIsbn(QStringLiteral("isbn"), QStringLiteral("the standard number to look for"),
              QStringLiteral("N"));
const O kTitle(QStringLiteral("title"), QStringLiteral("the title, or its beginning"),
               QStringLiteral("T"));
const O kAuthor(QStringLiteral("author"), QStringLiteral("with --title: the author too"),
                QStringLiteral("A"));
const O kSyntax(QStringLiteral("syntax"),
                QStringLiteral("with HOST:PORT/DATABASE: the records asked for, marc21 (default) "
                               "or cnmarc"),
                QStringLiteral("marc21|cnmarc"));
const O kCharset(QStringLiteral("charset"),
                 QStringLiteral("with HOST:PORT/DATABASE: the server's character set (utf-8, "
                                "marc8, gb18030...; default: as the records say)"),
                 QStringLiteral("C"));
const O kTimeout(QStringLiteral("timeout"),
                 QStringLiteral("seconds to wait for an answer (default: the setting, 15)"),
                 QStringLiteral("S"));
// Only --limit has a default here. The --timeout default comes from the settings at run time
// instead.
const O kLimit(QStringLiteral("limit"), QStringLiteral("at most this many records (default 20)"),
               QStringLiteral("N"), QStringLiteral("20"));

}  // namespace

QString Z3950::summary() const {
    return QStringLiteral("search a Z39.50 server and print the records found as MARCXML");
}

QString Z3950::usage() const {
    return QStringLiteral(
        "search --server NAME|HOST:PORT/DATABASE (--isbn N | --title T [--author A]) "
        "[--syntax marc21|cnmarc] [--charset C] [--timeout S] [--limit N]");
}

QString Z3950::description() const {
    return QStringLiteral(
        "Searches one Z39.50 server by standard number, or by title (its beginning) and\n"
        "author, and writes the records found to stdout as one MARCXML collection in\n"
        "UTF-8, whatever character set the server uses. One line on stderr says how many\n"
        "it found. A server that cannot be reached, refuses, or gives no answer within the\n"
        "timeout: a message on stderr, exit 1. Nothing is found: an empty collection.\n");
}

QString Z3950::example() const {
    return QStringLiteral(
               "  %1 z3950 search --server 国家图书馆 --isbn 7-88888-010-2 > record.xml\n"
               "  %1 import record.xml --user lib1\n"
               "      copy one record into the catalogue\n")
        .arg(kProgram);
}

QList<QCommandLineOption> Z3950::options() const {
    return {kServer, kIsbn, kTitle, kAuthor, kSyntax, kCharset, kTimeout, kLimit};
}

ExitCode Z3950::execute(const QCommandLineParser& parser, QTextStream& out, QTextStream& err) {
    const QStringList words = parser.positionalArguments();
    // words.value(0) gives an empty string when there are no positional words, so a missing
    // sub-command fails the same check as a wrong one.
    if (words.value(0) != QLatin1String("search") || words.size() > 1)
        throw UsageError(QStringLiteral("z3950: the one sub-command is \"search\""));
    if (!parser.isSet(kServer)) throw UsageError(QStringLiteral("z3950: name the --server"));
    // Equal results mean both options were given or neither was. Either way exactly one search key
    // is required.
    if (parser.isSet(kIsbn) == parser.isSet(kTitle))
        throw UsageError(QStringLiteral("z3950: give either --isbn or --title"));
    if (parser.isSet(kAuthor) && !parser.isSet(kTitle))
        throw UsageError(QStringLiteral("z3950: --author goes with --title"));
    // A set-up name is tried first. So a configured server whose name happens to look like
    // HOST:PORT/DATABASE wins over reading it as an address.
    std::optional<Z3950Server> server = Z3950Servers::named(parser.value(kServer));
    if (!server) server = Z3950Server::fromAddress(parser.value(kServer));
    if (!server) {
        QStringList names;
        for (const Z3950Server& s : Z3950Servers::all()) names << s.name;
        // The message lists the configured names, or "none", so the operator can see which names
        // would have matched.
        throw UsageError(
            QStringLiteral("z3950: --server \"%1\" is neither HOST:PORT/DATABASE nor a server "
                           "set up (%2)")
                .arg(parser.value(kServer),
                     names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
    }
    if (parser.isSet(kSyntax)) {
        const QString syntax = parser.value(kSyntax);
        if (syntax != QLatin1String("marc21") && syntax != QLatin1String("cnmarc"))
            throw UsageError(QStringLiteral("z3950: --syntax takes marc21 or cnmarc"));
        // These overrides change only this local copy of the server, not the settings it came
        // from.
        server->syntax =
            syntax == QLatin1String("cnmarc") ? MarcFlavour::Cnmarc : MarcFlavour::Marc21;
    }
    if (parser.isSet(kCharset)) server->charset = parser.value(kCharset);
    // The setting's value is used as is. Only a value typed on the command line is held to the
    // range 1 to 600.
    int timeout = Z3950Servers::timeoutSeconds();
    if (parser.isSet(kTimeout)) {
        bool ok = false;
        timeout = parser.value(kTimeout).toInt(&ok);
        if (!ok || timeout < 1 || timeout > 600)
            throw UsageError(QStringLiteral("z3950: --timeout takes seconds from 1 to 600"));
    }
    bool limitOk = false;
    // The option's default of "20" means this parse always has text to read.
    const int limit = parser.value(kLimit).toInt(&limitOk);
    if (!limitOk || limit < 1 || limit > 1000)
        throw UsageError(QStringLiteral("z3950: --limit takes a number from 1 to 1000"));

    Z3950Query query;
    query.isbn = parser.value(kIsbn);
    query.title = parser.value(kTitle);
    query.author = parser.value(kAuthor);
    // Only one server is passed, so constFirst is that server's outcome.
    const Z3950Outcome outcome = z3950Search({*server}, query, timeout, limit).constFirst();
    // An error that came with some hits is not fatal. Those hits are written and the error is
    // added to the stderr line instead, for example "z3950: 40 records found on X, 20 written;
    // timeout".
    if (!outcome.error.isEmpty() && outcome.hits.isEmpty())
        throw Failure(ExitCode::FileOrDatabaseError, outcome.error);
    QByteArray records;
    // Each hit contributes one MARCXML record, and marcXmlCollection wraps them all. With no hits
    // this gives the empty collection the description promises.
    for (const Z3950Hit& hit : outcome.hits) records += Marc::toMarcXml(hit.record);
    out << QString::fromUtf8(Marc::marcXmlCollection(records));
    // stdout is flushed before the stderr count line is written, so the records are complete by
    // the time the count appears.
    out.flush();
    err << QStringLiteral("z3950: %1 records found on %2, %3 written")
               .arg(outcome.found)
               .arg(server->name)
               .arg(outcome.hits.size());
    if (!outcome.error.isEmpty()) err << QStringLiteral("; ") << outcome.error;
    err << Qt::endl;
    return ExitCode::Done;
}

}  // namespace CommandLine
