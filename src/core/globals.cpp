/*
 * Holds the one shared Globals instance and lets it be reset to defaults.
 */
#include "core/globals.h"

Globals& globals() {
    static Globals values;
    return values;
}

void resetGlobals() {
    // Assigning a default-constructed Globals clears every field at once, including the login and
    // the query fields.
    globals() = Globals{};
}
