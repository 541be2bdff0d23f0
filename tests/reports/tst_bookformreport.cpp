/*
 * Checks the printed book-form catalogue in four ways. It lays out rows held in memory, with
 * programmes supplied by a function, and lays out rows read through TMediaSB::create on each
 * backend, which takes its school name, date range and condition from globals. It writes one PDF
 * and reads it back through the external pdftotext tool. It also drives the TMediaSBP dialog,
 * whose print and file buttons work only from the last refresh. init pins Clock to a fixed time on
 * the day the inserted items carry, so the dialog's 当日 choice finds them, and cleanup removes
 * every handler before the world goes.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTest>
#include <memory>

#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "data/libdm.h"
#include "print/bookformfile.h"
#include "print/mediasb.h"
#include "reports/mediasbp.h"
#include "reports/reportoutput.h"
#include "reports/savebookform.h"
#include "support/testsupport.h"

// The printed book-form catalogue laid out from rows held in memory and
// from both backends, one PDF read back, and its print dialog.
class TestBookFormReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void entriesGroupedAndCounted();
    void detailPositions();
    void longProgrammeListGrowsTheDetail();
    void emptyReport();
    void fromTheDatabase_data();
    void fromTheDatabase();
    void pdfReadsBack();

    void outputsFollowTheLastRefresh();
    void printPreviewsTheRefreshedSelection();
    void fileOfTheRefreshedSelection();

private:
    void addItem(int code, int type, const QString& name, const char* date);
    void addProgramme(int code, int order, const QString& title);

    std::unique_ptr<TestWorld> world;
};

namespace {
// Column names paired in order with the values row() returns, so MemoryRows can serve them by
// name.
const QStringList kColumns{"bm_code",   "jz_type",    "bm_bookno", "bm_bookid",  "bm_name",
                           "bm_author", "bm_publish", "bm_pdate",  "bm_number",  "bm_price",
                           "bm_long",   "bm_link",    "bm_date",   "bm_summaary"};

// Every row shares author, publisher, date and figures, so each entry's title and figures lines
// differ only in the name.
QVariantList row(int code, const QString& type, const QString& name, const QVariant& summary = {}) {
    return {code,
            type,
            QStringLiteral("G%1").arg(code),
            QStringLiteral("ISBN%1").arg(code),
            name,
            QStringLiteral("作者"),
            QStringLiteral("出版社"),
            QStringLiteral("2002"),
            2,
            25.0,
            90,
            QVariant(),
            QStringLiteral("2002-05-17 10:00:00"),
            summary};
}

// Entry code % 10 gets that many 25-minute programmes, so entry 1 has one and entry 2 has two.
QList<BookForm::Programme> programmesOf(qint64 code) {
    QList<BookForm::Programme> list;
    for (int i = 1; i <= code % 10; ++i)
        list << BookForm::Programme{QStringLiteral("第%1集").arg(i), 25, QVariant(), QVariant()};
    return list;
}

// Lays out on A4 with the print time fixed, so the printed time line can be compared exactly.
ReportDocument layout(const QVector<QVariantList>& rows,
                      const TMediaSB::ProgrammeReader& programmes = programmesOf) {
    const PageFormat a4;
    return layoutDocument(TMediaSB::design(QStringLiteral("澜驿中学"),
                                           QStringLiteral("编目日期：2002-05-01到2002-05-31")),
                          std::make_unique<TMediaSB::EntryRows>(
                              std::make_unique<MemoryRows>(kColumns, rows), programmes),
                          a4, QDateTime(QDate(2002, 5, 17), QTime(8, 30)));
}

// Logs the page's texts when the text is missing and returns null. Callers check the pointer with
// QVERIFY before using it.
const ReportItem* find(const ReportPage& page, const QString& text) {
    const ReportItem* item = page.findText(text);
    if (!item) qWarning() << "not on the page:" << text << page.texts();
    return item;
}
}  // namespace

void TestBookFormReport::init() {
    world = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2002, 5, 17), QTime(10, 0)));
}

void TestBookFormReport::cleanup() {
    ReportOutput::setPreviewHandler(nullptr);
    FileDialogs::setSaveHandler(nullptr);
    Modal::setHandler(nullptr);
    Clock::unpin();
    world.reset();
}

// --- layout ------------------------------------------------------------------

void TestBookFormReport::entriesGroupedAndCounted() {
    const ReportDocument doc = layout(
        {row(1, QStringLiteral("录像带"), QStringLiteral("甲")),
         row(2, QStringLiteral("录像带"), QStringLiteral("乙"), QStringLiteral("内容\r\n第二段")),
         row(3, QStringLiteral("录音带 "), QStringLiteral("丙"))});
    QCOMPARE(doc.pages.size(), 1);
    const QStringList texts = doc.texts();
    const auto at = [&texts](const QString& text) { return texts.indexOf(text); };
    // Header, group 1 with its two entries and count, group 2, total, footer.
    QVERIFY(at(QStringLiteral("澜驿中学")) < at(QStringLiteral("影音资料目录")));
    QCOMPARE(texts.count(QStringLiteral("类别：")), 2);
    QVERIFY(at(QStringLiteral("录像带")) < at(QStringLiteral("甲；作者 - 出版社 2002")));
    QVERIFY(at(QStringLiteral("乙；作者 - 出版社 2002")) < at(QStringLiteral("录音带")));
    QCOMPARE(texts.count(QStringLiteral("编目日期：2002-05-01到2002-05-31")), 2);
    // One figures line for each of the three entries, with the same price, minutes and number.
    QCOMPARE(texts.count(QStringLiteral("25.00元  共90分钟  数量：2")), 3);
    QCOMPARE(texts.count(QStringLiteral("编目日期：2002-05-17")), 3);
    // Entry 2: its summary in two lines, its programmes numbered from 1 again.
    const qsizetype second = at(QStringLiteral("乙；作者 - 出版社 2002"));
    // The five texts starting two after entry 2's title are its wrapped summary, the heading and
    // its two programmes.
    QCOMPARE(texts.mid(second + 2, 5),
             (QStringList{QStringLiteral("提要：内容"), QStringLiteral("      第二段"),
                          QStringLiteral("节目列表："), QStringLiteral("   1.第1集[25']"),
                          QStringLiteral("   2.第2集[25']")}));
    // Counts per type, then the total.
    const qsizetype firstCount = at(QStringLiteral("2"));
    QVERIFY(firstCount > second && firstCount < at(QStringLiteral("录音带")));
    // The last lone "1" is the second group's count, followed by the grand total of 3.
    QCOMPARE(texts.mid(texts.lastIndexOf(QStringLiteral("1")), 5),
             (QStringList{QStringLiteral("1"), QStringLiteral("条"), QStringLiteral("共计"),
                          QStringLiteral("3"), QStringLiteral("条")}));
    QCOMPARE(texts.last(), QStringLiteral("第1页"));
    QVERIFY(texts.contains(QStringLiteral("打印时间：2002-05-17 08:30:00")));
    QVERIFY(texts.contains(QStringLiteral("澜驿影音资料管理系统2002版")));
}

void TestBookFormReport::detailPositions() {
    const ReportDocument doc = layout({row(1, QStringLiteral("录像带"), QStringLiteral("甲"))});
    const ReportPage& page = doc.pages.first();
    // Millimetres from the paper's edge: the 10 mm margin plus the design.
    const ReportItem* school = find(page, QStringLiteral("澜驿中学"));
    const ReportItem* title = find(page, QStringLiteral("影音资料目录"));
    const ReportItem* bookid = find(page, QStringLiteral("ISBN1"));
    const ReportItem* date = find(page, QStringLiteral("编目日期：2002-05-17"));
    QVERIFY(school && title && bookid && date);
    QCOMPARE(school->rect.right(), 125.0);
    QVERIFY(school->alignment & Qt::AlignRight);
    QCOMPARE(title->rect.left(), 126.4);
    QCOMPARE(title->font, (ReportFont{QStringLiteral("黑体"), 14}));
    QCOMPARE(bookid->rect.right(), 158.5);
    QVERIFY(bookid->alignment & Qt::AlignRight);
    QCOMPARE(date->rect.left(), 162.4);
    QCOMPARE(find(page, QStringLiteral("25.00元  共90分钟  数量：2"))->rect.left(), 24.8);
    QCOMPARE(find(page, QStringLiteral("G1"))->font, (ReportFont{QStringLiteral("黑体"), 11}));
    QCOMPARE(find(page, QStringLiteral("录像带"))->font,
             (ReportFont{QStringLiteral("黑体"), 12, true}));
    QCOMPARE(find(page, QStringLiteral("甲；作者 - 出版社 2002"))->font,
             (ReportFont{QStringLiteral("黑体"), 9}));
}

void TestBookFormReport::longProgrammeListGrowsTheDetail() {
    // 30 programmes fit on a page with their entry; 130 go on over the next pages.
    const auto many = [](qint64 code) {
        QList<BookForm::Programme> list;
        for (int i = 1; i <= (code == 3 ? 130 : 30); ++i)
            list << BookForm::Programme{QStringLiteral("第%1集").arg(i), 25, QVariant(),
                                        QVariant()};
        return list;
    };
    QVector<QVariantList> rows;
    for (int code = 1; code <= 4; ++code)
        rows << row(code, QStringLiteral("录像带"), QStringLiteral("题名%1").arg(code));
    const ReportDocument doc = layout(rows, many);
    QVERIFY(doc.pages.size() >= 4);
    for (const ReportPage& page : doc.pages) {
        QVERIFY(page.findText(QStringLiteral("影音资料目录")));
        const ReportItem* footer = page.findText(QStringLiteral("第%1页").arg(page.number));
        QVERIFY(footer);
        // Nothing runs into the page footer or off the paper.
        for (const ReportItem& item : page.items)
            if (item.rect.top() < footer->rect.top() - 1)
                QVERIFY2(item.rect.bottom() <= footer->rect.top() - 0.5, qPrintable(item.text));
    }
    const QStringList texts = doc.texts();
    // The group header is not repeated at the top of a continuation page.
    QCOMPARE(texts.count(QStringLiteral("类别：")), 1);
    // Programme 30 appears once in each of the four entries, entry 3 included.
    QCOMPARE(texts.count(QStringLiteral("   30.第30集[25']")), 4);
    QCOMPARE(texts.count(QStringLiteral("   130.第130集[25']")), 1);
    QCOMPARE(texts.count(QStringLiteral("题名3；作者 - 出版社 2002")), 1);
    // The entry taller than a page starts below the one before it and goes on
    // over the next pages, every programme line once and in order.
    const auto pageOf = [&doc](const QString& text) {
        for (const ReportPage& page : doc.pages)
            if (page.findText(text)) return page.number;
        return 0;
    };
    QCOMPARE(pageOf(QStringLiteral("题名3；作者 - 出版社 2002")),
             pageOf(QStringLiteral("题名2；作者 - 出版社 2002")));
    QStringList expected;
    // Every programme line of every entry, in order, with none repeated or lost where a page
    // breaks.
    for (const int count : {30, 30, 130, 30})
        for (int i = 1; i <= count; ++i) expected << QStringLiteral("   %1.第%1集[25']").arg(i);
    QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^   \\d+\\.第"))), expected);
    // An entry carried over pages counts once.
    QCOMPARE(doc.detailCount, 4);
    QCOMPARE(texts.mid(texts.indexOf(QStringLiteral("共计")), 3),
             (QStringList{QStringLiteral("共计"), QStringLiteral("4"), QStringLiteral("条")}));
}

void TestBookFormReport::emptyReport() {
    // With no rows there is still one page with the title, no group header and a total of 0.
    const ReportDocument doc = layout({});
    QCOMPARE(doc.pages.size(), 1);
    const QStringList texts = doc.texts();
    QVERIFY(texts.contains(QStringLiteral("影音资料目录")));
    QVERIFY(!texts.contains(QStringLiteral("类别：")));
    const qsizetype total = texts.indexOf(QStringLiteral("共计"));
    QVERIFY(total >= 0);
    QCOMPARE(texts.mid(total, 3),
             (QStringList{QStringLiteral("共计"), QStringLiteral("0"), QStringLiteral("条")}));
    QCOMPARE(texts.last(), QStringLiteral("第1页"));
}

// --- from the database --------------------------------------------------------

void TestBookFormReport::addItem(int code, int type, const QString& name, const char* date) {
    // Every item gets number 1, price 12.5 and 45 minutes, and a K call number and a 提要 summary
    // built from its code. Author, publisher and date stay null, which empties those parts of the
    // title line.
    QSqlQuery q(TLibDM::LibDB());
    QVERIFY(q.prepare(QStringLiteral(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, bm_number, bm_price, "
        "bm_long, bm_summaary, bm_date, bm_user) values (?, ?, ?, ?, 1, 12.5, 45, ?, ?, 'x')")));
    for (const QVariant& v :
         {QVariant(code), QVariant(type), QVariant(QStringLiteral("K%1").arg(code)), QVariant(name),
          QVariant(QStringLiteral("提要%1").arg(code)), QVariant(QString::fromLatin1(date))})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void TestBookFormReport::addProgramme(int code, int order, const QString& title) {
    // The values are put into the SQL text, and each programme gets 10 minutes, shown as [10'].
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long) "
                              "values (%1, %2, '%3', 10)")
                   .arg(code)
                   .arg(order)
                   .arg(title));
}

void TestBookFormReport::fromTheDatabase_data() {
    addBackendRows();
}

void TestBookFormReport::fromTheDatabase() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Item 3 sits at midnight after the chosen day, so the one-day range leaves it out.
    addItem(1, 1, QStringLiteral("甲"), "2002-05-17 09:00:00");
    addItem(2, 1, QStringLiteral("乙"), "2002-05-17 23:59:59");
    addItem(3, 2, QStringLiteral("丙"), "2002-05-18 00:00:00");
    addProgramme(1, 2, QStringLiteral("后"));
    addProgramme(1, 1, QStringLiteral("前"));
    addProgramme(2, 1, QStringLiteral("独"));

    globals().schoolName = QStringLiteral("澜驿中学");
    globals().reportBegin = QDate(2002, 5, 17);
    globals().reportEnd = QDate(2002, 5, 17);
    globals().handOver.clear();
    // create reads the range, school name and hand-over condition from globals at this call, so
    // changing them below changes the next layout.
    const ReportDocument doc = TMediaSB::create().layout();
    const QStringList texts = doc.texts();
    QCOMPARE(doc.detailCount, 2);
    QVERIFY(texts.contains(QStringLiteral("编目日期：2002-05-17到2002-05-17")));
    const qsizetype first = texts.indexOf(QStringLiteral("   1.前[10']"));
    QVERIFY(first >= 0);
    QCOMPARE(texts.at(first + 1), QStringLiteral("   2.后[10']"));
    QVERIFY(texts.contains(QStringLiteral("   1.独[10']")));
    QVERIFY(!texts.contains(QStringLiteral("丙； -  ")));

    // A null start date drops both the date filter and the range caption, and the hand-over
    // condition leaves only the type-2 item.
    globals().reportBegin = QDate();
    globals().handOver = QStringLiteral("bm_jiezhi=2");
    const ReportDocument typeOnly = TMediaSB::create().layout();
    QCOMPARE(typeOnly.detailCount, 1);
    QVERIFY(typeOnly.texts().contains(QStringLiteral("丙； -  ")));
    QVERIFY(!typeOnly.texts().contains(QStringLiteral("编目日期：2002-05-17到2002-05-17")));
}

void TestBookFormReport::pdfReadsBack() {
    world->openDatabase();
    addItem(1, 1, QStringLiteral("红楼梦"), "2002-05-17 09:00:00");
    addProgramme(1, 1, QStringLiteral("第一集"));
    globals().schoolName = QStringLiteral("澜驿中学");
    const QString path = world->dir() + QStringLiteral("/书本式目录.pdf");
    const ReportWritten written =
        ReportOutput::writePdf(TMediaSB::create({}, {}, QStringLiteral("澜驿中学")), path);
    QCOMPARE(written.details, 1);
    QProcess pdftotext;
    // -layout keeps each printed line on one text line, and "-" sends the text to standard output.
    // The tool must be on the path.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished());
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& expected : {QStringLiteral("影音资料目录"), QStringLiteral("红楼梦； -"),
                                    QStringLiteral("提要：提要1"), QStringLiteral("节目列表："),
                                    QStringLiteral("1.第一集[10']"), QStringLiteral("共计")})
        QVERIFY2(text.contains(expected),
                 qPrintable(expected + QStringLiteral(" not in\n") + text));
}

// --- the dialog ----------------------------------------------------------------

void TestBookFormReport::outputsFollowTheLastRefresh() {
    world->openDatabase();
    addItem(1, 1, QStringLiteral("甲"), "2002-05-17 09:00:00");
    TMediaSBP dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("影音资料书本式目录打印"));
    QCOMPARE(dialog.btPrint->text(), QStringLiteral("打印书本式目录"));
    QCOMPARE(dialog.btPrint1->text(), QStringLiteral("生成书本式目录文件"));
    // Both outputs are enabled and disabled together.
    const auto enabled = [&dialog] {
        return dialog.btPrint->isEnabled() && dialog.btPrint1->isEnabled();
    };
    const auto disabled = [&dialog] {
        return !dialog.btPrint->isEnabled() && !dialog.btPrint1->isEnabled();
    };
    QVERIFY(disabled());
    dialog.btRefresh->click();  // 当日 finds the item of today
    QVERIFY(enabled());
    dialog.rdbMonth->click();
    QVERIFY(disabled());
    dialog.btRefresh->click();
    QVERIFY(enabled());
    dialog.cbType->setCurrentIndex(2);
    QVERIFY(disabled());
    dialog.btRefresh->click();  // nothing of type 2: stays disabled
    QVERIFY(disabled());
    dialog.cbType->setCurrentIndex(1);
    dialog.btRefresh->click();
    QVERIFY(enabled());
    dialog.rsbSelDate->click();
    dialog.btRefresh->click();
    QVERIFY(enabled());
    dialog.dtEnd->setDate(QDate(2002, 5, 16));
    QVERIFY(disabled());
}

void TestBookFormReport::printPreviewsTheRefreshedSelection() {
    world->openDatabase();
    addItem(1, 1, QStringLiteral("甲"), "2002-05-17 09:00:00");
    addItem(2, 2, QStringLiteral("乙"), "2002-04-17 09:00:00");
    QList<ReportDocument> shown;
    // The preview handler lays out the job it is given, so the test sees exactly what would be
    // previewed.
    ReportOutput::setPreviewHandler([&shown](const ReportJob& job) { shown << job.layout(); });
    TMediaSBP dialog;
    dialog.rdbAllDate->click();
    dialog.cbType->setCurrentIndex(2);
    dialog.btRefresh->click();
    dialog.btPrint->click();
    // The prompt to load A4 paper is the only message shown, and it comes before the preview.
    QCOMPARE(world->messages().texts(),
             QStringList{QStringLiteral("请准备好打印机，纸大小为【A4】打印纸")});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().detailCount, 1);
    QVERIFY(shown.first().texts().contains(QStringLiteral("乙； -  ")));
    QVERIFY(dialog.lbWait->isHidden());
}

void TestBookFormReport::fileOfTheRefreshedSelection() {
    world->openDatabase();
    addItem(1, 1, QStringLiteral("甲"), "2002-05-17 09:00:00");
    addItem(2, 1, QStringLiteral("乙"), "2002-05-01 09:00:00");
    // Blank text, which the file command refuses before writing anything.
    QString answer = QStringLiteral("  ");
    FileDialogs::setSaveHandler([&answer](const QString&, const QString&) { return answer; });
    TMediaSBP dialog;
    dialog.btRefresh->click();  // 当日: item 1 only
    dialog.btPrint1->click();
    QCOMPARE(world->messages().texts(), QStringList{QString::fromUtf8(kBadFileName)});
    world->messages().clear();

    // No default extension in this dialog: the name is taken as typed.
    answer = world->dir() + QStringLiteral("/目录");
    dialog.btPrint1->click();
    QVERIFY(world->messages().shown.isEmpty());
    QFile file(answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(file.readAll());
    // GBK with CR LF, starting with item 1's call number. The title line has only separators after
    // the name because that item has no author, publisher or date.
    QVERIFY(text.startsWith(QStringLiteral("K1\r\n甲； -  \r\n12.50元  共45分钟  数量：1\r\n")));
    QVERIFY(!text.contains(QStringLiteral("乙")));
    QVERIFY(dialog.lbWait->isHidden());
}

QTEST_MAIN(TestBookFormReport)
#include "tst_bookformreport.moc"
