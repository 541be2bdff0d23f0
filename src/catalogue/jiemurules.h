#pragma once

#include <QString>

#include "data/sqltext.h"

// The rules of the programme list of one item: the statements the screen
// sends, and its keys.
namespace JieMuRules {

// The edit fields of one programme, as shown.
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

// Commands bound to function keys (read on key release).
enum class KeyCommand { None, Add, Save, Cancel, Copy, Exit };
KeyCommand commandForKey(int key, bool readOnly, bool copyShown);

// Whether the running-time and order fields take a key press: digits,
// Backspace and keys that type nothing (Delete among them); focus keys pass
// as well.
bool numberFieldAccepts(int key, const QString& text);

}  // namespace JieMuRules
