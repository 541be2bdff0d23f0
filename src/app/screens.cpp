#include "app/screens.h"

#include <QWidget>

#include "admin/canshu.h"
#include "admin/user.h"
#include "catalogue/jiezhi.h"
#include "catalogue/mediaman.h"
#include "core/modal.h"

void openCatalogue(QWidget* owner) {
    TMediaMan screen(owner);
    Modal::show(screen);
}

void openMediaTypes(QWidget* owner) {
    TJieZhi screen(owner);
    Modal::show(screen);
}

void openParameters(QWidget* owner) {
    TCanShu screen(owner);
    Modal::show(screen);
}

void openUsers(QWidget* owner) {
    TUser screen(owner);
    Modal::show(screen);
}
