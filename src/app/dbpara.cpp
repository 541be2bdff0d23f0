/*
 * A connection settings dialog. On open it reads ODBCNAME, USERNAME and PASSWORD from the settings
 * store, decodes the two digit-encoded values, and moves any password found in the name into the
 * password box. The settings group stays hidden until btMod shows it and enlarges the window. On
 * OK it splits the password out of the name again, checks that user and password fit the digit
 * encoding, writes all three values and reports a failed write.
 */
#include "app/dbpara.h"

#include <QApplication>
#include <QScreen>
#include <tuple>

#include "core/digitcodec.h"
#include "core/messages.h"
#include "core/settingsstore.h"
#include "data/datasource.h"
#include "ui_dbpara.h"
#include "widgets/passwordstars.h"
#include "widgets/screenkeys.h"

namespace {

// The window height with grbBox shown; the constructor fixed the smaller designer height with the
// group hidden.
const int kOpenedHeight = 261;

// A stored value that is not a digit encoding opens as an empty edit.
QString decodedSetting(const SettingsStore& store, const QString& name) {
    // DecodeDigits throws DigitConversionError for a value that is not a digit encoding; it is
    // caught here.
    try {
        return DecodeDigits(store.value(name).trimmed());
    } catch (const DigitConversionError&) {
        return QString();
    }
}

// On Windows the message names no file. Elsewhere it names store.location().
QString saveFailureMessage(const SettingsStore& store) {
#ifdef Q_OS_WIN
    Q_UNUSED(store);
    return QStringLiteral(
        "保存您配置的参数失败！在WinNT/2000/XP中只能Administrator用户才有权修改，请与系统管理员联"
        "系！");
#else
    return QStringLiteral("保存您配置的参数失败！无法写入设置文件%1，请与系统管理员联系！")
        .arg(store.location());
#endif
}

}  // namespace

TDbPara::TDbPara(QWidget* owner, Opening opening) : QDialog(owner), ui(new Ui::TDbPara) {
    ui->setupUi(this);
    if (opening == Opening::OnRequest) ui->lbMessage1->setText(windowTitle());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ui->grbBox->hide();
    setFixedSize(size());
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const SettingsStore store;
    if (store.keyExists()) {
        // A password written into the name shows only in the password box.
        const PasswordInName source =
            takePasswordFromName(store.value(QStringLiteral("ODBCNAME")).trimmed());
        const QString password = decodedSetting(store, QStringLiteral("PASSWORD"));
        ui->edOdbc->setText(source.name);
        ui->edUser->setText(decodedSetting(store, QStringLiteral("USERNAME")));
        // A stored PASSWORD that decodes to non-empty text takes priority over a password found in
        // the name.
        ui->edPass->setText(password.isEmpty() ? source.password : password);
    }
    connect(ui->btMod, &QPushButton::clicked, this, &TDbPara::btModClick);
    connect(ui->btOk, &QPushButton::clicked, this, &TDbPara::btOkClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TDbPara::btExitClick);
    ScreenKeys::install(this, {});
    showPasswordsAsStars(this);
}

TDbPara::~TDbPara() {
    delete ui;
}

void TDbPara::btModClick() {
    ui->grbBox->show();
    setFixedSize(width(), kOpenedHeight);
}

void TDbPara::btOkClick() {
    // The password goes into the encoded value, never into the name.
    const PasswordInName source = takePasswordFromName(ui->edOdbc->text().trimmed());
    const QString user = ui->edUser->text().trimmed();
    QString password = ui->edPass->text().trimmed();
    // An empty password box falls back to a password typed into the name field.
    if (password.isEmpty()) password = source.password;
    // Checks the user first, then the password. The first that fails shows a message, takes the
    // focus and returns before anything is written.
    for (const auto& [value, edit, caption] :
         {std::tuple{user, ui->edUser, QStringLiteral("登录标识号")},
          std::tuple{password, ui->edPass, QStringLiteral("密码")}}) {
        if (FitsDigitEncoding(value)) continue;
        Messages::info(QStringLiteral("提示信息"),
                       caption + QStringLiteral("中有无法保存的字符，保存后将无法连接数据库。"
                                                "请改用字母、数字或常用汉字。"));
        edit->setFocus();
        return;
    }
    const bool saved =
        SettingsStore().write({{QStringLiteral("ODBCNAME"), source.name},
                               {QStringLiteral("USERNAME"), EncodeDigits(user)},
                               {QStringLiteral("PASSWORD"), EncodeDigits(password)}});
    if (!saved) Messages::info(QStringLiteral("提示信息"), saveFailureMessage(SettingsStore()));
    // The window closes whether the write succeeded or not.
    close();
}

void TDbPara::btExitClick() {
    close();
}
