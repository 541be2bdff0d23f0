/*
 * Barcode label dialog. It fills the stock and symbology choices, restores the symbology and print
 * offset from settings, and keeps the start-place spin box within the chosen stock's labels per
 * sheet. output saves a changed symbology and hands the entered offset to outputLabels. The
 * builder it passes makes the barcode label report from the ticked entries, the stock, the start
 * place, the symbology, the school name and the offset.
 */
#include "reports/prttiaoma.h"

#include "core/globals.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "print/barcodelabels.h"
#include "reports/labeloutput.h"
#include "ui_prttiaoma.h"
#include "widgets/screenkeys.h"

TPrtTiaoMa::TPrtTiaoMa(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TPrtTiaoMa>()) {
    ui->setupUi(this);
    KeyTable keys;
    ui->selectList->addKeys(keys);
    ScreenKeys::install(this, keys);
    ui->selectList->setKind(ItemSelection::Kind::Labels);
    ui->selectList->setOutputButtons({ui->bbtView, ui->bbtPrint});
    // The stock combo rows follow the order of labelStocks(), so the combo's current index is
    // later used directly as an index into labelStocks().
    for (const LabelStock& stock : labelStocks()) ui->cbStock->addItem(stock.caption, stock.name);
    for (const Symbology symbology : {Symbology::Code128, Symbology::Code39})
        ui->cbSymbology->addItem(symbologyName(symbology), int(symbology));
    ui->cbSymbology->setCurrentIndex(ui->cbSymbology->findData(int(readSymbology())));
    const PrintOffset offset = readPrintOffset();
    ui->edOffsetX->setValue(offset.x);
    ui->edOffsetY->setValue(offset.y);
    // Called once before the signal is connected, so the start maximum already matches the stock
    // shown first.
    cbStockChange();
    connect(ui->cbStock, &QComboBox::currentIndexChanged, this, &TPrtTiaoMa::cbStockChange);
    connect(ui->bbtView, &QPushButton::clicked, this, &TPrtTiaoMa::bbtViewClick);
    connect(ui->bbtPrint, &QPushButton::clicked, this, &TPrtTiaoMa::bbtPrintClick);
    connect(ui->bbtExit, &QPushButton::clicked, this, &TPrtTiaoMa::reject);
    applyInputMethodRuleToAll(this);
}

TPrtTiaoMa::~TPrtTiaoMa() = default;

void TPrtTiaoMa::cbStockChange() {
    // The start place can be no higher than the number of labels on one sheet of the chosen stock.
    ui->edStart->setMaximum(labelStocks().at(ui->cbStock->currentIndex()).perSheet());
}

void TPrtTiaoMa::bbtViewClick() {
    output(false);
}

void TPrtTiaoMa::bbtPrintClick() {
    output(true);
}

void TPrtTiaoMa::output(bool direct) {
    const auto symbology = Symbology(ui->cbSymbology->currentData().toInt());
    if (symbology != readSymbology() && !writeSymbology(symbology))
        Messages::info(QStringLiteral("提示信息"),
                       QStringLiteral("条码类型无法保存到设置中，这次仍按所选的类型打印。"));
    const LabelStock& stock = labelStocks().at(ui->cbStock->currentIndex());
    // The builder captures by reference. As shown, outputLabels calls it before returning, so the
    // locals it reads, such as symbology and stock, are still in scope.
    outputLabels(this, {ui->edOffsetX->value(), ui->edOffsetY->value()}, direct,
                 [&](const PrintOffset& offset) {
                     return barcodeLabelReportFor(ui->selectList->tickedEntries(), stock,
                                                  ui->edStart->value(),
                                                  {symbology, globals().schoolName, offset});
                 });
}
