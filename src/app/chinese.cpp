/*
 * A fixed-size dialog lists the installed input methods and preselects the name held in globals().
 * On OK it puts the trimmed choice into globals() and writes it to the settings store under
 * INPUTTYPE before accepting.
 */
#include "app/chinese.h"

#include <QFont>

#include "core/globals.h"
#include "core/inputmethod.h"
#include "core/settingsstore.h"
#include "ui_chinese.h"
#include "widgets/screenkeys.h"

TChinese::TChinese(QWidget* owner) : QDialog(owner), ui(new Ui::TChinese) {
    ui->setupUi(this);
    // CustomizeWindowHint with only WindowTitleHint gives a title bar with no close, minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fixes the window at its designer size, so it cannot be resized.
    setFixedSize(size());
    QFont songti;
    songti.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")});
    songti.setPixelSize(15);
    setFont(songti);
    ui->cbDefInput->addItems(installedInputMethods());
    ui->cbDefInput->setCurrentText(globals().inputMethodName);
    connect(ui->bbtOk, &QPushButton::clicked, this, &TChinese::bbtOkClick);
    ScreenKeys::install(this, {});
}

TChinese::~TChinese() {
    delete ui;
}

void TChinese::bbtOkClick() {
    globals().inputMethodName = ui->cbDefInput->currentText().trimmed();
    // Without the right to write the store the choice holds for this run only.
    SettingsStore().write({{QStringLiteral("INPUTTYPE"), globals().inputMethodName}});
    accept();
}
