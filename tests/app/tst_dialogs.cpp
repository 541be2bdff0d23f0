/*
 * Drives the shell's login, password change, connection settings, input method and about dialogs
 * through their named child controls, with the messages they raise recorded by TestWorld. Login
 * tests seed lib_user through addUser. They read the outcome from globals().login, the last
 * message and whether QDialog::finished fired. Password tests then check what us_pass holds,
 * through Passwords and checkLogin. Connection settings and input method tests read back the
 * SettingsStore, whose file LANYI_SETTINGS can move. init gives each test a new TestWorld and
 * cleanup drops it.
 */
#include <sodium.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/aboutbox.h"
#include "app/chgpass.h"
#include "app/chinese.h"
#include "app/dbpara.h"
#include "app/login.h"
#include "core/digitcodec.h"
#include "core/globals.h"
#include "core/inputmethod.h"
#include "core/settingsstore.h"
#include "data/account.h"
#include "data/passwords.h"
#include "support/testsupport.h"

// The shell's dialogs: login, password change, connection settings, input
// method and about box, driven through their controls.
class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void loginOpening();
    void loginRefusals_data();
    void loginRefusals();
    void threeMixedFailuresCloseTheDialog();
    void wrongTwiceThenRight();
    void legacyPlainPasswordUpgraded();
    void enterMovesFocus();
    void passwordsShowStars_data();
    void passwordsShowStars();
    void dialogKeys_data();
    void dialogKeys();

    void passwordChange();
    void passwordChangeRefusals_data();
    void passwordChangeRefusals();

    void connectionSettingsSave();
    void connectionSettingsOpening_data();
    void connectionSettingsOpening();
    void connectionSettingsPasswords_data();
    void connectionSettingsPasswords();
    void connectionSettingsUnwritable();
    void connectionSettingsExit_data();
    void connectionSettingsExit();

    void inputMethodChoice();
    void inputMethodChoiceUnwritable();
    void enterChoosesFromOpenList();
    void aboutBox();

private:
    // Holds what one press of btOk produced: the last message text, or empty if none, and whether
    // the dialog finished.
    struct Press {
        QString message;
        bool closed;
    };
    // Types a code and password into the dialog and presses btOk.
    Press pressOk(TLogin& dialog, const QString& code, const QString& password);
    // The user's name is 名 followed by the code. The sign "0" gives the disabled account of the
    // refusal rows. storedPassword goes into us_pass unchanged, whether a hash or plain text.
    void addUser(const QString& code, const QString& storedPassword, const QString& sign = "1");
    template <typename T>
    T* control(QWidget& dialog, const char* name) {
        T* found = dialog.findChild<T*>(name);
        if (!found) qFatal("no control %s", name);
        return found;
    }

    std::unique_ptr<TestWorld> world;
};

void TestDialogs::init() {
    world = std::make_unique<TestWorld>();
}

void TestDialogs::cleanup() {
    world.reset();
}

void TestDialogs::addUser(const QString& code, const QString& storedPassword, const QString& sign) {
    execDirect(QString("insert into lib_user (us_code, us_pass, us_name, us_sign) "
                       "values ('%1', '%2', '名%1', '%3')")
                   .arg(code, storedPassword, sign));
}

TestDialogs::Press TestDialogs::pressOk(TLogin& dialog, const QString& code,
                                        const QString& password) {
    // The spy is made before the click, so a close caused by this press is counted. The messages
    // are cleared, so lastText belongs to this press alone.
    QSignalSpy finished(&dialog, &QDialog::finished);
    world->messages().clear();
    control<QLineEdit>(dialog, "edCode")->setText(code);
    control<QLineEdit>(dialog, "edPass")->setText(password);
    control<QPushButton>(dialog, "btOk")->click();
    // closed is true only if exactly one finished signal came during this press.
    return {world->messages().lastText(), finished.count() == 1};
}

