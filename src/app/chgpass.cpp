/*
 * Lets the logged-in operator change his own password. The old password is checked against the
 * stored one, the two new entries must match, and then storePassword writes the new one. Every
 * database call runs inside guard.
 */
#include "app/chgpass.h"

#include "core/globals.h"
#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "data/account.h"
#include "ui_chgpass.h"
#include "widgets/passwordstars.h"
#include "widgets/screenkeys.h"

TChgPass::TChgPass(QWidget* owner) : QDialog(owner), ui(new Ui::TChgPass) {
    ui->setupUi(this);
    // No close button, so the dialog ends only through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    connect(ui->btOk, &QPushButton::clicked, this, &TChgPass::btOkClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ScreenKeys::install(this, {});
    showPasswordsAsStars(this);
    applyInputMethodRuleToAll(this);
}

TChgPass::~TChgPass() {
    delete ui;
}

void TChgPass::btOkClick() {
    guard([this] {
        const QString code = globals().login.code;
        // The old password is checked against the stored hash, never a copy kept in memory.
        if (!passwordMatches(code, ui->edPass->text())) {
            Messages::error(QStringLiteral("错误提示"),
                            QStringLiteral("旧密码不正确，请重新操作。"));
            ui->edPass->setFocus();
            return;
        }
        // The two new entries are compared exactly as typed, blanks included.
        if (ui->edPass1->text() != ui->edPass2->text()) {
            Messages::error(QStringLiteral("错误提示"),
                            QStringLiteral("两个密码不一样，请重新操作。"));
            ui->edPass1->setFocus();
            return;
        }
        storePassword(code, ui->edPass1->text());
        Messages::info(QStringLiteral("提示"), QStringLiteral("密码修改成功。"));
        // The dialog closes only after the new password is stored.
        accept();
    });
}
