#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/globals.h"
#include "data/sqltext.h"
#include "items/mediarecord.h"

// Writing items: every caller (the record panel, an import, a server) stores,
// changes and removes items through these, so the lost-update check and the
// programmes going with their item hold everywhere. Values are built with
// mediaValues, after the item rules (itemrules.h) have passed.

// Stores a new item under the next code of the counter and returns the code.
// Throws CounterLockedError while another workstation holds the counter
// (nothing is stored; the caller may try again), DbError otherwise.
int addItem(const MediaValues& values, const QDate& today, const LoginRecord& cataloguer);

enum class ItemUpdate {
    Written,
    DeletedMeanwhile,  // another workstation deleted the item
    ChangedMeanwhile,  // another workstation changed it since it was read; nothing written
};
// Writes the values over the item unless its row differs from stateAsRead
// (itemState of the row as read before editing). The row is held while it is
// compared and written. Throws DbError.
ItemUpdate updateItem(const MediaValues& values, int code, const QStringList& stateAsRead);
// Writes the values over the item whatever it holds now: Written or
// DeletedMeanwhile. Throws DbError.
ItemUpdate overwriteItem(const MediaValues& values, int code);

// Removes the item and its programmes together. Throws DbError.
void deleteItem(int code);

// Duplicates: column is "bm_bookid" or "bm_name". The standard number
// compares without case.
QString duplicateCondition(const QString& column, const QString& value);
SqlText duplicateCountSql(const QString& column, const QString& value, int excludeCode = 0);
// How many items (other than excludeCode) hold the value in the column; -1
// when the database gave no count. Throws DbError.
qlonglong countDuplicates(const QString& column, const QString& value, int excludeCode = 0);
