/*
 * Drives the media-type dialog TJieZhi through its grid and record bar. The tests cover row order,
 * code checks on post, codes already stored, delete rules, Enter navigation and the MARC
 * record-type column. Each test builds a fresh TestWorld and a Screen, which finds the grid and
 * record bar by object name and edits cells through the model, the same path a cell editor takes.
 * The world captures the messages shown, and answers queued in it stand in for the operator at
 * prompts. Results are checked on screen and by direct SQL against lib_jiezhilx.
 */
#include <QComboBox>
#include <QTableView>
#include <QTest>

#include "catalogue/jiezhi.h"
#include "support/testsupport.h"
#include "widgets/recordbar.h"

namespace {
// These are the exact texts the dialog must show. Tests compare the whole list of shown texts
// against them, so any extra message fails.
const QString kConsistency = QStringLiteral("为了系统的一致性，已有的代码不能修改！");
const QString kRange = QStringLiteral("代码必须是0到99之间的整数！");
const QString kRequired = QStringLiteral("请输入代码！");
const QString kDeleteQuestion = QStringLiteral("您确定要删除此记录吗？");
}  // namespace

class TestJieZhi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new world for every test function and data row keeps captured messages and queued answers
    // from carrying over between cases.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void opensInCodeOrder();
    void postCode_data();
    void postCode();
    // These tests share the backend rows from addBackendRows, while postCode_data lists its own
    // backend rows next to its cases.
    void duplicateCodeStaysOpenForCorrection_data() { addBackendRows(); }
    void duplicateCodeStaysOpenForCorrection();
    void existingCodeNeverChanges();
    void nameEditsArePosted();
    void postTakesTheOpenCellEditor();
    void deleteRefusedWhileItemsUseType_data() { addBackendRows(); }
    void deleteRefusedWhileItemsUseType();
    void deleteAsksOnce_data();
    void deleteAsksOnce();
    void enterMovesThroughColumns();
    void recordTypeColumn();

private:
    // findChild returns null when an object name is missing, so a renamed grid or bar fails at its
    // first use.
    struct Screen {
        TJieZhi dialog;
        QTableView* grid;
        RecordBar* bar;
        Screen()
            : grid(dialog.findChild<QTableView*>(QStringLiteral("DBGrid1"))),
              bar(dialog.findChild<RecordBar*>(QStringLiteral("DBNavigator"))) {}
        QAbstractItemModel* model() const { return grid->model(); }
        // EditRole reads the value an editor would receive, not the text the grid shows.
        QVariant cell(int row, int column) const {
            return model()->index(row, column).data(Qt::EditRole);
        }
        // On a refused value, QVERIFY fails the test but returns only from this helper, so the
        // caller keeps running.
        void set(int row, int column, const QVariant& value) {
            QVERIFY(model()->setData(model()->index(row, column), value, Qt::EditRole));
        }
        // Scans column 0 and returns -1 when no row has the code. With the nine seeded types,
        // codes 1 to 9, rowOfCode(2) gives row 1.
        int rowOfCode(int code) const {
            for (int row = 0; row < model()->rowCount(); ++row)
                if (cell(row, 0).toInt() == code) return row;
            return -1;
        }
        // A new row through F2, as the operator starts one.
        int startRow(const QVariant& code, const QString& name) {
            // F2 on the grid inserts a row, and the record bar's current row is taken to be that
            // new row.
            QTest::keyClick(grid, Qt::Key_F2);
            const int row = bar->currentRow();
            set(row, 0, code);
            set(row, 1, name);
            return row;
        }
        // F3 is the operator's key for posting the current row.
        void postWithF3() { QTest::keyClick(grid, Qt::Key_F3); }
    };

    std::unique_ptr<TestWorld> world;
};

void TestJieZhi::opensInCodeOrder() {
    world->openDatabase();
    // Code 0 is added last, yet the ten rows must come back sorted from 0 to 9.
    execDirect(QStringLiteral("insert into lib_jiezhilx (jz_id, jz_type) values (0, '零')"));
    Screen s;
    QCOMPARE(s.model()->rowCount(), 10);
    for (int row = 0; row < 10; ++row) QCOMPARE(s.cell(row, 0).toInt(), row);
    QCOMPARE(s.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("代码"));
    QCOMPARE(s.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("影音资料类别"));
    QCOMPARE(s.bar->currentRow(), 0);
}

