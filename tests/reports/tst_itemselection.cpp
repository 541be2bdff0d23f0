/*
 * Exercises the item selection that picks call numbers for label and card printing: the helpers
 * that build, sort, show and read back list entries, the tick operations on the list, the database
 * query for each selection mode, and the ItemSelectList widget driven through a small Dialog
 * harness. An entry is made by sortedEntry, ordered by sortEntries and entryLess, turned into list
 * text by displayEntry, and read back by entryCallNumber, entryCopies and entryItemCode, so the
 * data tables pin the exact strings at each step. Each test function gets a new TestWorld from
 * init and drops it in cleanup. The backend tests call LANYI_REQUIRE_SERVER before opening their
 * database, and the widget tests that read dates pin Clock before building the dialog.
 */
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/clock.h"
#include "core/gbk.h"
#include "print/itemselection.h"
#include "support/itemrows.h"
#include "widgets/itemselectlist.h"

using namespace ItemSelection;

class TestItemSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test function gets a new TestWorld here, released again in cleanup, so an opened
    // database and its inserted rows belong to that function alone.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void sortKey_data();
    void sortKey();
    void shelfOrder_data();
    void shelfOrder();
    void bufferOrder_data();
    void bufferOrder();
    void labelEntryReadsBack();
    void cardEntryHasNoCopyCount();
    void longCallNumberShowsKeyRest();
    void listOperations_data();
    void listOperations();

    // The three backend tests share addBackendRows for their data, so each one runs once per row
    // it adds.
    void prefixModeListsOncePerMatchingPrefix_data() { addBackendRows(); }
    void prefixModeListsOncePerMatchingPrefix();
    void standardNumberModeMatchesWholeValues_data() { addBackendRows(); }
    void standardNumberModeMatchesWholeValues();
    void dateModeTakesWholeDays_data() { addBackendRows(); }
    void dateModeTakesWholeDays();

    void opensInDateModeWithButtonsDisabled();
    void prefixListIsTypedInCapitals();
    void selectFillsTicksAndEnablesOutput();
    void emptySelectionKeepsButtons();

private:
    std::unique_ptr<TestWorld> world;
};

// A key is the class part before the slash, then a blank, then the number after the slash
// right-aligned in what is left of the width and padded with "!". For example, "TP311.1/45" at
// width 20 gives 7 characters, 1 blank, 10 "!" and "45", which is 20 in all.
void TestItemSelection::sortKey_data() {
    QTest::addColumn<QString>("callNumber");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("decoded");
    // The number after the slash right-aligned behind "!".
    QTest::newRow("20 digits") << "TP311.1/45" << 20 << "TP311.1 !!!!!!!!!!45"
                               << "TP311.1/45";
    // The widths 20 and 18 are the ones the label and card tests below display with; two fewer
    // columns means two fewer "!".
    QTest::newRow("18 digits") << "TP311.1/45" << 18 << "TP311.1 !!!!!!!!45"
                               << "TP311.1/45";
    // With no slash, the whole rest is padding (7 + 1 + 12 = 20), and decoding adds the "/" back.
    QTest::newRow("no slash") << "TP311.1" << 20 << "TP311.1 !!!!!!!!!!!!"
                              << "TP311.1/";
    // The call number is trimmed first, so "  G4/2 " gives "G4", a blank, 14 "!" and "2", which is
    // 18.
    QTest::newRow("blanks trimmed") << "  G4/2 " << 18 << "G4 !!!!!!!!!!!!!!2"
                                    << "G4/2";
    // The first "-" becomes "#" and is shown again as "-".
    QTest::newRow("dash") << "K825.6-2/5" << 20 << "K825.6#2 !!!!!!!!!!5"
                          << "K825.6-2/5";
    // Not only digits after the slash: padded with blanks instead.
    QTest::newRow("letters after slash") << "TP311.1/4a" << 20 << "TP311.1 4a          "
                                         << "TP311.1/4a";
    // Too long for the width: no padding, the key is longer than W.
    QTest::newRow("longer than 18") << "TP311.12345678901/56" << 18 << "TP311.12345678901 56"
                                    << "TP311.12345678901";
    // An empty call number still gives a full-width key of one blank and 17 "!". It decodes to an
    // empty string, not to "/" as the no-slash row does.
    QTest::newRow("empty") << "" << 18 << " !!!!!!!!!!!!!!!!!"
                           << "";
}

