/*
 * Serves the reader's catalogue over HTTP. Each page or API request is copied into an Asked, built
 * on a pool worker using that thread's database connection, and written back on the listening
 * thread. Builders throw BadRequest or DbError, and answer turns these into 400, 503 or 500
 * responses in the route's form, HTML or JSON. Search answers go through recent_, keyed by path
 * and raw query, and rarity_ is handed to each catalogue search. Static files and unknown
 * addresses are answered directly on the listening thread.
 */
#include "web/readerserver.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QtConcurrent>
#include <atomic>

#include "core/clock.h"
#include "core/dberror.h"
#include "web/readerjson.h"
#include "web/readerpages.h"

Q_LOGGING_CATEGORY(lcWeb, "lanyi.web", QtInfoMsg)

namespace {

using Status = QHttpServerResponse::StatusCode;

// Pages use the one style sheet and nothing from elsewhere: no script, no
// outside fonts, no frames.
const QByteArray kContentSecurityPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

// No MIME sniffing, no referrer passed on, no framing.
void addSecurityHeaders(QHttpServerResponse& response) {
    response.setHeader("Content-Security-Policy", kContentSecurityPolicy);
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("X-Frame-Options", "DENY");
}

// /new shows items catalogued within this many days before today, and its heading names the
// number.
constexpr int kNewItemDays = 30;
// Search answers are kept this long, this many of them.
constexpr int kAnswerKeptMs = 1000;
constexpr int kMostKeptAnswers = 256;
// Few fragments are asked for often; their frequency is kept a minute.
constexpr int kFrequencyKeptMs = 60 * 1000;
constexpr int kMostKeptFrequencies = 4096;

// A resource that cannot be opened gives empty bytes, so its route still answers, with an empty
// body.
QByteArray resource(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// What a worker needs of a request, copied on the listening thread: the
// request itself goes when its handler returns.
struct ReaderServer::Asked {
    QString address;
    QString path;
    // The query as sent, percent-encoded, so its Latin-1 bytes are ASCII; it serves both as part
    // of the cache key and as decodeQuery's input.
    QByteArray query;
    // Started on the listening thread, so logged times include any wait for a free worker.
    QElapsedTimer started;
};

namespace {

// One line per answer, "address path status ms", with milliseconds to one decimal: 1,534,000 ns
// logs as "1.5".
void logRequest(const QString& address, const QString& path, Status status,
                const QElapsedTimer& started) {
    qCInfo(lcWeb).noquote() << QStringLiteral("%1 %2 %3 %4 ms")
                                   .arg(address, path, QString::number(int(status)),
                                        QString::number(started.nsecsElapsed() / 1e6, 'f', 1));
}

}  // namespace

ReaderServer::ReaderServer(const QString& sourceName, const QString& schoolName, int workers)
    : db_(sourceName),
      rarity_(kFrequencyKeptMs, kMostKeptFrequencies),
      recent_(kAnswerKeptMs, kMostKeptAnswers),
      schoolName_(schoolName) {
    // Zero or fewer workers means twice the ideal thread count, at least 4: 8 cores give 16
    // threads, 1 core gives 4.
    workers_.setMaxThreadCount(workers > 0 ? workers : qMax(4, 2 * QThread::idealThreadCount()));
    // Threads stay, and so do their connections and prepared statements.
    workers_.setExpiryTimeout(-1);
    addRoutes();
}

ReaderServer::~ReaderServer() {
    // Waits for queued and running builds, which use db_ and the caches, before those members are
    // destroyed.
    workers_.waitForDone();
}

quint16 ReaderServer::listen(const QHostAddress& address, quint16 port) {
    return http_.listen(address, port);
}

void ReaderServer::addRoutes() {
    constexpr auto get = QHttpServerRequest::Method::Get;
    using Responder = QHttpServerResponder;
    // Registers a GET route whose handler passes the request to a worker with the answer form and
    // the builder.
    const auto page = [this](const QString& path, Form form, Build build) {
        http_.route(path, QHttpServerRequest::Method::Get,
                    [this, form, build](const QHttpServerRequest& request, Responder&& responder) {
                        inWorker(request, std::move(responder), form, build);
                    });
    };
    page(QStringLiteral("/"), Form::Html,
         [this](const Asked& a) { return searchPage(a, QStringLiteral("/search"), false); });
    page(QStringLiteral("/search"), Form::Html,
         [this](const Asked& a) { return searchPage(a, QStringLiteral("/search"), false); });
    page(QStringLiteral("/new"), Form::Html,
         [this](const Asked& a) { return searchPage(a, QStringLiteral("/new"), true); });
    page(QStringLiteral("/types"), Form::Html, [this](const Asked&) { return typesPage(); });
    page(QStringLiteral("/api/search"), Form::Json,
         [this](const Asked& a) { return searchJson(a); });
    // The code stays text until the worker parses it, so a bad code becomes a 400 in the route's
    // form.
    http_.route(
        QStringLiteral("/item/<arg>"), get,
        [this](const QString& code, const QHttpServerRequest& request, Responder&& responder) {
            inWorker(request, std::move(responder), Form::Html,
                     [this, code](const Asked&) { return itemPage(code); });
        });
    http_.route(
        QStringLiteral("/api/item/<arg>"), get,
        [this](const QString& code, const QHttpServerRequest& request, Responder&& responder) {
            inWorker(request, std::move(responder), Form::Json,
                     [this, code](const Asked&) { return itemJson(code); });
        });
    addStaticFile(QStringLiteral("/static/style.css"), "text/css; charset=utf-8",
                  resource(QStringLiteral(":/web/style.css")));
    const QByteArray icon = resource(QStringLiteral(":/web/program.png"));
    addStaticFile(QStringLiteral("/static/icon.png"), "image/png", icon);
    addStaticFile(QStringLiteral("/favicon.ico"), "image/png", icon);
    // Addresses under /api/ get a JSON 404; all others get the HTML message page.
    http_.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            QElapsedTimer started;
            started.start();
            const bool api = request.url().path().startsWith(QLatin1String("/api/"));
            QHttpServerResponse response = failure(
                api ? Form::Json : Form::Html, Status::NotFound, QStringLiteral("找不到这个页面"),
                QStringLiteral("网址不对，或者这个页面已经不存在了。"));
            logRequest(request.remoteAddress().toString(), request.url().path(QUrl::FullyEncoded),
                       response.statusCode(), started);
            response.write(std::move(responder));
        });
}

