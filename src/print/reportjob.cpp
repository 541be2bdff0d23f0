/*
 * Runs a report job through a fresh band engine page by page, so every output reads the rows
 * again. Each page goes either to a PDF writer over a staged file or to a painter on a paged
 * device. Pages, details and undrawable characters are counted along the way.
 */
#include "print/reportjob.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include "core/stagedfile.h"
#include "print/pdfreportwriter.h"
#include "print/reportpainter.h"

std::unique_ptr<BandEngine> ReportJob::engine() const {
    return std::make_unique<BandEngine>(report, rows(), format(), printTime);
}

ReportDocument ReportJob::layout() const {
    return layoutDocument(report, rows(), format(), printTime);
}

namespace {
// Lays the job out page by page, handing each page to output.
ReportWritten layOutPages(const ReportJob& job,
                          const std::function<void(const ReportPage&)>& output) {
    ReportWritten written;
    std::unique_ptr<BandEngine> engine = job.engine();
    ReportPage page;
    // The one page object is refilled for each page, so output sees a page only during its own
    // call.
    while (engine->nextPage(page)) {
        output(page);
        written.unprintable += unprintableCharacters(page);
        ++written.pages;
    }
    written.details = engine->detailCount();
    return written;
}
}  // namespace

ReportWritten ReportOutput::writePdf(const ReportJob& job, const QString& path) try {
    StagedFile file(path);
    PdfReportWriter writer(file.device(), job.setup.pageLayout().fullRectPoints().size(),
                           job.title);
    const ReportWritten written =
        layOutPages(job, [&writer](const ReportPage& page) { writer.addPage(page); });
    // finish runs before commit, so path is replaced only once the whole PDF is written; any
    // exception skips commit.
    writer.finish();
    file.commit();
    return written;
} catch (const FileError& e) {
    // File errors are turned into ReportOutputError, while DbError from reading rows passes
    // through unchanged.
    throw ReportOutputError(e.text());
}

ReportWritten ReportOutput::paintReport(const ReportJob& job, QPagedPaintDevice& device,
                                        const std::function<void()>& newPage) {
    QPainter painter;
    if (!painter.begin(&device)) throw ReportOutputError(QStringLiteral("无法开始输出报表。"));
    bool first = true;
    const ReportWritten written = layOutPages(job, [&](const ReportPage& page) {
        // newPage is called only between pages, never before the first.
        if (!first) newPage();
        first = false;
        paintReportPage(painter, page);
    });
    painter.end();
    return written;
}
