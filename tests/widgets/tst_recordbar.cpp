/*
 * Tests RecordBar bound to a Table on a dialog that holds one line edit and no grid, with the
 * bar's keys installed through ScreenKeys. init builds a fresh world, database and screen for
 * every test. It also routes the bar's before-post check to allowPost and its delete handler to
 * deleteCalls, so a test can refuse a post or count deletes. The tests drive the bar by clicking
 * its buttons or by sending function keys to the edit. They then read the table and the bar's
 * current row.
 */
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/table.h"
#include "support/testsupport.h"
#include "widgets/recordbar.h"
#include "widgets/screenkeys.h"

// The bar on the media type table, as a screen without a grid would use it.
class TestRecordBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void functionKeys_data();
    void functionKeys();

    void opensOnFirstRow();
    void keysActOnReleaseOnly();
    void movingOffChangedRowPostsIt();
    void refusedPostKeepsRowCurrent();
    void cancelledInsertReturnsToPreviousRow();
    void deletingUnpostedRowCancelsIt();
    void hiddenButtonIgnoresItsKey();

private:
    int rowOfCode(int code) const;

    std::unique_ptr<TestWorld> world;
    std::unique_ptr<QDialog> screen;
    Table* table = nullptr;
    RecordBar* bar = nullptr;
    QLineEdit* edit = nullptr;
    // Read by the before-post callback at the moment of each post; a test sets it to false to make
    // posting fail.
    bool allowPost = true;
    // Counts calls to the screen's delete handler, which the bar is expected to skip for an
    // unposted row.
    int deleteCalls = 0;
};

void TestRecordBar::init() {
    world = std::make_unique<TestWorld>();
    world->openDatabase();
    screen = std::make_unique<QDialog>();
    table = new Table(QStringLiteral("dbo.lib_jiezhilx"), screen.get());
    // Sorting on the first column before opening keeps the rows in a fixed order, so positions
    // such as the last row are predictable.
    table->setSort(0, Qt::AscendingOrder);
    table->open();
    bar = new RecordBar(screen.get());
    edit = new QLineEdit(screen.get());
    auto* layout = new QVBoxLayout(screen.get());
    layout->addWidget(edit);
    layout->addWidget(bar);
    bar->bind(table);
    // Reset for every test, since the lambdas below read both fields through this.
    allowPost = true;
    deleteCalls = 0;
    bar->setBeforePost([this](int) { return allowPost; });
    bar->setDeleteHandler([this](int) { ++deleteCalls; });
    // The keys go on the whole screen, so function keys sent to the edit reach the bar.
    ScreenKeys::install(screen.get(), bar->keyTable());
}

void TestRecordBar::cleanup() {
    // The dialog goes first, taking the table and bar it owns with it, and only then is the world
    // they were opened in released.
    screen.reset();
    world.reset();
}

// Finds the row whose jz_id equals code with a linear scan; -1 means no row has it.
int TestRecordBar::rowOfCode(int code) const {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->value(row, QStringLiteral("jz_id")).toInt() == code) return row;
    return -1;
}

void TestRecordBar::functionKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("button");
    QTest::newRow("F2 inserts") << int(Qt::Key_F2) << int(RecordBar::Insert);
    QTest::newRow("F3 posts") << int(Qt::Key_F3) << int(RecordBar::Post);
    QTest::newRow("F4 cancels") << int(Qt::Key_F4) << int(RecordBar::Cancel);
    QTest::newRow("F5 refreshes") << int(Qt::Key_F5) << int(RecordBar::Refresh);
    // -1 stands for no button: recordBarKey returns nothing for keys the bar does not own.
    QTest::newRow("F6 is not the bar's") << int(Qt::Key_F6) << -1;
    QTest::newRow("Delete is not the bar's") << int(Qt::Key_Delete) << -1;
}

void TestRecordBar::functionKeys() {
    QFETCH(int, key);
    QFETCH(int, button);
    const auto found = recordBarKey(key);
    QCOMPARE(found ? int(*found) : -1, button);
}