void TestDialogs::loginOpening() {
    world->openDatabase();
    // A previous login is set so the checks below show that opening the dialog clears it.
    globals().login = {"old", "旧名"};
    globals().handOver = "影音资料管理系统";
    // With startupLogin set, btExit is hidden. The later dialog, opened with it cleared, shows
    // btExit, and pressing it finishes with TLogin::Aborted.
    globals().startupLogin = true;
    TLogin first;
    QCOMPARE(first.windowTitle(), QString("用户登录 [影音资料管理系统]"));
    QVERIFY(globals().login.code.isEmpty());
    QVERIFY(globals().login.name.isEmpty());
    QVERIFY(control<QPushButton>(first, "btExit")->isHidden());
    auto* password = control<QLineEdit>(first, "edPass");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->maxLength(), 6);
    QCOMPARE(control<QLineEdit>(first, "edCode")->maxLength(), 6);
    // Codes and passwords are typed with the input method off.
    QVERIFY(!password->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!control<QLineEdit>(first, "edCode")->testAttribute(Qt::WA_InputMethodEnabled));
    globals().startupLogin = false;
    TLogin later;
    QVERIFY(!control<QPushButton>(later, "btExit")->isHidden());
    QSignalSpy finished(&later, &QDialog::finished);
    control<QPushButton>(later, "btExit")->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(later.result(), int(TLogin::Aborted));
}

void TestDialogs::loginRefusals_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString noUser = "没有此用户！请再试一次。";
    const QString wrong = "密码错误！请再试一次。";
    // stored goes into us_pass as plain text. focus names the field that holds focus after the
    // refusal: the code field for an unknown or disabled user, and the password field for a wrong
    // password.
    QTest::newRow("unknown code") << "pw"
                                  << "1"
                                  << "nobody"
                                  << "pw" << noUser << "edCode";
    QTest::newRow("empty code") << "pw"
                                << "1"
                                << ""
                                << "" << noUser << "edCode";
    // A quote in the code is matched as plain text, so this finds no user.
    QTest::newRow("quote in code") << "pw"
                                   << "1"
                                   << "op' or '1'='1"
                                   << "pw" << noUser << "edCode";
    QTest::newRow("wrong password") << "pw"
                                    << "1"
                                    << "op"
                                    << "pX" << wrong << "edPass";
    QTest::newRow("case counts") << "pw"
                                 << "1"
                                 << "op"
                                 << "PW" << wrong << "edPass";
    // Blanks padding a stored plain password do not make a typed trailing blank right: "pw "
    // against "pw    " is refused.
    QTest::newRow("blank-padded stored, typed with blank") << "pw    "
                                                           << "1"
                                                           << "op"
                                                           << "pw " << wrong << "edPass";
    QTest::newRow("disabled account") << "pw"
                                      << "0"
                                      << "op"
                                      << "pw"
                                      << "此用户已停用！"
                                      << "edCode";
    // The password is judged before the account's sign. A disabled account with a wrong password
    // reports the wrong password, not the disabled account.
    QTest::newRow("disabled account, wrong password") << "pw"
                                                      << "0"
                                                      << "op"
                                                      << "xx" << wrong << "edPass";
}

void TestDialogs::loginRefusals() {
    QFETCH(QString, stored);
    QFETCH(QString, sign);
    QFETCH(QString, code);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    world->openDatabase();
    addUser("op", stored, sign);
    TLogin dialog;
    dialog.show();
    // The dialog must be active so that focusWidget below names the field the refusal put focus
    // on.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const Press press = pressOk(dialog, code, typed);
    QCOMPARE(press.message, message);
    QCOMPARE(world->messages().shown.last().caption, QString("错误提示"));
    QVERIFY(!press.closed);
    QCOMPARE(dialog.focusWidget()->objectName(), focus);
    QVERIFY(globals().login.code.isEmpty());
    // A refusal adds or removes no users.
    QCOMPARE(scalar("select count(*) from lib_user").toInt(), 1);
}