void TestItemSelection::sortKey() {
    QFETCH(QString, callNumber);
    QFETCH(int, width);
    QFETCH(QString, key);
    QFETCH(QString, decoded);
    QCOMPARE(callNumberKey(callNumber, width), key);
    // decodeKey is handed the key followed by a copy field and a title, as in a label entry, so it
    // must stop at the key and ignore what follows.
    QCOMPARE(decodeKey(key + QStringLiteral("[ 1 ] 题名"), width), decoded);
}

// The listed column is what entryCallNumber reads back after sorting, so a call number without a
// slash comes back with a trailing "/".
void TestItemSelection::shelfOrder_data() {
    QTest::addColumn<QStringList>("callNumbers");
    QTest::addColumn<QStringList>("listed");
    // "/9" ends its key in eleven "!" and then "9", and "/10" ends in ten "!" and then "10". Where
    // the second key has "1" the first still has "!", which sorts first, so 9 precedes 10. The
    // bare "TP311.1" is all "!" and leads.
    QTest::newRow("number after slash by value")
        << QStringList{"TP311.1/10", "TP311.1/9", "TP311.1"}
        << QStringList{"TP311.1/", "TP311.1/9", "TP311.1/10"};
    // The blank that ends the class part sorts before any digit, so "TP31 " precedes "TP311.1 ",
    // which precedes "TP311.11", whatever follows the slash.
    QTest::newRow("class number before slash number")
        << QStringList{"TP311.11/1", "TP311.1/200", "TP31/5"}
        << QStringList{"TP31/5", "TP311.1/200", "TP311.11/1"};
    // The dash becomes "#", which sorts after the blank ending "K825.6" and before the digit "2"
    // of "K825.62". This gives plain, then dashed, then the longer class number.
    QTest::newRow("dash after plain") << QStringList{"K825.6-2/5", "K825.6/7", "K825.62/1"}
                                      << QStringList{"K825.6/7", "K825.6-2/5", "K825.62/1"};
    // Letters compare without regard to case, but each entry reads back in its own case.
    QTest::newRow("case-insensitive")
        << QStringList{"tp2/1", "TP1/1", "Tp3/1"} << QStringList{"TP1/1", "tp2/1", "Tp3/1"};
}

// Both kinds are run because their key widths differ. Each entry is built, sorted, displayed and
// read back at its own kind's width.
void TestItemSelection::shelfOrder() {
    QFETCH(QStringList, callNumbers);
    QFETCH(QStringList, listed);
    for (const Kind kind : {Kind::Labels, Kind::Cards}) {
        QStringList entries;
        for (const QString& c : callNumbers)
            entries << sortedEntry(kind, c, 1, QStringLiteral("题名"), 1);
        sortEntries(entries);
        QStringList shown;
        for (const QString& e : entries)
            shown << entryCallNumber(displayEntry(e, keyWidth(kind)), keyWidth(kind));
        QCOMPARE(shown, listed);
    }
}

// Pins the character order entryLess uses, which is not plain code order: blank, "!", "#", other
// symbols (even "[" and "~", which lie above the digits in ASCII), digits, letters, and Chinese in
// code-page order. A string that is a prefix of the other comes first.
void TestItemSelection::bufferOrder_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("blank before !") << " "
                                    << "!";
    QTest::newRow("! before #") << "!"
                                << "#";
    QTest::newRow("# before other symbols") << "#"
                                            << ".";
    QTest::newRow("symbol after digits in ASCII still first") << "["
                                                              << "0";
    QTest::newRow("symbols before digits") << "~"
                                           << "0";
    QTest::newRow("digits before letters") << "9"
                                           << "A";
    // Together with the next row, this shows that letters are ordered by alphabet before case.
    QTest::newRow("lower case between capitals") << "a"
                                                 << "B";
    QTest::newRow("capital between lower case") << "A"
                                                << "b";
    QTest::newRow("letters before Chinese") << "z"
                                            << "中";
    QTest::newRow("Chinese in code-page order") << "啊"
                                                << "中";
    QTest::newRow("shorter first") << "AB"
                                   << "AB ";
}

