#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

#include "web/readercatalogue.h"

// An address a reader's browser or another school system sent that the
// catalogue cannot take: the reason, in words a reader understands.
class BadRequest : public std::runtime_error {
public:
    explicit BadRequest(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    QString reason() const { return reason_; }

private:
    QString reason_;
};

// The parameters of an address's query ("q=%E4%B8%AD&type=3"), decoded:
// "+" is a blank, percent escapes are UTF-8. Throws BadRequest for text that
// is not UTF-8 or holds control characters. A parameter given twice keeps its
// first value.
QHash<QString, QString> decodeQuery(const QByteArray& encodedQuery);

// A search as the form and the paging links ask for it.
struct SearchForm {
    ReaderSearch search;
    bool textTooLong = false;  // the text was cut to kMaxSearchLength characters
};

// q, type, order ("title" or "new"), after, before. Throws BadRequest for a
// value that is not one of those a link of the catalogue makes.
SearchForm readSearchForm(const QHash<QString, QString>& parameters);

// The item code in /item/CODE; throws BadRequest when it is not one.
int readItemCode(const QString& segment);

// The address of the search with those values, and the page after or before
// an item when given.
QString searchAddress(const QString& path, const ReaderSearch& search,
                      std::optional<int> after = std::nullopt,
                      std::optional<int> before = std::nullopt);
