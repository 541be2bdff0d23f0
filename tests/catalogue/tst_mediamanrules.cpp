/*
 * Tests the catalogue screen's rule functions by calling them directly from Qt Test data tables.
 * Each data function builds rows of inputs and expected results, and its paired test fetches one
 * row, calls a single rule function and compares the result. The rules covered are the mode flags,
 * function-key commands, list reload plans, fast-search conditions and the duplicate-check
 * triggers. The last test needs a database. It loads awkward titles into lib_bianma and checks
 * that readListPage, reading pages either way from any row, matches the order of a plain ordered
 * select, and that ItemListModel::reloadAround lands on the requested code.
 */
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>

#include "catalogue/itemlistmodel.h"
#include "catalogue/itempages.h"
#include "catalogue/mediafind.h"
#include "catalogue/mediamode.h"
#include "data/libdm.h"
#include "data/searchcondition.h"
#include "support/testsupport.h"

// These enums are registered so that QTest::addColumn and QFETCH can carry them as column types.
Q_DECLARE_METATYPE(EditMode)
Q_DECLARE_METATYPE(ListReload)
Q_DECLARE_METATYPE(FastField)
Q_DECLARE_METATYPE(KeyCommand)

// The catalogue screen's rules, called directly: the mode table, the
// list conditions, the list pages and when the duplicate checks run.
class TestMediaManRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modeTable_data();
    void modeTable();
    void functionKeys_data();
    void functionKeys();
    void listReloads_data();
    void listReloads();
    void fastConditions_data();
    void fastConditions();
    void duplicateChecks_data();
    void duplicateChecks();
    void queryFields();
    void listPages_data() { addBackendRows(); }
    void listPages();
};

