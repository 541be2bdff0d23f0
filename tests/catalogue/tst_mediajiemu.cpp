/*
 * Tests the programme list screen for one catalogue item. The screen is opened through a hand-over
 * string in globals() that holds the item code, optionally the item's name after a colon, and a
 * VIEWONLY prefix for browsing only. open inserts the item row when the code is numeric and a
 * database is open, writes the hand-over, shows TMediaJieMu and checks that the screen consumed
 * the string. Tests then seed lib_jiemu rows with addProgramme and drive the screen through
 * buttons, function keys and typed text, checking widgets, captured messages and table contents.
 * Tests with backend data rows are gated by LANYI_REQUIRE_SERVER, and cleanup destroys the screen
 * before the TestWorld.
 */
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "catalogue/jiemurules.h"
#include "catalogue/mediajiemu.h"
#include "core/globals.h"
#include "core/handover.h"
#include "data/libdm.h"
#include "support/testsupport.h"

using namespace JieMuRules;

class TestMediaJieMu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void openingContract_data();
    void openingContract();

    void opensItemForBrowsing();
    void opensWithoutName();
    void itemCodeMustBeANumber();
    void listFollowsOrderField_data();
    void listFollowsOrderField();
    void saveAfterModifyKeepsProgrammeCurrent_data();
    void saveAfterModifyKeepsProgrammeCurrent();
    void addStoresZeroForEmptyNumbers_data();
    void addStoresZeroForEmptyNumbers();
    void emptyTitleIsRefused();
    void refusedSaveKeepsTheEdit_data();
    void refusedSaveKeepsTheEdit();
    void copyKeepsOrder_data();
    void copyKeepsOrder();
    void deletingTheOnlyProgramme_data();
    void deletingTheOnlyProgramme();
    void f3WhileBrowsingWritesBack();
    void quotes_data();
    void quotes();
    void outOfRangeNumberKeepsEditOpen();
    void numberFieldsTakeDigitsOnly();
    void enterMovesOn();
    void keyTable_data();
    void keyTable();
    void summaryKeepsEveryLine();
    void refusedSaveReturnsToTheEdit_data();
    void refusedSaveReturnsToTheEdit();
    void cancelShowsCurrentAgain();
    void itemOrProgrammeDeletedMeanwhile_data();
    void itemOrProgrammeDeletedMeanwhile();

private:
    void open(const QString& handOver);
    void addProgramme(int code, int order, const QString& title, int minutes = 0);
    // Row of the list's current index; an invalid index gives -1.
    int shownRow() const;
    // Title taken from column 3 of the list model, trimmed before it is compared.
    QString titleAt(int row) const;
    template <typename T>
    T* control(const char* name) const {
        return screen->findChild<T*>(QLatin1String(name));
    }
    void click(const char* button) { control<QPushButton>(button)->click(); }
    // Sends a key press and release to whichever widget of the screen has focus, as a user's key
    // would.
    void release(Qt::Key key) { QTest::keyClick(screen->focusWidget(), key); }
    // The tests take an enabled gpbView group as edit mode and a disabled one as browsing.
    bool editing() const { return control<QGroupBox>("gpbView")->isEnabled(); }

    std::unique_ptr<TestWorld> world;
    // Rebuilt by each open, so one test can reopen the screen with a different hand-over.
    std::unique_ptr<TMediaJieMu> screen;
};

void TestMediaJieMu::init() {
    world = std::make_unique<TestWorld>();
}

void TestMediaJieMu::cleanup() {
    screen.reset();
    world.reset();
}