void TestJieZhi::postCode_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    // Every case runs on both backends. The values " 42" and "  " check that blanks are trimmed
    // before the code is judged: " 42" stores 42, and "  " counts as a missing code.
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s: 0 is the lowest code", backend) << b << QVariant(0) << true << QString();
        QTest::addRow("%s: 99 is the highest code", backend)
            << b << QVariant(99) << true << QString();
        QTest::addRow("%s: typed text 42", backend)
            << b << QVariant(QStringLiteral(" 42")) << true << QString();
        // The values -1, 100, "7a" and "7.5" all break the 0 to 99 integer rule and get the same
        // message.
        QTest::addRow("%s: -1 is below the range", backend) << b << QVariant(-1) << false << kRange;
        QTest::addRow("%s: 100 is above the range", backend)
            << b << QVariant(100) << false << kRange;
        QTest::addRow("%s: not a number", backend)
            << b << QVariant(QStringLiteral("7a")) << false << kRange;
        QTest::addRow("%s: a fraction", backend)
            << b << QVariant(QStringLiteral("7.5")) << false << kRange;
        QTest::addRow("%s: missing code", backend) << b << QVariant() << false << kRequired;
        QTest::addRow("%s: blank code", backend)
            << b << QVariant(QStringLiteral("  ")) << false << kRequired;
    }
}

void TestJieZhi::postCode() {
    QFETCH(QVariant, code);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    Screen s;
    // The name 新类型 lets the count query find the row only if the post stored it.
    s.startRow(code, QStringLiteral("新类型"));
    QVERIFY(s.bar->isInserting());
    s.postWithF3();
    QCOMPARE(
        scalar(QStringLiteral("select count(*) from lib_jiezhilx where jz_type='新类型'")).toInt(),
        stored ? 1 : 0);
    // A refused post leaves the bar inserting, so the row stays open for correction; a stored row
    // ends insert mode.
    QCOMPARE(s.bar->isInserting(), !stored);
    if (stored) {
        QVERIFY(world->messages().shown.isEmpty());
        // The code is found by trimming the typed value and converting it, so " 42" gives 42. The
        // current row has to follow the new record to its sorted place.
        const int row = s.rowOfCode(code.toString().trimmed().toInt());
        QCOMPARE(scalar(QStringLiteral("select jz_id from lib_jiezhilx where jz_type='新类型'")),
                 QVariant(code.toString().trimmed().toInt()));
        QCOMPARE(s.bar->currentRow(), row);
        QCOMPARE(s.cell(row, 1).toString(), QStringLiteral("新类型"));
    } else {
        // Exactly one message, with the expected text and the 提示信息 caption. A row count of 10 is
        // the nine seeded rows plus the pending one.
        QCOMPARE(world->messages().texts(), QStringList{message});
        QCOMPARE(world->messages().shown.first().caption, QStringLiteral("提示信息"));
        QCOMPARE(s.model()->rowCount(), 10);  // the new row waits for correction
    }
}

void TestJieZhi::duplicateCodeStaysOpenForCorrection() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    Screen s;
    // Code 3 already exists. The test only requires the database's message to be non-empty, and
    // the stored row must be left unchanged.
    const int row = s.startRow(3, QStringLiteral("重复"));
    s.postWithF3();
    QCOMPARE(world->messages().shown.size(), 1);
    QVERIFY(!world->messages().lastText().isEmpty());  // the database's own words
    QVERIFY(s.bar->isInserting());
    QCOMPARE(s.bar->currentRow(), row);
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=3")).toString(),
             QStringLiteral("CD激光唱盘"));

    // Changing the pending code to 10 lets the second post succeed without a further message.
    s.set(row, 0, 10);
    s.postWithF3();
    QCOMPARE(world->messages().shown.size(), 1);
    QVERIFY(!s.bar->isInserting());
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=10")).toString(),
             QStringLiteral("重复"));
    QCOMPARE(s.cell(s.bar->currentRow(), 0).toInt(), 10);
}

