/*
 * Qt Test cases that drive the TNotePad dialog through its named child widgets and check both what
 * it shows and what ends up in the lib_notepad table. Each test gets a fresh TestWorld in init,
 * with the clock pinned to kNow and the login set to op1/张三, and the world is dropped again in
 * cleanup. Notes are seeded with raw SQL through addNote. The search dialog that btFind opens is
 * answered ahead of time by answerFind, which installs a Modal handler. Screen wraps one dialog
 * and finds its controls by object name, so every check depends on those names matching the
 * dialog's.
 */
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "admin/notepad.h"
#include "catalogue/search.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "support/testsupport.h"

class TestNotePad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pinning the clock makes new notes carry kNow (2026-12-13 09:30:15), which tableCreatedOnce
    // reads back from np_date and cancelAfterAddShowsTheNoteAgain reads from dtDate.
    void init() {
        world = std::make_unique<TestWorld>();
        Clock::pin(kNow);
        // The login code and name make up the writer label of a new note, shown as "记录者：op1:张三".
        globals().login = {QStringLiteral("op1"), QStringLiteral("张三")};
    }
    void cleanup() { world.reset(); }

    void tableCreatedOnce_data() { addBackendRows(); }
    void tableCreatedOnce();
    void ownership_data();
    void ownership();
    void quoteStoredAsGraveAccent_data() { addBackendRows(); }
    void quoteStoredAsGraveAccent();
    void monthListAndEmptyFind_data() { addBackendRows(); }
    void monthListAndEmptyFind();
    void findThroughTheQueryBuilder_data();
    void findThroughTheQueryBuilder();
    void cancelAfterAddShowsTheNoteAgain();
    void modifyChangesOnlyTheText_data() { addBackendRows(); }
    void modifyChangesOnlyTheText();
    void deleteAsksNothing_data() { addBackendRows(); }
    void deleteAsksNothing();

private:
    // The dialog is a member, so each Screen builds a new dialog that reads the table as it is at
    // that moment; tableCreatedOnce relies on this by building a second Screen after saving.
    struct Screen {
        TNotePad dialog;
        template <typename T>
        T* control(const char* name) const {
            return dialog.findChild<T*>(QLatin1String(name));
        }
        void click(const char* name) const {
            QPushButton* button = control<QPushButton>(name);
            // A disabled button fails the test with the button's name as the message, rather than
            // letting a click silently do nothing.
            QVERIFY2(button->isEnabled(), name);
            button->click();
        }
        bool enabled(const char* name) const { return control<QWidget>(name)->isEnabled(); }
        QString memo() const { return control<QPlainTextEdit>("memText")->toPlainText(); }
        QString writer() const { return control<QLabel>("lbUser")->text(); }
        int rows() const { return control<QTableView>("DBGrid1")->model()->rowCount(); }
        // Reads column 1, the date, through the view's own delegate, so the text checked is the
        // formatted text on screen: a stored 09:30:15 shows as "2026-12-13 09:30", without
        // seconds.
        QString shownDate(int row) const {
            const QTableView* grid = control<QTableView>("DBGrid1");
            const QModelIndex index = grid->model()->index(row, 1);
            return static_cast<QStyledItemDelegate*>(grid->itemDelegate())
                ->displayText(index.data(), QLocale());
        }
    };

    // Values are spliced into the statement as literals, so callers pass only quote-free text; the
    // writer code goes into np_operator and the name, "某人" by default, into np_oprname.
    void addNote(const QString& when, const QString& text, const QString& writer,
                 const QString& name = QStringLiteral("某人"));
    // Drives the query builder: one comparison (none when field is -1), then OK.
    void answerFind(int field, const QString& op, const QString& value);

    static inline const QDateTime kNow{QDate(2026, 12, 13), QTime(9, 30, 15)};
    std::unique_ptr<TestWorld> world;
};

void TestNotePad::addNote(const QString& when, const QString& text, const QString& writer,
                          const QString& name) {
    // Runs before the insert because the table need not exist yet in a freshly opened database.
    ensureNotepadTable();
    execDirect(QStringLiteral("insert into lib_notepad (np_date, np_text, np_operator, np_oprname) "
                              "values ('%1', '%2', '%3', '%4')")
                   .arg(when, text, writer, name));
}