void TestMediaJieMu::open(const QString& handOver) {
    // The old screen goes first, before the hand-over is written for the new one.
    screen.reset();
    // The item whose programmes are listed exists, as it does when the
    // catalogue screen opens the list.
    bool numeric = false;
    // A code that is not numeric inserts nothing and is left for the screen to report.
    const int code = HandOver::readProgrammeListOpening(handOver).itemCode.toInt(&numeric);
    // The where not exists guard stops a second open of the same code from adding a second item
    // row.
    if (numeric && TLibDM::isOpen())
        execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) select %1, '资料' "
                                  "where not exists (select 1 from lib_bianma where bm_code=%1)")
                       .arg(code));
    globals().handOver = handOver;
    screen = std::make_unique<TMediaJieMu>();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    // The screen clears the hand-over once it has read it, so a later screen cannot pick up the
    // same string.
    QVERIFY(globals().handOver.isEmpty());
}

void TestMediaJieMu::addProgramme(int code, int order, const QString& title, int minutes) {
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long, "
                              "jm_link, jm_summaary) values (%1, %2, '%3', %4, 'http://x', '提要')")
                   .arg(code)
                   .arg(order)
                   .arg(title)
                   .arg(minutes));
}

int TestMediaJieMu::shownRow() const {
    return control<QTableView>("dbgList")->currentIndex().row();
}

QString TestMediaJieMu::titleAt(int row) const {
    const QAbstractItemModel* model = control<QTableView>("dbgList")->model();
    return model->index(row, 3).data().toString().trimmed();
}

// --- rules ---------------------------------------------------------------

void TestMediaJieMu::openingContract_data() {
    // Each row: the hand-over text, the item code and name it splits into, and whether VIEWONLY
    // made it browse-only. Only the first colon splits the code from the name, so 123:上集:下集 keeps
    // 上集:下集 as the name; with no colon the name is empty.
    QTest::addColumn<QString>("handOver");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("browsing") << "VIEWONLY57:儿童歌曲"
                              << "57"
                              << "儿童歌曲" << true;
    QTest::newRow("no colon") << "57"
                              << "57"
                              << "" << false;
    QTest::newRow("code and title") << "57:儿童歌曲"
                                    << "57"
                                    << "儿童歌曲" << false;
    QTest::newRow("colon in title") << "123:上集:下集"
                                    << "123"
                                    << "上集:下集" << false;
    QTest::newRow("browsing, no colon") << "VIEWONLY8"
                                        << "8"
                                        << "" << true;
}

void TestMediaJieMu::openingContract() {
    QFETCH(QString, handOver);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    const auto opening = HandOver::readProgrammeListOpening(handOver);
    QCOMPARE(opening.itemCode, code);
    QCOMPARE(opening.itemName, name);
    QCOMPARE(opening.readOnly, readOnly);
    // What the catalogue screen writes reads back as it was written.
    if (handOver.contains(':')) QCOMPARE(HandOver::programmeListOpening(opening), handOver);
}

// --- the screen ----------------------------------------------------------

void TestMediaJieMu::opensItemForBrowsing() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(57, 1, "第一首");
    addProgramme(57, 2, "第二首");
    // Item 58's programme must not appear: the list holds only item 57's two rows.
    addProgramme(58, 1, "别的资料");
    open("VIEWONLY57:儿童歌曲");

    QCOMPARE(screen->windowTitle(), QStringLiteral("影音资料节目列表查询"));
    QCOMPARE(control<QLabel>("lbName")->text(), QStringLiteral("儿童歌曲"));
    QCOMPARE(control<QTableView>("dbgList")->model()->rowCount(), 2);
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("第一首"));
    // Browse-only mode hides every button that edits.
    for (const char* name : {"btOk", "btCancel", "btAdd", "btModi", "btDelete", "btCopy"})
        QVERIFY2(!control<QPushButton>(name)->isVisible(), name);

    // In browse-only mode, none of F2, F6, F3 and F4 enters editing or changes a row; elsewhere in
    // these tests they add, copy, save and cancel.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F6, Qt::Key_F3, Qt::Key_F4}) {
        release(key);
        QVERIFY(!editing());
        QVERIFY(!control<QGroupBox>("grbEditSign")->isVisible());
    }
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 3);
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("第一首"));

    // Browsing still moves; F9 closes.
    click("btNext");
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("第二首"));
    // F9 closes the screen.
    release(Qt::Key_F9);
    QVERIFY(!screen->isVisible());
}

