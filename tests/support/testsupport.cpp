#include "testsupport.h"

#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "core/clock.h"
#include "core/digitcodec.h"
#include "core/globals.h"
#include "core/modal.h"
#include "core/settingsstore.h"
#include "data/libdm.h"

QMessageBox::StandardButton ScriptedMessages::show(const MessageRequest& request) {
    shown << request;
    if (!answers.isEmpty()) return answers.takeFirst();
    return request.defaultButton;
}

QStringList ScriptedMessages::texts() const {
    QStringList all;
    for (const auto& m : shown) all << m.text;
    return all;
}

TestWorld::TestWorld() {
    qputenv("LANYI_SETTINGS", settingsPath().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir() + QStringLiteral("/data")).toLocal8Bit());
    resetGlobals();
    Clock::unpin();
    Messages::install(&messages_);
    Modal::setHandler({});
    FileDialogs::setSaveHandler({});
}

TestWorld::~TestWorld() {
    closeDatabase();
    Messages::install(nullptr);
    Modal::setHandler({});
    FileDialogs::setSaveHandler({});
    Clock::unpin();
    resetGlobals();
}

QString TestWorld::settingsPath() const {
    return dir() + QStringLiteral("/settings.ini");
}

void TestWorld::writeSettings(const QString& odbcName, const QString& user,
                              const QString& password) {
    SettingsStore().write({{QStringLiteral("ODBCNAME"), odbcName},
                           {QStringLiteral("USERNAME"), EncodeDigits(user)},
                           {QStringLiteral("PASSWORD"), EncodeDigits(password)}});
}

QString TestWorld::dataSourceFor(Backend backend) {
    if (backend == Backend::Sqlite)
        return QStringLiteral("sqlite:") + dir() + QStringLiteral("/media.db");
    if (pgDatabase_.isEmpty()) return createServerDatabase(&pgDatabase_);
    QUrl url(testServerUri());
    url.setPath(QLatin1Char('/') + pgDatabase_);
    return url.toString();
}

TLibDM& TestWorld::openDatabase(Backend backend) {
    closeDatabase();
    const QUrl server(testServerUri());
    const QString source = dataSourceFor(backend);
    if (backend == Backend::Postgres)
        writeSettings(source, server.userName(), server.password());
    else
        writeSettings(source);
    dm_ = std::make_unique<TLibDM>();
    return *dm_;
}

void TestWorld::closeDatabase() {
    dm_.reset();
    if (!pgDatabase_.isEmpty()) {
        dropServerDatabase(pgDatabase_);
        pgDatabase_.clear();
    }
}

QString testServerUri() {
    return qEnvironmentVariable("LANYI_TEST_PG");
}

namespace {
QSqlDatabase adminConnection() {
    const QString name = QStringLiteral("lanyi_test_admin");
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
    const QUrl url(testServerUri());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    if (!db.open()) qFatal("cannot reach the test server: %s", qPrintable(db.lastError().text()));
    return db;
}
}  // namespace

QString createServerDatabase(QString* name) {
    *name = QStringLiteral("lanyi_t_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate() % 1000000);
    QSqlQuery q(adminConnection());
    if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(*name)))
        qFatal("cannot create a test database: %s", qPrintable(q.lastError().text()));
    QUrl url(testServerUri());
    url.setPath(QLatin1Char('/') + *name);
    return url.toString();
}

void dropServerDatabase(const QString& name) {
    QSqlQuery q(adminConnection());
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void addBackendRows() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

QVariant scalar(const QString& sql) {
    QSqlQuery q(TLibDM::LibDB());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

void execDirect(const QString& sql) {
    QSqlQuery q(TLibDM::LibDB());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QString focusAfterKeys(QWidget& screen, const QString& from, const QList<int>& keys) {
    if (!screen.isVisible()) {
        screen.show();
        if (!QTest::qWaitForWindowActive(&screen)) return QStringLiteral("(screen not active)");
    }
    auto* start = screen.findChild<QWidget*>(from);
    if (!start) return QStringLiteral("(no control %1)").arg(from);
    start->setFocus(Qt::OtherFocusReason);
    for (const int key : keys) {
        QWidget* focus = screen.focusWidget() ? screen.focusWidget() : &screen;
        QTest::keyClick(focus, Qt::Key(key));
    }
    QCoreApplication::processEvents();
    const QWidget* focus = screen.focusWidget();
    return focus ? focus->objectName() : QString();
}

RefusingTrigger::RefusingTrigger(Backend backend, const QString& table, const QString& event)
    : backend_(backend), name_(QStringLiteral("refuse_%1_%2").arg(table, event)), table_(table) {
    if (backend == Backend::Sqlite) {
        execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN "
                                  "SELECT RAISE(ABORT, 'refused by trigger'); END")
                       .arg(name_, event, table));
    } else {
        execDirect(
            QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                           "RAISE EXCEPTION 'refused by trigger'; END $$ LANGUAGE plpgsql"));
        execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW "
                                  "EXECUTE FUNCTION refuse_row()")
                       .arg(name_, event, table));
    }
}

RefusingTrigger::~RefusingTrigger() {
    if (!name_.isEmpty() && TLibDM::isOpen()) drop();
}

void RefusingTrigger::drop() {
    execDirect(backend_ == Backend::Sqlite
                   ? QStringLiteral("DROP TRIGGER %1").arg(name_)
                   : QStringLiteral("DROP TRIGGER %1 ON %2").arg(name_, table_));
    name_.clear();
}

QString pgCtl() {
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return versions.isEmpty()
               ? QString()
               : QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(versions.last());
}

int runPgCtl(const QString& dataDir, const QStringList& arguments) {
    QStringList command{pgCtl(), QStringLiteral("-D"), dataDir};
    command << arguments;
    if (geteuid() == 0)
        command =
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
            command;
    QProcess p;
    p.start(geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
    if (!p.waitForFinished(60000)) return -1;
    return p.exitCode();
}
