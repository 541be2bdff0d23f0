#include "data/fragmentterms.h"

#include <QList>
#include <algorithm>

namespace FragmentTerms {

namespace {

// Walking the list in its order finds a page of 256 matches after about
// 256 × rows / matches rows when the matches are spread through it, but
// reads most of it when they sort together (a classic title and its
// copies). Gathering the matches and sorting them costs about 8 µs each on
// an embedded database and 2.5 µs on PostgreSQL, whose walk is the slower
// one: up to these counts the gathering stays well under a tenth of a
// second on a million items. A smaller page (a reader's page of 20) is
// filled by a walk that much sooner, so fewer matches are rare for it.
constexpr int kRareTerms = 5000;
constexpr int kRareTermsPage = 256;
constexpr int kRareGrams = 20000;

// "select count(*) <= N": whether the rows counted stay within N, reading
// no more than one past it.
QString withinCount(const QString& rows, int most) {
    return QStringLiteral("select count(*) <= %1 from (%2 limit %3) counted")
        .arg(most)
        .arg(rows)
        .arg(most + 1);
}

constexpr qsizetype kLongestShortFragment = 2;

}  // namespace

std::optional<QString> indexedForm(const QString& fragment) {
    const QList<uint> characters = fragment.toUcs4();
    if (characters.isEmpty() || characters.size() > kLongestShortFragment) return std::nullopt;
    QString folded;
    for (const uint c : characters) {
        if (c < 0x80) {
            folded += QChar(char16_t(c)).toLower();
            continue;
        }
        if (QChar::toLower(c) != c || QChar::toUpper(c) != c) return std::nullopt;
        folded += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    return folded;
}

QString termRange(const QString& value) {
    return QStringLiteral("term >= %1 and term < %1 || char(1114111)").arg(value);
}

QString rareInTerms(const QString& termList, bool byColumn, int pageRows) {
    return withinCount(
        QStringLiteral("select 1 from %1 where %2%3")
            .arg(termList, termRange(QStringLiteral("?")),
                 byColumn ? QStringLiteral(" and col = ?") : QString()),
        std::max(1, kRareTerms * std::min(pageRows, kRareTermsPage) / kRareTermsPage));
}

QString gramsContain(const QString& column, const QString& value) {
    return QStringLiteral("lanyi_short_grams(%1) @> array[%2::text]").arg(column, value);
}

QString rareInGrams(const QString& table, const QString& column) {
    return withinCount(QStringLiteral("select 1 from %1 where %2")
                           .arg(table, gramsContain(column, QStringLiteral("?"))),
                       kRareGrams);
}

}  // namespace FragmentTerms