void TestRecordBar::opensOnFirstRow() {
    // The bar opens on row 0, where First is disabled and Next is enabled; on the last row the
    // pattern flips.
    QCOMPARE(bar->currentRow(), 0);
    QVERIFY(!bar->button(RecordBar::First)->isEnabled());
    QVERIFY(bar->button(RecordBar::Next)->isEnabled());
    bar->click(RecordBar::Last);
    QCOMPARE(bar->currentRow(), table->rowCount() - 1);
    QVERIFY(!bar->button(RecordBar::Last)->isEnabled());
    QVERIFY(bar->button(RecordBar::Prior)->isEnabled());
}

void TestRecordBar::keysActOnReleaseOnly() {
    // A press alone starts nothing, and the insert starts on the release. keyClick is a press
    // followed by a release, so the F4 click cancels the insert.
    QTest::keyPress(edit, Qt::Key_F2);
    QVERIFY(!bar->isInserting());
    QTest::keyRelease(edit, Qt::Key_F2);
    QVERIFY(bar->isInserting());
    QTest::keyClick(edit, Qt::Key_F4);
    QVERIFY(!bar->isInserting());
}

void TestRecordBar::movingOffChangedRowPostsIt() {
    const int row = rowOfCode(4);
    bar->setCurrentRow(row);
    // Setting a value leaves the row changed but unposted, and Next must post it before moving.
    table->setValue(row, QStringLiteral("jz_type"), QStringLiteral("VCD"));
    bar->click(RecordBar::Next);
    QCOMPARE(bar->currentRow(), row + 1);
    QVERIFY(!table->isDirty());
    // The SQL read shows the post reached the database, not only the table.
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=4")).toString(),
             QStringLiteral("VCD"));
}

void TestRecordBar::refusedPostKeepsRowCurrent() {
    QTest::keyClick(edit, Qt::Key_F2);
    const int row = bar->currentRow();
    table->setValue(row, QStringLiteral("jz_id"), 50);
    allowPost = false;
    // With the callback returning false, Last neither posts nor moves, and the insert stays open.
    bar->click(RecordBar::Last);
    QCOMPARE(bar->currentRow(), row);
    QVERIFY(bar->isInserting());
    allowPost = true;
    bar->click(RecordBar::Last);  // posted, then on the last row
    QVERIFY(!bar->isInserting());
    QCOMPARE(bar->currentRow(), table->rowCount() - 1);
    // The posted row with code 50 is expected on the last row after the move.
    QCOMPARE(table->value(bar->currentRow(), QStringLiteral("jz_id")).toInt(), 50);
}

void TestRecordBar::cancelledInsertReturnsToPreviousRow() {
    const int row = rowOfCode(3);
    bar->setCurrentRow(row);
    QTest::keyClick(edit, Qt::Key_F2);
    // The new row is inserted at the current position, so it takes row's index. The fixture holds
    // 9 rows, which makes 10 during the insert.
    QCOMPARE(bar->insertedRow(), row);
    QCOMPARE(table->rowCount(), 10);
    QTest::keyClick(edit, Qt::Key_F4);
    QCOMPARE(table->rowCount(), 9);
    // Cancel removes the new row and returns to the row that was current, which again holds code
    // 3.
    QCOMPARE(bar->currentRow(), row);
    QCOMPARE(table->value(row, QStringLiteral("jz_id")).toInt(), 3);
}

void TestRecordBar::deletingUnpostedRowCancelsIt() {
    QTest::keyClick(edit, Qt::Key_F2);
    // Delete on an unposted insert only cancels it and does not call the handler.
    bar->click(RecordBar::Delete);
    QCOMPARE(deleteCalls, 0);
    QVERIFY(!bar->isInserting());
    QCOMPARE(table->rowCount(), 9);
    bar->click(RecordBar::Delete);
    QCOMPARE(deleteCalls, 1);  // a stored row goes to the screen's own delete
}

void TestRecordBar::hiddenButtonIgnoresItsKey() {
    // Only Post and Cancel are shown, so Insert is hidden and its key F2 must do nothing.
    bar->setShownButtons({RecordBar::Post, RecordBar::Cancel});
    QVERIFY(bar->button(RecordBar::Insert)->isHidden());
    QTest::keyClick(edit, Qt::Key_F2);
    QVERIFY(!bar->isInserting());
}

QTEST_MAIN(TestRecordBar)
#include "tst_recordbar.moc"
