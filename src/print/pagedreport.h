#pragma once

#include <QVector>
#include <memory>

#include "print/bandengine.h"
#include "print/reportjob.h"

// A report's pages on demand, for the preview: it lays out only the page
// asked for, and counts the pages ahead in small steps (keeping a checkpoint
// per page, not the page) so that the first page shows at once.
class PagedReport {
public:
    explicit PagedReport(const ReportJob& job);

    // Pages known so far; all of them once complete().
    int knownPages() const { return int(starts_.size()); }
    bool complete() const { return complete_; }
    // Characters no report font can draw, on the pages known so far.
    int unprintable() const { return unprintable_; }
    // Counts at most pages further pages; returns complete().
    bool countMore(int pages);
    // Page number (1-based); a number past the end gives the last page.
    ReportPage page(int number);

private:
    std::unique_ptr<BandEngine> counter_;
    std::unique_ptr<BandEngine> display_;
    QVector<BandEngine::Checkpoint> starts_;  // starts_[i]: the state before page i + 1
    bool complete_ = false;
    int unprintable_ = 0;
    int displayNext_ = 1;
};