void TestNotePad::answerFind(int field, const QString& op, const QString& value) {
    // Only a TSearch dialog is answered, and any other modal dialog gets 0. The handler shows the
    // search dialog, adds one comparison through btAppend when field is not negative, presses
    // bbtOk and hands back the dialog's own result.
    Modal::setHandler([field, op, value](QDialog& dialog) {
        if (!qobject_cast<TSearch*>(&dialog)) return 0;
        dialog.show();
        if (field >= 0) {
            dialog.findChild<QComboBox*>(QStringLiteral("cbField"))->setCurrentIndex(field);
            dialog.findChild<QComboBox*>(QStringLiteral("cbOperate"))->setEditText(op);
            dialog.findChild<QLineEdit*>(QStringLiteral("edtValue"))->setText(value);
            dialog.findChild<QPushButton*>(QStringLiteral("btAppend"))->click();
        }
        dialog.findChild<QPushButton*>(QStringLiteral("bbtOk"))->click();
        return dialog.result();
    });
}

// The first Screen is built with no lib_notepad table and saves one note. The second Screen must
// then open the same table without showing any message and list the saved note.
void TestNotePad::tableCreatedOnce() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    QVERIFY(scalar(QStringLiteral("select count(*) from sysobjects where name = 'lib_notepad'"))
                .toInt() == 0);
    {
        Screen s;
        QCOMPARE(s.rows(), 0);
        QVERIFY(!s.enabled("btModi"));
        QVERIFY(!s.enabled("btDelete"));
        QVERIFY(s.enabled("btAdd"));
        QVERIFY(s.enabled("btFind"));
        s.click("btAdd");
        s.control<QPlainTextEdit>("memText")->insertPlainText(QStringLiteral("第一条"));
        s.click("btOk");
    }
    Screen again;
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(again.rows(), 1);
    QCOMPARE(again.memo(), QStringLiteral("第一条"));
    // As stored: a server pads the fixed-width columns with blanks.
    QCOMPARE(again.writer().remove(QLatin1Char(' ')), QStringLiteral("记录者：op1:张三"));
    QCOMPARE(scalar(QStringLiteral("select np_date from lib_notepad")).toDateTime(), kNow);
    QCOMPARE(again.shownDate(0), QStringLiteral("2026-12-13 09:30"));
}

void TestNotePad::ownership_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("mayChange");
    // Each row pairs the stored writer code with the login code and gives the expected right to
    // modify or delete the note.
    QTest::newRow("the writer") << "op1"
                                << "op1" << true;
    // A writer stored with trailing blanks still counts as the writer, so the comparison ignores
    // the padding.
    QTest::newRow("the writer, stored blank-padded") << "op1   "
                                                     << "op1" << true;
    QTest::newRow("another operator") << "op1"
                                      << "op2" << false;
    // The system login may change anyone's note, but a note written by system is closed to other
    // operators.
    QTest::newRow("system on another's note") << "op1"
                                              << "system" << true;
    QTest::newRow("an operator on system's note") << "system"
                                                  << "op1" << false;
}

void TestNotePad::ownership() {
    QFETCH(QString, writer);
    QFETCH(QString, login);
    QFETCH(bool, mayChange);
    // The pure rule is checked first, then the same verdict must show up in the enabled state of
    // both buttons.
    QCOMPARE(mayChangeNote(writer, login), mayChange);
    world->openDatabase();
    addNote(QStringLiteral("2026-12-02 08:00:00"), QStringLiteral("便条"), writer);
    // Only the code changes, and it changes before Screen is built; the login name stays 张三.
    globals().login.code = login;
    Screen s;
    QCOMPARE(s.enabled("btModi"), mayChange);
    QCOMPARE(s.enabled("btDelete"), mayChange);
    // Not editing: the note is shown, not open for typing.
    QVERIFY(!s.enabled("grbEdit"));
    // The label shows np_operator as stored, so the padded row expects "记录者：op1   :某人" with its
    // blanks intact.
    QCOMPARE(s.writer(), QStringLiteral("记录者：") + writer + QStringLiteral(":某人"));
}

