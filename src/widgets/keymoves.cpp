/*
 * Free helpers for moving with the keyboard: wrapping to the next grid column, moving a table
 * view's current cell to the next shown column, passing focus on within a screen, and turning a
 * typed apostrophe into a double quote.
 */
#include "widgets/keymoves.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

int nextGridColumn(int column, int columnCount) {
    // Wraps modulo the count: column 4 of 5 gives 0, and a count of zero or less gives 0.
    if (columnCount <= 0) return 0;
    return (column + 1) % columnCount;
}

void moveToNextGridColumn(QTableView* grid) {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || !grid->model()) return;
    const QHeaderView* header = grid->horizontalHeader();
    const int count = header->count();
    // Steps go in visual order and are mapped back to logical columns, skipping hidden ones. After
    // at most count steps, a grid whose other columns are all hidden lands back on the current
    // column.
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

void focusNextControl(QWidget* screen) {
    QWidget* focus = screen->focusWidget();
    if (!focus) return;
    QWidget* next = focus->nextInFocusChain();
    // The loop stops at focus itself after a full cycle, so with no other candidate the focus is
    // set on the same control.
    while (next != focus && (!next->isEnabled() || !next->isVisibleTo(screen) ||
                             !(next->focusPolicy() & Qt::TabFocus) || !screen->isAncestorOf(next) ||
                             focus->isAncestorOf(next)))
        next = next->nextInFocusChain();
    next->setFocus(Qt::TabFocusReason);
}

bool typeApostropheAsDoubleQuote(QObject* control, const QKeyEvent* key) {
    if (key->text() != QLatin1String("'")) return false;
    // The replacement keeps the original modifiers; a true result tells the caller to drop the
    // original key.
    QKeyEvent quote(QEvent::KeyPress, Qt::Key_QuoteDbl, key->modifiers(), QStringLiteral("\""));
    QCoreApplication::sendEvent(control, &quote);
    return true;
}
