#pragma once

#include <QHash>
#include <memory>

#include "data/query.h"
#include "print/bandengine.h"

// A report's rows read from LibDB one at a time (forward only on the
// embedded database, so that a long report does not hold its whole result).
class QueryRows : public RowSource {
public:
    explicit QueryRows(SqlText sql) : sql_(std::move(sql)) {}

    void open() override;  // throws DbError
    bool next() override;
    QVariant value(const QString& column) const override;

private:
    SqlText sql_;
    std::unique_ptr<Query> query_;
    QHash<QString, int> columns_;
    bool first_ = true;
};
