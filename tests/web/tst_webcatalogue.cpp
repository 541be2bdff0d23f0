/*
 * Tests the readers' web catalogue end to end by speaking HTTP to a real serve process, with the
 * fixture catalogue written once in initTestCase. port() starts one shared server per backend on
 * first use and keeps it in servers_ for the rest of the run. Each data-driven test reads its
 * backend with LANYI_BACKEND() and guards it with LANYI_REQUIRE_SERVER. Tests that need their own
 * environment or a clean log start a private ServeProcess instead. cleanupTestCase clears the
 * servers before the test world, so every server process is killed while its database still
 * exists.
 */
#include <QDate>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>

#include "support/testsupport.h"
#include "webtestsupport.h"

namespace {

// Returns the item codes of a JSON search page in the order the server listed them. An absent or
// non-array items value gives an empty list.
QList<int> codesOf(const QJsonObject& page) {
    QList<int> codes;
    for (const QJsonValue& item : page.value(QStringLiteral("items")).toArray())
        codes << item.toObject().value(QStringLiteral("code")).toInt();
    return codes;
}

// Percent-encodes the UTF-8 of a search text so it can be appended to a request target;
// httpRequest sends targets unchanged.
QByteArray encoded(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

}  // namespace

// The readers' web catalogue served by the program on both backends: what a
// search finds and in which order, paging, an item with its programmes, the
// JSON forms, and hostile addresses.
class TestWebCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void searchFindsByEachField_data();
    void searchFindsByEachField();
    void typeFilterListsInPinyinOrder_data() { addBackendRows(); }
    void typeFilterListsInPinyinOrder();
    void pagesToTheEndAndBack_data();
    void pagesToTheEndAndBack();
    void htmlPagesLinkForwardAndBack_data() { addBackendRows(); }
    void htmlPagesLinkForwardAndBack();
    void itemShowsProgrammesInOrder_data() { addBackendRows(); }
    void itemShowsProgrammesInOrder();
    void newItemsAndTypes_data() { addBackendRows(); }
    void newItemsAndTypes();
    void hostileAddresses_data();
    void hostileAddresses();
    void nothingOfAccountsOrNotebook_data() { addBackendRows(); }
    void nothingOfAccountsOrNotebook();
    void desktopWritesWhileServing();
    void readersWhoLeaveEarlyDoNotStopIt();
    void readerLoginServesWithoutWarning();
    void writableLoginIsWarnedAbout();
    void logsEachRequestAndStopsOnSigterm();

private:
    // Gives the port of the shared server for a backend, starting the server on first use.
    quint16 port(Backend backend);
    HttpReply get(Backend backend, const QByteArray& target) {
        return httpRequest(port(backend), target);
    }

    std::unique_ptr<TestWorld> world_;
    // Holds the SQLite source address taken in initTestCase. Servers reuse it, and
    // desktopWritesWhileServing drops its first seven characters to get the file path.
    QString sqliteSource_;
    // Holds one server per backend; an entry stays null until port() first asks for that backend.
    std::map<Backend, std::unique_ptr<ServeProcess>> servers_;
};

// The SQLite catalogue is filled and then closed before any server uses it. The Postgres one is
// filled only when a test server address is configured.
void TestWebCatalogue::initTestCase() {
    world_ = std::make_unique<TestWorld>();
    world_->openDatabase(Backend::Sqlite);
    fillCatalogue(Backend::Sqlite);
    sqliteSource_ = world_->dataSourceFor(Backend::Sqlite);
    world_->closeDatabase();
    // The server database stays open (and so in place) for the whole test.
    if (!testServerUri().isEmpty()) {
        world_->openDatabase(Backend::Postgres);
        fillCatalogue(Backend::Postgres);
    }
}

// The servers are cleared first: their destructors kill the processes before the databases behind
// them are torn down.
void TestWebCatalogue::cleanupTestCase() {
    servers_.clear();
    world_.reset();
}

