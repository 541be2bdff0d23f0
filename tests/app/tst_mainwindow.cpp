/*
 * Checks the main window TMediaMain and the plain helpers behind it with Qt Test. Each test gets a
 * fresh TestWorld from init and opens its database. It may insert an operator with rights through
 * addOperator. It installs a Modal handler before constructing TMediaMain, because the constructor
 * already runs the login dialog: the login code is set right after construction. The handler
 * records the class name and title of every modal dialog into shown and shownTitles, which the
 * tests compare afterwards. Helpers such as layoutTitle, enabledByRights, helpPagePath and
 * startFirstAvailable are called directly, without a window.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include "app/helpwindow.h"
#include "app/launcher.h"
#include "app/login.h"
#include "app/mainmenu.h"
#include "app/mediamain.h"
#include "app/titlelayout.h"
#include "catalogue/mediaman.h"
#include "core/globals.h"
#include "core/modal.h"
#include "support/testsupport.h"

// The main window: title layout, the menu states that logins and rights
// give, and which commands may run.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void titleLayout_data();
    void titleLayout();
    void smallWindowIsEnlarged();
    void menuAsDesigned();

    void rightsEnableMenus_data();
    void rightsEnableMenus();
    void nobodyLoggedIn();
    void logoutOffersLoginAgain();
    void exitButtonOnLaterLoginsEndsProgram();
    void shortcutUnderDisabledMenuDoesNothing();
    void catalogueOpenModes_data();
    void catalogueOpenModes();
    void functionKeyReleaseStaysWithItsWindow();
    void helpAndPrinterSetupInsideTheProgram();
    void adminCommandsOpenTheirScreens();
    void labelAndCardCommands_data();
    void labelAndCardCommands();
    void quitClosesWindow();
    void platformProgramStartedFromPath();
    void helpPageResolved();

private:
    // Every login dialog logs in with the given code and password; other
    // screens are recorded and closed.
    void answerLogins(const QString& code, const QString& password);
    void addOperator(const QList<int>& rights);
    // The catalogue's open mode that a command gave: the screen's title when
    // the screen was shown, else the hand-over text it was given.
    QString catalogueModeAfter(TMediaMain& window, const QString& command);

    // Recreated in init and reset in cleanup, so no test function sees another's database or
    // message log.
    std::unique_ptr<TestWorld> world;
    // Class names of the dialogs the handler saw, in order; tests clear it just before the command
    // under test so only that command's dialogs are compared.
    QStringList shown;
    // Kept in step with shown, one title per dialog; catalogueModeAfter reads its last entry.
    QStringList shownTitles;
    // Written by answerLogins' handler for each login dialog; init does not reset it, so tests
    // read it only after a login dialog has run.
    bool exitButtonShown = false;
    // When true, answerLogins' handler presses the login dialog's exit button instead of entering
    // code and password; init clears it.
    bool pressExit = false;
};

// Copies the picture beside the test executable only when it is missing there, so the copy made by
// one run is reused by later runs.
void TestMainWindow::initTestCase() {
    const QString picture = QCoreApplication::applicationDirPath() + "/corvane.jpg";
    if (!QFile::exists(picture))
        QVERIFY(QFile::copy(QFINDTESTDATA("../../resources/corvane.jpg"), picture));
}

void TestMainWindow::init() {
    world = std::make_unique<TestWorld>();
    shown.clear();
    shownTitles.clear();
    pressExit = false;
}

void TestMainWindow::cleanup() {
    world.reset();
}

// Replaces whatever handler was installed before. Code and password are captured by value so the
// handler outlives this call. Any dialog that is not a TLogin is rejected at once, after being
// recorded.
void TestMainWindow::answerLogins(const QString& code, const QString& password) {
    Modal::setHandler([this, code, password](QDialog& dialog) {
        shown << dialog.metaObject()->className();
        shownTitles << dialog.windowTitle();
        auto* login = qobject_cast<TLogin*>(&dialog);
        if (!login) return int(QDialog::Rejected);
        auto* exit = login->findChild<QPushButton*>("btExit");
        // Recorded before any click, so the visibility is what the login dialog offered, not what
        // it shows after the exit button is pressed.
        exitButtonShown = !exit->isHidden();
        if (pressExit) {
            exit->click();
            // The dialog's own result after the click is returned, so a refused password yields
            // whatever the login screen decided rather than a forced accept.
            return login->result();
        }
        login->findChild<QLineEdit*>("edCode")->setText(code);
        login->findChild<QLineEdit*>("edPass")->setText(password);
        login->findChild<QPushButton*>("btOk")->click();
        return login->result();
    });
}

// Inserts the user 'op' with password 'pw' and one lib_right row per code. An empty list leaves
// the operator with no rights, and a repeated code inserts a repeated row.
void TestMainWindow::addOperator(const QList<int>& rights) {
    execDirect(
        "insert into lib_user (us_code, us_pass, us_name, us_sign) "
        "values ('op', 'pw', '操作员', '1')");
    for (const int code : rights)
        execDirect(
            QString("insert into lib_right (rg_code, rg_menucode) values ('op', %1)").arg(code));
}

// Each row gives the window size handed in, the caption, whether this is a resize, and the
// expected window size and font size.
void TestMainWindow::titleLayout_data() {
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("onResize");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("pointSize");

    const QString title = "影音资料管理系统";
    // (W - 50) / 16, truncated
    QTest::newRow("1024 wide: 60 points")
        << QSize(1024, 768) << title << false << QSize(1024, 768) << 60;
    // (640 - 50) / 16 = 36.875, truncated to 36.
    QTest::newRow("design size") << QSize(640, 480) << title << false << QSize(640, 480) << 36;
    // The minimum-size step belongs to resizing only.
    QTest::newRow("narrow and low, at creation")
        << QSize(250, 150) << title << false << QSize(250, 150) << 12;
    // On resize 250x150 is raised to 400x300, and then (400 - 50) / 16 = 21.875 gives 21.
    QTest::newRow("narrow and low, resized")
        << QSize(250, 150) << title << true << QSize(400, 300) << 21;
    // A width under 300 is raised to 400, while a height of 600 is left alone.
    QTest::newRow("299 wide is widened")
        << QSize(299, 600) << title << true << QSize(400, 600) << 21;
    // Width 300 is kept, so (300 - 50) / 16 = 15.625 gives 15, while height 199 is raised to 300.
    QTest::newRow("300 wide stays") << QSize(300, 199) << title << true << QSize(300, 300) << 15;
    // Blanks around the caption count at creation and are trimmed on resize.
    QTest::newRow("blanks counted at creation")
        << QSize(1024, 768) << " " + title + " " << false << QSize(1024, 768) << 54;
    // Once trimmed, the caption gives the same 60 points as the bare caption in the first row.
    QTest::newRow("blanks trimmed on resize")
        << QSize(1024, 768) << " " + title + " " << true << QSize(1024, 768) << 60;
}

// The measure function makes label size depend only on point size, so the expected positions can
// be computed from the row. For 1024x768 at 60 points the label is 960x120. The background is
// QRect(5, 2, 1006, 718). The title sits at ((1024 - 960) / 2, (708 - 120) * 6 / 7) = (32, 504),
// and the highlight at (29, 501).
void TestMainWindow::titleLayout() {
    QFETCH(QSize, given);
    QFETCH(QString, caption);
    QFETCH(bool, onResize);
    QFETCH(QSize, window);
    QFETCH(int, pointSize);
    // A label 16 points wide and 2 high per point of font size.
    const auto measure = [](int points) { return QSize(16 * points, 2 * points); };
    const TitleLayout layout =
        layoutTitle(given.width(), given.height(), caption, onResize, measure);
    QCOMPARE(layout.window, window);
    QCOMPARE(layout.pointSize, pointSize);
    const int W = window.width();
    const int H = window.height();
    QCOMPARE(layout.background, QRect(5, 2, W - 18, H - 50));
    const QSize label = measure(pointSize);
    QCOMPARE(layout.title, QPoint((W - label.width()) / 2, ((H - 60) - label.height()) * 6 / 7));
    QCOMPARE(layout.highlight, layout.title - QPoint(3, 3));
}

// Runs the same layout through real widgets. The font size follows the frame width, since
// frameGeometry includes the window frame.
void TestMainWindow::smallWindowIsEnlarged() {
    world->openDatabase();
    answerLogins("", "");
    TMediaMain window;
    window.showNormal();
    window.resize(1024, 700);
    QCOMPARE(window.lbSchool1->font().pointSize(), (window.frameGeometry().width() - 50) / 16);
    QCOMPARE(window.lbSchool2->pos(), window.lbSchool1->pos() - QPoint(3, 3));
    // Shrinking below the minimum takes the resize path, so the frame ends up at 400x300, with 21
    // points and the background rectangle 382x250.
    window.resize(250, 150);
    QCOMPARE(window.frameGeometry().size(), QSize(400, 300));
    QCOMPARE(window.lbSchool1->font().pointSize(), 21);
    QCOMPARE(window.imgBack->geometry(), QRect(5, 2, 400 - 18, 300 - 50));
    QVERIFY(!window.imgBack->pixmap().isNull());
}

// Every entry in mainMenuEntries must resolve through command(name) with the listed Tag property,
// text and shortcut. A caption of "-" must produce a separator.
void TestMainWindow::menuAsDesigned() {
    world->openDatabase();
    answerLogins("", "");
    TMediaMain window;
    for (const MenuEntry& entry : mainMenuEntries()) {
        const QAction* action = window.command(entry.name);
        QVERIFY2(action, qPrintable(entry.name));
        QCOMPARE(action->property("Tag").toInt(), entry.tag);
        QCOMPARE(action->isSeparator(), entry.caption == "-");
        if (!action->isSeparator()) QCOMPARE(action->text(), entry.caption);
        QCOMPARE(action->shortcut(), QKeySequence(entry.shortcut));
    }
    QCOMPARE(window.command("ms_man")->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(window.command("h_about")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    QStringList buttons;
    // Separators become "|" and other buttons become objectName:toolTip, so both the order and the
    // grouping of the toolbar are compared as one string.
    for (QAction* action : window.ToolBar1->actions())
        buttons << (action->isSeparator() ? "|" : action->objectName() + ":" + action->toolTip());
    QCOMPARE(buttons.join(' '),
             QString("tbtLogin:用户登录 tbtLogout:用户退出登录 | tbtYingYin:影音资料管理 "
                     "tbtYingYinF:影音资料查询 | tbtUser:操作用户管理 | tbtAbout:关于... | "
                     "tbtCal:计算器"));
    // Each button has its own picture for the disabled look.
    const QIcon icon = window.command("tbtLogout")->icon();
    QVERIFY(icon.pixmap(16, QIcon::Disabled).toImage() != icon.pixmap(16).toImage());
}

// The commands whose state the rights decide.
static const QStringList kRightsControlled = {
    "m_yingyin",  "ms_man",      "ms_find",    "ms_import", "N33",         "ms_printqd", "ms_printml",
    "ms_printbq", "ms_printkp",  "ms_printtm", "N8",          "ms_notepad", "m_search",
    "weihu",      "mw_yyleibie", "w_canshu",   "N12",         "w_backup",   "w_zhengli",
    "N3",         "w_yonghu",    "tbtYingYin", "tbtYingYinF", "tbtUser"};

// Rows map right codes to the commands they enable. The last row's list order does not matter,
// since it is checked with contains and compared as a set.
void TestMainWindow::rightsEnableMenus_data() {
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<QStringList>("enabled");
    const QStringList catalogue = {"m_yingyin",  "ms_man",     "ms_find",    "ms_import", "N33",
                                   "ms_printqd", "ms_printml", "ms_printbq", "ms_printkp",
                                   "ms_printtm", "N8",         "ms_notepad", "tbtYingYin",
                                   "tbtYingYinF"};
    QTest::newRow("no rights") << QList<int>{} << QStringList{};
    QTest::newRow("1000 catalogue") << QList<int>{1000} << catalogue;
    QTest::newRow("8000 only: query menu, no catalogue buttons")
        << QList<int>{8000} << QStringList{"m_search"};
    QTest::newRow("9700 only") << QList<int>{9700}
                               << QStringList{"weihu", "mw_yyleibie", "w_canshu"};
    QTest::newRow("9800 only") << QList<int>{9800} << QStringList{"weihu", "w_backup", "w_zhengli"};
    QTest::newRow("9900 only") << QList<int>{9900} << QStringList{"weihu", "w_yonghu", "tbtUser"};
    QTest::newRow("9000 gives the menu and its separators")
        << QList<int>{9000} << QStringList{"weihu", "N12", "N3"};
    // 9500 enables the maintenance menu itself but none of its items or separators.
    QTest::newRow("9500 opens the menu only") << QList<int>{9500} << QStringList{"weihu"};
    QTest::newRow("9999 is past the maintenance range") << QList<int>{9999} << QStringList{};
    QTest::newRow("unknown code") << QList<int>{4711} << QStringList{};
    QTest::newRow("everything") << QList<int>{9900, 9800, 9700, 9000, 8000, 1000}
                                << catalogue + QStringList{"m_search",  "weihu", "mw_yyleibie",
                                                           "w_canshu",  "N12",   "w_backup",
                                                           "w_zhengli", "N3",    "w_yonghu",
                                                           "tbtUser"};
}

// Checks the live window against the row, and also checks the plain enabledByRights function on
// the same codes.
void TestMainWindow::rightsEnableMenus() {
    QFETCH(QList<int>, rights);
    QFETCH(QStringList, enabled);
    world->openDatabase();
    addOperator(rights);
    answerLogins("op", "pw");
    TMediaMain window;
    QCOMPARE(globals().login.code, QString("op"));
    QCOMPARE(globals().login.name, QString("操作员"));
    for (const QString& name : kRightsControlled)
        QVERIFY2(window.command(name)->isEnabled() == enabled.contains(name), qPrintable(name));
    QCOMPARE(enabledByRights(rights), QSet<QString>(enabled.begin(), enabled.end()));
    // Logged in: logout and password change instead of login and quit.
    for (const char* name : {"x_logout", "x_passwd", "tbtLogout", "x_chinese", "s_jsq", "h_help",
                             "h_about", "tbtAbout", "tbtCal"})
        QVERIFY2(window.commandAllowed(name), name);
    for (const char* name : {"x_login", "tbtLogin", "x_quit"})
        QVERIFY2(!window.commandAllowed(name), name);
    // An item runs only under an enabled menu.
    QCOMPARE(window.commandAllowed("w_backup"), enabled.contains("w_backup"));
    // ms_gdzc is not in kRightsControlled; whether it may run follows its menu, m_search, which
    // only 8000 enables.
    QCOMPARE(window.commandAllowed("ms_gdzc"), enabled.contains("m_search"));
}

// The operator holds every right, but the wrong password leaves nobody logged in. The window must
// then allow only the system, help and calculator commands.
void TestMainWindow::nobodyLoggedIn() {
    world->openDatabase();
    addOperator({1000, 8000, 9000, 9700, 9800, 9900});
    answerLogins("op", "wrong");
    TMediaMain window;
    QVERIFY(globals().login.code.isEmpty());
    QStringList allowed;
    // Separator entries and nameless toolbar entries are skipped. Menu entries come before toolbar
    // entries, so the expected list is order sensitive.
    for (const MenuEntry& entry : mainMenuEntries())
        if (entry.caption != "-" && window.commandAllowed(entry.name)) allowed << entry.name;
    for (const ToolButtonEntry& entry : toolBarEntries())
        if (!entry.name.isEmpty() && window.commandAllowed(entry.name)) allowed << entry.name;
    QCOMPARE(allowed, (QStringList{"xitong", "x_login", "x_chinese", "s_datetime", "s_printer",
                                   "s_jsq", "x_quit", "help", "h_help", "h_about", "tbtLogin",
                                   "tbtAbout", "tbtCal"}));
}

// Logging out shows the login dialog again, exactly once. Answering it with a wrong password
// leaves nobody logged in, with that login's exit button visible.
void TestMainWindow::logoutOffersLoginAgain() {
    world->openDatabase();
    addOperator({1000, 8000, 9900});
    answerLogins("op", "pw");
    TMediaMain window;
    QVERIFY(window.commandAllowed("ms_man"));
    shown.clear();
    answerLogins("op", "wrong");
    window.command("x_logout")->trigger();
    QCOMPARE(shown, QStringList{"TLogin"});
    QVERIFY(exitButtonShown);
    QVERIFY(globals().login.code.isEmpty());
    for (const char* name : {"m_yingyin", "m_search", "weihu", "tbtYingYin", "tbtYingYinF",
                             "tbtUser", "x_logout", "x_passwd", "tbtLogout"})
        QVERIFY2(!window.commandAllowed(name), name);
    QVERIFY(window.commandAllowed("x_login"));
    QVERIFY(window.commandAllowed("x_quit"));
    // Logging in again from the toolbar restores the operator's menus.
    answerLogins("op", "pw");
    window.command("tbtLogin")->trigger();
    QVERIFY(window.commandAllowed("ms_man"));
    QVERIFY(window.commandAllowed("ms_gdzc"));
}

// The login run by the constructor hides the exit button, while logins started from x_login show
// it. Pressing it there hides the main window.
void TestMainWindow::exitButtonOnLaterLoginsEndsProgram() {
    world->openDatabase();
    answerLogins("nobody", "");
    TMediaMain window;
    QVERIFY(!exitButtonShown);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.command("x_login")->trigger();
    QVERIFY(exitButtonShown);
    QVERIFY(window.isVisible());
    pressExit = true;
    window.command("x_login")->trigger();
    QVERIFY(!window.isVisible());
}

// handOver is set to a marker, and the marker unchanged together with no dialog shown means no
// command ran.
void TestMainWindow::shortcutUnderDisabledMenuDoesNothing() {
    world->openDatabase();
    addOperator({1000});
    answerLogins("op", "pw");
    TMediaMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    shown.clear();
    // F3 is the query item of the query menu, which 1000 does not open.
    globals().handOver = "untouched";
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(globals().handOver, QString("untouched"));
    QVERIFY(shown.isEmpty());
    // However the platform routes the key, the item itself refuses to run.
    QVERIFY(window.command("ms_gdzc")->isEnabled());
    // Triggering the action directly bypasses key routing and still must not run, because its menu
    // is disabled.
    window.command("ms_gdzc")->trigger();
    QCOMPARE(globals().handOver, QString("untouched"));
    QVERIFY(shown.isEmpty());
    // F2 under the enabled catalogue menu runs.
    QTest::keyClick(&window, Qt::Key_F2);
    // Opening the catalogue either shows a TMediaMan screen through Modal or empties handOver, so
    // either counts as having run.
    QVERIFY(shown.contains("TMediaMan") || globals().handOver.isEmpty());
}

// The edit commands hand over an empty mode, and the find and query commands hand over VIEWONLY.
void TestMainWindow::catalogueOpenModes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("mode");
    QTest::newRow("ms_man") << "ms_man"
                            << "";
    QTest::newRow("tbtYingYin") << "tbtYingYin"
                                << "";
    QTest::newRow("ms_find") << "ms_find"
                             << "VIEWONLY";
    QTest::newRow("ms_gdzc") << "ms_gdzc"
                             << "VIEWONLY";
    QTest::newRow("tbtYingYinF") << "tbtYingYinF"
                                 << "VIEWONLY";
}

// The marker survives when the command neither shows the screen nor sets handOver, so the returned
// "untouched" fails the comparison. A shown screen is judged by its title.
QString TestMainWindow::catalogueModeAfter(TMediaMain& window, const QString& command) {
    shown.clear();
    shownTitles.clear();
    globals().handOver = "untouched";
    window.command(command)->trigger();
    if (shown.contains("TMediaMan")) return shownTitles.last() == "影音资料查询" ? "VIEWONLY" : "";
    return globals().handOver;
}

void TestMainWindow::catalogueOpenModes() {
    QFETCH(QString, command);
    QFETCH(QString, mode);
    world->openDatabase();
    // 1000 and 8000 together enable both the catalogue and the query menus, so every command in
    // the rows may run.
    addOperator({1000, 8000});
    answerLogins("op", "pw");
    TMediaMain window;
    QCOMPARE(catalogueModeAfter(window, command), mode);
}

// F2 opens the catalogue on its press; the release of that F2 reaches the
// new screen and must not start an Add there. The screen's own F2 does.
void TestMainWindow::functionKeyReleaseStaysWithItsWindow() {
    world->openDatabase();
    addOperator({1000});
    answerLogins("op", "pw");
    TMediaMain window;
    // Both flags start opposite to what is expected, so the test fails if the handler never runs.
    bool addingAfterForeignRelease = true;
    bool addingAfterOwnKey = false;
    // Installed after the constructor's login has already been answered by answerLogins, so this
    // handler only has to deal with the catalogue screen.
    Modal::setHandler([&](QDialog& dialog) {
        shown << dialog.metaObject()->className();
        auto* screen = qobject_cast<TMediaMan*>(&dialog);
        if (!screen) return int(QDialog::Rejected);
        screen->show();
        // If the screen never becomes active, rejecting leaves addingAfterOwnKey false, and the
        // test fails instead of sending keys to a hidden window.
        if (!QTest::qWaitForWindowActive(screen)) return int(QDialog::Rejected);
        QWidget* focus = screen->focusWidget() ? screen->focusWidget() : screen;
        QTest::keyRelease(focus, Qt::Key_F2);
        addingAfterForeignRelease = screen->adding();
        QTest::keyClick(screen->focusWidget() ? screen->focusWidget() : screen, Qt::Key_F2);
        addingAfterOwnKey = screen->adding();
        return int(QDialog::Rejected);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Only the press is sent: the modal screen runs inside that press, and the handler itself
    // delivers the matching release to the screen.
    QTest::keyPress(&window, Qt::Key_F2);
    QCOMPARE(shown.last(), QString("TMediaMan"));
    QVERIFY(!addingAfterForeignRelease);
    QVERIFY(addingAfterOwnKey);
}

// Help and the printer settings open inside the program: no browser or
// control panel is needed.
void TestMainWindow::helpAndPrinterSetupInsideTheProgram() {
    world->openDatabase();
    answerLogins("", "");
    TMediaMain window;
    QString helpTitle;
    QString helpText;
    bool pageSetup = false;
    Modal::setHandler([&](QDialog& dialog) {
        if (auto* help = qobject_cast<THelpWindow*>(&dialog)) {
            helpTitle = help->windowTitle();
            helpText = help->browser()->toPlainText();
        }
        pageSetup = pageSetup || qobject_cast<QPageSetupDialog*>(&dialog);
        return int(QDialog::Rejected);
    });
    // The help page is written into a temporary working directory, which helpPagePath consults, as
    // helpPageResolved shows.
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(working.path());
    QDir(working.path()).mkpath("Help");
    QFile page(working.filePath("Help/Index.htm"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>操作说明</h1><p>按F2增加一条记录。</p></body></html>");
    page.close();
    window.command("h_help")->trigger();
    window.command("s_printer")->trigger();
    // The working directory is restored before any comparison, since a failing QCOMPARE returns
    // from the function at once.
    QDir::setCurrent(previous);
    QCOMPARE(helpTitle, QString("帮助索引"));
    QVERIFY2(helpText.contains("按F2增加一条记录。"), qPrintable(helpText));
    QVERIFY(pageSetup);
}

// 9000 and 9800 enable the maintenance menu and w_backup, and 1000 enables ms_notepad.
void TestMainWindow::adminCommandsOpenTheirScreens() {
    world->openDatabase();
    addOperator({1000, 9000, 9800});
    answerLogins("op", "pw");
    TMediaMain window;
    shown.clear();
    window.command("w_backup")->trigger();
    window.command("ms_notepad")->trigger();
    QCOMPARE(shown, QStringList({"TBackUp", "TNotePad"}));
    QCOMPARE(window.command("ms_notepad")->shortcut(), QKeySequence(Qt::Key_F12));
    // world->messages() records the texts of message boxes and supplies the queued answers; No is
    // queued for the question w_zhengli asks, and only that text is compared.
    world->messages().clear();
    world->messages().answers << QMessageBox::No;
    window.command("w_zhengli")->trigger();
    QCOMPARE(world->messages().texts(),
             QStringList{"您确定要整理数据库吗？系统将删除表中的空记录及其他一些处理！"});
}

// Each print item and its N-named counterpart must open the same screen class.
void TestMainWindow::labelAndCardCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("screen");
    QTest::newRow("ms_printbq") << "ms_printbq"
                                << "TPrtNoTS";
    QTest::newRow("N14") << "N14"
                         << "TPrtNoTS";
    QTest::newRow("ms_printkp") << "ms_printkp"
                                << "TPrtBookCard";
    QTest::newRow("N15") << "N15"
                         << "TPrtBookCard";
    QTest::newRow("ms_printtm") << "ms_printtm"
                                << "TPrtTiaoMa";
    QTest::newRow("N16") << "N16"
                         << "TPrtTiaoMa";
}

void TestMainWindow::labelAndCardCommands() {
    QFETCH(QString, command);
    QFETCH(QString, screen);
    world->openDatabase();
    addOperator({1000, 8000});
    answerLogins("op", "pw");
    TMediaMain window;
    shown.clear();
    window.command(command)->trigger();
    QCOMPARE(shown, QStringList{screen});
}

void TestMainWindow::quitClosesWindow() {
    world->openDatabase();
    answerLogins("", "");
    TMediaMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.command("x_quit")->trigger();
    QVERIFY(!window.isVisible());
}

// The script writes its arguments to the mark file. PATH is narrowed to the temporary directory,
// so only this script can be found.
void TestMainWindow::platformProgramStartedFromPath() {
    // A calculator stand-in that leaves a mark when it runs.
    QTemporaryDir bin;
    const QString mark = bin.filePath("ran");
    QFile script(bin.filePath("galculator"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$@\" > %1\n").arg(mark).toLocal8Bit());
    script.close();
    // Without the owner execute bit the program could not be started, and startFirstAvailable
    // would not report it as started.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    const bool started = startFirstAvailable(calculatorPrograms());
    const bool nothingStarted = !startFirstAvailable(dateFormatPrograms());
    // PATH is restored before any check, so a failed check cannot leave it narrowed for later
    // tests.
    qputenv("PATH", path);
    QVERIFY(started);
    QVERIFY(nothingStarted);
    // The program starts asynchronously, so the mark file is polled until it appears rather than
    // checked once.
    QTRY_VERIFY(QFile::exists(mark));
}

// With an empty working directory, helpPagePath gives the page beside the program if it exists, or
// an empty string. Once Help/Index.htm exists in the working directory, that page is returned
// instead. Both results are compared as absolute paths.
void TestMainWindow::helpPageResolved() {
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(working.path());
    const QString besideProgram =
        QFileInfo(QCoreApplication::applicationDirPath() + "/Help/Index.htm").absoluteFilePath();
    const QString fromProgramFolder = helpPagePath();
    QDir(working.path()).mkpath("Help");
    QFile page(working.filePath("Help/Index.htm"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    const QString fromWorkingDir = helpPagePath();
    QDir::setCurrent(previous);
    QCOMPARE(fromWorkingDir, QFileInfo(page).absoluteFilePath());
    QCOMPARE(fromProgramFolder, QFile::exists(besideProgram) ? besideProgram : QString());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