void TestMediaJieMu::opensWithoutName() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(57, 1, "第一首");
    // A bare code opens the managing screen with an empty name label.
    open("57");
    QCOMPARE(screen->windowTitle(), QStringLiteral("影音资料节目列表管理"));
    QVERIFY(control<QLabel>("lbName")->text().isEmpty());
    QCOMPARE(control<QTableView>("dbgList")->model()->rowCount(), 1);
    QVERIFY(control<QPushButton>("btCopy")->isVisible());
    QVERIFY(control<QPushButton>("btModi")->isEnabled());
    // Not editing, so OK is disabled while Modify is available for the one row.
    QVERIFY(!control<QPushButton>("btOk")->isEnabled());
    QVERIFY(!editing());
}

void TestMediaJieMu::itemCodeMustBeANumber() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(1, 1, "甲");
    // The code part is not a whole number: one message is shown and nothing is listed, although a
    // programme for code 1 exists.
    open("1 or 1=1:资料");
    QCOMPARE(world->messages().texts(), QStringList{"媒体编码必须是整数！"});
    QCOMPARE(control<QTableView>("dbgList")->model()->rowCount(), 0);
    QVERIFY(!control<QPushButton>("btModi")->isEnabled());
}

void TestMediaJieMu::listFollowsOrderField_data() {
    addBackendRows();
}

void TestMediaJieMu::listFollowsOrderField() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Inserted out of order, 30, 10 and 20, so the list's order can come only from jm_order.
    addProgramme(5, 30, "三", 12);
    addProgramme(5, 10, "一");
    addProgramme(5, 20, "二");
    open("5:合集");

    auto* grid = control<QTableView>("dbgList");
    QStringList captions;
    // logicalIndex reads the columns in the header's visual order, which is the order the user
    // sees.
    for (int visual = 0; visual < 4; ++visual) {
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        captions << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    QCOMPARE(captions, QStringList({"节目标题", "片长(分钟)", "显示顺序", "节目链接网址"}));
    // Only these four columns are visible; every other column of the model is hidden.
    QCOMPARE(grid->horizontalHeader()->count() - grid->horizontalHeader()->hiddenSectionCount(), 4);
    QCOMPARE(QStringList({titleAt(0), titleAt(1), titleAt(2)}), QStringList({"一", "二", "三"}));

    // Last selects 三, whose fields show every stored value, including the running time of 12.
    click("btLast");
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("三"));
    QCOMPARE(control<QLineEdit>("jm_long")->text(), QStringLiteral("12"));
    QCOMPARE(control<QLineEdit>("jm_order")->text(), QStringLiteral("30"));
    QCOMPARE(control<QLineEdit>("jm_link")->text(), QStringLiteral("http://x"));
    QCOMPARE(control<QPlainTextEdit>("jm_summaary")->toPlainText(), QStringLiteral("提要"));
    // Next on the last row stays at row 2; from there the third Pre finds row 0 already current
    // and stays.
    click("btNext");
    QCOMPARE(shownRow(), 2);
    click("btPre");
    click("btPre");
    click("btPre");
    QCOMPARE(shownRow(), 0);
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("一"));
}

void TestMediaJieMu::saveAfterModifyKeepsProgrammeCurrent_data() {
    addBackendRows();
}

