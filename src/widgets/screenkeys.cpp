#include "widgets/screenkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace {

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

Qt::KeyboardModifiers modifiersOf(const QKeyEvent* key) {
    return key->modifiers() & ~Qt::KeypadModifier;
}

// The control itself or the nearest control around it that is in the map
// (a combo box's editor, a date picker's section, a grid's cell editor).
template <typename Value>
const Value* mappedTo(const QHash<QWidget*, Value>& map, QWidget* target) {
    for (QWidget* w = target; w; w = w->parentWidget()) {
        const auto it = map.constFind(w);
        if (it != map.constEnd()) return &it.value();
        if (w->isWindow()) break;
    }
    return nullptr;
}

template <typename Control>
Control* controlOf(QWidget* target) {
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (auto* control = qobject_cast<Control*>(w)) return control;
        if (w->isWindow()) break;
    }
    return nullptr;
}

bool isMemo(QWidget* target) {
    if (const auto* plain = controlOf<QPlainTextEdit>(target)) return !plain->isReadOnly();
    if (const auto* rich = controlOf<QTextEdit>(target)) return !rich->isReadOnly();
    return false;
}

// A button that Enter presses: push buttons and tool buttons; check boxes
// and radio buttons are fields and pass Enter on.
QAbstractButton* pressableButton(QWidget* target) {
    if (auto* push = qobject_cast<QPushButton*>(target)) return push;
    if (auto* tool = qobject_cast<QToolButton*>(target)) return tool;
    return nullptr;
}

// The control a focused part belongs to: an editable combo box for its
// editor, a date picker for its sections.
QWidget* controlAround(QWidget* part, QWidget* screen) {
    QWidget* control = part;
    for (QWidget* w = part->parentWidget(); w && w != screen; w = w->parentWidget())
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) control = w;
    return control;
}

// Typing replaces what a field reached by the keys holds. Its own focus
// event does this too, but only once its window is active; a field reached
// while the window waits for its activation (right after a message box)
// would otherwise take the typing after its default value.
void selectWholeText(QWidget* field) {
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
}

}  // namespace

ScreenKeys::ScreenKeys(QWidget* screen, KeyTable table)
    : QObject(screen), screen_(screen), table_(std::move(table)) {
    // A memo keeps Enter for its new lines; Tab is what leaves it.
    for (auto* plain : screen->findChildren<QPlainTextEdit*>()) plain->setTabChangesFocus(true);
    for (auto* rich : screen->findChildren<QTextEdit*>()) rich->setTabChangesFocus(true);
    qApp->installEventFilter(this);
}

ScreenKeys* ScreenKeys::install(QWidget* screen, KeyTable table) {
    return new ScreenKeys(screen, std::move(table));
}

bool ScreenKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == screen_) {
        // The screens are worked with the keyboard: the focused control
        // always shows its focus frame, not only after a Tab.
        screen_->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!screen_ || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* window = target->window();
    if (window != screen_) {
        // An open drop-down list is a window of its own; it picks the entry itself.
        auto* combo = qobject_cast<QComboBox*>(window->parentWidget());
        if (type == QEvent::KeyPress && combo && combo->window() == screen_) popupKey(combo, key);
        return false;
    }
    switch (type) {
        case QEvent::ShortcutOverride:
            // Enter and the screen's function keys are the screen's: no shortcut takes them.
            if ((isEnter(key) || table_.onRelease.contains(key->key())) &&
                modifiersOf(key) == Qt::NoModifier) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            return keyPress(target, key);
        default:
            return keyRelease(key);
    }
}

