/*
 * Builds the stage tables, fills them a batch at a time, then moves them into the catalogue. The
 * constructor copies the column types of lib_bianma and lib_jiemu into empty tables that have seq
 * and owner columns in front. addItem() and addProgramme() buffer rows in one Batch per table.
 * moveInto() flushes both batches and adds firstCode-1 to each seq or owner, so every programme
 * lands on its item's code. It must come after the last row has been added and inside the caller's
 * transaction; the destructor drops the tables afterwards.
 */
#include "exchange/importstage.h"

#include <QStringList>

#include "core/dberror.h"
#include "data/libdm.h"

namespace {

// The order of these columns has to match the values addItem() and addProgramme() pass after seq
// and owner.
const QString kItemColumns = QStringLiteral(
    "bm_jiezhi,bm_bookno,bm_bookid,bm_name,bm_author,bm_publish,bm_pdate,bm_number,bm_price,"
    "bm_long,bm_subject,bm_link,bm_date,bm_user,bm_summaary");
const QString kProgrammeColumns = QStringLiteral("jm_order,jm_title,jm_link,jm_long,jm_summaary");
// Rows a statement takes: within every server's limit on bound values.
constexpr int kBatchRows = 100;

// An empty table with the columns (and so the types) of the catalogue's
// own, and in front an order number and (for programmes) the order number
// of their item.
QString emptyCopy(bool tsql, const QString& name, const QString& columns, const QString& from) {
    // "where 1=0" copies no rows, only the columns. TransactSql makes the table with "select
    // into", and the others use "create temporary table as select".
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
    const QString seq = QStringLiteral("seq,owner,");
    // If the programmes table or either Batch fails, the items table made just before is dropped
    // and the error passes on. A constructor that throws gets no destructor call.
    try {
        execSql({emptyCopy(tsql, programmes_, kProgrammeColumns, QStringLiteral("lib_jiemu"))});
        itemRows_.emplace(items_, seq + kItemColumns);
        programmeRows_.emplace(programmes_, seq + kProgrammeColumns);
    } catch (const DbError&) {
        dropTables();
        throw;
    }
}

ImportStage::Batch::Batch(const QString& table, const QString& columns)
    : table_(table), columns_(columns), width_(int(columns.count(QLatin1Char(','))) + 1) {
    full_.prepare(insertOf(kBatchRows));
    pending_.reserve(kBatchRows * width_);
}

QString ImportStage::Batch::insertOf(int rows) const {
    // For example, width 3 and rows 2 give "insert into t(a,b,c) values(?,?,?),(?,?,?)".
    const QString row =
        QLatin1Char('(') + QStringLiteral("?,").repeated(width_ - 1) + QStringLiteral("?)");
    QStringList values;
    for (int i = 0; i < rows; ++i) values << row;
    return QStringLiteral("insert into %1(%2) values").arg(table_, columns_) +
           values.join(QLatin1Char(','));
}

void ImportStage::Batch::add(const QVariantList& row) {
    pending_ << row;
    // pending_ holds the values flat, width_ per row. The prepared full statement runs only once
    // kBatchRows whole rows are held, which is the number of placeholders it has.
    if (pending_.size() < kBatchRows * width_) return;
    for (int i = 0; i < pending_.size(); ++i) full_.bind(i, pending_.at(i));
    full_.execPrepared();
    pending_.clear();
}

void ImportStage::Batch::flush() {
    if (pending_.isEmpty()) return;
    Query rest;
    // The remainder needs a statement of its own size. For example, 250 items leave 50 rows, which
    // is 850 values, for one statement prepared here.
    rest.prepare(insertOf(int(pending_.size() / width_)));
    for (int i = 0; i < pending_.size(); ++i) rest.bind(i, pending_.at(i));
    rest.execPrepared();
    pending_.clear();
}

// Dropped after the import's transaction has ended, so the connection
// takes statements again.
ImportStage::~ImportStage() {
    dropTables();
}

void ImportStage::dropTables() {
    // Each drop is tried on its own, so a table that is missing does not keep the other from being
    // dropped.
    for (const QString& table : {items_, programmes_}) try {
            execSql({QStringLiteral("drop table ") + table});
        } catch (const DbError&) {
            // Not made, or a connection that went away took it with it.
        }
}

void ImportStage::addItem(int seq, const Item& item) {
    itemRows_->add({seq, 0, item.jiezhi, item.bookno, item.bookid, item.name, item.author,
                    item.publish, item.pdate, item.number, item.price, item.runningTime,
                    item.subject, item.link, item.date, item.user, item.summary});
}

void ImportStage::addProgramme(int itemSeq, const Programme& programme) {
    // Programmes are numbered in the order they arrive. owner is their item's seq, which
    // moveInto() turns into the item's code.
    programmeRows_->add({++programmeSeq_, itemSeq, programme.order, programme.title, programme.link,
                         programme.runningTime, programme.summary});
}

void ImportStage::moveInto(int firstCode) {
    // Flushing first puts the last partial batches into the tables before they are copied.
    itemRows_->flush();
    programmeRows_->flush();
    // The offset is the program's own number, not outside input.
    const QString offset = QString::number(qlonglong(firstCode) - 1);
    // For example, firstCode 501 gives offset 500. Item seq 1 becomes code 501, seq n becomes
    // 500+n, and a programme with owner 3 gets jm_code 503, which is its item's code.
    execSql({QStringLiteral("insert into lib_bianma(bm_code,%1) select seq+%2,%1 from %3 "
                            "order by seq")
                 .arg(kItemColumns, offset, items_)});
    execSql({QStringLiteral("insert into lib_jiemu(jm_code,%1) select owner+%2,%1 from %3 "
                            "order by seq")
                 .arg(kProgrammeColumns, offset, programmes_)});
}
