#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "exchange/marcrecord.h"

// Where a value sits in a record: "245 00 $a".
struct MarcPlace {
    QString tag;
    QString indicators;
    char code = 0;
    bool isValid() const { return !tag.isEmpty(); }
};

// One row of the mapping table (docs/marc-mapping.md, built into the
// program): a value of an item, its place in each flavour, and the places
// also read, in order, when the first is empty.
struct MarcMappingRow {
    QString key;
    QString caption;
    MarcPlace places[2];
    QList<MarcPlace> alsoRead[2];
    const MarcPlace& place(MarcFlavour flavour) const { return places[int(flavour)]; }
};
const QList<MarcMappingRow>& marcMapping();
// The row of a key; throws std::logic_error for a key the table lacks.
const MarcMappingRow& marcMappingRow(const QString& key);

// An item and its programmes as a record carries them, in texts.
struct MarcItem {
    QString bookid;
    QString name;
    QString bookno;
    QString mediaType;      // the type's name
    char recordType = 'o';  // MediaRecordType letter
    QString author;
    QString publish;
    QString pdate;
    QString number;
    QString price;
    QString runningTime;
    QString subject;
    QString link;
    QString summary;
    QString code;  // 001: the item code
    QDate catalogued;
    struct Programme {
        QString title;
        QString runningTime;
        QString link;
    };
    QList<Programme> programmes;
};

// The record of an item.
MarcRecord recordOf(const MarcItem& item, MarcFlavour flavour);

// What a record holds for the catalogue: the item, and the fields and
// subfields the mapping does not know ("650", "260$a"), each once.
struct MarcReading {
    MarcFlavour flavour = MarcFlavour::Marc21;
    MarcItem item;
    QStringList unmapped;
};
MarcReading itemOf(const MarcRecord& record);