void TestMediaJieMu::saveAfterModifyKeepsProgrammeCurrent() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addProgramme(7, 1, "甲");
    addProgramme(7, 2, "乙");
    addProgramme(7, 3, "丙");
    addProgramme(8, 2, "别的");
    open("7:资料");

    // Next makes row 1, 乙, current before Modify.
    click("btNext");
    click("btModi");
    // While editing, the list is disabled, Copy is hidden, the edit sign shows and the title has
    // focus.
    QVERIFY(editing());
    QVERIFY(control<QGroupBox>("grbEditSign")->isVisible());
    QVERIFY(!control<QTableView>("dbgList")->isEnabled());
    QVERIFY(!control<QPushButton>("btCopy")->isVisible());
    QCOMPARE(screen->focusWidget(), control<QLineEdit>("jm_title"));
    control<QLineEdit>("jm_title")->setText("乙改");
    // The order stays 2, so after the save the changed row still sorts at row 1.
    control<QLineEdit>("jm_order")->setText("2");
    control<QLineEdit>("jm_long")->setText("45");
    // F3 saves the edit just as OK does.
    release(Qt::Key_F3);

    QVERIFY(!editing());
    QCOMPARE(shownRow(), 1);
    QCOMPARE(titleAt(1), QStringLiteral("乙改"));
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("乙改"));
    QCOMPARE(scalar("select jm_long from lib_jiemu where jm_title='乙改' and jm_code=7").toInt(),
             45);
    // Only item 7's row changed; item 8's row, which has the same order 2, is untouched.
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_code=8 and jm_title='别的'").toInt(),
             1);

    // A new programme: the list stands on its first row afterwards.
    release(Qt::Key_F2);
    // A new programme starts with order 0.
    QCOMPARE(control<QLineEdit>("jm_order")->text(), QStringLiteral("0"));
    control<QLineEdit>("jm_title")->setText("丁");
    // Order 9 sorts 丁 last, at row 3, while the current row goes back to row 0 after the add.
    control<QLineEdit>("jm_order")->setText("9");
    click("btOk");
    QCOMPARE(control<QTableView>("dbgList")->model()->rowCount(), 4);
    QCOMPARE(shownRow(), 0);
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("甲"));
    QCOMPARE(titleAt(3), QStringLiteral("丁"));
    // Neither save shows a message.
    QVERIFY(world->messages().shown.isEmpty());
}

void TestMediaJieMu::addStoresZeroForEmptyNumbers_data() {
    addBackendRows();
}

void TestMediaJieMu::addStoresZeroForEmptyNumbers() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    open("3:空");
    // With no programmes, Modify is disabled and Copy is hidden.
    QVERIFY(!control<QPushButton>("btModi")->isEnabled());
    QVERIFY(!control<QPushButton>("btCopy")->isVisible());
    click("btAdd");
    control<QLineEdit>("jm_title")->setText("  序曲  ");
    // Empty number fields are stored as 0, and the spaces around the title are trimmed before
    // storing.
    control<QLineEdit>("jm_order")->clear();
    control<QLineEdit>("jm_long")->clear();
    click("btOk");
    QCOMPARE(scalar("select jm_order from lib_jiemu where jm_code=3").toInt(), 0);
    QCOMPARE(scalar("select jm_long from lib_jiemu where jm_code=3").toInt(), 0);
    QCOMPARE(scalar("select jm_title from lib_jiemu where jm_code=3").toString(),
             QStringLiteral("序曲"));
    // Once a row exists, Modify and Copy come back.
    QVERIFY(control<QPushButton>("btModi")->isEnabled());
    QVERIFY(control<QPushButton>("btCopy")->isVisible());
}

void TestMediaJieMu::refusedSaveKeepsTheEdit_data() {
    // Own columns instead of addBackendRows: each backend runs once while adding and once while
    // changing.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("adding");
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s: new programme", backend) << QString(backend) << true;
        QTest::addRow("%s: change", backend) << QString(backend) << false;
    }
}

