/*
 * Turns a catalogue search page and an item record into JSON objects for other systems, and wraps
 * a message in a one-field error object. Every empty text field becomes null rather than "", so a
 * client tests for absence in one way. The paging links in a search answer are built with
 * searchAddress on /api/search, so following them keeps the client in JSON.
 */
#include "web/readerjson.h"

#include <QJsonArray>

namespace ReaderJson {
namespace {

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// A missing type code gives "mediaType": null; with a code, the object holds the code and a name
// that may itself be null. The cataloguing date is written as an ISO 8601 date, or null when
// invalid.
QJsonObject summary(const ItemSummary& item) {
    QJsonObject type;
    if (item.typeCode) {
        type.insert(QStringLiteral("code"), *item.typeCode);
        type.insert(QStringLiteral("name"), textOrNull(item.typeName));
    }
    return {
        {QStringLiteral("code"), item.code},
        {QStringLiteral("title"), textOrNull(item.title)},
        {QStringLiteral("author"), textOrNull(item.author)},
        {QStringLiteral("publisher"), textOrNull(item.publisher)},
        {QStringLiteral("publicationDate"), textOrNull(item.publicationDate)},
        {QStringLiteral("callNumber"), textOrNull(item.callNumber)},
        {QStringLiteral("standardNumber"), textOrNull(item.standardNumber)},
        {QStringLiteral("mediaType"), item.typeCode ? QJsonValue(type) : QJsonValue()},
        {QStringLiteral("catalogued"), item.catalogued.isValid()
                                           ? QJsonValue(item.catalogued.toString(Qt::ISODate))
                                           : QJsonValue()},
    };
}

}  // namespace

// "previous" uses the page's previousBefore as before=, and "next" uses its nextAfter as after=;
// each is null when the page has none. "query" is the text after trimming and any cut, and
// queryShortened tells which.
QJsonObject search(const SearchForm& form, const SearchPage& page) {
    QJsonArray items;
    for (const ItemSummary& item : page.items) items.append(summary(item));
    const QString path = QStringLiteral("/api/search");
    return {
        {QStringLiteral("query"), form.search.text},
        {QStringLiteral("queryShortened"), form.textTooLong},
        {QStringLiteral("items"), items},
        {QStringLiteral("previous"),
         page.previousBefore
             ? QJsonValue(searchAddress(path, form.search, std::nullopt, page.previousBefore))
             : QJsonValue()},
        {QStringLiteral("next"), page.nextAfter
                                     ? QJsonValue(searchAddress(path, form.search, page.nextAfter))
                                     : QJsonValue()},
    };
}

QJsonObject item(const ItemRecord& item) {
    QJsonObject object = summary(item.summary);
    // The item object is the summary object with these fields added, so both answers share their
    // common keys.
    object.insert(QStringLiteral("subject"), textOrNull(item.subject));
    object.insert(QStringLiteral("link"), textOrNull(item.link));
    object.insert(QStringLiteral("summary"), textOrNull(item.description));
    // pieces and minutes are always written as numbers, 0 included; the HTML page leaves out
    // values of 0 or less.
    object.insert(QStringLiteral("pieces"), item.pieces);
    object.insert(QStringLiteral("minutes"), item.minutes);
    QJsonArray programmes;
    for (const Programme& p : item.programmes)
        programmes.append(QJsonObject{{QStringLiteral("order"), p.order},
                                      {QStringLiteral("title"), textOrNull(p.title)},
                                      {QStringLiteral("minutes"), p.minutes},
                                      {QStringLiteral("link"), textOrNull(p.link)},
                                      {QStringLiteral("summary"), textOrNull(p.summary)}});
    // The programmes array is always present, empty for an item without programmes.
    object.insert(QStringLiteral("programmes"), programmes);
    return object;
}

QJsonObject error(const QString& message) {
    return {{QStringLiteral("error"), message}};
}

}  // namespace ReaderJson
