/*
 * Tests the band report engine and its helpers. layoutDocument turns a BandReport design, a row
 * source, a PageFormat and a print time into pages of positioned text items. The tracing design
 * prints a label for every band it draws, so a page's texts read as the band sequence; sums are
 * kept in integer cents through Money::cents. BandEngine is also driven page by page with
 * checkpoint and restore, and PagedReport lays pages out only as they are asked for. Further tests
 * cover memo bands that grow and split across pages, cutting text on whole characters, money
 * formatting, orientation from a printer's physical width, and the page setup with its printer
 * look-up hook.
 */
#include <QGuiApplication>
#include <QtTest>

#include "print/bandengine.h"
#include "print/money.h"
#include "print/pagedreport.h"
#include "print/pagesetup.h"
#include "print/reportfonts.h"
#include "support/testsupport.h"

namespace {

// A fixed print time keeps every layout in these tests the same from run to run.
const QDateTime kPrintTime(QDate(2002, 5, 17), QTime(9, 30));

// A small design that writes what each band sees as plain text, so that the
// order of the texts shows the band sequence.
std::shared_ptr<BandReport> tracingReport(double detailHeight = 5) {
    // Each band has a height and a draw function, and the heights are the ones the page arithmetic
    // below relies on: page header 8, column header 5, group header 6, group and summary footers
    // 5, page footer 6.
    auto r = std::make_shared<BandReport>();
    const ReportFont font;
    r->pageHeader = {
        8, [font](BandCanvas& c, const BandContext& x) {
            c.text({0, 0, c.width(), 8}, QStringLiteral("PH%1").arg(x.pageNumber()), font);
        }};
    r->columnHeader = {5, [font](BandCanvas& c, const BandContext&) {
                           c.text({0, 0, 40, 5}, QStringLiteral("COL"), font);
                       }};
    r->groupHeader = {6, [font](BandCanvas& c, const BandContext& x) {
                          c.text({0, 0, 40, 6}, QStringLiteral("GH:") + x.text("type"), font);
                      }};
    // detailCount runs across the whole report, so the first detail of the second group prints D3,
    // not D1.
    r->detail = {detailHeight, [font](BandCanvas& c, const BandContext& x) {
                     c.text({0, 0, 40, 5},
                            QStringLiteral("D%1:%2").arg(x.detailCount()).arg(x.text("name")),
                            font);
                 }};
    // The group footer prints the group key, the group's detail count and its price sum in cents.
    r->groupFooter = {5, [font](BandCanvas& c, const BandContext& x) {
                          c.text({0, 0, 80, 5},
                                 QStringLiteral("GF:%1 n=%2 sum=%3")
                                     .arg(x.groupKey())
                                     .arg(x.groupDetailCount())
                                     .arg(x.groupSum("price")),
                                 font);
                      }};
    r->summary = {
        5, [font](BandCanvas& c, const BandContext& x) {
            c.text(
                {0, 0, 80, 5},
                QStringLiteral("SUM n=%1 total=%2").arg(x.detailCount()).arg(x.totalSum("price")),
                font);
        }};
    r->pageFooter = {6, [font](BandCanvas& c, const BandContext& x) {
                         c.text({0, 0, 40, 6}, QStringLiteral("PF%1").arg(x.pageNumber()), font);
                     }};
    // Groups are formed by the type column, so runs of equal types make one group each.
    r->groupKey = [](const RowSource& row) { return row.text("type"); };
    // Prices are summed as integer cents: 1.5 gives 150 and "1234.5" gives 123450, so group A's
    // footer shows sum=123600.
    r->addSum("price", [](const RowSource& row) { return Money::cents(row.value("price")); });
    return r;
}

// The row source keeps the data in memory, with columns type, name and price.
std::unique_ptr<RowSource> rows(const QVector<QVariantList>& data) {
    return std::make_unique<MemoryRows>(QStringList{"type", "name", "price"}, data);
}

// The first count/2 rows are type A and the rest type B, so there are two groups; each row costs
// 1.25, that is 125 cents.
QVector<QVariantList> manyRows(int count) {
    QVector<QVariantList> data;
    for (int i = 0; i < count; ++i)
        data.append({i < count / 2 ? "A" : "B", QStringLiteral("item%1").arg(i + 1), 1.25});
    return data;
}

}  // namespace

