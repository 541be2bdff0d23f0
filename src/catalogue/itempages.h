#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

#include "data/dialect.h"
#include "data/sqltext.h"

// The item list is read a page at a time. Its order: by title in the
// reader's order, equal titles by code; items without a title stand
// together, ordered by code, where the server sorts a null (before the
// titled ones on SQLite, after them on PostgreSQL). The order goes by the
// dialect's title sort column, which an index serves. Each page goes on from
// the row next to it (a keyset), so a page costs the same wherever it lies
// in the list and nothing is read twice or skipped when other workstations
// add items meanwhile.

struct ListRow {
    int code = 0;
    QVariant title;    // null: the item has no title
    QVariant sortKey;  // the title sort column's value: where the row stands
};

enum class ListDirection { Forward, Backward };

// One statement: rows of one stretch of the list (titled or untitled) beyond
// `from`, nearest first; without `from` from the stretch's first row (its
// last, reading backward).
struct PageQuery {
    ListDirection direction = ListDirection::Forward;
    bool untitled = false;
    std::optional<ListRow> from;
    int limit = 256;
};

// filter: the condition that narrows the list, empty for all items. The
// values of `from` are bound, in the order of boundPageValues.
SqlText itemPageSql(const QString& filter, const PageQuery& page, const Dialect& dialect);
QVariantList boundPageValues(const PageQuery& page);

// Up to `limit` rows beyond `from` in the direction, nearest first, going on
// from one stretch into the other. Throws DbError.
QVector<ListRow> readListPage(const QString& filter, ListDirection direction,
                              const std::optional<ListRow>& from, int limit);

// The item's row, when the filter lists it. Throws DbError.
std::optional<ListRow> readListRow(const QString& filter, int code);
