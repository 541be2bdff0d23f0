#pragma once

#include <QDialog>

namespace Ui {
class TChinese;
}

// Chooses the default input method, switched on in the Chinese text fields
// of screens opened afterwards, and keeps it in the settings store.
class TChinese : public QDialog {
    Q_OBJECT
public:
    explicit TChinese(QWidget* owner = nullptr);
    ~TChinese() override;

    Ui::TChinese* ui;

private Q_SLOTS:
    void bbtOkClick();
};