// Each slot is one test; the ones ending in _data supply rows to the test of the same name.
class TestBandEngine : public QObject {
    Q_OBJECT
private slots:
    void twoGroupsInBandOrder();
    void emptyReportPrintsHeaderSummaryFooter();
    void pageBreaksRepeatHeaderAndFooter();
    void groupHeaderKeepsItsFirstDetail();
    void firstHeaderAndLastFooterCanBeLeftOut();
    void checkpointMakesTheSamePageAgain();
    void pagedReportCountsAhead();
    void memoGrowsTheDetail();
    void bandsFillThePageExactly_data();
    void bandsFillThePageExactly();
    void memoBelowItsBandTop_data();
    void memoBelowItsBandTop();
    void detailTallerThanAPageContinues();
    void textCutOnWholeCharacters_data();
    void textCutOnWholeCharacters();
    void moneyFormat_data();
    void moneyFormat();
    void centsAreExact();
    void orientationFromPhysicalWidth_data();
    void orientationFromPhysicalWidth();
    void noPrinterMeansA4InDesignedOrientation();
};

// Three rows in two groups fit on one A4 page. The column header repeats after each group header,
// and the summary comes just before the page footer.
void TestBandEngine::twoGroupsInBandOrder() {
    const ReportDocument doc = layoutDocument(
        tracingReport(), rows({{"A", "a1", 1.5}, {"A", "a2", "1234.5"}, {"B", "b1", 0.1}}),
        PageFormat{}, kPrintTime);
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(doc.pages[0].texts(),
             QStringList({"PH1", "GH:A", "COL", "D1:a1", "D2:a2", "GF:A n=2 sum=123600", "GH:B",
                          "COL", "D3:b1", "GF:B n=1 sum=10", "SUM n=3 total=123610", "PF1"}));
    QCOMPARE(doc.detailCount, 3);
    // The footer sits at the bottom margin of the paper.
    const ReportItem* footer = doc.pages[0].findText("PF1");
    QVERIFY(footer);
    // With the default format, the 6 mm footer ends at the 10 mm bottom margin of a 297 mm sheet,
    // so its top lies at 281 mm; its left edge lies at the 10 mm left margin.
    QCOMPARE(footer->rect.top(), 297.0 - 10 - 6);
    QCOMPARE(footer->rect.left(), 10.0);
}

// With no rows, no group or column bands are drawn; only the page header, a summary of zero and
// the page footer remain.
void TestBandEngine::emptyReportPrintsHeaderSummaryFooter() {
    const ReportDocument doc = layoutDocument(tracingReport(), rows({}), PageFormat{}, kPrintTime);
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(doc.pages[0].texts(), QStringList({"PH1", "SUM n=0 total=0", "PF1"}));
}

// Sixty 10 mm details need more than two pages. Every page must open with its own header and close
// with its own footer, and no item may reach below 287 mm.
void TestBandEngine::pageBreaksRepeatHeaderAndFooter() {
    const ReportDocument doc =
        layoutDocument(tracingReport(10), rows(manyRows(60)), PageFormat{}, kPrintTime);
    QVERIFY(doc.pages.size() > 2);
    int details = 0;
    for (const ReportPage& page : doc.pages) {
        const QStringList texts = page.texts();
        QCOMPARE(texts.first(), QStringLiteral("PH%1").arg(page.number));
        QCOMPARE(texts.last(), QStringLiteral("PF%1").arg(page.number));
        for (const ReportItem& item : page.items) QVERIFY(item.rect.bottom() <= 297 - 10 + 1e-6);
        for (const QString& t : texts) details += t.startsWith('D');
    }
    QCOMPARE(details, 60);
    // The summary is the second-to-last text on the last page, coming right before that page's
    // footer; 60 × 125 cents gives a total of 7500.
    QCOMPARE(doc.pages.last().texts().at(doc.pages.last().texts().size() - 2),
             QStringLiteral("SUM n=60 total=7500"));
    QCOMPARE(doc.texts().filter(QRegularExpression("^GF:")),
             QStringList({"GF:A n=30 sum=3750", "GF:B n=30 sum=3750"}));
}

