/*
 * Drives the label dialog TPrtNoTS and the card dialog TPrtBookCard through their named child
 * controls, clicking buttons and ticking list rows the way a user would. init builds a fresh
 * TestWorld, pins the clock, and installs ReportOutput preview and print handlers. These handlers
 * store each job's laid-out document in previewed or printed instead of showing it or sending it
 * to a printer. cleanup removes the handlers before the world is destroyed. Each test then checks
 * the notices shown, the captured pages and texts, and the rows the dialogs left in the database.
 */
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "core/clock.h"
#include "core/settingsstore.h"
#include "print/reportjob.h"
#include "reports/prtbookcard.h"
#include "reports/prtnots.h"
#include "reports/reportoutput.h"
#include "support/itemrows.h"

namespace {
// The notice the label dialog shows before any output; tests compare the shown messages with it
// exactly.
const QString kLabelNotice = QStringLiteral(
    "打印到打印机前，请先准备好打印机和打印纸，纸大小为【标签】打印纸，打印机设置为逐页打印！");
// The card dialog's notice; when printing finds no printer, it comes before
// ReportOutput::kNoPrinter.
const QString kCardNotice = QStringLiteral(
    "打印到打印机前，请先准备好打印机和打印纸，并配置好打印机有关参数(纸张为自定义，"
    "大小为长75毫米，宽150毫米)！");

// Aborts the whole run with qFatal when no child has that object name, so a renamed control fails
// at once rather than passing a null pointer on.
template <typename T>
T* child(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

// Works for push and radio buttons alike because it looks the control up as QAbstractButton.
void click(QWidget& dialog, const char* name) {
    QTest::mouseClick(child<QAbstractButton>(dialog, name), Qt::LeftButton);
}
}  // namespace

class TestPrintDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void labelPreviewPrintsTheTickedCopies();
    void labelPrintGoesStraightToThePrinter();
    void printWithoutPrinterSaysSo();
    void printOffsetIsKept();
    void cardDialogOpensInDateModeEveryTime();
    void cardsFollowTheTickedOrder_data() { addBackendRows(); }
    void cardsFollowTheTickedOrder();

private:
    // Recreated in init and reset in cleanup, so no database or message state carries from one
    // test to the next.
    std::unique_ptr<TestWorld> world;
    QList<ReportDocument> previewed;
    QList<ReportDocument> printed;
};

void TestPrintDialogs::init() {
    world = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    previewed.clear();
    printed.clear();
    // The handlers capture this and write into the two lists, so cleanup must clear them before
    // the test object can go away.
    ReportOutput::setPreviewHandler([this](const ReportJob& job) { previewed << job.layout(); });
    // Returning true makes the dialog carry on as if the printer took the job.
    ReportOutput::setPrintHandler([this](const ReportJob& job) {
        printed << job.layout();
        return true;
    });
}

// Handlers are cleared before the world is reset, so nothing registered still points at this
// test's lists.
void TestPrintDialogs::cleanup() {
    ReportOutput::setPreviewHandler({});
    ReportOutput::setPrintHandler({});
    world.reset();
}

void TestPrintDialogs::labelPreviewPrintsTheTickedCopies() {
    world->openDatabase();
    insertItem({.code = 1, .bookno = "TP311.1/45", .name = "数据结构", .copies = 5});
    insertItem({.code = 2, .bookno = "I247.5/123", .name = "红楼梦", .copies = 2});
    insertItem({.code = 3, .bookno = "G4/1", .name = "未勾选", .copies = 4});
    TPrtNoTS dialog;
    dialog.show();
    // Preview stays disabled until btSelect has filled the list.
    QVERIFY(!child<QPushButton>(dialog, "bbtView")->isEnabled());
    click(dialog, "btSelect");
    auto* list = child<QListWidget>(dialog, "cklbBook");
    QCOMPARE(list->count(), 3);  // G4/1, I247.5/123, TP311.1/45
    // Row 0 is G4/1, so only the two other items stay ticked.
    list->item(0)->setCheckState(Qt::Unchecked);
    click(dialog, "bbtView");
    QCOMPARE(world->messages().texts(), QStringList{kLabelNotice});
    QCOMPARE(previewed.size(), 1);
    QCOMPARE(previewed[0].pages.size(), 1);
    // Labels repeat once per copy: 5 for TP311.1/45, 2 for I247.5/123, none for the unticked G4/1.
    // The counted texts are the class letters split off each call number.
    QCOMPARE(previewed[0].texts().count(QStringLiteral("TP")), 5);
    QCOMPARE(previewed[0].texts().count(QStringLiteral("I")), 2);
    QCOMPARE(previewed[0].texts().count(QStringLiteral("G")), 0);
    // After this preview lib_prtno holds three rows; after the preview with nothing ticked, it
    // holds none.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno")).toInt(), 3);

    // Nothing ticked: one empty page, an empty grid.
    click(dialog, "btNotAll");
    // With nothing ticked the preview still produces a document of one page.
    click(dialog, "bbtView");
    QCOMPARE(previewed.size(), 2);
    QCOMPARE(previewed[1].pages.size(), 1);
    QVERIFY(previewed[1].texts().isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno")).toInt(), 0);
    QVERIFY(printed.isEmpty());
}

void TestPrintDialogs::labelPrintGoesStraightToThePrinter() {
    world->openDatabase();
    insertItem({.code = 1, .bookno = "TP311.1/45", .name = "数据结构", .copies = 2});
    TPrtNoTS dialog;
    dialog.show();
    click(dialog, "btSelect");
    // Printing starts at label place 24 instead of the first place.
    child<QSpinBox>(dialog, "edStart")->setValue(24);
    click(dialog, "bbtPrint");
    QCOMPARE(world->messages().texts(), QStringList{kLabelNotice});
    QVERIFY(previewed.isEmpty());
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed[0].pages.size(), 2);  // place 24 of the first sheet, then the next sheet
    // The first page holds one label, its call number split into class letters, class number and
    // the part after the slash.
    QCOMPARE(printed[0].pages[0].texts(), (QStringList{"TP", "311.1", "45"}));
}