void TestJieZhi::existingCodeNeverChanges() {
    world->openDatabase();
    Screen s;
    // Code 17 is posted first, so the edits below hit a stored record.
    s.startRow(17, QStringLiteral("磁带"));
    s.postWithF3();
    const int row = s.rowOfCode(17);
    QCOMPARE(s.bar->currentRow(), row);

    // The code change is refused with the consistency message, and the name edit made before it is
    // dropped as well, so the later post writes nothing new.
    s.set(row, 1, QStringLiteral("改过的名称"));
    s.set(row, 0, 18);
    QCOMPARE(world->messages().texts(), QStringList{kConsistency});
    QCOMPARE(s.cell(row, 0).toInt(), 17);
    QCOMPARE(s.cell(row, 1).toString(), QStringLiteral("磁带"));  // pending edits dropped too
    s.postWithF3();
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiezhilx where jz_id=18")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=17")).toString(),
             QStringLiteral("磁带"));
}

void TestJieZhi::nameEditsArePosted() {
    world->openDatabase();
    Screen s;
    // Retyping the same code as text counts as no change, so no message appears; moving to the
    // next record posts the name edit.
    const int row = s.rowOfCode(2);
    s.bar->setCurrentRow(row);
    s.set(row, 1, QStringLiteral("盒式录音带"));
    s.set(row, 0, QStringLiteral("2"));  // the same code typed again is no change
    s.bar->click(RecordBar::Next);       // moving on posts the row
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(s.bar->currentRow(), row + 1);
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=2")).toString(),
             QStringLiteral("盒式录音带"));
}

// The post must take the 55 still open in the code editor, not the empty code in the model.
void TestJieZhi::postTakesTheOpenCellEditor() {
    world->openDatabase();
    Screen s;
    s.dialog.show();
    s.grid->setFocus();
    QTest::keyClick(s.grid, Qt::Key_F2);
    const int row = s.bar->currentRow();
    s.set(row, 1, QStringLiteral("胶片"));
    s.grid->setCurrentIndex(s.model()->index(row, 0));
    s.grid->edit(s.grid->currentIndex());
    QWidget* editor = s.dialog.focusWidget();
    QVERIFY(editor && editor != s.grid);
    // Ctrl+A selects whatever the editor holds, so the typed 55 replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("55"));
    // F3 is pressed inside the open editor, not on the grid.
    QTest::keyClick(editor, Qt::Key_F3);
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=55")).toString(),
             QStringLiteral("胶片"));
}

void TestJieZhi::deleteRefusedWhileItemsUseType() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Two items use type 2 and one uses type 5. Deleting type 2 is refused with the count 2 and no
    // delete question, since only that one message is shown.
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values (1, 2, 'a')"));
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values (2, 2, 'b')"));
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values (3, 5, 'c')"));
    Screen s;
    s.bar->setCurrentRow(s.rowOfCode(2));
    world->messages().answers << QMessageBox::Yes;
    s.bar->click(RecordBar::Delete);
    QCOMPARE(world->messages().texts(),
             QStringList{QStringLiteral("有2条影音资料使用此介质类型，不能删除！")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiezhilx where jz_id=2")).toInt(), 1);
    // All nine seeded rows remain, and the current row stays on type 2.
    QCOMPARE(s.model()->rowCount(), 9);
    QCOMPARE(s.bar->currentRow(), s.rowOfCode(2));
}

void TestJieZhi::deleteAsksOnce_data() {
    // The answer to the single question decides whether code 9 stays: left is 1 for No and 0 for
    // Yes.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("no keeps the row") << QMessageBox::No << 1;
    QTest::newRow("yes deletes it") << QMessageBox::Yes << 0;
}

void TestJieZhi::deleteAsksOnce() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, left);
    world->openDatabase();
    Screen s;
    s.bar->setCurrentRow(s.rowOfCode(9));
    world->messages().answers << answer;
    s.bar->click(RecordBar::Delete);
    QCOMPARE(world->messages().texts(), QStringList{kDeleteQuestion});
    // No has to be the default button, so an Enter without a choice keeps the row.
    QCOMPARE(world->messages().shown.first().defaultButton, QMessageBox::No);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiezhilx where jz_id=9")).toInt(),
             left);
    // That is the eight other seeded rows, plus code 9 if it was kept; the current row stays valid
    // either way.
    QCOMPARE(s.model()->rowCount(), 8 + left);
    QVERIFY(s.bar->currentRow() >= 0);
}

