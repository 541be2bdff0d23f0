#pragma once

class QKeyEvent;
class QObject;
class QTableView;
class QWidget;

// What Enter and a typed quote do on the screens, in one place.

// The grid column Enter moves to: the next one, after the last the first.
int nextGridColumn(int column, int columnCount);
// Moves the grid's current cell one shown column to the right (in the order
// the columns are shown), from the last back to the first. Changing the
// current cell also commits an open cell editor.
void moveToNextGridColumn(QTableView* grid);
// Moves the focus from the screen's focused control to the next control in
// tab order that can take it. The focused control's own parts (the editor of
// an editable combo box, a date picker's sections) are no stop of their own.
void focusNextControl(QWidget* screen);
// Typed text never holds a single quote: a typed ' reaches the control as a
// double quote. True when the key was a single quote (and was replaced).
bool typeApostropheAsDoubleQuote(QObject* control, const QKeyEvent* key);
