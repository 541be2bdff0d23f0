#include "data/fragmentterms.h"

#include <QList>

namespace FragmentTerms {

namespace {

// Walking the list in its order finds a page of P matches after about
// P × rows / matches rows when the matches are spread through it, but
// reads most of it when they sort together (a classic title and its
// copies). Gathering the matches and sorting them costs about 8 µs each on
// an embedded database, walking about 0.5 µs a row: the term list is asked
// while 16 × matches² stays within P × rows, and never past 5000 matches,
// which keeps the gathering well under a tenth of a second on a million
// items. PostgreSQL gathers at about 2.5 µs a match and walks slower: up to
// 20 000 there.
constexpr int kRareTerms = 5000;
constexpr int kGatherPerWalkedRow = 16;
constexpr int kRareGrams = 20000;
// One block in this many is read to judge a fragment's frequency.
constexpr int kSampledBlocks = 500;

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
    // The items' largest row id stands for their number: no count to wait for.
    return QStringLiteral(
               "select count(*) <= %1 and count(*) * count(*) * %2 <= %3 * "
               "coalesce((select max(rowid) from lib_bianma), 0) from (select 1 from %4 "
               "where %5%6 limit %7) counted")
        .arg(kRareTerms)
        .arg(kGatherPerWalkedRow)
        .arg(pageRows)
        .arg(termList, termRange(QStringLiteral("?")),
             byColumn ? QStringLiteral(" and col = ?") : QString())
        .arg(kRareTerms + 1);
}

QString gramsContain(const QString& column, const QString& value) {
    return QStringLiteral("lanyi_short_grams(%1) @> array[%2::text]").arg(column, value);
}

QString rareInGrams(const QString& table, const QString& column) {
    // Counting the matches through the index would visit each one's row
    // (a GIN index answers no count by itself): a million-item catalogue
    // spent a quarter of a second on a frequent pair. A sample of the
    // table's blocks, read as they lie, tells the same in a few milliseconds.
    return QStringLiteral(
               "select count(*) * %1 <= %2 from %3 tablesample system (%4) "
               "where strpos(lower(%5), ?) > 0")
        .arg(kSampledBlocks)
        .arg(kRareGrams)
        .arg(table)
        .arg(100.0 / kSampledBlocks)
        .arg(column);
}

}  // namespace FragmentTerms
