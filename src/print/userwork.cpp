/*
 * Builds the per-cataloguer workload report. A grouped count query over lib_bianma, limited by the
 * date range when there is one, feeds a band report whose detail rows print the user and the
 * count, and whose summary prints the total of the counts. create ties the design, the query and
 * the page setup into a ReportJob. The query only runs when the job's row factory is called.
 */
#include "print/userwork.h"

#include "core/clock.h"
#include "core/globals.h"
#include "print/queryrows.h"
#include "print/reportbands.h"

namespace {

// Column positions in millimetres across the 190 mm of portrait A4.
constexpr double kDesigned = 190;

// Each band places its columns at the same horizontal places (10, 35 and 140 against the designed
// 190), so headings, rows and the total line up. The count column is right-aligned in all three
// bands.
std::shared_ptr<BandReport> design(const QString& schoolName, const QString& rangeText) {
    auto r = std::make_shared<BandReport>();
    r->pageHeader = ReportBands::pageHeader(schoolName, TUserWork::kTitle, rangeText);
    r->pageFooter = ReportBands::pageFooter();
    r->columnHeader = {
        8, [](BandCanvas& c, const BandContext&) {
            const ReportFont font;
            c.line({0, 1}, {c.width(), 1});
            c.text(ReportBands::column(c, kDesigned, 10, 20, 1.5, 6), QStringLiteral("序号"), font);
            c.text(ReportBands::column(c, kDesigned, 35, 100, 1.5, 6), QStringLiteral("编目人"),
                   font);
            c.text(ReportBands::column(c, kDesigned, 140, 35, 1.5, 6), QStringLiteral("目录数"),
                   font, Qt::AlignRight | Qt::AlignVCenter);
            c.line({0, 7.5}, {c.width(), 7.5});
        }};
    r->detail = {6, [](BandCanvas& c, const BandContext& x) {
                     const ReportFont font;
                     c.text(ReportBands::column(c, kDesigned, 10, 20, 0, 6),
                            QString::number(x.detailCount()), font);
                     c.text(ReportBands::column(c, kDesigned, 35, 100, 0, 6),
                            x.text(QStringLiteral("bm_user")), font);
                     c.text(ReportBands::column(c, kDesigned, 140, 35, 0, 6),
                            x.text(QStringLiteral("iC")), font, Qt::AlignRight | Qt::AlignVCenter);
                 }};
    // The summary's total comes from the sum registered below with addSum, under the same key iC
    // that totalSum reads here.
    r->summary = {9, [](BandCanvas& c, const BandContext& x) {
                      const ReportFont font;
                      c.line({0, 1}, {c.width(), 1}, 0.4);
                      c.text(ReportBands::column(c, kDesigned, 10, 20, 2, 6),
                             QStringLiteral("共计"), font);
                      c.text(ReportBands::column(c, kDesigned, 140, 35, 2, 6),
                             QString::number(x.totalSum(QStringLiteral("iC"))), font,
                             Qt::AlignRight | Qt::AlignVCenter);
                  }};
    // Each row's iC value is added as a 64-bit integer. The key must match the one the summary
    // band reads.
    r->addSum(QStringLiteral("iC"),
              [](const RowSource& row) { return row.value(QStringLiteral("iC")).toLongLong(); });
    return r;
}

}  // namespace

SqlText TUserWork::selectionSql(const ReportRange& range) {
    // iC is the per-user count alias that both the detail band and the sum read. Grouping and
    // ordering by bm_user gives one row per cataloguer, in name order.
    SqlText sql{QStringLiteral("select bm_user,count(*) as iC "),
                QStringLiteral("from lib_bianma ")};
    // With "where " as the lead, the date lines make up the whole WHERE clause. For all dates none
    // are added, and every row is counted.
    for (const QString& line : dateLines(range, QStringLiteral("where "))) sql << line;
    sql << QStringLiteral("group by bm_user ") << QStringLiteral("order by bm_user ");
    return sql;
}

ReportJob TUserWork::create(const ReportRange& range, const QString& schoolName) {
    ReportJob job;
    job.title = kTitle;
    // The heading's range line is empty for an all-dates range.
    job.report = design(schoolName, rangeLine(range));
    const SqlText sql = selectionSql(range);
    // The lambda holds its own copy of the statement and makes a new QueryRows on each call, so
    // every output of the job reads the rows afresh.
    job.rows = [sql] { return std::make_unique<QueryRows>(sql); };
    job.setup = reportPageSetup(QPageLayout::Portrait);
    // The print time is fixed when the job is made, not when it is output.
    job.printTime = Clock::now();
    return job;
}

ReportJob TUserWork::create() {
    return create(globalReportRange(), globals().schoolName);
}
