#include "app/screens.h"

#include <QWidget>

// Screens not built yet leave their command without effect.
void openCatalogue(QWidget*) {}
void openMediaTypes(QWidget*) {}
void openParameters(QWidget*) {}
void openUsers(QWidget*) {}
