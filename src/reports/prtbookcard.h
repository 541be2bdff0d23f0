#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPrtBookCard;
}

// The catalogue card dialog: gathers items in the item selection list and
// previews or prints one card for every ticked item. It is in date mode
// every time it is shown.
class TPrtBookCard : public QDialog {
    Q_OBJECT
public:
    explicit TPrtBookCard(QWidget* parent = nullptr);
    ~TPrtBookCard() override;

private:
    void bbtViewClick();
    void bbtPrintClick();
    void output(bool direct);
    void showEvent(QShowEvent* event) override;

    std::unique_ptr<Ui::TPrtBookCard> ui;
};
