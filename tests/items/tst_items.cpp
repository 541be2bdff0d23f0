/*
 * Tests, with Qt Test, the media item layer with no screen: the SQL statements built from a typed
 * record, the field rules and their reasons, and the store's reads and writes against a database.
 * A MediaRecord holds the text as typed. mediaValues turns it into MediaValues or throws
 * InputError, and both the statement builders and the store writes take those values.
 * checkItemFields reports field failures in a fixed order, while checkItemType, checkDuplicate and
 * checkItem add the checks that read the database. Each database test gets a backend, requires its
 * server, opens a TestWorld database and seeds rows with execDirect, so the store is tested
 * against known rows. The programme functions for lib_jiemu follow the same pattern and are tested
 * the same way.
 */
#include <QDateTime>
#include <QTest>
#include <functional>

#include "core/dberror.h"
#include "core/globals.h"
#include "data/libdm.h"
#include "items/itemrules.h"
#include "items/itemstore.h"
#include "items/mediarecord.h"
#include "items/programmes.h"
#include "support/testsupport.h"

using namespace Programmes;

using FieldFailures = QList<QPair<ItemField, FailureKind>>;
// Registering the pair list as a metatype lets fieldChecks_data use it as a QTest data column and
// lets fieldChecks fetch it with QFETCH.
Q_DECLARE_METATYPE(FieldFailures)
Q_DECLARE_METATYPE(MediaRecord)

// The item store and the item rules, called without any screen: the
// statements, the field checks with their reasons, and the writes with the
// lost-update check.
class TestItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertText();
    void updateText();
    void valuesRefused_data();
    void valuesRefused();
    void pastedQuoteStaysInsideItsLiteral();
    void mediaTypeEntries_data();
    void mediaTypeEntries();
    void shownValues();
    void fieldChecks_data();
    void fieldChecks();
    void mistypedCount();
    // The database tests take their data rows from addBackendRows, so each of them runs once for
    // each row that function adds.
    void storedReads_data() { addBackendRows(); }
    void storedReads();
    void databaseChecks_data() { addBackendRows(); }
    void databaseChecks();
    void writes_data() { addBackendRows(); }
    void writes();
    void programmeStatements();
    void programmeNumbersBeyondTheColumnAreRefused_data();
    void programmeNumbersBeyondTheColumnAreRefused();
    void programmeChecks();
    void programmeWrites_data() { addBackendRows(); }
    void programmeWrites();
};

