/*
 * Builds the read-only catalogue queries for the web reader: keyword search with keyset paging,
 * one item with its programmes, and the media type list. search assembles a where clause from the
 * text, type and date filters. When text indexes exist, it adds a trigram or term-list condition
 * to narrow the rows, then a row-value comparison against the item paging starts from. It fetches
 * one row more than a page to learn whether another page exists. Each query goes through
 * ReaderDatabase::select with positional values, pushed in the same order as their placeholders.
 */
#include "web/readercatalogue.h"

#include <algorithm>

#include "data/fragmentterms.h"
#include "data/query.h"
#include "data/sqltext.h"

namespace {

// summaryFrom reads these ten columns by index. item() appends its extra columns after them, at
// indexes 10 to 14.
const QString kSummaryColumns = QStringLiteral(
    "b.bm_code, b.bm_name, b.bm_author, b.bm_publish, b.bm_pdate, b.bm_bookno, b.bm_bookid, "
    "b.bm_jiezhi, j.jz_type, b.bm_date");
const QString kFromItems =
    QStringLiteral("from lib_bianma b left join lib_jiezhilx j on j.jz_id = b.bm_jiezhi");
const QStringList kSearchedColumns{QStringLiteral("bm_name"), QStringLiteral("bm_author"),
                                   QStringLiteral("bm_subject"), QStringLiteral("bm_bookid"),
                                   QStringLiteral("bm_bookno")};

QString text(const QVariant& value) {
    return value.toString().trimmed();
}

ItemSummary summaryFrom(const ReaderDatabase::Row& row) {
    ItemSummary item;
    item.code = row.at(0).toInt();
    item.title = text(row.at(1));
    item.author = text(row.at(2));
    item.publisher = text(row.at(3));
    item.publicationDate = text(row.at(4));
    item.callNumber = text(row.at(5));
    item.standardNumber = text(row.at(6));
    // A null media type leaves typeCode empty instead of setting it to 0.
    if (!row.at(7).isNull()) item.typeCode = row.at(7).toInt();
    item.typeName = text(row.at(8));
    item.catalogued = storedDate(row.at(9));
    return item;
}

// The sort key of an item in the order, for column prefix p ("b." or "c.").
// Items without a title or a date take the place of an empty one, so that
// every item has a key both servers compare alike. The program's title key
// gives an untitled item the empty title's key already.
QString sortKey(ReaderOrder order, Dialect::Kind kind, bool indexed, const QString& p) {
    if (order == ReaderOrder::Title) {
        if (indexed) return p + QStringLiteral("bm_namekey");
        const QString key = QStringLiteral("coalesce(%1bm_name, '')").arg(p);
        // SQLite sorts titles through the zh collation; the server compares the plain value.
        return kind == Dialect::Kind::Sqlite ? key + QStringLiteral(" COLLATE zh") : key;
    }
    // Missing dates sort as the empty string in SQLite and as the earliest timestamp on the
    // server, so undated items come first in ascending order.
    return kind == Dialect::Kind::Sqlite
               ? QStringLiteral("coalesce(%1bm_date, '')").arg(p)
               : QStringLiteral("coalesce(%1bm_date, timestamp '-infinity')").arg(p);
}

}  // namespace

bool ReaderCatalogue::isRareFragment(const QString& fragment) const {
    // Without a memo, every call asks the database.
    if (!memo_) return countsAsRare(fragment);
    return memo_->obtain(fragment, [&] { return countsAsRare(fragment); });
}

bool ReaderCatalogue::countsAsRare(const QString& fragment) const {
    const QVector<ReaderDatabase::Row> answer = db_.select(
        FragmentTerms::rareInTerms(QStringLiteral("lib_bianma_terms"), false, kItemsPerPage + 1),
        {fragment, fragment});
    // The answer is the first column of the first row; a missing row reads as false, so such a
    // fragment is not treated as rare.
    return answer.value(0).value(0).toBool();
}

