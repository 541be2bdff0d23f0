/*
 * Measures, cuts, wraps and pads text by its width in GBK bytes, and encodes and decodes GBK.
 * Character widths are cached in a static table, so each character is run through the encoder only
 * once. left is the basis of fit and wrap, and length is the basis of wrap and padRight.
 */
#include "core/gbk.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

namespace {
// The width of a character in GBK, or 0 when GBK lacks it; each character
// is encoded once (opening an encoder is dear).
int encodedWidth(char32_t ucs4) {
    // ASCII is always one byte, so it skips both the cache and the encoder.
    if (ucs4 < 0x80) return 1;
    // The cache is a function-local static shared by every caller, and it only grows.
    static QHash<char32_t, int> widths;
    auto known = widths.constFind(ucs4);
    if (known != widths.constEnd()) return *known;
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(QString::fromUcs4(&ucs4, 1));
    const int width = encoder.hasError() ? 0 : int(bytes.size());
    widths.insert(ucs4, width);
    return width;
}

// A character GBK lacks is written as '?', as wide as it would have been (1).
int characterWidth(char32_t ucs4) {
    return qMax(1, encodedWidth(ucs4));
}
}  // namespace

QByteArray encode(const QString& text, int* replaced) {
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (replaced) {
        *replaced = 0;
        if (encoder.hasError()) {
            // Each character is encoded separately only when the whole text failed. Otherwise the
            // count stays 0 without that cost.
            for (const char32_t ucs4 : text.toUcs4()) {
                QStringEncoder single("GBK");
                const QByteArray ignored = single.encode(QString::fromUcs4(&ucs4, 1));
                if (single.hasError()) ++*replaced;
            }
        }
    }
    return bytes;
}

int lacking(const QString& text) {
    int count = 0;
    for (const char32_t ucs4 : text.toUcs4())
        if (encodedWidth(ucs4) == 0) ++count;
    return count;
}

QString decode(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

int length(const QString& text) {
    int width = 0;
    for (const char32_t ucs4 : text.toUcs4()) width += characterWidth(ucs4);
    return width;
}

QString left(const QString& text, int maxBytes) {
    int width = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A high surrogate followed by another code unit is read as a pair and taken or left as
        // one character. A high surrogate at the very end counts alone.
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const char32_t ucs4 = step == 2 ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                        : text.at(end).unicode();
        const int w = characterWidth(ucs4);
        // For example, left("中文ab", 3): 中 takes the width to 2, and 文 would make it 4, which is
        // more than 3, so the result is "中". Nothing after the first character that does not fit
        // is taken.
        if (width + w > maxBytes) break;
        width += w;
        end += step;
    }
    return text.left(end);
}

Fitted fit(const QString& text, int maxBytes) {
    Fitted fitted;
    // A negative maxBytes is treated as 0, which keeps nothing. cut is then true for any text that
    // is not empty.
    fitted.kept = left(text, qMax(maxBytes, 0));
    fitted.cut = fitted.kept.size() < text.size();
    return fitted;
}

QStringList wrap(const QString& text, int maxBytes) {
    QStringList lines;
    QString rest = text;
    while (length(rest) > maxBytes) {
        QString line = left(rest, maxBytes);
        // If even the first character is wider than maxBytes, left returns empty. Taking that one
        // character alone keeps the loop moving forward.
        if (line.isEmpty()) line = rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
        lines << line;
        rest.remove(0, line.size());
    }
    if (!rest.isEmpty()) lines << rest;
    return lines;
}

QString padRight(const QString& text, int width) {
    const int missing = width - length(text);
    // For example, padRight("中", 4): the length is 2, so two blanks are added. A text that is
    // already wider is returned as it is, never cut.
    return missing > 0 ? text + QString(missing, QLatin1Char(' ')) : text;
}

}  // namespace Gbk
