/*
 * Keeps the keys an import meets in a table on the import's connection rather than in memory. The
 * constructor decides by dialect. On TransactSql it makes a #-named table, and add() calls find()
 * first to see whether a key is already held. On every other dialect it makes a temporary table
 * with "on conflict" statements, and add() reads the affected-row count. loadCatalogue() has to
 * run before the file's rows so that addItem() can tell database duplicates from file duplicates.
 * Item keys start with 'b' or 'n' and link keys with 'k', so both kinds share the one primary-key
 * column without clashing.
 */
#include "exchange/importkeys.h"

#include "core/dberror.h"
#include "data/libdm.h"

namespace {

// Where a key was met: the kinds of row in the table.
enum Origin { Database = 0, File = 1, FileKey = 2 };

// The duplicate rule's key of an item.
QString itemKey(const QString& bookid, const QString& name) {
    // The standard number is compared upper-cased and the title as given. For example, bookid
    // "isbn-1" gives "bISBN-1", and an empty bookid with name "Foo" gives "nFoo". The prefix stops
    // a title from matching a standard number of the same text.
    return bookid.isEmpty() ? QLatin1Char('n') + name : QLatin1Char('b') + bookid.toUpper();
}

}  // namespace

// upsert_ is true for every dialect except TransactSql. It decides the table name, the column
// types and which form of each statement is prepared.
ImportKeys::ImportKeys() : upsert_(TLibDM::dialect().kind() != Dialect::Kind::TransactSql) {
    table_ = upsert_ ? QStringLiteral("lanyi_import_keys") : QStringLiteral("#lanyi_import_keys");
    execSql({upsert_ ? QStringLiteral("create temporary table %1(k text primary key,origin integer,"
                                      "code integer,line integer)")
                           .arg(table_)
                     : QStringLiteral("create table %1(k nvarchar(450) primary key,origin int,"
                                      "code int,line int)")
                           .arg(table_)});
    find_.prepare(QStringLiteral("select origin,code,line from %1 where k=?").arg(table_));
    // Where the server takes it, a key met before leaves the statement
    // without effect instead of costing a look-up first.
    add_.prepare(
        QStringLiteral("insert into %1(k,origin,code,line) values(?,?,?,?)%2")
            .arg(table_, upsert_ ? QStringLiteral(" on conflict(k) do nothing") : QString()));
    // The upsert form inserts with origin FileKey or overwrites code and line, all in one
    // statement. The update form only changes rows that already exist, and it binds code and line
    // before the key.
    relink_.prepare(upsert_ ? QStringLiteral("insert into %1(k,origin,code,line) values(?,%2,?,?) "
                                             "on conflict(k) do update set "
                                             "code=excluded.code,line=excluded.line")
                                  .arg(table_)
                                  .arg(FileKey)
                            : QStringLiteral("update %1 set code=?,line=? where k=?").arg(table_));
}

// Dropped after the import's transaction has ended, so the connection
// takes statements again.
ImportKeys::~ImportKeys() {
    try {
        execSql({QStringLiteral("drop table ") + table_});
    } catch (const DbError&) {
        // A connection that went away took the table with it.
    }
}

std::optional<ImportKeys::Row> ImportKeys::find(const QString& key) {
    find_.bind(0, key);
    find_.execPrepared();
    QSqlQuery& q = find_.raw();
    if (!q.next()) return std::nullopt;
    const Row found{q.value(0).toInt(), {q.value(1).toInt(), q.value(2).toInt()}};
    // finish() releases the result so the same prepared statement can run again on the next call.
    q.finish();
    return found;
}

bool ImportKeys::add(const QString& key, int origin, int code, int rowNumber) {
    // Without upsert, a look-up decides, and a key already held is left as it was. With upsert,
    // "do nothing" affects zero rows for a held key, and the count says so.
    if (!upsert_ && find(key)) return false;
    add_.bind(0, key);
    add_.bind(1, origin);
    add_.bind(2, code);
    add_.bind(3, rowNumber);
    add_.execPrepared();
    return !upsert_ || add_.raw().numRowsAffected() > 0;
}

void ImportKeys::loadCatalogue() {
    if (upsert_) {
        // The same keys as itemKey(), by the catalogue's own comparison.
        execSql({QStringLiteral("insert into %1(k,origin,code,line) select 'b'||upper(trim("
                                "bm_bookid)),%2,0,0 from lib_bianma where trim(bm_bookid)<>'' "
                                "on conflict(k) do nothing")
                     .arg(table_)
                     .arg(Database)});
        // Every catalogue row also gets its title key, even one that has a standard number. So a
        // file row without a standard number matches any item of that title. A null title counts
        // as an empty one.
        execSql({QStringLiteral("insert into %1(k,origin,code,line) select 'n'||coalesce(trim("
                                "bm_name),''),%2,0,0 from lib_bianma where true "
                                "on conflict(k) do nothing")
                     .arg(table_)
                     .arg(Database)});
        return;
    }
    // Here the catalogue is read row by row, and each item gets both keys as above. add() leaves
    // alone any key that is already held.
    Query q;
    q.setSql(QStringLiteral("select bm_bookid,bm_name from lib_bianma"));
    q.open();
    for (; !q.eof(); q.next()) {
        const QString bookid = q.text(QStringLiteral("bm_bookid"));
        const QString name = q.text(QStringLiteral("bm_name"));
        if (!bookid.isEmpty()) add(itemKey(bookid, name), Database);
        add(itemKey(QString(), name), Database);
    }
}

ImportKeys::Seen ImportKeys::addItem(const QString& bookid, const QString& name) {
    const QString key = itemKey(bookid, name);
    // true means the key is new and is now held with origin File. Otherwise the stored origin says
    // who had it first. For example, two file rows with the same bookid and no catalogue match
    // give No, then InFile.
    if (add(key, File)) return Seen::No;
    const auto found = find(key);
    return found && found->origin == Database ? Seen::InDatabase : Seen::InFile;
}

void ImportKeys::link(const QString& key, const Link& link) {
    // The one-entry cache is cleared first, so linked() cannot return the link this call replaces.
    lastLinked_.reset();
    const QString linkKey = QLatin1Char('k') + key;
    if (upsert_) {
        relink_.bind(0, linkKey);
        relink_.bind(1, link.code);
        relink_.bind(2, link.rowNumber);
        relink_.execPrepared();
        return;
    }
    relink_.bind(0, link.code);
    relink_.bind(1, link.rowNumber);
    relink_.bind(2, linkKey);
    relink_.execPrepared();
    // When no row was updated, the key is new, so it is added with origin FileKey.
    if (relink_.raw().numRowsAffected() <= 0) add(linkKey, FileKey, link.code, link.rowNumber);
}

std::optional<ImportKeys::Link> ImportKeys::linked(const QString& key) {
    // A file's programmes usually come item by item: the same key row after row.
    if (lastLinked_ && lastLinked_->first == key) return lastLinked_->second;
    const auto found = find(QLatin1Char('k') + key);
    const std::optional<Link> link = found ? std::optional<Link>(found->link) : std::nullopt;
    lastLinked_.emplace(key, link);
    return link;
}