void TestNotePad::quoteStoredAsGraveAccent() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    Screen s;
    s.click("btAdd");
    // Real key clicks are used so the quotes pass through the text edit the way typing would send
    // them.
    QTest::keyClicks(s.control<QPlainTextEdit>("memText"), QStringLiteral("it's 'done'"));
    s.click("btOk");
    // Each single quote is stored as a grave accent, and the reloaded memo shows the stored form
    // rather than what was typed.
    QCOMPARE(scalar(QStringLiteral("select np_text from lib_notepad")).toString(),
             QStringLiteral("it`s `done`"));
    QCOMPARE(s.memo(), QStringLiteral("it`s `done`"));
    QCOMPARE(noteTextToStore(QStringLiteral("'")), QStringLiteral("`"));
}

// With now at 2026-12-13, the first list holds only this month's notes: 12-01 00:00 and 12-10 are
// in, while 11-30 23:59 is out, giving 2 rows.
void TestNotePad::monthListAndEmptyFind() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addNote(QStringLiteral("2026-11-30 23:59:00"), QStringLiteral("上月最后一天"),
            QStringLiteral("op1"));
    addNote(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("本月第一天"),
            QStringLiteral("op1"));
    addNote(QStringLiteral("2026-12-10 12:00:00"), QStringLiteral("本月"), QStringLiteral("op1"));
    Screen s;
    QCOMPARE(s.rows(), 2);
    QCOMPARE(s.memo(), QStringLiteral("本月"));  // newest first
    // A field of -1 adds no comparison, so the find lists all 3 notes, newest first, with the
    // November note last at row 2.
    answerFind(-1, QString(), QString());
    s.click("btFind");
    QCOMPARE(s.rows(), 3);
    QCOMPARE(s.shownDate(2), QStringLiteral("2026-11-30 23:59"));
    QVERIFY(globals().handOver.isEmpty());
    // The find list stays until a save goes back to the month list; a delete re-reads it.
    s.control<QTableView>("DBGrid1")->setCurrentIndex(
        s.control<QTableView>("DBGrid1")->model()->index(2, 1));
    QCOMPARE(s.memo(), QStringLiteral("上月最后一天"));
    // op1 wrote the November note, so Delete is enabled. Afterwards 2 rows remain and the newest,
    // 本月, is current.
    s.click("btDelete");
    QCOMPARE(s.rows(), 2);
    QCOMPARE(s.memo(), QStringLiteral("本月"));
}

// The field indexes follow the row names: 3 is 内容, 1 is 记录员代码 and 2 is 记录员姓名. A rows value of -1
// means the search is refused.
void TestNotePad::findThroughTheQueryBuilder_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("rows");  // -1: refused, the list as it was
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s: 内容 包含", backend) << backend << 3 << "包含"
                                                << "会议" << 1;
        // A value holding a quote must run without an error message and simply match nothing.
        QTest::addRow("%s: 内容 包含 a quote", backend) << backend << 3 << "包含"
                                                        << "it's" << 0;
        QTest::addRow("%s: 内容 等于 refused", backend) << backend << 3 << "等于"
                                                        << "会议" << -1;
        QTest::addRow("%s: 内容 不等于 refused", backend) << backend << 3 << "不等于"
                                                          << "x" << -1;
        QTest::addRow("%s: 记录员代码 等于", backend) << backend << 1 << "等于"
                                                      << "op2" << 1;
        QTest::addRow("%s: 记录员姓名 包含", backend) << backend << 2 << "包含"
                                                      << "某" << 2;
    }
}

// The month list shows only the 12-05 note. A find searches every note: 包含 会议 matches the 10-05
// text 开会议程, giving 1 row; 姓名 包含 某 matches both notes through addNote's default name, giving 2.
void TestNotePad::findThroughTheQueryBuilder() {
    QFETCH(int, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(int, rows);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addNote(QStringLiteral("2026-10-05 10:00:00"), QStringLiteral("开会议程"),
            QStringLiteral("op1"));
    addNote(QStringLiteral("2026-12-05 10:00:00"), QStringLiteral("借还登记"),
            QStringLiteral("op2"));
    Screen s;
    QCOMPARE(s.rows(), 1);
    answerFind(field, op, value);
    s.click("btFind");
    // A refused comparison shows one prompt and leaves the month list and its current note as they
    // were.
    if (rows < 0) {
        QCOMPARE(world->messages().texts(), QStringList{QStringLiteral("“内容”只能选“包含”操作")});
        QCOMPARE(world->messages().shown.first().caption, QStringLiteral("提示信息"));
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.memo(), QStringLiteral("借还登记"));
    } else {
        QVERIFY2(world->messages().shown.isEmpty(), qPrintable(world->messages().lastText()));
        QCOMPARE(s.rows(), rows);
    }
}

