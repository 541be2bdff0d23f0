#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "catalogue/jiemurules.h"
#include "items/programmes.h"
#include "widgets/screenkeys.h"

class QSqlQueryModel;

namespace Ui {
class TMediaJieMu;
}

// The programme list of one item. The opener puts the item's code, a colon
// and its title into the hand-over text ("VIEWONLY" in front for browsing
// only), then creates the screen and shows it modally.
class TMediaJieMu : public QDialog {
    Q_OBJECT
public:
    explicit TMediaJieMu(QWidget* owner = nullptr);
    ~TMediaJieMu() override;

private Q_SLOTS:
    void btAddClick();
    void btModiClick();
    void btCopyClick();
    void btOkClick();
    void btCancelClick();
    void btDeleteClick();
    void btFirstClick();
    void btPreClick();
    void btNextClick();
    void btLastClick();
    void btExitClick();
    void qrListAfterScroll();

private:
    void FormCreate();
    void openList();
    void layoutGrid();
    void goToRow(int row);
    int currentRow() const;
    int currentId() const;
    int rowOfId(int id) const;
    void showProgramme();
    void clearFields();
    Programmes::Programme shownProgramme() const;
    QWidget* fieldControl(Programmes::Field field) const;
    void beginEdit();
    void closeEdit();
    void applyAvailability();
    KeyTable keyTable();
    void keyReleased(int key);

    std::unique_ptr<Ui::TMediaJieMu> ui;
    QSqlQueryModel* qrList = nullptr;
    QString itemCode_;
    bool readOnly_ = false;
    bool adding_ = false;
};
