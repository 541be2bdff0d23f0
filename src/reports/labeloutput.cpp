/*
 * Shared output step of the label dialogs. It shows the stock notice and stores a changed print
 * offset. It then builds the report with the offset as entered and either previews it or prints
 * it, with the build and output run inside guard.
 */
#include "reports/labeloutput.h"

#include "core/guard.h"
#include "core/messages.h"
#include "reports/reportoutput.h"

void outputLabels(QWidget* parent, const PrintOffset& offset, bool direct,
                  const std::function<ReportJob(const PrintOffset&)>& makeReport) {
    const QString caption = QStringLiteral("提示信息");
    Messages::info(caption,
                   QStringLiteral("打印到打印机前，请先准备好打印机和打印纸，纸大小为【标签】"
                                  "打印纸，打印机设置为逐页打印！"));
    // The offset is written only when it differs from the stored one. A failed write is reported,
    // but this output still uses the entered offset.
    if (!(offset == readPrintOffset()) && !writePrintOffset(offset))
        Messages::info(caption,
                       QStringLiteral("打印位置的校准值无法保存到设置中，这次仍按所填的值打印。"));
    guard([&] {
        const ReportJob job = makeReport(offset);
        if (direct)
            ReportOutput::printDirect(job);
        else
            ReportOutput::preview(parent, job);
    });
}
