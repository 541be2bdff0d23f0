#pragma once

#include <QDialog>
#include <QImage>
#include <memory>

#include "print/pagedreport.h"
#include "print/reportjob.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

// The print preview of every report: one page at a time as the paper will
// show it, zoom, paging, printing and "导出PDF". The page count grows while
// the pages are counted in the background of the event loop.
class TReportPreview : public QDialog {
    Q_OBJECT
public:
    TReportPreview(const ReportJob& job, QWidget* parent = nullptr);
    ~TReportPreview() override;

    int currentPage() const { return current_; }
    const ReportPage& shownPage() const { return shown_; }
    const PagedReport& pages() const { return *pages_; }
    void showPage(int number);

    QPushButton* btFirst;
    QPushButton* btPrior;
    QPushButton* btNext;
    QPushButton* btLast;
    QLabel* lbPage;
    QLabel* lbUnprintable;
    QComboBox* cbZoom;
    QPushButton* btPrint;
    QPushButton* btPdf;
    QPushButton* btClose;
    QScrollArea* scrollArea;
    QLabel* pageView;

    void btPrintClick();
    void btPdfClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void countStep();
    void render();
    void updateControls();
    double zoomFactor() const;

    ReportJob job_;
    std::unique_ptr<PagedReport> pages_;
    QTimer* counting_;
    ReportPage shown_;
    int current_ = 0;
};
