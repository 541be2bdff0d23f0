/*
 * Exports the selected items as MARC records, in ISO 2709 or MARCXML, into one file that reaches
 * its target only at commit(). A single forward-only query returns an item's row joined with its
 * media type and each of its programmes. Consecutive rows with the same bm_code are folded into
 * one MarcItem whose programme list grows until the code changes. The item is then turned into a
 * record by recordOf and written. An error or a cancellation throws out before file.commit(), so
 * the target is not written.
 */
#include <QSqlRecord>

#include "data/mediarecordtype.h"
#include "data/query.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"
#include "exchange/marcio.h"
#include "exchange/marcmapping.h"

namespace {

// The items with their media types and programmes, one row per programme
// (or one for an item without any), in item and programme order: read
// once, front to back.
SqlText recordsSql(const QStringList& conditionLines) {
    // The left join on lib_jiemu yields one row per programme, and only the ordering by bm_code
    // lets exportMarc group rows by comparing each code with the one before; unordered, an item's
    // programmes would be split over several records.
    SqlText sql{QStringLiteral("select bm_code,bm_bookid,bm_name,bm_bookno,bm_author,bm_publish,"
                               "bm_pdate,bm_number,bm_price,bm_long,bm_subject,bm_link,"
                               "bm_summaary,bm_date,lib_jiezhilx.*,jm_id,jm_title,jm_long,jm_link"),
                QStringLiteral("from lib_bianma"),
                QStringLiteral("left join lib_jiezhilx on bm_jiezhi=jz_id"),
                QStringLiteral("left join lib_jiemu on jm_code=bm_code")};
    // Each condition line is appended after the joins and before the ordering.
    for (const QString& line : conditionLines) sql << line;
    sql << QStringLiteral("order by bm_code,jm_order,jm_id");
    return sql;
}

// Where each column stands in the selection's rows, looked up once. The
// media type's record type is there on a database that keeps it (-1).
struct RecordColumns {
    // indexOf gives -1 for a column the selection lacks; itemOf checks this only for jz_marc,
    // which not every database has.
    explicit RecordColumns(const QSqlRecord& r)
        : code(r.indexOf(QStringLiteral("bm_code"))),
          bookid(r.indexOf(QStringLiteral("bm_bookid"))),
          name(r.indexOf(QStringLiteral("bm_name"))),
          bookno(r.indexOf(QStringLiteral("bm_bookno"))),
          typeName(r.indexOf(QStringLiteral("jz_type"))),
          recordType(r.indexOf(QStringLiteral("jz_marc"))),
          author(r.indexOf(QStringLiteral("bm_author"))),
          publish(r.indexOf(QStringLiteral("bm_publish"))),
          pdate(r.indexOf(QStringLiteral("bm_pdate"))),
          number(r.indexOf(QStringLiteral("bm_number"))),
          price(r.indexOf(QStringLiteral("bm_price"))),
          runningTime(r.indexOf(QStringLiteral("bm_long"))),
          subject(r.indexOf(QStringLiteral("bm_subject"))),
          link(r.indexOf(QStringLiteral("bm_link"))),
          summary(r.indexOf(QStringLiteral("bm_summaary"))),
          date(r.indexOf(QStringLiteral("bm_date"))),
          programme(r.indexOf(QStringLiteral("jm_id"))),
          programmeTitle(r.indexOf(QStringLiteral("jm_title"))),
          programmeTime(r.indexOf(QStringLiteral("jm_long"))),
          programmeLink(r.indexOf(QStringLiteral("jm_link"))) {}
    int code, bookid, name, bookno, typeName, recordType, author, publish, pdate, number, price,
        runningTime, subject, link, summary, date, programme, programmeTitle, programmeTime,
        programmeLink;
};

QString textAt(const QSqlQuery& q, int column) {
    return q.value(column).toString().trimmed();
}

MarcItem itemOf(const QSqlQuery& q, const RecordColumns& c) {
    const auto text = [&q](int column) { return textAt(q, column); };
    MarcItem item;
    item.code = QString::number(q.value(c.code).toLongLong());
    item.bookid = text(c.bookid);
    item.name = text(c.name);
    item.bookno = text(c.bookno);
    item.mediaType = text(c.typeName);
    // Where there is no jz_marc column, a null value is passed along with the media type's name.
    item.recordType =
        MediaRecordType::of(c.recordType >= 0 ? q.value(c.recordType) : QVariant(), item.mediaType);
    item.author = text(c.author);
    item.publish = text(c.publish);
    item.pdate = text(c.pdate);
    item.number = QString::number(q.value(c.number).toLongLong());
    item.price = QString::number(q.value(c.price).toDouble(), 'f', 2);
    item.runningTime = QString::number(q.value(c.runningTime).toLongLong());
    item.subject = text(c.subject);
    item.link = text(c.link);
    item.summary = text(c.summary);
    item.catalogued = storedDate(q.value(c.date));
    return item;
}

}  // namespace

ExportResult exportMarc(const ExportOptions& o, const std::function<bool(int)>& progress) {
    ExportResult result;
    // Programmes travel inside their item's record, so both counts refer to the one file.
    result.itemsPath = o.path;
    result.programmesPath = o.path;
    Marc::FileWriter file(o.path, o.marcSyntax);
    Query q;
    // Qt requires forward-only to be set before the query runs; rows are then read once, which the
    // single-pass grouping below relies on.
    q.raw().setForwardOnly(true);
    q.setSql(recordsSql(o.conditionLines));
    q.open();
    const RecordColumns columns(q.raw().record());
    // Rewraps a record's error with the item's name and code, counts items and their programmes,
    // and at every 1000th item asks progress whether to go on; a false answer throws
    // ImportCancelled.
    const auto write = [&](const MarcItem& item) {
        try {
            file.write(recordOf(item, o.marcFlavour));
        } catch (const ImportError& e) {
            throw ImportError(
                QStringLiteral("资料“%1”（编号%2）：%3").arg(item.name, item.code, e.text()));
        }
        ++result.items;
        result.programmes += int(item.programmes.size());
        if (result.items % 1000 == 0 && progress && !progress(result.items))
            throw ImportCancelled();
    };
    // currentCode is only compared once current holds an item, so its starting 0 never matches a
    // real row.
    std::optional<MarcItem> current;
    qlonglong currentCode = 0;
    const QSqlQuery& row = q.raw();
    for (; !q.eof(); q.next()) {
        const qlonglong code = row.value(columns.code).toLongLong();
        // Example: codes 5, 5, 7 start item 5, add the second row's programme to it, then write
        // item 5 and start item 7, which is written after the loop.
        if (!current || currentCode != code) {
            if (current) write(*current);
            current = itemOf(row, columns);
            currentCode = code;
        }
        // A null jm_id marks the single row the left join gives for an item with no programmes.
        if (!row.value(columns.programme).isNull())
            current->programmes << MarcItem::Programme{
                textAt(row, columns.programmeTitle),
                QString::number(row.value(columns.programmeTime).toLongLong()),
                textAt(row, columns.programmeLink)};
    }
    // The last item has no following row to trigger its write.
    if (current) write(*current);
    q.close();
    file.commit();
    return result;
}
