#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "exchange/marcmapping.h"
#include "exchange/marcrecord.h"

// A Z39.50 server a school copies records from.
struct Z3950Server {
    QString name;
    QString host;
    int port = 210;
    QString database;
    MarcFlavour syntax = MarcFlavour::Marc21;  // the record syntax asked for
    QString charset;  // of its records and queries; empty: as the records say

    // "HOST:PORT/DATABASE" (the port 210 when left out); nothing when the
    // text is not of that form.
    static std::optional<Z3950Server> fromAddress(const QString& address);
    QString address() const;
};

// The servers set up in the parameters screen and the time a search waits,
// kept in the settings store.
namespace Z3950Servers {
QList<Z3950Server> all();
// False when the settings store cannot be written.
bool save(const QList<Z3950Server>& servers);
std::optional<Z3950Server> named(const QString& name);
constexpr int kDefaultTimeoutSeconds = 15;
int timeoutSeconds();
bool saveTimeout(int seconds);
}  // namespace Z3950Servers

// What to look for: a standard number, or a title with perhaps an author.
struct Z3950Query {
    QString isbn;
    QString title;
    QString author;
    bool isEmpty() const { return isbn.isEmpty() && title.isEmpty(); }
    // The query in YAZ's prefix notation (bib-1 attributes), every term
    // quoted so that nothing typed changes its structure.
    QString prefixQuery() const;
};

// One record found, with the server that gave it.
struct Z3950Hit {
    QString server;
    MarcRecord record;
    MarcReading reading;
};

// What one server did: its records, or why it gave none, in Chinese with
// the server's own words.
struct Z3950Outcome {
    Z3950Server server;
    QList<Z3950Hit> hits;
    int found = 0;  // how many records the server holds for the query
    QString error;
};

// Searches the servers at once through YAZ's ZOOM, each for at most
// maxHits records, each given timeoutSeconds without an answer. Blocks:
// screens run it on a thread of their own. cancelled is asked between
// network events; a cancelled search returns what it has.
QList<Z3950Outcome> z3950Search(const QList<Z3950Server>& servers, const Z3950Query& query,
                                int timeoutSeconds, int maxHits = 20,
                                const std::function<bool()>& cancelled = {});
