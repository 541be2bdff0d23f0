#pragma once

#include <QDialog>

namespace Ui {
class TAboutBox;
}

// The about box: the product name handed over by the caller and the
// program's version. A click on the picture closes it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    ~TAboutBox() override;

    Ui::TAboutBox* ui;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
