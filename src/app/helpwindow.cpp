/*
 * Builds the help dialog around one text browser that fills it edge to edge and starts on the
 * given local page. Links within the guide are followed inside the browser, and links to other
 * sites go to the desktop.
 */
#include "app/helpwindow.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString& page, QWidget* owner)
    : QDialog(owner), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("帮助索引"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    browser_->setObjectName(QStringLiteral("browser"));
    // Links to other sites are the desktop's business; pages of the guide open here.
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(760, 560);
    // The path becomes a file URL, so relative links in the page resolve against the page's own
    // folder.
    browser_->setSource(QUrl::fromLocalFile(page));
}
