/*
 * Converts text to and from a string of decimal digits by way of its GBK bytes, and checks whether
 * a text survives the round trip.
 */
#include "core/digitcodec.h"

#include "core/gbk.h"

QString EncodeDigits(const QString& text) {
    QString digits;
    for (const char c : Gbk::encode(text)) {
        const auto byte = static_cast<unsigned char>(c);
        for (int shift = 6; shift >= 0; shift -= 2) {
            // Each byte is split into four 2-bit groups, highest bits first.
            const int group = (byte >> shift) & 3;
            // Group values 0, 1, 2 and 3 become the digits 0, 3, 4 and 7. For example, 'A' is
            // 0x41, whose groups are 1, 0, 0, 1, so it encodes as "3003".
            digits += QChar(u'0' + 2 * group + group % 2);
        }
    }
    return digits;
}

QString DecodeDigits(const QString& digits) {
    if (digits.size() % 4 != 0) return QString();
    QByteArray bytes;
    for (qsizetype i = 0; i < digits.size(); i += 4) {
        int byte = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const QChar c = digits.at(k);
            if (c < u'0' || c > u'9')
                throw DigitConversionError("'" + digits.toStdString() + "' is not a valid number");
            // Halving a digit reverses the encoding: 0, 3, 4 and 7 read back as 0, 1, 2 and 3.
            // "3003" gives ((1·4+0)·4+0)·4+1 = 65, which is 'A'.
            byte = byte * 4 + (c.unicode() - u'0') / 2;
        }
        // Digits outside {0,3,4,7} are still read as their value halved, and % 256 keeps the sum
        // within one byte.
        bytes += static_cast<char>(byte % 256);
    }
    return Gbk::decode(bytes);
}

bool FitsDigitEncoding(const QString& text) {
    int replaced = 0;
    // Only the count of replaced characters matters here. The encoded bytes are thrown away.
    Gbk::encode(text, &replaced);
    return replaced == 0;
}
