// Copy cataloguing over Z39.50 against the throw-away Zebra server that
// scripts/test starts (LANYI_TEST_ZEBRA), and against loopback ports that
// refuse or never answer.
#include <QElapsedTimer>
#include <QtTest>

#include "exchange/z3950client.h"
#include "support/silentport.h"
#include "support/testsupport.h"

class TestZ3950 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void searchFindsRecords_data();
    void searchFindsRecords();
    void severalServersAtOnce();
    void serverThatNeverAnswers();
    void refusedAndUnknown_data();
    void refusedAndUnknown();
    void cancelledSearchReturnsAtOnce();
    void queryTermsCannotChangeTheQuery_data();
    void queryTermsCannotChangeTheQuery();
    void serversKeptInSettings();

private:
    // Builds an entry for one database on the Zebra server and names it after that database, so
    // that hits can be traced to it. An address that does not parse aborts the run.
    Z3950Server zebra(const QString& database, MarcFlavour syntax) const;
    // Replaced with a new TestWorld before each test function and data row. serversKeptInSettings
    // begins by expecting no saved servers and the default timeout.
    std::unique_ptr<TestWorld> world_;
};

namespace {

// HOST:PORT of the Zebra server, empty when the variable is unset.
QString zebraAddress() {
    return qEnvironmentVariable("LANYI_TEST_ZEBRA");
}

// Skips the current test when no Zebra address is set. QSKIP returns from the enclosing function,
// so the macro must be used directly in the test function. The do/while wrapper makes it a single
// statement.
#define REQUIRE_ZEBRA()                                                                \
    do {                                                                               \
        if (zebraAddress().isEmpty())                                                  \
            QSKIP(                                                                     \
                "LANYI_TEST_ZEBRA is not set: these tests need the Zebra server that " \
                "scripts/test starts (scripts/zebra-sandbox start DIR PORT)");         \
    } while (0)

}  // namespace

void TestZ3950::init() {
    world_ = std::make_unique<TestWorld>();
}

Z3950Server TestZ3950::zebra(const QString& database, MarcFlavour syntax) const {
    auto server = Z3950Server::fromAddress(zebraAddress() + QLatin1Char('/') + database);
    if (!server) qFatal("LANYI_TEST_ZEBRA is not HOST:PORT");
    server->name = QStringLiteral("测试服务器 ") + database;
    server->syntax = syntax;
    return *server;
}

// An empty firstTitle means the search must succeed with no hits. programmes is the number of
// programme entries expected in the first hit. charset is left empty except in the one row that
// sets marc8.
void TestZ3950::searchFindsRecords_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<MarcFlavour>("syntax");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<int>("programmes");
    const QString any;
    const QString marc8 = QStringLiteral("marc8");
    QTest::newRow("MARC 21 by ISBN") << "marc21" << MarcFlavour::Marc21 << any << "7-88888-010-2"
                                     << ""
                                     << ""
                                     << "长江之歌" << 2;
    QTest::newRow("MARC 21 by title and author") << "marc21" << MarcFlavour::Marc21 << any << ""
                                                 << "西游"
                                                 << "编者5"
                                                 << "西游记" << 2;
    QTest::newRow("CNMARC by ISBN") << "cnmarc" << MarcFlavour::Cnmarc << any << "7-99999-003-2"
                                    << ""
                                    << ""
                                    << "大国崛起" << 2;
    QTest::newRow("CNMARC by title") << "cnmarc" << MarcFlavour::Cnmarc << any << ""
                                     << "舌尖"
                                     << ""
                                     << "舌尖上的中国" << 2;
    // The MARC-8 rows check that records stored in MARC-8 come back as Unicode. With the server
    // charset set, the accented search term must be converted as well for it to match.
    QTest::newRow("MARC-8 records recognised and converted")
        << "marc8" << MarcFlavour::Marc21 << any << ""
        << "Mambo"
        << ""
        << "Pérez Prado: Mambo" << 0;
    QTest::newRow("MARC-8 server set: terms converted too")
        << "marc8" << MarcFlavour::Marc21 << marc8 << ""
        << "Pérez"
        << ""
        << "Pérez Prado: Mambo" << 0;
    QTest::newRow("MARC-8 Chinese by ISBN")
        << "marc8" << MarcFlavour::Marc21 << any << "0-00-000001-1"
        << ""
        << ""
        << "长江之歌（外国版）" << 0;
    QTest::newRow("nothing found") << "marc21" << MarcFlavour::Marc21 << any << "9-99-999999-9"
                                   << ""
                                   << ""
                                   << "" << 0;
}