void TestMediaJieMu::refusedSaveKeepsTheEdit() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(bool, adding);
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addProgramme(7, 1, "甲");
    open("7:资料");
    // A trigger on the chosen kind of statement makes the database refuse the save until
    // refused.drop removes it.
    RefusingTrigger refused(backend, "lib_jiemu", adding ? "INSERT" : "UPDATE");
    click(adding ? "btAdd" : "btModi");
    control<QLineEdit>("jm_title")->setText("被拒绝的节目");
    control<QLineEdit>("jm_long")->setText("33");
    click("btOk");

    // One message carrying the database's error, the edit still open with the typed values, and
    // nothing written.
    QCOMPARE(world->messages().shown.size(), 1);
    QVERIFY(world->messages().lastText().contains("refused by trigger"));
    QVERIFY(editing());
    QVERIFY(control<QPushButton>("btOk")->isEnabled());
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("被拒绝的节目"));
    QCOMPARE(control<QLineEdit>("jm_long")->text(), QStringLiteral("33"));
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_title='被拒绝的节目'").toInt(), 0);

    // OK again on the same edit, with the trigger gone, saves it without retyping: adding gives 2
    // rows for item 7, changing keeps 1.
    refused.drop();
    click("btOk");
    QVERIFY(!editing());
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_code=7").toInt(), adding ? 2 : 1);
    QCOMPARE(scalar("select jm_long from lib_jiemu where jm_title='被拒绝的节目'").toInt(), 33);
}

void TestMediaJieMu::emptyTitleIsRefused() {
    world->openDatabase(Backend::Sqlite);
    open("3:空");
    click("btAdd");
    // A title of spaces only counts as empty, because it is trimmed.
    control<QLineEdit>("jm_title")->setText("   ");
    // Focus is moved away, so the check itself must put it back on the title.
    control<QLineEdit>("jm_link")->setFocus();
    click("btOk");
    QCOMPARE(world->messages().texts(), QStringList{"媒体节目标题不能为空。"});
    QCOMPARE(world->messages().shown.first().caption, QStringLiteral("提示信息"));
    QCOMPARE(screen->focusWidget(), control<QLineEdit>("jm_title"));
    QVERIFY(editing());
    QVERIFY(control<QPushButton>("btOk")->isEnabled());
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 0);

    // F3 with an empty list and no edit stops at the same check.
    click("btCancel");
    world->messages().clear();
    release(Qt::Key_F3);
    // The same single message, with its usual caption.
    QCOMPARE(world->messages().texts(), QStringList{"媒体节目标题不能为空。"});
}

void TestMediaJieMu::copyKeepsOrder_data() {
    addBackendRows();
}

void TestMediaJieMu::copyKeepsOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addProgramme(4, 3, "重复", 20);
    open("4:资料");
    // F6 copies the current programme into an edit; F3 saves it as a second row with the same
    // order, title and running time.
    release(Qt::Key_F6);
    QVERIFY(editing());
    release(Qt::Key_F3);
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_code=4 and jm_order=3 and "
                    "jm_title='重复' and jm_long=20")
                 .toInt(),
             2);
    QCOMPARE(control<QTableView>("dbgList")->model()->rowCount(), 2);
}

void TestMediaJieMu::deletingTheOnlyProgramme_data() {
    addBackendRows();
}

void TestMediaJieMu::deletingTheOnlyProgramme() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addProgramme(6, 1, "唯一", 30);
    addProgramme(9, 1, "别的");
    open("6:资料");

    // Answers are queued before each click; the first confirmation is answered No, so both rows
    // remain.
    world->messages().answers << QMessageBox::No;
    click("btDelete");
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 2);
    const MessageRequest asked = world->messages().shown.first();
    QCOMPARE(asked.text, QStringLiteral("您确定要删除此记录吗？"));
    QCOMPARE(asked.caption, QStringLiteral("提示信息"));
    // No is the default button, so Enter on the question keeps the row.
    QCOMPARE(asked.defaultButton, QMessageBox::No);

    world->messages().answers << QMessageBox::Yes;
    click("btDelete");
    // Yes deletes only item 6's row; item 9's row stays.
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_code=6").toInt(), 0);
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_code=9").toInt(), 1);
    auto* grid = control<QTableView>("dbgList");
    QCOMPARE(grid->model()->rowCount(), 0);
    // The emptied list keeps its four visible columns.
    QCOMPARE(grid->horizontalHeader()->count() - grid->horizontalHeader()->hiddenSectionCount(), 4);
    QVERIFY(control<QLineEdit>("jm_title")->text().isEmpty());
    // The fields are cleared as for a new programme: an empty title and 0 in both number fields.
    QCOMPARE(control<QLineEdit>("jm_long")->text(), QStringLiteral("0"));
    QCOMPARE(control<QLineEdit>("jm_order")->text(), QStringLiteral("0"));
    QVERIFY(!control<QPushButton>("btModi")->isEnabled());
    QVERIFY(!control<QPushButton>("btDelete")->isEnabled());
    QVERIFY(!control<QPushButton>("btCopy")->isVisible());
    // F6 with nothing to copy does not enter editing.
    release(Qt::Key_F6);
    QVERIFY(!editing());
}

