#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "catalogue/itemlistmodel.h"
#include "catalogue/mediaman.h"
#include "core/globals.h"
#include "support/testsupport.h"

// A desk scanner at the catalogue screen: an item code and Enter in the fast
// search go straight to the item; a book's barcode in the standard number
// field becomes its ISBN. Typing keeps its old meaning.
class TestScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void scannedCodeGoesToItem();
    void typedTextStillSearches();
    void bookBarcodeBecomesIsbn_data();
    void bookBarcodeBecomesIsbn();
    void scannedIsbnFindsDuplicate();

private:
    template <typename T = QWidget>
    T* w(const char* name) {
        return screen_->findChild<T*>(QLatin1String(name));
    }
    void scan(const char* field, const QString& code);
    QList<int> listed();

    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<TMediaMan> screen_;
};

void TestScanner::init() {
    world_ = std::make_unique<TestWorld>();
    world_->openDatabase();
    for (const auto& [code, name, bookid] : QList<std::tuple<int, QString, QString>>{
             {1021, "红楼梦", "7-302-02368-9"}, {7, "西游记", ""}, {2008, "2008年奥运会", ""}})
        execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, "
                                  "bm_bookid, bm_name, bm_number, bm_date) values "
                                  "(%1, 1, 'K1/%1', '%2', '%3', 1, '2025-01-02')")
                       .arg(code)
                       .arg(bookid, name));
    execDirect(QStringLiteral("update lib_bianmaid set id_id = 3000"));
    globals().login = {QStringLiteral("lib01"), QStringLiteral("张三")};
    screen_ = std::make_unique<TMediaMan>();
    screen_->show();
    QApplication::setActiveWindow(screen_.get());
    QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
}

void TestScanner::cleanup() {
    screen_.reset();
    world_.reset();
}

// A scanner: the keys of the code in quick succession, then Enter.
void TestScanner::scan(const char* field, const QString& code) {
    w(field)->setFocus();
    QTest::keyClicks(w(field), code);
    QTest::keyClick(w(field), Qt::Key_Return);
}

QList<int> TestScanner::listed() {
    ItemListModel& list = screen_->list();
    QList<int> codes;
    for (int row = 0; row <= list.fetchAllRows(); ++row) codes << list.code(row);
    return codes;
}

void TestScanner::scannedCodeGoesToItem() {
    // Whatever the search field, even with a title fragment left in the box.
    w<QLineEdit>("edInput")->setText(QStringLiteral("红"));
    w<QLineEdit>("edInput")->selectAll();
    scan("edInput", QStringLiteral("1021"));
    QCOMPARE(listed(), QList<int>{1021});
    QCOMPARE(screen_->displayedCode(), QStringLiteral("1021"));
    QCOMPARE(QApplication::focusWidget(), w("edInput"));
    QCOMPARE(w<QLineEdit>("edInput")->selectedText(), QStringLiteral("1021"));

    scan("edInput", QStringLiteral("7"));
    QCOMPARE(listed(), QList<int>{7});

    // An unknown code leaves the list and says so; the next scan can follow.
    scan("edInput", QStringLiteral("404"));
    QCOMPARE(world_->messages().lastText(), QStringLiteral("没有条码为“404”的影音资料。"));
    QCOMPARE(listed(), QList<int>{7});
    QCOMPARE(QApplication::focusWidget(), w("edInput"));
    QCOMPARE(w<QLineEdit>("edInput")->selectedText(), QStringLiteral("404"));
}

void TestScanner::typedTextStillSearches() {
    w<QRadioButton>("rbName")->click();
    w("edInput")->setFocus();
    // Typed at a person's pace: Enter moves to the search button, and a
    // second Enter searches the titles.
    QTest::keyClicks(w("edInput"), QStringLiteral("2008"), Qt::NoModifier, 80);
    QTest::qWait(80);
    QTest::keyClick(w("edInput"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w("btFastSelect"));
    QTest::keyClick(w("btFastSelect"), Qt::Key_Return);
    QCOMPARE(listed(), QList<int>{2008});
    QVERIFY(world_->messages().shown.isEmpty());
}

void TestScanner::bookBarcodeBecomesIsbn_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Chinese ISBN") << "9787020002207"
                                  << "7-02-000220-X";
    QTest::newRow("other ISBN") << "9791032300824"
                                << "9791032300824";
    QTest::newRow("no book barcode stays as read") << "6901234567892"
                                                   << "6901234567892";
}

void TestScanner::bookBarcodeBecomesIsbn() {
    QFETCH(QString, scanned);
    QFETCH(QString, stored);
    w<QPushButton>("btAdd")->click();
    QCOMPARE(QApplication::focusWidget(), w("bm_bookid"));
    scan("bm_bookid", scanned);
    QCOMPARE(w<QLineEdit>("bm_bookid")->text(), stored);
    QCOMPARE(QApplication::focusWidget(), w("bm_name"));
}

// The barcode of a book catalogued earlier under its ISBN is a duplicate.
void TestScanner::scannedIsbnFindsDuplicate() {
    w<QPushButton>("btAdd")->click();
    scan("bm_bookid", QStringLiteral("9787302023685"));
    QVERIFY(!w("lbMess")->isHidden());
    QCOMPARE(listed(), QList<int>{1021});
}

QTEST_MAIN(TestScanner)
#include "tst_scanner.moc"