// Answered on the listening thread: nothing to wait for.
void ReaderServer::addStaticFile(const QString& path, const QByteArray& mimeType,
                                 const QByteArray& content) {
    http_.route(path, QHttpServerRequest::Method::Get,
                [mimeType, content](const QHttpServerRequest& request) {
                    QElapsedTimer started;
                    started.start();
                    QHttpServerResponse response(mimeType, content);
                    addSecurityHeaders(response);
                    response.setHeader("Cache-Control", "max-age=3600");
                    logRequest(request.remoteAddress().toString(),
                               request.url().path(QUrl::FullyEncoded), response.statusCode(),
                               started);
                    return response;
                });
}

void ReaderServer::inWorker(const QHttpServerRequest& request, QHttpServerResponder&& responder,
                            Form form, const Build& build) {
    // The request is valid only during its handler, so the fields the worker needs are copied
    // here.
    Asked asked;
    asked.started.start();
    asked.address = request.remoteAddress().toString();
    asked.path = request.url().path(QUrl::FullyEncoded);
    asked.query = request.url().query(QUrl::FullyEncoded).toLatin1();
    // The answer is written on this thread once it is built, and only while
    // the reader's connection lasts. A reader who gave up (closed the page,
    // timed out) costs no search: the worker sees it and skips the work.
    const auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    const QPointer<QTcpSocket> socket = held->socket();
    // Atomic because the disconnect slot sets it on the listening thread while a worker reads it.
    const auto gone = std::make_shared<std::atomic_bool>(false);
    const QMetaObject::Connection watch =
        QObject::connect(socket, &QAbstractSocket::disconnected, &http_, [gone] { *gone = true; });
    // The flag is checked only before the build starts, so a reader who leaves mid-search does not
    // stop it. The 204 still reaches the continuation, which logs it.
    QtConcurrent::run(&workers_, [this, asked, form, build, gone] {
        if (*gone) return QHttpServerResponse(Status::NoContent);
        return answer(asked, form, build);
    }).then(&http_, [asked, held, socket, watch](QHttpServerResponse response) {
        QObject::disconnect(watch);
        logRequest(asked.address, asked.path, response.statusCode(), asked.started);
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            response.write(std::move(*held));
    });
}