// Testing both directions proves the pair is strictly ordered and not equal.
void TestItemSelection::bufferOrder() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(entryLess(first, second));
    QVERIFY(!entryLess(second, first));
}

void TestItemSelection::labelEntryReadsBack() {
    const QString sorted = sortedEntry(Kind::Labels, QStringLiteral("TP311.1/45"), 3,
                                       QStringLiteral(" 数据结构 "), 1021);
    const QString shown = displayEntry(sorted, 20);
    // The parts are the call number padded to 20, then "[ 3 ] " (6), the trimmed title (4
    // characters, 8 in GBK), then 14 blanks, giving 20 + 6 + 8 + 14 = 48 before "...[". The item
    // code closes the line.
    QCOMPARE(shown, QStringLiteral("TP311.1/45          [ 3 ] 数据结构              ...[1021]"));
    // The 48 holds only if each Chinese character counts two, so the padding is measured in GBK
    // width, not in characters.
    QCOMPARE(Gbk::length(shown.left(shown.indexOf(QStringLiteral("...[")))), 48);
    QCOMPARE(entryCallNumber(shown, 20), QStringLiteral("TP311.1/45"));
    QCOMPARE(entryCopies(shown), 3);
    QCOMPARE(entryItemCode(shown), 1021);
    // A title holding the markers does not mislead the reading.
    const QString odd = displayEntry(
        sortedEntry(Kind::Labels, QStringLiteral("G4"), -2, QStringLiteral("A...[7] [ 9 ]"), 55),
        20);
    // A negative copy count is read back as given, -2, and is not clamped.
    QCOMPARE(entryCopies(odd), -2);
    QCOMPARE(entryItemCode(odd), 55);
    // A copy field that is not a number reads as 0.
    QCOMPARE(entryCopies(QStringLiteral("G4/                 [ x ] 题名")), 0);
}

void TestItemSelection::cardEntryHasNoCopyCount() {
    const QString shown = displayEntry(
        sortedEntry(Kind::Cards, QStringLiteral("I247.5/123"), 3, QStringLiteral("红楼梦"), 8), 18);
    // Card entries use key width 18 and have no "[ n ]" field: the title follows the padded call
    // number directly, and the copy count 3 does not appear.
    QCOMPARE(shown, QStringLiteral("I247.5/123        红楼梦                        ...[8]"));
    QCOMPARE(entryItemCode(shown), 8);
}

void TestItemSelection::longCallNumberShowsKeyRest() {
    // The list shows the first 18 key characters decoded, then the rest of
    // the sorted entry from its 19th character.
    const QString sorted = sortedEntry(Kind::Cards, QStringLiteral("TP311.12345678901/56"), 1,
                                       QStringLiteral("长"), 9);
    // The shown prefix is 20 characters and the title "长" counts two, so 26 blanks bring the text
    // before "...[" to the same 48 as other entries.
    QCOMPARE(displayEntry(sorted, 18), QStringLiteral("TP311.12345678901 56长") +
                                           QString(26, QLatin1Char(' ')) +
                                           QStringLiteral("...[9]"));
}