void TestMediaJieMu::f3WhileBrowsingWritesBack() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(2, 1, "原题");
    addProgramme(2, 2, "次题");
    open("2:资料");
    // Another connection changes the title after the screen has loaded it.
    execDirect("update lib_jiemu set jm_title='别人改的' where jm_title='原题'");
    // F3 while browsing saves what the screen shows, so the loaded title 原题 is written back over
    // the other change; no row is added and row 0 stays current.
    release(Qt::Key_F3);
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_title='原题'").toInt(), 1);
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 2);
    QCOMPARE(shownRow(), 0);
}

void TestMediaJieMu::quotes_data() {
    addBackendRows();
}

void TestMediaJieMu::quotes() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    open("1:资料");
    click("btAdd");
    // Typed: the quote becomes a double quote, in every field.
    QTest::keyClicks(control<QLineEdit>("jm_title"), "It's");
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("It\"s"));
    QTest::keyClicks(control<QPlainTextEdit>("jm_summaary"), "a'b");
    QCOMPARE(control<QPlainTextEdit>("jm_summaary")->toPlainText(), QStringLiteral("a\"b"));
    // Pasted: stored as pasted.
    control<QLineEdit>("jm_link")->setText("http://x/?q=' or 1=1; --");
    click("btOk");
    QCOMPARE(scalar("select jm_title from lib_jiemu").toString(), QStringLiteral("It\"s"));
    QCOMPARE(scalar("select jm_link from lib_jiemu").toString(),
             QStringLiteral("http://x/?q=' or 1=1; --"));
    QCOMPARE(scalar("select jm_summaary from lib_jiemu").toString(), QStringLiteral("a\"b"));

    click("btModi");
    // A quote set directly while changing the row reaches the database and the reloaded field
    // unchanged.
    control<QLineEdit>("jm_title")->setText("O'Brien");
    click("btOk");
    QCOMPARE(scalar("select jm_title from lib_jiemu").toString(), QStringLiteral("O'Brien"));
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("O'Brien"));
}

void TestMediaJieMu::outOfRangeNumberKeepsEditOpen() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(1, 1, "甲");
    open("1:资料");
    click("btModi");
    // Eleven digits are more than jm_order allows: the save is refused with a message, the edit
    // stays open, and the stored 1 is unchanged.
    control<QLineEdit>("jm_order")->setText("99999999999");
    click("btOk");
    QCOMPARE(world->messages().texts(), QStringList{"排列次序超出允许范围！"});
    QVERIFY(editing());
    QCOMPARE(scalar("select jm_order from lib_jiemu").toInt(), 1);
}

void TestMediaJieMu::numberFieldsTakeDigitsOnly() {
    world->openDatabase(Backend::Sqlite);
    open("1:资料");
    click("btAdd");
    for (const char* name : {"jm_long", "jm_order"}) {
        auto* edit = control<QLineEdit>(name);
        edit->clear();
        // Of 1a2-3. only the digits 1, 2 and 3 go in; Backspace removes the 3 and then 4 is added,
        // giving 124.
        QTest::keyClicks(edit, "1a2-3.");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "4");
        QCOMPARE(edit->text(), QStringLiteral("124"));
        // Delete types nothing, though the keyboard layer gives it the DEL character.
        edit->setCursorPosition(0);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(edit, &del);
        QCOMPARE(edit->text(), QStringLiteral("24"));
    }
    // The title takes letters, digits and signs alike.
    QTest::keyClicks(control<QLineEdit>("jm_title"), "a1-");
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("a1-"));
}