void TestJieZhi::enterMovesThroughColumns() {
    world->openDatabase();
    Screen s;
    s.dialog.show();
    s.grid->setFocus();
    s.grid->setCurrentIndex(s.model()->index(1, 0));
    // Enter moves across row 1, from code to name, instead of accepting the dialog.
    QTest::keyClick(s.grid, Qt::Key_Return);
    QCOMPARE(s.grid->currentIndex(), s.model()->index(1, 1));
    // The name, then the record type, then back to the code.
    QTest::keyClick(s.grid, Qt::Key_Return);
    QCOMPARE(s.grid->currentIndex(), s.model()->index(1, 2));
    QTest::keyClick(s.grid, Qt::Key_Return);
    QCOMPARE(s.grid->currentIndex(), s.model()->index(1, 0));
    QVERIFY(s.dialog.isVisible());  // Enter never reaches the default button
    // A result of 0 shows that no Enter accepted the dialog.
    QCOMPARE(s.dialog.result(), 0);
}

// Every type shows its MARC record type by name; one picked in the grid is
// stored as its letter, and a new type gets the kind its name gives it.
void TestJieZhi::recordTypeColumn() {
    world->openDatabase();
    Screen s;
    s.dialog.show();
    const int kind = 2;  // jz_marc
    QVERIFY(kind >= 0);
    // Column 2 is jz_marc.
    QCOMPARE(s.model()->headerData(kind, Qt::Horizontal).toString(),
             QStringLiteral("MARC记录类型"));
    // Rows 0 and 2, codes 1 and 3, must show record-type names rather than stored letters.
    QCOMPARE(s.model()->index(0, kind).data().toString(), QStringLiteral("投影媒体（录像、影片）"));
    QCOMPARE(s.model()->index(2, kind).data().toString(), QStringLiteral("音乐录音"));
    // Keyboard only: to the cell, F2 opens its list, a choice, Enter.
    s.grid->setFocus();
    s.grid->setCurrentIndex(s.model()->index(0, kind));
    // The grid's QComboBox child is the editor that was opened. Moving the current cell commits
    // the choice of 多媒体 to the model before Post.
    s.grid->edit(s.grid->currentIndex());
    auto* box = s.grid->findChild<QComboBox*>();
    QVERIFY(box);
    box->setCurrentIndex(box->findText(QStringLiteral("多媒体")));
    s.grid->setCurrentIndex(s.model()->index(0, 0));
    s.bar->click(RecordBar::Post);
    // The choice is stored as its letter, "o".
    QCOMPARE(scalar(QStringLiteral("select jz_marc from lib_jiezhilx where jz_id=1")).toString(),
             QStringLiteral("o"));
    if (const QString dir = qEnvironmentVariable("LANYI_ARTEFACTS"); !dir.isEmpty())
        s.dialog.grab().save(dir + QStringLiteral("/jiezhi.png"));
    // The jz_marc column is never set for this new row named 幻灯片, so the "g" checked below is a
    // value derived when the row is posted.
    s.bar->click(RecordBar::Insert);
    const int row = s.bar->currentRow();
    s.model()->setData(s.model()->index(row, 0), 20);
    s.model()->setData(s.model()->index(row, 1), QStringLiteral("幻灯片"));
    s.bar->click(RecordBar::Post);
    QCOMPARE(scalar(QStringLiteral("select jz_marc from lib_jiezhilx where jz_id=20")).toString(),
             QStringLiteral("g"));
}

QTEST_MAIN(TestJieZhi)
#include "tst_jiezhi.moc"
