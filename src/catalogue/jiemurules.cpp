/*
 * Maps the programme list's function keys to commands while honouring read-only mode, and filters
 * key presses for its numeric fields.
 */
#include "catalogue/jiemurules.h"

#include <Qt>

namespace JieMuRules {

KeyCommand commandForKey(int key, bool readOnly, bool copyShown) {
    switch (key) {
        case Qt::Key_F2:
            return readOnly ? KeyCommand::None : KeyCommand::Add;
        case Qt::Key_F3:
            return readOnly ? KeyCommand::None : KeyCommand::Save;
        case Qt::Key_F4:
            return readOnly ? KeyCommand::None : KeyCommand::Cancel;
        case Qt::Key_F6:
            // Copy needs the copy control shown and an editable list. F9 below exits even when the
            // list is read-only.
            return copyShown && !readOnly ? KeyCommand::Copy : KeyCommand::None;
        case Qt::Key_F9:
            return KeyCommand::Exit;
        default:
            return KeyCommand::None;
    }
}

bool numberFieldAccepts(int key, const QString& text) {
    // Delete types nothing, although the keyboard layer may give it the DEL character.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete) return true;
    // Empty text, as from an arrow key, and the Backspace character both pass. Otherwise every
    // character must be 0 to 9, so "12" passes and "1a" fails.
    if (text.isEmpty() || text == QStringLiteral("\b")) return true;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace JieMuRules