namespace {

// Builds a record the way a panel would hand it over: blanks around the title, newlines around the
// summary, a media type given as "code:name" and an empty count. The statement tests use it to
// show what mediaValues trims and converts.
MediaRecord typedRecord() {
    MediaRecord r;
    r.bookid = QStringLiteral("ISBN7-5062-1");
    r.name = QStringLiteral(" 红楼梦 ");
    r.bookno = QStringLiteral("I242.4/12");
    r.jiezhi = QStringLiteral("12:DVD光盘");
    r.author = QStringLiteral("曹雪芹");
    r.publish = QStringLiteral("中央电视台");
    r.pdate = QStringLiteral("1987年");
    // An empty count comes out as 0 in both the insert and the update text.
    r.number = QString();
    r.price = QStringLiteral("12.5");
    r.runningTime = QStringLiteral("45");
    r.subject = QStringLiteral("古典小说");
    r.link = QStringLiteral("http://x/1");
    r.summary = QStringLiteral("\n第一行\n第二行\n");
    return r;
}

// Concatenates text the given number of times; a count of zero or less gives an empty string. The
// width tests build their over-long values with it.
QString repeated(const QString& text, int times) {
    QString all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Keeps only field and kind, in the order found, so that a comparison checks the failure order but
// not the reason texts.
FieldFailures kinds(const QVector<FieldFailure>& failures) {
    FieldFailures found;
    for (const FieldFailure& f : failures) found << qMakePair(f.field, f.kind);
    return found;
}

// The login pair that the writes test stores; the read-back cataloguer is the two parts joined by
// a space.
LoginRecord cataloguer() {
    return {QStringLiteral("lib01"), QStringLiteral("张三")};
}

}  // namespace

// Traces typedRecord into the insert: only the code before the colon of the media type is kept (12
// of "12:DVD光盘", shown as 012), the title loses its blanks, the summary loses its outer newlines
// but keeps the inner one, the date becomes '2026-03-09' and the login becomes 'lib01 张三'.
void TestItems::insertText() {
    const SqlText sql = insertItemSql(mediaValues(typedRecord()), 57, QDate(2026, 3, 9),
                                      {QStringLiteral("lib01"), QStringLiteral("张三")});
    const QStringList expected{"insert into lib_bianma(",
                               "bm_code,bm_jiezhi,bm_bookno,bm_bookid,",
                               "bm_name,bm_author,bm_publish,bm_pdate,",
                               "bm_number,bm_price,bm_long,bm_subject,bm_link,",
                               "bm_date,bm_user,bm_summaary) values(",
                               "57,",
                               "012,",
                               "'I242.4/12',",
                               "'ISBN7-5062-1',",
                               "'红楼梦',",
                               "'曹雪芹',",
                               "'中央电视台',",
                               "'1987年',",
                               "0,",
                               "012.5,",
                               "045,",
                               "'古典小说',",
                               "'http://x/1',",
                               "'2026-03-09',",
                               "'lib01 张三',",
                               "'第一行\n第二行')"};
    // The statement is compared line by line, so a change in how the text is split into lines
    // fails this test as surely as a change in the SQL itself.
    QCOMPARE(sql.lines(), expected);
}

// The update carries the same values as the insert but leaves out the code, date and user columns,
// and selects the row with the unprefixed code 57 in its where clause.
void TestItems::updateText() {
    const SqlText sql = updateItemSql(mediaValues(typedRecord()), 57);
    const QStringList expected{"update lib_bianma set",
                               "bm_jiezhi=012,",
                               "bm_bookno='I242.4/12',",
                               "bm_bookid='ISBN7-5062-1',",
                               "bm_name='红楼梦',",
                               "bm_author='曹雪芹',",
                               "bm_publish='中央电视台',",
                               "bm_pdate='1987年',",
                               "bm_number=0,",
                               "bm_price=012.5,",
                               "bm_long=045,",
                               "bm_subject='古典小说',",
                               "bm_link='http://x/1',",
                               "bm_summaary='第一行\n第二行' ",
                               "where bm_code=57"};
    QCOMPARE(sql.lines(), expected);
}

// Each row breaks exactly one value and leaves the others valid, so the refusal can only come from
// that value.
void TestItems::valuesRefused_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("runningTime");
    QTest::addColumn<QString>("jiezhi");
    QTest::newRow("count with a point") << "1.5"
                                        << ""
                                        << ""
                                        << "1:录像带";
    // 99999999999 lies above 2147483647, the largest 32-bit int, so it is refused even though it
    // is all digits.
    QTest::newRow("count beyond the integer range") << "99999999999"
                                                    << ""
                                                    << ""
                                                    << "1:录像带";
    // 4294967296 is 2^32, which lies beyond even the unsigned 32-bit range.
    QTest::newRow("running time beyond the integer range") << ""
                                                           << ""
                                                           << "4294967296"
                                                           << "1:录像带";
    QTest::newRow("price with two points") << ""
                                           << "1.2.3"
                                           << ""
                                           << "1:录像带";
    // A media type whose part before the colon is not an integer must be refused, so none of its
    // text reaches the statement.
    QTest::newRow("typed media type that is no code") << ""
                                                      << ""
                                                      << ""
                                                      << "x); drop table lib_user;--:a";
}

void TestItems::valuesRefused() {
    QFETCH(QString, number);
    QFETCH(QString, price);
    QFETCH(QString, runningTime);
    QFETCH(QString, jiezhi);
    MediaRecord r = typedRecord();
    r.number = number;
    r.price = price;
    r.runningTime = runningTime;
    r.jiezhi = jiezhi;
    // mediaValues itself throws, so no statement can ever be built from any of these records.
    QVERIFY_THROWS_EXCEPTION(InputError, mediaValues(r));
}

// A pasted title with quotes stays data: each single quote is doubled and the whole value is
// wrapped in one pair of quotes, so It's becomes 'It''s'.
void TestItems::pastedQuoteStaysInsideItsLiteral() {
    MediaRecord r = typedRecord();
    r.name = QStringLiteral("It's');delete from lib_bianma;--");
    const MediaValues v = mediaValues(r);
    QCOMPARE(v.name, QStringLiteral("'It''s'');delete from lib_bianma;--'"));
}