// Failures of any kind count together, and the third closes the dialog as Rejected with no one
// logged in. On the third, the wrong-password and no-user messages end in the over-three-times
// text. The disabled-account message stays the same.
void TestDialogs::threeMixedFailuresCloseTheDialog() {
    world->openDatabase();
    addUser("op", Passwords::hash("pw"));
    addUser("off", Passwords::hash("pw"), "0");
    {
        TLogin dialog;
        QCOMPARE(pressOk(dialog, "nobody", "pw").message, QString("没有此用户！请再试一次。"));
        QCOMPARE(pressOk(dialog, "off", "pw").message, QString("此用户已停用！"));
        const Press third = pressOk(dialog, "op", "bad");
        QCOMPARE(third.message, QString("密码错误！错误已超过3次。"));
        QVERIFY(third.closed);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(globals().login.code.isEmpty());
    }
    {
        // A new opening counts from zero.
        TLogin dialog;
        QCOMPARE(pressOk(dialog, "op", "bad").message, QString("密码错误！请再试一次。"));
        QCOMPARE(pressOk(dialog, "op", "bad").message, QString("密码错误！请再试一次。"));
        // An empty code and password count as an unknown user.
        const Press third = pressOk(dialog, "", "");
        QCOMPARE(third.message, QString("没有此用户！错误已超过3次。"));
        QVERIFY(third.closed);
    }
    {
        // A disabled account as the third failure closes the dialog too.
        TLogin dialog;
        pressOk(dialog, "x", "");
        pressOk(dialog, "y", "");
        const Press third = pressOk(dialog, "off", "pw");
        QCOMPARE(third.message, QString("此用户已停用！"));
        QVERIFY(third.closed);
        QVERIFY(globals().login.code.isEmpty());
    }
}

void TestDialogs::wrongTwiceThenRight() {
    world->openDatabase();
    addUser("op", Passwords::hash("pw"));
    TLogin dialog;
    pressOk(dialog, "op", "p");
    pressOk(dialog, "op", "pw ");
    const Press third = pressOk(dialog, "op", "pw");
    QVERIFY(third.message.isEmpty());
    QVERIFY(third.closed);
    // Even a successful login leaves the result Rejected. Success shows only in globals().login.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(globals().login.code, QString("op"));
    QCOMPARE(globals().login.name, QString("名op"));
}