// Steps of 0.25 are exact in binary, so the loop reaches 13 with no drift.
void TestBandEngine::groupHeaderKeepsItsFirstDetail() {
    // Vary the detail height so that group B's header falls at every place
    // near a page end: it must never be the last band of a page.
    for (double height = 9; height <= 13; height += 0.25) {
        const ReportDocument doc =
            layoutDocument(tracingReport(height), rows(manyRows(50)), PageFormat{}, kPrintTime);
        for (const ReportPage& page : doc.pages) {
            const QStringList texts = page.texts();
            for (int i = 0; i < texts.size(); ++i)
                if (texts[i].startsWith("GH:")) {
                    // value() returns an empty string past the end of the list, so a header left
                    // last on a page fails the comparison instead of reading out of range.
                    QCOMPARE(texts.value(i + 1), QStringLiteral("COL"));
                    QVERIFY2(texts.value(i + 2).startsWith('D'), qPrintable(texts.join(' ')));
                }
        }
    }
}

// Forty 10 mm details need at least two pages, so the first page and the last page are different
// pages here.
void TestBandEngine::firstHeaderAndLastFooterCanBeLeftOut() {
    auto report = tracingReport(10);
    report->firstPageHeader = false;
    report->lastPageFooter = false;
    const ReportDocument doc = layoutDocument(report, rows(manyRows(40)), PageFormat{}, kPrintTime);
    QVERIFY(doc.pages.size() >= 2);
    QVERIFY(!doc.pages.first().texts().contains("PH1"));
    QVERIFY(doc.pages.first().texts().contains("PF1"));
    QVERIFY(doc.pages.last().texts().contains(QStringLiteral("PH%1").arg(doc.pages.size())));
    QVERIFY(!doc.pages.last().texts().contains(QStringLiteral("PF%1").arg(doc.pages.size())));
}

// The full layout is the reference. After the first nextPage the checkpoint marks the start of
// page 2, and restoring it after two further pages must produce pages 2 and 3 again.
void TestBandEngine::checkpointMakesTheSamePageAgain() {
    const ReportDocument doc =
        layoutDocument(tracingReport(10), rows(manyRows(80)), PageFormat{}, kPrintTime);
    BandEngine engine(tracingReport(10), rows(manyRows(80)), PageFormat{}, kPrintTime);
    ReportPage page;
    // The same ReportPage object is reused for each call, and the comparisons below show that each
    // call leaves in it only the page just made.
    engine.nextPage(page);
    const BandEngine::Checkpoint second = engine.checkpoint();
    engine.nextPage(page);
    engine.nextPage(page);
    engine.restore(second);
    engine.nextPage(page);
    QCOMPARE(page.texts(), doc.pages[1].texts());
    engine.nextPage(page);
    QCOMPARE(page.texts(), doc.pages[2].texts());
}

// The job's rows member is a factory, so job.layout() and PagedReport each get a fresh row source
// from it.
void TestBandEngine::pagedReportCountsAhead() {
    ReportJob job;
    job.report = tracingReport(10);
    job.rows = [] { return rows(manyRows(200)); };
    job.printTime = kPrintTime;
    job.setup.orientation = QPageLayout::Portrait;
    const ReportDocument doc = job.layout();
    PagedReport paged(job);
    QCOMPARE(paged.page(1).texts(), doc.pages[0].texts());
    // Asking for page 1 lays out only part of the report, so fewer pages are known than the full
    // layout has.
    QVERIFY(paged.knownPages() < doc.pages.size());
    QVERIFY(!paged.complete());
    // Pages can be asked for out of order, even going back from page 5 to page 2, and still match
    // the full layout.
    QCOMPARE(paged.page(5).texts(), doc.pages[4].texts());
    QCOMPARE(paged.page(2).texts(), doc.pages[1].texts());
    // The loop runs until countMore returns true; after that the known page count equals the full
    // layout's.
    while (!paged.countMore(3)) {
    }
    QCOMPARE(paged.knownPages(), doc.pages.size());
    // A page number past the end gives the last page.
    QCOMPARE(paged.page(1000).texts(), doc.pages.last().texts());
}