void TestMediaJieMu::enterMovesOn() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(1, 1, "甲");
    open("1:资料");
    auto* grid = control<QTableView>("dbgList");
    grid->setFocus();
    const QHeaderView* header = grid->horizontalHeader();
    QCOMPARE(header->count() - header->hiddenSectionCount(), 4);  // the four list columns only
    QStringList visited;
    // Five Returns from the first column: each moves one column right in visual order, and after
    // the fourth it wraps to the first. The cursor ends on visual column 1 with focus still on the
    // list.
    for (int i = 0; i < 5; ++i) {
        visited
            << grid->model()->headerData(grid->currentIndex().column(), Qt::Horizontal).toString();
        QTest::keyClick(grid, Qt::Key_Return);
    }
    QCOMPARE(visited,
             QStringList({"节目标题", "片长(分钟)", "显示顺序", "节目链接网址", "节目标题"}));
    QCOMPARE(header->visualIndex(grid->currentIndex().column()), 1);
    QCOMPARE(screen->focusWidget(), grid);
    // Return never closes the screen.
    QVERIFY(screen->isVisible());

    click("btModi");
    // In the edit, both Return and Enter move the focus to the next field.
    QTest::keyClick(control<QLineEdit>("jm_title"), Qt::Key_Return);
    QCOMPARE(screen->focusWidget(), control<QLineEdit>("jm_long"));
    QTest::keyClick(control<QLineEdit>("jm_long"), Qt::Key_Enter);
    QCOMPARE(screen->focusWidget(), control<QLineEdit>("jm_order"));
    QVERIFY(screen->isVisible());
    QVERIFY(editing());
}

void TestMediaJieMu::keyTable_data() {
    // Each row: the field focused first, the keys pressed there, and the field that should have
    // focus afterwards; enter means Return.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focus");
    const int enter = Qt::Key_Return;
    QTest::newRow("title to running time") << "jm_title" << QList<int>{enter} << "jm_long";
    QTest::newRow("order to link") << "jm_order" << QList<int>{enter} << "jm_link";
    QTest::newRow("link to summary") << "jm_link" << QList<int>{enter} << "jm_summaary";
    // The summary holds several lines, so Enter stays in it.
    QTest::newRow("summary keeps enter")
        << "jm_summaary" << QList<int>{enter, enter, enter} << "jm_summaary";
    QTest::newRow("F2 starts again in the title")
        << "jm_link" << QList<int>{Qt::Key_F2} << "jm_title";
}

void TestMediaJieMu::keyTable() {
    QFETCH(QString, from);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    world->openDatabase(Backend::Sqlite);
    open("1:资料");
    click("btAdd");
    // Checked while adding, after Add has opened the edit.
    QCOMPARE(focusAfterKeys(*screen, from, keys), focus);
    QVERIFY(editing());
}

// Enter in the summary makes a new line and keeps the focus, so nothing
// typed after it is lost.
void TestMediaJieMu::summaryKeepsEveryLine() {
    world->openDatabase(Backend::Sqlite);
    open("1:资料");
    click("btAdd");
    control<QLineEdit>("jm_title")->setText("甲");
    auto* summary = control<QPlainTextEdit>("jm_summaary");
    summary->setFocus();
    QTest::keyClicks(summary, "line one");
    QTest::keyClick(summary, Qt::Key_Return);
    QTest::keyClicks(summary, "line two");
    QCOMPARE(screen->focusWidget(), summary);
    // F3 pressed from inside the summary saves both lines joined by \n.
    release(Qt::Key_F3);
    QCOMPARE(scalar("select jm_summaary from lib_jiemu").toString(), QString("line one\nline two"));
}

void TestMediaJieMu::refusedSaveReturnsToTheEdit_data() {
    addBackendRows();
}