void TestZ3950::searchFindsRecords() {
    REQUIRE_ZEBRA();
    QFETCH(QString, database);
    QFETCH(MarcFlavour, syntax);
    QFETCH(QString, charset);
    QFETCH(QString, isbn);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, firstTitle);
    QFETCH(int, programmes);
    Z3950Server server = zebra(database, syntax);
    server.charset = charset;
    // One server gives one outcome. The third argument is the timeout in seconds, as
    // serverThatNeverAnswers shows through its one-second message.
    const Z3950Outcome outcome = z3950Search({server}, {isbn, title, author}, 10).constFirst();
    QCOMPARE(outcome.error, QString());
    if (firstTitle.isEmpty()) {
        QCOMPARE(outcome.hits.size(), 0);
        return;
    }
    QVERIFY(!outcome.hits.isEmpty());
    const MarcReading& reading = outcome.hits.first().reading;
    QCOMPARE(reading.item.name, firstTitle);
    QCOMPARE(reading.flavour, syntax);
    QCOMPARE(reading.item.programmes.size(), programmes);
    // Each hit carries the name of the server that returned it.
    QCOMPARE(outcome.hits.first().server, QStringLiteral("测试服务器 ") + database);
}

// Two databases queried in one call give one outcome per server. Each must hold exactly one hit
// for the ISBN, with the same title and publisher under both MARC flavours.
void TestZ3950::severalServersAtOnce() {
    REQUIRE_ZEBRA();
    const QList<Z3950Outcome> outcomes =
        z3950Search({zebra(QStringLiteral("marc21"), MarcFlavour::Marc21),
                     zebra(QStringLiteral("cnmarc"), MarcFlavour::Cnmarc)},
                    {QStringLiteral("7-88888-010-2"), {}, {}}, 10);
    QCOMPARE(outcomes.size(), 2);
    for (const Z3950Outcome& o : outcomes) {
        QCOMPARE(o.error, QString());
        QCOMPARE(o.hits.size(), 1);
        QCOMPARE(o.hits.first().reading.item.name, QStringLiteral("长江之歌"));
        QCOMPARE(o.hits.first().reading.item.publish, QStringLiteral("中国国际电视总公司"));
    }
}

// A port that accepts the connection and never says anything: the search
// gives up after the timeout and says so.
void TestZ3950::serverThatNeverAnswers() {
    SilentPort silent;
    Z3950Server server =
        *Z3950Server::fromAddress(QStringLiteral("127.0.0.1:%1/Default").arg(silent.port()));
    server.name = QStringLiteral("不回答");
    QElapsedTimer timer;
    timer.start();
    const Z3950Outcome outcome =
        z3950Search({server}, {{}, QStringLiteral("长江"), {}}, 1).constFirst();
    // With a one-second timeout the whole search must end well within eight seconds. The error
    // must name the server in quotes and state the timeout.
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(outcome.error.contains(QStringLiteral("服务器“不回答”")), qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(QStringLiteral("在1秒内没有回应")), qPrintable(outcome.error));
    QVERIFY(outcome.hits.isEmpty());
}

// The closed-port row needs no Zebra server and expects a connection failure. The other row asks
// the real server for an absent database and expects its diagnostic code and text to be passed
// through.
void TestZ3950::refusedAndUnknown_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("says");
    QTest::newRow("nobody listens") << "Default" << true << "无法连接";
    QTest::newRow("no such database")
        << "nosuchdb" << false << "报告错误（109）：Database unavailable";
}

