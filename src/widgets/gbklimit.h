#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Edit boxes hold at most as many GBK bytes as their column is wide: a
// Chinese character takes two of them, so an 80-wide title takes 40 Chinese
// characters. The box's maximum length is read as that byte count. Typing
// past it is refused; a paste is cut on a whole character, and control
// characters in it (a NUL, an escape) are dropped, since no column can keep
// them.
void limitToGbkBytes(QLineEdit* edit, int maxBytes);
// The same for every edit box of a screen that has a maximum length and no
// validator of its own; every memo of the screen drops pasted control
// characters too (tabs and line breaks stay).
void applyGbkLimits(QWidget* screen);
void dropControlCharacters(QPlainTextEdit* memo);

// The text without control characters; tabs and line breaks stay when asked.
QString withoutControlCharacters(const QString& text, bool keepTabsAndLineBreaks = false);
