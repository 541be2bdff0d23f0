/*
 * Lays out a banded report one page at a time, pulling rows from a RowSource only as the layout
 * needs them. BandCanvas collects each band's drawing in band-relative millimetres, and place
 * shifts those items onto the page. All progress lives in one State value: the phase, the count of
 * rows read, the group, counts, sums and any carried rest of a split detail. A checkpoint is a
 * copy of that State, and restore rebuilds the row cursor by reopening the source and stepping it
 * forward. nextPage must be called repeatedly until it returns false.
 */
#include "print/bandengine.h"

#include "print/reportfonts.h"

namespace {
// A band "fits" when it ends on or above the bottom of the body; the slack
// absorbs rounding in sums of heights.
constexpr double kSlack = 1e-6;
// The least room in which a detail taller than a page begins.
constexpr double kSplitRoom = 10;
}  // namespace

QVariant MemoryRows::value(const QString& column) const {
    const int index = int(columns_.indexOf(column));
    // Before the first next() at_ is -1, so reading then, past the last row, or reading an unknown
    // column gives an invalid QVariant.
    if (at_ < 0 || at_ >= rows_.size() || index < 0) return QVariant();
    return rows_[at_].value(index);
}

void BandCanvas::text(const QRectF& rect, const QString& text, const ReportFont& font,
                      Qt::Alignment alignment) {
    ReportItem item;
    item.rect = rect;
    item.text = ReportFonts::fit(text, font, rect.width(), &item.textWidth);
    item.font = font;
    item.alignment = alignment;
    items_ << item;
}

double BandCanvas::memo(const QRectF& rect, const QString& text, const ReportFont& font,
                        Qt::Alignment alignment) {
    // Each wrapped line becomes its own item, one line height tall, placed below the one before
    // it; vertical alignment is always centred within that line.
    const QStringList lines = ReportFonts::wrap(text, font, rect.width());
    const double lineHeight = ReportFonts::lineHeight(font);
    double y = rect.top();
    for (const QString& line : lines) {
        ReportItem item;
        item.rect = QRectF(rect.left(), y, rect.width(), lineHeight);
        item.text = line;
        item.font = font;
        item.alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        items_ << item;
        y += lineHeight;
    }
    // The canvas only grows: a memo ending at 30 mm in a band designed 20 mm high makes the band
    // 30 mm.
    height_ = qMax(height_, y);
    return y - rect.top();
}

void BandCanvas::line(const QPointF& from, const QPointF& to, double penWidth) {
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    // The rectangle spans the two end points, so its corners carry the line's ends.
    item.rect = QRectF(from, to);
    item.penWidth = penWidth;
    items_ << item;
}

void BandCanvas::box(const QRectF& rect, double penWidth) {
    ReportItem item;
    item.kind = ReportItem::Kind::Box;
    item.rect = rect;
    item.penWidth = penWidth;
    items_ << item;
}

void BandCanvas::fill(const QRectF& rect) {
    ReportItem item;
    item.kind = ReportItem::Kind::Fill;
    item.rect = rect;
    items_ << item;
}

BandEngine::BandEngine(std::shared_ptr<const BandReport> report, std::unique_ptr<RowSource> rows,
                       PageFormat format, QDateTime printTime)
    : report_(std::move(report)),
      rows_(std::move(rows)),
      format_(format),
      printTime_(std::move(printTime)) {}

void BandEngine::readRow() {
    state_.haveRow = rows_->next();
    if (state_.haveRow) ++state_.rowsRead;
}

BandEngine::Checkpoint BandEngine::checkpoint() const {
    return Checkpoint{state_};
}

// Reopening and calling next() rowsRead times puts the cursor back on the same row: with rowsRead
// 3 the cursor ends on the third row. At Start nothing has been opened yet, and nextPage opens the
// source itself.
void BandEngine::restore(const Checkpoint& checkpoint) {
    state_ = checkpoint.state;
    if (state_.phase == Phase::Start) return;
    rows_->open();
    for (int i = 0; i < state_.rowsRead; ++i) rows_->next();
}