void TestDialogs::legacyPlainPasswordUpgraded() {
    world->openDatabase();
    // A plain-text password padded with blanks. The first successful login replaces it with a hash
    // of the unpadded text.
    addUser("op", "abc   ");
    {
        TLogin dialog;
        QVERIFY(pressOk(dialog, "op", "abc").closed);
        QCOMPARE(globals().login.code, QString("op"));
    }
    const QString stored = scalar("select us_pass from lib_user").toString();
    QVERIFY(Passwords::isHash(stored));
    QVERIFY(Passwords::verify(stored, "abc"));
    // The hash now logs in; the plain text stored before is gone.
    TLogin again;
    QVERIFY(pressOk(again, "op", "abc").closed);
    QCOMPARE(globals().login.code, QString("op"));
    // Neither the first nor the second login puts the plain text back into us_pass.
    QVERIFY(!scalar("select us_pass from lib_user").toString().contains("abc"));

    // A hash made with libsodium's 64 MiB "interactive" settings (earlier
    // versions) logs in and is made again with the program's own.
    char interactive[crypto_pwhash_STRBYTES];
    // Hashes directly with libsodium's interactive limits, bypassing Passwords::hash, so the
    // stored value carries other parameters than the program's own.
    QCOMPARE(crypto_pwhash_str(interactive, "abc", 3, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                               crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    execDirect(QStringLiteral("update lib_user set us_pass = '%1'").arg(interactive));
    TLogin older;
    QVERIFY(pressOk(older, "op", "abc").closed);
    const QString rehashed = scalar("select us_pass from lib_user").toString();
    // After login the hash carries the program's own parameters, and needsRehash no longer asks
    // for another.
    QVERIFY(rehashed.contains("m=12288,t=3"));
    QVERIFY(Passwords::verify(rehashed, "abc"));
    QVERIFY(!Passwords::needsRehash(rehashed));
}

// Code, Enter, password, Enter, Enter logs in; a wrong password shows as
// stars and is selected, so typing again replaces it.
void TestDialogs::enterMovesFocus() {
    world->openDatabase();
    addUser("op", Passwords::hash("pw"));
    TLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* code = control<QLineEdit>(dialog, "edCode");
    auto* pass = control<QLineEdit>(dialog, "edPass");
    code->setFocus();
    QTest::keyClicks(code, "op");
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), pass);
    QTest::keyClicks(pass, "xy");
    QCOMPARE(pass->displayText(), QString("**"));
    // Keypad Enter moves focus just as Return does, here from the password field to btOk.
    QTest::keyClick(pass, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(dialog.focusWidget()->objectName(), QString("btOk"));
    QVERIFY(dialog.focusWidget()->hasFocus());
    // Return on btOk presses it. The refusal puts focus back in edPass with all its text selected.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    QCOMPARE(world->messages().texts(), QStringList{"密码错误！请再试一次。"});
    QCOMPARE(dialog.focusWidget(), pass);
    QCOMPARE(pass->selectedText(), QString("xy"));
    // Typing over the selection replaces xy instead of adding to it.
    QTest::keyClicks(pass, "pw");
    QCOMPARE(pass->text(), QString("pw"));
    QTest::keyClick(pass, Qt::Key_Return);
    // Return in the password field moves to btOk, and Return there logs in and hides the dialog.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    QCOMPARE(globals().login.code, QString("op"));
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::passwordsShowStars_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("login") << "TLogin" << QStringList{"edPass"};
    QTest::newRow("password change") << "TChgPass" << QStringList{"edPass", "edPass1", "edPass2"};
    QTest::newRow("connection settings") << "TDbPara" << QStringList{"edUser", "edPass"};
}

// Each listed field, the connection user name among them, echoes one star per character: three for
// "a1b".
void TestDialogs::passwordsShowStars() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, fields);
    std::unique_ptr<QDialog> screen;
    if (dialog == "TLogin") screen = std::make_unique<TLogin>();
    if (dialog == "TChgPass") screen = std::make_unique<TChgPass>();
    if (dialog == "TDbPara") screen = std::make_unique<TDbPara>();
    for (const QString& name : fields) {
        auto* field = control<QLineEdit>(*screen, qPrintable(name));
        field->setText("a1b");
        QCOMPARE(field->displayText(), QString("***"));
    }
}

void TestDialogs::dialogKeys_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("enterPath");  // focus before and after each Enter
    QTest::addColumn<bool>("escapeCancels");
    QTest::newRow("login") << "TLogin" << QStringList{"edCode", "edPass", "btOk"} << true;
    QTest::newRow("password change")
        << "TChgPass" << QStringList{"edPass", "edPass1", "edPass2", "btOk"} << true;
    QTest::newRow("input method") << "TChinese" << QStringList{"cbDefInput", "bbtOk"} << true;
    QTest::newRow("connection settings")
        << "TDbPara" << QStringList{"edOdbc", "edUser", "edPass", "btOk"} << false;
}

// Return walks focus along enterPath without closing the dialog. Where Esc cancels, the checks
// after it show that cancelling raised no message and left both the stored password and the
// INPUTTYPE setting as they were.
void TestDialogs::dialogKeys() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, enterPath);
    QFETCH(bool, escapeCancels);
    world->openDatabase();
    addUser("op", Passwords::hash("pw"));
    // A logged-in user is set, as passwordChange does before opening TChgPass.
    globals().login = {"op", "名op"};
    std::unique_ptr<QDialog> screen;
    if (dialog == "TLogin") screen = std::make_unique<TLogin>();
    if (dialog == "TChgPass") screen = std::make_unique<TChgPass>();
    if (dialog == "TChinese") screen = std::make_unique<TChinese>();
    if (dialog == "TDbPara") screen = std::make_unique<TDbPara>();
    screen->show();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    // btMod is pressed first, as every TDbPara test here does before using the fields.
    if (dialog == "TDbPara") control<QPushButton>(*screen, "btMod")->click();
    QSignalSpy finished(screen.get(), &QDialog::finished);
    control<QWidget>(*screen, qPrintable(enterPath.first()))->setFocus();
    for (const QString& next : enterPath.mid(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(screen->focusWidget()->objectName(), next);
    }
    QCOMPARE(finished.count(), 0);
    // Esc is not checked for TDbPara here. connectionSettingsExit closes it by Esc and other ways.
    if (!escapeCancels) return;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(screen->result(), int(QDialog::Rejected));
    QVERIFY(world->messages().shown.isEmpty());
    QVERIFY(Passwords::verify(scalar("select us_pass from lib_user").toString(), "pw"));
    QCOMPARE(SettingsStore().value("INPUTTYPE"), QString());
}

