#pragma once

#include <QString>
#include <optional>

// Screens build Transact-SQL text. A dialect turns the few forms its server
// does not accept into its own, outside string literals only.
class Dialect {
public:
    enum class Kind { TransactSql, Sqlite, Postgres };

    // pinyinCollation: the SQLite handle has the "zh" collation registered,
    // so that ordering by a Chinese text column can use it, and the database
    // has the program's title key and text indexes.
    // shortFragmentIndexes: a PostgreSQL database has the index of the
    // titles' single characters and pairs.
    explicit Dialect(Kind kind = Kind::TransactSql, bool pinyinCollation = false,
                     bool shortFragmentIndexes = false)
        : kind_(kind), pinyin_(pinyinCollation), shortFragments_(shortFragmentIndexes) {}

    Kind kind() const { return kind_; }
    QString rewrite(const QString& tsql) const;
    // "dbo.lib_user" as bound by a table object, in the server's naming.
    QString tableName(const QString& bound) const;
    // The column as it is compared where the order must be the one "order
    // by" gives it: with the pinyin collation on SQLite.
    QString orderedColumn(const QString& column) const;
    // The column an index orders the items by title with, in the order
    // orderedColumn("bm_name") gives: the program's sort key on an embedded
    // database it prepared, the title itself elsewhere.
    QString titleSortColumn() const;
    // Whether "contains" searches can narrow down through the trigram
    // indexes of an embedded database the program prepared.
    bool hasTextIndexes() const { return kind_ == Kind::Sqlite && pinyin_; }
    // Whether "contains" searches for one or two characters can look their
    // rows up in an index: the trigram indexes' term lists on an embedded
    // database, the index of single characters and pairs on PostgreSQL.
    bool hasShortFragmentIndexes() const { return hasTextIndexes() || shortFragments_; }
    // Whether a null sorts before every value in ascending order.
    bool nullsFirst() const { return kind_ != Kind::Postgres; }

    // The target file of "backup database Media to disk='P' ...", if the
    // statement is one.
    static std::optional<QString> backupTarget(const QString& tsql);

private:
    QString rewriteOutsideLiterals(const QString& code) const;
    QString addPinyinCollation(const QString& code) const;

    Kind kind_;
    bool pinyin_;
    bool shortFragments_;
};

// Text columns that sort as a Chinese reader expects.
bool isPinyinColumn(const QString& column);
