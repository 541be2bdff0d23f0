/*
 * Routes report output to the screen or a printer, and lets a process-wide handler replace each
 * path. preview, print and printDirect first check a function-local static handler; when one is
 * set, it receives the job and its result stands in for the dialog or printer. Otherwise preview
 * runs the modal TReportPreview, print goes through the platform print dialog, and printDirect
 * uses the default printer. Both printing paths set up a high-resolution, full-page QPrinter from
 * the job's title and page layout before paintReport draws the pages.
 */
#include "reports/reportoutput.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/messages.h"
#include "reports/reportpreview.h"

namespace {
ReportOutput::PreviewHandler& previewHandler() {
    // A function-local static is built on first use. An empty std::function means no handler is
    // set.
    static ReportOutput::PreviewHandler handler;
    return handler;
}
ReportOutput::PrintHandler& printHandler() {
    static ReportOutput::PrintHandler handler;
    return handler;
}

}  // namespace

void ReportOutput::preview(QWidget* parent, const ReportJob& job) {
    if (previewHandler()) {
        previewHandler()(job);
        return;
    }
    TReportPreview dialog(job, parent);
    dialog.exec();
}

void ReportOutput::setPreviewHandler(PreviewHandler handler) {
    previewHandler() = std::move(handler);
}

bool ReportOutput::print(QWidget* parent, const ReportJob& job) {
    if (printHandler()) return printHandler()(job);
    // The installed-printer check is skipped when the job's setup already reports a printer;
    // otherwise an empty printer list stops here with the no-printer notice.
    if (!job.setup.printerAvailable && QPrinterInfo::availablePrinters().isEmpty()) {
        Messages::info(QStringLiteral("提示信息"), kNoPrinter);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(job.title);
    printer.setPageLayout(job.setup.pageLayout());
    QPrintDialog dialog(&printer, parent);
    // Page ranges are switched off, so the whole report is always painted.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    paintReport(job, printer, [&printer] { printer.newPage(); });
    return true;
}

bool ReportOutput::printDirect(const ReportJob& job) {
    if (printHandler()) return printHandler()(job);
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        Messages::info(QStringLiteral("提示信息"), kNoPrinter);
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(job.title);
    printer.setPageLayout(job.setup.pageLayout());
    paintReport(job, printer, [&printer] { printer.newPage(); });
    return true;
}

void ReportOutput::setPrintHandler(PrintHandler handler) {
    printHandler() = std::move(handler);
}
