#include "app/screens.h"

#include <QWidget>

#include "catalogue/mediaman.h"
#include "core/modal.h"

void openCatalogue(QWidget* owner) {
    TMediaMan screen(owner);
    Modal::show(screen);
}

// Screens not built yet leave their command without effect.
void openMediaTypes(QWidget*) {}
void openParameters(QWidget*) {}
void openUsers(QWidget*) {}