// 400 characters do not fit in a 5 mm band 100 mm wide, so the memo must wrap into several lines
// and the detail must grow to hold them.
void TestBandEngine::memoGrowsTheDetail() {
    auto report = tracingReport();
    const QString longText = QString(400, QChar(0x5F71));  // 影 × 400
    report->detail = {5, [longText](BandCanvas& c, const BandContext&) {
                          c.memo({0, 0, 100, 5}, longText, ReportFont{});
                      }};
    const ReportDocument doc =
        layoutDocument(report, rows({{"A", "x", 1}}), PageFormat{}, kPrintTime);
    const QStringList lines = doc.pages[0].texts().filter(QRegularExpression("^影+$"));
    QVERIFY(lines.size() > 3);
    // Joining the lines gives back the whole text, so no character is lost or repeated at a line
    // break.
    QCOMPARE(lines.join(QString()), longText);
    // The group footer follows below the last memo line.
    const ReportItem* footer = doc.pages[0].findText("GF:A n=1 sum=100");
    double lastLine = 0;
    for (const ReportItem& item : doc.pages[0].items)
        if (item.text.startsWith(QChar(0x5F71))) lastLine = qMax(lastLine, item.rect.bottom());
    // The group footer starts at or below the bottom of the lowest memo line, so the grown detail
    // pushes the bands after it down.
    QVERIFY(footer->rect.top() >= lastLine - 1e-6);
}

void TestBandEngine::bandsFillThePageExactly_data() {
    QTest::addColumn<double>("detailHeight");
    QTest::addColumn<int>("perPage");
    // Heights whose sums binary fractions hold exactly, and ones they round.
    QTest::newRow("6 mm") << 6.0 << 10;
    QTest::newRow("2.2 mm") << 2.2 << 9;
    QTest::newRow("1.1 mm") << 1.1 << 20;
}

void TestBandEngine::bandsFillThePageExactly() {
    QFETCH(double, detailHeight);
    QFETCH(int, perPage);
    auto report = tracingReport(detailHeight);
    // With no group key and no column header, only details fill the body, and the summary takes
    // the height of one detail.
    report->groupKey = nullptr;
    report->columnHeader = {};
    report->summary.height = detailHeight;
    // Page header 8, footer 6: the body holds perPage details to the micron.
    PageFormat format;
    // 20 is the two 10 mm margins, 8 the page header and 6 the footer; for 2.2 mm × 9 details the
    // paper is 53.8 mm high.
    format.paper.setHeight(20 + 8 + 6 + perPage * detailHeight);
    const auto detailsPerPage = [](const ReportDocument& doc) {
        QList<int> counts;
        for (const ReportPage& page : doc.pages)
            counts << int(page.texts().filter(QRegularExpression("^D\\d+:")).size());
        return counts;
    };
    // Two pages full, then one detail and the summary.
    ReportDocument doc =
        layoutDocument(report, rows(manyRows(2 * perPage + 1)), format, kPrintTime);
    // With 2 × perPage + 1 rows, each of the first two pages holds exactly perPage details,
    // leaving one detail and the summary for the third page.
    QCOMPARE(detailsPerPage(doc), QList<int>({perPage, perPage, 1}));
    // Index 1 is the first text after the page header, so page 2 must open on detail number
    // perPage + 1.
    QCOMPARE(doc.pages[1].texts().at(1), QStringLiteral("D%1:item%1").arg(perPage + 1));
    // A summary that ends on the body's last micron stays on the page.
    doc = layoutDocument(report, rows(manyRows(perPage - 1)), format, kPrintTime);
    // perPage − 1 details and the summary fill the body exactly, so everything stays on one page;
    // the total is (perPage − 1) × 125 cents.
    QCOMPARE(doc.pages.size(), 1);
    QVERIFY(doc.texts().contains(
        QStringLiteral("SUM n=%1 total=%2").arg(perPage - 1).arg((perPage - 1) * 125)));
}

