// Must not compile: "x_lgoin" names no menu entry or toolbar button.
#include "app/mainmenu.h"

void bindMisspelt() {
    const CommandName command = "x_lgoin";
    static_cast<void>(command);
}
