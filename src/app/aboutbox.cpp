/*
 * The about box, fixed at its designed size, shows globals().handOver and "V" followed by
 * LANYI_VERSION. The filter on the picture closes it with accept on any mouse press.
 */
#include "app/aboutbox.h"

#include <QEvent>

#include "core/globals.h"
#include "ui_aboutbox.h"

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui(new Ui::TAboutBox) {
    ui->setupUi(this);
    setFixedSize(size());
    ui->ProductName->setText(globals().handOver);
    ui->Version->setText(QStringLiteral("V") + QStringLiteral(LANYI_VERSION));
    // The texts lie on the picture; a click on them is a click on the picture.
    for (QWidget* onTop :
         {static_cast<QWidget*>(ui->ProgramIcon), static_cast<QWidget*>(ui->ProductName),
          static_cast<QWidget*>(ui->Version)})
        onTop->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->Image->installEventFilter(this);
}

TAboutBox::~TAboutBox() {
    delete ui;
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Image && event->type() == QEvent::MouseButtonPress) {
        accept();
        // The press is consumed, so the picture does nothing else with it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
