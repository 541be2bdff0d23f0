#pragma once

#include <QSqlTableModel>
#include <QVariantMap>

// A table object bound to one table by name ("dbo.lib_user"): filtered,
// opened, edited row by row and posted. Changes wait in the model until
// post(); a refused post throws DbError and keeps them for correction.
class Table : public QSqlTableModel {
    Q_OBJECT
public:
    explicit Table(const QString& boundName, QObject* parent = nullptr);

    QString boundName() const { return boundName_; }
    void setFilterText(const QString& condition) { setFilter(condition); }

    void open();
    void close() { clear(); }
    bool isEmpty() const { return rowCount() == 0; }

    // A new row at the end with the given column values; not yet posted.
    int append(const QVariantMap& values = {});
    QVariant value(int row, const QString& column) const;
    void setValue(int row, const QString& column, const QVariant& value);
    void post();
    void cancel() { revertAll(); }
    void deleteRow(int row);

protected:
    QString selectStatement() const override;

private:
    [[noreturn]] void fail() const;

    QString boundName_;
};
