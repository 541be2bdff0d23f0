#include <QDateTime>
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
    SqlText sql{QStringLiteral("select lib_bianma.*,lib_jiezhilx.*,jm_id,jm_title,jm_long,jm_link"),
                QStringLiteral("from lib_bianma"),
                QStringLiteral("left join lib_jiezhilx on bm_jiezhi=jz_id"),
                QStringLiteral("left join lib_jiemu on jm_code=bm_code")};
    for (const QString& line : conditionLines) sql << line;
    sql << QStringLiteral("order by bm_code,jm_order,jm_id");
    return sql;
}

QDate dayOf(const QVariant& moment) {
    const QDateTime at = moment.toDateTime();
    return at.isValid()
               ? at.date()
               : QDate::fromString(moment.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

MarcItem itemOf(const Query& q, bool storedKind) {
    MarcItem item;
    item.code = QString::number(q.value(QStringLiteral("bm_code")).toLongLong());
    item.bookid = q.text(QStringLiteral("bm_bookid"));
    item.name = q.text(QStringLiteral("bm_name"));
    item.bookno = q.text(QStringLiteral("bm_bookno"));
    item.mediaType = q.text(QStringLiteral("jz_type"));
    item.recordType = MediaRecordType::of(
        storedKind ? q.value(QStringLiteral("jz_marc")) : QVariant(), item.mediaType);
    item.author = q.text(QStringLiteral("bm_author"));
    item.publish = q.text(QStringLiteral("bm_publish"));
    item.pdate = q.text(QStringLiteral("bm_pdate"));
    item.number = QString::number(q.value(QStringLiteral("bm_number")).toLongLong());
    item.price = QString::number(q.value(QStringLiteral("bm_price")).toDouble(), 'f', 2);
    item.runningTime = QString::number(q.value(QStringLiteral("bm_long")).toLongLong());
    item.subject = q.text(QStringLiteral("bm_subject"));
    item.link = q.text(QStringLiteral("bm_link"));
    item.summary = q.text(QStringLiteral("bm_summaary"));
    item.catalogued = dayOf(q.value(QStringLiteral("bm_date")));
    return item;
}

}  // namespace

ExportResult exportMarc(const ExportOptions& o, const std::function<bool(int)>& progress) {
    ExportResult result;
    result.itemsPath = o.path;
    result.programmesPath = o.path;
    Marc::FileWriter file(o.path, o.marcSyntax);
    Query q;
    q.raw().setForwardOnly(true);
    q.setSql(recordsSql(o.conditionLines));
    q.open();
    const bool storedKind = q.raw().record().contains(QStringLiteral("jz_marc"));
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
    std::optional<MarcItem> current;
    for (; !q.eof(); q.next()) {
        const QString code = QString::number(q.value(QStringLiteral("bm_code")).toLongLong());
        if (!current || current->code != code) {
            if (current) write(*current);
            current = itemOf(q, storedKind);
        }
        if (!q.value(QStringLiteral("jm_id")).isNull())
            current->programmes << MarcItem::Programme{
                q.text(QStringLiteral("jm_title")),
                QString::number(q.value(QStringLiteral("jm_long")).toLongLong()),
                q.text(QStringLiteral("jm_link"))};
    }
    if (current) write(*current);
    q.close();
    file.commit();
    return result;
}