// mediaTypeIndex compares the whole code before the colon and does not match on a prefix. Code 1
// must find "1:录像带" at index 1 and not "12:DVD光盘" at index 0, and an absent or null code gives -1.
void TestItems::mediaTypeEntries_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<int>("index");
    const QStringList twelveFirst{"12:DVD光盘", "1:录像带", "3:CD激光唱盘"};
    QTest::newRow("code 1 is not the entry of 12") << twelveFirst << QVariant(1) << 1;
    QTest::newRow("code 12") << twelveFirst << QVariant(12) << 0;
    QTest::newRow("code 2 absent") << twelveFirst << QVariant(2) << -1;
    QTest::newRow("no code") << twelveFirst << QVariant() << -1;
}

void TestItems::mediaTypeEntries() {
    QFETCH(QStringList, entries);
    QFETCH(QVariant, code);
    QFETCH(int, index);
    QCOMPARE(mediaTypeIndex(entries, code), index);
    // The entry is the code and the trimmed name joined by a colon, so the trailing blanks of the
    // name are dropped.
    QCOMPARE(mediaTypeEntry(12, QStringLiteral("DVD光盘  ")), QStringLiteral("12:DVD光盘"));
    // Only the text before the first colon counts as the code, so any later colons belong to the
    // name.
    QCOMPARE(mediaTypeCode(QStringLiteral("12:a:b")), QStringLiteral("12"));
}

// Prices are shown with two decimals, and a null price is shown as 0.00. Timestamps are shown to
// the minute, whether they come as a date alone, as text with seconds or as a QDateTime.
void TestItems::shownValues() {
    QCOMPARE(shownPrice(12.5), QStringLiteral("12.50"));
    QCOMPARE(shownPrice(QVariant()), QStringLiteral("0.00"));
    QCOMPARE(shownTimestamp(QStringLiteral("2026-03-09")), QStringLiteral("2026-03-09 00:00"));
    QCOMPARE(shownTimestamp(QStringLiteral("2026-03-09 14:05:33")),
             QStringLiteral("2026-03-09 14:05"));
    QCOMPARE(shownTimestamp(QDateTime(QDate(2026, 3, 9), QTime(0, 0))),
             QStringLiteral("2026-03-09 00:00"));
}

