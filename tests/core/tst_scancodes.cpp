/*
 * Table-driven checks of ScanCodes. itemCode turns a scanned string into a positive int code, or 0
 * when the scan is refused. isbnFromEan13 turns a 13-digit book barcode of group 7 into a
 * hyphenated ISBN-10, returns barcodes of other book groups unchanged, and returns an empty string
 * for anything else.
 */
#include <QTest>

#include "core/scancodes.h"

// What a scanned barcode stands for: an item code, or a book's ISBN.
class TestScanCodes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemCode_data();
    void itemCode();
    void isbnFromEan13_data();
    void isbnFromEan13();
};

void TestScanCodes::itemCode_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<int>("code");
    QTest::newRow("plain") << "1021" << 1021;
    QTest::newRow("blanks around") << " 7 " << 7;
    // 2147483647 is the largest int, so one more than it must give 0 rather than wrap around.
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("one more than the largest") << "2147483648" << 0;
    // Apart from surrounding blanks, only digits are accepted: letters, a sign or an empty scan
    // all give 0.
    QTest::newRow("letters") << "A1021" << 0;
    QTest::newRow("sign") << "-5" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestScanCodes::itemCode() {
    QFETCH(QString, scanned);
    QFETCH(int, code);
    QCOMPARE(ScanCodes::itemCode(scanned), code);
}

void TestScanCodes::isbnFromEan13_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("isbn");
    // Chinese publishers' prefixes are 2 to 6 digits long.
    QTest::newRow("2-digit publisher") << "9787040123456"
                                       << "7-04-012345-2";
    // Worked check: the nine digits 7,3,0,2,0,2,3,6,8, weighted 10 down to 2, sum to 156, and 11 -
    // 156 mod 11 = 9 is the ISBN-10 check digit. The barcode's own check digit 5 is dropped.
    QTest::newRow("3-digit publisher") << "9787302023685"
                                       << "7-302-02368-9";
    // Here the weighted sum is 100, and 11 - 100 mod 11 = 10 is written as X.
    QTest::newRow("check digit X") << "9787020002207"
                                   << "7-02-000220-X";
    QTest::newRow("4-digit publisher") << "9787506012348"
                                       << "7-5060-1234-0";
    QTest::newRow("5-digit publisher") << "9787801234568"
                                       << "7-80123-456-1";
    QTest::newRow("6-digit publisher") << "9787900123459"
                                       << "7-900123-45-8";
    QTest::newRow("other group: thirteen digits") << "9780306406157"
                                                  << "9780306406157";
    QTest::newRow("979: thirteen digits") << "9791032300824"
                                          << "9791032300824";
    // These are the same digits with barcode check digit 6 instead of 5, so the scan is refused
    // rather than converted.
    QTest::newRow("wrong check digit") << "9787302023686"
                                       << "";
    QTest::newRow("not a book") << "6901234567892"
                                << "";
    QTest::newRow("too short") << "978730202368"
                               << "";
    QTest::newRow("already an ISBN") << "7-302-02368-9"
                                     << "";
}

void TestScanCodes::isbnFromEan13() {
    QFETCH(QString, scanned);
    QFETCH(QString, isbn);
    QCOMPARE(ScanCodes::isbnFromEan13(scanned), isbn);
}

QTEST_MAIN(TestScanCodes)
#include "tst_scancodes.moc"
