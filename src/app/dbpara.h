#pragma once

#include <QDialog>

namespace Ui {
class TDbPara;
}

// The connection settings window, the program's only window after a failed
// connection: it says what to check and saves the three connection values
// for the next start. Closing it ends the program.
class TDbPara : public QDialog {
    Q_OBJECT
public:
    // Why the window opens: after a failed connection it leads with the
    // failure; asked for on the command line it does not.
    enum class Opening { ConnectionFailed, OnRequest };
    explicit TDbPara(QWidget* owner = nullptr, Opening opening = Opening::ConnectionFailed);
    ~TDbPara() override;

    Ui::TDbPara* ui;

private Q_SLOTS:
    void btModClick();
    void btOkClick();
    void btExitClick();
};
