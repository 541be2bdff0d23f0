/*
 * Exercises program start-up through startProgram and the main window's constructor, with a fresh
 * TestWorld for each test. The modal hook installed by init cancels every dialog, recording its
 * class name and whether a login offered its exit button, so a start that would wait for input
 * returns instead. Connection tests write settings, then check which window comes back and what
 * reaches the log. Preparation tests build TMediaMain on an open database and read back the tables
 * and globals it set. Scoped blocks destroy each main window before the next one is built, so
 * every construction runs its preparation again.
 */
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/dbpara.h"
#include "app/login.h"
#include "app/mediamain.h"
#include "app/newdatabase.h"
#include "app/startup.h"
#include "core/clock.h"
#include "core/digitcodec.h"
#include "core/flash.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/modal.h"
#include "core/settingsstore.h"
#include "data/datasource.h"
#include "data/libdm.h"
#include "data/passwords.h"
#include "support/testsupport.h"

// Start-up: which window the program opens, and the rows the main window
// gives a new database.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void connectedStartOpensMainWindow();
    void failedConnectionOpensSettingsAlone_data();
    void failedConnectionOpensSettingsAlone();
    void settingsOptionOpensSettingsDirectly();
    void captionsLeftAsScreensSetThem();

    void firstStartCreatesRows_data();
    void firstStartCreatesRows();
    void systemPasswordFromSettings();
    void schoolNameInCaption();
    void databaseErrorEndsPreparation();

private:
    // Cancels every login dialog and records the screens shown.
    void cancelLogins();

    std::unique_ptr<TestWorld> world;
    QStringList shownDialogs;
    // Updated by the modal hook each time a login dialog appears.
    bool exitButtonShown = false;
};

void TestStartup::initTestCase() {
    // The main window loads its background from the program's folder.
    const QString picture = QCoreApplication::applicationDirPath() + "/corvane.jpg";
    // Copied only when it is missing, so later runs reuse the file.
    if (!QFile::exists(picture))
        QVERIFY(QFile::copy(QFINDTESTDATA("../../resources/corvane.jpg"), picture));
}

void TestStartup::init() {
    world = std::make_unique<TestWorld>();
    shownDialogs.clear();
    // Installed for each test, so shownDialogs fills only with this test's dialogs.
    cancelLogins();
}

void TestStartup::cleanup() {
    world.reset();
}

void TestStartup::cancelLogins() {
    Modal::setHandler([this](QDialog& dialog) {
        shownDialogs << dialog.metaObject()->className();
        // Uses isHidden rather than isVisible, because the dialog is never shown and no widget of
        // an unshown window counts as visible.
        if (auto* login = qobject_cast<TLogin*>(&dialog))
            exitButtonShown = !login->findChild<QPushButton*>("btExit")->isHidden();
        return int(QDialog::Rejected);
    });
}

void TestStartup::connectedStartOpensMainWindow() {
    world->writeSettings("sqlite:" + world->dir() + "/media.db");
    // false requests a normal start rather than the settings option tested further down.
    StartedProgram started = startProgram(false);
    QVERIFY(started.dataModule);
    QVERIFY(qobject_cast<TMediaMain*>(started.window.get()));
    QVERIFY(TLibDM::isOpen());
    // Exactly one dialog appears: the start-up login, shown once the database has opened.
    QCOMPARE(shownDialogs, QStringList{"TLogin"});
    QVERIFY(!exitButtonShown);
    QVERIFY(!globals().startupLogin);
    QVERIFY(started.window->windowState() & Qt::WindowMaximized);
    // The caption ends with the school name, which is empty here because the settings hold none.
    QCOMPARE(started.window->windowTitle(), QString("澜驿影音资料管理系统 -- "));
    QVERIFY(started.window->findChildren<TFlash*>().isEmpty());
}

void TestStartup::failedConnectionOpensSettingsAlone_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("unknown data source") << "unknown";
    QTest::newRow("server not running") << "server down";
    QTest::newRow("empty data source name") << "empty";
    QTest::newRow("login name not digit-encoded") << "malformed";
    QTest::newRow("login refused by the server") << "refused";
}

