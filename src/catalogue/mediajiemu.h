#pragma once

#include <QDialog>

// The programme list of one item. The opener puts the item's code, a colon
// and its title into the hand-over text ("VIEWONLY" in front for browsing
// only), then creates the screen and shows it modally.
class TMediaJieMu : public QDialog {
    Q_OBJECT
public:
    explicit TMediaJieMu(QWidget* owner = nullptr);
    ~TMediaJieMu() override;
};
