/*
 * Builds the fixed-size splash window: a scaled background image, the program icon in the
 * top-right corner, and a white label holding the hand-over text as it is when the window is
 * created. The window is centred on the primary screen.
 */
#include "core/flash.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include "core/globals.h"

TFlash::TFlash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFlash"));
    setFixedSize(306, 206);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(0, 0, 306, 206);
    image->setScaledContents(true);
    image->setPixmap(QPixmap(QStringLiteral(":/images/splash.png")));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(264, 8, 33, 33);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/program.png")));
    // The label copies globals().handOver once, here. Changing the hand-over text later does not
    // update the label.
    lbView = new QLabel(globals().handOver, this);
    lbView->setObjectName(QStringLiteral("lbView"));
    lbView->move(16, 152);
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(15);
    lbView->setFont(font);
    lbView->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // adjustSize fits the label to its text, because the label is given a position but no size.
    lbView->adjustSize();
    // If there is no primary screen, the window stays where it was placed.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFlash::showNow() {
    show();
    raise();
    repaint();
    // Pending paint events are handled now, while user input is excluded, so the window appears
    // before the caller starts long blocking work without clicks or key presses being handled.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
