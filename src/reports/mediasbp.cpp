#include "reports/mediasbp.h"

#include <QLabel>
#include <QPushButton>

#include "core/globals.h"
#include "core/guard.h"
#include "print/bookform.h"
#include "print/bookformfile.h"
#include "print/mediasb.h"
#include "reports/reportoutput.h"
#include "reports/savebookform.h"

TMediaSBP::TMediaSBP(QWidget* parent) : TMediaQDP(parent) {
    setWindowTitle(QStringLiteral("影音资料书本式目录打印"));
    btPrint->setText(QStringLiteral("打印书本式目录"));
    btPrint1 = new QPushButton(QStringLiteral("生成书本式目录文件"), this);
    addOutputButton(btPrint1);
    connect(btPrint1, &QPushButton::clicked, this, &TMediaSBP::btPrint1Click);
}

SqlText TMediaSBP::selectionSql() const {
    return BookForm::selection(globalReportRange(), globals().handOver);
}

void TMediaSBP::printReport() {
    ReportOutput::preview(this, TMediaSB::create());
}

void TMediaSBP::btPrint1Click() {
    // The dialog's own save dialog has no file-type filter and no default
    // extension; the range and condition are those of the last refresh.
    guard([this] {
        saveBookFormFile(this, QString(), QString(), [this] {
            lbWait->show();
            lbWait->repaint();
        });
    });
    lbWait->hide();
}
