#include "exchange/importstage.h"

#include "core/dberror.h"
#include "data/libdm.h"

namespace {

const QString kItemColumns = QStringLiteral(
    "bm_jiezhi,bm_bookno,bm_bookid,bm_name,bm_author,bm_publish,bm_pdate,bm_number,bm_price,"
    "bm_long,bm_subject,bm_link,bm_date,bm_user,bm_summaary");
const QString kProgrammeColumns = QStringLiteral("jm_order,jm_title,jm_link,jm_long,jm_summaary");

// An empty table with the columns (and so the types) of the catalogue's
// own, and in front an order number and (for programmes) the order number
// of their item.
QString emptyCopy(bool tsql, const QString& name, const QString& columns, const QString& from) {
    return tsql ? QStringLiteral("select 0 as seq,0 as owner,%1 into %2 from %3 where 1=0")
                      .arg(columns, name, from)
                : QStringLiteral(
                      "create temporary table %2 as select 0 as seq,0 as owner,%1 "
                      "from %3 where 1=0")
                      .arg(columns, name, from);
}

}  // namespace

ImportStage::ImportStage() {
    const bool tsql = TLibDM::dialect().kind() == Dialect::Kind::TransactSql;
    items_ = tsql ? QStringLiteral("#lanyi_import_items") : QStringLiteral("lanyi_import_items");
    programmes_ = tsql ? QStringLiteral("#lanyi_import_programmes")
                       : QStringLiteral("lanyi_import_programmes");
    execSql({emptyCopy(tsql, items_, kItemColumns, QStringLiteral("lib_bianma"))});
    try {
        execSql({emptyCopy(tsql, programmes_, kProgrammeColumns, QStringLiteral("lib_jiemu"))});
    } catch (const DbError&) {
        execSql({QStringLiteral("drop table ") + items_});
        throw;
    }
    addItem_.prepare(QStringLiteral("insert into %1(seq,owner,%2) "
                                    "values(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                         .arg(items_, kItemColumns));
    addProgramme_.prepare(QStringLiteral("insert into %1(seq,owner,%2) values(?,?,?,?,?,?,?)")
                              .arg(programmes_, kProgrammeColumns));
}

// Dropped after the import's transaction has ended, so the connection
// takes statements again.
ImportStage::~ImportStage() {
    for (const QString& table : {items_, programmes_}) try {
            execSql({QStringLiteral("drop table ") + table});
        } catch (const DbError&) {
            // A connection that went away took the table with it.
        }
}

void ImportStage::addItem(int seq, const Item& item) {
    addItem_.bind(0, seq);
    addItem_.bind(1, item.jiezhi);
    addItem_.bind(2, item.bookno);
    addItem_.bind(3, item.bookid);
    addItem_.bind(4, item.name);
    addItem_.bind(5, item.author);
    addItem_.bind(6, item.publish);
    addItem_.bind(7, item.pdate);
    addItem_.bind(8, item.number);
    addItem_.bind(9, item.price);
    addItem_.bind(10, item.runningTime);
    addItem_.bind(11, item.subject);
    addItem_.bind(12, item.link);
    addItem_.bind(13, item.date);
    addItem_.bind(14, item.user);
    addItem_.bind(15, item.summary);
    addItem_.execPrepared();
}

void ImportStage::addProgramme(int itemSeq, const Programme& programme) {
    addProgramme_.bind(0, ++programmeSeq_);
    addProgramme_.bind(1, itemSeq);
    addProgramme_.bind(2, programme.order);
    addProgramme_.bind(3, programme.title);
    addProgramme_.bind(4, programme.link);
    addProgramme_.bind(5, programme.runningTime);
    addProgramme_.bind(6, programme.summary);
    addProgramme_.execPrepared();
}

void ImportStage::moveInto(int firstCode) {
    // The offset is the program's own number, not outside input.
    const QString offset = QString::number(qlonglong(firstCode) - 1);
    execSql({QStringLiteral("insert into lib_bianma(bm_code,%1) select seq+%2,%1 from %3 "
                            "order by seq")
                 .arg(kItemColumns, offset, items_)});
    execSql({QStringLiteral("insert into lib_jiemu(jm_code,%1) select owner+%2,%1 from %3 "
                            "order by seq")
                 .arg(kProgrammeColumns, offset, programmes_)});
}