// Each expected value is nine space-separated 0/1 flags, in the order of the column comment below.
// For example, browsing an empty list clears modify/delete, copy and programmes but keeps add and
// the list side. Read-only browsing differs from plain browsing only in the copy flag.
void TestMediaManRules::modeTable_data() {
    QTest::addColumn<EditMode>("mode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("listEmpty");
    // panel, ok/cancel, add, modify/delete, list side, copy shown, programmes, edit sign, adding
    QTest::addColumn<QString>("expected");
    QTest::newRow("browse") << EditMode::Browse << false << false << "0 0 1 1 1 1 1 0 0";
    QTest::newRow("browse, empty list") << EditMode::Browse << false << true << "0 0 1 0 1 0 0 0 0";
    QTest::newRow("browse, read-only") << EditMode::Browse << true << false << "0 0 1 1 1 0 1 0 0";
    QTest::newRow("add") << EditMode::Add << false << false << "1 1 0 0 0 0 0 1 1";
    QTest::newRow("add to an empty list") << EditMode::Add << false << true << "1 1 0 0 0 0 0 1 1";
    QTest::newRow("modify") << EditMode::Modify << false << false << "1 1 0 0 0 0 0 1 0";
    QTest::newRow("copy") << EditMode::Copy << false << false << "1 1 0 0 0 0 0 1 1";
}

void TestMediaManRules::modeTable() {
    QFETCH(EditMode, mode);
    QFETCH(bool, readOnly);
    QFETCH(bool, listEmpty);
    QFETCH(QString, expected);
    const ModeControls c = modeControls(mode, readOnly, listEmpty);
    // The list must follow the column comment's order, because the flags are compared by position.
    const QList<bool> got{c.panelEnabled,      c.saveEnabled,   c.addEnabled,
                          c.changeEnabled,     c.listEnabled,   c.copyShown,
                          c.programmesEnabled, c.editSignShown, c.adding};
    QStringList flags;
    // The flags are joined into one string so that a failure prints the whole row of flags at
    // once.
    for (bool b : got) flags << (b ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(flags.join(QLatin1Char(' ')), expected);
}

// The four context columns feed the braced struct in the test in this order. In these rows
// read-only turns F2, F3 and F4 into None, F7 follows the programmes flag even when read-only, and
// F8 acts only while editing.
void TestMediaManRules::functionKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("copyAvailable");
    QTest::addColumn<bool>("programmes");
    QTest::addColumn<KeyCommand>("command");
    QTest::newRow("F2 browsing") << int(Qt::Key_F2) << false << false << true << true
                                 << KeyCommand::Add;
    QTest::newRow("F2 while editing restarts add")
        << int(Qt::Key_F2) << false << true << false << false << KeyCommand::Add;
    QTest::newRow("F2 read-only") << int(Qt::Key_F2) << true << false << false << true
                                  << KeyCommand::None;
    QTest::newRow("F3 browsing saves")
        << int(Qt::Key_F3) << false << false << true << true << KeyCommand::Save;
    QTest::newRow("F3 read-only") << int(Qt::Key_F3) << true << false << false << true
                                  << KeyCommand::None;
    QTest::newRow("F4 browsing cancels")
        << int(Qt::Key_F4) << false << false << true << true << KeyCommand::Cancel;
    QTest::newRow("F4 read-only") << int(Qt::Key_F4) << true << false << false << true
                                  << KeyCommand::None;
    QTest::newRow("F6 copy shown")
        << int(Qt::Key_F6) << false << false << true << true << KeyCommand::Copy;
    QTest::newRow("F6 copy hidden")
        << int(Qt::Key_F6) << true << false << false << true << KeyCommand::None;
    QTest::newRow("F7 programmes")
        << int(Qt::Key_F7) << true << false << false << true << KeyCommand::Programmes;
    QTest::newRow("F7 empty list")
        << int(Qt::Key_F7) << false << false << false << false << KeyCommand::None;
    QTest::newRow("F8 editing") << int(Qt::Key_F8) << false << true << false << false
                                << KeyCommand::ToggleDuplicateCheck;
    QTest::newRow("F8 browsing") << int(Qt::Key_F8) << false << false << true << true
                                 << KeyCommand::None;
    QTest::newRow("F5 is not ours")
        << int(Qt::Key_F5) << false << false << true << true << KeyCommand::None;
}

void TestMediaManRules::functionKeys() {
    QFETCH(int, key);
    QFETCH(bool, readOnly);
    QFETCH(bool, editing);
    QFETCH(bool, copyAvailable);
    QFETCH(bool, programmes);
    QFETCH(KeyCommand, command);
    // The braced initialiser fills the struct in member order, so reordering the columns would
    // silently change which flag each value sets.
    QCOMPARE(functionKeyCommand(key, {readOnly, editing, copyAvailable, programmes}), command);
}

// planListReload takes the cause, the remembered condition, a given condition and an item code,
// and returns the filter to list with and the condition to keep. For example, Save with a
// remembered fast condition lists "(fast) or bm_code=57", so the saved item stays visible. Delete
// lists everything but keeps the remembered condition.
void TestMediaManRules::listReloads_data() {
    QTest::addColumn<ListReload>("cause");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("rememberedAfter");
    const QString fast = QStringLiteral("bm_bookno='TP311/1'");
    QTest::newRow("creation") << ListReload::Creation << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("all items clears") << ListReload::AllItems << fast << ""
                                      << ""
                                      << "";
    QTest::newRow("query builder") << ListReload::QueryBuilder << fast << "bm_jiezhi = 3"
                                   << "(bm_jiezhi = 3) "
                                   << "bm_jiezhi = 3";
    QTest::newRow("query builder without condition") << ListReload::QueryBuilder << fast << ""
                                                     << ""
                                                     << "";
    QTest::newRow("fast search") << ListReload::FastSearch << "" << fast << fast << fast;
    QTest::newRow("duplicate") << ListReload::Duplicate << fast << "bm_bookid='X'"
                               << "bm_bookid='X'"
                               << "bm_bookid='X'";
    QTest::newRow("save keeps the condition and adds the item")
        << ListReload::Save << fast << ""
        << "(" + fast + ") or bm_code=57" << fast;
    QTest::newRow("save without condition") << ListReload::Save << ""
                                            << ""
                                            << ""
                                            << "";
    QTest::newRow("delete lists all, remembers") << ListReload::Delete << fast << ""
                                                 << "" << fast;
}

void TestMediaManRules::listReloads() {
    QFETCH(ListReload, cause);
    QFETCH(QString, remembered);
    QFETCH(QString, given);
    QFETCH(QString, filter);
    QFETCH(QString, rememberedAfter);
    // 57 stands for the code of the saved item, and it appears only in the Save rows' expected
    // filter.
    const ListPlan plan = planListReload(cause, remembered, given, 57);
    QCOMPARE(plan.filter, filter);
    QCOMPARE(plan.remembered, rememberedAfter);
}

// The call number is matched case-insensitively through upper() on both sides. The title uses like
// with % on both sides and '!' as escape, and the programme title goes through a subquery on
// lib_jiemu. A pasted quote is doubled, so "a'b" becomes 'a''b' inside the literal.
void TestMediaManRules::fastConditions_data() {
    QTest::addColumn<FastField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("label");
    QTest::newRow("call number") << FastField::CallNumber << "TP311.1/45"
                                 << "upper(bm_bookno)=upper('TP311.1/45')"
                                 << "等于";
    QTest::newRow("title") << FastField::Title << "中国"
                           << "bm_name like '%中国%' escape '!'"
                           << "包含";
    QTest::newRow("programme title")
        << FastField::ProgrammeTitle << "长江"
        << "(bm_code in (select jm_code from lib_jiemu where jm_title like '%长江%' escape '!'))"
        << "包含";
    QTest::newRow("pasted quote") << FastField::Title << "a'b"
                                  << "bm_name like '%a''b%' escape '!'"
                                  << "包含";
}

void TestMediaManRules::fastConditions() {
    QFETCH(FastField, field);
    QFETCH(QString, text);
    QFETCH(QString, condition);
    QFETCH(QString, label);
    QCOMPARE(fastCondition(field, text), condition);
    QCOMPARE(fastSearchLabel(field), label);
}

// In these rows the standard-number check runs only when adding with checks on and a non-empty
// bookid that differs from its value on entry. The title check runs only when adding with checks
// on, an empty bookid and a title that differs from its value on entry.
void TestMediaManRules::duplicateChecks_data() {
    QTest::addColumn<bool>("adding");
    QTest::addColumn<bool>("checksOn");
    QTest::addColumn<QString>("bookid");
    QTest::addColumn<QString>("bookidOnEntry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nameOnEntry");
    QTest::addColumn<bool>("bookidCheck");
    QTest::addColumn<bool>("nameCheck");
    QTest::newRow("adding, standard number typed") << true << true << "ISBN1"
                                                   << ""
                                                   << ""
                                                   << "" << true << false;
    QTest::newRow("adding, title typed, no standard number") << true << true << ""
                                                             << ""
                                                             << "红楼梦"
                                                             << "" << false << true;
    QTest::newRow("adding, standard number present: title unchecked") << true << true << "ISBN1"
                                                                      << "ISBN1"
                                                                      << "红楼梦"
                                                                      << "" << false << false;
    QTest::newRow("modifying") << false << true << "ISBN2"
                               << "ISBN1"
                               << "红楼梦"
                               << "西游记" << false << false;
    QTest::newRow("copying, unchanged") << true << true << "ISBN1"
                                        << "ISBN1"
                                        << "红楼梦"
                                        << "红楼梦" << false << false;
    QTest::newRow("copying, standard number changed") << true << true << "ISBN2"
                                                      << "ISBN1"
                                                      << "红楼梦"
                                                      << "红楼梦" << true << false;
    QTest::newRow("checks off") << true << false << "ISBN1"
                                << ""
                                << ""
                                << "" << false << false;
    QTest::newRow("emptied") << true << true << ""
                             << "ISBN1"
                             << ""
                             << "红楼梦" << false << false;
}

void TestMediaManRules::duplicateChecks() {
    QFETCH(bool, adding);
    QFETCH(bool, checksOn);
    QFETCH(QString, bookid);
    QFETCH(QString, bookidOnEntry);
    QFETCH(QString, name);
    QFETCH(QString, nameOnEntry);
    QFETCH(bool, bookidCheck);
    QFETCH(bool, nameCheck);
    // Aggregate initialisation follows the struct's member order, so the columns must stay in this
    // sequence.
    const DuplicateCheckState s{adding, checksOn, bookid, bookidOnEntry, name, nameOnEntry};
    QCOMPARE(bookidCheckRuns(s), bookidCheck);
    QCOMPARE(nameCheckRuns(s), nameCheck);
}

void TestMediaManRules::queryFields() {
    // The last of the nine entries has an empty column, which marks where the offered fields end.
    QCOMPARE(SearchCondition::catalogueQueryFields().size(), 9);
    QVERIFY(SearchCondition::catalogueQueryFields().last().column.isEmpty());
}

QTEST_MAIN(TestMediaManRules)
#include "tst_mediamanrules.moc"

namespace {

// Builds the reference order with a plain select, ordering by the dialect's ordered form of
// bm_name and then by bm_code. Rows with equal titles or NULL titles therefore have one defined
// order. qFatal stops the run on any SQL error.
QList<int> orderedCodes(const QString& filter) {
    const QString title = TLibDM::dialect().orderedColumn(QStringLiteral("bm_name"));
    QSqlQuery q(TLibDM::LibDB());
    // An empty filter gives no where clause, so every row is listed.
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" where ") + filter;
    if (!q.exec(QStringLiteral("select bm_code from lib_bianma%1 order by %2, bm_code")
                    .arg(where, title)))
        qFatal("%s", qPrintable(q.lastError().text()));
    QList<int> codes;
    while (q.next()) codes << q.value(0).toInt();
    return codes;
}

// Every row beyond `from`, read a page of `limit` rows at a time.
QList<int> readAll(const QString& filter, ListDirection direction, std::optional<ListRow> from,
                   int limit) {
    // The loop stops at the first page shorter than the limit. With 13 rows and a limit of 5 the
    // pages hold 5, 5 and 3 rows. With a limit of 1, thirteen full pages are followed by one empty
    // read.
    QList<int> codes;
    while (true) {
        const QVector<ListRow> page = readListPage(filter, direction, from, limit);
        for (const ListRow& row : page) codes << row.code;
        if (page.size() < limit) return codes;
        // The next page starts after the last row read, so readListPage must leave out the `from`
        // row itself, or rows would repeat.
        from = page.last();
    }
}

QList<int> reversed(QList<int> codes) {
    std::reverse(codes.begin(), codes.end());
    return codes;
}

}  // namespace

