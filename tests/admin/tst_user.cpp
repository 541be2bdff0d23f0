/*
 * Qt Test cases for the TUser account dialog and the free functions it relies on:
 * missingFunctionsSql, functionLine, functionCodeOfLine and userCodeInUse. Accounts and rights are
 * seeded straight into lib_user and lib_right. Messages are captured by TestWorld, and any answer
 * a question needs is queued in world->messages().answers before the action that asks it. Screen
 * finds the record navigator, the account fields, the list of missing functions and the table of
 * granted ones by object name. It shows and activates the dialog so that function keys, Tab and
 * Enter reach it. The tests check the widgets and the stored rows together.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <optional>

#include "admin/user.h"
#include "core/clock.h"
#include "data/passwords.h"
#include "support/testsupport.h"
#include "widgets/recordbar.h"

namespace {
// The caption expected on every prompt the tests check.
const QString kCaption = QStringLiteral("提示信息");
// The delete confirmation, which deleteAccount matches as a substring of the shown text.
const QString kDeleteQuestion =
    QStringLiteral("删除时需整理数据库,时间较长,您确定要删除此记录吗？");

// Seeds an enabled account (us_sign '1') created 2026-01-05. The values are spliced in as
// literals, and the password defaults to an empty string.
void addAccount(const QString& code, const QString& name, const QString& pass = QString()) {
    execDirect(QStringLiteral("insert into lib_user (us_code, us_pass, us_name, us_sign, us_cdate) "
                              "values ('%1', '%2', '%3', '1', '2026-01-05')")
                   .arg(code, pass, name));
}

// Gives one account one function code; rights are rows of lib_right keyed by account code.
void addRight(const QString& code, int function) {
    execDirect(QStringLiteral("insert into lib_right (rg_code, rg_menucode) values ('%1', %2)")
                   .arg(code)
                   .arg(function));
}

// Counts the stored rights of one account, for checks made apart from the screen.
int rights(const QString& code) {
    return scalar(QStringLiteral("select count(*) from lib_right where rg_code='%1'").arg(code))
        .toInt();
}
}  // namespace

class TestUser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void missingFunctionsStatement();
    void functionLines_data();
    void functionLines();
    void userCodeInUseTakesTypedTextAsValue();

    void grantAndRevokeMoveFunctions_data() { addBackendRows(); }
    void grantAndRevokeMoveFunctions();
    void systemKeepsUserManagement();
    void administratorsStayEnabled_data();
    void administratorsStayEnabled();
    void deleteAccount_data();
    void deleteAccount();
    void newAccount_data() { addBackendRows(); }
    void newAccount();
    void newAccountNeedsCode();
    void codeInUseKeepsFocus();
    void existingCodeCannotBeTyped();
    void passwordBoxNeverHoldsHash();
    void quickLocate_data() { addBackendRows(); }
    void quickLocate();
    void enterMovesToNextControl_data();
    void enterMovesToNextControl();

private:
    // An item view takes a double click as the second press on the same item.
    static void doubleClick(QAbstractItemView* view, QPoint at) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    struct Screen {
        TUser dialog;
        RecordBar* bar;
        QLineEdit* code;
        QLineEdit* pass;
        QLineEdit* name;
        QCheckBox* usable;
        QDateEdit* created;
        QListWidget* missing;
        QTableView* granted;
        // The controls are looked up once by object name. The dialog is then shown, activated and
        // waited for, because the key and focus tests need an active window.
        Screen()
            : bar(dialog.findChild<RecordBar*>(QStringLiteral("DBNavigator"))),
              code(dialog.findChild<QLineEdit*>(QStringLiteral("Editus_code"))),
              pass(dialog.findChild<QLineEdit*>(QStringLiteral("Editus_pass"))),
              name(dialog.findChild<QLineEdit*>(QStringLiteral("Editus_name"))),
              usable(dialog.findChild<QCheckBox*>(QStringLiteral("DBCheckBox1"))),
              created(dialog.findChild<QDateEdit*>(QStringLiteral("DBDateTime1"))),
              missing(dialog.findChild<QListWidget*>(QStringLiteral("lstSelect"))),
              granted(dialog.findChild<QTableView*>(QStringLiteral("dbgSelect"))) {
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
        }
        QStringList missingLines() const {
            QStringList lines;
            for (int i = 0; i < missing->count(); ++i) lines << missing->item(i)->text();
            return lines;
        }
        QList<int> grantedCodes() const {
            QList<int> codes;
            for (int r = 0; r < granted->model()->rowCount(); ++r)
                codes << granted->model()->index(r, 0).data().toInt();
            return codes;
        }
        // Only moves forward with Next and stops when Next is disabled, so the target account must
        // lie at or after the current record, or the final check fails.
        void goTo(const QString& account) {
            while (code->text() != account && bar->button(RecordBar::Next)->isEnabled())
                bar->click(RecordBar::Next);
            QCOMPARE(code->text(), account);
        }
        void grant(int function) {
            // Lines look like "  8000   查询打印". The trailing space in the prefix keeps code 800
            // from matching the 8000 line.
            const auto items =
                missing->findItems(QStringLiteral("  %1 ").arg(function), Qt::MatchStartsWith);
            QCOMPARE(items.size(), 1);
            doubleClick(missing, missing->visualItemRect(items.first()).center());
        }
        void revoke(int function) {
            const int row = grantedCodes().indexOf(function);
            QVERIFY(row >= 0);
            // The double click goes on column 1 of the granted row, the description cell.
            doubleClick(granted, granted->visualRect(granted->model()->index(row, 1)).center());
        }
        // Selecting everything first makes the typed text replace the old value.
        void type(QLineEdit* edit, const QString& text) {
            edit->setFocus();
            edit->selectAll();
            // Any character outside 0x00–0x7f sends the whole text as one committed input-method
            // event; plain ASCII goes through ordinary key clicks.
            if (text.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]")))) {
                // Chinese comes from the input method.
                QInputMethodEvent typed;
                typed.setCommitString(text);
                QApplication::sendEvent(edit, &typed);
            } else {
                QTest::keyClicks(edit, text);
            }
        }
    };

    std::unique_ptr<TestWorld> world;
};

void TestUser::missingFunctionsStatement() {
    // The code is trimmed and its quote doubled, so " o'k " becomes 'o''k' in the subquery, and
    // the statement lists functions in code order.
    QCOMPARE(missingFunctionsSql(QStringLiteral(" o'k ")).lines(),
             (QStringList{"select gn_menucode, gn_menuitem ", "from lib_gongneng",
                          "where gn_menucode not in (", "  select rg_menucode ",
                          "  from lib_right ", "  where rg_code='o''k')", "order by gn_menucode"}));
}

// A line is two spaces, the code, three spaces and the description, so 7 with no description gives
// "  7   ". Each line must also parse back to its code.
void TestUser::functionLines_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("line");
    QTest::newRow("four digits") << 9900 << "用户管理"
                                 << "  9900   用户管理";
    QTest::newRow("three digits") << 551 << "备用"
                                  << "  551   备用";
    QTest::newRow("one digit, empty description") << 7 << ""
                                                  << "  7   ";
}

void TestUser::functionLines() {
    QFETCH(int, function);
    QFETCH(QString, description);
    QFETCH(QString, line);
    QCOMPARE(functionLine(function, description), line);
    QCOMPARE(functionCodeOfLine(line), function);
}

// The lookup trims the code, so " li " finds li, and treats quotes as plain text, so the or-clause
// value matches no account.
void TestUser::userCodeInUseTakesTypedTextAsValue() {
    world->openDatabase();
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    QVERIFY(userCodeInUse(QStringLiteral("li")));
    QVERIFY(userCodeInUse(QStringLiteral(" li ")));
    QVERIFY(!userCodeInUse(QStringLiteral("x' or '1'='1")));
    QVERIFY(!userCodeInUse(QStringLiteral("wang")));
}

// The test world offers 6 functions. li starts with all 6 missing and none granted, while wang's
// right 1000 must survive every change made to li.
void TestUser::grantAndRevokeMoveFunctions() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    addAccount(QStringLiteral("wang"), QStringLiteral("王芳"));
    addRight(QStringLiteral("wang"), 1000);
    Screen s;
    s.goTo(QStringLiteral("li"));
    QCOMPARE(s.missing->count(), 6);
    QVERIFY(s.grantedCodes().isEmpty());

    s.grant(8000);
    s.grant(1000);
    // Grants are listed in code order whatever order they were made in, and row 1 (8000) carries
    // its description from the function table.
    QCOMPARE(s.grantedCodes(), (QList<int>{1000, 8000}));
    QCOMPARE(s.granted->model()->index(1, 1).data().toString(), QStringLiteral("查询打印"));
    QCOMPARE(s.missing->count(), 4);
    QCOMPARE(rights(QStringLiteral("li")), 2);

    s.revoke(8000);
    QCOMPARE(s.grantedCodes(), QList<int>{1000});
    QCOMPARE(rights(QStringLiteral("li")), 1);
    QStringList lines = s.missingLines();
    QVERIFY(lines.contains(QStringLiteral("  8000   查询打印")));
    // A revoked function goes back into its sorted place in the missing list.
    QStringList sorted = lines;
    sorted.sort();
    QCOMPARE(lines, sorted);
    QCOMPARE(rights(QStringLiteral("wang")), 1);  // another account's rights untouched

    // Arriving at another account shows its own rights.
    s.goTo(QStringLiteral("wang"));
    QCOMPARE(s.grantedCodes(), QList<int>{1000});
    QCOMPARE(s.missing->count(), 5);
    QVERIFY(world->messages().shown.isEmpty());
}

// Revoking 9900 from system is refused with one prompt and both rights stay. Revoking 8000 then
// succeeds without another prompt.
void TestUser::systemKeepsUserManagement() {
    world->openDatabase();
    addAccount(QStringLiteral("system"), QStringLiteral("系统管理员"));
    addRight(QStringLiteral("system"), 9900);
    addRight(QStringLiteral("system"), 8000);
    Screen s;
    s.goTo(QStringLiteral("system"));
    s.revoke(9900);
    QCOMPARE(world->messages().texts(), QStringList{QStringLiteral("system用户的此权限不能删除!")});
    QCOMPARE(world->messages().shown.first().caption, kCaption);
    QCOMPARE(s.grantedCodes(), (QList<int>{8000, 9900}));
    s.revoke(8000);
    QCOMPARE(s.grantedCodes(), QList<int>{9900});
    QCOMPARE(world->messages().shown.size(), 1);
}

void TestUser::administratorsStayEnabled_data() {
    QTest::addColumn<QString>("backend");
    // systemHolds9900 decides whether system is a second administrator next to li. change names
    // the action tried, and an empty message means the action goes through.
    QTest::addColumn<bool>("systemHolds9900");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("change");  // disable, revoke, delete
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stillAdministrator");
    const QString last =
        QStringLiteral("至少要保留一个可用的、有用户管理权限(9900)的用户，不能修改!");
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s: system stays enabled", backend) << backend << true << "system"
                                                           << "disable"
                                                           << "system用户不能停用!" << true;
        QTest::addRow("%s: the last administrator stays enabled", backend)
            << backend << false << "li"
            << "disable" << last << true;
        // With li as the only enabled holder of 9900, taking 9900 away is refused with the same
        // message as disabling or deleting.
        QTest::addRow("%s: the last administrator keeps 9900", backend) << backend << false << "li"
                                                                        << "revoke" << last << true;
        QTest::addRow("%s: the last administrator is not deleted", backend)
            << backend << false << "li"
            << "delete" << last << true;
        // system holds 9900 here, so li may be disabled with no prompt and stops being an enabled
        // administrator.
        QTest::addRow("%s: another administrator remains", backend)
            << backend << true << "li"
            << "disable" << QString() << false;
    }
}

// Two clicks must never lock every administrator out: "system" and the last
// enabled account holding 9900 stay usable and keep that right.
void TestUser::administratorsStayEnabled() {
    QFETCH(bool, systemHolds9900);
    QFETCH(QString, account);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(bool, stillAdministrator);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addAccount(QStringLiteral("system"), QStringLiteral("系统管理员"));
    if (systemHolds9900) addRight(QStringLiteral("system"), 9900);
    addAccount(QStringLiteral("li"), QStringLiteral("李四"));
    addRight(QStringLiteral("li"), 9900);
    // Queued for the delete confirmation; the other changes ask nothing, so the answer is simply
    // left unused.
    world->messages().answers << QMessageBox::Yes;
    Screen s;
    s.goTo(account);
    if (change == "disable") {
        // Unticking the usable box only edits the record; F3 then posts it, and the post is where
        // the refusal shows.
        s.usable->click();
        QTest::keyClick(s.name, Qt::Key_F3);
    } else if (change == "revoke") {
        s.revoke(9900);
    } else {
        s.bar->click(RecordBar::Delete);
    }
    QCOMPARE(world->messages().texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) QCOMPARE(world->messages().shown.last().caption, kCaption);
    // Counts the account only while it is both enabled and holds right 9900.
    const QString enabledHolder = QStringLiteral(
        "select count(*) from lib_user where us_code='%1' and us_sign='1' and us_code in "
        "(select rg_code from lib_right where rg_menucode=9900)");
    QCOMPARE(scalar(enabledHolder.arg(account)).toInt() == 1, stillAdministrator);
    // After a refusal the box must show the stored state again, not the unticked value.
    QCOMPARE(s.usable->isChecked(), stillAdministrator);
    // Whatever was refused, an enabled administrator is left.
    QVERIFY(scalar("select count(*) from lib_user where us_sign='1' and us_code in "
                   "(select rg_code from lib_right where rg_menucode=9900)")
                .toInt() >= 1);
}

// messages holds the expected prompts in order, each matched as a substring. refused installs a
// trigger that rejects deletes on lib_user, so a server error follows the question.
void TestUser::deleteAccount_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<bool>("refused");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        // system is refused before any question is asked, so the queued Yes is never used.
        QTest::addRow("%s: system is never deleted", qPrintable(backend))
            << backend << "system" << QMessageBox::Yes
            << QStringList{QStringLiteral("此用户不能删除！")} << false << false;
        QTest::addRow("%s: yes removes account and rights", qPrintable(backend))
            << backend << "li" << QMessageBox::Yes << QStringList{kDeleteQuestion} << true << false;
        // The rights go in the same transaction as the account, or not at all.
        QTest::addRow("%s: account refused, rights stay", qPrintable(backend))
            << backend << "li" << QMessageBox::Yes
            << QStringList{kDeleteQuestion, QStringLiteral("refused by trigger")} << false << true;
    }
    QTest::newRow("sqlite: no keeps both")
        << "sqlite"
        << "li" << QMessageBox::No << QStringList{kDeleteQuestion} << false << false;
}

// li and system each hold 1000 and 9900, and wang holds only 1000, so system remains an
// administrator whenever li is deleted.
void TestUser::deleteAccount() {
    QFETCH(QString, account);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, gone);
    QFETCH(bool, refused);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    addAccount(QStringLiteral("system"), QStringLiteral("系统管理员"));
    addAccount(QStringLiteral("wang"), QStringLiteral("王芳"));
    for (const QString& code : {QStringLiteral("li"), QStringLiteral("system")}) {
        addRight(code, 1000);
        addRight(code, 9900);
    }
    addRight(QStringLiteral("wang"), 1000);
    std::optional<RefusingTrigger> refusal;
    // The trigger exists only for rows that expect a refusal, and it lives until the end of the
    // test.
    if (refused) refusal.emplace(backend, QStringLiteral("lib_user"), QStringLiteral("DELETE"));
    Screen s;
    s.goTo(account);
    // The answer is queued after moving to the account and before Delete is pressed.
    world->messages().answers << answer;
    s.bar->click(RecordBar::Delete);
    const QStringList shown = world->messages().texts();
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown[i].contains(messages[i]), qPrintable(shown[i]));
    const int accounts =
        scalar(QStringLiteral("select count(*) from lib_user where us_code='%1'").arg(account))
            .toInt();
    QCOMPARE(accounts, gone ? 0 : 1);
    // A refused or declined delete keeps both of the account's rights, and in every case wang's
    // single right is left alone.
    QCOMPARE(rights(account), gone ? 0 : 2);
    QCOMPARE(rights(QStringLiteral("wang")), 1);
    // The navigator's model loses the deleted row, going from 3 accounts to 2, and the fields move
    // to another account.
    QCOMPARE(s.bar->selectionModel()->model()->rowCount(), gone ? 2 : 3);
    QVERIFY(!s.code->text().isEmpty());  // on a neighbouring account
}

void TestUser::newAccount() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // The pinned date becomes the default creation date of a new account.
    Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(10, 30)));
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    addRight(QStringLiteral("li"), 1000);
    Screen s;
    const QStringList linesOfLi = s.missingLines();
    QVERIFY(s.code->isReadOnly());

    // F2 starts an insert. The code becomes editable, the account starts enabled and dated today,
    // and the missing list still shows li's lines.
    QTest::keyClick(s.name, Qt::Key_F2);
    QVERIFY(s.bar->isInserting());
    QVERIFY(!s.code->isReadOnly());
    QVERIFY(s.code->text().isEmpty());
    QVERIFY(s.usable->isChecked());
    QCOMPARE(s.created->date(), QDate(2026, 3, 9));
    QCOMPARE(s.missingLines(), linesOfLi);  // not rebuilt for the empty row
    s.type(s.code, QStringLiteral("wang"));
    // Granting during the insert writes nothing to lib_right, either under the typed code or under
    // an empty one.
    s.grant(8000);  // rights wait until the account is stored
    QCOMPARE(rights(QStringLiteral("wang")), 0);
    QCOMPARE(rights(QString()), 0);

    s.type(s.name, QStringLiteral("王芳"));
    // F3 posts the new account. The empty password is stored as a hash that verifies against an
    // empty string.
    QTest::keyClick(s.name, Qt::Key_F3);
    QVERIFY(world->messages().shown.isEmpty());
    QVERIFY(!s.bar->isInserting());
    QVERIFY(s.code->isReadOnly());
    QCOMPARE(s.code->text(), QStringLiteral("wang"));
    QCOMPARE(scalar(QStringLiteral("select us_name from lib_user where us_code='wang'")).toString(),
             QStringLiteral("王芳"));
    QCOMPARE(scalar(QStringLiteral("select us_sign from lib_user where us_code='wang'")).toString(),
             QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select us_cdate from lib_user where us_code='wang'")).toDate(),
             QDate(2026, 3, 9));
    const QString stored =
        scalar(QStringLiteral("select us_pass from lib_user where us_code='wang'")).toString();
    QVERIFY(Passwords::isHash(stored));
    QVERIFY(Passwords::verify(stored, QString()));
    // Once stored, the new account shows all 6 functions as missing and none granted.
    QCOMPARE(s.missing->count(), 6);  // every function is missing for the new account
    QVERIFY(s.grantedCodes().isEmpty());
}

void TestUser::newAccountNeedsCode() {
    world->openDatabase();
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    Screen s;
    QTest::keyClick(s.name, Qt::Key_F2);
    // Typing into the name moves focus off the empty code, which gives the first reminder; the
    // refused F3 gives the second, and focus returns to the code.
    s.type(s.name, QStringLiteral("无名"));  // leaving the empty code reminds once
    QTest::keyClick(s.name, Qt::Key_F3);     // and the post is refused
    QCOMPARE(world->messages().texts(), QStringList(2, QStringLiteral("请输入用户帐号!")));
    QCOMPARE(s.dialog.focusWidget(), s.code);
    QVERIFY(s.bar->isInserting());
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_user")).toInt(), 1);
    // F4 cancels the insert and goes back to the stored account li, read-only again.
    QTest::keyClick(s.name, Qt::Key_F4);
    QVERIFY(!s.bar->isInserting());
    QVERIFY(s.code->isReadOnly());
    QCOMPARE(s.code->text(), QStringLiteral("li"));
}

void TestUser::codeInUseKeepsFocus() {
    world->openDatabase();
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    Screen s;
    QTest::keyClick(s.name, Qt::Key_F2);
    QCOMPARE(s.dialog.focusWidget(), s.code);

    // Leaving an empty code reminds, and lets the focus go.
    QTest::keyClick(s.code, Qt::Key_Tab);
    // Queued events are let through before focus and messages are checked.
    QApplication::processEvents();
    QCOMPARE(world->messages().texts(), QStringList{QStringLiteral("请输入用户帐号!")});
    QCOMPARE(s.dialog.focusWidget(), s.pass);

    world->messages().clear();
    // A code already in use is refused on leaving it, and focus stays in the code box.
    s.type(s.code, QStringLiteral("li"));
    QTest::keyClick(s.code, Qt::Key_Return);  // Enter moves on like Tab
    QApplication::processEvents();
    QCOMPARE(
        world->messages().texts(),
        QStringList{QStringLiteral("此用户帐号已经被使用，请查看。请另外输入用户帐号或取消！")});
    QCOMPARE(s.dialog.focusWidget(), s.code);

    world->messages().clear();
    s.type(s.code, QStringLiteral("zhao"));
    QTest::keyClick(s.code, Qt::Key_Tab);
    QApplication::processEvents();
    QVERIFY(world->messages().shown.isEmpty());
    QCOMPARE(s.dialog.focusWidget(), s.pass);
}

void TestUser::existingCodeCannotBeTyped() {
    world->openDatabase();
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    Screen s;
    s.code->setFocus();
    // A stored account's code cannot be edited: the key is refused with a prompt, and the later
    // post leaves us_code unchanged.
    QTest::keyClick(s.code, Qt::Key_X);
    QCOMPARE(world->messages().texts(), QStringList{QStringLiteral("用户帐号不能修改!")});
    QCOMPARE(s.code->text(), QStringLiteral("li"));
    QTest::keyClick(s.code, Qt::Key_F3);
    QCOMPARE(scalar(QStringLiteral("select us_code from lib_user")).toString(),
             QStringLiteral("li"));
}

void TestUser::passwordBoxNeverHoldsHash() {
    world->openDatabase();
    const QString hashed = Passwords::hash(QStringLiteral("old123"));
    addAccount(QStringLiteral("li"), QStringLiteral("李明"), hashed);
    addAccount(QStringLiteral("wang"), QStringLiteral("王芳"), hashed);
    Screen s;
    // The box stays empty even though a hash is stored for li.
    QVERIFY(s.pass->text().isEmpty());

    // An untouched box keeps the stored hash.
    s.type(s.name, QStringLiteral("李小明"));
    QTest::keyClick(s.name, Qt::Key_F3);
    QCOMPARE(scalar(QStringLiteral("select us_pass from lib_user where us_code='li'")).toString(),
             hashed);
    QCOMPARE(scalar(QStringLiteral("select us_name from lib_user where us_code='li'")).toString(),
             QStringLiteral("李小明"));
    QVERIFY(s.pass->text().isEmpty());

    // A typed password is stored as its hash and the box empties again.
    s.type(s.pass, QStringLiteral("new456"));
    QTest::keyClick(s.pass, Qt::Key_F3);
    const QString stored =
        scalar(QStringLiteral("select us_pass from lib_user where us_code='li'")).toString();
    QVERIFY(stored != hashed);
    QVERIFY(Passwords::verify(stored, QStringLiteral("new456")));
    QVERIFY(s.pass->text().isEmpty());

    // A password typed but not posted does not follow to the next account.
    s.type(s.pass, QStringLiteral("abc"));
    // Cancel discards the typed text before moving, so wang's box is empty and its hash unchanged.
    s.bar->click(RecordBar::Cancel);
    s.bar->click(RecordBar::Next);
    QCOMPARE(s.code->text(), QStringLiteral("wang"));
    QVERIFY(s.pass->text().isEmpty());
    QCOMPARE(scalar(QStringLiteral("select us_pass from lib_user where us_code='wang'")).toString(),
             hashed);
}

void TestUser::quickLocate() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    addAccount(QStringLiteral("li"), QStringLiteral("李明"));
    addAccount(QStringLiteral("wang"), QStringLiteral("王芳"));
    addAccount(QStringLiteral("zhao"), QStringLiteral("赵磊"));
    addRight(QStringLiteral("wang"), 9800);
    Screen s;
    auto* combo = s.dialog.findChild<QComboBox*>(QStringLiteral("cbValue"));
    auto* value = s.dialog.findChild<QLineEdit*>(QStringLiteral("edValue"));
    const QAbstractItemModel* accounts = s.bar->selectionModel()->model();
    // Locating starts by 用户代码, and the account list is filtered to exact matches as the value is
    // typed.
    QCOMPARE(combo->currentText(), QStringLiteral("用户代码"));

    s.type(value, QStringLiteral("wang"));
    QCOMPARE(accounts->rowCount(), 1);
    QCOMPARE(s.code->text(), QStringLiteral("wang"));
    // The located account's rights are loaded into the granted table.
    QCOMPARE(s.grantedCodes(), QList<int>{9800});

    s.type(value, QStringLiteral("wan"));  // the whole value, not a prefix
    QCOMPARE(accounts->rowCount(), 0);
    QVERIFY(s.code->text().isEmpty());

    // Index 1 locates by name. A value with a quote matches nothing and shows no error.
    combo->setCurrentIndex(1);
    s.type(value, QStringLiteral("赵磊"));
    QCOMPARE(accounts->rowCount(), 1);
    QCOMPARE(s.code->text(), QStringLiteral("zhao"));

    s.type(value, QStringLiteral("赵'磊"));
    QCOMPARE(accounts->rowCount(), 0);

    // An empty value removes the filter, bringing back all 3 accounts with li current.
    value->clear();
    QCOMPARE(accounts->rowCount(), 3);
    QCOMPARE(s.code->text(), QStringLiteral("li"));
    QVERIFY(world->messages().shown.isEmpty());
}

void TestUser::enterMovesToNextControl_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each row names the control that has focus and the control Return must move focus to.
    QTest::newRow("name") << "Editus_name"
                          << "DBCheckBox1";
    QTest::newRow("usable flag") << "DBCheckBox1"
                                 << "DBDateTime1";
    // A date picker would take Enter as a move to its next part.
    QTest::newRow("creation date") << "DBDateTime1"
                                   << "cbValue";
    QTest::newRow("locate by") << "cbValue"
                               << "edValue";
}

void TestUser::enterMovesToNextControl() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    world->openDatabase();
    Screen s;
    auto* start = s.dialog.findChild<QWidget*>(from);
    start->setFocus();
    // Return is sent to the focused control, and focus must land on the expected next control
    // without any prompt.
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(s.dialog.focusWidget()->objectName(), to);
    QVERIFY(world->messages().shown.isEmpty());
}

QTEST_MAIN(TestUser)
#include "tst_user.moc"
