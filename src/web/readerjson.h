#pragma once

#include <QJsonObject>

#include "web/readercatalogue.h"
#include "web/readerrequest.h"

// The JSON forms of a search and of an item for other school systems.
namespace ReaderJson {

QJsonObject search(const SearchForm& form, const SearchPage& page);
QJsonObject item(const ItemRecord& item);
QJsonObject error(const QString& message);

}  // namespace ReaderJson
