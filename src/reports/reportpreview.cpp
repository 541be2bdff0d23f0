/*
 * A modal dialog that shows one page of a PagedReport at a time, rendered to an image at the
 * chosen zoom. The constructor shows page 1 and then starts a zero-interval timer; its countStep
 * counts kCountStep more pages per event-loop turn until the report is complete, so the page total
 * grows while the window stays responsive. showPage fetches a page into shown_ and current_ and
 * renders it, and updateControls refreshes the page label, the unprintable-character warning and
 * the paging buttons. Printing and PDF export are handed to ReportOutput.
 */
#include "reports/reportpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/guard.h"
#include "core/messages.h"
#include "core/modal.h"
#include "print/reportpainter.h"
#include "reports/reportoutput.h"

namespace {
// The wait cursor while a long step runs on the event loop's thread.
class WaitCursor {
public:
    // The override cursor is pushed on construction and popped on destruction, so it is restored
    // even when the guarded step throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Pages counted per turn of the event loop: small enough to keep the window
// answering, large enough to count a long report in a few seconds.
constexpr int kCountStep = 8;

// Index 0 fits the whole page and index 1 fits the page width. The remaining entries are fixed
// percentages that zoomFactor parses from their text.
const QStringList kZoomChoices{
    QStringLiteral("整页"), QStringLiteral("页宽"), QStringLiteral("50%"), QStringLiteral("75%"),
    QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")};
}  // namespace

TReportPreview::TReportPreview(const ReportJob& job, QWidget* parent)
    : QDialog(parent), job_(job), pages_(std::make_unique<PagedReport>(job)) {
    setWindowTitle(QStringLiteral("打印预览 - ") + job.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* bar = new QHBoxLayout;
    const auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        // Not auto-default, so Enter does not press whichever button happens to have focus.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    btFirst = button(QStringLiteral("首页"));
    btPrior = button(QStringLiteral("上页"));
    btNext = button(QStringLiteral("下页"));
    btLast = button(QStringLiteral("末页"));
    lbPage = new QLabel(this);
    lbPage->setMinimumWidth(150);
    lbPage->setAlignment(Qt::AlignCenter);
    bar->addWidget(lbPage);
    lbUnprintable = new QLabel(this);
    lbUnprintable->setStyleSheet(QStringLiteral("color: red"));
    lbUnprintable->hide();
    bar->addWidget(lbUnprintable);
    cbZoom = new QComboBox(this);
    cbZoom->addItems(kZoomChoices);
    // The preview opens at page-width fit.
    cbZoom->setCurrentIndex(1);
    bar->addWidget(cbZoom);
    bar->addStretch();
    btPrint = button(QStringLiteral("打印"));
    btPdf = button(QStringLiteral("导出PDF"));
    btClose = button(QStringLiteral("关闭"));

    // The label is created without a parent; setWidget hands it to the scroll area, which owns it.
    pageView = new QLabel;
    pageView->setAlignment(Qt::AlignCenter);
    scrollArea = new QScrollArea(this);
    scrollArea->setWidget(pageView);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setBackgroundRole(QPalette::Dark);
    // The fitting zooms follow the viewport, whose size is known only once
    // the window is laid out (after the first page was made).
    scrollArea->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scrollArea, 1);

    connect(btFirst, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(btPrior, &QPushButton::clicked, this, [this] { showPage(current_ - 1); });
    connect(btNext, &QPushButton::clicked, this, [this] { showPage(current_ + 1); });
    // Jumping to the last page needs the full count. Pages are counted in kCountStep batches under
    // the wait cursor until countMore returns true, and all of it runs inside guard.
    connect(btLast, &QPushButton::clicked, this, [this] {
        guard([this] {
            const WaitCursor wait;
            while (!pages_->countMore(kCountStep)) {
            }
            showPage(pages_->knownPages());
        });
    });
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] { render(); });
    connect(btPrint, &QPushButton::clicked, this, &TReportPreview::btPrintClick);
    connect(btPdf, &QPushButton::clicked, this, &TReportPreview::btPdfClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    // A zero interval fires on each pass of the event loop, so counting runs between user events.
    counting_ = new QTimer(this);
    counting_->setInterval(0);
    connect(counting_, &QTimer::timeout, this, &TReportPreview::countStep);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is at most 1000x800 and at most 90% of the available screen; an area of 1366x728
    // gives 1000x655.
    resize(qMin(1000, screen.width() * 9 / 10), qMin(800, screen.height() * 9 / 10));
    // Page 1 is shown before counting starts, so the first page appears without waiting for the
    // count.
    showPage(1);
    counting_->start();
}

TReportPreview::~TReportPreview() = default;

// The timer stops when a batch fails or the report is complete. updateControls runs either way, so
// the label shows the newest known total.
void TReportPreview::countStep() {
    // A database error while counting ends the counting; the pages made so
    // far stay readable.
    if (!guard([this] { pages_->countMore(kCountStep); }) || pages_->complete()) counting_->stop();
    updateControls();
}

void TReportPreview::showPage(int number) {
    guard([this, number] {
        // Numbers below 1 are clamped to 1. current_ follows the number of the page PagedReport
        // returns, and a returned number of 0 or less counts as page 1.
        const int target = qMax(1, number);
        shown_ = pages_->page(target);
        current_ = shown_.number > 0 ? shown_.number : 1;
        render();
    });
    // This call is outside guard, so the controls are refreshed even when fetching the page
    // failed.
    updateControls();
}

// Gives the scale relative to 100%, which shows paper at true size at the screen's logical DPI;
// the 24-pixel margin keeps a fitted page clear of the viewport edge. Example: 210 mm paper at 96
// dpi is 793.7 px, so a 1000 px wide viewport gives (1000 - 24) / 793.7 ≈ 1.23 for page width.
// Whole-page fit takes the smaller of the width and height ratios so both fit.
double TReportPreview::zoomFactor() const {
    const double dpi = logicalDpiX();
    const QSizeF paper = job_.format().paper;
    const QSize view = scrollArea->viewport()->size() - QSize(24, 24);
    const double pageWidthAt100 = paper.width() / 25.4 * dpi;
    const double pageHeightAt100 = paper.height() / 25.4 * dpi;
    switch (cbZoom->currentIndex()) {
        case 0:
            return qMin(view.width() / pageWidthAt100, view.height() / pageHeightAt100);
        case 1:
            return view.width() / pageWidthAt100;
        default:
            // The fixed choices are parsed from their text, so "150%" becomes 1.5.
            return QString(cbZoom->currentText()).remove(QLatin1Char('%')).toDouble() / 100.0;
    }
}

void TReportPreview::render() {
    // The image's DPI is the screen DPI times the zoom, with a floor of 10 so a tiny viewport
    // still yields a paintable image.
    const double dpi = qMax(10.0, logicalDpiX() * zoomFactor());
    const QSizeF paper = job_.format().paper;
    QImage image(qMax(1, qRound(paper.width() / 25.4 * dpi)),
                 qMax(1, qRound(paper.height() / 25.4 * dpi)), QImage::Format_RGB32);
    // paintReportPage scales by the device's logical DPI, which a QImage derives from its dots per
    // metre. This line is what makes the page follow the zoom.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintReportPage(painter, shown_);
    }
    pageView->setPixmap(QPixmap::fromImage(image));
}

void TReportPreview::updateControls() {
    const bool complete = pages_->complete();
    const int known = pages_->knownPages();
    // While counting is still running, the total is only the pages known so far, and the label
    // marks it as unfinished.
    lbPage->setText(complete ? QStringLiteral("第 %1 页 / 共 %2 页").arg(current_).arg(known)
                             : QStringLiteral("第 %1 页 / 已排 %2 页…").arg(current_).arg(known));
    const int unprintable = pages_->unprintable();
    lbUnprintable->setText(QStringLiteral("%1 个字符没有字体可以打印，印成空框").arg(unprintable));
    lbUnprintable->setVisible(unprintable > 0);
    btFirst->setEnabled(current_ > 1);
    btPrior->setEnabled(current_ > 1);
    // Next and Last stay enabled while counting, because more pages may exist beyond the known
    // ones.
    btNext->setEnabled(!complete || current_ < known);
    btLast->setEnabled(!complete || current_ < known);
}

void TReportPreview::btPrintClick() {
    guard([this] { ReportOutput::print(this, job_); });
}

void TReportPreview::btPdfClick() {
    const QString path = FileDialogs::saveFileName(this, QStringLiteral("导出PDF"),
                                                   job_.title + QStringLiteral(".pdf"),
                                                   QStringLiteral("PDF 文件 (*.pdf)"));
    // If the save dialog is cancelled, nothing is written.
    if (path.isEmpty()) return;
    guard([this, &path] {
        try {
            const WaitCursor wait;
            ReportOutput::writePdf(job_, path);
        } catch (const ReportOutputError& e) {
            Messages::error(QStringLiteral("错误提示"), e.text());
        }
    });
}

// PageUp and PageDown step through pages, and Ctrl+Home goes to page 1. Every other key, plain
// Home included, falls through to QDialog, so Escape still closes the dialog.
void TReportPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageDown:
            showPage(current_ + 1);
            return;
        case Qt::Key_PageUp:
            showPage(current_ - 1);
            return;
        case Qt::Key_Home:
            if (event->modifiers() & Qt::ControlModifier) {
                showPage(1);
                return;
            }
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

bool TReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // Only the fit zooms (indexes 0 and 1) depend on the viewport size. current_ > 0 skips resizes
    // that arrive before the first page has been set.
    if (watched == scrollArea->viewport() && event->type() == QEvent::Resize &&
        cbZoom->currentIndex() <= 1 && current_ > 0)
        render();
    // The event is never consumed, so the viewport still receives it.
    return QDialog::eventFilter(watched, event);
}
