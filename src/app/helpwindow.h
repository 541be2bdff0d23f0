#pragma once

#include <QDialog>

class QTextBrowser;

// The operator's guide inside the program, so it opens on a machine without
// a browser: the help page and the pages it links to.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(const QString& page, QWidget* owner = nullptr);

    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};
