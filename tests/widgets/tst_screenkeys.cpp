/*
 * Tests ScreenKeys, which takes a KeyTable and changes how keys act across a screen. Enter moves
 * the focus from control to control, presses buttons, stays in memos and steps through grid
 * columns, and key actions fire on release. KeyScreen holds one named control of each kind. Its
 * KeyTable sets an F2 release action, a swallowed Escape, a control with its own Enter move, a
 * list that moves on after a pick, a digits-only filter and apostrophe replacement. Most tests
 * start from a named control through focusAfterKeys, then compare the focused control's object
 * name or its text with the data row.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "support/testsupport.h"
#include "widgets/screenkeys.h"

// One small screen with a control of every kind the key table knows.
class KeyScreen : public QDialog {
public:
    KeyScreen() {
        auto* layout = new QVBoxLayout(this);
        // movingList is the editable list; it still joins the layout at its own add call below.
        movingList = new QComboBox;
        movingList->setEditable(true);
        // Each control gets the object name that the data rows use to find it, and the controls
        // join the dialog in the order of the add calls. That order is the Enter path the
        // enterMoves rows expect.
        const auto add = [&](QWidget* control, const char* name) {
            control->setObjectName(QLatin1String(name));
            layout->addWidget(control);
        };
        add(first = new QLineEdit, "first");
        add(digits = new QLineEdit, "digits");
        add(memo = new QPlainTextEdit, "memo");
        add(check = new QCheckBox(QStringLiteral("查重")), "check");
        add(list = new QComboBox, "list");
        add(movingList, "movingList");
        add(grid = new QTableView, "grid");
        add(jump = new QLineEdit, "jump");
        add(button = new QPushButton(QStringLiteral("确认")), "button");
        add(last = new QLineEdit, "last");
        list->addItems({QStringLiteral("等于"), QStringLiteral("不等于")});
        movingList->addItems({QStringLiteral("1:录像带"), QStringLiteral("2:光盘")});
        model.setColumnCount(3);
        model.setRowCount(2);
        grid->setModel(&model);
        // The grid starts on cell (0,0), the column the grid tests count from.
        grid->setCurrentIndex(model.index(0, 0));
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });

        KeyTable keys;
        // Counts F2 actions so the release tests can see when the action fires.
        keys.onRelease.insert(Qt::Key_F2, [this] { ++f2Actions; });
        // Escape would otherwise reject the dialog; the enterMoves rows check that the dialog is
        // still visible.
        keys.swallowed.insert(Qt::Key_Escape);
        // jump's own Enter action sends the focus back to first, rather than on to button, the
        // next control.
        keys.enter.insert(jump, [this] { first->setFocus(); });
        // A pick from this list's popup also moves the focus on, to grid; the plain list keeps the
        // focus after a pick.
        keys.pickThenMoveOn << movingList;
        // Keys with no text, such as Return, pass so the field can still be left. Typed text
        // passes only when it starts with a digit.
        keys.accepts.insert(digits, [](const QKeyEvent& key) {
            return key.text().isEmpty() || key.text().at(0).isDigit();
        });
        // Typed apostrophes appear as double quotes, in fields and in the memo alike.
        keys.apostropheAsDoubleQuote = true;
        ScreenKeys::install(this, keys);
    }

    QLineEdit *first, *digits, *jump, *last;
    QPlainTextEdit* memo;
    QCheckBox* check;
    QComboBox *list, *movingList;
    QTableView* grid;
    QPushButton* button;
    QStandardItemModel model;
    int clicks = 0;
    int f2Actions = 0;
};

class TestScreenKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterMoves_data();
    void enterMoves();
    void enterOnButtonPressesIt();
    void enterInMemoMakesNewLine();
    void gridColumns_data();
    void gridColumns();
    void enterInGridMovesColumn();
    void releaseActsOnlyAfterItsPress();
    void typedCharacters_data();
    void typedCharacters();
    void openListPicks_data();
    void openListPicks();
};

void TestScreenKeys::enterMoves_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focus");
    const int enter = Qt::Key_Return;
    QTest::newRow("field to field") << "first" << QList<int>{enter} << "digits";
    QTest::newRow("keypad enter") << "first" << QList<int>{Qt::Key_Enter} << "digits";
    QTest::newRow("field to memo") << "digits" << QList<int>{enter} << "memo";
    // Two presses of Enter in the memo still leave the focus there; Tab is the way out.
    QTest::newRow("memo keeps enter") << "memo" << QList<int>{enter, enter} << "memo";
    QTest::newRow("tab leaves the memo") << "memo" << QList<int>{Qt::Key_Tab} << "check";
    QTest::newRow("check box is a field") << "check" << QList<int>{enter} << "list";
    QTest::newRow("closed list moves on") << "list" << QList<int>{enter} << "movingList";
    QTest::newRow("editable list moves on") << "movingList" << QList<int>{enter} << "grid";
    // Enter in the grid moves along the columns instead of leaving the grid.
    QTest::newRow("grid keeps the focus") << "grid" << QList<int>{enter, enter} << "grid";
    QTest::newRow("control with its own move") << "jump" << QList<int>{enter} << "first";
    QTest::newRow("button is pressed, focus stays") << "button" << QList<int>{enter} << "button";
    QTest::newRow("escape is swallowed") << "last" << QList<int>{Qt::Key_Escape} << "last";
}

void TestScreenKeys::enterMoves() {
    QFETCH(QString, from);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    KeyScreen screen;
    QCOMPARE(focusAfterKeys(screen, from, keys), focus);
    // Neither Enter nor Escape may close the dialog.
    QVERIFY(screen.isVisible());
}

void TestScreenKeys::enterOnButtonPressesIt() {
    KeyScreen screen;
    // Return and keypad Enter each click the button once, so the two keys give two clicks.
    QCOMPARE(focusAfterKeys(screen, "button", {Qt::Key_Return, Qt::Key_Enter}), QString("button"));
    QCOMPARE(screen.clicks, 2);
    // The focused button shows its focus frame.
    QStyleOptionButton option;
    // initFrom copies the button's state, which must show both the focus and that the focus came
    // from the keyboard, so the style draws the focus frame.
    option.initFrom(screen.button);
    QVERIFY(option.state.testFlag(QStyle::State_HasFocus));
    QVERIFY(option.state.testFlag(QStyle::State_KeyboardFocusChange));
    // A disabled button ignores Enter, so the count stays at 2.
    screen.button->setEnabled(false);
    QTest::keyClick(screen.button, Qt::Key_Return);
    QCOMPARE(screen.clicks, 2);
}

void TestScreenKeys::enterInMemoMakesNewLine() {
    KeyScreen screen;
    focusAfterKeys(screen, "memo", {});
    QTest::keyClicks(screen.memo, "ab");
    QTest::keyClick(screen.memo, Qt::Key_Return);
    QTest::keyClicks(screen.memo, "cd");
    // Return in the memo inserts a line break between ab and cd instead of moving on.
    QCOMPARE(screen.memo->toPlainText(), QString("ab\ncd"));
    QCOMPARE(screen.focusWidget(), screen.memo);
}

void TestScreenKeys::gridColumns_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::newRow("first to second") << 0 << 2 << 1;
    // The last column wraps to the first, and with one column the next column is the same one.
    QTest::newRow("last back to first") << 1 << 2 << 0;
    QTest::newRow("single column stays") << 0 << 1 << 0;
    QTest::newRow("middle of five") << 2 << 5 << 3;
}

void TestScreenKeys::gridColumns() {
    QFETCH(int, column);
    QFETCH(int, count);
    QFETCH(int, next);
    QCOMPARE(nextGridColumn(column, count), next);
}

void TestScreenKeys::enterInGridMovesColumn() {
    KeyScreen screen;
    // With column 1 hidden, Enter from column 0 goes to 2. From 2, the last of three, it wraps
    // back to 0.
    screen.grid->setColumnHidden(1, true);
    focusAfterKeys(screen, "grid", {Qt::Key_Return});
    QCOMPARE(screen.grid->currentIndex().column(), 2);  // the hidden column is passed over
    QTest::keyClick(screen.grid, Qt::Key_Return);
    QCOMPARE(screen.grid->currentIndex().column(), 0);
}

// The release of a key whose press went to another window (the main window's
// F2 that opened this screen) does nothing here.
void TestScreenKeys::releaseActsOnlyAfterItsPress() {
    KeyScreen screen;
    focusAfterKeys(screen, "first", {});
    // A release with no press before it does nothing.
    QTest::keyRelease(screen.first, Qt::Key_F2);
    QCOMPARE(screen.f2Actions, 0);
    QTest::keyPress(screen.first, Qt::Key_F2);
    QCOMPARE(screen.f2Actions, 0);
    // Only the release that follows a press fires the action, once.
    QTest::keyRelease(screen.first, Qt::Key_F2);
    QCOMPARE(screen.f2Actions, 1);
    // The earlier press has already been used, so a second release does nothing.
    QTest::keyRelease(screen.first, Qt::Key_F2);
    QCOMPARE(screen.f2Actions, 1);
    // Shift+F2 is not the plain F2 in the table, so it fires nothing.
    QTest::keyClick(screen.first, Qt::Key_F2, Qt::ShiftModifier);
    QCOMPARE(screen.f2Actions, 1);
}

void TestScreenKeys::typedCharacters_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("apostrophe in a field") << "first"
                                           << "it's"
                                           << "it\"s";
    QTest::newRow("apostrophe in the memo") << "memo"
                                            << "'a'"
                                            << "\"a\"";
    // a is refused. The apostrophe is refused too, since it is no digit either as typed or as a
    // double quote.
    QTest::newRow("digits only") << "digits"
                                 << "1a2'3"
                                 << "123";
}

void TestScreenKeys::typedCharacters() {
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    KeyScreen screen;
    focusAfterKeys(screen, control, {});
    QTest::keyClicks(screen.focusWidget(), typed);
    const QWidget* target = screen.focusWidget();
    // Only QLineEdit and QPlainTextEdit appear in the rows, so anything that is not a line edit is
    // read as a memo.
    const QString text = qobject_cast<const QLineEdit*>(target)
                             ? static_cast<const QLineEdit*>(target)->text()
                             : static_cast<const QPlainTextEdit*>(target)->toPlainText();
    QCOMPARE(text, shown);
}

void TestScreenKeys::openListPicks_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("focus");
    QTest::newRow("pick only") << "list"
                               << "不等于"
                               << "list";
    QTest::newRow("pick, then leave the list") << "movingList"
                                               << "2:光盘"
                                               << "grid";
}

void TestScreenKeys::openListPicks() {
    QFETCH(QString, list);
    QFETCH(QString, picked);
    QFETCH(QString, focus);
    KeyScreen screen;
    focusAfterKeys(screen, list, {});
    auto* combo = screen.findChild<QComboBox*>(list);
    combo->showPopup();
    // QTRY_VERIFY polls until the popup is the active popup, before any keys go to its view.
    QTRY_VERIFY(QApplication::activePopupWidget());
    // Down moves to the second item, and Return picks it and closes the popup.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Pending events from the pick are handled before the focus is read.
    QCoreApplication::processEvents();
    QCOMPARE(combo->currentText(), picked);
    // Only movingList, listed in pickThenMoveOn, passes the focus on after the pick.
    QCOMPARE(screen.focusWidget()->objectName(), focus);
}

QTEST_MAIN(TestScreenKeys)
#include "tst_screenkeys.moc"
