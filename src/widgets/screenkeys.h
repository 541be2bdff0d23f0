#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QComboBox;
class QKeyEvent;
class QTableView;
class QWidget;

// What the keys do on one screen. Every screen declares one table and hands
// it to ScreenKeys::install; one filter then sees every key meant for a
// control of the screen's window before the control does.
//
// Rules every table shares:
// - Enter in a field moves the focus to the next control in tab order and goes
//   no further; in a grid the current cell moves one column to the right, from
//   the last back to the first.
// - Enter on a focused push button presses it.
// - Enter in a multi-line memo makes a new line there; Tab moves on.
// - Enter in an open drop-down list only picks the entry.
// - A key acted on when released does nothing unless this screen saw its
//   press (the press of a function key that opened the screen belongs to the
//   screen that opened it).
struct KeyTable {
    // Keys acted on when released, whatever control has the focus. Their
    // presses are swallowed, so no control acts on them (F4 would open a
    // drop-down list). With a modifier they pass (Alt+F4 still closes).
    QHash<int, std::function<void()>> onRelease;
    // Keys swallowed on press and reaching no control.
    QSet<int> swallowed;
    // Controls where Enter does something of its own instead of moving on:
    // moving the focus elsewhere or running a command.
    QHash<QWidget*, std::function<void()>> enter;
    // Drop-down lists whose Enter picks the entry and then leaves the list.
    QList<QComboBox*> pickThenMoveOn;
    // What a control does with what was typed in it when Enter or Tab moves
    // the focus on from it (no focus event may come while its window waits
    // for its activation).
    QHash<QWidget*, std::function<void()>> leaving;
    // Controls that take only some keys: the rule says whether a key press
    // reaches the control.
    QHash<QWidget*, std::function<bool(const QKeyEvent&)>> accepts;
    // A typed single quote reaches every control as a double quote.
    bool apostropheAsDoubleQuote = false;
};

class ScreenKeys : public QObject {
public:
    // Installs the table for the screen; the filter lives as long as the screen.
    static ScreenKeys* install(QWidget* screen, KeyTable table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenKeys(QWidget* screen, KeyTable table);
    bool keyPress(QWidget* target, QKeyEvent* key);
    bool keyRelease(QKeyEvent* key);
    bool enter(QWidget* target);
    bool tab(QWidget* target, bool forward);
    void moveOn(QWidget* target, bool forward);
    void popupKey(QComboBox* combo, const QKeyEvent* key);

    QPointer<QWidget> screen_;
    KeyTable table_;
    QSet<int> pressed_;  // release keys whose press this screen saw
};

// The grid column Enter moves to: the next one, after the last the first.
int nextGridColumn(int column, int columnCount);
// Moves the grid's current cell one shown column to the right (in the order
// the columns are shown), from the last back to the first. Changing the
// current cell also commits an open cell editor.
void moveToNextGridColumn(QTableView* grid);
// Moves the focus from the screen's focused control to the next (or the
// previous) control in tab order that can take it, and selects its whole
// text. The focused control's own parts (the editor of an editable combo box,
// a date picker's sections) are no stop of their own.
void focusNextControl(QWidget* screen, bool forward = true);
// Puts the focus into a field as the keys do, its whole text selected.
void focusWithTextSelected(QWidget* field);