// Every row starts from the complete record. The lambda `with` copies it and applies a single
// change, and firstReason is the reason text of the first failure reported.
void TestItems::fieldChecks_data() {
    QTest::addColumn<MediaRecord>("item");
    QTest::addColumn<FieldFailures>("failures");
    QTest::addColumn<QString>("firstReason");
    const MediaRecord good = typedRecord();
    const auto with = [&good](const std::function<void(MediaRecord&)>& change) {
        MediaRecord r = good;
        change(r);
        return r;
    };
    QTest::newRow("complete") << good << FieldFailures{} << QString();
    QTest::newRow("blank title") << with([](MediaRecord& r) { r.name = QStringLiteral("  "); })
                                 << FieldFailures{{ItemField::Name, FailureKind::Missing}}
                                 << "媒体名称不能为空。";
    QTest::newRow("count with a point")
        << with([](MediaRecord& r) { r.number = QStringLiteral("1.5"); })
        << FieldFailures{{ItemField::Number, FailureKind::Malformed}} << "数量必须是整数！";
    QTest::newRow("running time beyond the column")
        << with([](MediaRecord& r) { r.runningTime = QStringLiteral("4294967296"); })
        << FieldFailures{{ItemField::RunningTime, FailureKind::Malformed}}
        << "总片长超出允许范围！";
    QTest::newRow("price with two points")
        << with([](MediaRecord& r) { r.price = QStringLiteral("1.2.3"); })
        << FieldFailures{{ItemField::Price, FailureKind::Malformed}} << "价格必须是数字！";
    QTest::newRow("no type chosen")
        << with([](MediaRecord& r) { r.jiezhi = QStringLiteral("请选择媒体类型"); })
        << FieldFailures{{ItemField::Type, FailureKind::Missing}} << "请选择媒体类型";
    QTest::newRow("type that is no code")
        << with([](MediaRecord& r) { r.jiezhi = QStringLiteral("x); drop table lib_user;--:a"); })
        << FieldFailures{{ItemField::Type, FailureKind::Malformed}} << "媒体类型必须是整数！";
    // Widths count GBK bytes: a Chinese character takes two.
    QTest::newRow("title of 40 Chinese characters fits")
        << with([](MediaRecord& r) { r.name = repeated(QStringLiteral("红"), 40); })
        << FieldFailures{} << QString();
    // 41 two-byte characters make 82 bytes, two more than the 80 the title allows; the row above,
    // with 40 characters, makes exactly 80.
    QTest::newRow("title of 41 Chinese characters")
        << with([](MediaRecord& r) { r.name = repeated(QStringLiteral("红"), 41); })
        << FieldFailures{{ItemField::Name, FailureKind::TooLong}}
        << "媒体名称不能超过80个字节（一个汉字占两个字节）。";
    // The 22 nines fill the limit exactly, and the blanks on either side are trimmed before the
    // width is measured.
    QTest::newRow("blanks around a full standard number are not counted")
        << with([](MediaRecord& r) { r.bookid = QStringLiteral(" ") + repeated("9", 22) + " "; })
        << FieldFailures{} << QString();
    // 23 one-byte digits exceed the 22-byte limit by one.
    QTest::newRow("standard number one byte too wide")
        << with([](MediaRecord& r) { r.bookid = repeated(QStringLiteral("9"), 23); })
        << FieldFailures{{ItemField::Bookid, FailureKind::TooLong}}
        << "标准编号不能超过22个字节（一个汉字占两个字节）。";
    // The changes are made in a different order from the expected failures, so the result shows
    // that failures follow the fixed field order and not the order of editing.
    QTest::newRow("several, in the panel's order")
        << with([](MediaRecord& r) {
               // 65 Chinese characters make 130 bytes, which is too wide for the link.
               r.link = repeated(QStringLiteral("链"), 65);
               r.runningTime = QStringLiteral("a");
               r.jiezhi.clear();
               // A negative count counts as malformed, not as missing.
               r.number = QStringLiteral("-1");
               r.name.clear();
           })
        << FieldFailures{{ItemField::Name, FailureKind::Missing},
                         {ItemField::Number, FailureKind::Malformed},
                         {ItemField::Type, FailureKind::Missing},
                         {ItemField::RunningTime, FailureKind::Malformed},
                         {ItemField::Link, FailureKind::TooLong}}
        << "媒体名称不能为空。";
}

// Runs checkItemFields on each row and compares the field and kind of every failure, then the
// reason of the first failure only.
void TestItems::fieldChecks() {
    QFETCH(MediaRecord, item);
    QFETCH(FieldFailures, failures);
    QFETCH(QString, firstReason);
    const QVector<FieldFailure> found = checkItemFields(item);
    QCOMPARE(kinds(found), failures);
    // Only the first reason is compared, because that is the one the caller sees first.
    if (!found.isEmpty()) QCOMPARE(found.first().reason, firstReason);
    // What the rules pass, the statements take.
    if (found.isEmpty()) mediaValues(item);
}

// Only the cases listed are pinned down: 11 and a blank-padded 12 are flagged, while 10, a count
// with a point and an empty count are not.
void TestItems::mistypedCount() {
    MediaRecord r = typedRecord();
    for (const auto& [count, mistyped] :
         {std::pair{"10", false}, std::pair{"11", true}, std::pair{" 12 ", true},
          std::pair{"1.5", false}, std::pair{"", false}}) {
        // The pairs hold plain C strings, so each count is converted with fromUtf8 before it goes
        // into the record.
        r.number = QString::fromUtf8(count);
        QCOMPARE(countLooksMistyped(r), mistyped);
    }
}

