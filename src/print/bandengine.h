#pragma once

#include <QDateTime>
#include <QHash>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "print/reportdocument.h"

// The rows a report prints, read one at a time as the layout needs them.
class RowSource {
public:
    virtual ~RowSource() = default;
    // (Re)starts before the first row.
    virtual void open() = 0;
    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    virtual QVariant value(const QString& column) const = 0;
    // The column as trimmed text (character columns come back blank-padded).
    QString text(const QString& column) const { return value(column).toString().trimmed(); }
};

// Rows held in memory: small reports and tests.
class MemoryRows : public RowSource {
public:
    MemoryRows(QStringList columns, QVector<QVariantList> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}
    void open() override { at_ = -1; }
    bool next() override { return ++at_ < rows_.size(); }
    QVariant value(const QString& column) const override;

private:
    QStringList columns_;
    QVector<QVariantList> rows_;
    int at_ = -1;
};

// What a band sees while it is laid out.
class BandContext {
public:
    // The current row: in the detail band the row it prints, in a group
    // header the group's first row. Not valid in footers and the summary.
    const RowSource& row() const { return *row_; }
    QString text(const QString& column) const { return row_->text(column); }
    QVariant value(const QString& column) const { return row_->value(column); }

    int pageNumber() const { return pageNumber_; }
    // Details laid out so far in the report, the current one included: the
    // line number in the detail band, the total in the summary.
    int detailCount() const { return detailCount_; }
    // The same within the current group (restarts with every group).
    int groupDetailCount() const { return groupDetailCount_; }
    QString groupKey() const { return groupKey_; }
    // A running sum (see BandReport::addSum), within the group or the report.
    qint64 groupSum(const QString& name) const { return groupSums_.value(name); }
    qint64 totalSum(const QString& name) const { return totalSums_.value(name); }
    // When the report was made (from Clock), the same on every page.
    QDateTime printTime() const { return printTime_; }

private:
    friend class BandEngine;
    const RowSource* row_ = nullptr;
    int pageNumber_ = 0;
    int detailCount_ = 0;
    int groupDetailCount_ = 0;
    QString groupKey_;
    QHash<QString, qint64> groupSums_;
    QHash<QString, qint64> totalSums_;
    QDateTime printTime_;
};

// Where a band puts its texts, lines and boxes: millimetres from the left
// edge of the printable area and the top of the band.
class BandCanvas {
public:
    BandCanvas(double width, double height) : width_(width), height_(height) {}

    double width() const { return width_; }
    // The band's height: its designed height, grown by memos.
    double height() const { return height_; }

    // One line of text in rect, cut on a whole character to the rect's width.
    void text(const QRectF& rect, const QString& text, const ReportFont& font,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // Text wrapped to the rect's width, starting at its top; the band grows
    // to hold every line. Returns the height used.
    double memo(const QRectF& rect, const QString& text, const ReportFont& font,
                Qt::Alignment alignment = Qt::AlignLeft);
    void line(const QPointF& from, const QPointF& to, double penWidth = 0.2);
    void box(const QRectF& rect, double penWidth = 0.2);
    void fill(const QRectF& rect);

    const QVector<ReportItem>& items() const { return items_; }

private:
    double width_;
    double height_;
    QVector<ReportItem> items_;
};

// One band: a designed height and what it draws.
struct Band {
    double height = 0;  // millimetres; a band with memos grows beyond it
    std::function<void(BandCanvas&, const BandContext&)> draw;

    explicit operator bool() const { return bool(draw); }
};

// The paper and its margins, in millimetres, as the paper lies.
struct PageFormat {
    QSizeF paper{210, 297};
    QMarginsF margins{10, 10, 10, 10};

    double contentWidth() const { return paper.width() - margins.left() - margins.right(); }
};

// A report's design: its bands, its group expression and running sums.
struct BandReport {
    Band pageHeader;
    Band columnHeader;  // after every group header; on every page when there are no groups
    Band groupHeader;
    Band detail;
    Band groupFooter;
    Band summary;
    Band pageFooter;
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    // Rows with the same key (consecutive) form a group; none: no groups.
    std::function<QString(const RowSource&)> groupKey;

    // A running sum of whole numbers (counts, cents) over the details,
    // restarting with every group.
    void addSum(const QString& name, std::function<qint64(const RowSource&)> term) {
        sums.append({name, std::move(term)});
    }
    struct Sum {
        QString name;
        std::function<qint64(const RowSource&)> term;
    };
    QVector<Sum> sums;
};

// Lays a report out page by page, reading the rows as it goes. A detail
// taller than a whole page starts where it is (when a few lines fit) and
// continues on the next pages, cut between its items (a memo between its
// lines): the one way a tall entry goes over pages, counted once. Only the page being made
// is held; a checkpoint taken before a page lets the engine make
// that page again later (the preview pages back and forth this way).
class BandEngine {
public:
    BandEngine(std::shared_ptr<const BandReport> report, std::unique_ptr<RowSource> rows,
               PageFormat format, QDateTime printTime);

    // The next page, or false when the report is complete.
    bool nextPage(ReportPage& page);
    bool atEnd() const { return state_.phase == Phase::Done; }
    int detailCount() const { return state_.detailCount; }
    const PageFormat& format() const { return format_; }

    struct Checkpoint;
    Checkpoint checkpoint() const;
    void restore(const Checkpoint& checkpoint);

    enum class Phase { Start, Rows, Summary, Done };
    struct State {
        Phase phase = Phase::Start;
        bool haveRow = false;
        int rowsRead = 0;
        bool inGroup = false;
        QString group;
        int pageNumber = 0;
        int detailCount = 0;
        int groupDetailCount = 0;
        QHash<QString, qint64> groupSums;
        QHash<QString, qint64> totalSums;
        // The rest of a detail taller than a page, continued on the next page.
        QVector<ReportItem> carried;
        double carriedHeight = 0;
    };

private:
    BandContext context(bool withRow) const;
    BandCanvas render(const Band& band, const BandContext& context) const;
    void place(const QVector<ReportItem>& items, ReportPage& page, double top) const;
    void readRow();

    std::shared_ptr<const BandReport> report_;
    std::unique_ptr<RowSource> rows_;
    PageFormat format_;
    QDateTime printTime_;
    State state_;
};

struct BandEngine::Checkpoint {
    State state;
};

// Lays the whole report out at once (tests, small reports).
ReportDocument layoutDocument(std::shared_ptr<const BandReport> report,
                              std::unique_ptr<RowSource> rows, const PageFormat& format,
                              const QDateTime& printTime);