bool ScreenKeys::keyPress(QWidget* target, QKeyEvent* key) {
    const int k = key->key();
    const bool plain = modifiersOf(key) == Qt::NoModifier;
    if (plain && table_.onRelease.contains(k)) {
        if (!key->isAutoRepeat()) pressed_.insert(k);
        return true;
    }
    if (table_.swallowed.contains(k)) return true;
    if (plain && isEnter(key)) return enter(target);
    if (k == Qt::Key_Backtab || (k == Qt::Key_Tab && modifiersOf(key) == Qt::ShiftModifier))
        return tab(target, false);
    if (plain && k == Qt::Key_Tab) return tab(target, true);
    const auto rule = table_.accepts.constFind(target);
    if (rule != table_.accepts.constEnd() && !rule.value()(*key)) return true;
    if (table_.apostropheAsDoubleQuote && key->text() == QLatin1String("'")) {
        QKeyEvent quote(QEvent::KeyPress, Qt::Key_QuoteDbl, key->modifiers(), QStringLiteral("\""));
        QCoreApplication::sendEvent(target, &quote);
        return true;
    }
    return false;
}

bool ScreenKeys::keyRelease(QKeyEvent* key) {
    const auto action = table_.onRelease.constFind(key->key());
    if (action == table_.onRelease.constEnd() || modifiersOf(key) != Qt::NoModifier) return false;
    if (key->isAutoRepeat() || !pressed_.remove(key->key())) return true;
    const std::function<void()> run = action.value();
    run();  // may close the screen; nothing of this object is used afterwards
    return true;
}

bool ScreenKeys::enter(QWidget* target) {
    if (const auto* action = mappedTo(table_.enter, target)) {
        const std::function<void()> run = *action;
        run();
        return true;
    }
    if (QAbstractButton* button = pressableButton(target)) {
        if (button->isEnabled()) button->click();
        return true;
    }
    if (auto* grid = controlOf<QTableView>(target)) {
        moveToNextGridColumn(grid);
        return true;
    }
    if (isMemo(target)) return false;
    moveOn(target, true);
    return true;
}

bool ScreenKeys::tab(QWidget* target, bool forward) {
    if (controlOf<QAbstractItemView>(target)) return false;
    moveOn(target, forward);
    return true;
}

void ScreenKeys::moveOn(QWidget* target, bool forward) {
    if (const auto* action = mappedTo(table_.leaving, target)) {
        const std::function<void()> run = *action;
        run();
    }
    if (screen_) focusNextControl(screen_, forward);
}

void ScreenKeys::popupKey(QComboBox* combo, const QKeyEvent* key) {
    if (!isEnter(key) || !table_.pickThenMoveOn.contains(combo)) return;
    // The list picks the entry and closes; then the focus leaves the combo.
    QPointer<QComboBox> picked(combo);
    QMetaObject::invokeMethod(
        this,
        [this, picked] {
            const QWidget* focus = QApplication::focusWidget();
            if (picked && screen_ && (focus == picked || picked->isAncestorOf(focus)))
                focusNextControl(screen_);
        },
        Qt::QueuedConnection);
}

int nextGridColumn(int column, int columnCount) {
    if (columnCount <= 0) return 0;
    return (column + 1) % columnCount;
}

void moveToNextGridColumn(QTableView* grid) {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || !grid->model()) return;
    const QHeaderView* header = grid->horizontalHeader();
    const int count = header->count();
    int visual = header->visualIndex(current.column());
    for (int step = 0; step < count; ++step) {
        visual = nextGridColumn(visual, count);
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) {
            grid->setCurrentIndex(grid->model()->index(current.row(), column));
            return;
        }
    }
}

void focusNextControl(QWidget* screen, bool forward) {
    QWidget* focus = screen->focusWidget();
    if (!focus) return;
    focus = controlAround(focus, screen);
    const auto step = [forward](QWidget* w) {
        return forward ? w->nextInFocusChain() : w->previousInFocusChain();
    };
    QWidget* next = step(focus);
    while (next != focus && (!next->isEnabled() || !next->isVisibleTo(screen) ||
                             !(next->focusPolicy() & Qt::TabFocus) || !screen->isAncestorOf(next) ||
                             focus->isAncestorOf(next)))
        next = step(next);
    // Backwards the chain meets a control's own parts after the control.
    next = controlAround(next, screen);
    screen->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    selectWholeText(next);
}

void focusWithTextSelected(QWidget* field) {
    field->setFocus(Qt::TabFocusReason);
    selectWholeText(field);
}
