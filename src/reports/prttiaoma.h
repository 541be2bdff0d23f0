#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPrtTiaoMa;
}

// The barcode label dialog: gathers items in the item selection list (or
// by scanning them) and previews or prints one barcode label per copy of
// every ticked item on the chosen label stock, starting at a chosen place of
// the first sheet.
class TPrtTiaoMa : public QDialog {
    Q_OBJECT
public:
    explicit TPrtTiaoMa(QWidget* parent = nullptr);
    ~TPrtTiaoMa() override;

private:
    void cbStockChange();
    void bbtViewClick();
    void bbtPrintClick();
    void output(bool direct);

    std::unique_ptr<Ui::TPrtTiaoMa> ui;
};
