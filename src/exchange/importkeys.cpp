#include "exchange/importkeys.h"

#include "core/dberror.h"
#include "data/libdm.h"

namespace {

// Where a key was met: the kinds of row in the table.
enum Origin { Database = 0, File = 1, FileKey = 2 };

// The duplicate rule's key of an item.
QString itemKey(const QString& bookid, const QString& name) {
    return bookid.isEmpty() ? QLatin1Char('n') + name : QLatin1Char('b') + bookid.toUpper();
}

}  // namespace

ImportKeys::ImportKeys() {
    const bool tsql = TLibDM::dialect().kind() == Dialect::Kind::TransactSql;
    table_ = tsql ? QStringLiteral("#lanyi_import_keys") : QStringLiteral("lanyi_import_keys");
    execSql({QStringLiteral("drop table if exists ") + table_});
    execSql({tsql ? QStringLiteral("create table %1(k nvarchar(450) primary key,origin int,"
                                   "code int,line int)")
                        .arg(table_)
                  : QStringLiteral("create temporary table %1(k text primary key,origin integer,"
                                   "code integer,line integer)")
                        .arg(table_)});
    find_.prepare(QStringLiteral("select origin,code,line from %1 where k=?").arg(table_));
    add_.prepare(QStringLiteral("insert into %1(k,origin,code,line) values(?,?,?,?)").arg(table_));
    relink_.prepare(QStringLiteral("update %1 set code=?,line=? where k=?").arg(table_));
}

ImportKeys::~ImportKeys() {
    try {
        execSql({QStringLiteral("drop table ") + table_});
    } catch (const DbError&) {
        // A failed transaction on a server: the table goes with the session.
    }
}

std::optional<ImportKeys::Row> ImportKeys::find(const QString& key) {
    find_.bind(0, key);
    find_.execPrepared();
    QSqlQuery& q = find_.raw();
    if (!q.next()) return std::nullopt;
    const Row found{q.value(0).toInt(), {q.value(1).toInt(), q.value(2).toInt()}};
    q.finish();
    return found;
}

void ImportKeys::add(const QString& key, int origin, int code, int rowNumber) {
    add_.bind(0, key);
    add_.bind(1, origin);
    add_.bind(2, code);
    add_.bind(3, rowNumber);
    add_.execPrepared();
}

void ImportKeys::loadCatalogue() {
    Query q;
    q.setSql(QStringLiteral("select bm_bookid,bm_name from lib_bianma"));
    q.open();
    for (; !q.eof(); q.next()) {
        const QString bookid = q.text(QStringLiteral("bm_bookid"));
        const QString name = q.text(QStringLiteral("bm_name"));
        for (const QString& key :
             {bookid.isEmpty() ? QString() : itemKey(bookid, name), itemKey(QString(), name)})
            if (!key.isEmpty() && !find(key)) add(key, Database);
    }
}

ImportKeys::Seen ImportKeys::addItem(const QString& bookid, const QString& name) {
    const QString key = itemKey(bookid, name);
    if (const auto found = find(key))
        return found->origin == Database ? Seen::InDatabase : Seen::InFile;
    add(key, File);
    return Seen::No;
}

void ImportKeys::link(const QString& key, const Link& link) {
    const QString linkKey = QLatin1Char('k') + key;
    relink_.bind(0, link.code);
    relink_.bind(1, link.rowNumber);
    relink_.bind(2, linkKey);
    relink_.execPrepared();
    if (relink_.raw().numRowsAffected() <= 0) add(linkKey, FileKey, link.code, link.rowNumber);
}

std::optional<ImportKeys::Link> ImportKeys::linked(const QString& key) {
    const auto found = find(QLatin1Char('k') + key);
    return found ? std::optional<Link>(found->link) : std::nullopt;
}
