#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QValidator>

#include "widgets/gbklimit.h"

namespace {
// Types text key by key, as an input method hands over its characters.
void typeText(QLineEdit& edit, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &press);
    }
}
}  // namespace

// Edit boxes measure their length in GBK bytes, as the columns do.
class TestGbkLimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typing_data();
    void typing();
    void pasting_data();
    void pasting();
    void valueSetByTheProgramIsNotCut();
    void memoDropsControlCharacters();
    void editsWithTheirOwnValidatorAreLeftAlone();
};

void TestGbkLimit::typing_data() {
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("Chinese, two bytes each") << 6 << "影音资料管理"
                                             << "影音资";
    QTest::newRow("ASCII, one byte each") << 6 << "abcdefgh"
                                          << "abcdef";
    QTest::newRow("mixed, no half character") << 5 << "ab影音资"
                                              << "ab影";
    QTest::newRow("fits") << 20 << "录像带"
                          << "录像带";
}

void TestGbkLimit::typing() {
    QFETCH(int, maxBytes);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QLineEdit edit;
    limitToGbkBytes(&edit, maxBytes);
    typeText(edit, typed);
    QCOMPARE(edit.text(), kept);
}

void TestGbkLimit::pasting_data() {
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("Chinese cut on a whole character") << 10 << "ab"
                                                      << "影音资料管理"
                                                      << "ab影音资料";
    QTest::newRow("odd room left") << 5 << "ab"
                                   << "影音资料"
                                   << "ab影";
    QTest::newRow("ASCII cut") << 6 << "ab"
                               << "cdefgh"
                               << "abcdef";
    QTest::newRow("NUL, bell and escape dropped")
        << 20 << "" << QStringLiteral("a\0b\ac\x1b影") << "abc影";
    QTest::newRow("line breaks dropped in a one-line box") << 20 << ""
                                                           << "第一行\r\n第二行"
                                                           << "第一行第二行";
    QTest::newRow("nothing fits") << 4 << "影音"
                                  << "资料"
                                  << "影音";
    QTest::newRow("only control characters") << 10 << "ab" << QString(QChar(0)) << "ab";
}

void TestGbkLimit::pasting() {
    QFETCH(int, maxBytes);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QWidget window;
    auto* edit = new QLineEdit(&window);
    limitToGbkBytes(edit, maxBytes);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    edit->insert(before);
    edit->insert(pasted);  // what a paste does
    QCOMPARE(edit->text(), after);
}

void TestGbkLimit::valueSetByTheProgramIsNotCut() {
    QLineEdit edit;
    limitToGbkBytes(&edit, 4);
    edit.setText(QStringLiteral("影音"));
    QCOMPARE(edit.text(), QStringLiteral("影音"));
    edit.insert(QStringLiteral("资"));  // no operator at work: refused whole
    QCOMPARE(edit.text(), QStringLiteral("影音"));
}

void TestGbkLimit::memoDropsControlCharacters() {
    QWidget screen;
    auto* memo = new QPlainTextEdit(&screen);
    applyGbkLimits(&screen);
    memo->insertPlainText(QStringLiteral("甲\0乙\t丙\n丁\a"));
    QCOMPARE(memo->toPlainText(), QString::fromUtf16(u"甲乙\t丙\n丁"));
    memo->insertPlainText(QStringLiteral("戊"));
    QCOMPARE(memo->toPlainText(), QString::fromUtf16(u"甲乙\t丙\n丁戊"));
}

void TestGbkLimit::editsWithTheirOwnValidatorAreLeftAlone() {
    QWidget screen;
    auto* count = new QLineEdit(&screen);
    auto* unlimited = new QLineEdit(&screen);
    auto* own = new QIntValidator(count);
    count->setValidator(own);
    count->setMaxLength(5);
    applyGbkLimits(&screen);
    QCOMPARE(count->validator(), own);
    QVERIFY(!unlimited->validator());
}

QTEST_MAIN(TestGbkLimit)
#include "tst_gbklimit.moc"