void TestDialogs::passwordChange() {
    world->openDatabase();
    addUser("op", Passwords::hash("old"));
    addUser("other", Passwords::hash("old"));
    globals().login = {"op", "名op"};
    // The second change uses the password the first one set, so it passes only if the first was
    // stored.
    for (const auto& [oldPassword, newPassword] :
         {std::pair<QString, QString>{"old", "new1"}, {"new1", "new2"}}) {
        TChgPass dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        world->messages().clear();
        control<QLineEdit>(dialog, "edPass")->setText(oldPassword);
        control<QLineEdit>(dialog, "edPass1")->setText(newPassword);
        control<QLineEdit>(dialog, "edPass2")->setText(newPassword);
        control<QPushButton>(dialog, "btOk")->click();
        QCOMPARE(world->messages().texts(), QStringList{"密码修改成功。"});
        QCOMPARE(world->messages().shown.last().caption, QString("提示"));
        QCOMPARE(finished.count(), 1);
    }
    // Only the newest password works, and us_pass holds a hash. The other user, with the same old
    // password, is untouched.
    QCOMPARE(checkLogin("op", "new2").outcome, LoginOutcome::Accepted);
    QCOMPARE(checkLogin("op", "new1").outcome, LoginOutcome::WrongPassword);
    QCOMPARE(checkLogin("op", "old").outcome, LoginOutcome::WrongPassword);
    QVERIFY(
        Passwords::isHash(scalar("select us_pass from lib_user where us_code='op'").toString()));
    QCOMPARE(checkLogin("other", "old").outcome, LoginOutcome::Accepted);
}

void TestDialogs::passwordChangeRefusals_data() {
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("old password wrong") << "olD"
                                        << "n"
                                        << "n"
                                        << "旧密码不正确，请重新操作。"
                                        << "edPass";
    // A trailing blank on the old password is not trimmed away, so "old " is wrong.
    QTest::newRow("old password with a blank") << "old "
                                               << "n"
                                               << "n"
                                               << "旧密码不正确，请重新操作。"
                                               << "edPass";
    // Case counts when comparing the two new passwords. Focus goes back to the first new-password
    // field.
    QTest::newRow("new passwords differ") << "old"
                                          << "new"
                                          << "neW"
                                          << "两个密码不一样，请重新操作。"
                                          << "edPass1";
}

void TestDialogs::passwordChangeRefusals() {
    QFETCH(QString, oldPassword);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    world->openDatabase();
    addUser("op", Passwords::hash("old"));
    const QString stored = scalar("select us_pass from lib_user").toString();
    globals().login = {"op", "名op"};
    TChgPass dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    control<QLineEdit>(dialog, "edPass")->setText(oldPassword);
    control<QLineEdit>(dialog, "edPass1")->setText(new1);
    control<QLineEdit>(dialog, "edPass2")->setText(new2);
    control<QPushButton>(dialog, "btOk")->click();
    QCOMPARE(world->messages().texts(), QStringList{message});
    QCOMPARE(world->messages().shown.last().caption, QString("错误提示"));
    QCOMPARE(dialog.focusWidget()->objectName(), focus);
    QCOMPARE(finished.count(), 0);
    // A refused change leaves us_pass exactly as it was.
    QCOMPARE(scalar("select us_pass from lib_user").toString(), stored);
}

