/*
 * Turns text from outside into SQL literals: quoted strings, numbers checked by pattern, and like
 * patterns with the program's escape character.
 */
#include "data/sqltext.h"

#include <QRegularExpression>

#include "core/dberror.h"

QString sqlEscape(const QString& value) {
    QString escaped = value.trimmed();
    // For example, O'Neil becomes O''Neil, which sqlQuote then wraps as 'O''Neil'.
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return escaped;
}

QString sqlQuote(const QString& value) {
    return QLatin1Char('\'') + sqlEscape(value) + QLatin1Char('\'');
}

QString sqlNumber(const QString& typed, const QString& fieldCaption) {
    // Digits with an optional dot and fraction; there is no sign, so negative numbers are refused.
    static const QRegularExpression decimal(QStringLiteral("^\\d*(\\.\\d*)?$"));
    const QString text = typed.trimmed();
    if (!decimal.match(text).hasMatch())
        throw InputError(QStringLiteral("%1必须是数字！").arg(fieldCaption));
    // The leading zero keeps every accepted text a valid number: "" gives "0", ".5" gives "0.5"
    // and "12" gives "012".
    return QLatin1Char('0') + text;
}

QString sqlInteger(const QString& typed, const QString& fieldCaption) {
    static const QRegularExpression digits(QStringLiteral("^\\d*$"));
    const QString text = typed.trimmed();
    if (!digits.match(text).hasMatch())
        throw InputError(QStringLiteral("%1必须是整数！").arg(fieldCaption));
    bool fits = true;
    // Empty text skips toInt. A long digit string such as "99999999999" passes the pattern but
    // fails toInt and is refused as out of range.
    if (!text.isEmpty()) text.toInt(&fits);
    if (!fits) throw InputError(QStringLiteral("%1超出允许范围！").arg(fieldCaption));
    return QLatin1Char('0') + text;
}

QString likeLiteral(const QString& text) {
    const QChar escape = QLatin1Char(kLikeEscape);
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        // For example, 50%_off becomes 50!%!_off.
        if (c == escape || c == QLatin1Char('%') || c == QLatin1Char('_')) pattern += escape;
        pattern += c;
    }
    return pattern;
}
