/*
 * Searches Z39.50 servers through the YAZ ZOOM API, and keeps the server list and the timeout in
 * the settings store. z3950Search builds one prefix query from Z3950Query and opens an
 * asynchronous connection per server with the search queued. It then drives all the connections
 * together with ZOOM_event until none has work left or the caller cancels. Afterwards each
 * server's outcome gets either an error text, or its hit count with up to maxHits records decoded
 * as MARC and read into items. all() and save() share the stored layout: one tab-separated line
 * per server, holding name, host, port, database, syntax and charset in that order.
 */
#include "exchange/z3950client.h"

#include <yaz/zoom.h>

#include <QRegularExpression>
#include <memory>

#include "core/settingsstore.h"
#include "exchange/importerror.h"
#include "exchange/marcio.h"

namespace {

const QString kServersKey = QStringLiteral("Z3950SERVERS");
const QString kTimeoutKey = QStringLiteral("Z3950TIMEOUT");

QString quotedTerm(const QString& term) {
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled in turn: a"b becomes "a\"b".
    QString t = term.trimmed();
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The message for a server's failure: what happened, in Chinese, then the
// server's (or the network's) own words.
QString failureText(const Z3950Server& server, int code, const QString& message,
                    const QString& addinfo, int timeoutSeconds) {
    const QString who = QStringLiteral("服务器“%1”（%2）").arg(server.name, server.address());
    // Blank parts are dropped before joining, so a missing addinfo leaves no trailing colon.
    const QString words = QStringList{message, addinfo}
                              .filter(QRegularExpression(QStringLiteral("\\S")))
                              .join(QStringLiteral("："));
    switch (code) {
        case ZOOM_ERROR_TIMEOUT:
            return QStringLiteral("%1在%2秒内没有回应（%3）")
                .arg(who)
                .arg(timeoutSeconds)
                .arg(words);
        case ZOOM_ERROR_CONNECT:
            return QStringLiteral("无法连接%1：%2").arg(who, words);
        case ZOOM_ERROR_INIT:
        case ZOOM_ERROR_CONNECTION_LOST:
            return QStringLiteral("%1拒绝了连接或中断了连接：%2").arg(who, words);
        default:
            return QStringLiteral("%1报告错误（%2）：%3").arg(who).arg(code).arg(words);
    }
}

struct ZoomConnection {
    ZOOM_connection connection = nullptr;
    ZOOM_resultset results = nullptr;
    ~ZoomConnection() {
        // The result set is destroyed before the connection it came from.
        if (results) ZOOM_resultset_destroy(results);
        if (connection) ZOOM_connection_destroy(connection);
    }
};

}  // namespace

std::optional<Z3950Server> Z3950Server::fromAddress(const QString& address) {
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9.\\-]+)(?::(\\d{1,5}))?/([^\\s/]+)$"));
    const auto m = form.match(address.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    Z3950Server server;
    server.host = m.captured(1);
    server.port = m.captured(2).isEmpty() ? 210 : m.captured(2).toInt();
    server.database = m.captured(3);
    // A server built from an address is named by that address text.
    server.name = server.address();
    return server;
}

QString Z3950Server::address() const {
    return QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
}

