#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text measured and cut the way the Chinese double-byte code page counts it:
// a Chinese character is two bytes, an ASCII character one.
namespace Gbk {
QByteArray encode(const QString& text, int* replaced = nullptr);
QString decode(const QByteArray& bytes);
int length(const QString& text);
// How many characters of text GBK lacks (written as '?').
int lacking(const QString& text);
// The longest start of text that fits into maxBytes, never half a character.
QString left(const QString& text, int maxBytes);
// How a value is taken into a field of maxBytes (typed, pasted or read from
// a file): its longest start that fits. Once a character does not fit,
// nothing after it is taken, so no text is spliced from the pieces that
// happened to fit; cut says whether anything was left out.
struct Fitted {
    QString kept;
    bool cut = false;
};
Fitted fit(const QString& text, int maxBytes);
// text broken into lines of at most maxBytes, each the longest run of whole
// characters that fits (a character wider than maxBytes stands alone).
QStringList wrap(const QString& text, int maxBytes);
// text followed by blanks up to width bytes (unchanged when it is as wide already).
QString padRight(const QString& text, int width);
}  // namespace Gbk
