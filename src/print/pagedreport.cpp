/*
 * Lays out preview pages on demand with two band engines. One runs ahead counting pages and saves
 * a checkpoint before each page. The other is restored to a saved checkpoint to lay out the page
 * asked for.
 */
#include "print/pagedreport.h"

#include "print/reportpainter.h"

PagedReport::PagedReport(const ReportJob& job) : counter_(job.engine()), display_(job.engine()) {}

bool PagedReport::countMore(int pages) {
    ReportPage scratch;
    for (int i = 0; i < pages && !complete_; ++i) {
        BandEngine::Checkpoint start = counter_->checkpoint();
        if (counter_->nextPage(scratch)) {
            starts_.append(std::move(start));
            unprintable_ += unprintableCharacters(scratch);
        } else {
            complete_ = true;
        }
        // A report ends with the page on which its engine finished.
        if (counter_->atEnd()) complete_ = true;
    }
    return complete_;
}

ReportPage PagedReport::page(int number) {
    while (knownPages() < number && !complete_) countMore(1);
    number = qBound(1, number, qMax(1, knownPages()));
    ReportPage page;
    if (starts_.isEmpty()) return page;
    // The page after the last one shown needs no restore, because the display engine already
    // stands at its start.
    if (displayNext_ != number) display_->restore(starts_[number - 1]);
    display_->nextPage(page);
    displayNext_ = number + 1;
    return page;
}
