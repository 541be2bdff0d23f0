#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "catalogue/itemlistmodel.h"
#include "catalogue/mediaman.h"
#include "core/dberror.h"
#include "core/dbfailure.h"
#include "core/globals.h"
#include "data/libdm.h"
#include "data/query.h"
#include "data/reconnect.h"
#include "data/transaction.h"
#include "items/mediarecord.h"
#include "support/testsupport.h"

// A server restart in the middle of a session: the program opens the
// connection again by itself, says clearly when the server is gone, and keeps
// what the operator typed. Stops the test server, so CTest runs it alone.
class TestServerRestart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void restartWhileIdleGoesOnQuietly();
    void serverGoneKeepsTheEdit();
    void readingOnWhileServerGoneSaysSoOnce();
    void restartInsideATransactionIsRefused();

private:
    template <class T = QWidget>
    T* w(const char* name) {
        T* found = screen_->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    void click(const char* name) { w<QPushButton>(name)->click(); }
    bool editing() { return w<QGroupBox>("gpbView")->isEnabled(); }
    QString text(const char* name) { return w<QLineEdit>(name)->text(); }
    void openScreen();
    void stopServer() { QCOMPARE(runPgCtl(dataDir_, {"-m", "fast", "-w", "stop"}), 0); }
    // Starts it again with the options it was started with.
    void startServer() { QCOMPARE(runPgCtl(dataDir_, {"-w", "restart"}), 0); }
    void allMessagesSayWhat();

    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<TMediaMan> screen_;
    QString dataDir_;
};

void TestServerRestart::init() {
    world_ = std::make_unique<TestWorld>();
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    world_->openDatabase(Backend::Postgres);
    dataDir_ = scalar(QStringLiteral("show data_directory")).toString();
    QVERIFY(QFile::exists(pgCtl()));
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values "
                       "(1, 1, '西游记'), (2, 1, '红楼梦')"));
    execDirect(QStringLiteral("update lib_bianmaid set id_id = 10"));
    openScreen();
}

void TestServerRestart::cleanup() {
    screen_.reset();
    // Whatever happened, the server runs again for the tests after this one.
    if (!dataDir_.isEmpty() && runPgCtl(dataDir_, {"status"}) != 0) startServer();
    world_.reset();
}

void TestServerRestart::openScreen() {
    globals().login = {QStringLiteral("lib01"), QStringLiteral("张三")};
    screen_ = std::make_unique<TMediaMan>();
    screen_->show();
    QApplication::setActiveWindow(screen_.get());
    QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
}

void TestServerRestart::allMessagesSayWhat() {
    for (const QString& shown : world_->messages().texts()) QVERIFY(!shown.trimmed().isEmpty());
}

void TestServerRestart::restartWhileIdleGoesOnQuietly() {
    stopServer();
    startServer();
    click("btAll");
    QCOMPARE(screen_->list().rowCount(), 2);
    click("btModi");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("红楼梦（重启后）"));
    click("btOk");
    QVERIFY(!editing());
    stopServer();
    startServer();
    click("btAdd");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("重启后的新片"));
    w<QComboBox>("bm_jiezhi")->setCurrentIndex(0);
    click("btOk");
    QVERIFY(!editing());
    QCOMPARE(world_->messages().texts(), QStringList());
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("select bm_name from lib_bianma where bm_code=10")).toString(),
             QStringLiteral("重启后的新片"));
}

void TestServerRestart::serverGoneKeepsTheEdit() {
    const QString lost = QString::fromUtf8(kConnectionLost);
    click("btModi");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("服务器停了也不丢"));
    stopServer();
    click("btOk");
    QCOMPARE(world_->messages().shown.size(), 1);
    QVERIFY2(world_->messages().lastText().startsWith(lost),
             qPrintable(world_->messages().lastText()));
    QVERIFY(editing());
    QCOMPARE(text("bm_name"), QStringLiteral("服务器停了也不丢"));

    // A second try while the server is still down says the same.
    click("btOk");
    QCOMPARE(world_->messages().shown.size(), 2);
    QVERIFY(world_->messages().lastText().startsWith(lost));
    QVERIFY(editing());

    startServer();
    click("btOk");
    QCOMPARE(world_->messages().shown.size(), 2);
    QVERIFY(!editing());
    const int row = screen_->currentRow();
    QVERIFY(row >= 0);
    const int code = screen_->list().code(row);
    QCOMPARE(scalar(QStringLiteral("select bm_name from lib_bianma where bm_code=%1").arg(code))
                 .toString(),
             QStringLiteral("服务器停了也不丢"));

    // A new item while the server is gone: the failure, not the counter's
    // lock message; the list says it could not be read instead of showing empty.
    stopServer();
    click("btAdd");
    w<QLineEdit>("bm_name")->setText(QStringLiteral("等服务器回来"));
    w<QComboBox>("bm_jiezhi")->setCurrentIndex(0);
    click("btOk");
    QCOMPARE(world_->messages().shown.size(), 3);
    QVERIFY(world_->messages().lastText().startsWith(lost));
    QVERIFY(!world_->messages().lastText().contains(QString::fromUtf8(kCounterLocked)));
    QVERIFY(editing());
    click("btCancel");  // the item cannot be shown again either
    QCOMPARE(world_->messages().shown.size(), 4);
    click("btAll");
    QCOMPARE(world_->messages().shown.size(), 5);
    QVERIFY(world_->messages().lastText().startsWith(lost));
    allMessagesSayWhat();

    startServer();
    click("btAll");
    QCOMPARE(world_->messages().shown.size(), 5);
    QCOMPARE(screen_->list().rowCount(), 2);
}

// The view reads on as the operator scrolls; with the server gone that is
// said once, not at every move of the scroll bar, and the rows read stay.
void TestServerRestart::readingOnWhileServerGoneSaysSoOnce() {
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) "
                       "select g, 1, '条目' || g from generate_series(100, 699) g"));
    click("btAll");
    QVERIFY(screen_->list().canFetchMore());
    const int held = screen_->list().rowCount();
    stopServer();
    QScrollBar* bar = w<QTableView>("dbgList")->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(world_->messages().shown.size(), 1);
    QVERIFY(world_->messages().lastText().startsWith(QString::fromUtf8(kConnectionLost)));
    bar->setValue(bar->maximum() - 5);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(world_->messages().shown.size(), 1);
    QCOMPARE(screen_->list().rowCount(), held);

    startServer();
    click("btNext");
    click("btLast");
    QCOMPARE(world_->messages().shown.size(), 1);
    QCOMPARE(screen_->list().code(screen_->currentRow()), 1);
}

// Statements that must succeed together: after a restart between them the
// next one is refused, not sent again on its own on the new connection,
// where it would be stored without the one before it.
void TestServerRestart::restartInsideATransactionIsRefused() {
    const auto programme = [](int order) {
        return SqlText{QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, "
                                      "jm_long) values (1, %1, '第%1集', 30)")
                           .arg(order)};
    };
    {
        Transaction both;
        execSql(programme(1));
        stopServer();
        startServer();
        try {
            execSql(programme(2));
            QFAIL("the second statement was sent again after the restart");
        } catch (const DbError& e) {
            QVERIFY2(e.text().startsWith(QString::fromUtf8(kConnectionLost)), qPrintable(e.text()));
        }
    }
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 0);
    // The connection is open again for what comes next.
    execSql(programme(3));
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 1);
}

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
