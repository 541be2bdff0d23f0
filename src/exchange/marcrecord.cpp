/*
 * Holds a bibliographic record as a leader and an ordered field list, finding fields and subfields
 * by linear scan, where the first match wins. add and addControl append fields, and flavourOf
 * picks the format from which title or processing field is present.
 */
#include "exchange/marcrecord.h"

QString MarcField::subfield(char code) const {
    for (const MarcSubfield& s : subfields)
        if (s.code == code) return s.value;
    return QString();
}

QStringList MarcField::subfieldsOf(char code) const {
    QStringList values;
    for (const MarcSubfield& s : subfields)
        if (s.code == code) values << s.value;
    return values;
}

QList<const MarcField*> MarcRecord::fieldsOf(const QString& tag) const {
    QList<const MarcField*> found;
    for (const MarcField& f : fields)
        if (f.tag == tag) found << &f;
    return found;
}

// The returned pointer points into fields and stays usable only while fields is not modified.
const MarcField* MarcRecord::field(const QString& tag) const {
    for (const MarcField& f : fields)
        if (f.tag == tag) return &f;
    return nullptr;
}

// A matching field whose subfield is missing or empty does not end the search; the next field with
// the tag is tried.
QString MarcRecord::value(const QString& tag, char code) const {
    for (const MarcField& f : fields)
        if (f.tag == tag)
            if (const QString v = f.subfield(code); !v.isEmpty()) return v;
    return QString();
}

void MarcRecord::add(const QString& tag, const QString& indicators,
                     const QList<std::pair<char, QString>>& subfields) {
    MarcField f;
    f.tag = tag;
    f.indicators = indicators;
    for (const auto& [code, value] : subfields)
        if (!value.isEmpty()) f.subfields << MarcSubfield{code, value};
    if (!f.subfields.isEmpty()) fields << f;
}

void MarcRecord::addControl(const QString& tag, const QString& data) {
    MarcField f;
    f.tag = tag;
    f.data = data;
    fields << f;
}

MarcFlavour flavourOf(const MarcRecord& record) {
    // The order of checks settles mixed cases: a record holding both 245 and 200 counts as MARC
    // 21, and so does an empty record.
    if (record.field(QStringLiteral("245"))) return MarcFlavour::Marc21;
    if (record.field(QStringLiteral("200"))) return MarcFlavour::Cnmarc;
    // Without a title: UNIMARC's general processing data sits in 100$a.
    return record.field(QStringLiteral("100")) && record.field(QStringLiteral("008")) == nullptr
               ? MarcFlavour::Cnmarc
               : MarcFlavour::Marc21;
}