void TestStartup::failedConnectionOpensSettingsAlone() {
    QFETCH(QString, failure);
    QString password = "secret";  // nor its digit encoding goes to the log
    if (failure == "unknown") {
        world->writeSettings("NoSuchSource", "lanyi", password);
    } else if (failure == "server down") {
        world->writeSettings("postgresql://127.0.0.1:1/media", "lanyi", password);
    } else if (failure == "empty") {
        world->writeSettings("", "lanyi", password);
    } else if (failure == "malformed") {
        world->writeSettings("sqlite:" + world->dir() + "/media.db", "lanyi", password);
        // Keeps a valid data source but replaces the stored user name with a value that the row's
        // name calls not digit-encoded.
        QVERIFY(SettingsStore().write({{"USERNAME", "34a3"}}));
    } else {
        LANYI_REQUIRE_SERVER(Backend::Postgres);
        // A database that exists, reached as the test server's user with a wrong password.
        const QUrl server(testServerUri());
        const QUrl database(world->dataSourceFor(Backend::Postgres));
        // The password the log must not reveal is now the wrong one actually sent.
        password = server.password() + "-wrong";
        world->writeSettings(database.toString(QUrl::RemoveUserInfo), server.userName(), password);
    }
    QVERIFY(installLogging(world->dir()));
    StartedProgram started = startProgram(false);
    removeLogging();

    // Support reads why; nobody reads a password.
    QFile log(world->dir() + "/" + kLogFileName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(logged.contains("W lanyi.startup: database connection failed: "), qPrintable(logged));
    // The plain password, its digit encoding and the malformed user name are each searched for in
    // the whole log.
    for (const QString& secret : {password, EncodeDigits(password), QString("34a3")})
        QVERIFY2(!logged.contains(secret), qPrintable(logged));

    QVERIFY(!started.dataModule);
    QVERIFY(qobject_cast<TDbPara*>(started.window.get()));
    QVERIFY(!TLibDM::isOpen());
    QCOMPARE(started.window->findChild<QLabel*>("lbMessage1")->text(),
             QString("数据库连接出错！！！"));
    // The failure shows only in the settings window's label, never as a message box.
    QVERIFY2(world->messages().shown.isEmpty(), qPrintable(world->messages().texts().join('|')));
    // No login is offered when the connection fails.
    QVERIFY(shownDialogs.isEmpty());
}

void TestStartup::settingsOptionOpensSettingsDirectly() {
    world->writeSettings("sqlite:" + world->dir() + "/media.db");
    // true asks for the settings window without connecting, so no data module is created.
    StartedProgram started = startProgram(true);
    QVERIFY(!started.dataModule);
    QVERIFY(qobject_cast<TDbPara*>(started.window.get()));
    // Nothing failed: the window does not say so.
    QCOMPARE(started.window->findChild<QLabel*>("lbMessage1")->text(),
             QString("设置数据库连接参数"));
    // The SQLite file named in the settings is not created, showing that no connection was opened.
    QVERIFY(!QFile::exists(world->dir() + "/media.db"));
}

void TestStartup::captionsLeftAsScreensSetThem() {
    // Desktop platforms append an application display name to every window and
    // message caption ("提示信息 — ..."); the program sets none.
    prepareApplication();
    // A display name equal to the plain application name means no separate display name was set.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(QCoreApplication::organizationName(), QString("CorvaneSoft"));
}

void TestStartup::firstStartCreatesRows_data() {
    // One data row per database backend.
    addBackendRows();
}

void TestStartup::firstStartCreatesRows() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Pinned so the new user's creation date can be compared exactly.
    Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    {
        TMediaMain first;
        // An empty parameter table produces this prompt once while the main window is being built.
        QCOMPARE(world->messages().texts(),
                 QStringList{"有关参数没有设定，请先在'参数设置'中修改"});
        QCOMPARE(world->messages().shown.first().caption, QString("提示信息"));
    }
    QCOMPARE(scalar("select count(*) from lib_canshub").toInt(), 1);
    QCOMPARE(scalar("select cs_bkpath from lib_canshub").toString(), defaultBackupFolder());
    QCOMPARE(globals().backupFolder, defaultBackupFolder());
    QVERIFY(defaultBackupFolder().endsWith("/CorvaneSoft/Media/backup/"));
    QCOMPARE(scalar("select count(*) from lib_user").toInt(), 1);
    const QString stored = scalar("select us_pass from lib_user where us_code='system'").toString();
    QVERIFY(Passwords::isHash(stored));
    // The password is stored as a hash that verifies against the default system password.
    QVERIFY(Passwords::verify(stored, kDefaultSystemPassword));
    QCOMPARE(scalar("select us_name from lib_user").toString(), QString("系统管理员"));
    QCOMPARE(scalar("select us_sign from lib_user").toString(), QString("1"));
    QCOMPARE(scalar("select us_cdate from lib_user").toDate(), QDate(2026, 3, 9));
    QCOMPARE(scalar("select count(*) from lib_right").toInt(), 1);
    // The system user receives the single right 9900.
    QCOMPARE(scalar("select rg_menucode from lib_right where rg_code='system'").toInt(), 9900);

    // Second start: nothing asked, nothing added.
    world->messages().clear();
    // Changing the stored path shows that a second start reads it back into globals instead of
    // writing the default again.
    execDirect("update lib_canshub set cs_bkpath='/srv/backup/'");
    { TMediaMain second; }
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(globals().backupFolder, QString("/srv/backup/"));
    QCOMPARE(scalar("select count(*) from lib_canshub").toInt(), 1);
    QCOMPARE(scalar("select count(*) from lib_user").toInt(), 1);
    QCOMPARE(scalar("select count(*) from lib_right").toInt(), 1);

    // A removed right does not come back.
    execDirect("delete from lib_right");
    { TMediaMain third; }
    // A third start neither restores the deleted right nor rewrites the stored password hash.
    QCOMPARE(scalar("select count(*) from lib_right").toInt(), 0);
    QCOMPARE(scalar("select us_pass from lib_user").toString(), stored);
}