// In before and after, each '1' or '0' is one row's tick, and current is the current row index. In
// every row, enables equals whether any tick is still set after applyListOperation.
void TestItemSelection::listOperations_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("enables");
    QTest::newRow("all") << int(ListOperation::All) << 1 << "0101"
                         << "1111" << true;
    QTest::newRow("not all") << int(ListOperation::NotAll) << 1 << "0101"
                             << "0000" << false;
    QTest::newRow("reverse") << int(ListOperation::Reverse) << 1 << "0101"
                             << "1010" << true;
    // Top ticks rows 0 through current and Bottom ticks current through the last row, both
    // inclusive, leaving other rows as they were. The Not variants clear the same ranges. For
    // example, "not bottom" at row 1 clears rows 1 to 3 of "1111", giving "1000".
    QTest::newRow("top") << int(ListOperation::Top) << 2 << "0001"
                         << "1111" << true;
    QTest::newRow("bottom") << int(ListOperation::Bottom) << 2 << "0000"
                            << "0011" << true;
    QTest::newRow("not top") << int(ListOperation::NotTop) << 1 << "1111"
                             << "0011" << true;
    QTest::newRow("not bottom") << int(ListOperation::NotBottom) << 1 << "1111"
                                << "1000" << true;
    QTest::newRow("top of first") << int(ListOperation::Top) << 0 << "0000"
                                  << "1000" << true;
    // With no current row (-1) on an empty list, nothing changes and false is returned.
    QTest::newRow("partial on empty list") << int(ListOperation::Bottom) << -1 << ""
                                           << "" << false;
}

void TestItemSelection::listOperations() {
    QFETCH(int, operation);
    QFETCH(int, current);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, enables);
    QList<bool> ticks;
    // The ticks are rebuilt from the string so the operation edits them in place; they are then
    // turned back into a string to compare.
    for (const QChar c : before) ticks << (c == QLatin1Char('1'));
    QCOMPARE(applyListOperation(ticks, current, ListOperation(operation)), enables);
    QString result;
    for (const bool t : ticks) result += t ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(result, after);
}

void TestItemSelection::prefixModeListsOncePerMatchingPrefix() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    insertItem({.code = 1, .bookno = "TP311.1/45", .name = "数据结构", .copies = 3});
    insertItem({.code = 2, .bookno = "I247.5/123", .name = "红楼梦", .copies = 1});
    insertItem({.code = 3, .bookno = "tp1/1", .name = "小写", .copies = 1});
    Selection s;
    s.mode = Mode::Prefix;
    // The prefixes are trimmed and matched case-sensitively against bm_bookno. "T" and " TP " both
    // match item 1, "X" matches nothing, and an item is listed once for each prefix it matches,
    // hence two entries with code 1.
    s.conditions = QStringList{"T", " TP ", "X"};
    QList<int> positions;
    const QStringList entries = candidateEntries(
        Kind::Labels, s, [&](int position, int maximum) { positions << position << maximum; });
    QCOMPARE(entries.size(), 2);  // case-sensitive: tp1/1 matches neither
    for (const QString& e : entries) QCOMPARE(entryItemCode(e), 1);
    // The progress callback collects position and maximum pairs; only the first pair is checked.
    QCOMPARE(positions.mid(0, 2), (QList<int>{20, 3}));

    s.conditions = QStringList{""};  // an empty prefix matches every call number
    QCOMPARE(candidateEntries(Kind::Labels, s).size(), 3);
    // With no conditions at all nothing is listed, unlike a single empty prefix.
    s.conditions.clear();
    QVERIFY(candidateEntries(Kind::Labels, s).isEmpty());
}

void TestItemSelection::standardNumberModeMatchesWholeValues() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    insertItem({.code = 1, .bookno = "G4/1", .name = "一", .bookid = "7-04-012345-6"});
    insertItem({.code = 2, .bookno = "G4/2", .name = "二", .bookid = "7-04-012345-67"});
    insertItem({.code = 3, .bookno = "G4/3", .name = "三", .bookid = "7-04-012345"});
    Selection s;
    s.mode = Mode::StandardNumber;
    // The condition must equal bm_bookid exactly: a value that extends it (item 2) or that it
    // extends (item 3) is not matched.
    s.conditions = QStringList{"7-04-012345-6"};
    const QStringList entries = candidateEntries(Kind::Cards, s);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entryItemCode(entries.first()), 1);
}

