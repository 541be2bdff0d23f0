/*
 * Interprets scanner text as either an item code or a book number. Both functions trim whitespace
 * and accept only ASCII digits. A result of 0 or an empty string means the text was not
 * recognized.
 */
#include "core/scancodes.h"

#include <limits>

namespace ScanCodes {
namespace {
// Only '0' to '9' count; empty text and other Unicode digits are rejected.
bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

int digit(const QString& text, qsizetype i) {
    return text.at(i).unicode() - '0';
}

// Publisher prefixes of the Chinese group: their length follows from the
// first digits (00-09, 100-499, 5000-7999, 80000-89999, 900000-999999).
int chinesePublisherLength(const QString& rest) {
    const int two = rest.left(2).toInt();
    if (two < 10) return 2;
    if (two < 50) return 3;
    if (two < 80) return 4;
    if (two < 90) return 5;
    return 6;
}
}  // namespace

int itemCode(const QString& scanned) {
    const QString text = scanned.trimmed();
    // Ten digits or fewer always fit in qint64, so toLongLong cannot overflow here.
    if (!allDigits(text) || text.size() > 10) return 0;
    const qint64 code = text.toLongLong();
    // Values above INT_MAX, such as "2147483648", give 0. So does "0" itself.
    return code <= std::numeric_limits<int>::max() ? int(code) : 0;
}

QString isbnFromEan13(const QString& scanned) {
    const QString ean = scanned.trimmed();
    if (ean.size() != 13 || !allDigits(ean)) return {};
    if (!ean.startsWith(QLatin1String("978")) && !ean.startsWith(QLatin1String("979"))) return {};
    int sum = 0;
    // Standard EAN-13 check: weights 1 and 3 alternate over the first twelve digits. For
    // 978704012345 the sum is 104, so the check digit must be 6.
    for (int i = 0; i < 12; ++i) sum += digit(ean, i) * (i % 2 ? 3 : 1);
    if ((10 - sum % 10) % 10 != digit(ean, 12)) return {};
    // Valid 979 numbers and non-Chinese 978 numbers are returned as thirteen digits, without
    // hyphens.
    if (!ean.startsWith(QLatin1String("9787"))) return ean;

    const QString nine = ean.mid(3, 9);
    int weighted = 0;
    // ISBN-10 check over the nine digits after 978, with weights 10 down to 2. A result of 10 is
    // written as X.
    for (int i = 0; i < 9; ++i) weighted += digit(nine, i) * (10 - i);
    const int check = (11 - weighted % 11) % 11;
    // The leading 7 is the group; the publisher prefix and the title number are split from the
    // remaining eight digits. For example, 9787040123456 gives rest "04012345", check 2, and the
    // result "7-04-012345-2".
    const QString rest = nine.mid(1);
    const int publisher = chinesePublisherLength(rest);
    return QStringLiteral("7-%1-%2-%3")
        .arg(rest.left(publisher), rest.mid(publisher),
             check == 10 ? QStringLiteral("X") : QString::number(check));
}

}  // namespace ScanCodes