void TestDialogs::connectionSettingsSave() {
    // No settings file exists at the start, so the empty fields show the dialog with nothing
    // stored.
    QVERIFY(!QFile::exists(world->settingsPath()));
    TDbPara dialog;
    dialog.show();
    QCOMPARE(dialog.size(), QSize(483, 104));
    QVERIFY(control<QLineEdit>(dialog, "edOdbc")->text().isEmpty());
    QVERIFY(control<QLineEdit>(dialog, "edUser")->text().isEmpty());
    QVERIFY(control<QLineEdit>(dialog, "edPass")->text().isEmpty());
    QVERIFY(!control<QGroupBox>(dialog, "grbBox")->isVisible());
    // btMod shows the group box and makes the dialog taller.
    control<QPushButton>(dialog, "btMod")->click();
    QVERIFY(control<QGroupBox>(dialog, "grbBox")->isVisible());
    QCOMPARE(dialog.height(), 261);
    // Blanks around typed values are trimmed before saving.
    control<QLineEdit>(dialog, "edOdbc")->setText(" MediaODBC ");
    control<QLineEdit>(dialog, "edUser")->setText(" sa ");
    control<QPushButton>(dialog, "btOk")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(world->messages().shown.isEmpty());
    const SettingsStore store;
    QCOMPARE(store.value("ODBCNAME"), QString("MediaODBC"));
    // The user name is stored in the digit encoding, not as typed. The "blanks around the digits"
    // row of connectionSettingsOpening reads this same value back as sa. An empty password is
    // stored empty.
    QCOMPARE(store.value("USERNAME"), QString("37073403"));
    QCOMPARE(store.value("PASSWORD"), QString(""));
    // The file holds the database login: its owner alone may read it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(world->settingsPath()) & others, QFile::Permissions());
    QVERIFY(QFile::permissions(world->settingsPath()) & QFile::ReadOwner);
}

void TestDialogs::connectionSettingsOpening_data() {
    QTest::addColumn<QString>("storedUser");
    QTest::addColumn<QString>("user");
    // Each row pairs a stored USERNAME with what edUser shows. Blanks around the digits are
    // trimmed. A length that is not a multiple of four, or a non-digit, gives an empty field
    // instead of an error.
    QTest::newRow("encoded") << EncodeDigits("lanyi") << "lanyi";
    QTest::newRow("blanks around the digits") << " 37073403 "
                                              << "sa";
    QTest::newRow("length not a multiple of four") << "34033"
                                                   << "";
    QTest::newRow("not digits") << "34ab"
                                << "";
}

void TestDialogs::connectionSettingsOpening() {
    QFETCH(QString, storedUser);
    QFETCH(QString, user);
    QVERIFY(SettingsStore().write({{"ODBCNAME", " postgresql://db/media "},
                                   {"USERNAME", storedUser},
                                   {"PASSWORD", EncodeDigits("geheim")}}));
    TDbPara dialog;
    // The blanks around the stored name are trimmed on opening too.
    QCOMPARE(control<QLineEdit>(dialog, "edOdbc")->text(), QString("postgresql://db/media"));
    QCOMPARE(control<QLineEdit>(dialog, "edUser")->text(), user);
    QCOMPARE(control<QLineEdit>(dialog, "edPass")->text(), QString("geheim"));
    QCOMPARE(control<QLineEdit>(dialog, "edPass")->echoMode(), QLineEdit::Password);
    QCOMPARE(control<QLineEdit>(dialog, "edUser")->echoMode(), QLineEdit::Password);
}

void TestDialogs::connectionSettingsPasswords_data() {
    QTest::addColumn<QString>("odbc");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refused");  // the box the message names, or "" when saved
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPassword");
    // The first two rows hold characters GBK cannot encode. Saving is refused, the one message
    // begins with that box's label, the dialog stays open and no settings file is written.
    QTest::newRow("password GBK cannot hold") << "MediaODBC"
                                              << "sa"
                                              << "pass😀"
                                              << "密码"
                                              << ""
                                              << "";
    QTest::newRow("login name GBK cannot hold") << "MediaODBC"
                                                << "ß€😀"
                                                << "x"
                                                << "登录标识号"
                                                << ""
                                                << "";
    QTest::newRow("Chinese password") << "MediaODBC"
                                      << "sa"
                                      << "密码"
                                      << ""
                                      << "MediaODBC"
                                      << "密码";
    // A password inside a URL-style name is taken out and percent-decoded, %40 giving @. It is
    // stored apart in the digit encoding, and the stored name keeps the user without the password.
    QTest::newRow("password in the name moves") << "postgresql://lanyi:s3cr%40t@db:5432/media"
                                                << ""
                                                << ""
                                                << ""
                                                << "postgresql://lanyi@db:5432/media"
                                                << "s3cr@t";
    // When both the name and edPass hold a password, the typed one is stored and the name's is
    // dropped.
    QTest::newRow("typed password wins over the name's") << "postgresql://lanyi:old@db/media"
                                                         << ""
                                                         << "new"
                                                         << ""
                                                         << "postgresql://lanyi@db/media"
                                                         << "new";
}

