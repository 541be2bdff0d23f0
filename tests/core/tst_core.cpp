#include <QTest>

#include "core/digitcodec.h"
#include "core/gbk.h"
#include "support/testsupport.h"

class TestCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeDigits_data();
    void encodeDigits();
    void decodeDigits_data();
    void decodeDigits();
    void decodeRejectsNonDigits();
    void gbkWidths_data();
    void gbkWidths();
    void gbkReplacementsCounted();
};

void TestCore::encodeDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    QTest::newRow("abc") << "abc"
                         << "340334043407";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("sa") << "sa"
                        << "37073403";
    QTest::newRow("byte 0") << QString(QChar(0)) << "0000";
    QTest::newRow("Chinese, two GBK bytes") << "中"
                                            << "73347300";
}

void TestCore::encodeDigits() {
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QCOMPARE(EncodeDigits(text), digits);
    QCOMPARE(DecodeDigits(digits), text);
}

void TestCore::decodeDigits_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("length 1") << "3" << QByteArray();
    QTest::newRow("length 2") << "34" << QByteArray();
    QTest::newRow("length 3") << "340" << QByteArray();
    QTest::newRow("length 5") << "34033" << QByteArray();
    QTest::newRow("length 6") << "340334" << QByteArray();
    QTest::newRow("length 7") << "3403340" << QByteArray();
    QTest::newRow("3403 is a") << "3403" << QByteArray("a");
    QTest::newRow("2222 is byte 85") << "2222" << QByteArray(1, char(85));
    QTest::newRow("9999 wraps modulo 256")
        << "9999" << QByteArray(1, char((((4 * 4 + 4) * 4 + 4) * 4 + 4) % 256));
}

void TestCore::decodeDigits() {
    QFETCH(QString, digits);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Gbk::encode(DecodeDigits(digits)), bytes);
}

void TestCore::decodeRejectsNonDigits() {
    QVERIFY_THROWS_EXCEPTION(DigitConversionError, DecodeDigits(QStringLiteral("34x3")));
}

void TestCore::gbkWidths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QString>("left");
    QTest::newRow("title") << "影音资料管理系统" << 16 << 5 << "影音";
    QTest::newRow("mixed") << "TP311.1/45 数据库" << 17 << 12 << "TP311.1/45 ";
    QTest::newRow("exact fit") << "ab中" << 4 << 4 << "ab中";
    QTest::newRow("empty") << "" << 0 << 3 << "";
}

void TestCore::gbkWidths() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, cutAt);
    QFETCH(QString, left);
    QCOMPARE(Gbk::length(text), length);
    QCOMPARE(Gbk::left(text, cutAt), left);
}

void TestCore::gbkReplacementsCounted() {
    int replaced = -1;
    const QByteArray bytes = Gbk::encode(QStringLiteral("a😀b\u0E01"), &replaced);
    QCOMPARE(replaced, 2);
    QCOMPARE(bytes, QByteArray("a?b?"));
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
