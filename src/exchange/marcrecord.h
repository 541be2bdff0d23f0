#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The two bibliographic formats the catalogue exchanges records in: MARC 21,
// and CNMARC (the UNIMARC form Chinese libraries use).
enum class MarcFlavour { Marc21, Cnmarc };
// How records are written: ISO 2709 (in UTF-8) or MARCXML.
enum class MarcSyntax { Iso2709, MarcXml };
Q_DECLARE_METATYPE(MarcFlavour)
Q_DECLARE_METATYPE(MarcSyntax)

struct MarcSubfield {
    char code = 'a';
    QString value;
};

// A control field (tag below 010) holds data; a data field two indicators
// and its subfields.
struct MarcField {
    QString tag;
    QString data;
    QString indicators = QStringLiteral("  ");
    QList<MarcSubfield> subfields;

    bool isControl() const { return tag < QLatin1String("010"); }
    // The first subfield of that code, or an empty text.
    QString subfield(char code) const;
    QStringList subfieldsOf(char code) const;
};

// One bibliographic record, its texts in Unicode.
struct MarcRecord {
    QString leader;
    QList<MarcField> fields;

    QList<const MarcField*> fieldsOf(const QString& tag) const;
    const MarcField* field(const QString& tag) const;
    // The first value of tag$code, or an empty text.
    QString value(const QString& tag, char code) const;
    // A data field of the tag with the subfields given as code, value pairs;
    // subfields with an empty value are left out, and so is a field left
    // with none.
    void add(const QString& tag, const QString& indicators,
             const QList<std::pair<char, QString>>& subfields);
    void addControl(const QString& tag, const QString& data);
};

// The flavour a record's fields show: a title in 245 is MARC 21, in 200
// CNMARC.
MarcFlavour flavourOf(const MarcRecord& record);