void TestDialogs::connectionSettingsPasswords() {
    QFETCH(QString, odbc);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, refused);
    QFETCH(QString, storedName);
    QFETCH(QString, storedPassword);
    TDbPara dialog;
    dialog.show();
    control<QPushButton>(dialog, "btMod")->click();
    control<QLineEdit>(dialog, "edOdbc")->setText(odbc);
    control<QLineEdit>(dialog, "edUser")->setText(user);
    control<QLineEdit>(dialog, "edPass")->setText(password);
    control<QPushButton>(dialog, "btOk")->click();
    if (!refused.isEmpty()) {
        QCOMPARE(world->messages().shown.size(), 1);
        QVERIFY(world->messages().lastText().startsWith(refused));
        QVERIFY(dialog.isVisible());
        QVERIFY(!QFile::exists(world->settingsPath()));
        return;
    }
    QVERIFY(world->messages().shown.isEmpty());
    const SettingsStore store;
    QCOMPARE(store.value("ODBCNAME"), storedName);
    // PASSWORD holds the digit encoding, and decoding it gives the expected password.
    QCOMPARE(DecodeDigits(store.value("PASSWORD")), storedPassword);

    // Opened again, the password shows masked in its own box only.
    QVERIFY(SettingsStore().write({{"ODBCNAME", odbc}, {"PASSWORD", ""}}));
    TDbPara again;
    const QUrl inName(odbc);
    // Opening splits the name the same way. edOdbc shows it without the password, and edPass shows
    // the decoded password, or nothing when the name holds none.
    QCOMPARE(control<QLineEdit>(again, "edOdbc")->text(), storedName);
    QCOMPARE(control<QLineEdit>(again, "edPass")->text(), inName.password(QUrl::FullyDecoded));
}