void TestBandEngine::memoBelowItsBandTop_data() {
    QTest::addColumn<double>("memoTop");
    QTest::addColumn<int>("lines");
    // A memo top of 5 lies right under the 5 mm detail text, while 12 leaves a gap; 90 lines
    // overflow a page.
    QTest::newRow("right under the first row") << 5.0 << 3;
    QTest::newRow("below a gap") << 12.0 << 3;
    QTest::newRow("below a gap, longer than a page") << 12.0 << 90;
}

void TestBandEngine::memoBelowItsBandTop() {
    QFETCH(double, memoTop);
    QFETCH(int, lines);
    auto report = tracingReport();
    QStringList paragraphs;
    for (int i = 1; i <= lines; ++i) paragraphs << QStringLiteral("line%1").arg(i);
    report->detail = {
        5, [paragraphs, memoTop](BandCanvas& c, const BandContext& x) {
            c.text({0, 0, 40, 5}, QStringLiteral("D%1").arg(x.detailCount()), ReportFont{});
            c.memo({0, memoTop, 100, 5}, paragraphs.join('\n'), ReportFont{});
        }};
    const ReportDocument doc = layoutDocument(
        report, rows({{"A", "a", 1}, {"A", "b", 1}, {"B", "c", 1}}), PageFormat{}, kPrintTime);
    // Every band's texts stand one under the other: nothing a later band
    // puts down reaches up into the memo above it.
    int memoLines = 0;
    // This check relies on items being listed in the order they are put down: each text's top must
    // lie at or below the bottom of the text before it.
    for (const ReportPage& page : doc.pages) {
        double bottom = 0;
        for (const ReportItem& item : page.items) {
            if (item.kind != ReportItem::Kind::Text) continue;
            QVERIFY2(item.rect.top() >= bottom - 1e-6,
                     qPrintable(QStringLiteral("page %1: \"%2\" at %3 mm, above %4 mm")
                                    .arg(page.number)
                                    .arg(item.text)
                                    .arg(item.rect.top())
                                    .arg(bottom)));
            bottom = item.rect.bottom();
            if (item.text.startsWith(QLatin1String("line"))) ++memoLines;
        }
    }
    // Each of the three details prints every memo line exactly once.
    QCOMPARE(memoLines, 3 * lines);
}