// What the record panel, the media type box and the duplicate check read.
void TestItems::storedReads() {
    // The backend comes from the current data row, and the test needs that backend's server before
    // it can open the TestWorld database.
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);
    // The row is inserted directly, with a timestamp that has seconds, a numeric price and type
    // code 2, so that readItem's conversions can be seen.
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, "
                       "bm_number, bm_price, bm_long, bm_date, bm_user, bm_summaary) values "
                       "(7, 2, 'I247.5/3', '红楼梦', 2, 12.5, 90, '2026-03-09 14:05:33', "
                       "'张三', '上下两集')"));

    // readItem takes the code as text and returns the record as it would be shown.
    const StoredItem item = readItem(QStringLiteral("7"));
    QCOMPARE(item.code, QStringLiteral("7"));
    QCOMPARE(item.shown.name, QStringLiteral("红楼梦"));
    QCOMPARE(item.shown.bookno, QStringLiteral("I247.5/3"));
    QCOMPARE(item.shown.summary, QStringLiteral("上下两集"));
    QCOMPARE(item.shown.number, QStringLiteral("2"));
    // The stored price 12.5 is shown as "12.50", the same form that shownPrice gives.
    QCOMPARE(item.shown.price, QStringLiteral("12.50"));
    QCOMPARE(item.shown.runningTime, QStringLiteral("90"));
    QCOMPARE(item.typeCode.toInt(), 2);
    QCOMPARE(item.cataloguer, QStringLiteral("张三"));
    // The seconds of the stored timestamp are dropped, in the same way as in shownTimestamp.
    QCOMPARE(item.catalogued, QStringLiteral("2026-03-09 14:05"));
    // An item deleted at another workstation reads as no item.
    QVERIFY(readItem(QStringLiteral("8")).code.isEmpty());

    // Both sides of the comparison are upper-cased, so standard numbers that differ only in case
    // count as duplicates, and the quote in a'b is doubled.
    QCOMPARE(duplicateCountSql(QStringLiteral("bm_bookid"), QStringLiteral("a'b")).lines(),
             QStringList({"select count(*) as iNum from lib_bianma",
                          "where upper(bm_bookid)=upper('a''b')"}));
    // The comparison matches whole values: the full title counts the stored row, and a shorter
    // prefix of it counts nothing.
    QCOMPARE(countDuplicates(QStringLiteral("bm_name"), QStringLiteral("红楼梦")), 1);
    QCOMPARE(countDuplicates(QStringLiteral("bm_name"), QStringLiteral("红楼")), 0);
    const QStringList types = readMediaTypeEntries();
    QVERIFY(!types.isEmpty());
    // The type list read from the test database is expected to hold the entry for code 2 at index
    // 1.
    QCOMPARE(mediaTypeIndex(types, item.typeCode), 1);
}

// The checks that read the database: the media type must exist, and no other
// item may hold the standard number (any case) or, without one, the title.
void TestItems::databaseChecks() {
    // Seeds item 7 with the lower-case standard number 'isbn-7' and item 8 with no standard
    // number, so the case-insensitive match and the fallback to the title can both be reached.
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookid, bm_name) values "
                       "(7, 1, 'isbn-7', '红楼梦'), (8, 1, '', '西游记')"));

    MediaRecord r = typedRecord();
    // Code 77 has no entry in the media type table, so the check returns a failure with the kind
    // Unknown; a type that exists returns an empty result.
    r.jiezhi = QStringLiteral("77:不存在");
    const auto unknown = checkItemType(r);
    QVERIFY(unknown);
    QCOMPARE(unknown->kind, FailureKind::Unknown);
    QCOMPARE(unknown->reason, QStringLiteral("媒体类型[77:不存在]不存在，请选择媒体类型"));
    r.jiezhi = QStringLiteral("1:录像带");
    QVERIFY(!checkItemType(r));

    // The upper-case 'ISBN-7' matches the stored 'isbn-7', so the standard number is reported as a
    // duplicate.
    r.bookid = QStringLiteral("ISBN-7");
    auto duplicate = checkDuplicate(r);
    QVERIFY(duplicate);
    QCOMPARE(duplicate->field, ItemField::Bookid);
    QCOMPARE(duplicate->kind, FailureKind::Duplicate);
    // The item itself is no duplicate of itself.
    QVERIFY(!checkDuplicate(r, 7));
    // With a standard number the title is not compared.
    r.bookid = QStringLiteral("ISBN-9");
    // 西游记 is item 8's title, but no duplicate is reported because the record carries a standard
    // number of its own that no row holds.
    r.name = QStringLiteral("西游记");
    QVERIFY(!checkDuplicate(r));
    // With the standard number cleared, the title is compared instead and matches item 8.
    r.bookid.clear();
    duplicate = checkDuplicate(r);
    QVERIFY(duplicate);
    QCOMPARE(duplicate->field, ItemField::Name);

    // All checks at once: the database ones wait until the fields pass.
    r.jiezhi = QStringLiteral("77:不存在");
    // Once the fields pass, both database failures are reported, the type before the duplicate.
    QCOMPARE(kinds(checkItem(r)), (FieldFailures{{ItemField::Type, FailureKind::Unknown},
                                                 {ItemField::Name, FailureKind::Duplicate}}));
    // With the title missing, a field check fails, so only that failure is reported and neither
    // database check is made.
    r.name.clear();
    QCOMPARE(kinds(checkItem(r)), (FieldFailures{{ItemField::Name, FailureKind::Missing}}));
}