// Pages read on from any row, either way, give the list's order exactly:
// equal titles, items without a title, an empty title and characters that
// mean something to SQL or to placeholders.
void TestMediaManRules::listPages() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);
    // The rows cover repeated titles (2, 3 and 8), NULL titles (4 and 7), an empty title (6), a
    // leading space (13), a quote with ? and : (9) and a pair differing only in case (10 and 11).
    execDirect(QStringLiteral(
        "insert into lib_bianma (bm_code, bm_name) values (1, '西游记'), (2, '红楼梦'), "
        "(3, '红楼梦'), (4, NULL), (5, '三国演义'), (6, ''), (7, NULL), (8, '红楼梦'), "
        "(9, 'It''s ?:x'), (10, 'abc'), (11, 'ABC'), (12, '水浒传'), (13, ' 红楼梦')"));

    // There are three filters: none, a like that also pulls in a NULL-title row, and one whose
    // literal holds a '?'.
    for (const QString& filter : {QString(), QStringLiteral("bm_name like '%红楼%' or bm_code=4"),
                                  QStringLiteral("bm_name <> '?' or bm_name is null")}) {
        const QList<int> order = orderedCodes(filter);
        // Each filter must match at least five rows, so that the small limits span several pages.
        QVERIFY(order.size() >= 5);
        // Limits of 1 and 2 split groups of equal titles across pages, and 100 fits everything on
        // one page.
        for (const int limit : {1, 2, 5, 100}) {
            QCOMPARE(readAll(filter, ListDirection::Forward, std::nullopt, limit), order);
            QCOMPARE(readAll(filter, ListDirection::Backward, std::nullopt, limit),
                     reversed(order));
        }
        // Every row serves once as the anchor. Forward reading yields exactly the rows after it,
        // and backward reading yields the rows before it in reverse. At the first row, backward
        // reading is empty.
        for (int at = 0; at < order.size(); ++at) {
            const std::optional<ListRow> row = readListRow(filter, order.at(at));
            QVERIFY(row);
            QCOMPARE(readAll(filter, ListDirection::Forward, row, 3), order.mid(at + 1));
            QCOMPARE(readAll(filter, ListDirection::Backward, row, 3), reversed(order.mid(0, at)));
            ItemListModel list;
            // reloadAround returns the row index that holds the code, and still loads every row
            // the filter matches.
            const int shown = list.reloadAround(filter, order.at(at));
            QCOMPARE(list.code(shown), order.at(at));
            QCOMPARE(list.rowCount(), order.size());
        }
    }
    // Code 2 falls outside the filter, so readListRow finds nothing. reloadAround then returns -1
    // but still lists the filter's rows, with code 1 first.
    QVERIFY(!readListRow(QStringLiteral("bm_code=1"), 2));
    ItemListModel list;
    QCOMPARE(list.reloadAround(QStringLiteral("bm_code=1"), 2), -1);
    QCOMPARE(list.code(0), 1);
}
