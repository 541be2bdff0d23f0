#include "catalogue/itempages.h"

#include <QSqlError>
#include <QSqlQuery>
#include <array>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"

namespace {

const QString kListColumns = QStringLiteral("bm_code,bm_name from lib_bianma");

QStringList filterTerms(const QString& filter) {
    if (filter.trimmed().isEmpty()) return {};
    return {QLatin1Char('(') + filter + QLatin1Char(')')};
}

QVector<ListRow> runPage(const SqlText& sql, const QVariantList& bound) {
    const QString text = TLibDM::dialect().rewrite(sql.text());
    QSqlQuery q;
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
    while (q.next()) rows.push_back({q.value(0).toInt(), q.value(1)});
    if (q.lastError().isValid()) throw DbError::from(q.lastError());
    return rows;
}

}  // namespace

SqlText itemPageSql(const QString& filter, const PageQuery& page, const Dialect& dialect) {
    const bool backward = page.direction == ListDirection::Backward;
    const QString beyond = backward ? QStringLiteral("<") : QStringLiteral(">");
    const QString descending = backward ? QStringLiteral(" desc") : QString();
    const QString title = dialect.orderedColumn(QStringLiteral("bm_name"));
    const QString rows = QString::number(page.limit);

    QStringList where = filterTerms(filter);
    QString order;
    if (page.untitled) {
        where << QStringLiteral("bm_name is null");
        if (page.from) where << QStringLiteral("bm_code ") + beyond + QStringLiteral(" ?");
    } else {
        where << QStringLiteral("bm_name is not null");
        // The first term alone bounds a scan of the title index.
        if (page.from)
            where << title + QLatin1Char(' ') + beyond + QStringLiteral("= ?")
                  << QLatin1Char('(') + title + QLatin1Char(' ') + beyond +
                         QStringLiteral(" ? or bm_code ") + beyond + QStringLiteral(" ?)");
        order = title + descending + QStringLiteral(", ");
    }
    order += QStringLiteral("bm_code") + descending;

    const bool topRows = dialect.kind() == Dialect::Kind::TransactSql;
    SqlText sql{topRows ? QStringLiteral("select top ") + rows + QLatin1Char(' ') + kListColumns
                        : QStringLiteral("select ") + kListColumns};
    sql << QStringLiteral("where ") + where.join(QStringLiteral(" and "))
        << QStringLiteral("order by ") + order;
    if (!topRows) sql << QStringLiteral("limit ") + rows;
    return sql;
}

QVariantList boundPageValues(const PageQuery& page) {
    if (!page.from) return {};
    if (page.untitled) return {page.from->code};
    return {page.from->title, page.from->title, page.from->code};
}

QVector<ListRow> readListPage(const QString& filter, ListDirection direction,
                              const std::optional<ListRow>& from, int limit) {
    const Dialect& dialect = TLibDM::dialect();
    // The two stretches in reading order.
    const bool untitledFirst = dialect.nullsFirst() == (direction == ListDirection::Forward);
    const std::array<bool, 2> untitled{untitledFirst, !untitledFirst};
    const int start = from && from->title.isNull() != untitled[0] ? 1 : 0;

    QVector<ListRow> rows;
    for (int stretch = start; stretch < 2 && rows.size() < limit; ++stretch) {
        PageQuery page{direction, untitled.at(stretch), stretch == start ? from : std::nullopt,
                       limit - int(rows.size())};
        rows += runPage(itemPageSql(filter, page, dialect), boundPageValues(page));
    }
    return rows;
}

std::optional<ListRow> readListRow(const QString& filter, int code) {
    QStringList where = filterTerms(filter);
    where << QStringLiteral("bm_code = ?");
    const SqlText sql{QStringLiteral("select ") + kListColumns,
                      QStringLiteral("where ") + where.join(QStringLiteral(" and "))};
    const QVector<ListRow> rows = runPage(sql, {code});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}