// Add, change with the lost-update check, overwrite and delete, as every
// caller of the store sees them.
void TestItems::writes() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);

    // addItem returns the code of the new row, and the row is read back through that code.
    const int code = addItem(mediaValues(typedRecord()), QDate(2026, 3, 9), cataloguer());
    const StoredItem stored = readItem(QString::number(code));
    QCOMPARE(stored.code, QString::number(code));
    QCOMPARE(stored.shown.name, QStringLiteral("红楼梦"));
    QCOMPARE(stored.cataloguer, QStringLiteral("lib01 张三"));
    // Adding the same values a second time gives a new code; this layer refuses no duplicates.
    QVERIFY(addItem(mediaValues(typedRecord()), QDate(2026, 3, 9), cataloguer()) != code);

    MediaRecord changed = typedRecord();
    changed.name = QStringLiteral("红楼梦（新版）");
    // The update succeeds because the state read back still matches the row as stored.
    QCOMPARE(updateItem(mediaValues(changed), code, stored.state), ItemUpdate::Written);
    QCOMPARE(readItem(QString::number(code)).shown.name, QStringLiteral("红楼梦（新版）"));

    // The row read before no longer matches: nothing is written.
    changed.name = QStringLiteral("不该写入");
    // The stale state from the first read no longer matches after the write above, so nothing is
    // written and the earlier name stays.
    QCOMPARE(updateItem(mediaValues(changed), code, stored.state), ItemUpdate::ChangedMeanwhile);
    QCOMPARE(readItem(QString::number(code)).shown.name, QStringLiteral("红楼梦（新版）"));
    // overwriteItem takes no state, so it writes whatever the row currently holds.
    QCOMPARE(overwriteItem(mediaValues(changed), code), ItemUpdate::Written);
    QCOMPARE(readItem(QString::number(code)).shown.name, QStringLiteral("不该写入"));

    // A programme row is attached to the item so that the test can show deleteItem removing both
    // the item row and its lib_jiemu rows.
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title) values (%1, 1, "
                              "'第一集')")
                   .arg(code));
    deleteItem(code);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_bianma where bm_code=%1").arg(code))
                 .toInt(),
             0);
    QCOMPARE(
        scalar(QStringLiteral("select count(*) from lib_jiemu where jm_code=%1").arg(code)).toInt(),
        0);
    // Once the row has been deleted, both kinds of write report DeletedMeanwhile rather than
    // Written.
    QCOMPARE(updateItem(mediaValues(changed), code, stored.state), ItemUpdate::DeletedMeanwhile);
    QCOMPARE(overwriteItem(mediaValues(changed), code), ItemUpdate::DeletedMeanwhile);
}

// The programme's fields, in order, are title, running time, order, link and summary: the empty
// running time comes out as 0 and order 3 as 03. The title's double quotes are kept as they are
// inside the single-quoted literal.
void TestItems::programmeStatements() {
    const Programmes::Programme p{"歌 \"一\"", "", "3", "http://a", "提要"};
    QCOMPARE(listSql("57").lines(),
             QStringList({"select jm_id,jm_code,jm_order,jm_title,jm_long,jm_link from lib_jiemu",
                          "where jm_code=057", "order by jm_order"}));
    QCOMPARE(insertSql("57", p).lines(),
             QStringList({"insert into lib_jiemu(", "jm_code,jm_order,jm_title,jm_link,",
                          "jm_long,jm_summaary) values(", "057,", "03,", "'歌 \"一\"',",
                          "'http://a',", "0,", "'提要')"}));
    QCOMPARE(
        updateSql(9, p).lines(),
        QStringList({"update lib_jiemu set", "jm_order=03,", "jm_title='歌 \"一\"',",
                     "jm_link='http://a',", "jm_long=0,", "jm_summaary='提要' ", "where jm_id=9"}));
    QCOMPARE(deleteSql(9).lines(), QStringList({"delete from lib_jiemu", "where jm_id=9"}));
    // The item code must be an integer; text with SQL after it throws before any statement is
    // built.
    QVERIFY_THROWS_EXCEPTION(InputError, listSql("57 or 1=1"));
}