// Each detail carries 150 memo lines, more than a page can hold, so a single detail has to
// continue over several pages.
void TestBandEngine::detailTallerThanAPageContinues() {
    auto report = tracingReport();
    QStringList paragraphs;
    for (int i = 1; i <= 150; ++i) paragraphs << QStringLiteral("line%1").arg(i);
    report->detail = {
        5, [paragraphs](BandCanvas& c, const BandContext& x) {
            c.text({0, 0, 40, 5}, QStringLiteral("D%1").arg(x.detailCount()), ReportFont{});
            c.memo({0, 5, 100, 5}, paragraphs.join('\n'), ReportFont{});
        }};
    const ReportDocument doc = layoutDocument(
        report, rows({{"A", "a", 1}, {"A", "b", 1}, {"B", "c", 1}}), PageFormat{}, kPrintTime);
    QStringList lines;
    for (const ReportPage& page : doc.pages) {
        QCOMPARE(page.texts().first(), QStringLiteral("PH%1").arg(page.number));
        QCOMPARE(page.texts().last(), QStringLiteral("PF%1").arg(page.number));
        // Only the footer may lie at or below the footer's top; every other item on the page ends
        // above it.
        const double footerTop = page.findText(QStringLiteral("PF%1").arg(page.number))->rect.top();
        for (const ReportItem& item : page.items)
            if (!item.text.startsWith("PF")) QVERIFY(item.rect.bottom() <= footerTop + 1e-6);
        lines << page.texts().filter(QRegularExpression("^(line\\d+|D\\d|GH:.*)$"));
    }
    // Every line once, in order, each detail after its group header.
    QStringList expected;
    // The expected order puts each group header ahead of its details, and each detail's label
    // ahead of all 150 of its lines.
    for (const QString detail : {"GH:A", "D1", "D2", "GH:B", "D3"}) {
        expected << detail;
        if (detail.startsWith('D')) expected << paragraphs;
    }
    QCOMPARE(lines, expected);
    QVERIFY(doc.pages.size() >= 6);
    // The summary's 300 is three prices of 1 each, in cents.
    QVERIFY(doc.texts().contains("SUM n=3 total=300"));
}

void TestBandEngine::textCutOnWholeCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ReportFont>("font");
    // The rows cover plain Chinese, mixed text in a bold font, characters outside the BMP stored
    // as surrogate pairs, and letters with combining accents.
    QTest::newRow("chinese") << QStringLiteral("影音资料目录清单影音资料目录清单") << ReportFont{};
    QTest::newRow("mixed") << QStringLiteral("abc影音def资料ghi目录")
                           << ReportFont{"黑体", 12, true};
    QTest::newRow("surrogate pairs") << QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉") << ReportFont{};
    QTest::newRow("combining") << QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")
                               << ReportFont{"Arial", 9, false};
}

void TestBandEngine::textCutOnWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(ReportFont, font);
    const double full = ReportFonts::textWidth(text, font);
    // The width steps from 0 up toward the full width in 23 steps; at each step the cut must be a
    // prefix of the text that is no wider than the space given.
    for (double width = 0; width < full; width += full / 23) {
        const QString cut = ReportFonts::fit(text, font, width);
        QVERIFY(text.startsWith(cut));
        QVERIFY(ReportFonts::textWidth(cut, font) <= width + 1e-9);
        // A cut may never end on a high surrogate or stop just before a low surrogate or a
        // non-spacing mark, so every character is kept whole with its accent.
        QVERIFY2(!cut.isEmpty() ? !cut.back().isHighSurrogate() : true, "half a surrogate pair");
        if (cut.size() < text.size()) {
            QVERIFY(!text.at(cut.size()).isLowSurrogate());
            QVERIFY(text.at(cut.size()).category() != QChar::Mark_NonSpacing);
        }
    }
    // With room to spare, fit returns the whole text.
    QCOMPARE(ReportFonts::fit(text, font, full + 1), text);
}

// The two forms differ only at zero in these rows: format gives ".00" while total gives "0.00";
// five cents are ".05" in both.
void TestBandEngine::moneyFormat_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("total");
    QTest::newRow("thousands") << qint64(123450) << "1,234.50"
                               << "1,234.50";
    QTest::newRow("zero") << qint64(0) << ".00"
                          << "0.00";
    QTest::newRow("cents only") << qint64(5) << ".05"
                                << ".05";
    QTest::newRow("one") << qint64(100) << "1.00"
                         << "1.00";
    QTest::newRow("hundreds") << qint64(99999) << "999.99"
                              << "999.99";
    QTest::newRow("millions") << qint64(123456789012) << "1,234,567,890.12"
                              << "1,234,567,890.12";
    QTest::newRow("negative") << qint64(-123450) << "-1,234.50"
                              << "-1,234.50";
}

void TestBandEngine::moneyFormat() {
    QFETCH(qint64, cents);
    QFETCH(QString, figure);
    QFETCH(QString, total);
    QCOMPARE(Money::format(cents), figure);
    QCOMPARE(Money::total(cents), total);
}

