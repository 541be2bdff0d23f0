#include "reports/prtnots.h"

#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "print/labelreport.h"
#include "reports/reportoutput.h"
#include "ui_prtnots.h"
#include "widgets/screenkeys.h"

namespace {
const QString kCaption = QStringLiteral("提示信息");
}  // namespace

TPrtNoTS::TPrtNoTS(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TPrtNoTS>()) {
    ui->setupUi(this);
    KeyTable keys;
    ui->selectList->addKeys(keys);
    ScreenKeys::install(this, keys);
    ui->selectList->setKind(ItemSelection::Kind::Labels);
    ui->selectList->setOutputButtons({ui->bbtView, ui->bbtPrint});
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
    Messages::info(kCaption,
                   QStringLiteral("打印到打印机前，请先准备好打印机和打印纸，纸大小为【标签】"
                                  "打印纸，打印机设置为逐页打印！"));
    const PrintOffset offset{ui->edOffsetX->value(), ui->edOffsetY->value()};
    if (!(offset == readPrintOffset()) && !writePrintOffset(offset))
        Messages::info(kCaption,
                       QStringLiteral("打印位置的校准值无法保存到设置中，这次仍按所填的值打印。"));
    guard([&] {
        const ReportJob job =
            labelReportFor(ui->selectList->tickedEntries(), ui->edStart->value(), offset);
        if (direct)
            ReportOutput::printDirect(job);
        else
            ReportOutput::preview(this, job);
    });
}
