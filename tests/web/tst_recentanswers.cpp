#include <QTest>
#include <QThread>

#include "web/recentanswers.h"

// The answers kept for readers who search the same words at once: found
// while fresh, gone when stale, and a full store never refuses a new one.
class TestRecentAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshUntilTheirTimeIsUp();
    void aFullStoreMakesRoom();
};

void TestRecentAnswers::freshUntilTheirTimeIsUp() {
    RecentAnswers recent(150, 8);
    QVERIFY(!recent.find(QStringLiteral("/search?q=a")));
    recent.keep(QStringLiteral("/search?q=a"), "page a");
    QCOMPARE(recent.find(QStringLiteral("/search?q=a")), QByteArray("page a"));
    QVERIFY(!recent.find(QStringLiteral("/search?q=b")));
    recent.keep(QStringLiteral("/search?q=a"), "page a again");
    QCOMPARE(recent.find(QStringLiteral("/search?q=a")), QByteArray("page a again"));
    QTRY_VERIFY_WITH_TIMEOUT(!recent.find(QStringLiteral("/search?q=a")), 2000);
}

void TestRecentAnswers::aFullStoreMakesRoom() {
    RecentAnswers recent(60000, 3);
    for (const char* q : {"a", "b", "c", "d"})
        recent.keep(QStringLiteral("/search?q=") + QLatin1String(q), q);
    // Nothing had gone stale, so the store started again with the newest.
    QCOMPARE(recent.find(QStringLiteral("/search?q=d")), QByteArray("d"));
    QVERIFY(!recent.find(QStringLiteral("/search?q=a")));

    RecentAnswers shortLived(100, 2);
    shortLived.keep(QStringLiteral("old"), "old");
    QThread::msleep(150);
    shortLived.keep(QStringLiteral("fresh"), "fresh");
    shortLived.keep(QStringLiteral("newest"), "newest");
    // The stale answer made room; the fresh ones stay.
    QCOMPARE(shortLived.find(QStringLiteral("fresh")), QByteArray("fresh"));
    QCOMPARE(shortLived.find(QStringLiteral("newest")), QByteArray("newest"));
}

QTEST_GUILESS_MAIN(TestRecentAnswers)
#include "tst_recentanswers.moc"
