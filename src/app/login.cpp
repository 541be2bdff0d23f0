/*
 * Runs the login dialog, which checks the typed code and password through checkLogin. It allows at
 * most kAllowedTries refusals per opening and writes the accepted user into the shared login
 * record. Callers tell the endings apart by the login code and the result: a filled code after
 * reject means success, an empty code means cancel or too many tries, and Aborted means the exit
 * button.
 */
#include "app/login.h"

#include "core/globals.h"
#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "data/account.h"
#include "ui_login.h"
#include "widgets/passwordstars.h"
#include "widgets/screenkeys.h"

namespace {
const int kAllowedTries = 3;

// Any outcome other than NoSuchUser or WrongPassword gets the disabled-user text. Accepted never
// reaches here because btOkClick returns first.
QString refusalMessage(LoginOutcome outcome, bool lastTry) {
    switch (outcome) {
        case LoginOutcome::NoSuchUser:
            return lastTry ? QStringLiteral("没有此用户！错误已超过3次。")
                           : QStringLiteral("没有此用户！请再试一次。");
        case LoginOutcome::WrongPassword:
            return lastTry ? QStringLiteral("密码错误！错误已超过3次。")
                           : QStringLiteral("密码错误！请再试一次。");
        default:
            return QStringLiteral("此用户已停用！");
    }
}
}  // namespace

TLogin::TLogin(QWidget* owner) : QDialog(owner), ui(new Ui::TLogin) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    // Clearing the record first means Cancel or running out of tries leaves the code empty, and
    // the caller reads an empty code as nobody logged in.
    globals().login.code.clear();
    globals().login.name.clear();
    // The title shows whatever handOver holds; loginCommand sets it just before opening, for
    // example 用户登录 [影音资料管理系统].
    setWindowTitle(QStringLiteral("用户登录 [") + globals().handOver + QLatin1Char(']'));
    // The exit button is hidden during the start-up login, so that dialog can only end by login,
    // Cancel or running out of tries.
    ui->btExit->setVisible(!globals().startupLogin);
    connect(ui->btOk, &QPushButton::clicked, this, &TLogin::btOkClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btExit, &QPushButton::clicked, this, &TLogin::btExitClick);
    ScreenKeys::install(this, {});
    showPasswordsAsStars(this);
    applyInputMethodRuleToAll(this);
}

TLogin::~TLogin() {
    delete ui;
}

void TLogin::btOkClick() {
    // The counter is raised before the check and outside guard, so it counts this try even if the
    // check fails. The first click makes it 1 and the third makes it 3, which is the last try.
    ++failedTries_;
    guard([this] {
        const LoginCheck check = checkLogin(ui->edCode->text(), ui->edPass->text());
        if (check.outcome == LoginOutcome::Accepted) {
            globals().login.code = check.code;
            globals().login.name = check.name;
            reject();
            return;
        }
        // With kAllowedTries at 3, the third refusal shows the over-3-times text and closes the
        // dialog with the code still empty.
        const bool lastTry = failedTries_ >= kAllowedTries;
        Messages::error(QStringLiteral("错误提示"), refusalMessage(check.outcome, lastTry));
        if (lastTry) {
            reject();
            return;
        }
        // A wrong password is selected, so typing again replaces it.
        if (check.outcome == LoginOutcome::WrongPassword) {
            ui->edPass->setFocus();
            ui->edPass->selectAll();
        } else {
            ui->edCode->setFocus();
        }
    });
}

void TLogin::btExitClick() {
    // Aborted is 3, distinct from QDialog's Rejected (0) and Accepted (1), so loginCommand can
    // tell exit apart from Cancel and from success.
    done(Aborted);
}
