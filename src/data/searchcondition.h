#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/globals.h"
#include "data/dialect.h"
#include "data/sqltext.h"

// The rules of the query builder: which operators a kind of field offers,
// which control takes its value, and the condition piece and display line
// one comparison adds.
namespace SearchCondition {

// Call numbers and standard numbers are kept in capitals by the editor but
// may be stored otherwise (imported, typed before): they compare without
// regard to letter case, on every backend, through the indexes on
// upper(column).
bool comparesWithoutCase(const QString& column);
// "column op 'value'", the value quoted; both sides upper-cased for the
// columns above.
QString textComparison(const QString& column, const QString& sqlOperator, const QString& value);

// The typed text as the middle of a like pattern: quotes doubled, and "%",
// "_" and the escape character standing for themselves.
QString likeEscape(const QString& value);
// "column like '%value%' escape '!'": the typed text anywhere in the column.
QString containsCondition(const QString& column, const QString& value);
// The same rows, found through the trigram index where the dialect has one
// over the column and the text is long enough for it (three characters):
// the index narrows the rows down and the like above decides, so the result
// is exactly the like's. On PostgreSQL the matching rows are gathered
// through pg_trgm before the list orders them.
QString containsCondition(const QString& column, const QString& value, const Dialect& dialect);

// The searchable columns of the catalogue (the query builder's fields on the
// catalogue screen, and the conditions of the command line), with the
// terminating entry.
QVector<QueryField> catalogueQueryFields();

// The most searchable fields a caller may offer (one more entry ends the list).
inline constexpr int kMaxFields = 20;

// The fields offered: the entries before the first one without a column name.
QVector<QueryField> offeredFields(const QVector<QueryField>& fields);

// The operator text written into the condition for an operator caption
// ("等于" gives " = "); empty when the caption is none of the seven.
QString operatorSql(const QString& caption);
// The operator captions offered for a kind of field, in order.
QStringList operatorCaptions(QChar kind);
// The operators offered before any field is chosen.
QStringList defaultOperatorCaptions();

enum class ValueControl { Edit, Date, List };
ValueControl valueControlFor(QChar kind);

// The connective written before every comparison but the first, by its
// position in the connective box ("并且", "或者").
QStringList connectiveCaptions();
QString connectiveSql(int index);

// Splits "LibDB;select ..." at its first semicolon into the database name
// and the statement.
struct LookupSource {
    QString database;
    QString statement;
};
LookupSource splitLookup(const QString& source);
// One item of the lookup list: the code in decimal, a semicolon, the name
// as stored.
QString lookupItem(int code, const QString& name);

// The condition piece of a date comparison: whole days, d and the day after.
// Empty for an operator that has no date rule.
QString datePiece(const QString& column, const QString& operatorCaption, const QDate& day);

// What the operator has chosen in the dialog's controls when appending.
struct Choice {
    bool hasFirst = false;   // a comparison has already been added
    QString connectiveText;  // cbAndOr as shown
    int connectiveIndex = -1;
    QString fieldText;     // cbField as shown
    int fieldIndex = -1;   // position in the offered fields
    QString operatorText;  // cbOperate as shown (may be typed)
    QString editText;      // edtValue
    QString listItem;      // cbList: "code;name"
    QDate date;            // dtpDate
};

// Which control a refusal sends the focus to.
enum class Focus { None, Connective, Field, Operator, Value };

struct Appended {
    QString error;  // empty: the comparison is added
    Focus focus = Focus::None;
    QString display;  // the line for memDsp, connective included
    QString piece;    // the condition text, connective included
};

// The append command's checks, in order, and the comparison it adds.
Appended append(const Choice& choice, const QVector<QueryField>& fields);

}  // namespace SearchCondition
