/*
 * Drives the media catalogue screen TMediaMan through its named child widgets against a freshly
 * seeded database, and checks what it lists, shows, asks and writes. init gives each test a new
 * TestWorld and a pinned clock. openDatabase seeds media type 12, three items, two programmes of
 * item 2 and a code counter of 10. openScreen sets the login and the read-only hand-over, then
 * shows and activates the screen so that focus and key events behave as for an operator. Helpers
 * find controls with w(), read the list's codes with listed() and move the grid with selectItem().
 * SecondConnection, AnsweringSink and the world's scripted messages play a second workstation and
 * the operator's answers to message boxes.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <optional>

#include "catalogue/itemlistmodel.h"
#include "catalogue/mediajiemu.h"
#include "catalogue/mediaman.h"
#include "catalogue/search.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "items/mediarecord.h"
#include "support/testsupport.h"

namespace {

// Answers the counter's lock message from a test's own rule.
class AnsweringSink : public MessageSink {
public:
    // The test's rule for each request. show() appends the request before calling it, so inside
    // answer shown.size() already counts the request being answered: 1 for the first message, 2
    // for the second, and so on.
    std::function<QMessageBox::StandardButton(const MessageRequest&)> answer;
    QList<MessageRequest> shown;
    // Installed with Messages::install in place of the world's scripted messages. It records every
    // request in order, so a test can check captions, texts and buttons after the save returns.
    QMessageBox::StandardButton show(const MessageRequest& request) override {
        shown << request;
        return answer(request);
    }
};

// A second workstation on the same database.
class SecondConnection {
public:
    // Clones the library connection under a fixed name, giving a separate session on the same
    // database. If it cannot open, the whole run ends with qFatal rather than letting a test go on
    // without its second workstation.
    SecondConnection() {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(TLibDM::LibDB(), name());
        if (!db.open()) qFatal("second connection: %s", qPrintable(db.lastError().text()));
    }
    // Closing and removing the named connection ends its session. Any transaction it still holds
    // ends with it. changedByAnotherWorkstation relies on this: its other connection goes out of
    // scope before the screen saves.
    ~SecondConnection() {
        QSqlDatabase::database(name()).close();
        QSqlDatabase::removeDatabase(name());
    }
    // Runs one statement on the second session. Any failure is fatal, so setup errors surface at
    // the statement that caused them and not as a confusing screen result later.
    void exec(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name()));
        if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Takes a lock that keeps the screen from allocating a code. On SQLite, BEGIN IMMEDIATE takes
    // the database's write lock. On the server backend, an ACCESS EXCLUSIVE lock on lib_bianmaid
    // blocks even reads of the counter table. Either lock stays until release() or the connection
    // is closed.
    void holdCounter(Backend backend) {
        if (backend == Backend::Sqlite) {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            exec(QStringLiteral("BEGIN"));
            exec(QStringLiteral("LOCK TABLE lib_bianmaid IN ACCESS EXCLUSIVE MODE"));
        }
    }
    // Rolling back ends the lock that holdCounter took; nothing was written, so no data changes.
    void release() { exec(QStringLiteral("ROLLBACK")); }

private:
    // Every instance uses this same connection name, so tests create at most one SecondConnection
    // at a time.
    static QString name() { return QStringLiteral("second_workstation"); }
};

// Takes the list by value and returns it in ascending order, so that listed() compares codes
// independently of the screen's title order.
QList<int> sorted(QList<int> codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace

// Each private slot is one Qt Test case. Slots ending in _data supply rows, and init and cleanup
// wrap every row. The screen and the world live in the two unique_ptr members so that cleanup can
// tear them down in a fixed order.
class TestMediaMan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // _data slots that only call addBackendRows get the same backend selection that
    // fastSearch_data and others build by hand in a "backend" column. The test bodies take their
    // backend from LANYI_BACKEND, never from QFETCH.
    void opensOnAllItems_data() { addBackendRows(); }
    void opensOnAllItems();
    void readOnlyMode();
    void longListFetchesAsNeeded();
    void controlsFollowTheMode_data();
    void controlsFollowTheMode();
    void saveChecks_data();
    void saveChecks();
    void insertModifyCopy_data() { addBackendRows(); }
    void insertModifyCopy();
    void pastedQuoteWrittenAsPasted_data() { addBackendRows(); }
    void pastedQuoteWrittenAsPasted();
    void rememberedCondition_data() { addBackendRows(); }
    void rememberedCondition();
    void refusedListQueryLeavesTheListEmpty_data() { addBackendRows(); }
    void refusedListQueryLeavesTheListEmpty();
    void fastSearch_data();
    void fastSearch();
    void duplicateChecks_data();
    void duplicateChecks();
    void functionKeysWhileEditing();
    void functionKeysReadOnly();
    void enterAndApostrophe();
    void keyTable_data();
    void keyTable();
    void pickedMediaTypeLeavesTheList();
    void typingReplacesWhatAFieldShows_data();
    void typingReplacesWhatAFieldShows();
    void mediaTypeMustExist();
    void counterLocked_data();
    void counterLocked();
    void otherFailureWhileAllocating_data() { addBackendRows(); }
    void otherFailureWhileAllocating();
    void changedByAnotherWorkstation_data();
    void changedByAnotherWorkstation();
    void failedInsertReturnsToTheEdit_data() { addBackendRows(); }
    void failedInsertReturnsToTheEdit();
    void savedButListNotReadAgain_data() { addBackendRows(); }
    void savedButListNotReadAgain();
    void rowHeldElsewhereGivesUp_data() { addBackendRows(); }
    void rowHeldElsewhereGivesUp();
    void deleteItem_data();
    void deleteItem();
    void listReportsAtEndOfList();
    void programmeListHandOver_data();
    void programmeListHandOver();

private:
    // Tests without a backend row run on SQLite only.
    void openDatabase(Backend backend = Backend::Sqlite);
    void addItem(int code, const QString& name, const QString& bookno, const QString& bookid,
                 int jiezhi);
    // A fresh screen replaces any earlier one in screen_.
    TMediaMan& openScreen(bool readOnly = false);
    // Looks a control up by its object name and type. A missing name or a control of another type
    // ends the run with qFatal, so a renamed widget stops every test loudly instead of
    // dereferencing null. The QWidget default serves checks of isEnabled and isHidden.
    template <class T = QWidget>
    T* w(const char* name) {
        T* found = screen_->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    // Valid only for QLineEdit fields; asking for the combo bm_jiezhi or the summary editor here
    // would end the run through w().
    QString text(const char* name) { return w<QLineEdit>(name)->text(); }
    void click(const char* name) { w<QPushButton>(name)->click(); }
    QList<int> listed();
    int currentCode();
    void selectItem(int code);
    void functionKey(int key);
    // The field group's enabled state is the test's definition of edit mode. controlsFollowTheMode
    // shows gpbView enabled exactly in add, modify and copy.
    bool editing() { return w<QGroupBox>("gpbView")->isEnabled(); }
    void typeNewItem(const QString& name);

    // Declared before screen_, so even without cleanup the screen is destroyed first.
    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<TMediaMan> screen_;
};

// Each test row starts from a new world, and the clock is pinned so that the operator timestamp
// shown in ls_optdate and the date stored in bm_date are predictable.
void TestMediaMan::init() {
    world_ = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(14, 30)));
}

// The list-report hooks are static on TMediaMan. listReportsAtEndOfList installs lambdas that
// refer to its own locals, so they are cleared before anything else, or a later screen would call
// into ended stack frames.
void TestMediaMan::cleanup() {
    TMediaMan::setListReports({});
    // The screen goes before the world, so it is destroyed while the database the world opened
    // still exists.
    screen_.reset();
    world_.reset();
}

void TestMediaMan::openDatabase(Backend backend) {
    world_->openDatabase(backend);
    // Adds type 12 next to the types the world's database already holds. The tests also use
    // entries 1, 2 and 3, which are not inserted here.
    execDirect(QStringLiteral("insert into lib_jiezhilx (jz_id, jz_type) values (12, 'DVD光盘')"));
    // Three items: item 2 carries type 12 and standard number ISBN-2, and item 3 has an empty
    // standard number, which duplicateChecks uses for its title-only case.
    addItem(1, QStringLiteral("西游记"), QStringLiteral("TP311.1/45"), QStringLiteral("ISBN-1"), 1);
    addItem(2, QStringLiteral("红楼梦"), QStringLiteral("I242.4/12"), QStringLiteral("ISBN-2"), 12);
    addItem(3, QStringLiteral("三国演义"), QStringLiteral("I242.4/13"), QString(), 3);
    // Only item 2 gets programmes, so the programme grid DBGrid1 shows 2 rows for item 2 and none
    // for item 1.
    execDirect(
        QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long) "
                       "values (2, 1, '第一集 宝玉出生', 45)"));
    execDirect(
        QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long) "
                       "values (2, 2, '第二集 黛玉进府', 44)"));
    // The counter starts at 10. The first new item gets code 10 and leaves id_id at 11, as
    // saveChecks and insertModifyCopy check.
    execDirect(QStringLiteral("update lib_bianmaid set id_id = 10"));
}

// Every seeded item has number 1, price 20, running time 90, the same date and the same cataloguer
// text. The text values are placed inside single quotes as given, so callers pass text without
// apostrophes.
void TestMediaMan::addItem(int code, const QString& name, const QString& bookno,
                           const QString& bookid, int jiezhi) {
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, "
                              "bm_name, bm_number, bm_price, bm_long, bm_date, bm_user) values "
                              "(%1, %2, '%3', '%4', '%5', 1, 20, 90, '2025-01-02', 'old 旧人')")
                   .arg(code)
                   .arg(jiezhi)
                   .arg(bookno, bookid, name));
}

TMediaMan& TestMediaMan::openScreen(bool readOnly) {
    // Login id and name. The screen joins them with a space for ls_optusr and stores that text in
    // bm_user.
    globals().login = {QStringLiteral("lib01"), QStringLiteral("张三")};
    // The hand-over text VIEWONLY opens the screen read-only. readOnlyMode checks that the screen
    // empties handOver once it has read it.
    globals().handOver = readOnly ? QStringLiteral("VIEWONLY") : QString();
    screen_ = std::make_unique<TMediaMan>();
    screen_->show();
    // Focus checks and key clicks only work once the window is active, so a screen that never
    // activates ends the run.
    QApplication::setActiveWindow(screen_.get());
    if (!QTest::qWaitForWindowActive(screen_.get())) qFatal("the screen did not become active");
    return *screen_;
}

// fetchAllRows is evaluated on every pass and returns the last row index: 2 for the three seeded
// items, and -1 for an empty list, so the loop then adds nothing. Codes are read row by row and
// sorted before comparison.
QList<int> TestMediaMan::listed() {
    ItemListModel& list = screen_->list();
    QList<int> codes;
    for (int row = 0; row <= list.fetchAllRows(); ++row) codes << list.code(row);
    return sorted(codes);
}

// -1 stands for no current row, which never matches a real code.
int TestMediaMan::currentCode() {
    const int row = screen_->currentRow();
    return row < 0 ? -1 : screen_->list().code(row);
}

// A failed QVERIFY returns from this helper only. The test goes on, but it is already marked
// failed.
void TestMediaMan::selectItem(int code) {
    const int row = screen_->list().locate(code);
    QVERIFY(row >= 0);
    // Setting the grid's current index, in the title column, is the path by which an operator
    // changes the shown item. The check that follows confirms the screen followed it.
    w<QTableView>("dbgList")->setCurrentIndex(screen_->list().index(row, 1));
    QCOMPARE(screen_->displayedCode(), QString::number(code));
}

// A real key press goes to the focus widget, so the key is sent there. When nothing has focus it
// goes to the screen, which handles the function keys itself.
void TestMediaMan::functionKey(int key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen_.get();
    QTest::keyClick(target, Qt::Key(key));
}

// Starts an add with a title and the first real media type. Entry 0 is type 1: saveChecks saves
// with index 0, and rememberedCondition finds the new item under bm_jiezhi = 1.
void TestMediaMan::typeNewItem(const QString& name) {
    click("btAdd");
    w<QLineEdit>("bm_name")->setText(name);
    w<QComboBox>("bm_jiezhi")->setCurrentIndex(0);
}

void TestMediaMan::opensOnAllItems() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    // The tester checks the list model's invariants during every model change for the rest of this
    // test.
    QAbstractItemModelTester tester(&screen.list(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(screen.windowTitle(), QStringLiteral("影音资料管理"));
    // The screen opens at a fixed size.
    QCOMPARE(screen.size(), QSize(704, 472));
    QCOMPARE(listed(), QList<int>({1, 2, 3}));
    // Pinyin order: hong, san, xi.
    QCOMPARE(screen.list().title(0), QStringLiteral("红楼梦"));
    QCOMPARE(screen.list().title(1), QStringLiteral("三国演义"));
    QCOMPARE(screen.list().title(2), QStringLiteral("西游记"));
    // The first row by title is current on opening, and the code field shows that row's code.
    QCOMPARE(screen.currentRow(), 0);
    QCOMPARE(screen.displayedCode(), QString::number(currentCode()));
    QVERIFY(!editing());
    // Browse mode: Modify is on, OK is off, Copy is shown and the list reports are hidden while
    // the screen can edit.
    QVERIFY(w<QPushButton>("btModi")->isEnabled());
    QVERIFY(!w<QPushButton>("btOk")->isEnabled());
    QVERIFY(!w<QPushButton>("btCopy")->isHidden());
    QVERIFY(w<QPushButton>("btPrintQD")->isHidden());

    // The combo shows a type as code, colon and name; the price has two decimals; the operator
    // time is shown to the minute.
    selectItem(2);
    QCOMPARE(w<QComboBox>("bm_jiezhi")->currentText(), QStringLiteral("12:DVD光盘"));
    QCOMPARE(text("bm_price"), QStringLiteral("20.00"));
    QCOMPARE(w<QLabel>("ls_optdate")->text(), QStringLiteral("2025-01-02 00:00"));
    QCOMPARE(w<QLabel>("ls_optusr")->text(), QStringLiteral("old 旧人"));
    QCOMPARE(w<QTableView>("DBGrid1")->model()->rowCount(), 2);
    // Item 1 has type 1 from the world's type list and no programmes, so the programme grid
    // empties.
    selectItem(1);
    QCOMPARE(w<QComboBox>("bm_jiezhi")->currentText(), QStringLiteral("1:录像带"));
    QCOMPARE(w<QTableView>("DBGrid1")->model()->rowCount(), 0);

    click("btLast");
    QCOMPARE(screen.currentRow(), 2);
    click("btFirst");
    QCOMPARE(screen.currentRow(), 0);
    // btPre on the first row stays there instead of wrapping or leaving the list.
    click("btPre");
    QCOMPARE(screen.currentRow(), 0);
    click("btNext");
    QCOMPARE(screen.currentRow(), 1);
}

void TestMediaMan::longListFetchesAsNeeded() {
    openDatabase();
    // One transaction keeps 600 inserts quick. Codes 100 to 699 join the seeded three, 603 items
    // in all.
    execDirect(QStringLiteral("BEGIN"));
    for (int code = 100; code < 700; ++code)
        addItem(code, QStringLiteral("条目%1").arg(code), QString(), QString(), 1);
    execDirect(QStringLiteral("COMMIT"));
    TMediaMan& screen = openScreen();
    // Fewer than 603 rows are held at first, so the model reads on demand.
    QVERIFY(screen.list().rowCount() < 603);
    QVERIFY(screen.list().canFetchMore());

    // The last item is read from the end of the list, not through every row
    // before it. Sorted: 红楼梦 (2), 三国演义 (3), 条目100 to 条目699, 西游记 (1).
    click("btLast");
    // With the 600 entries sorting between the seeded titles, code 1 is the last item. The held
    // row count is still below 603.
    QCOMPARE(currentCode(), 1);
    QVERIFY(screen.list().rowCount() < 603);
    {
        // Qt 6.4's tester fetches more from inside its own reset handler and then
        // blames the model, so it watches the reading at either end only.
        QAbstractItemModelTester tester(&screen.list(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Scrolling to the top of the rows held reads the rows before them,
        // and the rows in sight stay where they were.
        auto* grid = w<QTableView>("dbgList");
        // Rows read in at the top must not move what the grid shows. The row at the top of the
        // view keeps its code after the earlier rows arrive.
        const int held = screen.list().rowCount();
        grid->verticalScrollBar()->setValue(0);
        const int topCode = screen.list().code(grid->rowAt(0));
        QTRY_VERIFY(screen.list().rowCount() > held);
        QCOMPARE(screen.list().code(grid->rowAt(0)), topCode);
        // Stepping back past the first row held reads on backwards.
        click("btLast");
        // From the last item, at position 602 in sort order, 300 steps back reach position 302.
        // Entry c sits at position c - 98, so the item there is code 400.
        for (int i = 0; i < 300; ++i) click("btPre");
        QCOMPARE(currentCode(), 400);
    }
    // btFirst reaches code 2 at row 0, btPre cannot pass it, and startsList reports that the
    // list's first item is held.
    click("btFirst");
    QCOMPARE(screen.currentRow(), 0);
    QCOMPARE(currentCode(), 2);
    click("btPre");
    QCOMPARE(currentCode(), 2);
    QVERIFY(screen.list().startsList());
    // The grid's Ctrl+End and Ctrl+Home go to the list's ends, as the buttons do.
    auto* grid = w<QTableView>("dbgList");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(currentCode(), 1);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(currentCode(), 2);
    QCOMPARE(screen.currentRow(), 0);

    // The saved item is found again however far down the list it sorts.
    click("btAll");
    selectItem(1);
    click("btModi");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("条目999"));
    click("btOk");
    QCOMPARE(currentCode(), 1);
    QCOMPARE(text("bm_name"), QStringLiteral("条目999"));
    click("btNext");
    QCOMPARE(currentCode(), 1);

    // Adding and deleting while the list is still being read.
    click("btAll");
    QVERIFY(screen.list().canFetchMore());
    typeNewItem(QStringLiteral("条目998"));
    click("btOk");
    // The highest code in use is 699.
    QCOMPARE(currentCode(), 700);  // the counter (10) moves past the codes in use
    // The saved item sorts near the end of the list; it is scrolled into sight.
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    // Queues a Yes for the delete question. The new item was code 700, so 604 rows drop back to
    // 603, with only the question shown.
    world_->messages().answers << QMessageBox::Yes;
    click("btAll");
    click("btDelete");
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 603);
    QCOMPARE(world_->messages().shown.size(), 1);
    world_->messages().clear();
    // The edit-capable screen hides the list reports; clicking the hidden button opens nothing and
    // shows no message.
    click("btPrintQD");
    QVERIFY(world_->messages().shown.isEmpty());  // the list reports are for the query mode
}

void TestMediaMan::readOnlyMode() {
    openDatabase();
    TMediaMan& screen = openScreen(true);
    // Read-only mode takes its own title, hides every editing button and shows the three list
    // reports.
    QVERIFY(screen.readOnly());
    QCOMPARE(screen.windowTitle(), QStringLiteral("影音资料查询"));
    for (const char* hidden : {"btOk", "btCancel", "btAdd", "btModi", "btDelete", "btCopy"})
        QVERIFY2(w(hidden)->isHidden(), hidden);
    for (const char* shown : {"btPrintQD", "btPrintSB", "btFileSB"})
        QVERIFY2(!w(shown)->isHidden(), shown);
    // The programme-list button names F7 as its shortcut.
    QCOMPARE(w<QPushButton>("btManList")->text(), QStringLiteral("浏览节目列表(F7)"));
    QVERIFY(!editing());
    QVERIFY(globals().handOver.isEmpty());
}

void TestMediaMan::controlsFollowTheMode_data() {
    QTest::addColumn<QString>("command");
    // gpbView btOk btCancel btAdd btModi btDelete | dbgList btFirst btPre btNext btLast btSearch
    // btAll grbFast | btCopy shown, btManList, grbEditSign shown
    QTest::addColumn<QString>("expected");
    // Edit modes turn on the fields and OK and Cancel, freeze the list and its navigation, hide
    // Copy, turn off btManList and show the edit sign.
    const QString editing = QStringLiteral("1 1 1 0 0 0 | 0 0 0 0 0 0 0 0 | 0 0 1");
    QTest::newRow("browse") << ""
                            << "0 0 0 1 1 1 | 1 1 1 1 1 1 1 1 | 1 1 0";
    QTest::newRow("add") << "btAdd" << editing;
    QTest::newRow("modify") << "btModi" << editing;
    QTest::newRow("copy") << "btCopy" << editing;
    QTest::newRow("cancel") << "btCancel"
                            << "0 0 0 1 1 1 | 1 1 1 1 1 1 1 1 | 1 1 0";
    // After a fast search finds nothing, Add then Cancel returns to browsing with no current item.
    // Modify and Delete stay off, Copy stays hidden and btManList stays off.
    QTest::newRow("cancel with an empty list") << "empty"
                                               << "0 0 0 1 0 0 | 1 1 1 1 1 1 1 1 | 0 0 0";
}

// Flags are collected in the order the data slot's column comment lists. QString::number of a bool
// gives 1 or 0, so each row's expected text reads like that comment.
void TestMediaMan::controlsFollowTheMode() {
    QFETCH(QString, command);
    QFETCH(QString, expected);
    openDatabase();
    openScreen();
    if (command == QLatin1String("empty")) {
        w<QLineEdit>("edInput")->setText(QStringLiteral("no such call number"));
        click("btFastSelect");
        click("btAdd");
        click("btCancel");
    } else if (command == QLatin1String("btCancel")) {
        click("btModi");
        click("btCancel");
    } else if (!command.isEmpty()) {
        // The command text is the button's object name.
        click(command.toLatin1().constData());
    }
    QStringList flags;
    for (const char* name : {"gpbView", "btOk", "btCancel", "btAdd", "btModi", "btDelete"})
        flags << QString::number(w(name)->isEnabled());
    flags << QStringLiteral("|");
    for (const char* name :
         {"dbgList", "btFirst", "btPre", "btNext", "btLast", "btSearch", "btAll", "grbFast"})
        flags << QString::number(w(name)->isEnabled());
    flags << QStringLiteral("|") << QString::number(!w("btCopy")->isHidden())
          << QString::number(w("btManList")->isEnabled())
          << QString::number(!w("grbEditSign")->isHidden());
    QCOMPARE(flags.join(QLatin1Char(' ')), expected);
}

void TestMediaMan::saveChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("runningTime");
    QTest::addColumn<int>("mediaType");  // combo entry, -1 none chosen
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("saved");
    // A title of a single space counts as empty.
    QTest::newRow("empty title") << " "
                                 << ""
                                 << "" << 0 << QStringList{"媒体名称不能为空。"} << false;
    QTest::newRow("count with a point") << "新片"
                                        << "1.5"
                                        << "" << 0 << QStringList{"数量必须是整数！"} << false;
    // The count warning starts above 10: 11 warns and still saves, while 10 saves without a
    // message.
    QTest::newRow("count 11 warns and saves")
        << "新片"
        << "11"
        << "" << 0 << QStringList{"您输入的数量为[11]，请检查校对。"} << true;
    QTest::newRow("count 10 saves quietly") << "新片"
                                            << "10"
                                            << "" << 0 << QStringList{} << true;
    QTest::newRow("no media type") << "新片"
                                   << ""
                                   << "" << -1 << QStringList{"请选择媒体类型"} << false;
    // Counts and running times that do not fit an integer are refused with their own messages, not
    // wrapped.
    QTest::newRow("count beyond the integer range")
        << "新片"
        << "99999999999"
        << "" << 0 << QStringList{"数量超出允许范围！"} << false;
    QTest::newRow("running time beyond the integer range")
        << "新片"
        << ""
        << "3000000000" << 0 << QStringList{"总片长超出允许范围！"} << false;
    // The count warning comes first and the missing type then refuses the save, so both messages
    // appear in that order.
    QTest::newRow("warning, then no media type")
        << "新片"
        << "12"
        << "" << -1 << QStringList{"您输入的数量为[12]，请检查校对。", "请选择媒体类型"} << false;
}

void TestMediaMan::saveChecks() {
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, runningTime);
    QFETCH(int, mediaType);
    QFETCH(QStringList, messages);
    QFETCH(bool, saved);
    openDatabase();
    openScreen();
    click("btAdd");
    w<QLineEdit>("bm_name")->setText(name);
    w<QLineEdit>("bm_number")->setText(number);
    w<QLineEdit>("bm_long")->setText(runningTime);
    if (mediaType >= 0) w<QComboBox>("bm_jiezhi")->setCurrentIndex(mediaType);
    click("btOk");
    QCOMPARE(world_->messages().texts(), messages);
    // A refused save leaves both the item count and the counter unchanged at 3 and 10, so the
    // checks run before a code is allocated.
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), saved ? 4 : 3);
    QCOMPARE(scalar("select id_id from lib_bianmaid").toInt(), saved ? 11 : 10);
    QCOMPARE(editing(), !saved);
    // A refused save stays in add mode with the typed title kept.
    if (!saved) {
        QVERIFY(screen_->adding());
        QCOMPARE(text("bm_name"), name);
    }
}

void TestMediaMan::insertModifyCopy() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    click("btAdd");
    QVERIFY(screen.adding());
    // Add starts without a media type, a price of 0.00, and the current operator and pinned time.
    QCOMPARE(w<QComboBox>("bm_jiezhi")->currentText(), QString::fromUtf8(kNoMediaType));
    QCOMPARE(text("bm_price"), QStringLiteral("0.00"));
    QCOMPARE(w<QLabel>("ls_optusr")->text(), QStringLiteral("lib01 张三"));
    QCOMPARE(w<QLabel>("ls_optdate")->text(), QStringLiteral("2026-03-09 14:30"));
    // Keys typed into the standard number come out upper case in the stored value, while setText
    // below writes fields directly.
    QTest::keyClicks(w("bm_bookid"), QStringLiteral("isbn-9"));
    // Leading and trailing spaces are trimmed on save, and blank count and running-time fields are
    // stored as 0.
    w<QLineEdit>("bm_name")->setText(QStringLiteral("  水浒传 "));
    w<QLineEdit>("bm_number")->clear();
    w<QLineEdit>("bm_price")->setText(QStringLiteral("12.5"));
    w<QLineEdit>("bm_long")->clear();
    w<QComboBox>("bm_jiezhi")->setCurrentIndex(w<QComboBox>("bm_jiezhi")->findText("12:DVD光盘"));
    // Blank lines at either end of the summary are dropped and the inner line break is kept.
    w<QPlainTextEdit>("bm_summaary")->setPlainText(QStringLiteral("\n一百单八将\n第二行\n"));
    click("btOk");
    QVERIFY(world_->messages().shown.isEmpty());
    QVERIFY(!editing());
    // The first new code is the counter's 10, and the counter moves on to 11.
    QCOMPARE(currentCode(), 10);
    QCOMPARE(scalar("select id_id from lib_bianmaid").toInt(), 11);
    QCOMPARE(scalar("select bm_bookid from lib_bianma where bm_code=10").toString(),
             QStringLiteral("ISBN-9"));
    QCOMPARE(scalar("select bm_name from lib_bianma where bm_code=10").toString(),
             QStringLiteral("水浒传"));
    QCOMPARE(scalar("select bm_number from lib_bianma where bm_code=10").toInt(), 0);
    QCOMPARE(scalar("select bm_long from lib_bianma where bm_code=10").toInt(), 0);
    QCOMPARE(scalar("select bm_price from lib_bianma where bm_code=10").toDouble(), 12.5);
    QCOMPARE(scalar("select bm_jiezhi from lib_bianma where bm_code=10").toInt(), 12);
    QCOMPARE(scalar("select bm_summaary from lib_bianma where bm_code=10").toString(),
             QStringLiteral("一百单八将\n第二行"));
    // bm_date holds the day only; the time of the save is not stored.
    QCOMPARE(shownTimestamp(scalar("select bm_date from lib_bianma where bm_code=10")),
             QStringLiteral("2026-03-09 00:00"));
    QCOMPARE(scalar("select bm_user from lib_bianma where bm_code=10").toString(),
             QStringLiteral("lib01 张三"));
    // After the save the price shows with two decimals again.
    QCOMPARE(text("bm_price"), QStringLiteral("12.50"));

    // A modified item keeps its cataloguer and date.
    Clock::pin(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    globals().login = {QStringLiteral("lib02"), QStringLiteral("李四")};
    click("btModi");
    QVERIFY(!screen.adding());
    w<QLineEdit>("bm_name")->setText(QStringLiteral("水浒传（续）"));
    click("btOk");
    QCOMPARE(currentCode(), 10);
    QCOMPARE(scalar("select bm_name from lib_bianma where bm_code=10").toString(),
             QStringLiteral("水浒传（续）"));
    QCOMPARE(scalar("select bm_user from lib_bianma where bm_code=10").toString(),
             QStringLiteral("lib01 张三"));
    QCOMPARE(shownTimestamp(scalar("select bm_date from lib_bianma where bm_code=10")),
             QStringLiteral("2026-03-09 00:00"));
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 4);

    // A copy is a new item of today's operator.
    click("btCopy");
    QVERIFY(screen.adding());
    QCOMPARE(text("bm_name"), QStringLiteral("水浒传（续）"));
    click("btOk");
    QCOMPARE(currentCode(), 11);
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 5);
    QCOMPARE(scalar("select bm_user from lib_bianma where bm_code=11").toString(),
             QStringLiteral("lib02 李四"));
    QCOMPARE(shownTimestamp(scalar("select bm_date from lib_bianma where bm_code=11")),
             QStringLiteral("2026-04-01 00:00"));
    QCOMPARE(scalar("select bm_price from lib_bianma where bm_code=11").toDouble(), 12.5);
}

void TestMediaMan::pastedQuoteWrittenAsPasted() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    openScreen();
    // setText bypasses the key handling that turns a typed apostrophe into a double quote (see
    // enterAndApostrophe), so the apostrophes reach the save. Four rows afterwards, and the text
    // stored as given, show it was written as data.
    typeNewItem(QStringLiteral("It's'); delete from lib_bianma; --"));
    w<QLineEdit>("bm_author")->setText(QStringLiteral("O'Brien"));
    click("btOk");
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 4);
    QCOMPARE(scalar("select bm_author from lib_bianma where bm_code=10").toString(),
             QStringLiteral("O'Brien"));
    QCOMPARE(scalar("select bm_name from lib_bianma where bm_code=10").toString(),
             QStringLiteral("It's'); delete from lib_bianma; --"));
}

void TestMediaMan::rememberedCondition() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    // A fast search on a call number remembers a case-insensitive equality on bm_bookno as the
    // list condition.
    w<QLineEdit>("edInput")->setText(QStringLiteral("I242.4/12"));
    click("btFastSelect");
    QCOMPARE(screen.rememberedCondition(), QStringLiteral("upper(bm_bookno)=upper('I242.4/12')"));
    QCOMPARE(listed(), QList<int>({2}));

    // The saved item is listed and current although it does not match.
    typeNewItem(QStringLiteral("新增影片"));
    w<QLineEdit>("bm_bookno")->setText(QStringLiteral("X1"));
    click("btOk");
    QCOMPARE(listed(), QList<int>({2, 10}));
    QCOMPARE(currentCode(), 10);
    QCOMPARE(screen.rememberedCondition(), QStringLiteral("upper(bm_bookno)=upper('I242.4/12')"));

    // Delete lists everything but the next save narrows again.
    selectItem(2);
    world_->messages().answers << QMessageBox::Yes;
    click("btDelete");
    QCOMPARE(listed(), QList<int>({1, 3, 10}));
    selectItem(1);
    click("btModi");
    click("btOk");
    QCOMPARE(listed(), QList<int>({1}));

    // btAll drops the condition and also empties a hand-over text left behind.
    globals().handOver = QStringLiteral("left over");
    click("btAll");
    QCOMPARE(screen.rememberedCondition(), QString());
    QCOMPARE(listed(), QList<int>({1, 3, 10}));
    QVERIFY(globals().handOver.isEmpty());

    // The query builder's condition, whatever closed it.
    QString handOverWhenShown = QStringLiteral("not cleared");
    int fields = 0;
    // Stands in for the query builder: it records what the dialog sees on opening and returns a
    // condition through the hand-over text. Other dialogs are left alone.
    Modal::setHandler([&](QDialog& dialog) {
        if (!qobject_cast<TSearch*>(&dialog)) return 0;
        handOverWhenShown = globals().handOver;
        fields = globals().queryFields.size();
        globals().handOver = QStringLiteral("bm_jiezhi = 1");
        return 0;
    });
    click("btSearch");
    // The hand-over is emptied before the builder opens, and nine query fields are offered to it.
    QCOMPARE(handOverWhenShown, QString());
    QCOMPARE(fields, 9);
    QCOMPARE(screen.rememberedCondition(), QStringLiteral("bm_jiezhi = 1"));
    // Items 1 and 10 have type 1; item 10 got it from typeNewItem's first combo entry.
    QCOMPARE(listed(), QList<int>({1, 10}));
    QVERIFY(globals().handOver.isEmpty());
    // A builder that closes with no condition clears the remembered one and lists everything.
    Modal::setHandler([](QDialog&) {
        globals().handOver.clear();
        return 0;
    });
    click("btSearch");
    QCOMPARE(screen.rememberedCondition(), QString());
    QCOMPARE(listed(), QList<int>({1, 3, 10}));
}

void TestMediaMan::refusedListQueryLeavesTheListEmpty() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    // A condition on an unknown column makes the list query fail. The screen reports it once and
    // leaves an empty list, empty fields, and Modify and btManList off.
    Modal::setHandler([](QDialog&) {
        globals().handOver = QStringLiteral("bm_nosuchcolumn = 1");
        return 0;
    });
    click("btSearch");
    QCOMPARE(world_->messages().shown.size(), 1);
    QCOMPARE(screen.list().rowCount(), 0);
    QCOMPARE(screen.displayedCode(), QString());
    QCOMPARE(text("bm_name"), QString());
    QVERIFY(!w("btModi")->isEnabled());
    QVERIFY(!w("btManList")->isEnabled());
    click("btAll");
    QCOMPARE(listed(), QList<int>({1, 2, 3}));

    // A refused fast search goes no further: the typed fragment and the focus stay.
    execDirect(QStringLiteral("DROP TABLE lib_jiemu"));
    w<QRadioButton>("rbTitle")->click();
    w<QLineEdit>("edInput")->setText(QStringLiteral("黛玉"));
    w("btFastSelect")->setFocus();
    // Return on the focused search button starts the search, as a click would.
    QTest::keyClick(w("btFastSelect"), Qt::Key_Return);
    QCOMPARE(world_->messages().shown.size(), 2);
    QCOMPARE(screen.list().rowCount(), 0);
    // After the failure the focus stays on the button and the fragment stays typed, unlike a
    // successful search, which returns the focus to edInput.
    QCOMPARE(QApplication::focusWidget(), w("btFastSelect"));
    QCOMPARE(text("edInput"), QStringLiteral("黛玉"));
}

void TestMediaMan::fastSearch_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QString>("label");
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QLatin1String(backend);
        // The label beside the box says which kind of match a radio button gives: equality for
        // call numbers, containment for titles and programme titles.
        QTest::addRow("%s: whole call number", backend) << b << "rbBar"
                                                        << "I242.4/13" << QList<int>{3} << "等于";
        // A call-number search matches only the whole value, so a prefix finds nothing.
        QTest::addRow("%s: part of a call number finds nothing", backend)
            << b << "rbBar"
            << "I242.4" << QList<int>{} << "等于";
        QTest::addRow("%s: part of a title", backend) << b << "rbName"
                                                      << "楼" << QList<int>{2} << "包含";
        QTest::addRow("%s: part of a programme title", backend)
            << b << "rbTitle"
            << "黛玉" << QList<int>{2} << "包含";
    }
    // Checks case-insensitive Latin matching against item 4, which the test adds; SQLite only.
    QTest::addRow("latin letters in any case") << "sqlite"
                                               << "rbName"
                                               << "abc" << QList<int>{4} << "包含";
}

void TestMediaMan::fastSearch() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QString, radio);
    QFETCH(QString, typed);
    QFETCH(QList<int>, found);
    QFETCH(QString, label);
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    // Every row adds item 4, so the expected codes can include it.
    addItem(4, QStringLiteral("ABC英语"), QStringLiteral("H31/1"), QString(), 1);
    TMediaMan& screen = openScreen();
    w<QRadioButton>(radio.toLatin1().constData())->click();
    QCOMPARE(w<QLabel>("rbEq")->text(), label);
    // Choosing a radio button puts the focus in the search box.
    QCOMPARE(QApplication::focusWidget(), w("edInput"));
    w<QLineEdit>("edInput")->setText(typed);
    // Return in the box moves to the search button. Return there runs the search and brings the
    // focus back to the box for the next entry.
    QTest::keyClick(w("edInput"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w("btFastSelect"));
    QTest::keyClick(w("btFastSelect"), Qt::Key_Return);
    QCOMPARE(listed(), found);
    QCOMPARE(QApplication::focusWidget(), w("edInput"));
    // An empty result clears the shown item: count 0, no programmes, Modify, Delete and btManList
    // off, Copy hidden.
    if (found.isEmpty()) {
        QCOMPARE(screen.displayedCode(), QString());
        QCOMPARE(text("bm_name"), QString());
        QCOMPARE(text("bm_number"), QStringLiteral("0"));
        QCOMPARE(w<QTableView>("DBGrid1")->model()->rowCount(), 0);
        for (const char* off : {"btModi", "btDelete", "btManList"}) QVERIFY(!w(off)->isEnabled());
        QVERIFY(w("btCopy")->isHidden());
    } else {
        QCOMPARE(currentCode(), found.first());
    }
    // Leaving and entering the box keeps a call number, drops a title fragment.
    w("btAll")->setFocus();
    w("edInput")->setFocus();
    QCOMPARE(text("edInput").isEmpty(), radio != QLatin1String("rbBar"));
    // A search of only spaces changes nothing, not even the remembered condition.
    const QString before = screen.rememberedCondition();
    w<QLineEdit>("edInput")->setText(QStringLiteral("  "));
    click("btFastSelect");
    QCOMPARE(screen.rememberedCondition(), before);
}

void TestMediaMan::duplicateChecks_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("checksOn");
    QTest::addColumn<QString>("bookid");          // null: not entered
    QTest::addColumn<QString>("name");            // null: not entered
    QTest::addColumn<QList<int>>("listedAfter");  // empty: no duplicate reported
    // A null QString leaves a field as the command filled it. An empty one clears the standard
    // number, so only the title check can apply.
    const QString none;
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QLatin1String(backend);
        QTest::addRow("%s: adding an existing standard number", backend)
            << b << "btAdd" << 1 << true << "isbn-2" << none << QList<int>{2};
        QTest::addRow("%s: adding an existing title without standard number", backend)
            << b << "btAdd" << 1 << true << ""
            << "红楼梦" << QList<int>{2};
        QTest::addRow("%s: copying with a changed, existing standard number", backend)
            << b << "btCopy" << 1 << true << "ISBN-2" << none << QList<int>{2};
    }
    QTest::newRow("adding a new standard number")
        << "sqlite"
        << "btAdd" << 1 << true << "NEW-1" << none << QList<int>{};
    QTest::newRow("adding an existing title with a standard number")
        << "sqlite"
        << "btAdd" << 1 << true << "NEW-1"
        << "红楼梦" << QList<int>{};
    // Modify and a copy whose standard number is unchanged are not checked, so an existing number
    // passes.
    QTest::newRow("modifying to an existing standard number")
        << "sqlite"
        << "btModi" << 1 << true << "ISBN-2" << none << QList<int>{};
    QTest::newRow("copying with the standard number unchanged")
        << "sqlite"
        << "btCopy" << 2 << true << "ISBN-2" << none << QList<int>{};
    QTest::newRow("copying an item without standard number, title unchanged")
        << "sqlite"
        << "btCopy" << 3 << true << none << "三国演义" << QList<int>{};
    // F8 switches the checks off before typing, so an existing standard number passes.
    QTest::newRow("checks switched off")
        << "sqlite"
        << "btAdd" << 1 << false << "ISBN-2" << none << QList<int>{};
}

void TestMediaMan::duplicateChecks() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QString, command);
    QFETCH(int, current);
    QFETCH(bool, checksOn);
    QFETCH(QString, bookid);
    QFETCH(QString, name);
    QFETCH(QList<int>, listedAfter);
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    selectItem(current);
    click(command.toLatin1().constData());
    // F8 flips ckbMore while editing. The row then confirms the box against checksOn.
    if (!checksOn) functionKey(Qt::Key_F8);
    QCOMPARE(w<QCheckBox>("ckbMore")->isChecked(), checksOn);
    // Add, Modify and Copy all start the edit in the standard-number field.
    QCOMPARE(QApplication::focusWidget(), w("bm_bookid"));
    if (!bookid.isNull()) {
        // Clearing and then typing means the key handling upper-cases the value: isbn-2 becomes
        // ISBN-2 and meets item 2.
        w<QLineEdit>("bm_bookid")->clear();
        QTest::keyClicks(w("bm_bookid"), bookid);
    }
    // The standard number is checked when its field is left; the title is checked when the focus
    // leaves the title for bm_pdate below.
    QTest::keyClick(w("bm_bookid"), Qt::Key_Return);  // leaves for the title
    if (!name.isNull()) w<QLineEdit>("bm_name")->setText(name);
    w("bm_pdate")->setFocus();
    if (listedAfter.isEmpty()) {
        QVERIFY(editing());
        QVERIFY(w("lbMess")->isHidden());
        QVERIFY(world_->messages().shown.isEmpty());
        return;
    }
    // A duplicate ends the edit, lists and selects the existing item, and keeps that listing as a
    // condition on bm_ columns.
    QVERIFY(!editing());
    QVERIFY(!screen.adding());
    QVERIFY(!w("lbMess")->isHidden());
    QCOMPARE(listed(), listedAfter);
    QCOMPARE(currentCode(), listedAfter.first());
    QCOMPARE(text("bm_name"), QStringLiteral("红楼梦"));
    QVERIFY(screen.rememberedCondition().contains(QLatin1String("bm_")));
    // The message stays until the next cancel.
    click("btModi");
    QVERIFY(!w("lbMess")->isHidden());
    click("btCancel");
    QVERIFY(w("lbMess")->isHidden());
}

void TestMediaMan::functionKeysWhileEditing() {
    openDatabase();
    TMediaMan& screen = openScreen();
    selectItem(2);
    // The price is changed in the database behind the screen, so F4's redisplay reads it anew:
    // 7.126 shows as 7.13.
    execDirect(QStringLiteral("update lib_bianma set bm_price = 7.126 where bm_code = 2"));
    functionKey(Qt::Key_F4);  // shows the current item again
    QCOMPARE(text("bm_price"), QStringLiteral("7.13"));
    QVERIFY(!editing());

    // While browsing, F3 saves the shown values onto the current item, writing the rounded 7.13
    // and adding no row.
    functionKey(Qt::Key_F3);  // writes the shown values back
    QCOMPARE(scalar("select bm_price from lib_bianma where bm_code=2").toDouble(), 7.13);
    QCOMPARE(currentCode(), 2);
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 3);

    functionKey(Qt::Key_F8);  // nothing to toggle while browsing
    QVERIFY(w<QCheckBox>("ckbMore")->isChecked());

    click("btModi");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("改过的名字"));
    // F2 from a modify starts a fresh add and drops the typed title.
    functionKey(Qt::Key_F2);  // a new add, typed values dropped
    QVERIFY(screen.adding());
    QCOMPARE(text("bm_name"), QString());
    QCOMPARE(QApplication::focusWidget(), w("bm_bookid"));
    functionKey(Qt::Key_F8);
    QVERIFY(!w<QCheckBox>("ckbMore")->isChecked());
    // F4 cancels back to the current item 2, and F6 then copies it.
    functionKey(Qt::Key_F4);
    QVERIFY(!editing());
    QCOMPARE(text("bm_name"), QStringLiteral("红楼梦"));

    functionKey(Qt::Key_F6);
    QVERIFY(screen.adding());
    QCOMPARE(text("bm_name"), QStringLiteral("红楼梦"));
    functionKey(Qt::Key_F4);
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 3);

    // F4 in the media type box cancels rather than opening the box's list.
    click("btModi");
    auto* mediaType = w<QComboBox>("bm_jiezhi");
    mediaType->setFocus();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_F4);
    QVERIFY(!mediaType->view()->isVisible());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_F4);
    QVERIFY(!editing());
}

void TestMediaMan::functionKeysReadOnly() {
    openDatabase();
    TMediaMan& screen = openScreen(true);
    selectItem(2);
    execDirect(QStringLiteral("update lib_bianma set bm_price = 7.126 where bm_code = 2"));
    // In read-only mode every editing function key is ignored. The screen does not even reread the
    // item, so it still shows 20.00 while the database holds 7.126.
    for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F8}) {
        functionKey(key);
        QVERIFY(!editing());
        QVERIFY(!screen.adding());
    }
    QCOMPARE(text("bm_price"), QStringLiteral("20.00"));
    QCOMPARE(scalar("select bm_price from lib_bianma where bm_code=2").toDouble(), 7.126);
    QVERIFY(world_->messages().shown.isEmpty());
}

void TestMediaMan::enterAndApostrophe() {
    openDatabase();
    openScreen();
    click("btAdd");
    // Enter moves through the fields instead of pressing a default button.
    QTest::keyClick(w("bm_bookid"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w("bm_name"));
    // A typed apostrophe becomes a double quote, and call numbers are also upper-cased as typed.
    QTest::keyClicks(w("bm_name"), QStringLiteral("Rock'n'Roll"));
    QCOMPARE(text("bm_name"), QStringLiteral("Rock\"n\"Roll"));
    QTest::keyClick(w("bm_name"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w("bm_bookno"));
    QTest::keyClicks(w("bm_bookno"), QStringLiteral("tp'1"));
    QCOMPARE(text("bm_bookno"), QStringLiteral("TP\"1"));
    auto* summary = w<QPlainTextEdit>("bm_summaary");
    // In the summary, Enter starts a new line and keeps the focus.
    summary->setFocus();
    QTest::keyClicks(summary, QStringLiteral("a"));
    QTest::keyClick(summary, Qt::Key_Return);
    QTest::keyClicks(summary, QStringLiteral("b'"));
    QCOMPARE(summary->toPlainText(), QStringLiteral("a\nb\""));
    QCOMPARE(QApplication::focusWidget(), summary);
    // Escape in a field leaves the screen open.
    QTest::keyClick(w("bm_link"), Qt::Key_Escape);
    QVERIFY(screen_->isVisible());

    // In a grid Enter moves to the next column, from the last back to the first.
    click("btCancel");
    selectItem(2);
    auto* programmes = w<QTableView>("DBGrid1");
    // The programme grid has two columns. Enter from column 0 goes to column 1, and from column 1
    // back to column 0 of the same row.
    programmes->setCurrentIndex(programmes->model()->index(1, 0));
    QTest::keyClick(programmes, Qt::Key_Return);
    QCOMPARE(programmes->currentIndex().column(), 1);
    QTest::keyClick(programmes, Qt::Key_Return);
    QCOMPARE(programmes->currentIndex().column(), 0);
    QCOMPARE(programmes->currentIndex().row(), 1);
}

void TestMediaMan::keyTable_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focus");
    const int enter = Qt::Key_Return;
    // Each row starts in the from field, sends the keys, and names the field that should hold the
    // focus.
    QTest::newRow("standard number to title")
        << true << "bm_bookid" << QList<int>{enter} << "bm_name";
    QTest::newRow("call number to media type")
        << true << "bm_bookno" << QList<int>{enter} << "bm_jiezhi";
    QTest::newRow("closed media type moves on")
        << true << "bm_jiezhi" << QList<int>{enter} << "bm_author";
    QTest::newRow("link to summary") << true << "bm_link" << QList<int>{enter} << "bm_summaary";
    // Tab, not Enter, leaves the summary, moving to ckbMore.
    QTest::newRow("summary keeps enter")
        << true << "bm_summaary" << QList<int>{enter, enter} << "bm_summaary";
    QTest::newRow("tab leaves the summary")
        << true << "bm_summaary" << QList<int>{Qt::Key_Tab} << "ckbMore";
    QTest::newRow("escape does not close")
        << true << "bm_name" << QList<int>{Qt::Key_Escape} << "bm_name";
    // These rows run in browse mode, where the search box and its radio buttons form their own
    // chain.
    QTest::newRow("search box to its button")
        << false << "edInput" << QList<int>{enter} << "btFastSelect";
    QTest::newRow("radio button to the search box")
        << false << "rbTitle" << QList<int>{enter} << "edInput";
}

void TestMediaMan::keyTable() {
    QFETCH(bool, editing);
    QFETCH(QString, from);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    openDatabase();
    openScreen();
    if (editing) click("btAdd");
    // The run must also leave the screen open and show no message.
    QCOMPARE(focusAfterKeys(*screen_, from, keys), focus);
    QVERIFY(screen_->isVisible());
    QVERIFY(world_->messages().shown.isEmpty());
}

// The Enter that picks a media type from the open list leaves the list:
// what is typed next belongs to the next field, not to the type.
void TestMediaMan::pickedMediaTypeLeavesTheList() {
    openDatabase();
    openScreen();
    click("btAdd");
    auto* mediaType = w<QComboBox>("bm_jiezhi");
    mediaType->setFocus();
    // The popup opens asynchronously, so the test waits for it before sending keys to its view.
    mediaType->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(mediaType->view(), Qt::Key_Down);
    QTest::keyClick(mediaType->view(), Qt::Key_Return);
    // Closing the list and moving the focus happen after the key returns, hence the waiting
    // comparison.
    QTRY_COMPARE(screen_->focusWidget(), w("bm_author"));
    QTest::keyClicks(screen_->focusWidget(), QStringLiteral("Cao"));
    QCOMPARE(mediaType->currentText(), QStringLiteral("2:录音带"));
    QCOMPARE(text("bm_author"), QStringLiteral("Cao"));
}

void TestMediaMan::typingReplacesWhatAFieldShows_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("move");  // the key that moves from field to field
    QTest::newRow("add after a refused save, Enter") << "refused add" << int(Qt::Key_Return);
    QTest::newRow("add, Tab") << "add" << int(Qt::Key_Tab);
    QTest::newRow("modify, Enter") << "modify" << int(Qt::Key_Return);
    QTest::newRow("copy, Tab") << "copy" << int(Qt::Key_Tab);
}

// Worked by keyboard, each field takes what is typed in place of what it
// showed (the defaults 0, 0.00, 请选择媒体类型, or the item's values), also
// while the screen waits to be made active again after a message box, when
// no focus event selects a field's text; a typed type code picks its entry.
void TestMediaMan::typingReplacesWhatAFieldShows() {
    QFETCH(QString, start);
    QFETCH(int, move);
    openDatabase();
    openScreen();
    selectItem(2);
    // Keys go to the screen's own focus widget, or to the screen when nothing inside it has focus,
    // since the screen is not the active window during these steps.
    const auto focused = [this] {
        return screen_->focusWidget() ? screen_->focusWidget() : screen_.get();
    };
    const auto key = [&](int k) { QTest::keyClick(focused(), Qt::Key(k)); };
    // Key by key, as an input method hands over its characters.
    const auto type = [&](const QString& t) {
        for (const QChar c : t)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    };
    // A message box has the activation; the screen gets it back later.
    QWidget messageBox;
    const auto messageBoxActive = [&] {
        messageBox.show();
        QApplication::setActiveWindow(&messageBox);
        return QTest::qWaitForWindowActive(&messageBox) && !screen_->isActiveWindow();
    };
    // A save refused for a missing type ends in a message. F4 then cancels and F2 starts a new add
    // while another window holds the activation.
    if (start == QLatin1String("refused add")) {
        key(Qt::Key_F2);
        key(Qt::Key_Return);
        type(QStringLiteral("无类型"));
        key(Qt::Key_F3);
        QCOMPARE(world_->messages().texts(), QStringList{"请选择媒体类型"});
        QVERIFY(messageBoxActive());
        key(Qt::Key_F4);
        key(Qt::Key_F2);
    } else if (start == QLatin1String("add")) {
        QVERIFY(messageBoxActive());
        key(Qt::Key_F2);
    } else if (start == QLatin1String("modify")) {
        click("btModi");
        QVERIFY(messageBoxActive());
    } else {
        QVERIFY(messageBoxActive());
        key(Qt::Key_F6);
    }
    QVERIFY(editing());
    // The fields in the order Enter and Tab visit them; each value is typed into whatever field
    // has the focus.
    const QList<QPair<const char*, QString>> typed{
        {"bm_bookid", "ISBN-7"}, {"bm_name", "新片"},  {"bm_bookno", "J1"},    {"bm_jiezhi", "3"},
        {"bm_author", "甲"},     {"bm_publish", "乙"}, {"bm_pdate", "2025"},   {"bm_number", "2"},
        {"bm_price", "35"},      {"bm_long", "74"},    {"bm_subject", "山水"}, {"bm_link", "x"}};
    for (const auto& [field, value] : typed) {
        // The editable type combo takes focus through its inner line edit, hence the ancestor
        // check.
        QVERIFY2(focused() == w(field) || w(field)->isAncestorOf(focused()), field);
        type(value);
        key(move);
    }
    // The combo is skipped because text() accepts line edits only; the typed 3 must have picked
    // entry 3.
    for (const auto& [field, value] : typed)
        if (qstrcmp(field, "bm_jiezhi") != 0) QCOMPARE(text(field), value);
    auto* mediaType = w<QComboBox>("bm_jiezhi");
    QCOMPARE(mediaType->currentText(), QStringLiteral("3:CD激光唱盘"));
    QCOMPARE(mediaType->currentIndex(), mediaType->findText(QStringLiteral("3:CD激光唱盘")));

    key(Qt::Key_F3);
    QVERIFY(!editing());
    // Modify saves item 2. Every add path makes code 10: the refused save spent no code.
    const int code = start == QLatin1String("modify") ? 2 : 10;
    QCOMPARE(currentCode(), code);
    QSqlQuery stored(TLibDM::LibDB());
    QVERIFY(
        stored.exec(QStringLiteral("select bm_number, bm_price, bm_long, bm_jiezhi from lib_bianma "
                                   "where bm_code=%1")
                        .arg(code)));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), 2);
    QCOMPARE(stored.value(1).toDouble(), 35.0);
    QCOMPARE(stored.value(2).toInt(), 74);
    QCOMPARE(stored.value(3).toInt(), 3);
}

// An item shows its own type or none, never the previous item's; a type
// that is not in lib_jiezhilx is not saved.
void TestMediaMan::mediaTypeMustExist() {
    openDatabase();
    // Type 77 is not in lib_jiezhilx.
    addItem(4, QStringLiteral("水浒传"), QStringLiteral("I242.4/14"), QString(), 77);
    openScreen();
    auto* mediaType = w<QComboBox>("bm_jiezhi");
    selectItem(2);
    QCOMPARE(mediaType->currentText(), QStringLiteral("12:DVD光盘"));
    selectItem(4);
    // Moving from type 12 to item 4 shows no entry at all, so the previous item's type cannot be
    // saved onto it.
    QCOMPARE(mediaType->currentText(), QString());
    QCOMPARE(mediaType->currentIndex(), -1);

    // F3 writes the shown values back and refuses for lack of a type, so the stored 77 remains.
    functionKey(Qt::Key_F3);  // writes the shown values back: refused, nothing written
    QCOMPARE(world_->messages().texts(), QStringList{"请选择媒体类型"});
    QCOMPARE(scalar("select bm_jiezhi from lib_bianma where bm_code=4").toInt(), 77);

    world_->messages().clear();
    click("btModi");
    // A typed entry that names no type is refused with its text quoted and the edit stays open; a
    // valid entry then saves.
    mediaType->setEditText(QStringLiteral("77:不存在"));
    click("btOk");
    QCOMPARE(world_->messages().texts(), QStringList{"媒体类型[77:不存在]不存在，请选择媒体类型"});
    QVERIFY(editing());
    QCOMPARE(scalar("select bm_jiezhi from lib_bianma where bm_code=4").toInt(), 77);
    mediaType->setCurrentIndex(mediaType->findText(QStringLiteral("3:CD激光唱盘")));
    click("btOk");
    QVERIFY(!editing());
    QCOMPARE(scalar("select bm_jiezhi from lib_bianma where bm_code=4").toInt(), 3);
}

void TestMediaMan::counterLocked_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("lockedAttempts");  // OK pressed this often while held
    QTest::addColumn<bool>("cancel");         // then Cancel, else the lock is freed and OK
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QLatin1String(backend);
        QTest::addRow("%s: cancel at once", backend) << b << 0 << true;
        QTest::addRow("%s: two retries, then cancel", backend) << b << 2 << true;
        // With 2 and no cancel, the first two answers are OK while the lock holds. The third
        // releases it and answers OK, so the third retry allocates.
        QTest::addRow("%s: three retries, the third gets the code", backend) << b << 2 << false;
    }
}

void TestMediaMan::counterLocked() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(int, lockedAttempts);
    QFETCH(bool, cancel);
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    // The other session holds the counter before the save starts.
    SecondConnection other;
    other.holdCounter(backend);
    AnsweringSink sink;
    // Requests numbered up to lockedAttempts are answered OK while the lock holds. With
    // lockedAttempts 0 and cancel, the first request is answered Cancel.
    sink.answer = [&](const MessageRequest&) {
        if (sink.shown.size() <= lockedAttempts) return QMessageBox::Ok;
        if (cancel) return QMessageBox::Cancel;
        other.release();
        return QMessageBox::Ok;
    };
    // The sink answers only during this save; the world's scripted messages come back right after.
    Messages::install(&sink);
    typeNewItem(QStringLiteral("排队的新片"));
    click("btOk");
    Messages::install(&world_->messages());

    // Each attempt shows the same lock message with OK and Cancel, so there is one per retry plus
    // the final one.
    QCOMPARE(sink.shown.size(), lockedAttempts + 1);
    for (const MessageRequest& m : sink.shown) {
        QCOMPARE(m.caption, QStringLiteral("信息提示"));
        QCOMPARE(m.text, QString::fromUtf8(kCounterLocked));
        QCOMPARE(m.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    // Cancel stores nothing and leaves the counter at 10, with the typed add still open. Once the
    // lock is gone the next OK takes code 10.
    if (cancel) {
        other.release();
        QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 3);
        QVERIFY(editing());
        QVERIFY(screen.adding());
        QCOMPARE(text("bm_name"), QStringLiteral("排队的新片"));
        QCOMPARE(scalar("select id_id from lib_bianmaid").toInt(), 10);
        // The counter is free for the next attempt.
        click("btOk");
        QCOMPARE(currentCode(), 10);
    } else {
        QVERIFY(!editing());
        QCOMPARE(currentCode(), 10);
        QCOMPARE(scalar("select bm_name from lib_bianma where bm_code=10").toString(),
                 QStringLiteral("排队的新片"));
    }
    // Both branches spend exactly one code.
    QCOMPARE(scalar("select id_id from lib_bianmaid").toInt(), 11);
}

void TestMediaMan::otherFailureWhileAllocating() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    openScreen();
    // Renaming the counter table gives a failure that is not a lock.
    execDirect(QStringLiteral("alter table lib_bianmaid rename to lib_bianmaid_away"));
    typeNewItem(QStringLiteral("没有计数器"));
    click("btOk");
    // The failure itself, once, not the lock message with its retry.
    QCOMPARE(world_->messages().shown.size(), 1);
    QVERIFY(!world_->messages().lastText().isEmpty());
    QVERIFY(world_->messages().lastText() != QString::fromUtf8(kCounterLocked));
    QVERIFY(world_->messages().lastText().contains(QLatin1String("lib_bianmaid")));
    QVERIFY(editing());
    QCOMPARE(text("bm_name"), QStringLiteral("没有计数器"));

    // With the table back, the next save takes code 10, so the failure left the counter untouched.
    execDirect(QStringLiteral("alter table lib_bianmaid_away rename to lib_bianmaid"));
    click("btOk");
    QVERIFY(!editing());
    QCOMPARE(currentCode(), 10);
}

void TestMediaMan::changedByAnotherWorkstation_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("meanwhile");  // what the other workstation does to item 2
    QTest::addColumn<QString>("answer");     // to the overwrite question
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QLatin1String(backend);
        QTest::addRow("%s: nothing", backend) << b << "nothing"
                                              << "";
        QTest::addRow("%s: changed, overwrite", backend) << b << "change"
                                                         << "yes";
        QTest::addRow("%s: changed, drop the edit", backend) << b << "change"
                                                             << "no";
        // A change to a column no field shows, and a change to the cataloguer only, are still
        // caught as changes by another workstation.
        QTest::addRow("%s: changed a column no screen shows", backend) << b << "date"
                                                                       << "no";
        QTest::addRow("%s: changed the cataloguer only", backend) << b << "cataloguer"
                                                                  << "no";
        QTest::addRow("%s: deleted", backend) << b << "delete"
                                              << "";
    }
}

void TestMediaMan::changedByAnotherWorkstation() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QString, meanwhile);
    QFETCH(QString, answer);
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    selectItem(2);
    click("btModi");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("红楼梦（本站）"));
    {
        SecondConnection other;
        if (meanwhile == QLatin1String("change"))
            other.exec(
                QStringLiteral("update lib_bianma set bm_name='红楼梦（他站）' where bm_code=2"));
        if (meanwhile == QLatin1String("date"))
            other.exec(
                QStringLiteral("update lib_bianma set bm_date='2025-06-30' where bm_code=2"));
        if (meanwhile == QLatin1String("cataloguer"))
            other.exec(
                QStringLiteral("update lib_bianma set bm_user='lib09 李四' where bm_code=2"));
        if (meanwhile == QLatin1String("delete"))
            other.exec(QStringLiteral("delete from lib_bianma where bm_code=2"));
    }
    // The answer is queued for the overwrite question. Rows where nothing changed must not use it.
    world_->messages().answers << (answer == QLatin1String("yes") ? QMessageBox::Yes
                                                                  : QMessageBox::No);
    click("btOk");
    const QString stored = scalar("select bm_name from lib_bianma where bm_code=2").toString();
    const QStringList shown = world_->messages().texts();

    // With no change, the save goes through without a message. With a change answered Yes, one
    // question is asked and this workstation's title is stored.
    if (meanwhile == QLatin1String("nothing") || answer == QLatin1String("yes")) {
        QCOMPARE(shown.size(), meanwhile == QLatin1String("nothing") ? 0 : 1);
        QVERIFY(!editing());
        QCOMPARE(stored, QStringLiteral("红楼梦（本站）"));
        QCOMPARE(text("bm_name"), QStringLiteral("红楼梦（本站）"));
    } else if (answer == QLatin1String("no")) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(world_->messages().shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(shown.first().contains(QStringLiteral("其他工作站修改")));
        // The edit is dropped and the other workstation's item shows.
        QVERIFY(!editing());
        QCOMPARE(currentCode(), 2);
        QCOMPARE(text("bm_name"), meanwhile == QLatin1String("change")
                                      ? QStringLiteral("红楼梦（他站）")
                                      : QStringLiteral("红楼梦"));
        QCOMPARE(stored, text("bm_name"));
        if (meanwhile == QLatin1String("cataloguer"))
            QCOMPARE(w<QLabel>("ls_optusr")->text(), QStringLiteral("lib09 李四"));
    } else {
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().contains(QStringLiteral("其他工作站删除")));
        QVERIFY(editing());
        QVERIFY(screen.adding());
        QCOMPARE(text("bm_name"), QStringLiteral("红楼梦（本站）"));
        QCOMPARE(scalar("select count(*) from lib_bianma where bm_code=2").toInt(), 0);
        // Saved again, the typed values become a new item.
        click("btOk");
        QVERIFY(!editing());
        QCOMPARE(currentCode(), 10);
        QCOMPARE(scalar("select bm_name from lib_bianma where bm_code=10").toString(),
                 QStringLiteral("红楼梦（本站）"));
    }
}

void TestMediaMan::failedInsertReturnsToTheEdit() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    // Inserts into lib_bianma are refused while this object exists, and drop() below removes the
    // refusal.
    RefusingTrigger refused(backend, QStringLiteral("lib_bianma"), QStringLiteral("INSERT"));
    typeNewItem(QStringLiteral("被拒绝的新片"));
    click("btOk");
    QCOMPARE(world_->messages().shown.size(), 1);
    QVERIFY(world_->messages().lastText().contains(QLatin1String("refused by trigger")));
    QVERIFY(editing());
    QVERIFY(screen.adding());
    QCOMPARE(text("bm_name"), QStringLiteral("被拒绝的新片"));
    // The counter is at 11 although nothing was stored, so the retry after drop() takes code 11,
    // and the table then holds 4 items.
    QCOMPARE(scalar("select id_id from lib_bianmaid").toInt(), 11);  // the code is spent

    refused.drop();
    click("btOk");
    QCOMPARE(currentCode(), 11);
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 4);
}

// The item is stored, then reading the list again fails (as when the server
// goes away in between): the operator reads that it was saved, so that it is
// not saved a second time.
void TestMediaMan::savedButListNotReadAgain() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    openScreen();
    // A list condition the database refuses once a fourth item is stored.
    const QString condition =
        backend == Backend::Sqlite
            ? QStringLiteral(
                  "bm_code <> json_extract(case when (select count(*) from "
                  "lib_bianma) > 3 then 'refused' else '0' end, '$')")
            : QStringLiteral("bm_code <> 1 / (4 - (select count(*) from lib_bianma))");
    Modal::setHandler([&condition](QDialog&) {
        globals().handOver = condition;
        return 0;
    });
    click("btSearch");
    QCOMPARE(world_->messages().shown.size(), 0);
    QVERIFY(screen_->list().rowCount() > 0);

    typeNewItem(QStringLiteral("只存一次"));
    click("btOk");
    // The item is stored exactly once, and the single message starts with the saved notice. It
    // claims neither a kept nor an open edit, and the screen has left edit mode.
    QCOMPARE(scalar("select count(*) from lib_bianma where bm_name='只存一次'").toInt(), 1);
    QCOMPARE(world_->messages().shown.size(), 1);
    const QString said = world_->messages().lastText();
    QVERIFY2(said.startsWith(QStringLiteral("资料已经保存")), qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("仍然保留")));
    QVERIFY(!said.contains(QStringLiteral("仍在编辑")));
    QVERIFY(!editing());
    QVERIFY(!screen_->adding());
}

// A row another workstation holds does not freeze the screen: Save gives up
// after the wait the settings name, says why, and the edit stays open.
void TestMediaMan::rowHeldElsewhereGivesUp() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    // The wait setting is written before the database and screen open.
    QVERIFY(SettingsStore().write({{QStringLiteral("LOCKWAIT"), QStringLiteral("1")}}));
    openDatabase(backend);
    openScreen();
    selectItem(2);
    click("btModi");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("红楼梦（等不到）"));
    {
        // On SQLite the hold is the write lock; on the server it is a row lock on item 2 taken
        // with for update.
        const QStringList hold =
            backend == Backend::Sqlite
                ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
                : QStringList{
                      QStringLiteral("BEGIN"),
                      QStringLiteral("select * from lib_bianma where bm_code=2 for update")};
        // Released by itself long after the wait, so a Save that waits for
        // it fails here instead of hanging.
        HeldElsewhere other(hold, 20000);
        QElapsedTimer waited;
        waited.start();
        click("btOk");
        // Ten seconds is well under the 20000 ms hold, so a Save that waited for the lock would
        // fail this check.
        QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(world_->messages().shown.size(), 1);
        const QString said = world_->messages().lastText();
        // The message names the lock and says the edit is still open, and the typed title is kept.
        QVERIFY2(said.contains(QStringLiteral("锁定")), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("仍在编辑")));
        QVERIFY(editing());
        QCOMPARE(text("bm_name"), QStringLiteral("红楼梦（等不到）"));
    }
    // Once the hold is gone, the same edit saves.
    click("btOk");
    QVERIFY(!editing());
    QCOMPARE(scalar("select bm_name from lib_bianma where bm_code=2").toString(),
             QStringLiteral("红楼梦（等不到）"));
}

void TestMediaMan::deleteItem_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("answer");
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QLatin1String(backend);
        QTest::addRow("%s: yes", backend) << b << "yes";
        // Only SQLite answers No.
        QTest::addRow("%s: item refused, programmes stay", backend) << b << "refused";
    }
    QTest::newRow("no") << "sqlite"
                        << "no";
}

void TestMediaMan::deleteItem() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QString, answer);
    LANYI_REQUIRE_SERVER(backend);
    openDatabase(backend);
    TMediaMan& screen = openScreen();
    // The fast search narrows the list to item 2, so the delete applies to it and the remembered
    // condition can be checked afterwards.
    w<QLineEdit>("edInput")->setText(QStringLiteral("I242.4/12"));
    click("btFastSelect");
    std::optional<RefusingTrigger> refused;
    // The refusal exists only for its row and is dropped when the optional leaves the scope.
    if (answer == QLatin1String("refused"))
        refused.emplace(backend, QStringLiteral("lib_bianma"), QStringLiteral("DELETE"));
    world_->messages().answers << (answer == QLatin1String("no") ? QMessageBox::No
                                                                 : QMessageBox::Yes);
    click("btDelete");
    // The first message is always the question, with No as the default button.
    const MessageRequest question = world_->messages().shown.first();
    QCOMPARE(question.text,
             QStringLiteral("您确定要删除此记录吗？将删除所有此资料的节目列表数据！"));
    QCOMPARE(question.caption, QStringLiteral("提示信息"));
    QCOMPARE(question.defaultButton, QMessageBox::No);
    // When the item's delete is refused, its two programmes are expected to remain as well.
    const bool gone = answer == QLatin1String("yes");
    QCOMPARE(scalar("select count(*) from lib_bianma where bm_code=2").toInt(), gone ? 0 : 1);
    QCOMPARE(scalar("select count(*) from lib_jiemu where jm_code=2").toInt(), gone ? 0 : 2);
    // A refused delete adds its error message to the question.
    QCOMPARE(world_->messages().shown.size(), answer == QLatin1String("refused") ? 2 : 1);
    // After a delete the list shows all remaining items. Otherwise the narrowed list stays, and
    // the condition is remembered either way.
    QCOMPARE(listed(), gone ? QList<int>({1, 3}) : QList<int>({2}));
    QCOMPARE(screen.rememberedCondition(), QStringLiteral("upper(bm_bookno)=upper('I242.4/12')"));
}

void TestMediaMan::listReportsAtEndOfList() {
    openDatabase();
    openScreen(true);
    // What each report would be given: the hand-over text and the range.
    QStringList opened;
    // Records each report as name, colon, hand-over text, and " dated" when a report start date is
    // set at that moment.
    const auto record = [&opened](const QString& report) {
        opened << report + QLatin1Char(':') + globals().handOver +
                      (globals().reportBegin.isNull() ? QString() : QStringLiteral(" dated"));
    };
    // The three hooks are the inventory, the book form, and the book form to a file. The file hook
    // receives a callback that it calls after asking for a file name, and only then is its record
    // written.
    TMediaMan::setListReports({[&record](QWidget*) { record(QStringLiteral("inventory")); },
                               [&record](QWidget*) { record(QStringLiteral("bookForm")); },
                               [&opened, &record](QWidget*, const std::function<void()>& handOver) {
                                   opened << QStringLiteral("file name asked");
                                   handOver();
                                   record(QStringLiteral("bookFormFile"));
                               }});
    // A start date is set before the reports open. A record reading exactly "inventory:" means the
    // screen cleared the date and passed an empty hand-over.
    globals().reportBegin = QDate(2002, 5, 1);
    const QString paper = QStringLiteral("请准备好打印机，纸大小为【A4】打印纸");
    ScriptedMessages& messages = world_->messages();
    // Where the list's cursor stands does not matter, past its last row included;
    // the file needs no paper.
    const struct {
        const char* button;
        QString opens;
        bool paperNotice;
    } reports[] = {{"btPrintQD", "inventory:", true},
                   {"btPrintSB", "bookForm:", true},
                   {"btFileSB", "bookFormFile:", false}};
    for (const auto& report : reports) {
        messages.clear();
        opened.clear();
        // btNext after btLast tries to move past the last row. Every position must still open the
        // report, so four clicks give four records.
        for (const char* move : {"btFirst", "btLast", "btNext", "btPre"}) {
            click(move);
            click(report.button);
        }
        // Each printed report shows one paper notice; the file shows none.
        QCOMPARE(messages.texts().size(), report.paperNotice ? 4 : 0);
        QCOMPARE(opened.count(report.opens), 4);
    }
    // A fast search's condition goes with the reports; an empty list opens nothing.
    w<QRadioButton>("rbName")->click();
    w<QLineEdit>("edInput")->setText(QStringLiteral("红楼"));
    click("btFastSelect");
    opened.clear();
    click("btPrintSB");
    QCOMPARE(opened.size(), 1);
    QVERIFY2(opened.first().startsWith(QStringLiteral("bookForm:")) &&
                 opened.first().contains(QStringLiteral("bm_name like '%红楼%'")),
             qPrintable(opened.first()));
    messages.clear();
    opened.clear();
    // A search that finds nothing leaves an empty list, and then no report opens and no notice
    // appears.
    w<QLineEdit>("edInput")->setText(QStringLiteral("nothing"));
    click("btFastSelect");
    for (const char* button : {"btPrintQD", "btPrintSB", "btFileSB"}) click(button);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(opened.isEmpty());
}

void TestMediaMan::programmeListHandOver_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("title");
    QTest::newRow("editing") << false << "影音资料节目列表管理";
    QTest::newRow("read-only") << true << "影音资料节目列表查询";
}

void TestMediaMan::programmeListHandOver() {
    QFETCH(bool, readOnly);
    QFETCH(QString, title);
    openDatabase();
    openScreen(readOnly);
    selectItem(2);
    QString shownTitle;
    QString shownName;
    Modal::setHandler([&](QDialog& dialog) {
        // Other dialogs are ignored. For the programme dialog the handler notes its title and
        // lbName, then adds a third programme while it is open.
        if (!qobject_cast<TMediaJieMu*>(&dialog)) return 0;
        shownTitle = dialog.windowTitle();
        if (auto* name = dialog.findChild<QLabel*>(QStringLiteral("lbName")))
            shownName = name->text();
        execDirect(
            QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long) "
                           "values (2, 3, '第三集', 40)"));
        return 0;
    });
    functionKey(Qt::Key_F7);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownName, QStringLiteral("红楼梦"));
    // After the dialog closes, the screen rereads the programmes, so the grid shows three rows.
    QCOMPARE(w<QTableView>("DBGrid1")->model()->rowCount(), 3);
}

// QTEST_MAIN creates the application object that the widget tests need and runs every slot.
QTEST_MAIN(TestMediaMan)
#include "tst_mediaman.moc"
