#include "reports/reportjob.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include "core/messages.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

namespace {
ReportOutput::PreviewHandler& previewHandler() {
    static ReportOutput::PreviewHandler handler;
    return handler;
}
ReportOutput::PrintHandler& printHandler() {
    static ReportOutput::PrintHandler handler;
    return handler;
}

// Draws every page of the job onto a device that is already set up for it.
ReportWritten paintAll(const ReportJob& job, QPagedPaintDevice& device,
                       const std::function<void()>& newPage) {
    ReportWritten written;
    std::unique_ptr<BandEngine> engine = job.engine();
    QPainter painter;
    if (!painter.begin(&device)) throw ReportOutputError(QStringLiteral("无法开始输出报表。"));
    ReportPage page;
    while (engine->nextPage(page)) {
        if (written.pages > 0) newPage();
        paintReportPage(painter, page);
        ++written.pages;
    }
    painter.end();
    written.details = engine->detailCount();
    return written;
}
}  // namespace

std::unique_ptr<BandEngine> ReportJob::engine() const {
    return std::make_unique<BandEngine>(report, rows(), format(), printTime);
}

ReportDocument ReportJob::layout() const {
    return layoutDocument(report, rows(), format(), printTime);
}

ReportWritten ReportOutput::writePdf(const ReportJob& job, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportOutputError(QStringLiteral("无法写入文件“%1”：%2")
                                    .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    ReportWritten written;
    {
        QPdfWriter writer(&file);
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("澜驿影音资料管理系统"));
        writer.setResolution(600);
        writer.setPageLayout(job.setup.pageLayout());
        written = paintAll(job, writer, [&writer] { writer.newPage(); });
    }
    if (!file.commit())
        throw ReportOutputError(QStringLiteral("无法写入文件“%1”：%2")
                                    .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    return written;
}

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
    if (!job.setup.printerAvailable && QPrinterInfo::availablePrinters().isEmpty()) {
        Messages::info(QStringLiteral("提示信息"), kNoPrinter);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(job.title);
    printer.setPageLayout(job.setup.pageLayout());
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    paintAll(job, printer, [&printer] { printer.newPage(); });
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
    paintAll(job, printer, [&printer] { printer.newPage(); });
    return true;
}

void ReportOutput::setPrintHandler(PrintHandler handler) {
    printHandler() = std::move(handler);
}
