#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "web/readercatalogue.h"
#include "web/readerrequest.h"

// The reader's pages: plain HTML in Chinese with the one style sheet, no
// script, usable on a phone. Every value from the catalogue or the address
// goes through escaped().
namespace ReaderPages {

QString escaped(const QString& text);

// What a search page shows: its address (/search or /new), its heading, the
// form as asked, the media types for the filter and the page of items.
struct SearchView {
    QString path;
    QString heading;
    SearchForm form;
    QVector<MediaType> types;
    SearchPage page;
};

QByteArray searchPage(const QString& schoolName, const SearchView& view);
QByteArray itemPage(const QString& schoolName, const ItemRecord& item);
QByteArray typesPage(const QString& schoolName, const QVector<MediaType>& types);
// A page that only says something: not found, a bad address, the catalogue unavailable.
QByteArray messagePage(const QString& schoolName, const QString& heading, const QString& message);

}  // namespace ReaderPages
