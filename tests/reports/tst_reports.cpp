/*
 * Tests the report layer from the date-range rules to the printed page. It checks the SQL built
 * for the inventory report TMediaQD and the workload report TUserWork, and the documents they lay
 * out. It covers the TMediaQDP and TUserWorkP dialogs, whose print buttons are enabled only by a
 * refresh. It reads PDF output back through pdftotext and pdffonts, and exercises the paging, PDF
 * export and zoom of TReportPreview. init pins the clock to a fixed morning so that today and the
 * printed time are known. cleanup clears any output and save-dialog handlers a test installed,
 * unpins the clock and drops the world. Tests that need a server take their rows from
 * addBackendRows and run once per backend.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "core/modal.h"
#include "print/mediaqd.h"
#include "print/reportjob.h"
#include "print/userwork.h"
#include "reports/mediaqdp.h"
#include "reports/reportoutput.h"
#include "reports/reportpreview.h"
#include "reports/userworkp.h"
#include "support/testsupport.h"

namespace {

// The paper notice the inventory print shows before its preview.
const QString kPaper = QStringLiteral("请准备好打印机，纸大小为【A4】打印纸");

// Four items of two media types around the cataloguing day 2002-05-17.
void addItems() {
    // The rows test edge cases: times of 23:59 on the day and 00:00 on the next day probe the
    // whole-day bounds; prices of 1234.5, 0.1, 19.99 and 0 probe the money formatting; two users
    // give two workload rows.
    const QStringList rows = {
        "1, 3, 'J6/1', 'ISRC CN-1', '梁祝', '俞丽拿', '中国唱片总公司', 2, 1234.5, 45, "
        "'2002-05-01 08:00:00', '001 张三'",
        "2, 3, 'J6/2', 'ISRC CN-2', '茶馆', '老舍', '中国唱片总公司', 1, 0.1, 30, "
        "'2002-05-17 23:59:00', '002 李四'",
        "3, 5, 'K20/3', 'ISRC CN-3', '史记', '司马迁', '中央电视台', 3, 19.99, 120, "
        "'2002-05-18 00:00:00', '001 张三'",
        "4, 5, 'K20/4', 'ISRC CN-4', '论语', '孔子', '中央电视台', 1, 0, 60, "
        "'2002-04-30 12:00:00', '001 张三'"};
    for (const QString& row : rows)
        execDirect(
            "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, bm_name, "
            "bm_author, bm_publish, bm_number, bm_price, bm_long, bm_date, bm_user) values (" +
            row + ")");
}

// The texts of a laid-out report that show its structure, page by page.
QStringList structure(const ReportDocument& doc) {
    // Keeps only group headings, column heading, subtotal and total labels, total figures and page
    // numbers, so the tests can compare a report's shape without its detail lines.
    QStringList out;
    for (const ReportPage& page : doc.pages)
        for (const QString& text : page.texts())
            if (text.startsWith("类别：") || text == "媒体名称" || text == "小计" ||
                text == "共计" || text.endsWith("种") || text.endsWith("件") ||
                text.endsWith("元") || text.endsWith("分钟") || text.startsWith("第"))
                out << text;
    return out;
}

// A dialog with a second output of the same selection, the way the book-form
// dialog adds its text file button.
class TwoOutputs : public TDateRangeDialog {
public:
    TwoOutputs()
        : TDateRangeDialog("two", "打印", nullptr), btPrint1(new QPushButton("文件", this)) {
        // Registers the button through addOutputButton before finishLayout;
        // secondOutputFollowsPrint shows that this ties its enabled state to btPrint's.
        addOutputButton(btPrint1);
        finishLayout();
    }
    QPushButton* btPrint1;

protected:
    SqlText selectionSql() const override { return TUserWork::selectionSql(globalReportRange()); }
    void printReport() override {}
};

}  // namespace

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dateRules_data();
    void dateRules();
    void inventoryStatement_data();
    void inventoryStatement();
    void workloadStatement();
    void typeEntries();

    void inventoryGroupsAndTotals_data();
    void inventoryGroupsAndTotals();
    void inventoryRangeSelectsWholeDays_data();
    void inventoryRangeSelectsWholeDays();
    void emptyInventoryPrintsHeadingsAndTotals();
    void workloadNumbersCataloguers_data();
    void workloadNumbersCataloguers();

    void printEnabledOnlyAfterRefresh_data();
    void printEnabledOnlyAfterRefresh();
    void secondOutputFollowsPrint();
    void refreshErrorShownAsDatabaseSaysIt();
    void printShowsPaperNoticeThenPreview();

    void pdfReadsBackWithChineseText();
    void pdfLeavesNoFileOnFailure();
    void previewShowsFirstPageBeforeTheLast();
    void previewExportsPdfAndSaysNoPrinter();
    void previewOpensAtItsZoom();

private:
    std::unique_ptr<TestWorld> world_;
};

void TestReports::init() {
    world_ = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2002, 5, 17), QTime(10, 0)));
}

// Tests may install preview, print or save handlers of their own; clearing them here keeps them
// out of later tests.
void TestReports::cleanup() {
    ReportOutput::setPreviewHandler({});
    ReportOutput::setPrintHandler({});
    FileDialogs::setSaveHandler({});
    Clock::unpin();
    world_.reset();
}

// The upper date line is exclusive and falls on the day after the range end. A month range ending
// on the last day of February therefore yields a bound on the first of March, and one ending on
// the last day of December rolls into the next year. All gives invalid dates, no lines and an
// empty range text.
void TestReports::dateRules_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("rangeText");
    const QDate d17(2002, 5, 17);
    const QDate picked1(2002, 3, 1), picked2(2002, 3, 31);
    QTest::newRow("today") << d17 << int(RangeChoice::Today) << d17 << d17
                           << QStringList{"  and bm_date>='2002-05-17' ",
                                          "  and bm_date<'2002-05-18' "}
                           << "编目日期：2002-05-17到2002-05-17";
    QTest::newRow("month") << d17 << int(RangeChoice::Month) << QDate(2002, 5, 1) << d17
                           << QStringList{"  and bm_date>='2002-05-01' ",
                                          "  and bm_date<'2002-05-18' "}
                           << "编目日期：2002-05-01到2002-05-17";
    QTest::newRow("month at month end")
        << QDate(2002, 2, 28) << int(RangeChoice::Month) << QDate(2002, 2, 1) << QDate(2002, 2, 28)
        << QStringList{"  and bm_date>='2002-02-01' ", "  and bm_date<'2002-03-01' "}
        << "编目日期：2002-02-01到2002-02-28";
    QTest::newRow("month at year end")
        << QDate(2002, 12, 31) << int(RangeChoice::Month) << QDate(2002, 12, 1)
        << QDate(2002, 12, 31)
        << QStringList{"  and bm_date>='2002-12-01' ", "  and bm_date<'2003-01-01' "}
        << "编目日期：2002-12-01到2002-12-31";
    QTest::newRow("all") << d17 << int(RangeChoice::All) << QDate() << QDate() << QStringList()
                         << "";
    QTest::newRow("period") << d17 << int(RangeChoice::Period) << picked1 << picked2
                            << QStringList{"  and bm_date>='2002-03-01' ",
                                           "  and bm_date<'2002-04-01' "}
                            << "编目日期：2002-03-01到2002-03-31";
    // A period whose begin is after its end is kept as picked rather than swapped, so its two
    // bounds select nothing.
    QTest::newRow("period begin after end")
        << d17 << int(RangeChoice::Period) << picked2 << picked1
        << QStringList{"  and bm_date>='2002-03-31' ", "  and bm_date<'2002-03-02' "}
        << "编目日期：2002-03-31到2002-03-01";
}

void TestReports::dateRules() {
    QFETCH(QDate, today);
    QFETCH(int, choice);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QStringList, lines);
    QFETCH(QString, rangeText);
    // The picked dates are not columns of the table; a row tag containing "after" selects them in
    // reverse order.
    const bool swapped = QString(QTest::currentDataTag()).contains("after");
    const QDate pickedBegin = swapped ? QDate(2002, 3, 31) : QDate(2002, 3, 1);
    const QDate pickedEnd = swapped ? QDate(2002, 3, 1) : QDate(2002, 3, 31);
    // Every row receives the same picked dates; only the Period rows expect them back.
    const ReportRange range = rangeFor(RangeChoice(choice), today, pickedBegin, pickedEnd);
    QCOMPARE(range.begin, begin);
    QCOMPARE(range.end, end);
    // dateLines puts the given prefix before each bound.
    QCOMPARE(dateLines(range, "  and "), lines);
    QCOMPARE(rangeLine(range), rangeText);
}

// A type entry of the form code:name becomes bm_jiezhi=code, placed after any date lines. A free
// list condition is wrapped in parentheses the same way.
void TestReports::inventoryStatement_data() {
    QTest::addColumn<ReportRange>("range");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("middle");
    const QStringList dates{"  and bm_date>='2002-05-17' ", "  and bm_date<'2002-05-18' "};
    const ReportRange today{QDate(2002, 5, 17), QDate(2002, 5, 17)};
    QTest::newRow("all, every type") << ReportRange{} << "" << QStringList();
    QTest::newRow("today") << today << "" << dates;
    QTest::newRow("today, type 2")
        << today << typeCondition("2:录音带") << (dates + QStringList{"  and (bm_jiezhi=2)"});
    QTest::newRow("all, type 12") << ReportRange{} << typeCondition("12:其他")
                                  << QStringList{"  and (bm_jiezhi=12)"};
    QTest::newRow("list condition")
        << ReportRange{} << "bm_name like '%史%'" << QStringList{"  and (bm_name like '%史%')"};
}

void TestReports::inventoryStatement() {
    QFETCH(ReportRange, range);
    QFETCH(QString, condition);
    QFETCH(QStringList, middle);
    // The statement's head and its ordering by type and then code stay fixed; only the middle
    // lines vary with range and condition.
    const QStringList expected = QStringList{"select bm_code,jz_type,bm_bookno,bm_bookid,",
                                             "        bm_name,bm_author,bm_publish,bm_pdate,",
                                             "        bm_number,bm_price,bm_long,bm_subject,",
                                             "        bm_link,bm_date,bm_user ",
                                             "from lib_bianma,lib_jiezhilx ",
                                             "where bm_jiezhi=jz_id "} +
                                 middle + QStringList{"order by jz_type,bm_code "};
    QCOMPARE(TMediaQD::selectionSql(range, condition).lines(), expected);
}

void TestReports::workloadStatement() {
    // Without a range there is no where clause; with one, the first date line opens with where
    // rather than and.
    QCOMPARE(TUserWork::selectionSql({}).lines(),
             QStringList({"select bm_user,count(*) as iC ", "from lib_bianma ", "group by bm_user ",
                          "order by bm_user "}));
    QCOMPARE(TUserWork::selectionSql({QDate(2002, 5, 1), QDate(2002, 5, 31)}).lines(),
             QStringList({"select bm_user,count(*) as iC ", "from lib_bianma ",
                          "where bm_date>='2002-05-01' ", "  and bm_date<'2002-06-01' ",
                          "group by bm_user ", "order by bm_user "}));
}

void TestReports::typeEntries() {
    world_->openDatabase();
    TMediaQDP dialog;
    // There are ten entries: the all entry at index 0, then nine numbered types.
    QCOMPARE(dialog.cbType->count(), 10);
    QCOMPARE(dialog.cbType->currentText(), QStringLiteral("全部影音资料类别"));
    QCOMPARE(dialog.cbType->itemText(1), QStringLiteral("1:录像带"));
    QCOMPARE(dialog.cbType->itemText(9), QStringLiteral("9:其他"));
    QCOMPARE(typeCondition("全部影音资料类别"), QString());
    // The text before the colon must be a number; otherwise typeCondition throws InputError
    // instead of placing that text in the SQL.
    QVERIFY_THROWS_EXCEPTION(InputError, typeCondition("x; drop table lib_user:1"));
}

void TestReports::inventoryGroupsAndTotals_data() {
    addBackendRows();
}

void TestReports::inventoryGroupsAndTotals() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    addItems();
    const ReportDocument doc = TMediaQD::create({}, QString(), "澜驿中学").layout();
    QCOMPARE(doc.pages.size(), 1);
    // Price totals count copies, while minute totals do not. For type 3: 2+1 = 3 copies, 1234.5*2
    // + 0.1*1 = 2,469.10 and 45+30 = 75 minutes. For type 5: 3+1 = 4 copies, 19.99*3 + 0 = 59.97
    // and 120+60 = 180 minutes. The totals are therefore 7 copies, 2,529.07 and 255 minutes.
    QCOMPARE(structure(doc), QStringList({"类别：CD激光唱盘",
                                          "媒体名称",
                                          "小计",
                                          "2种",
                                          "3件",
                                          "2,469.10元",
                                          "75分钟",
                                          "类别：DVD视频光盘",
                                          "媒体名称",
                                          "小计",
                                          "2种",
                                          "4件",
                                          "59.97元",
                                          "180分钟",
                                          "共计",
                                          "4种",
                                          "7件",
                                          "2,529.07元",
                                          "255分钟",
                                          "第1页"}));
    const QStringList texts = doc.texts();
    // Items in type order, then by code; each line as printed.
    QVERIFY(texts.indexOf("梁祝") < texts.indexOf("茶馆"));
    QVERIFY(texts.indexOf("茶馆") < texts.indexOf("史记"));
    QVERIFY(texts.contains("1,234.50"));
    QVERIFY(texts.contains(".10"));
    QVERIFY(texts.contains(".00"));
    QVERIFY(texts.contains("2002-05-17"));
    QVERIFY(texts.contains("澜驿中学"));
    QVERIFY(texts.contains("影音资料目录清单"));
    QVERIFY(texts.contains("澜驿影音资料管理系统2002版"));
    QVERIFY(texts.contains("打印时间：2002-05-17 10:00:00"));
    QCOMPARE(texts.count(""), 1);  // the empty range line of "全部"
    // Landscape A4 without a printer; the page number at the right margin.
    QCOMPARE(doc.pages[0].size, QSizeF(297, 210));
    QCOMPARE(doc.pages[0].findText("第1页")->rect.right(), 287.0);
}

void TestReports::inventoryRangeSelectsWholeDays_data() {
    addBackendRows();
}

void TestReports::inventoryRangeSelectsWholeDays() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    addItems();
    const auto names = [](const ReportRange& range, const QString& condition = {}) {
        QStringList found;
        for (const QString& t : TMediaQD::create(range, condition, {}).layout().texts())
            if (QStringList({"梁祝", "茶馆", "史记", "论语"}).contains(t)) found << t;
        return found;
    };
    const QDate d17(2002, 5, 17);
    // Item 2 at 23:59 falls inside a single-day range, while item 3 at midnight of the next day
    // needs an end on that next day. A begin after the end finds nothing.
    QCOMPARE(names({d17, d17}), QStringList({"茶馆"}));
    QCOMPARE(names({QDate(2002, 5, 1), d17}), QStringList({"梁祝", "茶馆"}));
    QCOMPARE(names({d17, QDate(2002, 5, 18)}), QStringList({"茶馆", "史记"}));
    QCOMPARE(names({QDate(2002, 5, 18), d17}), QStringList());
    QCOMPARE(names({}, typeCondition("5:DVD视频光盘")), QStringList({"史记", "论语"}));
    const ReportDocument doc = TMediaQD::create({QDate(2002, 5, 1), d17}, {}, {}).layout();
    QVERIFY(doc.texts().contains("编目日期：2002-05-01到2002-05-17"));
}

void TestReports::emptyInventoryPrintsHeadingsAndTotals() {
    world_->openDatabase();
    const ReportDocument doc =
        TMediaQD::create({QDate(2002, 5, 17), QDate(2002, 5, 17)}, {}, "澜驿中学").layout();
    QCOMPARE(doc.pages.size(), 1);
    // With no rows the report keeps its title, range line and zero totals on a single page, with
    // no group headings.
    QCOMPARE(structure(doc), QStringList({"共计", "0种", "0件", "0.00元", "0分钟", "第1页"}));
    QVERIFY(doc.texts().contains("影音资料目录清单"));
    QVERIFY(doc.texts().contains("编目日期：2002-05-17到2002-05-17"));
}

void TestReports::workloadNumbersCataloguers_data() {
    addBackendRows();
}

void TestReports::workloadNumbersCataloguers() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    addItems();
    const ReportDocument all = TUserWork::create({}, "澜驿中学").layout();
    QCOMPARE(all.pages[0].size, QSizeF(210, 297));
    QStringList texts = all.texts();
    const int header = int(texts.indexOf("目录数"));
    // Each workload row is a sequence number, a cataloguer and a count. User 001 catalogued items
    // 1, 3 and 4 and user 002 item 2, giving the total of 4.
    QCOMPARE(texts.mid(header + 1, 6), QStringList({"1", "001 张三", "3", "2", "002 李四", "1"}));
    QCOMPARE(texts.mid(header + 7, 2), QStringList({"共计", "4"}));
    QVERIFY(texts.contains("影音管理个人工作量统计表"));
    // This range drops item 3, dated a day after its end, and item 4, dated before its begin, so
    // the total is 2.
    texts = TUserWork::create({QDate(2002, 5, 1), QDate(2002, 5, 17)}, {}).layout().texts();
    QVERIFY(texts.contains("编目日期：2002-05-01到2002-05-17"));
    QCOMPARE(texts.mid(texts.indexOf("共计"), 2), QStringList({"共计", "2"}));
}

void TestReports::printEnabledOnlyAfterRefresh_data() {
    addBackendRows();
}

void TestReports::printEnabledOnlyAfterRefresh() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    addItems();
    TMediaQDP dialog;
    QVERIFY(dialog.rdbToday->isChecked());
    QVERIFY(!dialog.btPrint->isEnabled());
    QVERIFY(dialog.lbWait->isHidden());
    // The period pickers start hidden but are already set to the first of the month and today.
    QVERIFY(dialog.dtBegin->isHidden() && dialog.dtEnd->isHidden());
    QCOMPARE(dialog.dtBegin->date(), QDate(2002, 5, 1));
    QCOMPARE(dialog.dtEnd->date(), QDate(2002, 5, 17));
    // After each refresh the wait label must be hidden again, whatever the outcome.
    const auto refresh = [&] {
        dialog.btRefresh->click();
        QVERIFY(dialog.lbWait->isHidden());
    };
    refresh();  // 当日: one item
    QVERIFY(dialog.btPrint->isEnabled());
    QCOMPARE(dialog.DBGrid1->model()->rowCount(), 1);
    // Asks the header for the column shown first, which need not be logical column 0.
    const int first = dialog.DBGrid1->horizontalHeader()->logicalIndex(0);
    QCOMPARE(dialog.DBGrid1->model()->headerData(first, Qt::Horizontal).toString(), "媒体名称");
    QCOMPARE(dialog.DBGrid1->columnWidth(first), 192);

    // Every selection control disables printing until the next refresh.
    const QList<std::function<void()>> changes = {
        [&] { dialog.rdbMonth->click(); },
        [&] { dialog.rdbAllDate->click(); },
        [&] { dialog.rsbSelDate->click(); },
        [&] { dialog.dtBegin->setDate(QDate(2002, 5, 2)); },
        [&] { dialog.dtEnd->setDate(QDate(2002, 5, 18)); },
        [&] { dialog.cbType->setCurrentIndex(3); },
        [&] { dialog.rdbToday->click(); },
    };
    // Each change is made straight after a refresh that enabled printing, so every change is
    // checked on its own.
    for (const auto& change : changes) {
        refresh();
        QVERIFY(dialog.btPrint->isEnabled());
        change();
        QVERIFY(!dialog.btPrint->isEnabled());
    }
    // The period pickers show only with 指定时间段.
    dialog.rsbSelDate->click();
    QVERIFY(!dialog.dtBegin->isHidden() && !dialog.lbEnd->isHidden());
    dialog.rdbMonth->click();
    QVERIFY(dialog.dtBegin->isHidden() && dialog.lbEnd->isHidden());

    // Type 3 in May up to today: items 1 and 2; the hand-over text carries the type.
    dialog.cbType->setCurrentIndex(3);
    refresh();
    QCOMPARE(dialog.DBGrid1->model()->rowCount(), 2);
    QCOMPARE(globals().handOver, QStringLiteral("bm_jiezhi=3"));
    QCOMPARE(globals().reportBegin, QDate(2002, 5, 1));
    // A refresh that finds nothing leaves printing as it was.
    dialog.cbType->setCurrentIndex(1);
    dialog.btRefresh->click();
    QCOMPARE(dialog.DBGrid1->model()->rowCount(), 0);
    QVERIFY(!dialog.btPrint->isEnabled());
    QVERIFY(world_->messages().shown.isEmpty());

    TUserWorkP workload;
    QCOMPARE(workload.btPrint->text(), QStringLiteral("打印"));
    workload.rdbAllDate->click();
    workload.btRefresh->click();
    QVERIFY(workload.btPrint->isEnabled());
    QCOMPARE(workload.DBGrid1->model()->rowCount(), 2);
    QCOMPARE(workload.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), "目录数");
    // With all dates selected, the published begin is an invalid QDate.
    QCOMPARE(globals().reportBegin, QDate());
}

void TestReports::secondOutputFollowsPrint() {
    world_->openDatabase();
    addItems();
    TwoOutputs dialog;
    QVERIFY(!dialog.btPrint1->isEnabled());
    dialog.btRefresh->click();
    QVERIFY(dialog.btPrint->isEnabled() && dialog.btPrint1->isEnabled());
    dialog.rdbMonth->click();
    QVERIFY(!dialog.btPrint->isEnabled() && !dialog.btPrint1->isEnabled());
}

void TestReports::refreshErrorShownAsDatabaseSaysIt() {
    world_->openDatabase();
    execDirect("drop table lib_bianma");
    TUserWorkP dialog;
    dialog.btRefresh->click();
    QCOMPARE(world_->messages().shown.size(), 1);
    // The message carries the database's own error text, which names the dropped table; the failed
    // refresh still hides the wait label.
    QVERIFY2(world_->messages().lastText().contains("lib_bianma"),
             qPrintable(world_->messages().lastText()));
    QVERIFY(!dialog.btPrint->isEnabled());
    QVERIFY(dialog.lbWait->isHidden());
}

void TestReports::printShowsPaperNoticeThenPreview() {
    world_->openDatabase();
    addItems();
    globals().schoolName = "澜驿中学";
    QStringList previewed;
    ReportOutput::setPreviewHandler([&](const ReportJob& job) {
        // The check runs inside the handler, so it proves the paper notice was shown before the
        // preview opened.
        QVERIFY(world_->messages().texts() == QStringList{kPaper});
        previewed << job.title << job.layout().texts().filter("编目日期");
    });
    TMediaQDP dialog;
    dialog.rdbMonth->click();
    dialog.btRefresh->click();
    dialog.btPrint->click();
    QCOMPARE(previewed, QStringList({"影音资料目录清单", "编目日期：2002-05-01到2002-05-17"}));
    QCOMPARE(world_->messages().shown.first().caption, QStringLiteral("提示信息"));
    QVERIFY(dialog.lbWait->isHidden());
}

void TestReports::pdfReadsBackWithChineseText() {
    world_->openDatabase();
    addItems();
    const QString path = world_->dir() + "/清单.pdf";
    const ReportWritten written =
        ReportOutput::writePdf(TMediaQD::create({}, {}, "澜驿中学"), path);
    QCOMPARE(written.pages, 1);
    // details counts the four detail rows of addItems.
    QCOMPARE(written.details, 4);
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    QVERIFY2(pdftotext.waitForFinished(30000), "pdftotext (poppler-utils) is needed");
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expected :
         {"澜驿中学", "影音资料目录清单", "类别：CD激光唱盘", "梁祝", "中国唱片总公司", "J6/1",
          "1,234.50", "2,529.07元", "255分钟", "共计", "打印时间：2002-05-17 10:00:00",
          "澜驿影音资料管理系统2002版", "第1页"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + " missing in:\n" + text));
    // Positions: the page number ends at the right margin, 287 mm from the
    // paper's left edge (pdftotext gives points).
    QProcess boxes;
    boxes.start("pdftotext", {"-bbox", path, "-"});
    QVERIFY(boxes.waitForFinished(30000));
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpressionMatch pageNumber =
        QRegularExpression(R"re(xMax="([0-9.]+)"[^>]*>第1)re").match(html);
    QVERIFY2(pageNumber.hasMatch(), qPrintable(html.right(600)));
    // The expected position is 287 mm converted to points, 287 / 25.4 * 72 ≈ 813.5, with a
    // tolerance of 1.5 pt.
    QVERIFY2(qAbs(pageNumber.captured(1).toDouble() - 287 / 25.4 * 72) < 1.5,
             qPrintable(pageNumber.captured(1)));
    QProcess fonts;
    fonts.start("pdffonts", {path});
    QVERIFY(fonts.waitForFinished(30000));
    const QString fontList = QString::fromUtf8(fonts.readAllStandardOutput());
    QVERIFY2(fontList.contains("LanyiSerifCJK") && fontList.contains("LanyiSansCJK"),
             qPrintable(fontList));
    // The first two lines of pdffonts output are its header; each font line after them must
    // contain a yes column.
    for (const QString& line : fontList.split('\n').mid(2))
        if (!line.trimmed().isEmpty()) QVERIFY2(line.contains(" yes "), qPrintable(line));
}

void TestReports::pdfLeavesNoFileOnFailure() {
    world_->openDatabase();
    addItems();
    const QString path = world_->dir() + "/out.pdf";
    QVERIFY_THROWS_EXCEPTION(
        DbError, ReportOutput::writePdf(TMediaQD::create({}, "no_such_column=1", {}), path));
    QVERIFY_THROWS_EXCEPTION(
        ReportOutputError,
        ReportOutput::writePdf(TMediaQD::create({}, {}, {}), world_->dir() + "/no/such/dir/x.pdf"));
    // The pattern also matches names that merely start with .pdf or out, so no partial output from
    // either failure may remain.
    QVERIFY(QDir(world_->dir()).entryList({"*.pdf*", "out*"}, QDir::Files).isEmpty());
    // An earlier file of that name stays as it was.
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // A failed write must leave the existing file's contents untouched.
    QVERIFY_THROWS_EXCEPTION(
        DbError, ReportOutput::writePdf(TMediaQD::create({}, "no_such_column=1", {}), path));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
}

void TestReports::previewShowsFirstPageBeforeTheLast() {
    // About 2 000 pages of rows held in memory.
    QVector<QVariantList> rows;
    // The rows are built in memory so the test needs no database; i % 5 makes some copy counts
    // zero.
    for (int i = 0; i < 70000; ++i)
        rows.append({i < 35000 ? "CD激光唱盘" : "DVD视频光盘", QString("节目%1").arg(i), i % 5,
                     12.5, 30, "2002-05-17", "001 张三"});
    ReportJob job = TMediaQD::create({}, {}, "澜驿中学");
    // The lambda holds its own copy of rows, so each call returns a fresh MemoryRows over the same
    // data.
    job.rows = [rows] {
        return std::make_unique<MemoryRows>(
            QStringList{"jz_type", "bm_name", "bm_number", "bm_price", "bm_long", "bm_date",
                        "bm_user"},
            rows);
    };
    QElapsedTimer timer;
    timer.start();
    TReportPreview preview(job);
    // Opening within a second with fewer than 100 pages known means the preview lays out pages
    // only as far as it needs.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(preview.shownPage().texts().contains("节目0"));
    QVERIFY(!preview.pages().complete());
    QVERIFY(preview.pages().knownPages() < 100);
    preview.btNext->click();
    QCOMPARE(preview.currentPage(), 2);
    preview.btPrior->click();
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(!preview.btPrior->isEnabled());
    // Jumping to the last page forces the whole layout; every one of the 70000 rows counts as one
    // title in the totals, copies or not.
    preview.btLast->click();
    QVERIFY(preview.pages().complete());
    QVERIFY2(preview.pages().knownPages() > 1900,
             qPrintable(QString::number(preview.pages().knownPages())));
    QCOMPARE(preview.currentPage(), preview.pages().knownPages());
    QVERIFY(preview.shownPage().texts().contains("共计"));
    QVERIFY(preview.shownPage().texts().contains("70000种"));
    QVERIFY(!preview.btNext->isEnabled());
}

void TestReports::previewExportsPdfAndSaysNoPrinter() {
    world_->openDatabase();
    addItems();
    TReportPreview preview(TUserWork::create({}, {}));
    QStringList asked;
    FileDialogs::setSaveHandler([&](const QString& caption, const QString& suggested) {
        asked << caption << suggested;
        return world_->dir() + "/workload.pdf";
    });
    preview.btPdf->click();
    // The suggested file name is the report title with .pdf added.
    QCOMPARE(asked, QStringList({"导出PDF", "影音管理个人工作量统计表.pdf"}));
    QVERIFY(QFileInfo(world_->dir() + "/workload.pdf").size() > 1000);
    // Returning an empty path acts as a cancel: no file is written and no message appears.
    FileDialogs::setSaveHandler([](const QString&, const QString&) { return QString(); });
    preview.btPdf->click();  // cancelled: nothing more
    QVERIFY(world_->messages().shown.isEmpty());
    // The no-printer check only runs on machines with no printers at all.
    if (!QPrinterInfo::availablePrinters().isEmpty()) return;
    preview.btPrint->click();
    QCOMPARE(world_->messages().texts(), QStringList{ReportOutput::kNoPrinter});
}

void TestReports::previewOpensAtItsZoom() {
    world_->openDatabase();
    addItems();
    TReportPreview preview(TUserWork::create({}, {}));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.cbZoom->currentText(), QStringLiteral("页宽"));
    // Page 1 as it opens, before any paging: as wide as the view.
    const auto shownWidth = [&] { return preview.pageView->pixmap().width(); };
    // The page is expected to fill the viewport width minus 24 px; QTRY_VERIFY2 waits until the
    // first page has been rendered.
    const int viewWidth = preview.scrollArea->viewport()->width() - 24;
    QTRY_VERIFY2(
        qAbs(shownWidth() - viewWidth) <= 2,
        qPrintable(QStringLiteral("%1 px shown in %2 px").arg(shownWidth()).arg(viewWidth)));
    QCOMPARE(preview.currentPage(), 1);
    preview.cbZoom->setCurrentText(QStringLiteral("整页"));
    const QSize view = preview.scrollArea->viewport()->size() - QSize(24, 24);
    const QSize shown = preview.pageView->pixmap().size();
    // The whole-page zoom must fit both dimensions within 1 px and fill at least one of them to
    // within 2 px.
    QVERIFY(shown.width() <= view.width() + 1 && shown.height() <= view.height() + 1);
    QVERIFY(shown.width() >= view.width() - 2 || shown.height() >= view.height() - 2);
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