quint16 TestWebCatalogue::port(Backend backend) {
    // operator[] inserts a null entry on first use, so each backend's server is created only once.
    auto& server = servers_[backend];
    if (!server) {
        server = std::make_unique<ServeProcess>();
        const QString source =
            backend == Backend::Sqlite ? sqliteSource_ : world_->dataSourceFor(backend);
        // A failed start only warns. port_ then stays 0: tests that check for a nonzero port fail
        // there, and requests to port 0 give status 0.
        if (!server->start({QStringLiteral("--source"), source}))
            qWarning().noquote() << "serve did not start:" << server->errors();
    }
    return server->port();
}

void TestWebCatalogue::searchFindsByEachField_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");
    // '100%' must find code 4 alone; if % acted as a like wildcard it would also match code 8,
    // '1000首儿歌'. '王五' appears only in the cataloguer column, so it must find nothing. The expected
    // codes are ascending because the test sorts what it receives.
    const struct {
        const char* name;
        const char* text;
        QList<int> codes;
    } rows[] = {
        {"title part", "星空", {1}},
        {"author", "张三", {1}},
        {"subject", "天文", {1}},
        {"standard number part", "5000-0001", {1}},
        {"call number, other case", "p1/23", {1}},
        {"title, other case", "hello world", {2}},
        {"title, capitals", "ENGLISH", {2}},
        {"percent stands for itself", "100%", {4}},
        {"quote in an author", "O'Brien", {3}},
        {"the cataloguer is not searched", "王五", {}},
        {"blanks around are dropped", "  北京  ", {6}},
    };
    // Every case runs once per backend, and the backend prefix keeps the row names unique.
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& row : rows)
            QTest::newRow(qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(backend), QLatin1String(row.name))))
                << QString::fromLatin1(backend) << QString::fromUtf8(row.text) << row.codes;
}

void TestWebCatalogue::searchFindsByEachField() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    // Only the search text varies here; no type or order is sent.
    const HttpReply reply = get(backend, "/api/search?q=" + encoded(text));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-type"), QByteArray("application/json"));
    QList<int> found = codesOf(reply.json());
    // The result is sorted because this test checks which items are found, not their order.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, codes);
}

void TestWebCatalogue::typeFilterListsInPinyinOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    // Type 8 holds 长城, 北京 and 安徽 with codes 5, 6 and 7. In pinyin order (an, bei, chang) they come
    // out as 7, 6, 5, the reverse of their codes. The default order gives the same list as
    // order=title.
    QCOMPARE(codesOf(get(backend, "/api/search?type=8").json()), (QList<int>{7, 6, 5}));
    QCOMPARE(codesOf(get(backend, "/api/search?type=8&order=title").json()), (QList<int>{7, 6, 5}));
    // A text and a type must both match: the same encoded text finds code 6 within type 8 and
    // nothing within type 3.
    QCOMPARE(codesOf(get(backend, "/api/search?q=%E5%8C%97&type=8").json()), QList<int>{6});
    QCOMPARE(codesOf(get(backend, "/api/search?q=%E5%8C%97&type=3").json()), QList<int>{});
}

void TestWebCatalogue::pagesToTheEndAndBack_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("order");
    for (const char* backend : {"sqlite", "postgres"})
        for (const char* order : {"title", "new"})
            QTest::newRow(qPrintable(
                QStringLiteral("%1 by %2").arg(QLatin1String(backend), QLatin1String(order))))
                << QString::fromLatin1(backend) << QString::fromLatin1(order);
}

