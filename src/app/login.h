#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TLogin;
}

// The login dialog: at most three failed tries per opening. A successful
// login fills the login record and ends the dialog like Cancel does; the
// exit button (not offered during the start-up login) ends it with Aborted.
class TLogin : public QDialog {
    Q_OBJECT
public:
    enum { Aborted = 3 };

    explicit TLogin(QWidget* owner = nullptr);
    ~TLogin() override;

    Ui::TLogin* ui;

private Q_SLOTS:
    void btOkClick();
    void btExitClick();

private:
    int failedTries_ = 0;
};
