/*
 * Checks that edit boxes limit their text by its length in GBK bytes, where the data rows count
 * two bytes for each Chinese character and one for each ASCII character. fitRule tests Gbk::fit on
 * its own, and the other tests go through limitToGbkBytes or applyGbkLimits on real widgets.
 * typeText sends key events one character at a time. FocusedBox supplies a shown, active, focused
 * box with no leftover tooltip, so typing and the cut notice behave as they would for an operator.
 * Typing stops at the first character that does not fit, while a paste keeps the whole characters
 * that fit.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>
#include <QValidator>

#include "core/gbk.h"
#include "widgets/gbklimit.h"

namespace {
// Types text key by key, as an input method hands over its characters.
void typeText(QWidget& edit, const QString& text) {
    for (const QChar c : text) {
        // Key_unknown with the character as the event's text makes the box see plain text rather
        // than a known key. sendEvent delivers each event at once, so the box has handled one
        // character before the next is sent.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &press);
    }
}

// A box limited to maxBytes with the focus in it, as the operator works in it.
struct FocusedBox {
    // edit is built with window as its parent. This works because window is declared before edit
    // and so is constructed first; the window then owns the box and deletes it.
    explicit FocusedBox(int maxBytes) : edit(new QLineEdit(&window)) {
        limitToGbkBytes(edit, maxBytes);
        window.show();
        // The box needs an active window and the focus before typing, because the limit acts on
        // operator input. qFatal stops the run if the window never becomes active.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the window did not become active");
        edit->setFocus();
        // A cut notice left over from an earlier row would make the tooltip check in typing pass
        // or fail wrongly. The tip is hidden here, and the wait confirms it is gone.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            qFatal("the tip of the box before stays");
    }
    QWidget window;
    QLineEdit* edit;
};
}  // namespace

// Edit boxes measure their length in GBK bytes, as the columns do.
class TestGbkLimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitRule_data();
    void fitRule();
    void typing_data();
    void typing();
    void cutBoxTakesMoreAfterADeletion();
    void pasting_data();
    void pasting();
    void valueSetByTheProgramIsNotCut();
    void memoDropsControlCharacters();
    void editsWithTheirOwnValidatorAreLeftAlone();
};

void TestGbkLimit::fitRule_data() {
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("cut");
    // Three Chinese characters at two bytes each make exactly 6 bytes, so nothing is cut.
    QTest::newRow("fits") << 6 << "影音资"
                          << "影音资" << false;
    // With 5 bytes, 影音 takes 4 and 资 would bring the total to 6. The text ends on a whole
    // character, and no half character is kept.
    QTest::newRow("cut on a whole character") << 5 << "影音资"
                                              << "影音" << true;
    // a and b take 2 bytes, 影 brings the total to 4, and 音 would make it 6. D would still fit in
    // the fifth byte, but it is dropped because everything after the first misfit goes.
    QTest::newRow("nothing after what does not fit") << 5 << "ab影音D"
                                                     << "ab影" << true;
    // With no room at all, even a single letter is a cut, while an empty text at any limit is not.
    QTest::newRow("no room") << 0 << "a"
                             << "" << true;
    QTest::newRow("empty") << 4 << ""
                           << "" << false;
}

void TestGbkLimit::fitRule() {
    QFETCH(int, maxBytes);
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QFETCH(bool, cut);
    const Gbk::Fitted fitted = Gbk::fit(text, maxBytes);
    QCOMPARE(fitted.kept, kept);
    QCOMPARE(fitted.cut, cut);
}

void TestGbkLimit::typing_data() {
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // 79 of 80 bytes taken: 39 Chinese characters and one letter.
    const QString title79 = QString(39, QChar(0x5f71)) + QLatin1Char('a');
    QTest::newRow("Chinese, two bytes each") << 6 << ""
                                             << "影音资料管理"
                                             << "影音资";
    QTest::newRow("ASCII, one byte each") << 6 << ""
                                          << "abcdefgh"
                                          << "abcdef";
    QTest::newRow("a character that does not fit ends the typing") << 5 << ""
                                                                   << "ab影音D"
                                                                   << "ab影";
    // title79 holds 39 × 2 + 1 = 79 bytes, one short of 80. 版 needs 2 bytes, so it is refused and
    // the typing ends there; even the one-byte D after it is not taken.
    QTest::newRow("one byte left: nothing typed after 版 is taken")
        << 80 << title79 << "版）DVD" << title79;
    QTest::newRow("fits") << 20 << ""
                          << "录像带"
                          << "录像带";
}

void TestGbkLimit::typing() {
    QFETCH(int, maxBytes);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    FocusedBox box(maxBytes);
    // before goes in through insert, not by typing, and must land whole before any keys are sent.
    box.edit->insert(before);
    QCOMPARE(box.edit->text(), before);
    typeText(*box.edit, typed);
    QCOMPARE(box.edit->text(), kept);
    // The operator sees that the text was cut, and only then.
    const bool cut = kept != before + typed;
    QCOMPARE(QToolTip::isVisible(), cut);
    // The tip must match what gbkCutNotice gives for this box's own limit.
    if (cut) QCOMPARE(QToolTip::text(), gbkCutNotice(maxBytes));
}

void TestGbkLimit::cutBoxTakesMoreAfterADeletion() {
    FocusedBox box(5);
    typeText(*box.edit, QStringLiteral("ab影音D"));
    QCOMPARE(box.edit->text(), QStringLiteral("ab影"));
    // ab影 uses 4 of the 5 bytes. Backspace frees 影's 2 bytes and leaves 3 free, so c and D, one
    // byte each, now fit and give 5 bytes.
    QTest::keyClick(box.edit, Qt::Key_Backspace);
    typeText(*box.edit, QStringLiteral("cD"));
    QCOMPARE(box.edit->text(), QStringLiteral("abcD"));
    // Leaving the box ends the cut too.
    typeText(*box.edit, QStringLiteral("影E"));
    // 影 would go past the limit, so it is cut, and the E typed after it is refused as well.
    QCOMPARE(box.edit->text(), QStringLiteral("abcD"));
    auto* other = new QLineEdit(&box.window);
    other->show();
    // Moving the focus to another box and back ends the cut, after which one E fits in the fifth
    // byte.
    other->setFocus();
    box.edit->setFocus();
    // end(false) puts the cursor after the text without selecting anything, so E is appended
    // rather than replacing a selection.
    box.edit->end(false);
    typeText(*box.edit, QStringLiteral("E"));
    QCOMPARE(box.edit->text(), QStringLiteral("abcDE"));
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
    // QStringLiteral keeps the embedded NUL, where a plain C string would end. The NUL, bell and
    // escape are dropped, and the rest is kept.
    QTest::newRow("NUL, bell and escape dropped")
        << 20 << "" << QStringLiteral("a\0b\ac\x1b影") << "abc影";
    // In a one-line box the CR LF is removed and the two lines are joined.
    QTest::newRow("line breaks dropped in a one-line box") << 20 << ""
                                                           << "第一行\r\n第二行"
                                                           << "第一行第二行";
    // 影音 already fills all 4 bytes, so the paste adds nothing.
    QTest::newRow("nothing fits") << 4 << "影音"
                                  << "资料"
                                  << "影音";
    // QString(QChar(0)) is a one-character string holding NUL. Once it is dropped there is nothing
    // left to paste.
    QTest::newRow("only control characters") << 10 << "ab" << QString(QChar(0)) << "ab";
}

void TestGbkLimit::pasting() {
    QFETCH(int, maxBytes);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    FocusedBox box(maxBytes);
    box.edit->insert(before);
    box.edit->insert(pasted);  // what a paste does
    QCOMPARE(box.edit->text(), after);
}

void TestGbkLimit::valueSetByTheProgramIsNotCut() {
    QLineEdit edit;
    limitToGbkBytes(&edit, 4);
    // A 4-byte setText is kept whole, even on a box that has never been shown or focused.
    edit.setText(QStringLiteral("影音"));
    QCOMPARE(edit.text(), QStringLiteral("影音"));
    edit.insert(QStringLiteral("资"));  // no operator at work: refused whole
    // 资 would bring the text to 6 bytes, so the text stays exactly as it was.
    QCOMPARE(edit.text(), QStringLiteral("影音"));
}

void TestGbkLimit::memoDropsControlCharacters() {
    QWidget screen;
    auto* memo = new QPlainTextEdit(&screen);
    // applyGbkLimits is given the parent screen and is expected to reach the memo inside it.
    applyGbkLimits(&screen);
    memo->insertPlainText(QStringLiteral("甲\0乙\t丙\n丁\a"));
    // NUL and bell are dropped, while the tab and newline a memo needs are kept.
    QCOMPARE(memo->toPlainText(), QString::fromUtf16(u"甲乙\t丙\n丁"));
    memo->insertPlainText(QStringLiteral("戊"));
    // Later insertions still go in after the filtering.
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
    // The box with its own QIntValidator and maxLength keeps that same validator, and the
    // screen-wide call gives no validator to the box that had none.
    QCOMPARE(count->validator(), own);
    QVERIFY(!unlimited->validator());
}

QTEST_MAIN(TestGbkLimit)
#include "tst_gbklimit.moc"