SearchPage ReaderCatalogue::search(const ReaderSearch& search) const {
    const Dialect::Kind kind = db_.kind();
    const bool indexed = db_.hasTextIndexes();
    QStringList where;
    QVariantList values;
    if (!search.text.isEmpty()) {
        // PostgreSQL needs ILIKE to ignore letter case; SQLite's like already ignores ASCII case.
        const QString like =
            kind == Dialect::Kind::Postgres ? QStringLiteral(" ILIKE ") : QStringLiteral(" like ");
        // likeLiteral escapes the text and the % wrapping lets it match anywhere. Each column
        // binds its own copy of the pattern because placeholders are positional.
        const QString pattern = QLatin1Char('%') + likeLiteral(search.text) + QLatin1Char('%');
        QStringList any;
        for (const QString& column : kSearchedColumns) {
            any << QStringLiteral("b.") + column + like + QStringLiteral("? escape '") +
                       QLatin1Char(kLikeEscape) + QLatin1Char('\'');
            values << pattern;
        }
        where << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
        // The trigram index narrows the items down when the text has a
        // trigram, its term list when a shorter text is rare; the likes
        // above decide.
        const std::optional<QString> fragment = FragmentTerms::indexedForm(search.text);
        // Length is counted in code points through toUcs4, so a character outside the BMP counts
        // once. The text becomes one quoted phrase for match, with its quotes doubled: ab"c is
        // bound as "ab""c".
        if (indexed && search.text.toUcs4().size() >= 3) {
            where << QStringLiteral(
                "b.bm_code in (select rowid from lib_bianma_text where lib_bianma_text match ?)");
            values << QLatin1Char('"') +
                          QString(search.text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                          QLatin1Char('"');
        } else if (indexed && fragment && isRareFragment(*fragment)) {
            where << QStringLiteral("b.bm_code in (select doc from lib_bianma_terms where ") +
                         FragmentTerms::termRange(QStringLiteral("?")) + QLatin1Char(')');
            values << *fragment << *fragment;
        }
    }
    if (search.type) {
        where << QStringLiteral("b.bm_jiezhi = ?");
        values << *search.type;
    }
    if (search.since) {
        where << QStringLiteral("b.bm_date >= ?");
        values << search.since->toString(Qt::ISODate);
    }

    // Newest first runs the other way round from title order.
    const bool backward = search.before.has_value();
    // Title forward is ascending, Title backward descending, Newest forward descending and Newest
    // backward ascending. A backward page is therefore read from the anchor outward and flipped
    // afterwards.
    const bool descending = (search.order == ReaderOrder::Newest) != backward;
    const std::optional<int> from = backward ? search.before : search.after;
    // The row-value comparison continues strictly past the anchor's (sort key, code), with the
    // code breaking ties, so pages neither repeat nor skip items. The anchor's key comes from a
    // subquery, so only its code is sent.
    if (from) {
        where << QStringLiteral(
                     "(%1, b.bm_code) %2 (select %3, c.bm_code from lib_bianma c "
                     "where c.bm_code = ?)")
                     .arg(sortKey(search.order, kind, indexed, QStringLiteral("b.")),
                          descending ? QStringLiteral("<") : QStringLiteral(">"),
                          sortKey(search.order, kind, indexed, QStringLiteral("c.")));
        values << *from;
    }
    const QString direction = descending ? QStringLiteral(" desc") : QString();
    SqlText sql{QStringLiteral("select ") + kSummaryColumns, kFromItems};
    if (!where.isEmpty()) sql << QStringLiteral("where ") + where.join(QStringLiteral(" and "));
    // The order uses the same key and direction as the paging comparison. The row beyond
    // kItemsPerPage is only read to learn that more items exist and is never returned.
    sql << QStringLiteral("order by ") +
               sortKey(search.order, kind, indexed, QStringLiteral("b.")) + direction +
               QStringLiteral(", b.bm_code") + direction
        << QStringLiteral("limit %1").arg(kItemsPerPage + 1);

    const QVector<ReaderDatabase::Row> rows = db_.select(sql.text(), values);
    SearchPage page;
    for (int i = 0; i < rows.size() && i < kItemsPerPage; ++i)
        page.items << summaryFrom(rows.at(i));
    const bool more = rows.size() > kItemsPerPage;
    // A backward page was read nearest-first; reversing it restores display order.
    if (backward) std::reverse(page.items.begin(), page.items.end());
    // An empty page offers no previous or next links.
    if (page.items.isEmpty()) return page;
    // Going on from an item means there are items on its other side.
    if (backward ? more : from.has_value()) page.previousBefore = page.items.first().code;
    if (backward ? true : more) page.nextAfter = page.items.last().code;
    return page;
}

std::optional<ItemRecord> ReaderCatalogue::item(int code) const {
    const QVector<ReaderDatabase::Row> rows = db_.select(
        QStringLiteral("select ") + kSummaryColumns +
            QStringLiteral(", b.bm_subject, b.bm_link, b.bm_summaary, b.bm_number, b.bm_long ") +
            kFromItems + QStringLiteral(" where b.bm_code = ?"),
        {code});
    // An unknown code yields no record.
    if (rows.isEmpty()) return std::nullopt;
    const ReaderDatabase::Row& row = rows.first();
    ItemRecord item;
    item.summary = summaryFrom(row);
    item.subject = text(row.at(10));
    item.link = text(row.at(11));
    item.description = row.at(12).toString().trimmed();
    item.pieces = row.at(13).toInt();
    item.minutes = row.at(14).toInt();
    // Programmes are read in a second query, ordered by their order number with ties broken by id.
    for (const ReaderDatabase::Row& p :
         db_.select(QStringLiteral(
                        "select jm_order, jm_title, jm_long, jm_link, jm_summaary from lib_jiemu "
                        "where jm_code = ? order by jm_order, jm_id"),
                    {code}))
        item.programmes << Programme{p.at(0).toInt(), text(p.at(1)), p.at(2).toInt(), text(p.at(3)),
                                     p.at(4).toString().trimmed()};
    return item;
}

QVector<MediaType> ReaderCatalogue::mediaTypes(bool countItems) const {
    // The left join keeps types that have no items, and count(b.bm_code) gives them 0 because it
    // ignores nulls. Without counts, a constant 0 fills the third column, so both queries are read
    // the same way.
    const QString sql =
        countItems ? QStringLiteral(
                         "select j.jz_id, j.jz_type, count(b.bm_code) from lib_jiezhilx j "
                         "left join lib_bianma b on b.bm_jiezhi = j.jz_id "
                         "group by j.jz_id, j.jz_type order by j.jz_id")
                   : QStringLiteral("select jz_id, jz_type, 0 from lib_jiezhilx order by jz_id");
    QVector<MediaType> types;
    for (const ReaderDatabase::Row& row : db_.select(sql, {}))
        types << MediaType{row.at(0).toInt(), text(row.at(1)), row.at(2).toInt()};
    return types;
}
