#pragma once

class QLineEdit;
class QWidget;

// Edit boxes hold at most as many GBK bytes as their column is wide: a
// Chinese character takes two of them, so an 80-wide title takes 40 Chinese
// characters. The box's maximum length is read as that byte count; typing
// or pasting past it is refused.
void limitToGbkBytes(QLineEdit* edit, int maxBytes);
// The same for every edit box of a screen that has a maximum length and no
// validator of its own.
void applyGbkLimits(QWidget* screen);
