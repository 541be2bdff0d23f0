/*
 * Each data row builds one of three print dialogs and finds its scan box, item list and view
 * button by object name. It then types codes into the box, each followed by Return. Two known
 * codes must reach the list in scan order and leave the box empty and focused. Each unknown code
 * must raise one message naming it and change nothing else. init and cleanup give every row its
 * own TestWorld and database.
 */
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "print/itemselection.h"
#include "reports/prtbookcard.h"
#include "reports/prtnots.h"
#include "reports/prttiaoma.h"
#include "support/testsupport.h"

// A desk scanner in the item selection lists of the label, card and barcode
// dialogs: the code and Enter add the item to the print list; an unknown code
// says so and leaves the box ready for the next scan.
class TestScanning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Seeds codes 1021 and 7, which differ in length, so the list's entry text must give back
    // either code through entryItemCode.
    void init();
    // Destroying the world closes the database and removes the scripted messages before the next
    // row's init runs.
    void cleanup() { world_.reset(); }

    void scanAddsToPrintList_data();
    void scanAddsToPrintList();

private:
    std::unique_ptr<TestWorld> world_;
};

void TestScanning::init() {
    world_ = std::make_unique<TestWorld>();
    world_->openDatabase();
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, "
                       "bm_number, bm_date) values (1021, 1, 'I247.5/123', '红楼梦', 3, "
                       "'2025-03-14 10:00:00')"));
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, "
                       "bm_number, bm_date) values (7, 1, 'G4/1', '西游记', 1, "
                       "'2025-03-14 10:00:00')"));
}

void TestScanning::scanAddsToPrintList_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("spine labels") << "TPrtNoTS";
    QTest::newRow("catalogue cards") << "TPrtBookCard";
    QTest::newRow("barcode labels") << "TPrtTiaoMa";
}

void TestScanning::scanAddsToPrintList() {
    QFETCH(QString, dialog);
    std::unique_ptr<QDialog> screen;
    if (dialog == QLatin1String("TPrtNoTS")) screen = std::make_unique<TPrtNoTS>();
    if (dialog == QLatin1String("TPrtBookCard")) screen = std::make_unique<TPrtBookCard>();
    if (dialog == QLatin1String("TPrtTiaoMa")) screen = std::make_unique<TPrtTiaoMa>();
    screen->show();
    // The key clicks and the focusWidget checks below only work once the dialog is the active
    // window.
    QApplication::setActiveWindow(screen.get());
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    auto* scan = screen->findChild<QLineEdit*>("edScan");
    auto* list = screen->findChild<QListWidget*>("cklbBook");
    auto* view = screen->findChild<QPushButton*>("bbtView");
    QVERIFY(scan && list && view);
    // The list is still empty here, so there is nothing to view yet.
    QVERIFY(!view->isEnabled());

    // Types as a scanner does: the code's characters, then Return to end the code.
    const auto scanCode = [&](const QString& code) {
        scan->setFocus();
        QTest::keyClicks(scan, code);
        QTest::keyClick(scan, Qt::Key_Return);
    };
    scanCode(QStringLiteral("1021"));
    scanCode(QStringLiteral("7"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(ItemSelection::entryItemCode(list->item(0)->text()), 1021);
    QCOMPARE(ItemSelection::entryItemCode(list->item(1)->text()), 7);
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);
    // The entry scanned last, row 1, is the one that is ticked and made current.
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(view->isEnabled());
    QVERIFY(scan->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), scan);
    QVERIFY(world_->messages().shown.isEmpty());

    // One numeric code with no row and one text that is not a number. Each must stay selected in
    // the box, so the next scan overwrites it.
    for (const QString& unknown : {QStringLiteral("404"), QStringLiteral("ISBN9787")}) {
        scanCode(unknown);
        QCOMPARE(world_->messages().lastText(),
                 QStringLiteral("没有条码为“%1”的影音资料。").arg(unknown));
        QCOMPARE(list->count(), 2);
        QCOMPARE(QApplication::focusWidget(), scan);
        QCOMPARE(scan->selectedText(), unknown);
    }
}

QTEST_MAIN(TestScanning)
#include "tst_scanning.moc"