// The seeded note belongs to op2 and the login is op1, so after Cancel, Modify and Delete must
// still be disabled.
void TestNotePad::cancelAfterAddShowsTheNoteAgain() {
    world->openDatabase();
    addNote(QStringLiteral("2026-12-05 10:15:00"), QStringLiteral("别人的便条"),
            QStringLiteral("op2"), QStringLiteral("李四"));
    Screen s;
    s.click("btAdd");
    QVERIFY(s.enabled("grbEdit"));
    QVERIFY(!s.enabled("btAdd") && !s.enabled("btFind") && !s.enabled("btModi") &&
            !s.enabled("btDelete"));
    QVERIFY(s.enabled("btOk") && s.enabled("btCancel"));
    QCOMPARE(s.memo(), QString());
    QCOMPARE(s.writer(), QStringLiteral("记录者：op1:张三"));
    // A new note starts at the pinned time, seconds included.
    QCOMPARE(s.control<QDateTimeEdit>("dtDate")->dateTime(), kNow);
    s.control<QPlainTextEdit>("memText")->insertPlainText(QStringLiteral("作废"));
    s.click("btCancel");
    QCOMPARE(s.memo(), QStringLiteral("别人的便条"));
    QCOMPARE(s.writer(), QStringLiteral("记录者：op2:李四"));
    QCOMPARE(s.control<QDateTimeEdit>("dtDate")->dateTime(),
             QDateTime(QDate(2026, 12, 5), QTime(10, 15)));
    QVERIFY(!s.enabled("btModi") && !s.enabled("btDelete"));
    QVERIFY(s.enabled("btAdd") && s.enabled("btFind") && !s.enabled("grbEdit"));
    // Cancel stores nothing; the table still holds only the seeded note.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_notepad")).toInt(), 1);
}

// Notes are listed newest first, so row 0 is 较新 and nbNext moves to 较早, the last row, where nbNext
// is disabled.
void TestNotePad::modifyChangesOnlyTheText() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addNote(QStringLiteral("2026-12-03 08:00:00"), QStringLiteral("较早"), QStringLiteral("op1"));
    addNote(QStringLiteral("2026-12-04 08:00:00"), QStringLiteral("较新"), QStringLiteral("op1"));
    Screen s;
    QTableView* grid = s.control<QTableView>("DBGrid1");
    QToolButton* next = s.control<QToolButton>("nbNext");
    QVERIFY(!s.control<QToolButton>("nbPrior")->isEnabled());
    next->click();
    QCOMPARE(s.memo(), QStringLiteral("较早"));
    QVERIFY(!next->isEnabled());  // the last note
    s.click("btModi");
    QCOMPARE(s.memo(), QStringLiteral("较早"));
    QPlainTextEdit* memo = s.control<QPlainTextEdit>("memText");
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("（改）"));
    s.click("btOk");
    QCOMPARE(grid->currentIndex().row(), 1);  // the changed note stays current
    QCOMPARE(s.memo(), QStringLiteral("较早（改）"));
    // The date condition and the name 某人 show that saving kept the original timestamp and writer
    // rather than taking kNow or the login.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_notepad where np_text = '较早（改）' "
                                   "and np_date < '2026-12-03 08:00:01' and np_oprname = '某人'"))
                 .toInt(),
             1);
    QVERIFY(s.enabled("btModi") && !s.enabled("btOk") && !s.enabled("grbEdit"));
}

// The newest note, op1's 删掉, is current at start, and Delete removes it without asking anything.
void TestNotePad::deleteAsksNothing() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addNote(QStringLiteral("2026-12-03 08:00:00"), QStringLiteral("留下"), QStringLiteral("op2"));
    addNote(QStringLiteral("2026-12-04 08:00:00"), QStringLiteral("删掉"), QStringLiteral("op1"));
    Screen s;
    QCOMPARE(s.memo(), QStringLiteral("删掉"));
    s.click("btDelete");
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_notepad")).toInt(), 1);
    QCOMPARE(s.rows(), 1);
    QCOMPARE(s.memo(), QStringLiteral("留下"));
    // The remaining current note was written by op2, so op1 cannot delete it.
    QVERIFY(!s.enabled("btDelete"));  // op2's note
}

QTEST_MAIN(TestNotePad)
#include "tst_notepad.moc"
