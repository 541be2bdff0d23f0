#include <QLineEdit>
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
    void pastedTextBeyondTheLimitIsRefused();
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

void TestGbkLimit::pastedTextBeyondTheLimitIsRefused() {
    QWidget screen;
    auto* title = new QLineEdit(&screen);
    title->setMaxLength(4);
    applyGbkLimits(&screen);
    title->insert(QStringLiteral("影音资料"));
    QCOMPARE(title->text(), QString());
    title->insert(QStringLiteral("影音"));
    QCOMPARE(title->text(), QStringLiteral("影音"));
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
