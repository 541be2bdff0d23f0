/*
 * Tests catalogue-card text and the card print list. wrapCardParagraph splits a paragraph into
 * lines measured in GBK bytes, and cardLines formats a CardItem into the card's fixed lines.
 * writePrintList fills the lib_sprtno work table in ticked order and returns the cards. The two
 * database tests run once for each backend row from addBackendRows and open that backend in a
 * fresh TestWorld; secondWorkstationWaits also starts a separate worker process while the work
 * table is held.
 */
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include "core/gbk.h"
#include "data/worktable.h"
#include "print/cardtext.h"
#include "support/itemrows.h"

class TestCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void wrap_data();
    void wrap();
    void cardText_data();
    void cardText();
    void printListKeepsTickedOrder_data() { addBackendRows(); }
    void printListKeepsTickedOrder();
    void secondWorkstationWaits_data() { addBackendRows(); }
    void secondWorkstationWaits();

private:
    std::unique_ptr<TestWorld> world;
};

// Lines hold at most 56 GBK bytes, and a two-byte Chinese character is never split across lines.
void TestCards::wrap_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<QList<int>>("lineBytes");
    QTest::newRow("56 bytes: one line") << QString(56, 'a') << QList<int>{56};
    QTest::newRow("57 bytes: two lines") << QString(57, 'a') << QList<int>{56, 1};
    // Two spaces and 53 letters make 55 bytes; the first Chinese character would need bytes 56 and
    // 57, so it opens the second line, giving 55 then 4.
    QTest::newRow("Chinese across byte 56")
        << QStringLiteral("  ") + QString(53, 'a') + QStringLiteral("中文") << QList<int>{55, 4};
    // Two spaces plus 30 two-byte characters make 62 bytes: 2 + 27*2 = 56 on the first line, and
    // 3*2 = 6 on the second.
    QTest::newRow("all Chinese") << QStringLiteral("  ") + QString(30, QChar(0x4e2d))
                                 << QList<int>{56, 6};
    // 120 bytes wrap as 56 + 56 + 8.
    QTest::newRow("long") << QString(120, 'x') << QList<int>{56, 56, 8};
    // An empty paragraph gives no lines, not one empty line.
    QTest::newRow("empty") << QString() << QList<int>{};
}

void TestCards::wrap() {
    QFETCH(QString, paragraph);
    QFETCH(QList<int>, lineBytes);
    const QStringList lines = wrapCardParagraph(paragraph);
    QList<int> widths;
    for (const QString& line : lines) widths << Gbk::length(line);
    QCOMPARE(widths, lineBytes);
    // Joining the lines must rebuild the paragraph, so wrapping neither drops nor adds characters.
    QCOMPARE(lines.join(QString()), paragraph);
}

// full decides whether author, date, ISBN, class number, copies, price and minutes are set; name
// and publisher are set in both rows.
void TestCards::cardText_data() {
    QTest::addColumn<int>("full");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("every column") << 1
                                  << QStringList{"  数据结构 ／严蔚敏 ：清华大学出版社 ，1997",
                                                 "  90分钟；   3件",
                                                 " ",
                                                 "  ISBN：7-302-02368-9：￥12.50",
                                                 " ",
                                                 " ",
                                                 "  Ⅰ.数据结构 Ⅱ.严蔚敏 Ⅲ.  Ⅳ.TP311.12/1"};
    // Separators stay when their part is empty; nulls print as 0 and 0.00.
    QTest::newRow("nulls") << 0
                           << QStringList{"  数据结构 ／ ：清华大学出版社 ，",
                                          "  0分钟；   件",
                                          " ",
                                          "  ISBN：：￥0.00",
                                          " ",
                                          " ",
                                          "  Ⅰ.数据结构 Ⅱ. Ⅲ.  Ⅳ. "};
}

void TestCards::cardText() {
    QFETCH(int, full);
    QFETCH(QStringList, lines);
    CardItem item;
    item.name = QStringLiteral(" 数据结构 ");
    item.publish = QStringLiteral("清华大学出版社");
    if (full) {
        item.author = QStringLiteral("严蔚敏");
        item.pdate = QStringLiteral("1997");
        item.bookid = QStringLiteral("7-302-02368-9");
        item.bookno = QStringLiteral("TP311.12/1");
        item.number = 3;
        item.price = 12.5;
        item.longMinutes = 90;
    }
    QCOMPARE(cardLines(item), lines);
}

void TestCards::printListKeepsTickedOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    for (int code = 1; code <= 9; ++code)
        insertItem({.code = code,
                    .bookno = QStringLiteral("G4/%1").arg(code),
                    .name = QStringLiteral("题名%1").arg(code),
                    .copies = 3});
    // A leftover row for code 1, which is not ticked; the count of 3 afterwards shows that
    // writePrintList cleared it.
    execDirect(QStringLiteral("insert into lib_sprtno (pt_code, pt_order) values (1, 1)"));
    const QList<CardItem> cards = writePrintList({9, 2, 5});
    QList<int> codes;
    for (const CardItem& card : cards) codes << card.code;
    QCOMPARE(codes, (QList<int>{9, 2, 5}));  // one card each, whatever the copy count
    QCOMPARE(cards.first().name, QStringLiteral("题名9"));
    QCOMPARE(cards.first().number.toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_sprtno")).toInt(), 3);
    // pt_order follows the ticked order, so code 5, ticked third, gets 3.
    QCOMPARE(scalar(QStringLiteral("select pt_order from lib_sprtno where pt_code=5")).toInt(), 3);
    // An empty list returns no cards and leaves the table empty.
    QVERIFY(writePrintList({}).isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_sprtno")).toInt(), 0);
}

void TestCards::secondWorkstationWaits() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    for (int code = 1; code <= 4; ++code)
        insertItem({.code = code, .bookno = QStringLiteral("G4/%1").arg(code), .name = "题名"});
    // LANYI_WORKTABLE_WORKER overrides the worker's path; otherwise it is looked for beside the
    // test binary.
    QString worker = qEnvironmentVariable("LANYI_WORKTABLE_WORKER");
    if (worker.isEmpty()) worker = QCoreApplication::applicationDirPath() + "/worktableworker";
    QVERIFY2(QFile::exists(worker), "worktableworker not built");
    QProcess other;
    // While this process holds lib_sprtno, it rewrites the table to one row and starts the worker;
    // the worker must still be running after 2 seconds, and the table must still hold only that
    // row.
    withWorkTableHeld(QStringLiteral("lib_sprtno"), [&] {
        execDirect(QStringLiteral("delete from lib_sprtno"));
        execDirect(QStringLiteral("insert into lib_sprtno (pt_code, pt_order) values (1, 1)"));
        other.start(worker, {QStringLiteral("cards"), QStringLiteral("3"), QStringLiteral("4")});
        QVERIFY(other.waitForStarted());
        QVERIFY2(!other.waitForFinished(2000), "the other workstation did not wait");
        QCOMPARE(scalar(QStringLiteral("select count(*) from lib_sprtno")).toInt(), 1);
    });
    // Once the hold is released, the worker must finish within 60 seconds, exit with 0, and print
    // 3 and 4 on separate lines.
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"3", "4"}));
}

LANYI_GUI_TEST_MAIN(TestCards)
#include "tst_cards.moc"