namespace Z3950Servers {

QList<Z3950Server> all() {
    QList<Z3950Server> servers;
    for (const QString& line :
         SettingsStore().value(kServersKey).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // Lines with fewer than six fields are skipped. The syntax is CNMARC only for the exact
        // word unimarc; anything else is MARC 21.
        if (f.size() < 6) continue;
        Z3950Server s;
        s.name = f[0];
        s.host = f[1];
        s.port = f[2].toInt();
        s.database = f[3];
        s.syntax = f[4] == QLatin1String("unimarc") ? MarcFlavour::Cnmarc : MarcFlavour::Marc21;
        s.charset = f[5];
        servers << s;
    }
    return servers;
}

bool save(const QList<Z3950Server>& servers) {
    QStringList lines;
    for (const Z3950Server& s : servers) {
        QStringList f{
            s.name,
            s.host,
            QString::number(s.port),
            s.database,
            s.syntax == MarcFlavour::Cnmarc ? QStringLiteral("unimarc") : QStringLiteral("usmarc"),
            s.charset};
        // Tabs and newlines are removed from every field so they cannot break the tab-separated,
        // one-line-per-server layout that all() reads back.
        for (QString& v : f) v.remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
        lines << f.join(QLatin1Char('\t'));
    }
    return SettingsStore().write({{kServersKey, lines.join(QLatin1Char('\n'))}});
}

std::optional<Z3950Server> named(const QString& name) {
    for (const Z3950Server& s : all())
        if (s.name == name) return s;
    return std::nullopt;
}

int timeoutSeconds() {
    const int seconds = SettingsStore().value(kTimeoutKey).toInt();
    // A missing, non-numeric, zero or negative setting gives the default.
    return seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

bool saveTimeout(int seconds) {
    return SettingsStore().write({{kTimeoutKey, QString::number(seconds)}});
}

}  // namespace Z3950Servers

QString Z3950Query::prefixQuery() const {
    // A non-blank ISBN makes up the whole query. Otherwise the title is searched, joined with the
    // author by @and when one is given. These are Bib-1 attributes: 1=7 ISBN, 1=4 title, 1=1003
    // author, 4=1 phrase structure, and 5=1 right truncation, so the title matches as a prefix.
    if (!isbn.trimmed().isEmpty()) return QStringLiteral("@attr 1=7 @attr 4=1 ") + quotedTerm(isbn);
    const QString titleTerm = QStringLiteral("@attr 1=4 @attr 4=1 @attr 5=1 ") + quotedTerm(title);
    if (author.trimmed().isEmpty()) return titleTerm;
    return QStringLiteral("@and ") + titleTerm + QStringLiteral(" @attr 1=1003 @attr 4=1 ") +
           quotedTerm(author);
}

QList<Z3950Outcome> z3950Search(const QList<Z3950Server>& servers, const Z3950Query& query,
                                int timeoutSeconds, int maxHits,
                                const std::function<bool()>& cancelled) {
    QList<Z3950Outcome> outcomes;
    std::vector<std::unique_ptr<ZoomConnection>> open;
    std::vector<ZOOM_connection> handles;
    const QByteArray pqf = query.prefixQuery().toUtf8();
    for (const Z3950Server& server : servers) {
        outcomes << Z3950Outcome{server, {}, 0, {}};
        ZOOM_options o = ZOOM_options_create();
        // With async set, connect and search only queue their work; nothing is exchanged until
        // ZOOM_event runs.
        ZOOM_options_set(o, "async", "1");
        ZOOM_options_set(o, "timeout", QByteArray::number(timeoutSeconds).constData());
        ZOOM_options_set(o, "databaseName", server.database.toUtf8().constData());
        ZOOM_options_set(o, "preferredRecordSyntax",
                         server.syntax == MarcFlavour::Cnmarc ? "unimarc" : "usmarc");
        // count asks for that many records to come with the search, so the record_immediate calls
        // below can find them without further requests.
        ZOOM_options_set(o, "count", QByteArray::number(maxHits).constData());
        const QString charset = server.charset.trimmed().toLower();
        // Terms go out in the server's character set when one is set.
        if (!charset.isEmpty() && charset != QLatin1String("utf-8"))
            ZOOM_options_set(o, "rpnCharset", charset.toLatin1().constData());
        auto c = std::make_unique<ZoomConnection>();
        c->connection = ZOOM_connection_create(o);
        ZOOM_options_destroy(o);
        ZOOM_connection_connect(
            c->connection,
            QStringLiteral("tcp:%1:%2").arg(server.host).arg(server.port).toUtf8().constData(), 0);
        ZOOM_query q = ZOOM_query_create();
        ZOOM_query_prefix(q, pqf.constData());
        c->results = ZOOM_connection_search(c->connection, q);
        ZOOM_query_destroy(q);
        // handles, open and outcomes are filled in step, so index i names the same server in all
        // three.
        handles.push_back(c->connection);
        open.push_back(std::move(c));
    }
    // ZOOM_event handles network events on all the connections and returns 0 once none has work
    // left. The cancel check between events ends the wait early, and the loop below then skips any
    // server that has no error.
    while (!handles.empty() && !(cancelled && cancelled()) &&
           ZOOM_event(int(handles.size()), handles.data()) > 0) {
    }
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        Z3950Outcome& outcome = outcomes[i];
        ZoomConnection& c = *open[size_t(i)];
        const char* message = nullptr;
        const char* addinfo = nullptr;
        const char* diagset = nullptr;
        // Connection errors, timeouts included, are checked before the results, so a failed server
        // gets only its error text.
        if (const int code = ZOOM_connection_error_x(c.connection, &message, &addinfo, &diagset)) {
            outcome.error = failureText(outcome.server, code, QString::fromUtf8(message),
                                        QString::fromUtf8(addinfo), timeoutSeconds);
            continue;
        }
        if (cancelled && cancelled()) continue;
        // found is the server's total number of hits, which can exceed the records fetched (at
        // most maxHits).
        outcome.found = int(ZOOM_resultset_size(c.results));
        const size_t count = std::min<size_t>(ZOOM_resultset_size(c.results), size_t(maxHits));
        for (size_t r = 0; r < count; ++r) {
            // record_immediate gives only a record that has already arrived and never waits for
            // one, so a missing record is skipped.
            ZOOM_record record = ZOOM_resultset_record_immediate(c.results, r);
            if (!record) continue;
            int length = 0;
            // "raw" gives the record's bytes as the server sent them, which are decoded as ISO
            // 2709 in the server's configured character set.
            const char* raw = ZOOM_record_get(record, "raw", &length);
            if (!raw || length <= 0) continue;
            try {
                Z3950Hit hit;
                hit.server = outcome.server.name;
                hit.record = Marc::fromIso2709(QByteArray(raw, length), outcome.server.charset);
                hit.reading = itemOf(hit.record);
                outcome.hits << hit;
            } catch (const ImportError& e) {
                outcome.error = QStringLiteral("服务器“%1”的第%2条记录读不了：%3")
                                    .arg(outcome.server.name)
                                    .arg(r + 1)
                                    .arg(e.text());
            }
        }
    }
    return outcomes;
}
