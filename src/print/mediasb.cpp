/*
 * Builds the catalogue report "影音资料目录", with one detail band per entry grouped by media type and
 * counts per group and in total. Each band shows the call number, standard number, cataloguing
 * date, a title line and a figures line, followed by a memo of detail lines. EntryRows wraps the
 * query rows and rebuilds the memo on every next() from the current entry and its programmes. The
 * programmes are read through one prepared statement that all row sources of a job share. value()
 * answers "memo" from the stored text and every other column from the wrapped source.
 */
#include "print/mediasb.h"

#include "core/clock.h"
#include "core/globals.h"
#include "data/query.h"
#include "print/queryrows.h"
#include "print/reportbands.h"
#include "print/reportfonts.h"

namespace {
const ReportFont kSong{QStringLiteral("宋体"), 9};
const ReportFont kSongTitle{QStringLiteral("宋体"), 14};
const ReportFont kHeiTitle{QStringLiteral("黑体"), 14};
const ReportFont kHeiType{QStringLiteral("黑体"), 12, true};
const ReportFont kHeiCallNumber{QStringLiteral("黑体"), 11};
const ReportFont kHei{QStringLiteral("黑体"), 9};
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Band heights in millimetres; the detail grows with its memo, whose first
// line is at kMemoTop.
constexpr double kPageHeader = 10.6;
constexpr double kGroupHeader = 7.1;
// The memo's first line ends at 16.5 + 4.5 = 21.0 mm, inside the 23.3 mm fixed height.
constexpr double kDetail = 23.3;
constexpr double kPageFooter = 6.9;
constexpr double kMemoTop = 16.5;
constexpr double kMemoLine = 4.5;

// The programme statement prepared once for the report and bound per entry.
TMediaSB::ProgrammeReader databaseProgrammes() {
    // One statement is prepared here and shared through the shared_ptr by every copy of the
    // reader. Each call rebinds the code, re-executes, and reads all rows before returning, so
    // calls made one after another can reuse it.
    auto qrTmp = std::make_shared<Query>();
    qrTmp->prepare(BookForm::programmeStatement().text());
    return [qrTmp](qint64 code) {
        QList<BookForm::Programme> programmes;
        qrTmp->bind(0, code);
        qrTmp->execPrepared();
        while (qrTmp->raw().next()) programmes << BookForm::readProgramme(qrTmp->raw());
        return programmes;
    };
}

// A count at the right edge followed by "条".
void countAtRight(BandCanvas& c, int count, double top) {
    // The count is right-aligned in a 40 mm box that ends 5 mm before the edge, leaving the last 5
    // mm for "条".
    c.text(QRectF(c.width() - 45, top, 40, 5), QString::number(count), kSong, kRight);
    c.text(QRectF(c.width() - 5, top, 5, 5), QStringLiteral("条"), kSong);
}
}  // namespace

