// 联机检索 in the item editor: a record from the test's Zebra server fills
// the empty fields, its programmes go in with the operator's yes, and the
// search dialog stays responsive, says what a silent server did and stops
// on Esc.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "catalogue/mediaman.h"
#include "catalogue/z3950search.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "support/silentport.h"
#include "support/testsupport.h"

namespace {

// Looks a named child up with findChild and ends the whole run through qFatal when it is missing,
// so a renamed control stops the test at once instead of leaving a null pointer to dereference
// later.
template <class T = QWidget>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

// The result of fromAddress is dereferenced without a check, so each address passed here must
// parse; the display name and record syntax are then set on the copy that is returned.
Z3950Server server(const QString& address, const QString& name, MarcFlavour syntax) {
    Z3950Server s = *Z3950Server::fromAddress(address);
    s.name = name;
    s.syntax = syntax;
    return s;
}

}  // namespace

// Each test gets a fresh TestWorld, a pinned clock and an open database from init. cleanup tears
// these down in the reverse order, so the editor is destroyed before the world it was built
// against.
class TestCopyCataloguing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void recordFillsEmptyFieldsAndProgrammes();
    void silentServerTimesOutAndEscStops();

private:
    TMediaMan& openScreen();
    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<TMediaMan> screen_;
};

void TestCopyCataloguing::init() {
    world_ = std::make_unique<TestWorld>();
    // The clock is pinned before the database opens, so anything stamped during the test sees one
    // fixed time.
    Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(14, 30)));
    world_->openDatabase();
}

void TestCopyCataloguing::cleanup() {
    // Clearing the handler first means a lambda that captured a finished test's locals is never
    // called again.
    Modal::setHandler({});
    screen_.reset();
    Clock::unpin();
    world_.reset();
}

TMediaMan& TestCopyCataloguing::openScreen() {
    // The login and an empty hand-over are set before the editor is built, so it starts from known
    // values. The window has to be active because the tests drive it with key clicks.
    globals().login = {QStringLiteral("lib01"), QStringLiteral("张三")};
    globals().handOver.clear();
    screen_ = std::make_unique<TMediaMan>();
    screen_->show();
    QApplication::setActiveWindow(screen_.get());
    // Without an active window the key clicks would go nowhere, so the run stops here instead.
    if (!QTest::qWaitForWindowActive(screen_.get())) qFatal("the screen did not become active");
    return *screen_;
}

void TestCopyCataloguing::recordFillsEmptyFieldsAndProgrammes() {
    // The server address comes from the environment. Its marc21 and cnmarc databases are saved as
    // two entries, so one search has to cover both record syntaxes.
    const QString zebra = qEnvironmentVariable("LANYI_TEST_ZEBRA");
    if (zebra.isEmpty())
        QSKIP(
            "LANYI_TEST_ZEBRA is not set: this test needs the Zebra server that scripts/test "
            "starts (scripts/zebra-sandbox start DIR PORT)");
    QVERIFY(Z3950Servers::save({server(zebra + QStringLiteral("/marc21"),
                                       QStringLiteral("测试MARC21"), MarcFlavour::Marc21),
                                server(zebra + QStringLiteral("/cnmarc"),
                                       QStringLiteral("测试CNMARC"), MarcFlavour::Cnmarc)}));
    TMediaMan& screen = openScreen();
    // What the operator typed stays: the author here.
    QTest::keyClick(&screen, Qt::Key_F2);
    child<QLineEdit>(screen, "bm_author")->setText(QStringLiteral("央视"));
    // The standard number typed here becomes the search dialog's query, and the handler below
    // checks that.
    child<QLineEdit>(screen, "bm_bookid")->setText(QStringLiteral("7-88888-010-2"));

    QStringList servers;
    // The handler replaces the modal run of each dialog. Returning 0, the rejected result, for any
    // other dialog or query makes F9 import nothing, so the checks that follow fail.
    Modal::setHandler([&](QDialog& dialog) {
        auto* search = qobject_cast<TZ3950Search*>(&dialog);
        if (!search) return 0;
        // The editor's standard number is the query.
        if (child<QLineEdit>(dialog, "edIsbn")->text() != QStringLiteral("7-88888-010-2")) return 0;
        dialog.show();
        QTest::keyClick(child<QLineEdit>(dialog, "edIsbn"), Qt::Key_Return);
        // Return starts the search. Waiting up to 15 s for searching() to drop means a hit is
        // chosen only after both servers have answered.
        if (!QTest::qWaitFor([&] { return !search->searching(); }, 15000)) return 0;
        // The server of every hit is collected so the test can check that both entries returned a
        // record.
        for (const Z3950Hit& hit : search->hits()) servers << hit.server;
        const QString dir = qEnvironmentVariable("LANYI_ARTEFACTS");
        if (!dir.isEmpty()) dialog.grab().save(dir + QStringLiteral("/z3950search.png"));
        auto* hits = child<QTableWidget>(dialog, "lstHits");
        hits->setFocus();
        // Row 1, the second hit, is selected. Space on btChoose should close the dialog, and
        // dialog.result() is returned as exec would return it.
        hits->selectRow(1);
        QTest::keyClick(child<QPushButton>(dialog, "btChoose"), Qt::Key_Space);
        return dialog.result();
    });
    // The queued Yes answers the question about adding the record's programmes; the last message
    // must then report two of them.
    world_->messages().answers << QMessageBox::Yes;
    QTest::keyClick(&screen, Qt::Key_F9);
    // Exactly two hits are expected, one from each configured server.
    QCOMPARE(servers.size(), 2);
    QVERIFY(servers.contains(QStringLiteral("测试MARC21")));
    QVERIFY(servers.contains(QStringLiteral("测试CNMARC")));
    QVERIFY2(world_->messages().lastText().contains(QStringLiteral("2个节目")),
             qPrintable(world_->messages().lastText()));

    // Empty fields take the record's values, while the author typed before the search is kept.
    QCOMPARE(child<QLineEdit>(screen, "bm_name")->text(), QStringLiteral("长江之歌"));
    QCOMPARE(child<QLineEdit>(screen, "bm_author")->text(), QStringLiteral("央视"));
    QCOMPARE(child<QLineEdit>(screen, "bm_publish")->text(), QStringLiteral("中国国际电视总公司"));
    QCOMPARE(child<QLineEdit>(screen, "bm_long")->text(), QStringLiteral("95"));
    // The media type is checked only for a colon in its text, not for one exact entry.
    QVERIFY(child<QComboBox>(screen, "bm_jiezhi")->currentText().contains(QLatin1Char(':')));
    if (const QString dir = qEnvironmentVariable("LANYI_ARTEFACTS"); !dir.isEmpty())
        screen.grab().save(dir + QStringLiteral("/mediaman-copied.png"));
    // Still editing: the operator reviews, then saves.
    QVERIFY(child(screen, "gpbView")->isEnabled());
    // Saving stores the item once, together with both programmes. The second programme's title is
    // trimmed before it is compared.
    child<QPushButton>(screen, "btOk")->click();
    QCOMPARE(
        scalar(QStringLiteral("select count(*) from lib_bianma where bm_name='长江之歌'")).toInt(),
        1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select jm_title from lib_jiemu where jm_order=2"))
                 .toString()
                 .trimmed(),
             QStringLiteral("入海"));
}

