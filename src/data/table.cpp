/*
 * Wraps QSqlTableModel on the library connection with manual submit, so edits collect until post.
 * open and post go through sendReconnecting and then fetch every row, so rowCount covers the whole
 * table. Both the table name and the generated SELECT pass through the dialect.
 */
#include "data/table.h"

#include <QSqlError>
#include <QSqlRecord>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/reconnect.h"

Table::Table(const QString& boundName, QObject* parent)
    : QSqlTableModel(parent, TLibDM::LibDB()), boundName_(boundName) {
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setTable(TLibDM::dialect().tableName(boundName));
}

QString Table::selectStatement() const {
    return TLibDM::dialect().rewrite(QSqlTableModel::selectStatement());
}

void Table::fail() const {
    throw DbError::from(lastError());
}

void Table::open() {
    // A failed select is retried through sendReconnecting before it throws.
    if (!sendReconnecting([this] { return select(); }, [this] { return lastError(); })) fail();
    while (canFetchMore()) fetchMore();
}

int Table::append(const QVariantMap& values) {
    const int row = rowCount();
    if (!insertRow(row)) fail();
    // Each key goes through setValue, so an unknown column throws with the row already inserted
    // but not posted.
    for (auto it = values.cbegin(); it != values.cend(); ++it) setValue(row, it.key(), it.value());
    return row;
}

QVariant Table::value(int row, const QString& column) const {
    // For an unknown column, fieldIndex gives -1, so the index is invalid and the result is an
    // empty QVariant.
    return data(index(row, fieldIndex(column)), Qt::EditRole);
}

void Table::setValue(int row, const QString& column, const QVariant& value) {
    const int field = fieldIndex(column);
    if (field < 0) throw DbError(QStringLiteral("字段“%1”不存在").arg(column));
    setData(index(row, field), value, Qt::EditRole);
}

void Table::post() {
    // The changes wait in the model until they are written, so they can be
    // sent again on a reopened connection.
    if (!sendReconnecting([this] { return submitAll(); }, [this] { return lastError(); })) fail();
    while (canFetchMore()) fetchMore();
}

void Table::deleteRow(int row) {
    if (!removeRow(row)) fail();
    // Posting submits every pending change in the model, not only this deletion.
    post();
}