std::shared_ptr<BandReport> TMediaSB::design(const QString& schoolName, const QString& rangeText) {
    auto r = std::make_shared<BandReport>();
    r->pageHeader = {kPageHeader, [schoolName](BandCanvas& c, const BandContext&) {
                         // The school name ends where the title begins: one heading.
                         c.text(QRectF(0, 2, 115, 7), schoolName, kSongTitle, kRight);
                         c.text(QRectF(116.4, 2, c.width() - 116.4, 7),
                                QStringLiteral("影音资料目录"), kHeiTitle);
                     }};
    r->groupKey = [](const RowSource& row) {
        // The group key and the group heading both pass jz_type through BookForm::T, so each group
        // shows the same value it is keyed on.
        return BookForm::T(row.value(QStringLiteral("jz_type")));
    };
    r->groupHeader = {kGroupHeader, [rangeText](BandCanvas& c, const BandContext& x) {
                          c.text(QRectF(0, 1.5, 10, 5), QStringLiteral("类别："), kSong);
                          c.text(QRectF(10, 0.6, 90, 6),
                                 BookForm::T(x.value(QStringLiteral("jz_type"))), kHeiType);
                          c.text(QRectF(c.width() - 90, 1.5, 90, 5), rangeText, kSong, kRight);
                      }};
    r->detail = {
        kDetail, [](BandCanvas& c, const BandContext& x) {
            // "memo" is not a query column; EntryRows::value supplies it.
            const QString memo = x.value(QStringLiteral("memo")).toString();
            const BookForm::Entry e =
                BookForm::readEntry([&x](const QString& column) { return x.value(column); });
            c.line(QPointF(0, 0), QPointF(c.width(), 0));
            c.text(QRectF(0, 1, 90, 5.5), BookForm::T(e.bookno), kHeiCallNumber);
            c.text(QRectF(90, 1, 58.5, 5.5), BookForm::T(e.bookid), kSong, kRight);
            c.text(QRectF(152.4, 1, c.width() - 152.4, 5.5),
                   QStringLiteral("编目日期：") + ReportBands::dateText(e.date), kSong);
            c.text(QRectF(0, 7, c.width(), 4.5), BookForm::titleLine(e), kHei);
            c.text(QRectF(14.8, 11.7, c.width() - 14.8, 4.5), BookForm::figuresLine(e), kSong);
            c.memo(QRectF(0, kMemoTop, c.width(), kMemoLine), memo, kSong);
        }};
    r->groupFooter = {6.4, [](BandCanvas& c, const BandContext& x) {
                          c.line(QPointF(0, 0), QPointF(c.width(), 0));
                          countAtRight(c, x.groupDetailCount(), 0.8);
                      }};
    r->summary = {7.7, [](BandCanvas& c, const BandContext& x) {
                      c.text(QRectF(0, 1.3, 20, 5), QStringLiteral("共计"), kSong);
                      countAtRight(c, x.detailCount(), 1.3);
                  }};
    r->pageFooter = {
        kPageFooter, [](BandCanvas& c, const BandContext& x) {
            c.line(QPointF(0, 0), QPointF(c.width(), 0));
            c.text(QRectF(0, 1, 80, 5),
                   QStringLiteral("打印时间：") +
                       x.printTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                   kSong);
            c.text(QRectF(82.5, 1, 70, 5), ReportBands::kCompany, kSong);
            c.text(QRectF(c.width() - 30, 1, 30, 5),
                   QStringLiteral("第") + QString::number(x.pageNumber()) + QStringLiteral("页"),
                   kSong, kRight);
        }};
    return r;
}

TMediaSB::EntryRows::EntryRows(std::unique_ptr<RowSource> entries, ProgrammeReader programmes)
    : entries_(std::move(entries)), programmes_(std::move(programmes)) {}

void TMediaSB::EntryRows::open() {
    entries_->open();
    // Clearing here means value("memo") is empty before the first next().
    memo_.clear();
}

bool TMediaSB::EntryRows::next() {
    // Cleared before advancing, so once the source is exhausted no stale memo from the last entry
    // remains.
    memo_.clear();
    if (!entries_->next()) return false;
    const BookForm::Entry e =
        BookForm::readEntry([this](const QString& column) { return entries_->value(column); });
    // The programme statement runs once per entry, and its lines join with newlines into one memo
    // text.
    memo_ = BookForm::detailLines(e, programmes_(e.code)).join(QLatin1Char('\n'));
    return true;
}

QVariant TMediaSB::EntryRows::value(const QString& column) const {
    if (column == QLatin1String("memo")) return memo_;
    return entries_->value(column);
}

ReportJob TMediaSB::create(const ReportRange& range, const QString& condition,
                           const QString& schoolName) {
    const SqlText sql = BookForm::selection(range, condition);
    ReportJob job;
    job.title = kTitle;
    job.report = design(schoolName, rangeLine(range));
    job.setup = reportPageSetup(QPageLayout::Portrait);
    job.printTime = Clock::now();
    // The statement is prepared when the job is created, not when rows open, and every row source
    // the job makes reuses it.
    const ProgrammeReader programmes = databaseProgrammes();
    job.rows = [sql, programmes] {
        return std::make_unique<EntryRows>(std::make_unique<QueryRows>(sql), programmes);
    };
    return job;
}

ReportJob TMediaSB::create() {
    // globals().handOver is passed to create as the condition unchanged.
    return create(globalReportRange(), globals().handOver, globals().schoolName);
}
