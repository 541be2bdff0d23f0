#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What a column of an imported file holds.
enum class ItemColumn {
    Ignore,
    FileKey,  // the file's own item number: links programmes, not stored
    Bookid,
    Name,
    Bookno,
    Jiezhi,
    Author,
    Publish,
    Pdate,
    Number,
    Price,
    RunningTime,
    Subject,
    Link,
    Summary,
    Catalogued,  // bm_date, for a migration
    Cataloguer,  // bm_user, for a migration
    Unmapped,    // what a MARC record holds that the mapping does not take
};

enum class ProgrammeColumn { Ignore, ItemKey, Order, Title, RunningTime, Link, Summary };

// A field as the operator and the files name it: its caption on the
// screens (the first is written in an export's header), the other captions
// a header may use, and its column in the database.
struct FieldName {
    int field;  // an ItemColumn or ProgrammeColumn
    QString caption;
    QString column;
    QStringList otherCaptions;
};
const QList<FieldName>& itemColumnNames();
const QList<FieldName>& programmeColumnNames();
const FieldName& itemColumnName(ItemColumn field);
const FieldName& programmeColumnName(ProgrammeColumn field);

// The fields of a file's columns, in column order (as ints of the field
// enum, Ignore for a column that is left out).
class ColumnMapping {
public:
    ColumnMapping() = default;
    explicit ColumnMapping(QList<int> fields) : fields_(std::move(fields)) {}

    // Each header cell recognised by a caption or column name (blanks and
    // case aside); a field named twice is taken from its first column.
    static ColumnMapping recognise(const QStringList& header, const QList<FieldName>& names);

    int fieldOf(int column) const { return fields_.value(column, 0); }
    void setField(int column, int field);
    // The column that holds a field, or -1.
    int columnOf(int field) const { return fields_.indexOf(field); }
    bool isEmpty() const;
    int columnCount() const { return int(fields_.size()); }
    const QList<int>& fields() const { return fields_; }

    // As saved under a name: the header text of each mapped column and the
    // database column of its field. Applied to a header, the saved columns
    // are found by their header text; the rest is recognised as usual.
    QString saved(const QStringList& header, const QList<FieldName>& names) const;
    static ColumnMapping fromSaved(const QString& saved, const QStringList& header,
                                   const QList<FieldName>& names);

private:
    QList<int> fields_;
};

// Named mappings kept in the settings store, offered on the next import.
namespace SavedMappings {
QStringList names();
// Empty when there is none of that name.
QString value(const QString& name);
// False when the settings store cannot be written.
bool save(const QString& name, const QString& value);
}  // namespace SavedMappings
