#pragma once

#include <QString>

// The keys of the programme list of one item (its statements and rules are
// in items/programmes.h).
namespace JieMuRules {

// Commands bound to function keys (read on key release).
enum class KeyCommand { None, Add, Save, Cancel, Copy, Exit };
KeyCommand commandForKey(int key, bool readOnly, bool copyShown);

// Whether the running-time and order fields take a key press: digits,
// Backspace and keys that type nothing (Delete among them); focus keys pass
// as well.
bool numberFieldAccepts(int key, const QString& text);

}  // namespace JieMuRules
