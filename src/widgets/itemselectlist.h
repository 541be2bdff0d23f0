#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "print/itemselection.h"
#include "widgets/screenkeys.h"

class QLineEdit;
class QListWidget;

namespace Ui {
class ItemSelectList;
}

// The item selection list of the label and card dialogs: the selection
// modes, the prefix (or standard-number) list, filling the check list with
// its progress bar, the seven list buttons, and enabling the dialog's output
// buttons once there is something to print.
class ItemSelectList : public QWidget {
    Q_OBJECT
public:
    // The list's own keys in its screen's key table: Enter in the number box
    // looks the numbers up; Enter in the scan box adds the scanned item.
    void addKeys(KeyTable& keys);
    explicit ItemSelectList(QWidget* parent = nullptr);
    ~ItemSelectList() override;

    // Labels list the copy count and offer the date and prefix modes; cards
    // offer all four modes.
    void setKind(ItemSelection::Kind kind);
    ItemSelection::Kind kind() const { return kind_; }
    // The dialog's preview and print buttons, disabled until the list has entries.
    void setOutputButtons(const QList<QWidget*>& buttons);

    // Date mode with the date frame shown and the focus in dtBegin.
    void showDateMode();
    QStringList tickedEntries() const;
    QListWidget* checkList() const;
    QLineEdit* scanBox() const;

private:
    void rbtDateClick();
    void rbtNoClick();
    void rbtAllClick();
    void btWhereClick();
    void lstNoTSDblClick();
    void btClearClick();
    void btSelectClick();
    void edScanEnter();
    void listOperation(ItemSelection::ListOperation operation);

    ItemSelection::Selection selection() const;
    void setListButtonsEnabled(bool enabled);
    void setOutputEnabled();

    std::unique_ptr<Ui::ItemSelectList> ui;
    ItemSelection::Kind kind_ = ItemSelection::Kind::Labels;
    QList<QPointer<QWidget>> outputs_;
};
