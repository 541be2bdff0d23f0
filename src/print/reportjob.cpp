#include "print/reportjob.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "print/reportpainter.h"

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
        written = paintReport(job, writer, [&writer] { writer.newPage(); });
    }
    if (!file.commit())
        throw ReportOutputError(QStringLiteral("无法写入文件“%1”：%2")
                                    .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    return written;
}

ReportWritten ReportOutput::paintReport(const ReportJob& job, QPagedPaintDevice& device,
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
