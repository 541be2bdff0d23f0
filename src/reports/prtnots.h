#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPrtNoTS;
}

// The spine label dialog: gathers items in the item selection list and
// previews or prints one label per copy of every ticked item, starting at a
// chosen place of the first sheet.
class TPrtNoTS : public QDialog {
    Q_OBJECT
public:
    explicit TPrtNoTS(QWidget* parent = nullptr);
    ~TPrtNoTS() override;

private:
    void bbtViewClick();
    void bbtPrintClick();
    // The notice, the print offset kept, the grid written: the report to show.
    void output(bool direct);

    std::unique_ptr<Ui::TPrtNoTS> ui;
};
