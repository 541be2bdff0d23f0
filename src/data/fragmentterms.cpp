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
// items.
constexpr int kRareTerms = 5000;
constexpr int kGatherPerWalkedRow = 16;
// PostgreSQL walks its index of titles and codes without visiting the rows,
// 0.1 to 0.3 µs a row, but gathers a match at 5 to 15 µs, a visit to its row
// and another to read it for the list.
constexpr int kServerGatherPerWalkedRow = 45;
// A programme's title is found by gathering up to this many matches: the
// list cannot walk the programmes in its order.
constexpr int kRareGrams = 20000;
// The frequency is judged from a sample of this many of the table's blocks,
// scattered over it: the same few milliseconds on any size of table.
constexpr int kSampledBlocks = 20;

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
    // With one gram, "overlaps" asks what "contains" asks; the server takes
    // the index's answer to it as exact, where it would check every row's
    // grams again for "contains" (eight times the time on a frequent pair).
    return QStringLiteral("lanyi_short_grams(%1) && array[%2::text]").arg(column, value);
}

namespace {

// Counting the matches through the index would visit each one's row (a GIN
// index answers no count by itself): a million-item catalogue spent a
// quarter of a second on a frequent pair. A sample of the table's blocks,
// read as they lie, tells the share of matches in a few milliseconds; the
// table's size comes from the server's statistics.
QString sampleOf(const QString& table) {
    return QStringLiteral(
               "%1 tablesample system ((select least(100, %2 / greatest(relpages, 1)) from "
               "pg_class where oid = '%1'::regclass))")
        .arg(table)
        .arg(100.0 * kSampledBlocks, 0, 'f', 1);
}

QString tableSize(const QString& table) {
    return QStringLiteral("(select reltuples from pg_class where oid = '%1'::regclass)").arg(table);
}

}  // namespace

QString rareInGrams(const QString& table, const QString& column) {
    // With h matches among s sampled rows of n, there are about h × n / s.
    return QStringLiteral(
               "select count(*) filter (where strpos(lower(%1), ?) > 0) * greatest(%2, count(*)) "
               "<= %3 * count(*) from %4")
        .arg(column, tableSize(table))
        .arg(kRareGrams)
        .arg(sampleOf(table));
}

QString rareInTitles(int pageRows) {
    // The walk reads the titles that sort before the first match, then about
    // P × n / m more; the sampled rows that sort before the first sampled
    // match tell the first part, which is most of it when the matches sort
    // together. With h matches among s sampled rows of n, b of them before
    // the first: gathering costs k × h × n / s, walking b × n / s + P × s / h.
    return QStringLiteral(
               "with sampled as (select bm_name, strpos(lower(bm_name), ?) > 0 hit from %1), "
               "counted as (select count(*) filter (where hit) h, count(*) s, count(*) filter "
               "(where bm_name < (select min(bm_name) from sampled where hit)) b, "
               "greatest(%2, count(*)) n from sampled) "
               "select %3 * h * h * n <= n * b * h + %4 * s * s from counted")
        .arg(sampleOf(QStringLiteral("lib_bianma")), tableSize(QStringLiteral("lib_bianma")))
        .arg(kServerGatherPerWalkedRow)
        .arg(pageRows);
}

}  // namespace FragmentTerms
