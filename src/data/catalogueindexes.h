#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// The title order key and the "contains" indexes of an embedded database
// (resources/schema/sqlite-indexes.sql says how they are kept).

// What a long preparation tells the operator while it runs.
using PreparationNotice = std::function<void(const QString& text)>;

// Whether the database has them (a file made by an older program has not).
bool hasCatalogueIndexes(QSqlDatabase& db);

// Readies a connection of the program: adds the indexes to a database made
// before them (once, all or nothing, telling the operator), installs the
// triggers that key what this connection writes, and places the titles that
// other tools wrote. The connection has the pinyin collation registered.
// Throws DbError.
void prepareCatalogueIndexes(QSqlDatabase& db, const PreparationNotice& notice);

// Gives the titles written by other tools their key, so that they take their
// place in the order. Cheap when there are none. Throws DbError.
void placeNewTitles(QSqlDatabase& db, const PreparationNotice& notice = {});
