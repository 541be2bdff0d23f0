/*
 * Wiring of the catalogue card dialog. The constructor builds the form, installs the selection
 * list's keys as screen keys, puts the list in card mode with the view and print buttons, and
 * restores the barcode checkbox from settings. Both buttons go through output. output shows the
 * paper notice, stores a changed barcode choice, and builds a card report from the ticked entries
 * and the stored print offset, which it previews or sends straight to the printer.
 */
#include "reports/prtbookcard.h"

#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "print/cardreport.h"
#include "reports/reportoutput.h"
#include "ui_prtbookcard.h"
#include "widgets/screenkeys.h"

TPrtBookCard::TPrtBookCard(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPrtBookCard>()) {
    ui->setupUi(this);
    // The key table is filled by the selection list first and then installed on the dialog.
    KeyTable keys;
    ui->selectList->addKeys(keys);
    ScreenKeys::install(this, keys);
    ui->selectList->setKind(ItemSelection::Kind::Cards);
    ui->selectList->setOutputButtons({ui->bbtView, ui->bbtPrint});
    ui->ckbBarcode->setChecked(readCardBarcode());
    connect(ui->bbtView, &QPushButton::clicked, this, &TPrtBookCard::bbtViewClick);
    connect(ui->bbtPrint, &QPushButton::clicked, this, &TPrtBookCard::bbtPrintClick);
    connect(ui->bbtExit, &QPushButton::clicked, this, &TPrtBookCard::reject);
    applyInputMethodRuleToAll(this);
}

TPrtBookCard::~TPrtBookCard() = default;

void TPrtBookCard::showEvent(QShowEvent* event) {
    // The base handler runs first. The list is then switched to date mode on every show, not only
    // the first.
    QDialog::showEvent(event);
    ui->selectList->showDateMode();
}

void TPrtBookCard::bbtViewClick() {
    output(false);
}

void TPrtBookCard::bbtPrintClick() {
    output(true);
}

void TPrtBookCard::output(bool direct) {
    Messages::info(QStringLiteral("提示信息"),
                   QStringLiteral("打印到打印机前，请先准备好打印机和打印纸，并配置好打印机有关参数"
                                  "(纸张为自定义，大小为长75毫米，宽150毫米)！"));
    const bool barcode = ui->ckbBarcode->isChecked();
    // The choice is saved only when it has changed. A failed save is reported, and this output
    // still uses the checked value.
    if (barcode != readCardBarcode() && !writeCardBarcode(barcode))
        Messages::info(QStringLiteral("提示信息"),
                       QStringLiteral("是否印条码无法保存到设置中，这次仍按所选的打印。"));
    guard([&] {
        // Unlike the label dialogs, this reads the print offset from settings rather than from
        // fields in the dialog.
        const ReportJob job =
            cardReportFor(ui->selectList->tickedEntries(), readPrintOffset(), barcode);
        if (direct)
            ReportOutput::printDirect(job);
        else
            ReportOutput::preview(this, job);
    });
}