void TestPrintDialogs::printWithoutPrinterSaysSo() {
    // Without a print handler a real default printer would receive the job, so the test runs only
    // on machines without one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer, which the test would print on");
    // With the handler cleared, ReportOutput takes the printer path and reports kNoPrinter after
    // the card notice.
    ReportOutput::setPrintHandler({});
    world->openDatabase();
    insertItem({.code = 1, .bookno = "G4/1", .name = "一", .copies = 1});
    TPrtBookCard dialog;
    dialog.show();
    click(dialog, "btSelect");
    click(dialog, "bbtPrint");
    QCOMPARE(world->messages().texts(), (QStringList{kCardNotice, ReportOutput::kNoPrinter}));
    QVERIFY(previewed.isEmpty());
}

void TestPrintDialogs::printOffsetIsKept() {
    world->openDatabase();
    insertItem({.code = 1, .bookno = "G4/1", .name = "一", .copies = 1});
    {
        // The dialog is scoped so the stored offsets are read only after it has been destroyed.
        TPrtNoTS dialog;
        dialog.show();
        QCOMPARE(child<QSpinBox>(dialog, "edOffsetX")->value(), 0);
        click(dialog, "btSelect");
        child<QSpinBox>(dialog, "edOffsetX")->setValue(15);
        child<QSpinBox>(dialog, "edOffsetY")->setValue(-4);
        click(dialog, "bbtView");
    }
    QCOMPARE(SettingsStore().value(QStringLiteral("PRINTOFFSETX")), QStringLiteral("15"));
    QCOMPARE(SettingsStore().value(QStringLiteral("PRINTOFFSETY")), QStringLiteral("-4"));
    const ReportItem* letters = previewed[0].pages[0].findText(QStringLiteral("G"));
    QVERIFY(letters);
    // The spin values enter the layout divided by ten: X 15 moves the text by +1.5 and Y -4 by
    // -0.4.
    QVERIFY(qAbs(letters->rect.center().x() - (3 + 21.9 + 1.5)) < 0.01);
    QVERIFY(qAbs(letters->rect.top() - (7 + 6.3 - 0.4)) < 0.01);

    // A new dialog, never shown, already loads the stored offsets.
    TPrtNoTS again;
    QCOMPARE(child<QSpinBox>(again, "edOffsetX")->value(), 15);
    QCOMPARE(child<QSpinBox>(again, "edOffsetY")->value(), -4);
}

void TestPrintDialogs::cardDialogOpensInDateModeEveryTime() {
    TPrtBookCard dialog;
    dialog.show();
    QVERIFY(child<QRadioButton>(dialog, "rbtDate")->isChecked());
    QVERIFY(child<QGroupBox>(dialog, "grpDate")->isVisible());
    QCOMPARE(child<QLabel>(dialog, "Label7")->text(),
             QStringLiteral("张为自定义，大小为长75毫米，宽150毫米。"));
    click(dialog, "rbtAll");
    QVERIFY(!child<QGroupBox>(dialog, "grpDate")->isVisible());
    QVERIFY(!child<QGroupBox>(dialog, "grpbWhere")->isVisible());
    // Hiding and showing again resets the mode to date even though rbtAll was chosen; grpbWhere
    // stays hidden in both modes.
    dialog.hide();
    dialog.show();
    QVERIFY(child<QRadioButton>(dialog, "rbtDate")->isChecked());
    QVERIFY(child<QGroupBox>(dialog, "grpDate")->isVisible());
    QVERIFY(!child<QGroupBox>(dialog, "grpbWhere")->isVisible());
}

void TestPrintDialogs::cardsFollowTheTickedOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    for (int code = 1; code <= 9; ++code)
        insertItem({.code = code,
                    .bookno = QStringLiteral("G4/%1").arg(code),
                    .name = QStringLiteral("题名%1").arg(code),
                    .copies = 3});
    TPrtBookCard dialog;
    dialog.show();
    click(dialog, "rbtAll");
    click(dialog, "btSelect");
    auto* list = child<QListWidget>(dialog, "cklbBook");
    QCOMPARE(list->count(), 9);
    click(dialog, "btNotAll");
    // Rows are zero-based after btNotAll, so this ticks G4/2, G4/5 and G4/9.
    for (const int row : {1, 4, 8}) list->item(row)->setCheckState(Qt::Checked);
    click(dialog, "bbtView");
    QCOMPARE(world->messages().texts(), QStringList{kCardNotice});
    QCOMPARE(previewed.size(), 1);
    QCOMPARE(previewed[0].pages.size(), 3);  // one card an item, whatever its copies
    QStringList callNumbers;
    // Each card's first text is its call number.
    for (const ReportPage& page : previewed[0].pages) callNumbers << page.texts().first();
    QCOMPARE(callNumbers, (QStringList{"G4/2", "G4/5", "G4/9"}));
    // lib_sprtno records the tick order: the third ticked item, code 9, has pt_order 3.
    QCOMPARE(scalar(QStringLiteral("select pt_code from lib_sprtno where pt_order=3")).toInt(), 9);
}

QTEST_MAIN(TestPrintDialogs)
#include "tst_printdialogs.moc"
