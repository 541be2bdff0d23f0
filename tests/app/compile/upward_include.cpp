// Must not compile against the catalogue's include root: a screen never
// includes the main window, which lies a layer above it.
#include "app/mediamain.h"
