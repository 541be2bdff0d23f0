/*
 * Detects, names, decodes and encodes the text encodings catalogue files use. detect() works from
 * a sample of a file's first bytes in a fixed order: byte order mark, a NUL check, a UTF-8
 * validity scan, and then the uchardet library's guess backed by a trial GB18030 decode. The names
 * it returns are the constants that decoder(), encode() and byteOrderMark() compare against, so a
 * name from detect() or fromName() can be passed straight on. decoder() and encode() treat any
 * other name as UTF-8.
 */
#include "exchange/textencoding.h"

#include <uchardet.h>

#include <memory>

#include "core/gbk.h"
#include "exchange/importerror.h"

namespace TextEncoding {
namespace {

// Valid UTF-8, except possibly a character cut off at the end of the sample.
bool isUtf8(const QByteArray& head) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.constData());
    const qsizetype size = head.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = bytes[i];
        // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3 and 11110xxx gives 4. A stray continuation byte (10xxxxxx) or a byte from 0xF8
        // up gives 0, which fails.
        const int length = c < 0x80             ? 1
                           : (c & 0xE0) == 0xC0 ? 2
                           : (c & 0xF0) == 0xE0 ? 3
                           : (c & 0xF8) == 0xF0 ? 4
                                                : 0;
        // 0xC0 and 0xC1 could only begin an overlong two-byte form of an ASCII character, so they
        // are refused.
        if (length == 0 || (length == 2 && c < 0xC2)) return false;
        for (int k = 1; k < length; ++k) {
            if (i + k >= size) return true;  // cut off by the end of the sample
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

QString detectorGuess(const QByteArray& head) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    uchardet_handle_data(detector.get(), head.constData(), size_t(head.size()));
    uchardet_data_end(detector.get());
    return QString::fromLatin1(uchardet_get_charset(detector.get())).toUpper();
}

bool decodesAs(const QByteArray& head, const QString& encoding) {
    QStringDecoder d = decoder(encoding);
    (void)d.decode(head);
    return !d.hasError();
}

}  // namespace

QString detect(const QByteArray& head) {
    if (head.startsWith("\xEF\xBB\xBF")) return kUtf8;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) return kUtf16;
    // This check comes after the byte order marks because UTF-16 text is full of zero bytes.
    // Without a mark, a NUL means the file is binary.
    if (head.contains('\0'))
        throw ImportError(QStringLiteral("文件含有二进制数据，不是文本（CSV）文件"));
    if (isUtf8(head)) return kUtf8;
    const QString guess = detectorGuess(head);
    // Short samples of Chinese text are sometimes taken for another code
    // page; what decodes cleanly as GB18030 is read as such.
    if (guess.startsWith(QLatin1String("GB")) || guess == QLatin1String("HZ-GB-2312") ||
        decodesAs(head.left(head.size() - 1), kGb18030))
        return kGb18030;
    throw ImportError(QStringLiteral("无法识别文件的编码（%1）；请存为UTF-8或GBK编码的CSV文件")
                          .arg(guess.isEmpty() ? QStringLiteral("未知") : guess));
}

std::optional<QString> fromName(const QString& name) {
    // The name is normalised before comparing, so "UTF-8", "utf_8" and " utf8 " all match "utf8".
    // All four Chinese code page names are read as GB18030.
    const QString n = name.trimmed().toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (n == QLatin1String("utf8")) return kUtf8;
    if (n == QLatin1String("utf16")) return kUtf16;
    if (n == QLatin1String("gbk") || n == QLatin1String("gb18030") ||
        n == QLatin1String("gb2312") || n == QLatin1String("cp936"))
        return kGb18030;
    return std::nullopt;
}

QStringList names() {
    return {kUtf8, QStringLiteral("GBK"), kUtf16};
}

QStringDecoder decoder(const QString& encoding) {
    if (encoding == kUtf16) return QStringDecoder(QStringConverter::Utf16);
    if (encoding == kGb18030) return QStringDecoder("GB18030");
    return QStringDecoder(QStringConverter::Utf8);
}

QByteArray byteOrderMark(const QString& encoding, bool utf8Bom) {
    if (encoding == kUtf16) return QByteArray("\xFF\xFE", 2);
    if (encoding == kUtf8 && utf8Bom) return QByteArray("\xEF\xBB\xBF");
    return {};
}

QByteArray encode(const QString& text, const QString& encoding, int* replaced) {
    if (replaced) *replaced = 0;
    if (encoding == kGbk) return Gbk::encode(text, replaced);
    if (encoding == kGb18030) {
        QStringEncoder e("GB18030");
        return e.encode(text);
    }
    if (encoding == kUtf16) {
        QStringEncoder e(QStringConverter::Utf16LE);
        return e.encode(text);
    }
    return text.toUtf8();
}

}  // namespace TextEncoding
