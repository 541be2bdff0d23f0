/*
 * Wiring of the spine label dialog. The selection list is in label mode, and the offset fields are
 * filled from the saved print offset. View and print both lead to output, which passes the entered
 * offset to outputLabels. It also passes a builder that makes the label report from the ticked
 * entries and the first-sheet start place.
 */
#include "reports/prtnots.h"

#include "core/inputmethod.h"
#include "print/labelreport.h"
#include "reports/labeloutput.h"
#include "ui_prtnots.h"
#include "widgets/screenkeys.h"

TPrtNoTS::TPrtNoTS(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TPrtNoTS>()) {
    ui->setupUi(this);
    KeyTable keys;
    ui->selectList->addKeys(keys);
    ScreenKeys::install(this, keys);
    ui->selectList->setKind(ItemSelection::Kind::Labels);
    ui->selectList->setOutputButtons({ui->bbtView, ui->bbtPrint});
    // The offset fields start at the saved values, and outputLabels saves them back when they have
    // been changed.
    const PrintOffset offset = readPrintOffset();
    ui->edOffsetX->setValue(offset.x);
    ui->edOffsetY->setValue(offset.y);
    connect(ui->bbtView, &QPushButton::clicked, this, &TPrtNoTS::bbtViewClick);
    connect(ui->bbtPrint, &QPushButton::clicked, this, &TPrtNoTS::bbtPrintClick);
    connect(ui->bbtExit, &QPushButton::clicked, this, &TPrtNoTS::reject);
    applyInputMethodRuleToAll(this);
}

TPrtNoTS::~TPrtNoTS() = default;

void TPrtNoTS::bbtViewClick() {
    output(false);
}

void TPrtNoTS::bbtPrintClick() {
    output(true);
}

void TPrtNoTS::output(bool direct) {
    // outputLabels calls the builder after it has handled the offset and passes that same offset
    // in. The builder reads the ticked entries and the start place at that moment.
    outputLabels(this, {ui->edOffsetX->value(), ui->edOffsetY->value()}, direct,
                 [this](const PrintOffset& offset) {
                     return labelReportFor(ui->selectList->tickedEntries(), ui->edStart->value(),
                                           offset);
                 });
}