void TestBandEngine::centsAreExact() {
    QCOMPARE(Money::cents(1234.5), qint64(123450));
    QCOMPARE(Money::cents(QStringLiteral("19.99")), qint64(1999));
    // 0.125 comes out as 13 cents, rounding the half up; a null value counts as 0.
    QCOMPARE(Money::cents(QStringLiteral("0.125")), qint64(13));
    QCOMPARE(Money::cents(QVariant()), qint64(0));
    // A price binary floating point cannot hold exactly, summed many times.
    qint64 sum = 0;
    double floating = 0;
    // 100000 × 10 cents makes exactly 1,000,000 cents, while the double sum drifts away from
    // 10000.
    for (int i = 0; i < 100000; ++i) {
        sum += Money::cents(0.1);
        floating += 0.1;
    }
    QCOMPARE(Money::format(sum), QStringLiteral("10,000.00"));
    QVERIFY(floating != 10000.0);
}

void TestBandEngine::orientationFromPhysicalWidth_data() {
    QTest::addColumn<int>("physical");
    QTest::addColumn<int>("paperWidth");
    QTest::addColumn<int>("paperLength");
    QTest::addColumn<int>("orientation");
    // Orientation is chosen by which paper side the physical width lies nearer: 2200 is nearer
    // 2100 than 2970, so the result is portrait, and square paper comes out as landscape.
    QTest::newRow("A4 portrait") << 2100 << 2100 << 2970 << int(QPageLayout::Portrait);
    QTest::newRow("A4 landscape") << 2970 << 2100 << 2970 << int(QPageLayout::Landscape);
    QTest::newRow("square paper") << 2000 << 2000 << 2000 << int(QPageLayout::Landscape);
    QTest::newRow("nearer width") << 2200 << 2100 << 2970 << int(QPageLayout::Portrait);
}

void TestBandEngine::orientationFromPhysicalWidth() {
    QFETCH(int, physical);
    QFETCH(int, paperWidth);
    QFETCH(int, paperLength);
    QFETCH(int, orientation);
    QCOMPARE(int(::orientationFromPhysicalWidth(physical, paperWidth, paperLength)), orientation);
}

// With no look-up installed, no printer is reported and the paper is A4 in millimetres, turned to
// the orientation asked for.
void TestBandEngine::noPrinterMeansA4InDesignedOrientation() {
    // Without a printing library nothing looks up a printer.
    const ReportPageSetup setup = reportPageSetup(QPageLayout::Landscape);
    QVERIFY(!setup.printerAvailable);
    QCOMPARE(setup.pageSize.id(), QPageSize::A4);
    QCOMPARE(setup.format().paper, QSizeF(297, 210));
    QCOMPARE(reportPageSetup(QPageLayout::Portrait).format().paper, QSizeF(210, 297));

    // The printer's paper, where a look-up finds one; A4 again where it finds none.
    std::optional<ReportPageSetup> printer = ReportPageSetup{
        QPageSize(QPageSize::Letter), QPageLayout::Landscape, true, QStringLiteral("office")};
    // The hook captures printer by reference, so the reset below changes what it returns. It
    // ignores the orientation asked for: a Portrait request still gets the landscape Letter setup.
    setPrinterPaperLookup([&printer](QPageLayout::Orientation) { return printer; });
    QCOMPARE(reportPageSetup(QPageLayout::Portrait).printerName, QStringLiteral("office"));
    QCOMPARE(reportPageSetup(QPageLayout::Portrait).pageSize.id(), QPageSize::Letter);
    printer.reset();
    // Once the look-up finds nothing, the setup falls back to A4 in the orientation asked for.
    QCOMPARE(reportPageSetup(QPageLayout::Portrait).format().paper, QSizeF(210, 297));
    // The empty look-up is put back, so later tests start again with no look-up installed.
    setPrinterPaperLookup({});
}

LANYI_GUI_TEST_MAIN(TestBandEngine)
#include "tst_bandengine.moc"