void TestWebCatalogue::pagesToTheEndAndBack() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    QFETCH(QString, order);
    QList<QList<int>> forward;
    QList<QJsonObject> items;
    // With type 7, this text matches the 45 paging items, codes 101 to 145.
    QByteArray target = "/api/search?q=%E5%88%86%E9%A1%B5&type=7&order=" + order.toLatin1();
    QJsonObject page = get(backend, target).json();
    // The first page has no previous link, and each later page must have one.
    QVERIFY(page.value(QStringLiteral("previous")).isNull());
    while (true) {
        forward << codesOf(page);
        for (const QJsonValue& item : page.value(QStringLiteral("items")).toArray())
            items << item.toObject();
        const QJsonValue next = page.value(QStringLiteral("next"));
        if (next.isNull()) break;
        // Stops a next link that loops: a fifth page fails the test instead of letting it run
        // forever.
        QVERIFY(forward.size() < 5);
        page = get(backend, next.toString().toUtf8()).json();
        QVERIFY(!page.value(QStringLiteral("previous")).isNull());
    }
    // 45 items at 20 a page make three pages of 20, 20 and 5.
    QCOMPARE(forward.size(), 3);
    QCOMPARE(forward[0].size(), 20);
    QCOMPARE(forward[2].size(), 5);
    QCOMPARE(items.size(), 45);
    for (int i = 1; i < items.size(); ++i) {
        const QJsonObject& a = items[i - 1];
        const QJsonObject& b = items[i];
        if (order == QLatin1String("title")) {
            // Titles are zero-padded ('分页资料 01' to '分页资料 45'), so string order matches number
            // order, and each title must be strictly greater than the one before.
            QVERIFY(a.value(QStringLiteral("title")).toString() <
                    b.value(QStringLiteral("title")).toString());
        } else {
            // Dates repeat every nine items: codes 109 and 118 are both 40 days old, so on equal
            // days the code decides. ISO date strings compare in date order.
            const QString dayA = a.value(QStringLiteral("catalogued")).toString();
            const QString dayB = b.value(QStringLiteral("catalogued")).toString();
            // Newest first; items of one day by code, the newest code first.
            QVERIFY2(dayA > dayB || (dayA == dayB && a.value(QStringLiteral("code")).toInt() >
                                                         b.value(QStringLiteral("code")).toInt()),
                     qPrintable(dayA + QLatin1Char(' ') + dayB));
        }
    }
    // Back from the last page gives the same pages again.
    for (int p = 2; p > 0; --p) {
        // Follows previous links back from the third page: p=2 must give the second page, and p=1
        // the first.
        page = get(backend, page.value(QStringLiteral("previous")).toString().toUtf8()).json();
        QCOMPARE(codesOf(page), forward[p - 1]);
    }
    // Once back on the first page, the previous link is gone again.
    QVERIFY(page.value(QStringLiteral("previous")).isNull());
}

void TestWebCatalogue::htmlPagesLinkForwardAndBack() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    // Counts item entries in an HTML result list; a type-7 page holds at most 20.
    const QRegularExpression itemLink(QStringLiteral("<li><a href=\"/item/\\d+\">"));
    HttpReply first = get(backend, "/search?type=7");
    QCOMPARE(first.status, 200);
    QCOMPARE(first.text().count(itemLink), 20);
    // linkWithRel gives an empty target when no link has that rel, so the first page has no prev
    // and the third no next.
    QVERIFY(linkWithRel(first.text(), QStringLiteral("prev")).isEmpty());
    const HttpReply second = get(backend, linkWithRel(first.text(), QStringLiteral("next")));
    QCOMPARE(second.text().count(itemLink), 20);
    const HttpReply third = get(backend, linkWithRel(second.text(), QStringLiteral("next")));
    QCOMPARE(third.text().count(itemLink), 5);
    QVERIFY(linkWithRel(third.text(), QStringLiteral("next")).isEmpty());
    const HttpReply back = get(backend, linkWithRel(third.text(), QStringLiteral("prev")));
    // The page reached through prev must be the same text as the second page reached through next.
    QCOMPARE(back.text(), second.text());
    // The home page is the search with the same parameters.
    QCOMPARE(get(backend, "/?type=7").text(), first.text());
}

