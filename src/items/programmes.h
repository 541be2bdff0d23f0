#pragma once

#include <QString>
#include <QVector>

#include "data/sqltext.h"

// The programmes (lib_jiemu) an item carries: their statements, their rules
// and the writes, for the programme list and whoever else stores programmes.
namespace Programmes {

// The fields of one programme, as typed.
struct Programme {
    QString title;
    QString runningTime;  // jm_long
    QString order;        // jm_order
    QString link;
    QString summary;
};

// Statements. Numbers follow the "0" + typed text rule and must fit the
// integer column; a value that does not throws InputError naming the field
// before anything is sent.
SqlText listSql(const QString& itemCode);
SqlText rowSql(int id);
SqlText insertSql(const QString& itemCode, const Programme& programme);
SqlText updateSql(int id, const Programme& programme);
SqlText deleteSql(int id);

enum class Field { Title, RunningTime, Order, Link, Summary };
struct Failure {
    Field field;
    QString reason;
};
// The title is required, the running time and the order are whole numbers
// that fit the column, the texts fit theirs (GBK bytes). In the order the
// programme list reports them.
QVector<Failure> check(const Programme& programme);

// Stores a programme of the item, holding the item meanwhile; false when the
// item is gone (nothing stored). Throws DbError, InputError.
bool add(const QString& itemCode, const Programme& programme);
// Writes over the programme; false when it is gone. Throws DbError, InputError.
bool update(int id, const Programme& programme);
void remove(int id);

}  // namespace Programmes
