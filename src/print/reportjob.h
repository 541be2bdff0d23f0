#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "print/bandengine.h"
#include "print/pagesetup.h"

class QPagedPaintDevice;

// A report ready to be shown, printed or written: its design, a way to read
// its rows afresh (every output reads them again, page by page), the paper
// from the page set-up and the moment it was made.
struct ReportJob {
    QString title;  // the preview's caption and the suggested PDF file name
    std::shared_ptr<const BandReport> report;
    std::function<std::unique_ptr<RowSource>()> rows;
    ReportPageSetup setup;
    QMarginsF margins{10, 10, 10, 10};
    QDateTime printTime;

    std::unique_ptr<BandEngine> engine() const;
    PageFormat format() const { return setup.format(margins); }
    // The whole report in memory (tests, small reports).
    ReportDocument layout() const;
};

// What an output wrote.
struct ReportWritten {
    int pages = 0;
    int details = 0;
    int replaced = 0;     // a text file: characters its code page lacks, written as "?"
    int unprintable = 0;  // printed: characters no report font has, drawn as empty boxes
};

// A file or device the report could not be written to.
class ReportOutputError : public std::runtime_error {
public:
    explicit ReportOutputError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    QString text() const { return text_; }

private:
    QString text_;
};

namespace ReportOutput {
// Writes the report to a PDF file page by page, through a temporary file
// that replaces path only when every page was written (nothing is left
// behind on a failure). Throws ReportOutputError or DbError.
ReportWritten writePdf(const ReportJob& job, const QString& path);

// Draws every page of the job onto a device already set up for its paper,
// calling newPage between pages (a printer). Throws
// ReportOutputError or DbError.
ReportWritten paintReport(const ReportJob& job, QPagedPaintDevice& device,
                          const std::function<void()>& newPage);

}  // namespace ReportOutput
