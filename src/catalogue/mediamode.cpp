/*
 * Maps the catalogue screen's edit mode to its control states, and each released function key to a
 * command. modeControls returns the ModeControls fields in their declared order. In Browse,
 * Modify, Delete and Programmes need a non-empty list, and Copy also needs the screen not to be
 * read-only. Every other mode opens the panel and Save/Cancel and locks out the list.
 */
#include "catalogue/mediamode.h"

ModeControls modeControls(EditMode mode, bool readOnly, bool listEmpty) {
    if (mode == EditMode::Browse) {
        // Modify and delete need an item to work on.
        return {false,      false, true, !listEmpty, true, !readOnly && !listEmpty,
                !listEmpty, false, false};
    }
    // Add and Copy both make the save insert a new item; only Modify overwrites, so only it leaves
    // adding false.
    const bool adding = mode != EditMode::Modify;
    return {true, true, false, false, false, false, false, true, adding};
}

// Keys with no entry give None, and so does a key whose state check fails; F8 with no open edit,
// for example, does nothing.
KeyCommand functionKeyCommand(int key, const KeyState& state) {
    switch (key) {
        case Qt::Key_F8:
            return state.panelEnabled ? KeyCommand::ToggleDuplicateCheck : KeyCommand::None;
        case Qt::Key_F6:
            return state.copyAvailable ? KeyCommand::Copy : KeyCommand::None;
        case Qt::Key_F7:
            return state.programmesEnabled ? KeyCommand::Programmes : KeyCommand::None;
        case Qt::Key_F2:
            return state.readOnly ? KeyCommand::None : KeyCommand::Add;
        case Qt::Key_F3:
            return state.readOnly ? KeyCommand::None : KeyCommand::Save;
        case Qt::Key_F4:
            return state.readOnly ? KeyCommand::None : KeyCommand::Cancel;
        default:
            return KeyCommand::None;
    }
}