QHttpServerResponse ReaderServer::answer(const Asked& asked, Form form, const Build& build) const {
    // BadRequest must be caught before std::exception, from which it derives through
    // runtime_error. Database failures are logged with the path and shown as a temporary outage.
    try {
        return build(asked);
    } catch (const BadRequest& e) {
        return failure(form, Status::BadRequest, QStringLiteral("请求有误"), e.reason());
    } catch (const DbError& e) {
        qCWarning(lcWeb).noquote() << asked.path << e.text();
        return failure(form, Status::ServiceUnavailable, QStringLiteral("目录暂时无法使用"),
                       QStringLiteral("目录暂时无法使用，请稍后再试。"));
    } catch (const std::exception& e) {
        qCWarning(lcWeb).noquote() << asked.path << e.what();
        return failure(form, Status::InternalServerError, QStringLiteral("目录暂时无法使用"),
                       QStringLiteral("目录暂时无法使用，请稍后再试。"));
    }
}

QHttpServerResponse ReaderServer::page(const QByteArray& html, Status status) const {
    QHttpServerResponse response("text/html; charset=utf-8", html, status);
    addSecurityHeaders(response);
    // no-cache makes the browser check again before reusing a page.
    response.setHeader("Cache-Control", "no-cache");
    return response;
}

QHttpServerResponse ReaderServer::failure(Form form, Status status, const QString& heading,
                                          const QString& message) const {
    // JSON answers carry only the message, as {"error": ...}, so the heading is dropped.
    if (form == Form::Html)
        return page(ReaderPages::messagePage(schoolName_, heading, message), status);
    QHttpServerResponse response(
        "application/json",
        QJsonDocument(ReaderJson::error(message)).toJson(QJsonDocument::Compact), status);
    addSecurityHeaders(response);
    return response;
}

QHttpServerResponse ReaderServer::searchPage(const Asked& asked, const QString& path,
                                             bool recentOnly) const {
    // Because the key includes the path, /search and /new never share an entry. The same search
    // with its parameters in another order or encoding gets a key of its own.
    const QString address = path + QLatin1Char('?') + QString::fromLatin1(asked.query);
    return page(recent_.obtain(address, [&] {
        ReaderPages::SearchView view;
        view.path = path;
        view.heading = recentOnly ? QStringLiteral("新到资料（最近 %1 天编目）").arg(kNewItemDays)
                                  : QStringLiteral("检索影音资料");
        const QHash<QString, QString> parameters = decodeQuery(asked.query);
        view.form = readSearchForm(parameters);
        if (recentOnly) {
            // The newest-first default applies only when no order was given, so an explicit
            // order=title on /new is kept.
            view.form.search.since = Clock::today().addDays(-kNewItemDays);
            if (!parameters.contains(QStringLiteral("order")))
                view.form.search.order = ReaderOrder::Newest;
        }
        const ReaderCatalogue catalogue(db_, &rarity_);
        view.types = catalogue.mediaTypes();
        view.page = catalogue.search(view.form.search);
        return ReaderPages::searchPage(schoolName_, view);
    }));
}

QHttpServerResponse ReaderServer::itemPage(const QString& segment) const {
    // A non-numeric segment throws BadRequest, which becomes a 400. An unknown number gives a 404
    // naming the segment, which by then holds only digits.
    const auto item = ReaderCatalogue(db_).item(readItemCode(segment));
    if (!item)
        return failure(Form::Html, Status::NotFound, QStringLiteral("没有这件资料"),
                       QStringLiteral("目录中没有编号为 %1 的资料。").arg(segment));
    return page(ReaderPages::itemPage(schoolName_, *item));
}

QHttpServerResponse ReaderServer::typesPage() const {
    return page(ReaderPages::typesPage(schoolName_, ReaderCatalogue(db_).mediaTypes(true)));
}

QHttpServerResponse ReaderServer::searchJson(const Asked& asked) const {
    // The "/api/search?" prefix keeps JSON entries apart from the HTML pages' "/search?" keys in
    // the shared cache.
    const QString address = QStringLiteral("/api/search?") + QString::fromLatin1(asked.query);
    const QByteArray json = recent_.obtain(address, [&] {
        const SearchForm form = readSearchForm(decodeQuery(asked.query));
        return QJsonDocument(
                   ReaderJson::search(form, ReaderCatalogue(db_, &rarity_).search(form.search)))
            .toJson(QJsonDocument::Compact);
    });
    QHttpServerResponse response("application/json", json);
    addSecurityHeaders(response);
    return response;
}

QHttpServerResponse ReaderServer::itemJson(const QString& segment) const {
    const auto item = ReaderCatalogue(db_).item(readItemCode(segment));
    if (!item)
        return failure(Form::Json, Status::NotFound, QString(),
                       QStringLiteral("没有编号为 %1 的资料").arg(segment));
    QHttpServerResponse response(ReaderJson::item(*item));
    addSecurityHeaders(response);
    return response;
}
