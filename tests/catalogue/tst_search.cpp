/*
 * Tests the query-condition dialog TSearch and the SearchCondition helpers it uses. Rule functions
 * such as date pieces, operator captions for each field kind and the caption-to-SQL table are
 * called directly. Dialog tests put a field list in globals().queryFields, open a TSearch and
 * drive its controls by object name. They then read the built SQL from globals().handOver and the
 * readable text from the memDsp box. Tests that need a backend run the generated conditions
 * against lib_bianma on SQLite or PostgreSQL to check which rows they select and that the
 * case-insensitive call-number search uses an index.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

#include "catalogue/mediafind.h"
#include "catalogue/search.h"
#include "core/clock.h"
#include "core/globals.h"
#include "data/libdm.h"
#include "data/query.h"
#include "data/searchcondition.h"
#include "items/itemstore.h"
#include "support/testsupport.h"

using namespace SearchCondition;

namespace {
// This is the lookup source for the media-type field: a connection name, then a select of id and
// type. The dialog fills cbList from it with items of the form "id;type".
const QString kLookup =
    QStringLiteral("LibDB;select jz_id,jz_type from lib_jiezhilx order by jz_id");

// The catalogue screen's field list, with its terminating entry.
QVector<QueryField> catalogueFields() {
    // Kind letters: C is text, B a lookup list, D a date and N a number. The last entry has an
    // empty column and a blank kind, and ends the list.
    return {{"bm_bookno", "索取号", u'C', {}},        {"bm_bookid", "标准编号", u'C', {}},
            {"bm_jiezhi", "媒体类型", u'B', kLookup}, {"bm_name", "媒体名称", u'C', {}},
            {"bm_date", "编目日期", u'D', {}},        {"bm_author", "责任者", u'C', {}},
            {"bm_publish", "出版者", u'C', {}},       {"bm_subject", "主题词", u'C', {}},
            {"bm_number", "数量", u'N', {}},          {{}, {}, u' ', {}}};
}

// These are indexes into cbField, matching the positions in catalogueFields. kJieZhi is the lookup
// field.
enum Field { kBookNo = 0, kJieZhi = 2, kName = 3, kDate = 4, kNumber = 8 };
}  // namespace

class TestSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void datePieces_data();
    void datePieces();
    void operatorsByKind_data();
    void operatorsByKind();
    void operatorTable_data();
    void operatorTable();

    void exampleThroughControls();
    void appendRefusals_data();
    void appendRefusals();
    void quoteInTextValueIsDoubled_data();
    void quoteInTextValueIsDoubled();
    void numberFieldTakesOnlyNumbers();
    void lookupListFromMediaTypes_data();
    void lookupListFromMediaTypes();
    void conditionsSelectTheRightRows_data();
    void conditionsSelectTheRightRows();
    void textConditionsOnEveryBackend_data();
    void textConditionsOnEveryBackend();
    void caseInsensitiveSearchUsesIndex_data();
    void caseInsensitiveSearchUsesIndex();
    void pickingAnOperatorOnlyPicks();
    void clearStartsAgainWithoutConnective();
    void confirmAndCancel();
    void offeredFieldsEndAtEmptyColumn();
    void keysMoveTheFocus_data();
    void keysMoveTheFocus();
    void windowAndBoxes();

private:
    // Sets globals().queryFields before constructing the dialog, which reads the field list when
    // it is built.
    void openDialog();
    // A null value leaves edtValue alone, so date and list fields can be chosen without touching
    // it. The operator is set as edit text because cbOperate is editable.
    void choose(int field, const QString& op, const QString& value = QString());
    QString memoText() const;
    template <typename T>
    T* control(const char* name) const {
        return dialog->findChild<T*>(QLatin1String(name));
    }

    std::unique_ptr<TestWorld> world;
    std::unique_ptr<TSearch> dialog;
};

// Pins the clock to 2002-05-01, the day the date control is expected to start on.
void TestSearch::init() {
    world = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2002, 5, 1), QTime(9, 30)));
}

// The dialog is destroyed before the world it was opened in.
void TestSearch::cleanup() {
    dialog.reset();
    world.reset();
}

void TestSearch::openDialog() {
    globals().queryFields = catalogueFields();
    dialog = std::make_unique<TSearch>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void TestSearch::choose(int field, const QString& op, const QString& value) {
    control<QComboBox>("cbField")->setCurrentIndex(field);
    control<QComboBox>("cbOperate")->setEditText(op);
    if (!value.isNull()) control<QLineEdit>("edtValue")->setText(value);
}

QString TestSearch::memoText() const {
    return control<QPlainTextEdit>("memDsp")->toPlainText();
}

// --- rules ---------------------------------------------------------------

void TestSearch::datePieces_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("piece");
    const QDate may1(2002, 5, 1);
    QTest::newRow("等于") << "等于" << may1 << "(bm_date>='2002-05-01'  and bm_date<'2002-05-02') ";
    QTest::newRow("不等于") << "不等于" << may1
                            << "(bm_date<'2002-05-01'  or bm_date>='2002-05-02') ";
    QTest::newRow("小于") << "小于" << may1 << "bm_date < '2002-05-01' ";
    QTest::newRow("大于") << "大于" << may1 << "bm_date>='2002-05-02' ";
    QTest::newRow("小于或等于") << "小于或等于" << may1 << "bm_date<'2002-05-02' ";
    QTest::newRow("大于或等于") << "大于或等于" << may1 << "bm_date>='2002-05-01' ";
    // The day after crosses month and year ends.
    QTest::newRow("等于 month end")
        << "等于" << QDate(2002, 1, 31) << "(bm_date>='2002-01-31'  and bm_date<'2002-02-01') ";
    QTest::newRow("不等于 year end")
        << "不等于" << QDate(2002, 12, 31) << "(bm_date<'2002-12-31'  or bm_date>='2003-01-01') ";
    QTest::newRow("大于 year end") << "大于" << QDate(2002, 12, 31) << "bm_date>='2003-01-01' ";
    QTest::newRow("小于或等于 leap day")
        << "小于或等于" << QDate(2004, 2, 28) << "bm_date<'2004-02-29' ";
    QTest::newRow("小于或等于 February end")
        << "小于或等于" << QDate(2003, 2, 28) << "bm_date<'2003-03-01' ";
    // Contains has no date rule.
    QTest::newRow("包含") << "包含" << may1 << "";
}

void TestSearch::datePieces() {
    QFETCH(QString, op);
    QFETCH(QDate, day);
    QFETCH(QString, piece);
    QCOMPARE(datePiece(QStringLiteral("bm_date"), op, day), piece);
}

// Text offers equal, not equal and contains. O and B offer only equal and not equal, while D and N
// offer all six comparisons. The value control is an edit, except a list for B and a date for D.
// The enum is compared as an int, so no metatype is needed.
void TestSearch::operatorsByKind_data() {
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("valueControl");
    const QStringList six = {"等于", "大于", "小于", "大于或等于", "小于或等于", "不等于"};
    QTest::newRow("C") << QChar(u'C') << QStringList{"等于", "不等于", "包含"}
                       << int(ValueControl::Edit);
    QTest::newRow("O") << QChar(u'O') << QStringList{"等于", "不等于"} << int(ValueControl::Edit);
    QTest::newRow("B") << QChar(u'B') << QStringList{"等于", "不等于"} << int(ValueControl::List);
    QTest::newRow("D") << QChar(u'D') << six << int(ValueControl::Date);
    QTest::newRow("N") << QChar(u'N') << six << int(ValueControl::Edit);
}

void TestSearch::operatorsByKind() {
    QFETCH(QChar, kind);
    QFETCH(QStringList, captions);
    QFETCH(int, valueControl);
    QCOMPARE(operatorCaptions(kind), captions);
    QCOMPARE(int(valueControlFor(kind)), valueControl);
}

// Known captions map to SQL operators padded with spaces. An unknown caption maps to an empty
// string, which makes an append fail with an operator error.
void TestSearch::operatorTable_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sql");
    QTest::newRow("等于") << "等于"
                          << " = ";
    QTest::newRow("大于") << "大于"
                          << " > ";
    QTest::newRow("小于") << "小于"
                          << " < ";
    QTest::newRow("大于或等于") << "大于或等于"
                                << " >= ";
    QTest::newRow("小于或等于") << "小于或等于"
                                << " <= ";
    QTest::newRow("不等于") << "不等于"
                            << " <> ";
    QTest::newRow("包含") << "包含"
                          << " like ";
    QTest::newRow("unknown") << "约等于"
                             << "";
}

void TestSearch::operatorTable() {
    QFETCH(QString, caption);
    QFETCH(QString, sql);
    QCOMPARE(operatorSql(caption), sql);
}

// --- the dialog ----------------------------------------------------------

void TestSearch::exampleThroughControls() {
    // The connective box stays hidden until the first condition is appended, and after a
    // successful append the focus moves to OK. A call-number "equals" wraps both sides in upper(),
    // while "contains" on the title becomes like with escape '!'.
    openDialog();
    QVERIFY(!control<QComboBox>("cbAndOr")->isVisible());
    choose(kBookNo, "等于", "A12");
    control<QPushButton>("btAppend")->click();
    QVERIFY(control<QComboBox>("cbAndOr")->isVisible());
    QCOMPARE(dialog->focusWidget(), control<QPushButton>("bbtOk"));
    // Once shown, F6 reaches the connective box, and Enter there moves on to the field.
    QTest::keyClick(control<QPushButton>("bbtOk"), Qt::Key_F6);
    QCOMPARE(dialog->focusWidget(), control<QComboBox>("cbAndOr"));
    QTest::keyPress(control<QComboBox>("cbAndOr"), Qt::Key_Return);
    QCOMPARE(dialog->focusWidget(), control<QComboBox>("cbField"));

    // Index 0 of cbAndOr joins with "and" and index 1 with "or", as the memo lines show.
    control<QComboBox>("cbAndOr")->setCurrentIndex(0);
    choose(kName, "包含", "歌");
    // F2 from the value edit appends, like the append button.
    QTest::keyClick(control<QLineEdit>("edtValue"), Qt::Key_F2);

    QCOMPARE(
        globals().handOver,
        QStringLiteral("upper(bm_bookno) = upper('A12')  and bm_name like '%歌%' escape '!' "));
    QCOMPARE(memoText(), QStringLiteral("索取号 等于 \"A12\"\n并且 媒体名称 包含 \"歌\""));
    QVERIFY(world->messages().shown.isEmpty());

    // 或者 joins with or; a date line shows the quoted day.
    control<QComboBox>("cbAndOr")->setCurrentIndex(1);
    // No value is passed, because a date field takes its value from dtpDate. "Greater than"
    // 2002-05-01 becomes >= 2002-05-02, while the memo shows the chosen day in single quotes.
    choose(kDate, "大于");
    control<QDateEdit>("dtpDate")->setDate(QDate(2002, 5, 1));
    control<QPushButton>("btAppend")->click();
    QVERIFY(globals().handOver.endsWith(QStringLiteral(" or bm_date>='2002-05-02' ")));
    QVERIFY(memoText().endsWith(QStringLiteral("\n或者 编目日期 大于 '2002-05-01' ")));

    // F3 accepts the dialog, and handOver keeps the conditions already built.
    QTest::keyClick(dialog.get(), Qt::Key_F3);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(globals().handOver.startsWith(QStringLiteral("upper(bm_bookno) = upper('A12') ")));
}

// A field of -1 leaves cbField with no choice. The afterFirst rows append one condition first, so
// a connective is required.
void TestSearch::appendRefusals_data() {
    QTest::addColumn<bool>("afterFirst");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Rows in the order the checks run: each row also fails every later check.
    QTest::newRow("typed operator") << true << -1 << "约等于"
                                    << "操作符有错！"
                                    << "cbOperate";
    QTest::newRow("no connective") << true << -1 << ""
                                   << "逻辑符不能为空！"
                                   << "cbAndOr";
    QTest::newRow("no field") << false << -1 << ""
                              << "字段不能为空！"
                              << "cbField";
    QTest::newRow("no operator") << false << int(kName) << ""
                                 << "操作符不能为空！"
                                 << "cbOperate";
    QTest::newRow("contains on a date") << false << int(kDate) << "包含"
                                        << "操作符有错！"
                                        << "cbOperate";
    QTest::newRow("contains on a number") << false << int(kNumber) << "包含"
                                          << "操作符有错！"
                                          << "cbOperate";
}

void TestSearch::appendRefusals() {
    QFETCH(bool, afterFirst);
    QFETCH(int, field);
    QFETCH(QString, op);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    openDialog();
    if (afterFirst) {
        choose(kBookNo, "等于", "A12");
        control<QPushButton>("btAppend")->click();
    }
    // These snapshots confirm that a refused append changes neither handOver nor the memo.
    const QString before = globals().handOver;
    const QString shownBefore = memoText();
    // The field box keeps no choice; the operator box is typed.
    control<QComboBox>("cbField")->setCurrentIndex(field);
    control<QComboBox>("cbOperate")->setEditText(op);
    control<QPushButton>("btAppend")->click();

    // Exactly one message appears, with the caption 错误提示, and the focus moves to the control at
    // fault.
    QCOMPARE(world->messages().texts(), QStringList{message});
    QCOMPARE(world->messages().shown.first().caption, QStringLiteral("错误提示"));
    QCOMPARE(dialog->focusWidget()->objectName(), focus);
    QCOMPARE(globals().handOver, before);
    QCOMPARE(memoText(), shownBefore);
}

// The quote is doubled in the SQL in every row. A title comparison uses no upper(), unlike the
// call number.
void TestSearch::quoteInTextValueIsDoubled_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("piece");
    QTest::newRow("等于") << "等于"
                          << "bm_name = 'O''Brien' ";
    QTest::newRow("包含") << "包含"
                          << "bm_name like '%O''Brien%' escape '!' ";
    QTest::newRow("不等于") << "不等于"
                            << "bm_name <> 'O''Brien' ";
}

void TestSearch::quoteInTextValueIsDoubled() {
    QFETCH(QString, op);
    QFETCH(QString, piece);
    openDialog();
    choose(kName, op, "O'Brien");
    control<QPushButton>("btAppend")->click();
    QCOMPARE(globals().handOver, piece);
    // The operator sees the value as typed.
    QCOMPARE(memoText(), QStringLiteral("媒体名称 %1 \"O'Brien\"").arg(op));
}

// A value that is not a number is refused: the focus returns to the edit and nothing is appended.
// An accepted number goes in unquoted, and the message count stays at 1, so the second append
// shows no message.
void TestSearch::numberFieldTakesOnlyNumbers() {
    openDialog();
    choose(kNumber, "大于", "3 or 1=1");
    control<QPushButton>("btAppend")->click();
    QCOMPARE(world->messages().texts(), QStringList{"数量必须是数字！"});
    QCOMPARE(dialog->focusWidget(), control<QLineEdit>("edtValue"));
    QVERIFY(globals().handOver.isEmpty());
    QVERIFY(memoText().isEmpty());

    choose(kNumber, "大于", "12");
    control<QPushButton>("btAppend")->click();
    QCOMPARE(globals().handOver, QStringLiteral("bm_number > 12 "));
    QCOMPARE(world->messages().shown.size(), 1);
}

void TestSearch::lookupListFromMediaTypes_data() {
    addBackendRows();
}

// The list holds "id;type" items in id order, keeping the type's trailing space, and the first
// item is selected. The appended SQL uses only the id, while the memo shows the whole item.
void TestSearch::lookupListFromMediaTypes() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    execDirect("insert into lib_jiezhilx (jz_id, jz_type) values (12, '卡带 ')");
    openDialog();
    auto* list = control<QComboBox>("cbList");
    choose(kJieZhi, "等于");
    QVERIFY(list->isVisible());
    QVERIFY(!control<QLineEdit>("edtValue")->isVisible());
    QVERIFY(!control<QDateEdit>("dtpDate")->isVisible());
    QCOMPARE(control<QComboBox>("cbOperate")->count(), 2);

    QStringList expected;
    QSqlQuery rows(QStringLiteral("select jz_id, jz_type from lib_jiezhilx order by jz_id"),
                   TLibDM::LibDB());
    while (rows.next())
        expected << QString::number(rows.value(0).toInt()) + ";" + rows.value(1).toString();
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, expected);
    QCOMPARE(items.first(), QStringLiteral("1;录像带"));
    QCOMPARE(items.last(), QStringLiteral("12;卡带 "));
    QCOMPARE(list->currentIndex(), 0);

    control<QPushButton>("btAppend")->click();
    QCOMPARE(globals().handOver, QStringLiteral("bm_jiezhi = 1 "));
    QCOMPARE(memoText(), QStringLiteral("媒体类型 等于 \"1;录像带\""));

    // Choosing the field again refills the list instead of adding to it.
    choose(kBookNo, "等于");
    choose(kJieZhi, "等于");
    QCOMPARE(list->count(), expected.size());
}

void TestSearch::conditionsSelectTheRightRows_data() {
    addBackendRows();
}

// Date equal to 2002-05-01 matches codes 2 and 3. Or-ing in "contains O'Brien" adds code 1, making
// 3. After a refresh, date not equal matches codes 1 and 4, and and-ing in media type 1, the
// list's first item, keeps both, making 2.
void TestSearch::conditionsSelectTheRightRows() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    execDirect(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_name, bm_date) values "
        "(1, 1, 'O''Brien 歌曲', '2002-04-30'), (2, 2, '儿歌', '2002-05-01'), "
        "(3, 1, 'abc', '2002-05-01'), (4, 1, 'x', '2002-05-02')");
    // The condition is wrapped in parentheses, so an "or" inside it cannot escape the where
    // clause.
    const auto count = [](const QString& condition) {
        return scalar("select count(*) from lib_bianma where (" + condition + ") ").toInt();
    };
    openDialog();

    choose(kDate, "等于");
    control<QDateEdit>("dtpDate")->setDate(QDate(2002, 5, 1));
    control<QPushButton>("btAppend")->click();
    QCOMPARE(count(globals().handOver), 2);

    control<QComboBox>("cbAndOr")->setCurrentIndex(1);
    choose(kName, "包含", "O'Brien");
    control<QPushButton>("btAppend")->click();
    QCOMPARE(count(globals().handOver), 3);

    control<QPushButton>("bbtRefresh")->click();
    choose(kDate, "不等于");
    control<QPushButton>("btAppend")->click();
    control<QComboBox>("cbAndOr")->setCurrentIndex(0);
    choose(kJieZhi, "等于");
    control<QPushButton>("btAppend")->click();
    QCOMPARE(count(globals().handOver), 2);
}

// Codes 1 and 2 differ only in the case of their call and standard numbers, so case-insensitive
// matches find both. Typed % _ ! and backslashes match only themselves: for example, "_" finds the
// name "50_50 对话" (code 3) and not "100% 纯音乐" (code 1). The programme search for "_" finds
// jm_title 'a_b', which belongs to code 3.
void TestSearch::textConditionsOnEveryBackend_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QList<int>>("codes");
    const QString bookno = "bm_bookno";
    const QString name = "bm_name";
    const QList<std::tuple<const char*, QString, QList<int>>> cases{
        // Call and standard numbers, whatever their case.
        {"call number, other case", textComparison(bookno, " = ", "Tp311.1/45"), {1, 2}},
        {"call number not equal", textComparison(bookno, " <> ", "tp311.1/45"), {3, 4}},
        {"standard number", textComparison("bm_bookid", "=", "isbn-1"), {1, 2}},
        {"fast search by call number", fastCondition(FastField::CallNumber, "tp311.1/45"), {1, 2}},
        {"duplicate standard number", duplicateCondition("bm_bookid", "ISBN-1"), {1, 2}},
        {"title stays exact", textComparison(name, "=", "ABC!DEF"), {}},
        // Typed wildcards stand for themselves.
        {"percent", containsCondition(name, "%"), {1}},
        {"underscore", containsCondition(name, "_"), {3}},
        {"escape character", containsCondition(name, "!"), {4}},
        {"backslashes", containsCondition(name, "\\dir\\"), {2}},
        {"path with backslashes", containsCondition(name, "C:\\dir\\录"), {2}},
        {"contains, any case", containsCondition(name, "ABC"), {4}},
        {"fast search by title", fastCondition(FastField::Title, "0%"), {1}},
        {"programme title", fastCondition(FastField::ProgrammeTitle, "_"), {3}},
    };
    // Every case is added once for each backend, with the backend name in the row label.
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& [label, condition, codes] : cases)
            QTest::addRow("%s: %s", backend, label) << QString(backend) << condition << codes;
}

void TestSearch::textConditionsOnEveryBackend() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    QFETCH(QString, condition);
    QFETCH(QList<int>, codes);
    world->openDatabase(backend);
    execDirect(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, bm_name) values "
        "(1, 1, 'tp311.1/45', 'isbn-1', '100% 纯音乐'), "
        "(2, 1, 'TP311.1/45', 'ISBN-1', 'C:\\dir\\录像'), "
        "(3, 1, 'TP311.1_45', '', '50_50 对话'), "
        "(4, 1, 'TP311.1X45', '', 'abc!def')");
    execDirect(
        "insert into lib_jiemu (jm_code, jm_order, jm_title) values (3, 1, 'a_b'), "
        "(1, 1, 'ab')");
    Query found;
    // The second part of SqlText is the ordering clause, so the codes come back in ascending
    // order.
    found.setSql(SqlText{"select bm_code from lib_bianma where " + condition, "order by bm_code"});
    found.open();
    QList<int> listed;
    for (; !found.eof(); found.next()) listed << found.integer("bm_code");
    QCOMPARE(listed, codes);
}

void TestSearch::caseInsensitiveSearchUsesIndex_data() {
    addBackendRows();
}

// Only the query plan is read, so the table can stay empty. On PostgreSQL, sequential scans are
// turned off so the planner picks the index whenever the condition allows it. The named index must
// appear in the plan, meaning the upper(bm_bookno) form matches it.
void TestSearch::caseInsensitiveSearchUsesIndex() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    const QString query = "select bm_code from lib_bianma where " +
                          fastCondition(FastField::CallNumber, "tp311.1/45");
    QStringList plan;
    QSqlQuery explain(TLibDM::LibDB());
    if (backend == Backend::Postgres) QVERIFY(explain.exec("set enable_seqscan = off"));
    QVERIFY(
        explain.exec((backend == Backend::Sqlite ? "explain query plan " : "explain ") + query));
    while (explain.next()) plan << explain.value(explain.record().count() - 1).toString();
    QVERIFY2(plan.join(' ').contains("ix_lib_bianma_bookno_upper", Qt::CaseInsensitive),
             qPrintable(plan.join('\n')));
}

// The Enter that picks an operator from the open list only picks it; the
// next Enter moves on to the value.
void TestSearch::pickingAnOperatorOnlyPicks() {
    // Down from the first caption for a text field selects 不等于.
    openDialog();
    control<QComboBox>("cbField")->setCurrentIndex(kName);
    auto* operators = control<QComboBox>("cbOperate");
    operators->setFocus();
    operators->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(operators->view(), Qt::Key_Down);
    QTest::keyClick(operators->view(), Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Events queued as the popup closes are handled before the focus is checked.
    QCoreApplication::processEvents();
    QCOMPARE(operators->currentText(), QString("不等于"));
    QCOMPARE(dialog->focusWidget(), operators);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog->focusWidget(), control<QLineEdit>("edtValue"));
}

// F5 clears both handOver and the memo, but the connective box stays visible. The next append
// still starts without a connective, even with "or" chosen.
void TestSearch::clearStartsAgainWithoutConnective() {
    openDialog();
    choose(kBookNo, "等于", "A1");
    control<QPushButton>("btAppend")->click();
    QTest::keyClick(control<QComboBox>("cbField"), Qt::Key_F5);
    QVERIFY(globals().handOver.isEmpty());
    QVERIFY(memoText().isEmpty());
    QVERIFY(control<QComboBox>("cbAndOr")->isVisible());

    control<QComboBox>("cbAndOr")->setCurrentIndex(1);
    choose(kBookNo, "不等于", "B2");
    control<QPushButton>("btAppend")->click();
    QCOMPARE(globals().handOver, QStringLiteral("upper(bm_bookno) <> upper('B2') "));
    QCOMPARE(memoText(), QStringLiteral("索取号 不等于 \"B2\""));
}

// Opening the dialog empties handOver. OK with nothing appended leaves it empty, and both the exit
// button and Escape reject the dialog and clear any condition already appended.
void TestSearch::confirmAndCancel() {
    // Confirming with nothing added leaves no condition, also after a stale one.
    globals().handOver = QStringLiteral("stale");
    openDialog();
    QVERIFY(globals().handOver.isEmpty());
    control<QPushButton>("bbtOk")->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(globals().handOver.isEmpty());

    openDialog();
    choose(kBookNo, "等于", "A1");
    control<QPushButton>("btAppend")->click();
    control<QPushButton>("bbtExit")->click();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(globals().handOver.isEmpty());

    openDialog();
    choose(kBookNo, "等于", "A1");
    control<QPushButton>("btAppend")->click();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QVERIFY(globals().handOver.isEmpty());
}

// Entries after the first empty column are dropped, so only two fields are offered and none is
// current. With no field chosen, cbOperate holds six captions and the value edit is shown.
void TestSearch::offeredFieldsEndAtEmptyColumn() {
    QVector<QueryField> fields = {{"np_date", "记录时间", u'D', {}},
                                  {"np_text", "内容", u'C', {}},
                                  {{}, {}, u' ', {}},
                                  {"np_operator", "记录员代码", u'C', {}}};
    globals().queryFields = fields;
    dialog = std::make_unique<TSearch>();
    dialog->show();
    auto* field = control<QComboBox>("cbField");
    QCOMPARE(field->count(), 2);
    QCOMPARE(field->itemText(1), QStringLiteral("内容"));
    QCOMPARE(field->currentIndex(), -1);
    QCOMPARE(control<QComboBox>("cbOperate")->count(), 6);
    QVERIFY(control<QLineEdit>("edtValue")->isVisible());

    // At most twenty fields, whatever follows.
    fields.clear();
    for (int i = 0; i < 25; ++i)
        fields << QueryField{
            QStringLiteral("c%1").arg(i), QStringLiteral("字段%1").arg(i), u'C', {}};
    // offeredFields caps the list at kMaxFields, even though all 25 entries here have columns.
    QCOMPARE(offeredFields(fields).size(), kMaxFields);
}

// F7, F8 and F9 jump to the field box, the operator box and the value control for the field's
// kind. F6 does nothing while the connective box is hidden. Enter steps from field to operator to
// value, and then to the append button.
void TestSearch::keysMoveTheFocus_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("press");  // Enter is read when pressed, F-keys when released
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("F7") << "memDsp" << -1 << false << int(Qt::Key_F7) << "cbField";
    QTest::newRow("F8") << "memDsp" << -1 << false << int(Qt::Key_F8) << "cbOperate";
    QTest::newRow("F9 edit") << "memDsp" << int(kName) << false << int(Qt::Key_F9) << "edtValue";
    QTest::newRow("F9 date") << "memDsp" << int(kDate) << false << int(Qt::Key_F9) << "dtpDate";
    QTest::newRow("F9 list") << "memDsp" << int(kJieZhi) << false << int(Qt::Key_F9) << "cbList";
    QTest::newRow("F6 hidden connective") << "memDsp" << -1 << false << int(Qt::Key_F6) << "memDsp";
    QTest::newRow("Enter field") << "cbField" << -1 << true << int(Qt::Key_Return) << "cbOperate";
    QTest::newRow("Enter operator, date")
        << "cbOperate" << int(kDate) << true << int(Qt::Key_Return) << "dtpDate";
    QTest::newRow("Enter date") << "dtpDate" << int(kDate) << true << int(Qt::Key_Enter)
                                << "btAppend";
    QTest::newRow("Enter list") << "cbList" << int(kJieZhi) << true << int(Qt::Key_Return)
                                << "btAppend";
}

void TestSearch::keysMoveTheFocus() {
    QFETCH(QString, from);
    QFETCH(int, field);
    QFETCH(bool, press);
    QFETCH(int, key);
    QFETCH(QString, to);
    // The database is opened because choosing the lookup field fills cbList from it.
    world->openDatabase(Backend::Sqlite);
    openDialog();
    control<QComboBox>("cbField")->setCurrentIndex(field);
    auto* start = dialog->findChild<QWidget*>(from);
    start->setFocus();
    if (press)
        QTest::keyPress(start, Qt::Key(key));
    else
        QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(dialog->focusWidget()->objectName(), to);
    QVERIFY(dialog->isVisible());
    QVERIFY(world->messages().shown.isEmpty());
}

// The dialog has a fixed size, stays on top and has no close button or system menu. Its date
// control starts on the pinned day.
void TestSearch::windowAndBoxes() {
    openDialog();
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("查询条件"));
    QVERIFY(!control<QComboBox>("cbField")->isEditable());
    QVERIFY(!control<QComboBox>("cbAndOr")->isEditable());
    QCOMPARE(control<QComboBox>("cbAndOr")->count(), 2);
    QCOMPARE(control<QDateEdit>("dtpDate")->date(), QDate(2002, 5, 1));

    // Enter in the value edit appends.
    choose(kBookNo, "等于", "A1");
    // Enter in the value edit appends at once and leaves the dialog open.
    QTest::keyClick(control<QLineEdit>("edtValue"), Qt::Key_Return);
    QCOMPARE(globals().handOver, QStringLiteral("upper(bm_bookno) = upper('A1') "));
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