void TestWebCatalogue::itemShowsProgrammesInOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    const HttpReply page = get(backend, "/item/1");
    QCOMPARE(page.status, 200);
    const QString html = page.text();
    // These texts come from the fixture row with code 1: its two-line summary becomes two
    // paragraphs and its stored link becomes an anchor. 95 分钟 is the length fillCatalogue gives
    // every item.
    for (const QString& shown :
         {QStringLiteral("星空探索"), QStringLiteral("张三"), QStringLiteral("P1/23"),
          QStringLiteral("ISBN978-7-5000-0001-2"), QStringLiteral("DVD视频光盘"),
          QStringLiteral("95 分钟"), QStringLiteral("<p>第一行</p><p>第二行</p>"),
          QStringLiteral("<a href=\"http://example.org/stars\"")})
        QVERIFY2(html.contains(shown), qPrintable(shown));
    // The programmes were inserted in the order 2, 1, 3, so their positions show that the page
    // lists them by their order value.
    const qsizetype one = html.indexOf(QStringLiteral("第一集 恒星"));
    const qsizetype two = html.indexOf(QStringLiteral("第二集 行星"));
    const qsizetype three = html.indexOf(QStringLiteral("第三集 银河"));
    QVERIFY(one > 0 && one < two && two < three);
    QVERIFY(html.contains(QStringLiteral("30 分钟")));
    // A stored link that is no web address stays text.
    QVERIFY(!html.contains(QStringLiteral("href=\"javascript")));
    // 王五 is stored only in the cataloguer column and must not be shown.
    QVERIFY(!html.contains(QStringLiteral("王五")));

    const QJsonObject item = get(backend, "/api/item/1").json();
    QCOMPARE(item.value(QStringLiteral("title")).toString(), QStringLiteral("星空探索"));
    QCOMPARE(item.value(QStringLiteral("callNumber")).toString(), QStringLiteral("P1/23"));
    QCOMPARE(
        item.value(QStringLiteral("mediaType")).toObject().value(QStringLiteral("code")).toInt(),
        5);
    // Item 1 was catalogued three days before kToday, and the JSON gives that date in ISO form.
    QCOMPARE(item.value(QStringLiteral("catalogued")).toString(),
             kToday.addDays(-3).toString(Qt::ISODate));
    QStringList titles;
    QList<int> minutes;
    for (const QJsonValue& p : item.value(QStringLiteral("programmes")).toArray()) {
        titles << p.toObject().value(QStringLiteral("title")).toString();
        minutes << p.toObject().value(QStringLiteral("minutes")).toInt();
    }
    QCOMPARE(titles, (QStringList{"第一集 恒星", "第二集 行星", "第三集 银河"}));
    // These are the programme lengths, in programme order.
    QCOMPARE(minutes, (QList<int>{30, 25, 40}));
    QVERIFY(!get(backend, "/api/item/1").text().contains(QStringLiteral("王五")));

    // An unknown code is 404 in both forms, and the JSON form carries an error member.
    QCOMPARE(get(backend, "/item/99999").status, 404);
    const HttpReply missing = get(backend, "/api/item/99999");
    QCOMPARE(missing.status, 404);
    QVERIFY(missing.json().contains(QStringLiteral("error")));
}

void TestWebCatalogue::newItemsAndTypes() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    // Item 1 is three days old, 北京 is 400 days old and the paging items are 40 to 48 days old.
    // /new must list the first and neither of the others.
    const QString recent = get(backend, "/new").text();
    QVERIFY(recent.contains(QStringLiteral("星空探索")));
    QVERIFY(!recent.contains(QStringLiteral("北京")));
    QVERIFY(!recent.contains(QStringLiteral("分页资料")));
    const QString types = get(backend, "/types").text();
    // Each type links to its filtered search and shows its item count: 45 for type 7 and 3 for
    // type 8.
    QVERIFY(types.contains(QStringLiteral(
        "<a href=\"/search?type=7\">DVD-ROM光盘</a> <span class=\"count\">45 种</span>")));
    QVERIFY(types.contains(QStringLiteral(
        "<a href=\"/search?type=8\">蓝光光盘</a> <span class=\"count\">3 种</span>")));
}

