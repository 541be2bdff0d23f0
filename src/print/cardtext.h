#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One catalogue card: the item's columns as the card report reads them.
struct CardItem {
    int code = 0;
    QString name;
    QString bookno;
    QString publish;
    QString author;
    QString pdate;
    QString bookid;
    QVariant price;        // null prints as 0.00
    QVariant number;       // null prints as empty text
    QVariant longMinutes;  // null prints as 0
};

// Breaks a paragraph into lines of at most 56 bytes, never inside a
// character; only the paragraph's own leading blanks indent its first line.
QStringList wrapCardParagraph(const QString& paragraph);

// The card text below the call number: the title and responsibility
// paragraph, the physical description, the standard number and price, and
// the tracings, with the blank lines between them.
QStringList cardLines(const CardItem& item);

// Empties lib_sprtno, writes one row per item code in the given order
// (pt_order 1, 2, ...) and reads the cards back with their items, in print
// order, all while holding the table (see withWorkTableHeld).
QList<CardItem> writePrintList(const QList<int>& itemCodes);
