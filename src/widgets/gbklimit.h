#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Edit boxes hold at most as many GBK bytes as their column is wide: a
// Chinese character takes two of them, so an 80-wide title takes 40 Chinese
// characters. The box's maximum length is read as that byte count. What is
// typed or pasted past it is cut as Gbk::fit cuts (nothing after the first
// character that does not fit), with a beep and a tip saying so; control
// characters (a NUL, an escape) are dropped, since no column can keep them.
void limitToGbkBytes(QLineEdit* edit, int maxBytes);
// The tip shown at a box when what was typed or pasted did not all fit.
QString gbkCutNotice(int maxBytes);
// The same for every edit box of a screen that has a maximum length and no
// validator of its own; every memo of the screen drops pasted control
// characters too (tabs and line breaks stay).
void applyGbkLimits(QWidget* screen);
void dropControlCharacters(QPlainTextEdit* memo);

// The text without control characters; tabs and line breaks stay when asked.
QString withoutControlCharacters(const QString& text, bool keepTabsAndLineBreaks = false);