// The saved server points at the local SilentPort. With a one-second timeout, the search has to
// end well inside the 8 s bound.
void TestCopyCataloguing::silentServerTimesOutAndEscStops() {
    SilentPort silent;
    QVERIFY(Z3950Servers::save({server(QStringLiteral("127.0.0.1:%1/Default").arg(silent.port()),
                                       QStringLiteral("不回答的服务器"), MarcFlavour::Marc21)}));
    QVERIFY(Z3950Servers::saveTimeout(1));
    // The dialog is built directly with a title-only query, so no editor and no modal handler take
    // part.
    TZ3950Search search({{}, QStringLiteral("长江"), {}});
    search.show();
    QElapsedTimer timer;
    timer.start();
    // Straight after the click the search is still running and Search is disabled. qWaitFor keeps
    // processing events until it ends, which only works if the search does not block the event
    // loop.
    child<QPushButton>(search, "btSearch")->click();
    QVERIFY(search.searching());
    QVERIFY(!child<QPushButton>(search, "btSearch")->isEnabled());
    // The dialog keeps answering while the search runs.
    QVERIFY(QTest::qWaitFor([&] { return !search.searching(); }, 10000));
    // A finish under 8 s shows the 1 s timeout was used. The status must name the server and the
    // one second.
    QVERIFY(timer.elapsed() < 8000);
    QVERIFY2(search.status().contains(QStringLiteral("服务器“不回答的服务器”")),
             qPrintable(search.status()));
    QVERIFY2(search.status().contains(QStringLiteral("在1秒内没有回应")),
             qPrintable(search.status()));

    // A 60 s timeout keeps the second search running, so Esc, not the timeout, is what ends it
    // within 2 s.
    QVERIFY(Z3950Servers::saveTimeout(60));
    child<QPushButton>(search, "btSearch")->click();
    QVERIFY(search.searching());
    timer.restart();
    // The first Esc only stops the search: the dialog stays visible, reports that it stopped and
    // enables Search again.
    QTest::keyClick(&search, Qt::Key_Escape);
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!search.searching());
    QVERIFY(search.isVisible());
    QCOMPARE(search.status(), QStringLiteral("检索已停止。"));
    QVERIFY(child<QPushButton>(search, "btSearch")->isEnabled());
    // A second Esc closes the dialog.
    QTest::keyClick(&search, Qt::Key_Escape);
    QVERIFY(!search.isVisible());
}

QTEST_MAIN(TestCopyCataloguing)
#include "tst_copycataloguing.moc"