// A save the database refuses returns to the edit with the typed values,
// as the catalogue screen does; the list is not left half-disabled.
void TestMediaJieMu::refusedSaveReturnsToTheEdit() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addProgramme(1, 1, "甲");
    // The trigger exists before open, so loading works and only the insert is refused.
    RefusingTrigger refused(backend, "lib_jiemu", "INSERT");
    open("1:资料");
    click("btAdd");
    control<QLineEdit>("jm_title")->setText("乙");
    control<QLineEdit>("jm_order")->setText("2");
    click("btOk");
    QCOMPARE(world->messages().shown.size(), 1);
    QVERIFY(world->messages().lastText().contains("refused by trigger"));
    QVERIFY(editing());
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QString("乙"));
    QVERIFY(control<QPushButton>("btOk")->isEnabled());
    QVERIFY(control<QPushButton>("btCancel")->isEnabled());

    // After drop, OK saves 乙 as the second row, and Modify, Delete and Copy come back.
    refused.drop();
    click("btOk");
    QVERIFY(!editing());
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 2);
    QVERIFY(control<QPushButton>("btModi")->isEnabled());
    QVERIFY(control<QPushButton>("btDelete")->isEnabled());
    QVERIFY(!control<QPushButton>("btCopy")->isHidden());
}

void TestMediaJieMu::cancelShowsCurrentAgain() {
    world->openDatabase(Backend::Sqlite);
    addProgramme(1, 1, "甲");
    addProgramme(1, 2, "乙");
    open("1:资料");
    click("btNext");
    // F2 on row 1 starts a new programme; F4 throws it away and shows row 1, 乙, again, with
    // nothing written.
    release(Qt::Key_F2);
    control<QLineEdit>("jm_title")->setText("不要");
    release(Qt::Key_F4);
    QVERIFY(!editing());
    QCOMPARE(shownRow(), 1);
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("乙"));
    QVERIFY(control<QPushButton>("btCopy")->isVisible());
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 2);
}

void TestMediaJieMu::itemOrProgrammeDeletedMeanwhile_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("deleted");  // "item" while adding, "programme" while modifying
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s: item", backend) << QString::fromLatin1(backend) << "item";
        QTest::addRow("%s: programme", backend) << QString::fromLatin1(backend) << "programme";
    }
}

void TestMediaJieMu::itemOrProgrammeDeletedMeanwhile() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QString, deleted);
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addProgramme(8, 1, QStringLiteral("第一首"));
    open("8:资料");
    const bool item = deleted == QLatin1String("item");
    click(item ? "btAdd" : "btModi");
    control<QLineEdit>("jm_title")->setText(QStringLiteral("新写的标题"));
    // Deleted between starting the edit and pressing OK: for item, the item and its programmes go;
    // for programme, only item 8's programme rows go.
    if (item) {
        execDirect(QStringLiteral("delete from lib_jiemu where jm_code=8"));
        execDirect(QStringLiteral("delete from lib_bianma where bm_code=8"));
    } else {
        execDirect(QStringLiteral("delete from lib_jiemu where jm_code=8"));
    }
    click("btOk");
    // Either way, one message about a deletion on another workstation, the edit still open with
    // the typed title, and no row written.
    QCOMPARE(world->messages().shown.size(), 1);
    QVERIFY(world->messages().lastText().contains(QStringLiteral("其他工作站删除")));
    QVERIFY(editing());
    QCOMPARE(control<QLineEdit>("jm_title")->text(), QStringLiteral("新写的标题"));
    QCOMPARE(scalar("select count(*) from lib_jiemu").toInt(), 0);  // no orphan row

    // A programme that went meanwhile is saved again as a new one.
    if (!item) {
        // OK again adds the edited programme as a new row for item 8, which still exists.
        click("btOk");
        QVERIFY(!editing());
        QCOMPARE(scalar("select jm_title from lib_jiemu where jm_code=8").toString(),
                 QStringLiteral("新写的标题"));
    }
}

QTEST_MAIN(TestMediaJieMu)
#include "tst_mediajiemu.moc"