void TestItemSelection::dateModeTakesWholeDays() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    insertItem({.code = 1, .bookno = "A/1", .name = "前一天", .date = QDate(2002, 5, 16)});
    insertItem({.code = 2, .bookno = "A/2", .name = "当天", .date = QDate(2002, 5, 17)});
    insertItem({.code = 3, .bookno = "A/3", .name = "后一天", .date = QDate(2002, 5, 18)});
    Selection s;
    s.mode = Mode::Date;
    s.begin = s.end = QDate(2002, 5, 17);
    // Begin and end become a half-open range: from the begin day inclusive to the day after the
    // end day exclusive. So a one-day range takes every row dated that day and none from the days
    // before or after. Rows come ordered by call number.
    QCOMPARE(selectionStatement(s).lines(),
             (QStringList{"select bm_code,bm_bookno,bm_name,bm_number,bm_date from lib_bianma ",
                          "where bm_date>='2002-05-17' ", "  and bm_date<'2002-05-18' ",
                          "order by bm_bookno "}));
    const QStringList entries = candidateEntries(Kind::Labels, s);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entryItemCode(entries.first()), 2);
}

namespace {
// Builds an ItemSelectList on a window, gives it view and print buttons to enable and disable,
// installs the list's key table and shows the window, so isVisible reflects the widget's own
// hiding and showing. The window owns the three widgets as their Qt parent.
struct Dialog {
    QWidget window;
    ItemSelectList* list;
    QPushButton* view;
    QPushButton* print;
    explicit Dialog(Kind kind)
        : list(new ItemSelectList(&window)),
          view(new QPushButton(&window)),
          print(new QPushButton(&window)) {
        list->setKind(kind);
        list->setOutputButtons({view, print});
        KeyTable keys;
        list->addKeys(keys);
        ScreenKeys::install(&window, keys);
        window.show();
    }
    // Looks up by object name under the list, not the window, so the view and print buttons are
    // reached through their fields instead.
    template <typename T>
    T* child(const char* name) const {
        return list->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* name) {
        // A real mouse click emits the button's signals as a user's click would.
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }
};
}  // namespace

void TestItemSelection::opensInDateModeWithButtonsDisabled() {
    // The pinned clock makes both date fields start on that day. All tick buttons and both output
    // buttons stay disabled until a selection is made, and the rbtAll and rbtISBN modes appear
    // only for cards.
    Clock::pin(QDateTime(QDate(2002, 5, 17), QTime(9, 0)));
    for (const Kind kind : {Kind::Labels, Kind::Cards}) {
        Dialog d(kind);
        QVERIFY(d.child<QRadioButton>("rbtDate")->isChecked());
        QVERIFY(d.child<QGroupBox>("grpDate")->isVisible());
        QVERIFY(!d.child<QGroupBox>("grpbWhere")->isVisible());
        QVERIFY(!d.child<QProgressBar>("pbProcess")->isVisible());
        QCOMPARE(d.child<QDateEdit>("dtBegin")->date(), QDate(2002, 5, 17));
        QCOMPARE(d.child<QDateEdit>("dtEnd")->date(), QDate(2002, 5, 17));
        for (const char* name :
             {"btAll", "btNotAll", "btReverse", "btTop", "btBottom", "btNotTop", "btNotBottom"})
            QVERIFY2(!d.child<QPushButton>(name)->isEnabled(), name);
        QVERIFY(!d.view->isEnabled());
        QVERIFY(!d.print->isEnabled());
        QCOMPARE(d.child<QRadioButton>("rbtAll")->isVisible(), kind == Kind::Cards);
        QCOMPARE(d.child<QRadioButton>("rbtISBN")->isVisible(), kind == Kind::Cards);
    }
}