void TestWebCatalogue::hostileAddresses_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");  // a text the answer holds
    // A search text of 10 240 bytes, which the row below expects to get status 200 with a notice
    // rather than an error status.
    const QByteArray tenKilobytes = "/search?q=" + QByteArray(10 * 1024, 'a');
    // Each row holds a raw target, the expected status and a text the body must contain. The
    // escaped forms show that both the query and the stored title of code 3 are HTML-escaped. Item
    // codes that are not plain digits get 400, including a 20-digit number beyond any 64-bit
    // integer, while encoded slashes in an item path get 404.
    const struct {
        const char* name;
        QByteArray target;
        int status;
        const char* shown;
    } rows[] = {
        {"quotes", "/search?q=%27%22%27%20or%201%3D1--", 200, "没有找到"},
        {"script in the query", "/search?q=%3Cscript%3Ealert(1)%3C%2Fscript%3E", 200,
         "value=\"&lt;script&gt;alert(1)&lt;/script&gt;\""},
        {"script in a stored title", "/search?q=alert", 200,
         "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quotes&quot;"},
        {"nul", "/search?q=a%00b", 400, "控制字符"},
        {"10 kB", tenKilobytes, 200, "检索词太长"},
        {"invalid UTF-8", "/search?q=%FF%FE%C3", 400, "UTF-8"},
        {"invalid UTF-8 in JSON", "/api/search?q=%C3%28", 400, "UTF-8"},
        {"dot dot in a path", "/static/../../etc/passwd", 404, "找不到这个页面"},
        {"dot dot as an item", "/item/..%2F..%2Fetc%2Fpasswd", 404, "找不到这个页面"},
        {"dot dot as an item code", "/item/..", 400, "资料编号只能是数字"},
        {"statement as an item", "/item/1%27%20or%201=1", 400, "资料编号只能是数字"},
        {"item code too large", "/item/99999999999999999999", 400, "资料编号只能是数字"},
        {"type not a number", "/search?type=abc", 400, "参数 type"},
        {"type out of range", "/search?type=100", 400, "参数 type"},
        {"unknown order", "/search?order=bm_code", 400, "参数 order"},
        {"negative keyset", "/search?after=-1", 400, "参数 after"},
        {"unknown path", "/admin", 404, "找不到这个页面"},
        {"unknown API", "/api/users", 404, "error"},
    };
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& row : rows)
            QTest::newRow(qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(backend), QLatin1String(row.name))))
                << QString::fromLatin1(backend) << row.target << row.status
                << QString::fromUtf8(row.shown);
}

void TestWebCatalogue::hostileAddresses() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QString, shown);
    const HttpReply reply = get(backend, target);
    QCOMPARE(reply.status, status);
    // On failure, the message shows the first 2000 characters of the body.
    QVERIFY2(reply.text().contains(shown), qPrintable(reply.text().left(2000)));
    // No answer may hold a raw script tag, whatever the row.
    QVERIFY(!reply.text().contains(QStringLiteral("<script")));
    // Table prefixes, driver names and SQL error words must not appear in any answer, errors
    // included.
    for (const char* internal : {"lib_", "SQL", "sql", "QPSQL", "syntax"})
        QVERIFY2(!reply.text().contains(QLatin1String(internal)), internal);
    // Every answer, error pages included, must carry these three headers.
    QVERIFY(reply.headers.value("content-security-policy").contains("default-src 'none'"));
    QCOMPARE(reply.headers.value("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(reply.headers.value("referrer-policy"), QByteArray("no-referrer"));
}

void TestWebCatalogue::nothingOfAccountsOrNotebook() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    // These texts exist only in the lib_user and lib_notepad rows that fillCatalogue writes. A
    // JSON search must find no item for them, and the HTML search must link to no item.
    for (const QString& secret : {QStringLiteral("馆员秘密"), QStringLiteral("lib07"),
                                  QStringLiteral("argon2id"), QStringLiteral("笔记里的秘密")}) {
        QCOMPARE(codesOf(get(backend, "/api/search?q=" + encoded(secret)).json()), QList<int>{});
        QVERIFY(!get(backend, "/search?q=" + encoded(secret))
                     .text()
                     .contains(QStringLiteral("/item/")));
    }
    // Each of these paths must be answered with status 400 or above.
    for (const QByteArray target :
         {"/user", "/api/user/lib07", "/lib_user", "/notepad", "/api/notepad", "/api/item/lib07"})
        QVERIFY2(get(backend, target).status >= 400, target.constData());
}

