/*
 * Converts prices from the database into whole cents and prints cent amounts as text. cents reads
 * decimal text digit by digit, so binary rounding never enters it. The three formatters share the
 * same sign and two-digit fraction handling.
 */
#include "print/money.h"

#include <QLocale>
#include <cmath>

qint64 Money::cents(const QVariant& value) {
    if (value.isNull()) return 0;
    // A double is turned into its shortest decimal text and read by the text branch below, so
    // 2.675 is read as "2.675" and not as the binary value just under it.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return cents(QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest));
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        // Read the decimal text exactly: digits before and up to three after the point.
        const QString text = value.toString().trimmed();
        bool negative = text.startsWith(QLatin1Char('-'));
        const QString digits = negative ? text.mid(1) : text;
        const qsizetype point = digits.indexOf(QLatin1Char('.'));
        bool ok = true;
        const qint64 whole = point == 0 ? 0 : digits.left(point).toLongLong(&ok);
        // Text that is not plain decimal, such as an exponent form, falls back to the double's
        // value.
        if (!ok) return qRound64(value.toDouble() * 100);
        QString fraction = point < 0 ? QString() : digits.mid(point + 1);
        fraction = (fraction + QStringLiteral("000")).left(3);
        const qint64 thousandths = fraction.toLongLong(&ok);
        if (!ok) return qRound64(value.toDouble() * 100);
        // The fraction is padded or cut to three digits and rounded half up. "2.675" gives 675,
        // (675 + 5) / 10 = 68, so 268. "1.2" gives 200, so 120. Any digits past the third are
        // ignored.
        const qint64 result = whole * 100 + (thousandths + 5) / 10;
        return negative ? -result : result;
    }
    return qRound64(value.toDouble() * 100);
}

QString Money::format(qint64 cents) {
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(-cents) : quint64(cents);
    const quint64 whole = magnitude / 100;
    QString digits = whole == 0 ? QString() : QString::number(whole);
    // Commas go in from the right every three digits: "1234567" gets one at 4, then one at 1,
    // giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    const QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + digits + QLatin1Char('.') + fraction;
}

QString Money::total(qint64 cents) {
    return cents == 0 ? plain(0) : format(cents);
}

QString Money::plain(qint64 cents) {
    const quint64 magnitude = cents < 0 ? quint64(-cents) : quint64(cents);
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