void TestStartup::systemPasswordFromSettings() {
    world->openDatabase();
    // The SYSTEMPASS setting takes the place of the default password for the system user.
    QVERIFY(SettingsStore().write({{"SYSTEMPASS", "s3cret"}}));
    { TMediaMain window; }
    const QString stored = scalar("select us_pass from lib_user where us_code='system'").toString();
    QVERIFY(Passwords::verify(stored, "s3cret"));
    QVERIFY(!Passwords::verify(stored, kDefaultSystemPassword));
}

void TestStartup::schoolNameInCaption() {
    world->openDatabase();
    // The padded values show that both settings are trimmed before use.
    QVERIFY(SettingsStore().write({{"SCHOOLNAME", " 澜驿中学 "}, {"INPUTTYPE", " fcitx5 "}}));
    TMediaMain window;
    QCOMPARE(window.windowTitle(), QString("澜驿影音资料管理系统 -- 澜驿中学"));
    QCOMPARE(globals().schoolName, QString("澜驿中学"));
    // The default input method chosen in an earlier run.
    QCOMPARE(globals().inputMethodName, QString("fcitx5"));
}

void TestStartup::databaseErrorEndsPreparation() {
    world->openDatabase();
    // Removing the parameter table makes the main window's preparation fail.
    execDirect("drop table lib_canshub");
    TMediaMain window;
    QCOMPARE(world->messages().shown.size(), 1);
    // The general error display, captioned with the program's title.
    QCOMPARE(world->messages().shown.first().caption, QString("澜驿影音资料管理系统"));
    QCOMPARE(world->messages().shown.first().icon, QMessageBox::Critical);
    QVERIFY(shownDialogs.isEmpty());  // the start-up login did not run
    // Preparation stops before the system user is created.
    QCOMPARE(scalar("select count(*) from lib_user").toInt(), 0);
    QVERIFY(!globals().startupLogin);
    QVERIFY(window.findChildren<TFlash*>().isEmpty());
    // After the failure these commands stay disallowed, while the ones in the next list, such as
    // logging in and quitting, stay allowed.
    for (const char* name : {"m_yingyin", "m_search", "weihu", "x_passwd", "x_logout", "tbtYingYin",
                             "tbtYingYinF", "tbtUser", "tbtLogout", "w_yonghu", "ms_man"})
        QVERIFY2(!window.commandAllowed(name), name);
    for (const char* name : {"x_login", "tbtLogin", "x_quit", "x_chinese", "h_about", "tbtCal"})
        QVERIFY2(window.commandAllowed(name), name);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
