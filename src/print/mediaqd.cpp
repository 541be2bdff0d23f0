/*
 * Builds the inventory report "影音资料目录清单" as a grouped band report. selectionSql joins lib_bianma
 * to lib_jiezhilx on bm_jiezhi = jz_id, adds the date-range lines and an optional condition, and
 * orders the rows by jz_type then bm_code. Because of that order, grouping on jz_type sees each
 * type as one contiguous run. design places ten columns on a 277 mm landscape design and registers
 * three running sums: pieces, money in cents, and minutes. The group footer turns these into
 * subtotals per type, and the summary into grand totals. create wraps everything in a ReportJob
 * whose rows come from a QueryRows built over the SQL.
 */
#include "print/mediaqd.h"

#include "core/clock.h"
#include "core/globals.h"
#include "core/handover.h"
#include "print/money.h"
#include "print/queryrows.h"
#include "print/reportbands.h"

namespace {

// Column positions in millimetres across the 277 mm of landscape A4.
constexpr double kDesigned = 277;
struct Column {
    double left;
    double width;
};
// The columns sit with 1 mm gaps, and kDate ends at 260 + 17 = 277, the full kDesigned width.
constexpr Column kName{0, 66}, kBookNo{67, 24}, kBookId{92, 30}, kAuthor{123, 24},
    kPublish{148, 36}, kNumber{185, 10}, kPrice{196, 20}, kLong{217, 16}, kUser{235, 24},
    kDate{260, 17};

// Positions are given in design millimetres; ReportBands::column receives kDesigned together with
// them. The default height of 5 matches the detail band.
QRectF at(const BandCanvas& c, const Column& column, double top = 0, double height = 5) {
    return ReportBands::column(c, kDesigned, column.left, column.width, top, height);
}

// A total ending at a column's right edge, free to reach to its left.
QRectF totalAt(const BandCanvas& c, const Column& column, double top) {
    // The box is 40 wide and right-aligned to the column's edge. A total such as "1234件" therefore
    // fits even in the 10 mm kNumber column, spilling left over the kPublish column.
    const QRectF r = at(c, column, top, 5);
    return QRectF(r.right() - 40, top, 40, 5);
}

void totalsLine(BandCanvas& c, const QString& caption, int items, qint64 pieces, qint64 cents,
                qint64 minutes, double top) {
    const ReportFont font;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    c.text(at(c, kName, top), caption, font);
    // items is the count of detail rows, not a sum of a field.
    c.text(at(c, kBookNo, top, 5), QString::number(items) + QStringLiteral("种"), font);
    c.text(totalAt(c, kNumber, top), QString::number(pieces) + QStringLiteral("件"), font, right);
    c.text(totalAt(c, kPrice, top), Money::total(cents) + QStringLiteral("元"), font, right);
    c.text(totalAt(c, kLong, top), QString::number(minutes) + QStringLiteral("分钟"), font, right);
}

std::shared_ptr<BandReport> design(const QString& schoolName, const QString& rangeText) {
    auto r = std::make_shared<BandReport>();
    r->pageHeader = ReportBands::pageHeader(schoolName, TMediaQD::kTitle, rangeText);
    r->pageFooter = ReportBands::pageFooter();
    // Grouping relies on the ORDER BY in selectionSql; unordered rows would split one type into
    // several groups.
    r->groupKey = [](const RowSource& row) { return row.text(QStringLiteral("jz_type")); };
    r->groupHeader = {8, [](BandCanvas& c, const BandContext& x) {
                          c.text({0, 1, c.width(), 7},
                                 QStringLiteral("类别：") + x.text(QStringLiteral("jz_type")),
                                 ReportFont{QStringLiteral("黑体"), 12, true});
                      }};
    r->columnHeader = {7, [](BandCanvas& c, const BandContext&) {
                           const ReportFont font;
                           const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
                           c.line({0, 0.5}, {c.width(), 0.5});
                           c.text(at(c, kName, 1), QStringLiteral("媒体名称"), font);
                           c.text(at(c, kBookNo, 1), QStringLiteral("索取号"), font);
                           c.text(at(c, kBookId, 1), QStringLiteral("标准编号"), font);
                           c.text(at(c, kAuthor, 1), QStringLiteral("责任者"), font);
                           c.text(at(c, kPublish, 1), QStringLiteral("出版者"), font);
                           c.text(at(c, kNumber, 1), QStringLiteral("数量"), font, right);
                           c.text(at(c, kPrice, 1), QStringLiteral("价格"), font, right);
                           c.text(at(c, kLong, 1), QStringLiteral("总片长"), font, right);
                           c.text(at(c, kUser, 1), QStringLiteral("编目人"), font);
                           c.text(at(c, kDate, 1), QStringLiteral("加入日期"), font);
                           c.line({0, 6.5}, {c.width(), 6.5});
                       }};
    r->detail = {
        5, [](BandCanvas& c, const BandContext& x) {
            const ReportFont font;
            const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
            c.text(at(c, kName), x.text(QStringLiteral("bm_name")), font);
            c.text(at(c, kBookNo), x.text(QStringLiteral("bm_bookno")), font);
            c.text(at(c, kBookId), x.text(QStringLiteral("bm_bookid")), font);
            c.text(at(c, kAuthor), x.text(QStringLiteral("bm_author")), font);
            c.text(at(c, kPublish), x.text(QStringLiteral("bm_publish")), font);
            c.text(at(c, kNumber), x.text(QStringLiteral("bm_number")), font, right);
            // The price goes through whole cents, the same unit the "money" sum adds up.
            c.text(at(c, kPrice), Money::format(Money::cents(x.value(QStringLiteral("bm_price")))),
                   font, right);
            c.text(at(c, kLong), x.text(QStringLiteral("bm_long")), font, right);
            c.text(at(c, kUser), x.text(QStringLiteral("bm_user")), font);
            c.text(at(c, kDate), ReportBands::dateText(x.value(QStringLiteral("bm_date"))), font);
        }};
    r->groupFooter = {7, [](BandCanvas& c, const BandContext& x) {
                          c.line({0, 0.5}, {c.width(), 0.5}, 0.1);
                          // Subtotals are read from the sums registered at the end of design,
                          // restricted to the current group.
                          totalsLine(c, QStringLiteral("小计"), x.groupDetailCount(),
                                     x.groupSum(QStringLiteral("number")),
                                     x.groupSum(QStringLiteral("money")),
                                     x.groupSum(QStringLiteral("long")), 1);
                      }};
    r->summary = {9, [](BandCanvas& c, const BandContext& x) {
                      c.line({0, 1}, {c.width(), 1}, 0.4);
                      totalsLine(c, QStringLiteral("共计"), x.detailCount(),
                                 x.totalSum(QStringLiteral("number")),
                                 x.totalSum(QStringLiteral("money")),
                                 x.totalSum(QStringLiteral("long")), 2);
                  }};
    r->addSum(QStringLiteral("number"), [](const RowSource& row) {
        // A value that does not convert counts as 0, since QVariant::toLongLong returns 0 on
        // failure.
        return row.value(QStringLiteral("bm_number")).toLongLong();
    });
    r->addSum(QStringLiteral("money"), [](const RowSource& row) {
        // Money is copies times unit price, in cents. For example, 3 copies at 12.50 add 3 × 1250
        // = 3750 cents.
        return row.value(QStringLiteral("bm_number")).toLongLong() *
               Money::cents(row.value(QStringLiteral("bm_price")));
    });
    // bm_long is added as stored for each row.
    r->addSum(QStringLiteral("long"), [](const RowSource& row) {
        return row.value(QStringLiteral("bm_long")).toLongLong();
    });
    return r;
}

}  // namespace

