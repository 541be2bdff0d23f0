/*
 * Builds and runs the keyset queries that read the item list a page at a time. readListPage splits
 * the list into its untitled and titled stretches, in the order the dialect sorts null titles. It
 * runs one itemPageSql statement per stretch until the limit is met, with boundPageValues
 * supplying the position to continue after. runPage rewrites each statement for the dialect, sends
 * it with reconnection, and turns each result row into a ListRow. readListRow fetches a single
 * item by code under the same filter.
 */
#include "catalogue/itempages.h"

#include <QSqlError>
#include <QSqlQuery>
#include <array>

#include "core/dberror.h"
#include "data/catalogueindexes.h"
#include "data/libdm.h"
#include "data/reconnect.h"

namespace {

QString listColumns(const Dialect& dialect) {
    return QStringLiteral("bm_code,bm_name,") + dialect.titleSortColumn() +
           QStringLiteral(" from lib_bianma");
}

// The parentheses keep an "or" inside the filter from binding with the "and" terms added after it.
// A blank filter adds no term.
QStringList filterTerms(const QString& filter) {
    if (filter.trimmed().isEmpty()) return {};
    return {QLatin1Char('(') + filter + QLatin1Char(')')};
}

// Result columns are read in listColumns order: code, name, sort key.
QVector<ListRow> runPage(const SqlText& sql, const QVariantList& bound) {
    const QString text = TLibDM::dialect().rewrite(sql.text());
    QSqlQuery q;
    // sendReconnecting may call this more than once, and each attempt prepares a fresh statement
    // on LibDB.
    const auto send = [&] {
        // A reopened connection needs a statement of its own.
        q = QSqlQuery(TLibDM::LibDB());
        q.setForwardOnly(true);
        if (!q.prepare(text)) return false;
        for (int i = 0; i < bound.size(); ++i) q.bindValue(i, bound.at(i));
        return q.exec();
    };
    if (!sendReconnecting(send, [&q] { return q.lastError(); })) throw DbError::from(q.lastError());
    QVector<ListRow> rows;
    while (q.next()) rows.push_back({q.value(0).toInt(), q.value(1), q.value(2)});
    // Catches a fetch that fails partway through the rows, after the statement itself succeeded.
    if (q.lastError().isValid()) throw DbError::from(q.lastError());
    return rows;
}

// Titles another tool wrote take their place before the list is read from
// its start or around an item.
void placeNewTitlesFirst() {
    if (!TLibDM::dialect().hasTextIndexes()) return;
    QSqlDatabase db = TLibDM::LibDB();
    placeNewTitles(db);
}

}  // namespace

SqlText itemPageSql(const QString& filter, const PageQuery& page, const Dialect& dialect) {
    const bool backward = page.direction == ListDirection::Backward;
    // Reading backward compares with < and sorts descending, so the rows nearest `from` come
    // first.
    const QString beyond = backward ? QStringLiteral("<") : QStringLiteral(">");
    const QString descending = backward ? QStringLiteral(" desc") : QString();
    const QString title = dialect.titleSortColumn();
    const QString rows = QString::number(page.limit);

    QStringList where = filterTerms(filter);
    QString order;
    if (page.untitled) {
        where << QStringLiteral("bm_name is null");
        // Untitled rows are ordered by code alone, so the code alone is the key.
        if (page.from) where << QStringLiteral("bm_code ") + beyond + QStringLiteral(" ?");
    } else {
        where << QStringLiteral("bm_name is not null");
        // The first term alone bounds a scan of the title index.
        if (page.from)
            where << title + QLatin1Char(' ') + beyond + QStringLiteral("= ?")
                  << QLatin1Char('(') + title + QLatin1Char(' ') + beyond +
                         QStringLiteral(" ? or bm_code ") + beyond + QStringLiteral(" ?)");
        // For example, reading forward from key K and code 7 returns rows with key K and a code
        // above 7, then rows with greater keys.
        order = title + descending + QStringLiteral(", ");
    }
    order += QStringLiteral("bm_code") + descending;

    // Transact-SQL takes TOP n after select; the other dialects take limit at the end.
    const bool topRows = dialect.kind() == Dialect::Kind::TransactSql;
    SqlText sql{topRows
                    ? QStringLiteral("select top ") + rows + QLatin1Char(' ') + listColumns(dialect)
                    : QStringLiteral("select ") + listColumns(dialect)};
    sql << QStringLiteral("where ") + where.join(QStringLiteral(" and "))
        << QStringLiteral("order by ") + order;
    if (!topRows) sql << QStringLiteral("limit ") + rows;
    return sql;
}

QVariantList boundPageValues(const PageQuery& page) {
    if (!page.from) return {};
    // Values follow the placeholder order: the code alone for untitled pages, and the key twice
    // then the code for titled ones.
    if (page.untitled) return {page.from->code};
    QVariant key = page.from->sortKey;
    // The empty key (an empty title's) is a value: bound as null it would
    // compare with nothing.
    if (key.typeId() == QMetaType::QByteArray && key.toByteArray().isNull())
        key = QByteArray("");
    return {key, key, page.from->code};
}

QVector<ListRow> readListPage(const QString& filter, ListDirection direction,
                              const std::optional<ListRow>& from, int limit) {
    const Dialect& dialect = TLibDM::dialect();
    // Only a read that starts from an end of the list places new titles first.
    if (!from) placeNewTitlesFirst();
    // The two stretches in reading order.
    const bool untitledFirst = dialect.nullsFirst() == (direction == ListDirection::Forward);
    const std::array<bool, 2> untitled{untitledFirst, !untitledFirst};
    // A `from` in the second stretch skips the first. For example, reading forward with nulls
    // first from a titled row gives start 1.
    const int start = from && from->title.isNull() != untitled[0] ? 1 : 0;

    QVector<ListRow> rows;
    // The next stretch is read from its own start, and only with the rows still wanted. For
    // example, 56 untitled rows leave 200 for the titled stretch.
    for (int stretch = start; stretch < 2 && rows.size() < limit; ++stretch) {
        PageQuery page{direction, untitled.at(stretch), stretch == start ? from : std::nullopt,
                       limit - int(rows.size())};
        rows += runPage(itemPageSql(filter, page, dialect), boundPageValues(page));
    }
    return rows;
}

std::optional<ListRow> readListRow(const QString& filter, int code) {
    placeNewTitlesFirst();
    QStringList where = filterTerms(filter);
    where << QStringLiteral("bm_code = ?");
    const SqlText sql{QStringLiteral("select ") + listColumns(TLibDM::dialect()),
                      QStringLiteral("where ") + where.join(QStringLiteral(" and "))};
    // An item that the filter excludes gives no row, and so nullopt.
    const QVector<ListRow> rows = runPage(sql, {code});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}
