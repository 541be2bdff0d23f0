#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>

#include "web/readercatalogue.h"
#include "web/readerdatabase.h"
#include "web/recentanswers.h"

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

// The readers' web catalogue: the pages and the JSON forms over HTTP, built
// on worker threads (each with its own connection), so that a slow search
// does not hold up other readers. Only GET requests of the known addresses
// are answered; everything else is a Chinese "not found" page.
class ReaderServer {
public:
    // Connects to the catalogue (throws DbError); workers: threads that
    // build pages, 0 for a number that suits the machine.
    ReaderServer(const QString& sourceName, const QString& schoolName, int workers = 0);
    ~ReaderServer();
    ReaderServer(const ReaderServer&) = delete;
    ReaderServer& operator=(const ReaderServer&) = delete;

    QStringList loginWarnings() const { return db_.loginWarnings(); }
    // Starts listening and returns the port (a free one when port is 0); 0
    // when the address cannot be taken.
    quint16 listen(const QHostAddress& address, quint16 port);

private:
    enum class Form { Html, Json };
    struct Asked;
    void addRoutes();
    void addStaticFile(const QString& path, const QByteArray& mimeType, const QByteArray& content);
    using Build = std::function<QHttpServerResponse(const Asked&)>;
    void inWorker(const QHttpServerRequest& request, QHttpServerResponder&& responder, Form form,
                  const Build& build);
    QHttpServerResponse answer(const Asked& asked, Form form, const Build& build) const;
    QHttpServerResponse page(const QByteArray& html, QHttpServerResponse::StatusCode status =
                                                         QHttpServerResponse::StatusCode::Ok) const;
    QHttpServerResponse failure(Form form, QHttpServerResponse::StatusCode status,
                                const QString& heading, const QString& message) const;

    QHttpServerResponse searchPage(const Asked& asked, const QString& path, bool recentOnly) const;
    QHttpServerResponse itemPage(const QString& segment) const;
    QHttpServerResponse typesPage() const;
    QHttpServerResponse searchJson(const Asked& asked) const;
    QHttpServerResponse itemJson(const QString& segment) const;

    // Declared in this order so that the workers end, closing their
    // connections, before the database they read goes.
    ReaderDatabase db_;
    mutable FragmentRarityMemo rarity_;
    mutable RecentAnswers recent_;
    QThreadPool workers_;
    QHttpServer http_;
    QString schoolName_;
};