// 2147483648 is one more than the largest 32-bit int. The "1a" row shows that letters give the
// message for a non-integer, not the one for a value out of range.
void TestItems::programmeNumbersBeyondTheColumnAreRefused_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("message");
    QTest::newRow("order") << "2147483648"
                           << "1"
                           << "排列次序超出允许范围！";
    QTest::newRow("running time") << "1"
                                  << "999999999999999"
                                  << "片长(分钟)超出允许范围！";
    QTest::newRow("pasted letters") << "1a"
                                    << "1"
                                    << "排列次序必须是整数！";
}

void TestItems::programmeNumbersBeyondTheColumnAreRefused() {
    QFETCH(QString, order);
    QFETCH(QString, minutes);
    QFETCH(QString, message);
    const Programmes::Programme p{"t", minutes, order, "", ""};
    // Both the insert and the update builder must throw InputError with the same message; QFAIL
    // marks the case where a builder accepts the value.
    for (const auto& build : {std::function<SqlText()>([&] { return insertSql("1", p); }),
                              std::function<SqlText()>([&] { return updateSql(1, p); })}) {
        try {
            build();
            QFAIL("accepted");
        } catch (const InputError& e) {
            QCOMPARE(e.text(), message);
        }
    }
    // The largest int, 2147483647, is still accepted as a running time and shows up in the fifth
    // line (index 4) of the update.
    QCOMPARE(updateSql(1, {"t", "2147483647", "0", "", ""}).lines().at(4),
             QStringLiteral("jm_long=02147483647,"));
}

// The lambda lists the fields of the failures in the order check reports them.
void TestItems::programmeChecks() {
    const auto fields = [](const Programme& p) {
        QList<Programmes::Field> found;
        for (const Failure& f : check(p)) found << f.field;
        return found;
    };
    QVERIFY(check({"第一集", "45", "1", "", ""}).isEmpty());
    // A title of blanks counts as empty, so its failure comes first.
    QCOMPARE(check({" ", "", "", "", ""}).first().reason, QStringLiteral("媒体节目标题不能为空。"));
    // The failures come in the order Title, Order, RunningTime, Link, with order ahead of running
    // time even though the Programme lists running time first; the 65-character link makes 130
    // bytes.
    QCOMPARE(fields({"", "x", "1.5", repeated(QStringLiteral("链"), 65), ""}),
             (QList<Programmes::Field>{Programmes::Field::Title, Programmes::Field::Order,
                                       Programmes::Field::RunningTime, Programmes::Field::Link}));
    // 41 Chinese characters make 82 bytes, too long for the title; the empty running time and
    // order raise no failure.
    QCOMPARE(fields({repeated(QStringLiteral("歌"), 41), "", "", "", ""}),
             QList<Programmes::Field>{Programmes::Field::Title});
}

// A programme goes only to an item that still exists; a change to a programme
// that went meanwhile reports it.
void TestItems::programmeWrites() {
    // Only item 7 is seeded, so the add to item 8 has no item to attach to.
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (7, '红楼梦')"));

    QVERIFY(Programmes::add(QStringLiteral("7"), {"第一集", "45", "1", "", ""}));
    // The refused add writes nothing, which the count of 1 just below confirms.
    QVERIFY(!Programmes::add(QStringLiteral("8"), {"无主", "45", "1", "", ""}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 1);
    const int id = scalar(QStringLiteral("select jm_id from lib_jiemu")).toInt();
    // The programme's id is read straight from the table, since it is the only row there.
    QVERIFY(Programmes::update(id, {"第一集（上）", "46", "1", "", ""}));
    QCOMPARE(scalar(QStringLiteral("select jm_title from lib_jiemu")).toString(),
             QStringLiteral("第一集（上）"));
    Programmes::remove(id);
    // Once removed, the programme can no longer be changed, and update reports this by returning
    // false.
    QVERIFY(!Programmes::update(id, {"第一集", "45", "1", "", ""}));
}

// The tests run without a GUI application object; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestItems)
#include "tst_items.moc"