// The desktop program keeps cataloguing on the same file while readers
// search: its writes never meet a lock, even without waiting for one.
void TestWebCatalogue::desktopWritesWhileServing() {
    // Uses the shared SQLite server, which starts here if no earlier test started it.
    const quint16 serving = port(Backend::Sqlite);
    QVERIFY(serving != 0);
    {
        // A second connection named desktop writes to the same file. Its scope ends before
        // removeDatabase, so no object still uses the connection when it is removed.
        QSqlDatabase desktop =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("desktop"));
        desktop.setDatabaseName(sqliteSource_.mid(7));
        QVERIFY(desktop.open());
        QSqlQuery q(desktop);
        // With a zero busy timeout, any lock held by the server makes a write fail at once instead
        // of waiting.
        QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        QList<std::shared_ptr<QTcpSocket>> readers;
        for (int round = 0; round < 30; ++round) {
            // Searches in flight on the server's workers while the write goes on.
            for (int r = 0; r < 4; ++r) {
                auto socket = std::make_shared<QTcpSocket>();
                socket->connectToHost(QStringLiteral("127.0.0.1"), serving);
                QVERIFY(socket->waitForConnected(5000));
                // Requests are sent but not read yet; the replies are collected only after all 30
                // writes.
                socket->write("GET /search?q=%E8%B5%84%E6%96%99 HTTP/1.1\r\nHost: x\r\n\r\n");
                socket->flush();
                readers << socket;
            }
            // BEGIN IMMEDIATE takes the write lock at once, so a lock held by the serving side
            // fails here.
            QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
            // Inserts codes 5000 to 5029, one per round, all of type 1.
            QVERIFY2(q.exec(QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) "
                                           "values (%1, 1, '新编目')")
                                .arg(5000 + round)),
                     qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(QStringLiteral("COMMIT")), qPrintable(q.lastError().text()));
        }
        // All 120 requests, four in each of 30 rounds, must still end in status 200.
        for (const auto& socket : readers) {
            QVERIFY(socket->waitForReadyRead(10000));
            QVERIFY(socket->readAll().startsWith("HTTP/1.1 200"));
        }
        // Removes the inserted rows so that later tests see the fixture as it was.
        QVERIFY(q.exec(QStringLiteral("delete from lib_bianma where bm_code >= 5000")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("desktop"));
    // The new items were there for readers while they lasted; now they are gone again.
    QCOMPARE(codesOf(httpRequest(serving, "/api/search?q=%E6%96%B0%E7%BC%96%E7%9B%AE").json()),
             QList<int>{});
}

// A reader who closes the page while the search runs: the answer has nowhere
// to go, and the server goes on serving the others.
void TestWebCatalogue::readersWhoLeaveEarlyDoNotStopIt() {
    const quint16 serving = port(Backend::Sqlite);
    QVERIFY(serving != 0);
    for (int round = 0; round < 5; ++round) {
        QList<std::shared_ptr<QTcpSocket>> leaving;
        // Each round sends twenty requests for the 45-item type-7 search, each fully written
        // before its socket is dropped.
        for (int r = 0; r < 20; ++r) {
            auto socket = std::make_shared<QTcpSocket>();
            socket->connectToHost(QStringLiteral("127.0.0.1"), serving);
            QVERIFY(socket->waitForConnected(5000));
            socket->write("GET /search?q=%E8%B5%84%E6%96%99&type=7 HTTP/1.1\r\nHost: x\r\n\r\n");
            socket->waitForBytesWritten(1000);
            leaving << socket;
        }
        // abort() closes each connection at once, so the server's answers meet closed sockets.
        for (const auto& socket : leaving) socket->abort();
        QTest::qWait(20);
    }
    // After 100 abandoned requests, the server must still answer a new one.
    QCOMPARE(httpRequest(serving, "/item/1").status, 200);
}

