#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "data/dialect.h"

// The kind of bibliographic record that describes the items of a media
// type, kept in lib_jiezhilx.jz_marc as the letter MARC 21 writes in
// leader/06. An empty value means "by the type's name".
namespace MediaRecordType {

struct Kind {
    char marc21;   // leader/06 in MARC 21, and the stored value
    char unimarc;  // leader/06 in CNMARC
    QString label;
};
const QList<Kind>& kinds();
// A kind by its stored letter; nullptr for any other text.
const Kind* find(const QString& stored);

// The kind a type's name makes obvious (唱片 musical sound, 录像带 projected
// medium, DVD-ROM electronic...), else multimedia.
char byName(const QString& typeName);
// The stored kind when it is one, else the kind by name.
char of(const QVariant& stored, const QString& typeName);
char unimarcOf(char marc21);
// The stored letter a record's leader/06 stands for, or 0.
char fromLeader(char leader06, bool unimarc);

// Adds jz_marc to lib_jiezhilx where a database made before lacks it, and
// gives every type without a value its kind by name. Throws DbError.
void ensureColumn(QSqlDatabase& db, Dialect::Kind kind);

}  // namespace MediaRecordType
