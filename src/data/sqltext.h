#pragma once

#include <QString>
#include <QStringList>

// Statement text as the screens build it: a list of lines, sent joined by
// line breaks.
class SqlText {
public:
    SqlText() = default;
    SqlText(std::initializer_list<QString> lines) : lines_(lines) {}
    SqlText& add(const QString& line) {
        lines_ << line;
        return *this;
    }
    SqlText& operator<<(const QString& line) { return add(line); }
    void clear() { lines_.clear(); }
    bool isEmpty() const { return lines_.isEmpty(); }
    const QStringList& lines() const { return lines_; }
    QString text() const { return lines_.join(QLatin1Char('\n')); }

private:
    QStringList lines_;
};

// The one way a text value from outside reaches SQL: trimmed, single quotes
// doubled, enclosed in single quotes.
QString sqlQuote(const QString& value);
// The same value without the enclosing quotes, for building a like pattern.
QString sqlEscape(const QString& value);

// The escape character of every like pattern the program builds.
inline constexpr char kLikeEscape = '!';
// The text with "%", "_" and the escape character standing for themselves in
// a like pattern.
QString likeLiteral(const QString& text);

// A number typed into an edit box, written as "0" followed by the typed text
// so that an empty box stores 0. Throws InputError naming the field when the
// text is not an unsigned decimal number.
QString sqlNumber(const QString& typed, const QString& fieldCaption);
// The same for whole numbers, which must also fit the integer column.
QString sqlInteger(const QString& typed, const QString& fieldCaption);