SqlText TMediaQD::selectionSql(const ReportRange& range, const QString& condition) {
    SqlText sql{QStringLiteral("select bm_code,jz_type,bm_bookno,bm_bookid,"),
                QStringLiteral("        bm_name,bm_author,bm_publish,bm_pdate,"),
                QStringLiteral("        bm_number,bm_price,bm_long,bm_subject,"),
                QStringLiteral("        bm_link,bm_date,bm_user "),
                QStringLiteral("from lib_bianma,lib_jiezhilx "),
                QStringLiteral("where bm_jiezhi=jz_id ")};
    // Each date line starts with "and" because the where clause already holds the join condition.
    for (const QString& line : dateLines(range, QStringLiteral("  and "))) sql << line;
    // The parentheses keep an "or" inside the condition from escaping the join and date filters.
    if (!condition.isEmpty()) sql << QStringLiteral("  and (") + condition + QStringLiteral(")");
    sql << QStringLiteral("order by jz_type,bm_code ");
    return sql;
}

ReportJob TMediaQD::create(const ReportRange& range, const QString& condition,
                           const QString& schoolName) {
    ReportJob job;
    job.title = kTitle;
    job.report = design(schoolName, rangeLine(range));
    const SqlText sql = selectionSql(range, condition);
    // sql is captured by value; the query runs only when the report asks for rows.
    job.rows = [sql] { return std::make_unique<QueryRows>(sql); };
    job.setup = reportPageSetup(QPageLayout::Landscape);
    job.printTime = Clock::now();
    return job;
}

ReportJob TMediaQD::create() {
    // The condition comes from the hand-over text through HandOver::readReportCondition.
    return create(globalReportRange(), HandOver::readReportCondition(globals().handOver),
                  globals().schoolName);
}
