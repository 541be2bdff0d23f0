#pragma once

class QWidget;

// Enter (and Return) in any control of the dialog moves the focus to the
// next control and goes no further: it neither presses the default button
// nor reaches the control.
void moveFocusOnEnter(QWidget* dialog);