void TestDialogs::connectionSettingsUnwritable() {
    // A store under a plain file cannot be created.
    QFile blocker(world->dir() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // LANYI_SETTINGS moves the store below a plain file, so creating it must fail.
    qputenv("LANYI_SETTINGS", (world->dir() + "/blocker/settings.ini").toLocal8Bit());
    TDbPara dialog;
    dialog.show();
    control<QPushButton>(dialog, "btMod")->click();
    control<QLineEdit>(dialog, "edOdbc")->setText("MediaODBC");
    control<QPushButton>(dialog, "btOk")->click();
    // The message names the file that could not be written.
    QCOMPARE(world->messages().texts(),
             QStringList{"保存您配置的参数失败！无法写入设置文件" + world->dir() +
                         "/blocker/settings.ini，请与系统管理员联系！"});
    QCOMPARE(world->messages().shown.last().caption, QString("提示信息"));
    // After the message, the failed save still closes the dialog.
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::connectionSettingsExit_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("btExit") << "btExit";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Esc") << "Esc";
}

void TestDialogs::connectionSettingsExit() {
    QFETCH(QString, how);
    world->writeSettings("MediaODBC", "sa", "x");
    TDbPara dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    control<QPushButton>(dialog, "btMod")->click();
    control<QLineEdit>(dialog, "edOdbc")->setText("Other");
    // As the program's only window, closing it ends the message loop.
    QTimer::singleShot(0, &dialog, [&] {
        if (how == "btExit")
            control<QPushButton>(dialog, "btExit")->click();
        else if (how == "close box")
            dialog.close();
        else
            QTest::keyClick(control<QLineEdit>(dialog, "edOdbc"), Qt::Key_Escape);
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    // Guards against a hang. If no close ends the loop within ten seconds, exec returns 1 and the
    // compare fails.
    connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    timeout.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
    timeout.stop();
    QVERIFY(!dialog.isVisible());
    // Every way out discards the edited name, leaving MediaODBC stored.
    QCOMPARE(SettingsStore().value("ODBCNAME"), QString("MediaODBC"));
}

// The combo lists installedInputMethods in order and starts on the name in globals. The chosen
// text is trimmed, then kept both in globals and as INPUTTYPE.
void TestDialogs::inputMethodChoice() {
    globals().inputMethodName = "ibus";
    {
        TChinese dialog;
        auto* choice = control<QComboBox>(dialog, "cbDefInput");
        QStringList listed;
        for (int i = 0; i < choice->count(); ++i) listed << choice->itemText(i);
        QCOMPARE(listed, installedInputMethods());
        QCOMPARE(choice->currentText(), QString("ibus"));
        choice->setCurrentText(" fcitx5 ");
        control<QPushButton>(dialog, "bbtOk")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(globals().inputMethodName, QString("fcitx5"));
    QCOMPARE(SettingsStore().value("INPUTTYPE"), QString("fcitx5"));
    QVERIFY(world->messages().shown.isEmpty());
    // Chinese fields of screens opened afterwards ask for it.
    QLineEdit chinese;
    // Once the choice is made, applying the rule to a field with this tag names the new method in
    // kImeNameProperty.
    chinese.setProperty(kTagProperty, 99);
    applyInputMethodRule(&chinese);
    QCOMPARE(chinese.property(kImeNameProperty).toString(), QString("fcitx5"));
}

void TestDialogs::inputMethodChoiceUnwritable() {
    QFile blocker(world->dir() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With the store unwritable, the choice is still taken without any message, but it is kept
    // only in globals.
    qputenv("LANYI_SETTINGS", (world->dir() + "/blocker/settings.ini").toLocal8Bit());
    TChinese dialog;
    control<QComboBox>(dialog, "cbDefInput")->setCurrentText("compose");
    control<QPushButton>(dialog, "bbtOk")->click();
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(globals().inputMethodName, QString("compose"));  // for the rest of the run
}

void TestDialogs::enterChoosesFromOpenList() {
    TChinese dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* choice = control<QComboBox>(dialog, "cbDefInput");
    // The list is replaced by two known entries, so the test does not depend on what is installed.
    choice->clear();
    choice->addItems({"fcitx5", "ibus"});
    choice->setCurrentIndex(0);
    choice->setFocus();
    choice->showPopup();
    // QTRY waits, since the popup may not be open as soon as showPopup returns.
    QTRY_VERIFY(QApplication::activePopupWidget());
    // Keys go to the popup's view. Down then Return picks the second entry, closes the list and
    // keeps focus on the combo, whereas in dialogKeys Return on cbDefInput moves on to bbtOk.
    QTest::keyClick(choice->view(), Qt::Key_Down);
    QTest::keyClick(choice->view(), Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(choice->currentText(), QString("ibus"));
    QCOMPARE(dialog.focusWidget(), choice);
}

void TestDialogs::aboutBox() {
    globals().handOver = "澜驿影音资料管理系统";
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QString("关于..."));
    QCOMPARE(box.size(), QSize(298, 199));
    QCOMPARE(control<QLabel>(box, "ProductName")->text(), QString("澜驿影音资料管理系统"));
    // Only the leading V with major and minor numbers is checked, so any such version passes.
    QVERIFY(control<QLabel>(box, "Version")->text().contains(QRegularExpression("^V\\d+\\.\\d+")));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy finished(&box, &QDialog::finished);
    // A click anywhere on the picture, also on the texts over it, closes the box.
    const QLabel* text = control<QLabel>(box, "ProductName");
    // The label's centre is mapped into the box's coordinates, because the click is sent to the
    // box's window, not to the label.
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {},
                      text->mapTo(&box, text->rect().center()));
    QCOMPARE(finished.count(), 1);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
