#pragma once

#include <QDialog>

namespace Ui {
class TChgPass;
}

// The logged-in operator changes his own password.
class TChgPass : public QDialog {
    Q_OBJECT
public:
    explicit TChgPass(QWidget* owner = nullptr);
    ~TChgPass() override;

    Ui::TChgPass* ui;

private Q_SLOTS:
    void btOkClick();
};
