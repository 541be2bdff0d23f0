/*
 * Only fields already in Password echo mode when this is called are changed, and their own style
 * sheet is replaced.
 */
#include "widgets/passwordstars.h"

#include <QLineEdit>

void showPasswordsAsStars(QWidget* screen) {
    for (QLineEdit* field : screen->findChildren<QLineEdit*>())
        if (field->echoMode() == QLineEdit::Password)
            field->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}
