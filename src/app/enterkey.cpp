/*
 * Puts one event filter, owned by the dialog, on the dialog and on each child widget that exists
 * at call time; widgets added later are not covered. Enter or Return with no modifier other than
 * keypad goes to focusNextControl instead of the control or the default button.
 */
#include "app/enterkey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "widgets/keymoves.h"

namespace {

class EnterMovesFocus : public QObject {
public:
    EnterMovesFocus(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        // An open drop-down list is a window of its own: there Enter picks the entry.
        if (const auto* control = qobject_cast<QWidget*>(watched);
            control && control->window() != dialog_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Shift+Enter or Ctrl+Enter passes through; only the keypad modifier is ignored.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress, which the next call
        // handles by moving focus.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut takes the key either
            return true;
        }
        focusNextControl(dialog_);
        return true;
    }

private:
    QWidget* dialog_;
};

}  // namespace

void moveFocusOnEnter(QWidget* dialog) {
    auto* filter = new EnterMovesFocus(dialog);
    dialog->installEventFilter(filter);
    for (QWidget* child : dialog->findChildren<QWidget*>()) child->installEventFilter(filter);
}
