#include <QFile>
#include <QTest>

#include "webtestsupport.h"

// A restart of the PostgreSQL server while the web catalogue runs: every
// worker finds its connection gone, opens it again and answers as before;
// while the server is down, readers get a plain "try again later" page.
// Stops the test server, so CTest runs it alone.
class TestWebRestart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void survivesServerRestart();
};

void TestWebRestart::survivesServerRestart() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    TestWorld world;
    world.openDatabase(Backend::Postgres);
    fillCatalogue(Backend::Postgres);
    const QString dataDir = scalar(QStringLiteral("show data_directory")).toString();
    QVERIFY(QFile::exists(pgCtl()));
    ServeProcess server;
    QVERIFY2(server.start({QStringLiteral("--source"), world.dataSourceFor(Backend::Postgres)}),
             qPrintable(server.errors()));
    // Enough requests that every worker has a connection of its own.
    for (int i = 0; i < 16; ++i) QCOMPARE(httpRequest(server.port(), "/item/1").status, 200);

    QCOMPARE(runPgCtl(dataDir, {"-m", "fast", "-w", "stop"}), 0);
    const HttpReply down = httpRequest(server.port(), "/search?q=%E6%98%9F");
    // Started again with the options it was started with.
    QCOMPARE(runPgCtl(dataDir, {"-w", "restart"}), 0);
    QCOMPARE(down.status, 503);
    QVERIFY(down.text().contains(QStringLiteral("请稍后再试")));
    QVERIFY(!down.text().contains(QStringLiteral("server")));

    for (int i = 0; i < 16; ++i) {
        const HttpReply again = httpRequest(server.port(), "/api/item/1");
        QVERIFY2(again.status == 200, qPrintable(server.errors()));
        QCOMPARE(again.json().value(QStringLiteral("title")).toString(),
                 QStringLiteral("星空探索"));
    }
    QCOMPARE(server.stop(), 0);
    // The database connection LibDB of this test went with the restart too.
    world.closeDatabase();
}

QTEST_MAIN(TestWebRestart)
#include "tst_webrestart.moc"