void TestItemSelection::prefixListIsTypedInCapitals() {
    Dialog d(Kind::Labels);
    auto* prefixes = d.child<QListWidget>("lstNoTS");
    prefixes->addItem(QStringLiteral("OLD"));
    // Choosing prefix mode shows the prefix group, hides the date group and moves focus to the
    // edit. The edit turns typed letters into capitals.
    d.click("rbtNo");
    QVERIFY(d.child<QGroupBox>("grpbWhere")->isVisible());
    QVERIFY(!d.child<QGroupBox>("grpDate")->isVisible());
    QCOMPARE(prefixes->count(), 0);  // switching to prefix mode empties the list
    auto* edit = d.child<QLineEdit>("edNoTS");
    QCOMPARE(d.window.focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("tp3"));
    QCOMPARE(edit->text(), QStringLiteral("TP3"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(prefixes->count(), 1);
    QCOMPARE(prefixes->item(0)->text(), QStringLiteral("TP3"));
    QCOMPARE(edit->text(), QStringLiteral("TP3"));  // the input stays as typed
    // Return adds the trimmed input only when it is not blank.
    edit->setText(QStringLiteral("  "));
    QTest::keyClick(edit, Qt::Key_Return);  // Enter adds nothing when the input is blank
    QCOMPARE(prefixes->count(), 1);
    d.click("btWhere");  // the button adds even an empty prefix
    QCOMPARE(prefixes->count(), 2);
    // The blank input is stored trimmed, as an empty string.
    QCOMPARE(prefixes->item(1)->text(), QString());
    prefixes->setCurrentRow(0);
    // The signal is emitted directly instead of simulating a double-click; the double-clicked item
    // is removed from the list.
    emit prefixes->itemDoubleClicked(prefixes->item(0));
    QCOMPARE(prefixes->count(), 1);
    d.click("btClear");
    QCOMPARE(prefixes->count(), 0);
}

void TestItemSelection::selectFillsTicksAndEnablesOutput() {
    world->openDatabase();
    Clock::pin(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    insertItem({.code = 1, .bookno = "TP311.1/10", .name = "十", .copies = 2});
    insertItem({.code = 2, .bookno = "TP311.1/9", .name = "九", .copies = 1});
    insertItem({.code = 3, .bookno = "TP311.1", .name = "无", .copies = 1});
    Dialog d(Kind::Labels);
    // The opening date-mode selection finds all three rows. They are listed in shelf order, every
    // tick is set, the first row becomes current, the output and tick buttons are enabled, and the
    // progress bar is hidden again.
    d.click("btSelect");
    auto* list = d.child<QListWidget>("cklbBook");
    QCOMPARE(list->count(), 3);
    QCOMPARE(entryCallNumber(list->item(0)->text(), 20), QStringLiteral("TP311.1/"));
    QCOMPARE(entryCallNumber(list->item(2)->text(), 20), QStringLiteral("TP311.1/10"));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(d.list->tickedEntries().size(), 3);
    QVERIFY(d.view->isEnabled());
    QVERIFY(d.child<QPushButton>("btNotBottom")->isEnabled());
    QVERIFY(!d.child<QProgressBar>("pbProcess")->isVisible());

    list->setCurrentRow(1);
    // With row 1 current, NotBottom clears rows 1 and 2, leaving row 0. NotAll then clears
    // everything, and Top (row 1 still current) ticks rows 0 and 1.
    d.click("btNotBottom");
    QCOMPARE(d.list->tickedEntries(), QStringList{list->item(0)->text()});
    d.click("btNotAll");
    QVERIFY(d.list->tickedEntries().isEmpty());
    d.click("btTop");
    QCOMPARE(d.list->tickedEntries().size(), 2);
}

void TestItemSelection::emptySelectionKeepsButtons() {
    world->openDatabase();
    Clock::pin(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    insertItem({.code = 1, .bookno = "G4/1", .name = "一"});
    Dialog d(Kind::Cards);
    // A first selection that finds a row enables the buttons. The later empty result leaves them
    // as they were instead of disabling them.
    d.click("btSelect");
    QVERIFY(d.print->isEnabled());
    d.click("rbtNo");  // an empty prefix list finds nothing
    d.click("btSelect");
    QCOMPARE(d.child<QListWidget>("cklbBook")->count(), 0);
    QVERIFY(d.print->isEnabled());
    QVERIFY(d.child<QPushButton>("btAll")->isEnabled());
}

QTEST_MAIN(TestItemSelection)
#include "tst_itemselection.moc"
#include "widgets/screenkeys.h"
