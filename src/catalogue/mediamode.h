#pragma once

#include <Qt>

// The catalogue screen's editing modes and what each makes of the controls.
enum class EditMode { Browse, Add, Modify, Copy };

struct ModeControls {
    bool panelEnabled;       // gpbView
    bool saveEnabled;        // btOk, btCancel
    bool addEnabled;         // btAdd
    bool changeEnabled;      // btModi, btDelete
    bool listEnabled;        // dbgList, navigation, btSearch, btAll, grbFast
    bool copyShown;          // btCopy
    bool programmesEnabled;  // btManList
    bool editSignShown;      // grbEditSign
    bool adding;             // a save inserts a new item
};
ModeControls modeControls(EditMode mode, bool readOnly, bool listEmpty);

// Function keys, acted on when released.
enum class KeyCommand { None, ToggleDuplicateCheck, Copy, Programmes, Add, Save, Cancel };
struct KeyState {
    bool readOnly = false;
    bool panelEnabled = false;       // an edit is open
    bool copyAvailable = false;      // btCopy shown and enabled
    bool programmesEnabled = false;  // btManList enabled
};
KeyCommand functionKeyCommand(int key, const KeyState& state);