// The login the README gives for the web catalogue: it reads the catalogue
// tables and nothing else, and serve has nothing to warn about.
void TestWebCatalogue::readerLoginServesWithoutWarning() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    const QUrl database(world_->dataSourceFor(Backend::Postgres));
    // The process id in the role name keeps the roles of separate test runs apart.
    const QString role = QStringLiteral("web_reader_%1").arg(QCoreApplication::applicationPid());
    // The database name is the address path without its leading slash.
    const QString name = database.path().mid(1);
    // An existing role of the same name is dropped first.
    execDirect(QStringLiteral("drop role if exists %1").arg(role));
    execDirect(QStringLiteral("create role %1 login password 'reader-pw'").arg(role));
    execDirect(QStringLiteral("grant connect on database %1 to %2").arg(name, role));
    execDirect(QStringLiteral("grant usage on schema public to %1").arg(role));
    // The role may only select from the three catalogue tables; it gets nothing on lib_user or
    // lib_notepad.
    execDirect(
        QStringLiteral("grant select on lib_bianma, lib_jiemu, lib_jiezhilx to %1").arg(role));
    QUrl asReader = database;
    asReader.setUserName(role);
    asReader.setPassword(QStringLiteral("reader-pw"));
    {
        // The settings store's login would be used before the address's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The settings file is removed, so no stored login can take the place of the reader login
        // in the address.
        const QString settings = world_->dir() + QStringLiteral("/reader.ini");
        QFile::remove(settings);
        environment.insert(QStringLiteral("LANYI_SETTINGS"), settings);
        ServeProcess reader;
        QVERIFY2(reader.start({QStringLiteral("--source"), asReader.toString()}, environment),
                 qPrintable(reader.errors()));
        QCOMPARE(codesOf(httpRequest(reader.port(), "/api/search?q=%E6%98%9F%E7%A9%BA").json()),
                 QList<int>{1});
        QCOMPARE(httpRequest(reader.port(), "/item/1").status, 200);
        // The log must not hold the warning about a login that can modify data.
        QVERIFY2(!reader.errors().contains(QStringLiteral("可以修改")),
                 qPrintable(reader.errors()));
        QCOMPARE(reader.stop(), 0);
    }
    // drop owned by removes the role's grants first, since PostgreSQL refuses to drop a role that
    // still holds privileges.
    execDirect(QStringLiteral("drop owned by %1").arg(role));
    execDirect(QStringLiteral("drop role %1").arg(role));
}

void TestWebCatalogue::writableLoginIsWarnedAbout() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    // port() starts the shared Postgres server if needed. That server logs in as the test's own
    // login, which created tables, so its log must carry the warning.
    QVERIFY(port(Backend::Postgres) != 0);
    QVERIFY2(servers_[Backend::Postgres]->errors().contains(QStringLiteral("可以修改")),
             qPrintable(servers_[Backend::Postgres]->errors()));
}

void TestWebCatalogue::logsEachRequestAndStopsOnSigterm() {
    ServeProcess server;
    // A private server is used so that its log holds only this test's requests.
    QVERIFY(server.start({QStringLiteral("--source"), sqliteSource_}));
    // The listening address is written to standard output; the request log goes to standard error.
    QVERIFY(server.output().contains(QStringLiteral("http://127.0.0.1:")));
    QCOMPARE(httpRequest(server.port(), "/item/2").status, 200);
    QCOMPARE(httpRequest(server.port(), "/nowhere").status, 404);
    QCOMPARE(server.stop(), 0);
    const QString log = server.errors();
    // Each log line gives the client address, the path, the status and a time in milliseconds.
    QVERIFY2(QRegularExpression(QStringLiteral("127\\.0\\.0\\.1 /item/2 200 [0-9.]+ ms"))
                 .match(log)
                 .hasMatch(),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("127.0.0.1 /nowhere 404")), qPrintable(log));
    // stop() has already read the rest of standard error, so the shutdown message is in the log.
    QVERIFY2(log.contains(QStringLiteral("stopped")), qPrintable(log));
}

QTEST_MAIN(TestWebCatalogue)
#include "tst_webcatalogue.moc"
