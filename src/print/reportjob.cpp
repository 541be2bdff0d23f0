#include "print/reportjob.h"

#include <QPainter>
#include <QPdfWriter>

#include "core/stagedfile.h"
#include "print/reportpainter.h"

std::unique_ptr<BandEngine> ReportJob::engine() const {
    return std::make_unique<BandEngine>(report, rows(), format(), printTime);
}

ReportDocument ReportJob::layout() const {
    return layoutDocument(report, rows(), format(), printTime);
}

ReportWritten ReportOutput::writePdf(const ReportJob& job, const QString& path) try {
    StagedFile file(path);
    ReportWritten written;
    {
        QPdfWriter writer(&file.device());
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("澜驿影音资料管理系统"));
        writer.setResolution(600);
        writer.setPageLayout(job.setup.pageLayout());
        written = paintReport(job, writer, [&writer] { writer.newPage(); });
    }
    file.commit();
    return written;
} catch (const FileError& e) {
    throw ReportOutputError(e.text());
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
        written.unprintable += unprintableCharacters(page);
        ++written.pages;
    }
    painter.end();
    written.details = engine->detailCount();
    return written;
}
