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
// about 0.3 µs a row, but gathers a match at 10 to 15 µs, a visit to its row
// and another to read it for the list.
constexpr int kServerGatherPerWalkedRow = 45;
// The frequency is judged from a sample of at least this many of the
// table's blocks, and at least one in 500 of them.
constexpr int kSampledBlocks = 20;
constexpr double kSampledShare = 0.2;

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

QString rareInGrams(const QString& table, const QString& column, int pageRows) {
    // Counting the matches through the index would visit each one's row
    // (a GIN index answers no count by itself): a million-item catalogue
    // spent a quarter of a second on a frequent pair. A sample of the
    // table's blocks, read as they lie, tells the share of matches in a few
    // milliseconds; the table's size comes from the server's statistics.
    // With h matches among s sampled rows of n, there are about h × n / s,
    // and the rule above becomes k × h² × n ≤ P × s².
    return QStringLiteral(
               "with sampled as (select count(*) filter (where strpos(lower(%1), ?) > 0) hits, "
               "count(*) taken from %2 tablesample system ((select least(100, greatest(%3, "
               "%4 / greatest(relpages, 1))) from pg_class where oid = '%2'::regclass))) "
               "select %5 * hits * hits * greatest(reltuples, taken) <= %6 * taken * taken "
               "from sampled, pg_class where oid = '%2'::regclass")
        .arg(column, table)
        .arg(kSampledShare)
        .arg(100.0 * kSampledBlocks, 0, 'f', 1)
        .arg(kServerGatherPerWalkedRow)
        .arg(pageRows);
}

}  // namespace FragmentTerms
