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
    explicit TDbPara(QWidget* owner = nullptr);
    ~TDbPara() override;

    Ui::TDbPara* ui;

private Q_SLOTS:
    void btModClick();
    void btOkClick();
    void btExitClick();
};