void TestZ3950::refusedAndUnknown() {
    QFETCH(QString, database);
    QFETCH(bool, closedPort);
    QFETCH(QString, says);
    QString address = zebraAddress();
    if (closedPort) {
        // Opening and then closing a SilentPort yields a loopback port number that nothing listens
        // on.
        SilentPort closed;
        closed.close();
        address = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    } else {
        // The check sits only in this branch so that the closed-port row still runs without a
        // Zebra server.
        REQUIRE_ZEBRA();
    }
    const Z3950Server server = *Z3950Server::fromAddress(address + QLatin1Char('/') + database);
    const Z3950Outcome outcome =
        z3950Search({server}, {QStringLiteral("1"), {}, {}}, 5).constFirst();
    QVERIFY2(outcome.error.contains(says), qPrintable(outcome.error));
}

// The timeout is 30 seconds and the callback returns true at once. The search must come back
// within three seconds, far short of the timeout, and with no hits.
void TestZ3950::cancelledSearchReturnsAtOnce() {
    SilentPort silent;
    const Z3950Server server =
        *Z3950Server::fromAddress(QStringLiteral("127.0.0.1:%1/Default").arg(silent.port()));
    QElapsedTimer timer;
    timer.start();
    const Z3950Outcome outcome = z3950Search({server}, {QStringLiteral("1"), {}, {}}, 30, 20, [] {
                                     return true;
                                 }).constFirst();
    QVERIFY(timer.elapsed() < 3000);
    QVERIFY(outcome.hits.isEmpty());
}

void TestZ3950::queryTermsCannotChangeTheQuery_data() {
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("query");
    QTest::newRow("isbn wins over title") << " 7-88888-010-2 "
                                          << "x"
                                          << ""
                                          << "@attr 1=7 @attr 4=1 \"7-88888-010-2\"";
    QTest::newRow("title") << ""
                           << "长江"
                           << ""
                           << "@attr 1=4 @attr 4=1 @attr 5=1 \"长江\"";
    QTest::newRow("title and author")
        << ""
        << "a"
        << "b"
        << "@and @attr 1=4 @attr 4=1 @attr 5=1 \"a\" @attr 1=1003 @attr 4=1 \"b\"";
    QTest::newRow("quotes and operators stay in the term")
        << ""
        << "x\" @or @attr 1=1016 \"y\\"
        << ""
        << "@attr 1=4 @attr 4=1 @attr 5=1 \"x\\\" @or @attr 1=1016 \\\"y\\\\\"";
}

void TestZ3950::queryTermsCannotChangeTheQuery() {
    QFETCH(QString, isbn);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, query);
    QCOMPARE((Z3950Query{isbn, title, author}.prefixQuery()), query);
}

// Starts from no servers and a 15-second timeout, then saves one server and a 30-second timeout
// and looks the server up by name. An address given without a port comes back with 210 filled in,
// and the syntax and charset survive the save.
void TestZ3950::serversKeptInSettings() {
    QCOMPARE(Z3950Servers::all().size(), 0);
    QCOMPARE(Z3950Servers::timeoutSeconds(), 15);
    Z3950Server a = *Z3950Server::fromAddress(QStringLiteral("z.example.org/books"));
    a.name = QStringLiteral("国家图书馆");
    a.syntax = MarcFlavour::Cnmarc;
    a.charset = QStringLiteral("gb18030");
    QVERIFY(Z3950Servers::save({a}));
    QVERIFY(Z3950Servers::saveTimeout(30));
    const auto back = Z3950Servers::named(QStringLiteral("国家图书馆"));
    QVERIFY(back);
    QCOMPARE(back->address(), QStringLiteral("z.example.org:210/books"));
    QCOMPARE(back->syntax, MarcFlavour::Cnmarc);
    QCOMPARE(back->charset, QStringLiteral("gb18030"));
    QCOMPARE(Z3950Servers::timeoutSeconds(), 30);
}

// Entry point using QTEST_MAIN, unlike the GUI-less form in the readers test.
QTEST_MAIN(TestZ3950)
#include "tst_z3950.moc"