BandContext BandEngine::context(bool withRow) const {
    BandContext c;
    // Footers, the summary and page headers get a null row, so their draw functions must not read
    // it.
    c.row_ = withRow ? rows_.get() : nullptr;
    c.pageNumber_ = state_.pageNumber;
    c.detailCount_ = state_.detailCount;
    c.groupDetailCount_ = state_.groupDetailCount;
    c.groupKey_ = state_.group;
    c.groupSums_ = state_.groupSums;
    c.totalSums_ = state_.totalSums;
    c.printTime_ = printTime_;
    return c;
}

BandCanvas BandEngine::render(const Band& band, const BandContext& context) const {
    // A band without a draw function still gives a canvas of its designed height, so it takes
    // space but draws nothing.
    BandCanvas canvas(format_.contentWidth(), band.height);
    if (band) band.draw(canvas, context);
    return canvas;
}

void BandEngine::place(const QVector<ReportItem>& items, ReportPage& page, double top) const {
    const QPointF offset(format_.margins.left(), top);
    for (ReportItem item : items) {
        item.rect.translate(offset);
        page.items << item;
    }
}

bool BandEngine::nextPage(ReportPage& page) {
    if (state_.phase == Phase::Done) return false;
    if (state_.phase == Phase::Start) {
        rows_->open();
        readRow();
        state_.phase = Phase::Rows;
    }
    const BandReport& r = *report_;
    ++state_.pageNumber;
    page = ReportPage();
    page.number = state_.pageNumber;
    page.size = format_.paper;

    double y = format_.margins.top();
    // Keeps room for the page footer's designed height: on A4 with 10 mm margins and an 8 mm
    // footer, bands end by 279 mm.
    const double bottom = format_.paper.height() - format_.margins.bottom() -
                          (r.pageFooter ? r.pageFooter.height : 0);
    double bodyTop = y;  // below the page header, once it is placed
    const auto put = [&](const BandCanvas& canvas) {
        place(canvas.items(), page, y);
        y += canvas.height();
    };
    // Places what fits above the bottom and keeps the rest (moved up to its
    // first item) for the next page.
    const auto putSplit = [&](const QVector<ReportItem>& items, double height) {
        const double room = bottom - y;
        QVector<ReportItem> now;
        QVector<ReportItem> later;
        double laterTop = height;
        for (const ReportItem& item : items) {
            if (item.rect.bottom() <= room + kSlack) {
                now << item;
            } else {
                later << item;
                laterTop = qMin(laterTop, item.rect.top());
            }
        }
        // Nothing fits on an empty page (one item taller than the page): it
        // goes there all the same.
        if (now.isEmpty() && y <= bodyTop + kSlack) {
            now.swap(later);
            laterTop = height;
        }
        place(now, page, y);
        // Setting y to bottom ends the body of this page, so nothing else fits after a split.
        y = bottom;
        for (ReportItem& item : later) item.rect.translate(0, -laterTop);
        state_.carried = later;
        state_.carriedHeight = later.isEmpty() ? 0 : height - laterTop;
    };
    if (r.pageHeader && (state_.pageNumber > 1 || r.firstPageHeader))
        put(render(r.pageHeader, context(false)));
    // With groups, the column header is drawn after each group header instead of at the top of
    // every page.
    if (r.columnHeader && !r.groupKey) put(render(r.columnHeader, context(false)));
    bodyTop = y;
    // A carried rest goes before any new row. It is split again when it is still taller than the
    // room left.
    if (!state_.carried.isEmpty()) {
        const QVector<ReportItem> carried = state_.carried;
        const double height = state_.carriedHeight;
        state_.carried.clear();
        if (y + height <= bottom + kSlack) {
            place(carried, page, y);
            y += height;
        } else {
            putSplit(carried, height);
        }
    }
    // The first band of a page always goes on it, however tall.
    const auto fits = [&](double height) {
        return y + height <= bottom + kSlack || y <= bodyTop + kSlack;
    };
    const auto countDetail = [&] {
        ++state_.detailCount;
        ++state_.groupDetailCount;
        for (const BandReport::Sum& sum : r.sums) {
            const qint64 term = sum.term(*rows_);
            state_.groupSums[sum.name] += term;
            state_.totalSums[sum.name] += term;
        }
    };

    // The loop ends when a split leaves carried items, when a band does not fit, or once the
    // summary is placed.
    while (state_.carried.isEmpty()) {
        if (state_.phase == Phase::Summary) {
            if (r.summary) {
                const BandCanvas summary = render(r.summary, context(false));
                if (!fits(summary.height())) break;
                put(summary);
            }
            state_.phase = Phase::Done;
            break;
        }
        const QString key = state_.haveRow && r.groupKey ? r.groupKey(*rows_) : QString();
        // A group ends when the rows run out or the key changes. After its footer the loop runs
        // again on the same row, which then starts the next group.
        if (state_.inGroup && (!state_.haveRow || key != state_.group)) {
            const BandCanvas footer = render(r.groupFooter, context(false));
            if (!fits(footer.height())) break;
            put(footer);
            state_.inGroup = false;
            continue;
        }
        if (!state_.haveRow) {
            state_.phase = Phase::Summary;
            continue;
        }
        const State before = state_;
        // Trial layout: the group state is set and the first detail counted only to render header,
        // column header and first detail with the values they would show. state_ is then reset, so
        // a failed fit counts nothing. On success the detail itself is rendered and placed on the
        // next pass of the loop.
        if (r.groupKey && !state_.inGroup) {
            // A group header goes on a page only with its column header and
            // its first detail.
            state_.group = key;
            state_.groupDetailCount = 0;
            state_.groupSums.clear();
            const BandCanvas header = render(r.groupHeader, context(true));
            const BandCanvas columns = render(r.columnHeader, context(true));
            countDetail();
            const BandCanvas first = render(r.detail, context(true));
            state_ = before;
            if (!fits(header.height() + columns.height() + first.height())) break;
            put(header);
            put(columns);
            state_.group = key;
            state_.groupDetailCount = 0;
            state_.groupSums.clear();
            state_.inGroup = true;
            continue;
        }
        // Counted before rendering, so the detail sees its own line number and sums that include
        // its row.
        countDetail();
        const BandCanvas detail = render(r.detail, context(true));
        // A detail taller than a whole page starts where it is, if a few
        // lines fit, and continues on the next page.
        if (detail.height() > bottom - bodyTop + kSlack && bottom - y >= kSplitRoom) {
            putSplit(detail.items(), detail.height());
            readRow();
            continue;
        }
        if (!fits(detail.height())) {
            // Undoes the counts and sums, and the row stays current for the next page.
            state_ = before;
            break;
        }
        put(detail);
        readRow();
    }
    // The footer is placed at the reserved bottom, whatever the body's height. The page that
    // completes the report gets it only when lastPageFooter is set.
    if (r.pageFooter && (state_.phase != Phase::Done || r.lastPageFooter)) {
        y = bottom;
        put(render(r.pageFooter, context(false)));
    }
    // The page that reaches Done is still returned; the next call gives false.
    return true;
}

ReportDocument layoutDocument(std::shared_ptr<const BandReport> report,
                              std::unique_ptr<RowSource> rows, const PageFormat& format,
                              const QDateTime& printTime) {
    BandEngine engine(std::move(report), std::move(rows), format, printTime);
    ReportDocument document;
    ReportPage page;
    while (engine.nextPage(page)) document.pages << page;
    document.detailCount = engine.detailCount();
    return document;
}
