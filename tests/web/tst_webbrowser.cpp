/*
 * Runs a scripted reader visit in a headless browser against a real serve process on an SQLite
 * copy of the fixture catalogue. The test passes only when the script exits normally with code 0
 * and has left both key screenshots. The catalogue is filled and closed before the server starts.
 * The node script gets the server's address and the screenshot folder as its arguments.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "webtestsupport.h"

// A reader's visit in Debian's chromium, headless, driven by playwright-core
// (tests/browser): search, page through, open an item, at a desktop and a
// phone width. The screenshots stay in the build folder's test-artefacts.
class TestWebBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchPageAndOpenAnItem();
};

void TestWebBrowser::searchPageAndOpenAnItem() {
    const QString browserTests =
        qEnvironmentVariable("LANYI_SOURCE_DIR") + QStringLiteral("/tests/browser");
    // A missing browser driver skips the test, whereas a missing browser binary fails it.
    if (!QFileInfo::exists(browserTests + QStringLiteral("/node_modules/playwright-core")))
        QSKIP("playwright-core is not installed: scripts/test runs npm ci in tests/browser");
    QVERIFY2(QFileInfo::exists(QStringLiteral("/usr/bin/chromium")),
             "chromium is not installed (scripts/install-deps)");

    TestWorld world;
    world.openDatabase(Backend::Sqlite);
    fillCatalogue(Backend::Sqlite);
    // The source address is taken before the test's own connection is closed; the server then
    // opens the file by itself.
    const QString source = world.dataSourceFor(Backend::Sqlite);
    world.closeDatabase();
    ServeProcess server;
    QVERIFY2(server.start({QStringLiteral("--source"), source}), qPrintable(server.errors()));

    const QString shots = qEnvironmentVariable("LANYI_ARTEFACTS") + QStringLiteral("/browser");
    // Old screenshots are removed, so the existence checks below can only pass on files this run
    // wrote.
    QDir(shots).removeRecursively();
    QProcess node;
    // Both output channels are merged so that a failure message shows everything the script
    // printed.
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QStringLiteral("node"),
               {browserTests + QStringLiteral("/catalogue.mjs"),
                QStringLiteral("http://127.0.0.1:%1").arg(server.port()), shots});
    QVERIFY(node.waitForStarted(10000));
    // Three minutes are allowed for the whole visit at both widths; a timeout fails here, before
    // the exit status is read.
    QVERIFY(node.waitForFinished(180000));
    const QString said = QString::fromUtf8(node.readAll());
    QVERIFY2(node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0, qPrintable(said));
    for (const char* shot : {"desktop-2-results.png", "phone-4-item.png"})
        QVERIFY2(QFileInfo::exists(shots + QLatin1Char('/') + QLatin1String(shot)), shot);
    // stop() sends SIGTERM and returns 0 only when the server ended normally with exit code 0.
    QCOMPARE(server.stop(), 0);
}

QTEST_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
